#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileFieldTableUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileMPEGFileUnit.h"
#include "PMKAudioFileStubsUnit.h"
#include "PMKAudioFileUnknownFileUnit.h"
#include "SWSafeFileUnit.h"

#include <QString>

#include <memory>

class QIODevice;

enum class TPMKAudioFileFileTypes : quint8 {
  aftUnknown, aftMPEG, aftOGG, aftFLAC, aftMPEGPlus, aftWMA, aftMonkey, aftAAC, aftID3v2Cache, aftM4A,
  aftCDA, aftLyrics3Cache, aftCustomMedia, aftWAVE, aftWavePack
};

// The tag blocks around the audio of an MPEG file (and of the other containers that carry
// their tags the same way), each as whole bytes; an empty block means no tag of that kind.
struct TPMKMPEGTagBlocks {
  QByteArray ID3v2;
  QByteArray APEv2;
  QByteArray Lyrics3v2;
  QByteArray ID3v1;
  bool operator==(const TPMKMPEGTagBlocks &) const = default;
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
  bool BadAPETag() const { return FAPEv2Tag->BadHeader(); }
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


  // ---- Fields: read from the tags by a fixed priority, written into the ID3v2 tag object.
#define SW_PMK_DECLARE_TEXT(Name, Getter, L3, V1, Restrict, Kind, Key)                                    \
  QString Name() const;                                                                                   \
  void Set##Name(const QString &AValue);
#define SW_PMK_DECLARE_NUMBER(Name, Getter, Absent)                                                       \
  qint32 Name() const;                                                                                    \
  void Set##Name(qint32 AValue);
#define SW_PMK_DECLARE_DATE(Name, Getter, Key)                                                            \
  TPMKAudioFileDateRecord Name() const;                                                                   \
  void Set##Name(const TPMKAudioFileDateRecord &AValue);
#define SW_PMK_DECLARE_CUSTOM(Name, Getter, Number)                                                       \
  QString Name() const;                                                                                   \
  void Set##Name(const QString &AValue);
  SW_PMK_TEXT_FIELDS(SW_PMK_DECLARE_TEXT)
  SW_PMK_NUMBER_FIELDS(SW_PMK_DECLARE_NUMBER)
  SW_PMK_DATE_FIELDS(SW_PMK_DECLARE_DATE)
  SW_PMK_CUSTOM_FIELDS(SW_PMK_DECLARE_CUSTOM)
#undef SW_PMK_DECLARE_TEXT
#undef SW_PMK_DECLARE_NUMBER
#undef SW_PMK_DECLARE_DATE
#undef SW_PMK_DECLARE_CUSTOM
  TPMKFeaturedArtistRecord FeaturedArtist() const;
  void SetFeaturedArtist(const TPMKFeaturedArtistRecord &AValue);

  bool HasPictures() const;
  bool HasMultipleComments() const;
  bool IsCover() const;
  bool HasConvertedMultipleArtists() const;
  bool OldFeaturedArtistConverted() const;
  double ReplayTrackGain() const;
  double ReplayAlbumGain() const;
  double ReplayTrackPeak() const;
  double ReplayAlbumPeak() const;
  double ReplayGain() const { return 1.0; }
  bool ID3v2TrackGain() const;
  bool ID3v2AlbumGain() const;
  bool ID3v2TrackPeak() const;
  bool ID3v2AlbumPeak() const;
  QString OptimalAlbumSortOrder() const;
  QString OptimalArtistSortOrder() const;
  QString OptimalTitleSortOrder() const;
  QString OptimalAlbumArtist() const;
  static QString GetOptimalDigitText(qint32 ADigit);
  int GetOptimalArtistPictureID() const;
  QString ExtractOptimalFrontPicture() const { return {}; }
  QString ExtractOptimalArtistPicture() const { return {}; }
  QString GetFirstNativeComment() const;
  QString iTunesTSO2() const;
  void SetiTunesTSO2(const QString &AContent);
  void UpdatePCNT(qint64 AValue);
  void AddTXXXItemToID3v2List(const QString &ADescription, const QString &AValue);
  void AddTXXXItemToID3v2List(const QString &ADescription, qint32 AValue);
  void AddUFIDItemToID3v2List(const QString &ADescription, const QString &AValue);
  void AddCOMMItemToID3v2List(const QString &ADescription, const QString &AValue);
  void AddAPICItemToID3v2List(quint8 AType, const QString &ADescription, const QString &AFilename);
  void ClearComments(bool ANativeOnly);
  void ClearPictures();
  void ClearTXXX();
  void ClearPRIV();
  void ClearPCNT();
  void ClearID3v1Comment();
  void ClearID3v1Track();
  void ClearExternalIDTags();

  // ---- Conversions into the ID3v2 tag object and the MPEG tag writer.
  void RemapTagContentsToID3v2();
  void RemapAPEPicturesToID3v2();
  void RemapAPERatingsToID3v2();
  void CopyID3v1ToID3v2(bool AOverwrite, const TPMKID3v1Tag *AID3Tag = nullptr);
  void CopyID3v2ToID3v1(bool AOverwrite);
  bool ConvertReplayGainToID3v2(bool AWriteNORM);
  void MapReplayGain();
  // Writes the cached ID3v2, Lyrics3v2 and ID3v1 blocks into the loaded MPEG file. An empty cache
  // name keeps the loaded tag of that kind; a name of a file that is not there removes it.
  void ApplyID3AndLyricsTagsToMPEGFile(const QString &AFilename, const QString &AID3v2Cache,
                                       const QString &ALyrics3Cache, const QString &AID3v1Cache, bool AClearID31);
  // The tag blocks of the loaded file, byte for byte as it holds them. Throws EPMKAudioFile when
  // the file cannot be read or is no longer the file that was loaded.
  TPMKMPEGTagBlocks ReadMPEGTagBlocks() const;
  // Replaces the loaded file by ABlocks.ID3v2, its audio, then the APEv2, Lyrics3v2 and ID3v1
  // blocks. The file is locked for the write and must still be the one that was loaded; the new
  // file is complete beside it before it takes its place. Throws EPMKAudioFile whenever the file
  // was not written, with the reason: locked by another writer, changed since it was loaded,
  // write protected, not enough disc space, or any write error. The object's positions describe
  // the old file afterwards: load again before another write.
  void WriteMPEGTagBlocks(const QString &AFilename, const TPMKMPEGTagBlocks &ABlocks);
  // Where pictures are saved while they are carried into the ID3v2 tag; the temporary folder
  // unless set.
  static void SetRemapPictureFolder(const QString &AFolder);

private:
  enum class TTagSource : quint8 { ID3v2, APEv2, Lyrics3, ID3v1, Vorbis, M4A, ASF, WAVE };
  using TGetterText = QString (TPMKAudioFileAbstractPropertyGetter::*)();
  using TGetterNumber = qint32 (TPMKAudioFileAbstractPropertyGetter::*)();
  using TGetterDate = TPMKAudioFileDateRecord (TPMKAudioFileAbstractPropertyGetter::*)();
  std::vector<TTagSource> TextOrder() const;
  std::vector<TTagSource> NumberOrder() const;
  std::vector<TTagSource> DateOrder() const;
  std::vector<TTagSource> APEPriority() const;
  TPMKAudioFileAbstractPropertyGetter *Getter(TTagSource ASource) const;
  QString TextRule(TGetterText AGet, const char *ALyrics3Key, const char *AID3v1Key, int ARestriction) const;
  qint32 NumberRule(TGetterNumber AGet, qint32 AAbsent, bool ANonPositiveAbsent) const;
  QString CustomRule(TGetterText AGet) const;
  TPMKAudioFileDateRecord DateRule(TGetterDate AGet) const;
  double ReplayValue(const char *AName) const;
  void WriteTextFrame(const QByteArray &AKey, const QString &AValue);
  void WriteURLFrame(const QByteArray &AKey, const QString &AValue);
  void WriteCOMM(const QString &ADescription, const QString &AValue);
  void WriteStandardComment(const QString &AValue);
  void WriteUSLT(const QString &AValue);
  void WriteTrackPart(const QByteArray &AKey, bool ACurrent, qint32 AValue);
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
  TSWFileIdentity FLoadedIdentity;
};
