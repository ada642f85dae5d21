// libFuzzer target: an MPEG-4 file through the atom walk and the stream properties, its tag
// through the item reader and property getter, the same bytes as a bare "meta" atom, and the
// tag rewrite into memory, the chapters and their rewrite, and an edit list written in place
// (the rewrites check their own results and must never crash or hang).
#include "PMKM4AChapterUnit.h"
#include "PMKM4AEditListUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKM4ATagWriterUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(TM4ATag &ATag) {
  for (const auto &F : ATag.TagList()) {
    (void)F->ToString();
    // Pictures would be saved as files by ToXML.
    if (F->Key() != "covr")
      (void)F->ToXML();
  }
  TPMKAudioFileAbstractPropertyGetter *P = ATag.PropertyGetter();
  (void)P->GetTitle();
  (void)P->GetArtist();
  (void)P->GetGenre();
  (void)P->GetAlbumArtist();
  (void)P->GetBPM();
  (void)P->GetCurrentTrack();
  (void)P->GetTotalCD();
  (void)P->GetRating();
  (void)P->GetReleaseType();
  (void)P->GetQuality();
  (void)P->GetRecordingDate();
  (void)P->GetTIPL();
  (void)P->GetMusicBrainzAlbumID();
  const QByteArray Written = ATag.SaveToBytes();
  TM4ATag Back;
  (void)Back.LoadFromBytes(Written);
  ATag.PrepareForSave();
  ATag.ClearSubtracks();
  (void)ATag.MetaDataSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer Source(&Data);
  Source.open(QIODevice::ReadOnly);
  TM4AFile File;
  File.SetLoadSTCO(true);
  File.LoadFromStream(Source, QStringLiteral("fuzz.m4a"), 0);
  (void)File.IsVBR();
  (void)File.MOOVAtomAppearsAfterMDATAtom();
  TM4ATag Tag;
  if (File.LoadTag(Source, Tag))
    Exercise(Tag);

  TM4ATag Bare;
  if (Bare.LoadFromBytes(Data))
    Exercise(Bare);

  QByteArray Out;
  QBuffer Dest(&Out);
  Dest.open(QIODevice::ReadWrite);
  QString Error;
  (void)TM4ATagWriter::Rewrite(
      Source, Dest,
      [](TM4ATag &AExisting) {
        AExisting.SetContentByKey("\xA9"
                                  "nam",
                                  QStringLiteral("fuzz"));
        return AExisting.SaveToBytes();
      },
      &Error);

  // The chapters, read and written again.
  const TPMKChapterList Chapters = TM4AChapters::Read(Source);
  QByteArray ChapterOut;
  QBuffer ChapterDest(&ChapterOut);
  ChapterDest.open(QIODevice::ReadWrite);
  const TPMKChapterList Some = {{0, 10'000'000, QStringLiteral("fuzz")}};
  (void)TM4AChapters::Rewrite(Source, ChapterDest, Chapters.empty() ? Some : Chapters, &Error);

  // An edit list, written into a copy in place.
  QByteArray EditCopy = Data;
  QBuffer Edited(&EditCopy);
  Edited.open(QIODevice::ReadWrite);
  qint64 NewSize = 0;
  (void)TM4AEditList::Rewrite(Edited, {{1024, 88200}, {90000, 0x1'0000'0000ull}}, NewSize, &Error);
  // And read back, as a join reads a source's.
  std::vector<TM4AEdit> Edits;
  Edited.seek(0);
  (void)TM4AEditList::Read(Edited, Edits);
  Source.seek(0);
  (void)TM4AEditList::Read(Source, Edits);
  return 0;
}
