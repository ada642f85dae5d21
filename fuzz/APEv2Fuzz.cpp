/*
 * Feeds arbitrary bytes to the APEv2 reader twice, once as a stream whose tag is found from the
 * end and once as a cached block. Each successful load runs Exercise: every field as string and
 * XML, each property getter, the integer lookups, then a save and a reload.
 */
#include "PMKAudioFileAPEv2TagUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(TPMKAPEv2Tag &ATag) {
  for (const auto &F : ATag.TagList()) {
    (void)F->ToString();
    (void)F->ToXML();
  }
  TPMKAudioFileAbstractPropertyGetter *P = ATag.PropertyGetter();
  (void)P->GetArtist();
  (void)P->GetTitle();
  (void)P->GetLyrics();
  (void)P->GetBPM();
  (void)P->GetSubtracks();
  (void)P->GetCurrentTrack();
  (void)P->GetTotalTrack();
  (void)P->GetCurrentCD();
  (void)P->GetTotalCD();
  (void)P->GetRating();
  (void)P->GetTIPL();
  (void)P->GetTMCL();
  (void)P->GetRecordingDate();
  (void)P->GetReleaseDate();
  (void)P->GetTaggingTime();
  (void)ATag.GetTrack();
  (void)ATag.GetCD();
  (void)ATag.GetContentByKeyAsInteger(QStringLiteral("Track"));
  (void)ATag.GetContentByKeyAsInteger(QStringLiteral("Year"));
  // Whatever the loaded tag writes is parsed again; the result is ignored, only a crash counts.
  const QByteArray Written = ATag.SaveToBytes();
  TPMKAPEv2Tag Back;
  (void)Back.LoadFromBytes(Written);
}

} // namespace

// Any bytes: the tag whose footer ends the stream, then the whole input as a cache block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  {
    QBuffer B(&Data);
    B.open(QIODevice::ReadOnly);
    TPMKAPEv2Tag Tag;
    if (Tag.LoadFromStream(B, QString(), 0, TSeekOrigin::soEnd))
      Exercise(Tag);
  }
  TPMKAPEv2Tag Cached;
  if (Cached.LoadFromBytes(Data))
    Exercise(Cached);
  return 0;
}
