#pragma once

#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileAbstractTypesUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileFieldTableUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileUnknownFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTagWriteRequestUnit.h"
#include "SWSafeFileUnit.h"

#include <QString>

#include <memory>

class QIODevice;
class TPMKAudioFileMPEGFile;

// The one object through which an audio file is read and its tags written: the file class its
// container's row makes, a tag object per tag format, and where each tag block lies. What each
// container does differently is in its row (TPMKContainerRegistry).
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
  // The row of the loaded file's container (the unknown row before a load).
  const TPMKContainerRow &ActiveRow() const { return *FActiveRow; }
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
  // The MPEG file class; one that found no stream unless an MPEG file is loaded.
  const TPMKAudioFileMPEGFile *MPEGObject() const;

  TContainedTags GetTags() const;
  quint8 PresentTags() const;
  bool SupportsID3v1() const;
  bool SupportsID3v2() const;
  bool SupportsAPEv2() const;
  bool SupportsLyrics3v2() const;
  qint32 ID3v1Offset() const { return FTags.ID3v1->OffsetInStream(); }
  qint32 ID3v2Offset() const { return FTags.ID3v2->OffsetInStream(); }
  qint32 APEv2Offset() const { return FTags.APEv2->OffsetInStream(); }
  qint32 Lyrics3v2Offset() const { return FTags.Lyrics3->OffsetInStream(); }
  // The FLAC comment block's offset; -1 when there is none or no FLAC file is loaded.
  qint64 FLACOffset() const;
  qint32 ID3v1Size() const { return FTags.ID3v1->Size(); }
  qint32 ID3v2Size() const { return FTags.ID3v2->Size(); }
  qint32 APEv2Size() const { return FTags.APEv2->Size(); }
  qint32 Lyrics3v2Size() const { return FTags.Lyrics3->Size(); }
  quint32 AudioStartPosition() const;
  quint32 AudioEndPosition() const;
  quint32 AudioDataSize() const { return AudioEndPosition() - qMin(AudioEndPosition(), AudioStartPosition()); }
  bool IsUnknownFile() const { return FUnknownFile->Exists(); }
  // The ASF tag's protected flag, for a WMA file; false for every other container.
  bool IsProtectedFile() const;
  bool BadAPETag() const { return FTags.APEv2->BadHeader(); }
  QString ID3v2TagVersion() const { return FTags.ID3v2->Version(); }
  quint32 ID3v2PCNT() const { return FTags.ID3v2->PCNTValue(); }
  quint32 PaddingSize() const { return FTags.ID3v2->PaddingSize(); }
  void SetPaddingSize(quint32 AValue) { FTags.ID3v2->SetPaddingSize(AValue); }
  bool SaveInCompatibleMode() const;
  void SetSaveInCompatibleMode(bool AValue);
  bool NoAutoConversionID3v2() const;
  void SetNoAutoConversionID3v2(bool AValue);

  TPMKAudioFileID3v2TagClass *ID3v2Tag() const { return FTags.ID3v2.get(); }
  TPMKID3v1Tag *ID3v1Tag() const { return FTags.ID3v1.get(); }
  TPMKAPEv2Tag *APEv2Tag() const { return FTags.APEv2.get(); }
  TPMKLyrics3v2Tag *Lyrics3Tag() const { return FTags.Lyrics3.get(); }
  TPMKAudioFileVorbisCommentTag *VorbisTag() const { return FTags.Vorbis.get(); }
  TM4ATag *M4ATag() const { return FTags.M4A.get(); }
  TID3v2TagIterator *ID3v2Iterator() const { return FTags.ID3v2->ID3v2Iterator(); }
  TAbstractTagIterator *ID3v1Iterator() const { return FTags.ID3v1->TagIterator(); }
  TAbstractTagIterator *APEv2Iterator() const { return FTags.APEv2->TagIterator(); }
  TAbstractTagIterator *Lyrics3v2Iterator() const { return FTags.Lyrics3->TagIterator(); }
  TAbstractTagIterator *VorbisCommentIterator() const { return FTags.Vorbis->TagIterator(); }
  TAbstractTagIterator *ASFIterator() const { return FTags.ASF->TagIterator(); }
  TAbstractTagIterator *M4AIterator() const { return FTags.M4A->TagIterator(); }
  TAbstractTagIterator *WAVEIterator() const { return FTags.WAV->TagIterator(); }
  // The tag objects that hold a tag of the loaded file, one per format.
  std::vector<const TPMKAbstractTagClass *> PresentTagObjects() const;

  void InvalidateTags(bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis, bool AID3v2);
  void SetHasID3v2() { FTags.ID3v2->SetExists(true); }
  void SaveID3v2Cache(QIODevice &AStream);
  void SaveID3v1Cache(QIODevice &AStream);
  void SaveAPE2Cache(QIODevice &AStream);
  void SaveLyrics3v2Cache(QIODevice &AStream);
  void SaveID3v2CacheAsFile(const QString &AFilename, bool AForce);
  void SaveID3v1CacheAsFile(const QString &AFilename, bool AUseCustomData, bool AForceEmptyYear);
  void SaveAPE2CacheAsFile(const QString &AFilename);
  void SaveLyrics3v2CacheAsFile(const QString &AFilename);
  // Removes the named tags from a file on disc, by its container's row: a container's own tag
  // (Vorbis comments, ASF attributes, M4A items, WAVE fields) through its writer, otherwise the
  // named tags around its audio. The object's own loaded file plays no part.
  void ClearTags(const QString &AFilename, const TContainedTags &ATags, bool APreserveReplayGain);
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
  // The title as lists show it: title, subtitle and remix in one text.
  QString ListTitle() const;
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

  // ---- Conversions into the ID3v2 tag object.
  void RemapTagContentsToID3v2();
  void RemapAPEPicturesToID3v2();
  void RemapAPERatingsToID3v2();
  void CopyID3v1ToID3v2(bool AOverwrite, const TPMKID3v1Tag *AID3Tag = nullptr);
  void CopyID3v2ToID3v1(bool AOverwrite);
  bool ConvertReplayGainToID3v2(bool AWriteNORM);
  void MapReplayGain();
  // Every field a converting writer takes, read by the field getters.
  TPMKTagFieldValues FieldValues() const;
  // Where pictures are saved while they are carried into the ID3v2 tag; the temporary folder
  // unless set.
  static void SetRemapPictureFolder(const QString &AFolder);

  // ---- Writing: each writer is its container's row's; these hand it what it writes.
  // Writes the cached ID3v2, Lyrics3v2 and ID3v1 blocks into the loaded file through its
  // container's writer of blocks. An empty cache name keeps the loaded tag of that kind; a name
  // of a file that is not there removes it. Throws EPMKAudioFileNotSupported when the loaded
  // file's container has no writer of blocks.
  void ApplyID3AndLyricsTagsToMPEGFile(const QString &AFilename, const QString &AID3v2Cache,
                                       const QString &ALyrics3Cache, const QString &AID3v1Cache, bool AClearID31);
  // The writers that convert the fields of an ID3v2 cache into a container's own tag; the object
  // they are called on may be fresh. Each throws EPMKAudioFileNotSupported while its container
  // has no writer, and EPMKAudioFile when the file was not written.
  void WriteAPETagToFileFromID3v2Tag(const QString &AFilename, const QString &AID3v1CacheName,
                                     const QString &AID3v2CacheName, const QString &AApeCacheName,
                                     bool ACopyOriginalFields);
  void WriteVorbisTagToFLACFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                            bool ACopyOriginalFields);
  void WriteVorbisTagToOGGFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                           bool ACopyOriginalFields);
  void WriteTagToWAVFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                     bool ACopyOriginalFields);
  void WriteASFTagToWMAFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                        const QString &ATempPath);
  void WriteM4ATagToFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                     bool ACopyOriginalFields);
  // The shared steps of the converting writers, for AWriter: load the file (unless the writer
  // takes the cache alone), drop the tags the writer names unless the original fields are kept,
  // load the ID3v2 cache over them, read every field, and hand the fields to the writer.
  void WriteFieldsFromCache(const TPMKTagWriterSlot &AWriter, const QString &AFilename, const TPMKTagCaches &ACaches,
                            const TPMKTagWriteOptions &AOptions);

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
  // Where the tags around the audio of the loaded file lie, and which file that was.
  TPMKTagLayout Layout() const;

private:
  using TGetterText = QString (TPMKAudioFileAbstractPropertyGetter::*)();
  using TGetterNumber = qint32 (TPMKAudioFileAbstractPropertyGetter::*)();
  using TGetterDate = TPMKAudioFileDateRecord (TPMKAudioFileAbstractPropertyGetter::*)();
  // Calls AVisit with the property getter of each tag format of AOrder in turn, until it
  // returns true.
  template <typename TVisit> void ForEachGetter(std::span<const TPMKTagSource> AOrder, TVisit AVisit) const;
  TPMKAudioFileAbstractPropertyGetter *Getter(TPMKTagSource ASource) const;
  QString TextRule(TGetterText AGet, const char *ALyrics3Key, const char *AID3v1Key, int ARestriction) const;
  qint32 NumberRule(TGetterNumber AGet, qint32 AAbsent, bool ANonPositiveAbsent) const;
  QString CustomRule(TGetterText AGet) const;
  TPMKAudioFileDateRecord DateRule(TGetterDate AGet) const;
  QString ReplayText(const QString &AName) const;
  double ReplayValue(const char *AName) const;
  void WriteTextFrame(const QByteArray &AKey, const QString &AValue);
  void WriteURLFrame(const QByteArray &AKey, const QString &AValue);
  void WriteCOMM(const QString &ADescription, const QString &AValue);
  void WriteStandardComment(const QString &AValue);
  void WriteUSLT(const QString &AValue);
  void WriteTrackPart(const QByteArray &AKey, bool ACurrent, qint32 AValue);
  bool Load(const QString &AFilename, bool ASkipID3v1, bool APropertiesOnly);
  void SaveCacheFile(const QString &AFilename, TPMKAbstractTagClass &ATag);
  TPMKTagWriteOptions WriteOptions() const;

  TPMKAudioFileFileTypes FActiveFileType = TPMKAudioFileFileTypes::aftUnknown;
  const TPMKContainerRow *FActiveRow;
  bool FGiveAPE2Priority = false;
  bool FFastScanID3v2 = false;
  bool FSaveTrueID3v24 = false;
  bool FOverrideReadOnly = false;
  QString FActiveFilename;
  quint32 FStreamReadMode = 0x40;
  quint32 FStreamWriteMode = 0xFF00;
  // The loaded container's file class, made by its row; null when it has none.
  std::unique_ptr<TPMKAbstractFile> FFile;
  // Takes every stream that no file class recognised.
  std::unique_ptr<TPMKAudioFileUnknownFile> FUnknownFile;
  TPMKTagSet FTags;
  bool FForceSaveContentsFromID3v2 = false;
  bool FErrorWMA = false;
  TSWFileIdentity FLoadedIdentity;
  // Where the loaded file's audio starts: the tag in memory may change size before a write.
  qint64 FLoadedAudioStart = 0;
};
