/*
 * Declares the format-neutral tag model that each tag format fills in. A tag class owns its field
 * list as unique pointers, an iterator that points at that list, and a property getter that points
 * at the iterator; the getter answers common properties such as artist or track from the format's
 * fields. Because the getter and iterator keep only raw pointers, the tag class must destroy them
 * before the list, which its member order ensures. Text fields exist when non-empty and value
 * fields when above 0.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class TPMKByteStream;

enum class TReleaseType : quint8 {
  rtUndefined, rtMaxi, rtAlbum, rtAnthology, rtBootleg, rtSampler, rtSoundtrack,
  rtLivePerformance, rtCompilation, rtAudioBook, rtSoundEffects, rtVideo, rtDVD, rtDigital, rtEP
};

enum class TTrackQuality : quint8 { tqUndefined, tqPoor, tqFair, tqGood, tqVeryGood, tqExcellent };

// -1 marks a part that is absent.
struct TPMKAudioFileTrackRecord {
  qint32 Current = -1;
  qint32 Total = -1;
};

// Each part is -1 when absent, as TPMKAudioFileHelper::GetDateItem leaves every part the text does
// not hold; the helpers treat 0 and below as absent.
struct TPMKAudioFileDateRecord {
  qint32 Year = -1;
  qint32 Month = -1;
  qint32 Day = -1;
  qint32 Hours = -1;
  qint32 Minutes = -1;
  qint32 Seconds = -1;
};

// Tells LoadFromStream what its AOffset is measured from.
enum class TSeekOrigin : quint8 { soBeginning, soCurrent, soEnd };

// One item of a tag: an ID3v2 frame, an APE item, a Vorbis comment, an atom, an attribute.
class TPMKAbstractTagField {
public:
  // AExists sets FExists, but the text and value subclasses answer GetExists from their content
  // instead, so for them the flag does not reach Exists.
  TPMKAbstractTagField(const QByteArray &AKey, bool AExists) : FKey(AKey), FExists(AExists) {}
  virtual ~TPMKAbstractTagField() = default;
  // Fields live once in a TPMKTagFieldList through unique_ptr and cannot be copied.
  TPMKAbstractTagField(const TPMKAbstractTagField &) = delete;
  TPMKAbstractTagField &operator=(const TPMKAbstractTagField &) = delete;

  const QByteArray &Key() const { return FKey; }
  // Non-virtual front ends that forward to the virtual getters, so subclasses override GetExists
  // and GetFrameSize rather than these.
  bool Exists() const { return GetExists(); }
  int FrameSize() const { return GetFrameSize(); }
  qint32 OffsetInStream() const { return FOffsetInStream; }
  void SetOffsetInStream(qint32 AValue) { FOffsetInStream = AValue; }

  virtual bool GetExists() const = 0;
  virtual void Clear() {}
  // Zero unless a format reports the stored size of its item.
  virtual int GetFrameSize() const { return 0; }
  // AStream is a bounded in-memory block, so a read cannot run past it; AUnsynchronization is
  // passed through for the format to apply.
  virtual void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization) = 0;
  virtual void SaveToStream(QByteArray &AStream) = 0;
  virtual QString ToString() const = 0;
  virtual QString ToXML() const = 0;
  // The run-time class name shown by ToString.
  virtual QString ClassName() const = 0;

  // "-1" and "0": how the renderings write a Boolean.
  static QString BoolText(bool AValue) { return AValue ? QStringLiteral("-1") : QStringLiteral("0"); }

protected:
  void SetKey(const QByteArray &AKey) { FKey = AKey; }

  QByteArray FKey;
  bool FExists = false;
  // Where the item was found; 0 until a loader calls SetOffsetInStream.
  qint32 FOffsetInStream = 0;
};

using TPMKTagFieldList = std::vector<std::unique_ptr<TPMKAbstractTagField>>;

// A field whose content is text; it exists exactly when the text is non-empty, so setting an empty
// value makes it absent and its ToXML write nothing.
class TPMKAbstractTextField : public TPMKAbstractTagField {
public:
  using TPMKAbstractTagField::TPMKAbstractTagField;
  const QString &Content() const { return FContent; }
  // Virtual, so a subclass may replace how text is stored.
  virtual void SetValue(const QString &AValue) { FContent = AValue; }
  bool GetExists() const override { return !FContent.isEmpty(); }
  QString ToString() const override;
  QString ToXML() const override;

protected:
  QString FContent;
};

// A field holding a 32-bit integer; only values above 0 count as present, so 0 and -1 both mean
// absent.
class TPMKAbstractValueField : public TPMKAbstractTagField {
public:
  using TPMKAbstractTagField::TPMKAbstractTagField;
  qint32 Content() const { return FContent; }
  void SetValue(qint32 AValue) { FContent = AValue; }
  // -1 when the text is not a decimal number.
  void SetValueAsString(const QString &AValue);
  bool GetExists() const override { return FContent > 0; }
  QString ToString() const override;
  QString ToXML() const override;

protected:
  qint32 FContent = 0;
};

// A cursor over a tag's field list (referenced, not owned).
class TAbstractTagIterator {
public:
  // AList must be non-null and outlive the iterator: Count, Item and the lookups dereference it
  // without a check.
  explicit TAbstractTagIterator(TPMKTagFieldList *AList) : FSourceList(AList) {}
  virtual ~TAbstractTagIterator() = default;

  int Count() const { return int(FSourceList->size()); }
  bool Exists() const { return FExist; }
  void SetExists(bool AValue) { FExist = AValue; }

  // With the cursor at -1 after First and 3 fields, this is true before indexes 0, 1 and 2 are
  // read and false once GetNextItem has returned index 2.
  virtual bool HasNextItem() const { return FCollectionIterator + 1 < Count(); }
  // Advances before reading, so the first call after First returns index 0; past the end it still
  // advances and returns nullptr.
  virtual TPMKAbstractTagField *GetNextItem() {
    ++FCollectionIterator;
    return Item(FCollectionIterator);
  }
  void First() { FCollectionIterator = -1; }
  bool ItemExists(const QString &AKey) const { return GetIteratorItemByKey(AKey) != nullptr; }
  TPMKAbstractTagField *GetIteratorItemByKey(const QString &AKey) const;
  // Out-of-range indexes, -1 included, give nullptr rather than failing.
  TPMKAbstractTagField *Item(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? (*FSourceList)[size_t(AIndex)].get() : nullptr;
  }

  // The first index whose key equals AKey ignoring case, or -1.
  static int IndexOfKey(const TPMKTagFieldList &AList, const QString &AKey);

protected:
  bool FExist = false;
  // -1 means before the first item, where a new iterator starts, as First would set it.
  qint32 FCollectionIterator = -1;
  TPMKTagFieldList *FSourceList;
};

// The common vocabulary every tag format answers from its own fields.
class TPMKAudioFileAbstractPropertyGetter {
public:
  // AIterator is kept as a raw pointer; the owning tag class destroys the getter before the
  // iterator.
  explicit TPMKAudioFileAbstractPropertyGetter(TAbstractTagIterator *AIterator) : FIterator(AIterator) {}
  virtual ~TPMKAudioFileAbstractPropertyGetter() = default;

  virtual QString GetArtist() = 0;
  virtual QString GetTitle() = 0;
  virtual QString GetISRC() = 0;
  virtual QString GetAlbum() = 0;
  virtual QString GetComment() = 0;
  virtual QString GetGenre() = 0;
  virtual QString GetLyrics() = 0;
  virtual QString GetFeaturedArtist() = 0;
  virtual QString GetSubtitle() = 0;
  virtual QString GetAlbumArtist() = 0;
  virtual QString GetRemix() = 0;
  virtual QString GetArtistSortOrder() = 0;
  virtual QString GetAlbumSortOrder() = 0;
  virtual QString GetTitleSortOrder() = 0;
  virtual QString GetBandOrchestra() = 0;
  virtual QString GetBiography() = 0;
  virtual QString GetBPM() = 0;
  virtual QString GetComposer() = 0;
  virtual QString GetConductor() = 0;
  virtual QString GetCopyright() = 0;
  virtual QString GetEncodedBy() = 0;
  virtual QString GetLyricist() = 0;
  virtual QString GetMood() = 0;
  virtual QString GetOriginalFilename() = 0;
  virtual QString GetPreference() = 0;
  virtual QString GetPublisher() = 0;
  virtual QString GetSituation() = 0;
  virtual QString GetStudio() = 0;
  virtual QString GetTempo() = 0;
  virtual QString GetOriginalTitle() = 0;
  virtual QString GetOriginalArtist() = 0;
  virtual QString GetArtistURL() = 0;
  virtual QString GetAudioFileURL() = 0;
  virtual QString GetOriginalLyricist() = 0;
  virtual QString GetLanguage() = 0;
  virtual QString GetPartOfSeries() = 0;
  virtual QString GetSubtracks() = 0;
  virtual qint32 GetCurrentTrack() = 0;
  virtual qint32 GetTotalTrack() = 0;
  virtual qint32 GetCurrentCD() = 0;
  virtual qint32 GetTotalCD() = 0;
  virtual qint32 GetRating() = 0;
  virtual qint32 GetObscure() = 0;
  virtual qint32 GetReleaseType() = 0;
  virtual qint32 GetQuality() = 0;
  virtual QString GetAlbumSubtitle() = 0;
  virtual QString GetAlbumID() = 0;
  virtual QString GetMedia() = 0;
  virtual QString GetSoftwareSettings() = 0;
  virtual QString GetAlbumArtistSortOrder() = 0;
  virtual QString GetCustomTagField1() = 0;
  virtual QString GetCustomTagField2() = 0;
  virtual QString GetCustomTagField3() = 0;
  virtual QString GetCustomTagField4() = 0;
  virtual QString GetCustomTagField5() = 0;
  virtual QString GetInitialKey() = 0;
  virtual QString GetContentGroupDescription() = 0;
  virtual QString GetCommercialURL() = 0;
  virtual QString GetRadioStationURL() = 0;
  virtual QString GetPublisherURL() = 0;
  virtual QString GetTIPL() = 0;
  virtual QString GetTMCL() = 0;
  virtual QString GetOwner() = 0;
  virtual QString GetProducedNotice() = 0;
  virtual QString GetCatalogNumber() = 0;
  virtual QString GetMultipleArtists() = 0;
  virtual TPMKAudioFileDateRecord GetOriginalRecordingDate() = 0;
  virtual TPMKAudioFileDateRecord GetRecordingDate() = 0;
  virtual TPMKAudioFileDateRecord GetTaggingTime() = 0;
  virtual TPMKAudioFileDateRecord GetReleaseDate() = 0;
  virtual QString GetPUID() = 0;
  virtual QString GetMusicBrainzArtistID() = 0;
  virtual QString GetMusicBrainzAlbumID() = 0;
  virtual QString GetMusicBrainzRecordingID() = 0;
  virtual QString GetAcoustIDFingerprint() = 0;
  virtual QString GetAcoustID() = 0;
  virtual QString GetAccurateRipId() = 0;

protected:
  TAbstractTagIterator *FIterator;
};

// A tag block: owns its fields, its iterator over them and its property getter.
class TPMKAbstractTagClass {
public:
  // Leaves the name empty, Exists false, and the iterator and getter null, so PropertyGetter and
  // TagIterator return nullptr until a subclass sets them.
  TPMKAbstractTagClass() = default;
  // Defaulted in the source file; destroying the members releases getter, iterator and fields in
  // that order.
  virtual ~TPMKAbstractTagClass();
  TPMKAbstractTagClass(const TPMKAbstractTagClass &) = delete;
  TPMKAbstractTagClass &operator=(const TPMKAbstractTagClass &) = delete;

  const QString &Name() const { return FName; }
  // FExists is the tag's own flag, set by SetExists, separate from whether any of its fields
  // exists.
  bool Exists() const { return FExists; }
  void SetExists(bool AValue) { FExists = AValue; }
  qint32 OffsetInStream() const { return FOffsetInStream; }
  void SetOffsetInStream(qint32 AValue) { FOffsetInStream = AValue; }
  TPMKAudioFileAbstractPropertyGetter *PropertyGetter() const { return FPropertyGetter.get(); }
  TAbstractTagIterator *TagIterator() const { return FTagIterator.get(); }
  const TPMKTagFieldList &TagList() const { return FTagList; }
  QString Version() const { return GetVersion(); }
  qint32 Size() const { return GetSize(); }
  bool IsEmpty() const { return GetIsEmpty(); }

  virtual QString GetVersion() const = 0;
  virtual qint32 GetSize() const = 0;
  // False when no valid tag of the format is there; bad content never throws.
  virtual bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                              TSeekOrigin ASeekOrigin) = 0;
  virtual void SaveToStream(QIODevice &AStream) = 0;
  // Virtual so a format can look keys up its own way; FieldByKey goes through it, so an override
  // changes both.
  virtual int IndexOfKey(const QString &AKey) const { return TAbstractTagIterator::IndexOfKey(FTagList, AKey); }
  virtual TPMKAbstractTagField *FieldByKey(const QString &AKey) const {
    const int I = IndexOfKey(AKey);
    // A negative index gives nullptr; any other index is used unchecked, so an override of
    // IndexOfKey must return only valid indexes or -1.
    return I < 0 ? nullptr : FTagList[size_t(I)].get();
  }
  virtual QString GetContentByKey(const QString &AKey) const = 0;
  virtual qint32 GetContentByKeyAsInteger(const QString &AKey) const = 0;
  virtual bool GetIsEmpty() const = 0;

protected:
  // Empty unless a subclass assigns it.
  QString FName;
  bool FExists = false;
  qint32 FOffsetInStream = 0;
  // Declared in reverse order of destruction: the getter goes first, the list last.
  TPMKTagFieldList FTagList;
  std::unique_ptr<TAbstractTagIterator> FTagIterator;
  std::unique_ptr<TPMKAudioFileAbstractPropertyGetter> FPropertyGetter;
};
