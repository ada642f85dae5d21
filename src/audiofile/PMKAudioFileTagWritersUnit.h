#pragma once

#include <QString>

class TPMKAudioFile;

// The tag writers of every container, as the output tagging reaches them: each one writes the
// tags held in cache files into AFilename through the audio file object given. A container
// whose writer does not exist yet throws EPMKAudioFileNotSupported naming the container and the
// file, so that a missing writer is never taken for a successful write.
class IPMKTagWriters {
public:
  virtual ~IPMKTagWriters() = default;

  virtual void WriteVorbisTagToOGGFileFromID3v2Tag(TPMKAudioFile &AFile, const QString &AFilename,
                                                   const QString &AID3v2CacheFile, bool ACopyOriginalTags) = 0;
  virtual void WriteM4ATagToFileFromID3v2Tag(TPMKAudioFile &AFile, const QString &AFilename,
                                             const QString &AID3v2CacheFile, bool ACopyOriginalTags) = 0;
  virtual void WriteTagToWAVFileFromID3v2Tag(TPMKAudioFile &AFile, const QString &AFilename,
                                             const QString &AID3v2CacheFile, bool ACopyOriginalTags) = 0;
  virtual void WriteVorbisTagToFLACFileFromID3v2Tag(TPMKAudioFile &AFile, const QString &AFilename,
                                                    const QString &AID3v2CacheFile, bool ACopyOriginalTags) = 0;
  // Monkey's Audio, Musepack, WavPack, raw AAC, and MPEG audio when APEv2 is chosen for it.
  virtual void WriteAPETagToFileFromID3v2Tag(TPMKAudioFile &AFile, const QString &AFilename,
                                             const QString &AID3v1CacheFile, const QString &AID3v2CacheFile,
                                             const QString &AAPEv2CacheFile, bool ACopyOriginalTags) = 0;
  virtual void WriteASFTagToWMAFileFromID3v2Tag(TPMKAudioFile &AFile, const QString &AFilename,
                                                const QString &AID3v2CacheFile, const QString &ATempFolder) = 0;
  // AFile holds AFilename loaded.
  virtual void ApplyID3AndLyricsTagsToMPEGFile(TPMKAudioFile &AFile, const QString &AFilename,
                                               const QString &AID3v2CacheFile, const QString &ALyrics3CacheFile,
                                               const QString &AID3v1CacheFile, bool AClearID31) = 0;

  // The writers of this build.
  static IPMKTagWriters &Default();
};
