#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileMPEGFileUnit.h"
#include "PMKAudioFileStubsUnit.h"
#include "PMKAudioFileUnknownFileUnit.h"

#include <QString>

#include <memory>

class QIODevice;

enum class TPMKAudioFileFileTypes : quint8 {
  aftUnknown, aftMPEG, aftOGG, aftFLAC, aftMPEGPlus, aftWMA, aftMonkey, aftAAC, aftID3v2Cache, aftM4A,
  aftCDA, aftLyrics3Cache, aftCustomMedia, aftWAVE, aftWavePack
};

struct TContainedTags {
  bool ID3v2 = false;
  bool ID3v1 = false;
  bool VorbisComments = false;
  bool APEv2 = false;
  bool Lyrics3v2 = false;
  bool WMA = false;
  bool M4A = false;
  bool WAV = false;
};

// The one object through which an audio file is read and its tags written: a file class per
// container, a tag object per tag format, and where each tag block lies.
class TPMKAudioFile {
public:
  TPMKAudioFile(bool AGiveAPE2Priority = false, bool AFastScanID3v2 = false, bool ASaveTrueID3v24 = false);
  ~TPMKAudioFile();
  TPMKAudioFile(const TPMKAudioFile &) = delete;
  TPMKAudioFile &operator=(const TPMKAudioFile &) = delete;

  // Throws EPMKAudioFile when the file does not exist; false when it cannot be opened.
  bool LoadFromFile(const QString &AFilename, bool ASkipID3v1 = false);
  bool LoadFilePropertiesFromFile(const QString &AFilename);
  static void GetAudioStartAndEndPositionFromFile(const QString &AFilename, qint64 &AStartPos, qint64 &AEndPos);
  static TPMKAudioFileFileTypes FileTypeFromName(const QString &AFilename);

  TPMKAudioFileFileTypes ActiveFileType() const { return FActiveFileType; }
  const QString &ActiveFilename() const { return FActiveFilename; }
  TPMKAbstractFile *ActiveFileClass() const;
  bool GiveAPE2Priority() const { return FGiveAPE2Priority; }
  void SetGiveAPE2Priority(bool AValue) { FGiveAPE2Priority = AValue; }
  bool FastScanID3v2() const { return FFastScanID3v2; }
  void SetFastScanID3v2(bool AValue) { FFastScanID3v2 = AValue; }
  bool OverrideReadOnly() const { return FOverrideReadOnly; }
  void SetOverrideReadOnly(bool AValue) { FOverrideReadOnly = AValue; }
  bool ForceSaveContentsFromID3v2() const { return FForceSaveContentsFromID3v2; }
  void SetForceSaveContentsFromID3v2(bool AValue) { FForceSaveContentsFromID3v2 = AValue; }
  bool ErrorWMA() const { return FErrorWMA; }
  TPMKAudioFileMPEGFile *MPEGObject() const { return FMPEGFile.get(); }

  TContainedTags GetTags() const;
  quint8 PresentTags() const;
  bool SupportsID3v1() const;
  bool SupportsID3v2() const;
  bool SupportsAPEv2() const;
  bool SupportsLyrics3v2() const;
  qint32 ID3v1Offset() const { return FID3v1Tag->OffsetInStream(); }
  qint32 ID3v2Offset() const { return FID3v2Tag->OffsetInStream(); }
  qint32 APEv2Offset() const { return FAPEv2Tag->OffsetInStream(); }
  qint32 Lyrics3v2Offset() const { return FLyrics3Tag->OffsetInStream(); }
  qint64 FLACOffset() const { return FFLACFile->VorbisCommentOffset(); }
  qint32 ID3v1Size() const { return FID3v1Tag->Size(); }
  qint32 ID3v2Size() const { return FID3v2Tag->Size(); }
  qint32 APEv2Size() const { return FAPEv2Tag->Size(); }
  qint32 Lyrics3v2Size() const { return FLyrics3Tag->Size(); }
  quint32 AudioStartPosition() const;
  quint32 AudioEndPosition() const;
  quint32 AudioDataSize() const { return AudioEndPosition() - qMin(AudioEndPosition(), AudioStartPosition()); }
  bool IsUnknownFile() const { return FUnknownFile->Exists(); }
  bool IsProtectedFile() const { return false; }
  bool BadAPETag() const { return false; }
  QString ID3v2TagVersion() const { return FID3v2Tag->Version(); }
  quint32 ID3v2PCNT() const { return FID3v2Tag->PCNTValue(); }
  quint32 PaddingSize() const { return FID3v2Tag->PaddingSize(); }
  void SetPaddingSize(quint32 AValue) { FID3v2Tag->SetPaddingSize(AValue); }
  bool SaveInCompatibleMode() const;
  void SetSaveInCompatibleMode(bool AValue);
  bool NoAutoConversionID3v2() const;
  void SetNoAutoConversionID3v2(bool AValue);

  TPMKAudioFileID3v2TagClass *ID3v2Tag() const { return FID3v2Tag.get(); }
  TPMKID3v1Tag *ID3v1Tag() const { return FID3v1Tag.get(); }
  TPMKAPEv2Tag *APEv2Tag() const { return FAPEv2Tag.get(); }
  TPMKLyrics3v2Tag *Lyrics3Tag() const { return FLyrics3Tag.get(); }
  TID3v2TagIterator *ID3v2Iterator() const { return FID3v2Tag->ID3v2Iterator(); }
  TAbstractTagIterator *ID3v1Iterator() const { return FID3v1Tag->TagIterator(); }
  TAbstractTagIterator *APEv2Iterator() const { return FAPEv2Tag->TagIterator(); }
  TAbstractTagIterator *Lyrics3v2Iterator() const { return FLyrics3Tag->TagIterator(); }
  TAbstractTagIterator *VorbisCommentIterator() const { return FVorbisTag->TagIterator(); }
  TAbstractTagIterator *ASFIterator() const { return FASFTag->TagIterator(); }
  TAbstractTagIterator *M4AIterator() const { return FM4ATag->TagIterator(); }
  TAbstractTagIterator *WAVEIterator() const { return FWAVTag->TagIterator(); }

  void InvalidateTags(bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis, bool AID3v2);
  void SetHasID3v2() { FID3v2Tag->SetExists(true); }
  void SaveID3v2Cache(QIODevice &AStream);
  void SaveID3v1Cache(QIODevice &AStream);
  void SaveAPE2Cache(QIODevice &AStream);
  void SaveLyrics3v2Cache(QIODevice &AStream);
  void SaveID3v2CacheAsFile(const QString &AFilename, bool AForce);
  void SaveID3v1CacheAsFile(const QString &AFilename, bool AUseCustomData, bool AForceEmptyYear);
  void SaveAPE2CacheAsFile(const QString &AFilename);
  void SaveLyrics3v2CacheAsFile(const QString &AFilename);
  void ClearTags(const QString &AFilename, bool AID3v2, bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis,
                 bool AASF, bool AM4A, bool AWAV, bool APreserveReplayGain);
  // Rewrites the loaded file with the named tag blocks left out.
  void RewriteWithoutTags(bool AID3v2, bool AID3v1, bool ALyrics3, bool AApe2);

private:
  bool Load(const QString &AFilename, bool ASkipID3v1, bool APropertiesOnly);
  bool SupportsID3v1(TPMKAudioFileFileTypes AType) const;
  bool SupportsID3v2(TPMKAudioFileFileTypes AType) const;
  bool SupportsAPEv2(TPMKAudioFileFileTypes AType) const;
  bool SupportsLyrics3v2(TPMKAudioFileFileTypes AType) const;
  void SaveCacheFile(const QString &AFilename, TPMKAbstractTagClass &ATag);

  TPMKAudioFileFileTypes FActiveFileType = TPMKAudioFileFileTypes::aftUnknown;
  bool FGiveAPE2Priority = false;
  bool FFastScanID3v2 = false;
  bool FSaveTrueID3v24 = false;
  bool FOverrideReadOnly = false;
  QString FActiveFilename;
  quint32 FStreamReadMode = 0x40;
  quint32 FStreamWriteMode = 0xFF00;
  std::unique_ptr<TPMKAudioFileFLACFile> FFLACFile;
  std::unique_ptr<TPMKAudioFileMPEGFile> FMPEGFile;
  std::unique_ptr<TPMKAudioFileMPCFile> FMPCFile;
  std::unique_ptr<TPMKAudioFileOGGVorbisFile> FOGGFile;
  std::unique_ptr<TPMKAudioFileWMAFile> FWMAFile;
  std::unique_ptr<TM4AFile> FM4AFile;
  std::unique_ptr<TPMKAudioFileMonkeyFile> FMonkeyFile;
  std::unique_ptr<TPMKAudioFileWavePackFile> FWavePackFile;
  std::unique_ptr<TPMKAudioFileUnknownFile> FUnknownFile;
  std::unique_ptr<TPMKWAVFile> FWAVFile;
  std::unique_ptr<TPMKAACFile> FAACFile;
  std::unique_ptr<TPMKID3v1Tag> FID3v1Tag;
  std::unique_ptr<TPMKAudioFileID3v2TagClass> FID3v2Tag;
  std::unique_ptr<TPMKAPEv2Tag> FAPEv2Tag;
  std::unique_ptr<TPMKLyrics3v2Tag> FLyrics3Tag;
  std::unique_ptr<TPMKAudioFileVorbisCommentTag> FVorbisTag;
  std::unique_ptr<TPMKAudioFileASFTag> FASFTag;
  std::unique_ptr<TM4ATag> FM4ATag;
  std::unique_ptr<TPMKWavTag> FWAVTag;
  bool FForceSaveContentsFromID3v2 = false;
  bool FErrorWMA = false;
};
