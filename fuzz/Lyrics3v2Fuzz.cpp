#include "PMKAudioFileLyrics3v2TagUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes: the tag that ends at the end of the stream (as in front of an absent ID3v1 tag),
// then the whole input as a cache block; each one written and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  auto Exercise = [](TPMKLyrics3v2Tag &ATag) {
    for (const auto &F : ATag.TagList()) {
      (void)F->ToString();
      (void)F->ToXML();
    }
    for (const char *Key : {"LYR", "INF", "AUT", "EAL", "EAR", "ETT", "IMG", "IND"})
      (void)ATag.GetContentByKey(QLatin1String(Key));
    const QByteArray Written = ATag.SaveToBytes();
    TPMKLyrics3v2Tag Back;
    (void)Back.LoadFromBytes(Written);
  };
  {
    QBuffer B(&Data);
    B.open(QIODevice::ReadOnly);
    TPMKLyrics3v2Tag Tag;
    if (Tag.LoadFromStream(B, QString(), 0, TSeekOrigin::soEnd))
      Exercise(Tag);
  }
  TPMKLyrics3v2Tag Cached;
  if (Cached.LoadFromBytes(Data))
    Exercise(Cached);
  // The field-by-field edit of the tag command.
  if (const auto Edited = TPMKLyrics3v2Tag::ReplaceFields(Data, {{"ETT", QStringLiteral("t")}, {"EAR", QString()}})) {
    TPMKLyrics3v2Tag Back;
    (void)Back.LoadFromBytes(*Edited);
  }
  return 0;
}
