#include "PMKAudioFileTagWritersUnit.h"

#include "PMKAudioFileUnit.h"

namespace {

[[noreturn]] void NotAvailable(const char *ATagFormat, const QString &AFilename) {
  throw EPMKAudioFileNotSupported(
      QStringLiteral("Writing %1 tags is not supported yet (%2)").arg(QLatin1String(ATagFormat), AFilename));
}

// MPEG audio is written by the audio file object; the other containers' writers are still to
// come and say so.
class TPMKTagWriters final : public IPMKTagWriters {
public:
  void WriteVorbisTagToOGGFileFromID3v2Tag(TPMKAudioFile &, const QString &AFilename, const QString &,
                                           bool) override {
    NotAvailable("Ogg Vorbis comment", AFilename);
  }
  void WriteM4ATagToFileFromID3v2Tag(TPMKAudioFile &, const QString &AFilename, const QString &, bool) override {
    NotAvailable("M4A", AFilename);
  }
  void WriteTagToWAVFileFromID3v2Tag(TPMKAudioFile &, const QString &AFilename, const QString &, bool) override {
    NotAvailable("WAVE", AFilename);
  }
  void WriteVorbisTagToFLACFileFromID3v2Tag(TPMKAudioFile &, const QString &AFilename, const QString &,
                                            bool) override {
    NotAvailable("FLAC Vorbis comment", AFilename);
  }
  void WriteAPETagToFileFromID3v2Tag(TPMKAudioFile &, const QString &AFilename, const QString &, const QString &,
                                     const QString &, bool) override {
    NotAvailable("APEv2", AFilename);
  }
  void WriteASFTagToWMAFileFromID3v2Tag(TPMKAudioFile &, const QString &AFilename, const QString &,
                                        const QString &) override {
    NotAvailable("ASF (WMA)", AFilename);
  }
  void ApplyID3AndLyricsTagsToMPEGFile(TPMKAudioFile &AFile, const QString &AFilename,
                                       const QString &AID3v2CacheFile, const QString &ALyrics3CacheFile,
                                       const QString &AID3v1CacheFile, bool AClearID31) override {
    AFile.ApplyID3AndLyricsTagsToMPEGFile(AFilename, AID3v2CacheFile, ALyrics3CacheFile, AID3v1CacheFile,
                                          AClearID31);
  }
};

} // namespace

IPMKTagWriters &IPMKTagWriters::Default() {
  static TPMKTagWriters Writers;
  return Writers;
}
