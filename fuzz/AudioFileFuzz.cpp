// libFuzzer target: an MP3 file as the audio file object loads it, with every tag it may carry
// at either end (ID3v2, and ID3v1, Lyrics3v2 and APEv2 found from the end in turn), then every
// common field read by the tag priority and the fields mapped into a new ID3v2 tag.
#include "PMKAudioFileTagEditUnit.h"
#include "PMKAudioFileUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  static const QString Path =
      QDir::tempPath() + QStringLiteral("/sw-audiofile-fuzz-%1.mp3").arg(QCoreApplication::applicationPid());
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    File.write(reinterpret_cast<const char *>(AData), qint64(ASize));
  }
  TPMKAudioFile F;
  try {
    if (!F.LoadFromFile(Path))
      return 0;
  } catch (const EPMKAudioFile &) {
    return 0;
  }
  (void)F.AudioStartPosition();
  (void)F.AudioEndPosition();
  (void)F.GetTags();
  (void)F.ActiveFileClass()->Duration();
#define SW_FUZZ_GET(Name, ...) (void)F.Name();
  SW_PMK_TEXT_FIELDS(SW_FUZZ_GET)
  SW_PMK_NUMBER_FIELDS(SW_FUZZ_GET)
  SW_PMK_DATE_FIELDS(SW_FUZZ_GET)
  SW_PMK_CUSTOM_FIELDS(SW_FUZZ_GET)
#undef SW_FUZZ_GET
  (void)F.HasPictures();
  (void)F.HasMultipleComments();
  (void)F.IsCover();
  (void)F.ReplayTrackGain();
  (void)F.ReplayAlbumPeak();
  // What converting a file's tags does before it writes.
  F.RemapTagContentsToID3v2();
  F.CopyID3v2ToID3v1(true);
  (void)F.ID3v2Tag()->SaveToBytes();
  (void)F.ID3v1Tag()->SaveToBytes();
  // The tag command's field-by-field edit, written into the file and read back.
  TPMKAudioFile Edited;
  try {
    if (!Edited.LoadFromFile(Path))
      return 0;
    TPMKTagEdit Edit;
    Edit.Title = QStringLiteral("Fuzzed");
    Edit.Genre = QStringLiteral("13");
    Edit.Track = 3;
    (void)TPMKTagEditor::ApplyToMPEGFile(Edited, Edit);
    TPMKAudioFile Back;
    (void)Back.LoadFromFile(Path);
  } catch (const EPMKAudioFile &) {
  }
  return 0;
}
