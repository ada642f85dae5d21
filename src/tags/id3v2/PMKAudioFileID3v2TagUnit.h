#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2BaseFrameUnit.h"
#include "PMKAudioFileID3v2ChapterFrameUnit.h"
#include "PMKAudioFileID3v2CommentFrameUnit.h"
#include "PMKAudioFileID3v2PCNTFrameUnit.h"
#include "PMKAudioFileID3v2POPMFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileID3v2TextFrameUnit.h"
#include "PMKAudioFileID3v2UFIDFrameUnit.h"
#include "PMKAudioFileID3v2USLTFrameUnit.h"
#include "PMKAudioFileID3v2UndefinedFrameUnit.h"
#include "PMKAudioFileID3v2WebFrameUnit.h"
#include "PMKChapterUnit.h"

#include <QStringList>

#include <array>
#include <functional>

class TPMKByteStream;

// The 10-byte header in front of every ID3v2 tag.
class TInternalID3v2TagHeader {
public:
  // Reads the header at the stream's position. ARemaining is what the stream holds from there.
  void LoadFromBytes(QByteArrayView AHeader, qint64 ARemaining);
  QByteArray SaveToBytes() const;
  void Update(qint32 ANewTagSize, TID3v2TagModes ATagModes);
  // Looks for the v2.4 footer the header announces, directly behind the tag; the stream's
  // position is kept. A footer that is announced but not there is not counted.
  void FindFooter(QIODevice &AStream, qint64 ATagStart);
  qint64 SizeOnDisc() const { return FExists ? qint64(FTagSize) + 10 + FFooterSize : 0; }
  // 10 when a footer follows the frames, else 0.
  int FooterSize() const { return FFooterSize; }
  bool ValidTag() const {
    return FExists && FMajorVersion >= 2 && FMajorVersion <= 4 && FTagSize > 0 && !FBrokenHeader;
  }
  void AdjustTagSize(qint32 ANewSize) { FTagSize = ANewSize; }
  void Reset() { *this = TInternalID3v2TagHeader(); }

  bool Exists() const { return FExists; }
  quint8 MajorVersion() const { return FMajorVersion; }
  quint8 MinorVersion() const { return FMinorVersion; }
  qint32 TagSize() const { return FTagSize; }
  bool Unsynchronisation() const { return FUnsynchronisation; }
  bool ExtendedHeader() const { return FExtendedHeader; }
  bool Experimental() const { return FExperimental; }
  bool FooterPresent() const { return FFooterPresent; }
  bool BrokenHeader() const { return FBrokenHeader; }

private:
  bool FExists = false;
  quint8 FMajorVersion = 4;
  quint8 FMinorVersion = 0;
  qint32 FTagSize = -1;
  bool FUnsynchronisation = false;
  bool FExtendedHeader = false;
  bool FExperimental = false;
  bool FFooterPresent = false;
  bool FBrokenHeader = false;
  quint8 FFlags = 0;
  int FFooterSize = 0;
};

class TInternalID3v2ExtendedHeader {
public:
  TInternalID3v2ExtendedHeader() = delete;
  // Passes over an extended header; nothing of it is kept.
  static void Decode(TPMKByteStream &AStream, int AMajorVersion);
};

// The typed frame lists the iterator keeps beside the tag's field list.
enum class TID3v2SubList : quint8 {
  AENC, APIC, ASPI, COMM, COMR, ENCR, EQU2, GEOB, GRID, LINK, PRIV, POPM, SEEK, SIGN, SYLT, UFID,
  USER, TXXX, USLT, WXXX
};
inline constexpr int ID3v2SubListCount = 20;

class TID3v2TagIterator : public TAbstractTagIterator {
public:
  using TAbstractTagIterator::TAbstractTagIterator;

  const std::vector<TPMKID3v2BaseTagField *> &SubList(TID3v2SubList AList) const { return FLists[size_t(AList)]; }
  void AddFrame(TID3v2SubList AList, TPMKID3v2BaseTagField *AFrame) { FLists[size_t(AList)].push_back(AFrame); }
  int SubCount(TID3v2SubList AList) const { return int(FLists[size_t(AList)].size()); }

  int APICCount() const { return SubCount(TID3v2SubList::APIC); }
  int COMMCount() const { return SubCount(TID3v2SubList::COMM); }
  int TXXXCount() const { return SubCount(TID3v2SubList::TXXX); }
  int WXXXCount() const { return SubCount(TID3v2SubList::WXXX); }
  int USLTCount() const { return SubCount(TID3v2SubList::USLT); }
  int POPMCount() const { return SubCount(TID3v2SubList::POPM); }
  int UFIDCount() const { return SubCount(TID3v2SubList::UFID); }
  int PRIVCount() const { return SubCount(TID3v2SubList::PRIV); }
  TPMKID3v2AttachedPictureField *APIC(int AIndex) const;
  TPMKID3v2CommentField *COMM(int AIndex) const;
  TPMKID3v2TXXXWXXXField *TXXX(int AIndex) const;
  TPMKID3v2TXXXWXXXField *WXXX(int AIndex) const;
  TPMKID3v2USLTField *USLT(int AIndex) const;
  TPMKID3v2POPMField *POPM(int AIndex) const;
  TPMKID3v2UFIDField *UFID(int AIndex) const;

  bool ContainsConvertedID3v23Tags() const { return FContainsConvertedID3v23Tags; }
  void SetContainsConvertedID3v23Tags(bool AValue) { FContainsConvertedID3v23Tags = AValue; }

  TPMKID3v2TXXXWXXXField *FindTXXXFrame(const QString &ADescription) const;
  TPMKID3v2TXXXWXXXField *FindWXXXFrame(const QString &ADescription) const;
  TPMKID3v2UFIDField *FindUFIDFrame(const QString &ADescription) const;
  TPMKID3v2CommentField *FindCOMMFrame(const QString &ADescription) const;
  TPMKID3v2POPMField *FindPOPMFrame(const QString &AName) const;
  int FindAPICIndexForType(int AType) const;
  int FindAPICIndexByTypeAndDescription(int AType, const QString &ADescription) const;
  void AddAPICFrontFromFile(const QString &AFilename);
  void AddAPICArtistFromFile(const QString &AFilename, const QString &AArtist);
  int NumberOfNativeComments() const;
  // Rebuilds every sub-list from the field list, so none refers to a removed frame.
  void UpdateFieldLinks();
  void ClearAll();

private:
  void AddAPICFromFile(const QString &AFilename, int AType, const QString &ADescription);

  std::array<std::vector<TPMKID3v2BaseTagField *>, ID3v2SubListCount> FLists;
  bool FContainsConvertedID3v23Tags = false;
};

// The ID3v2 tag at the start of an audio file: reads 2.2 to 2.4, writes 2.3 or 2.4.
class TPMKAudioFileID3v2TagClass : public TPMKAbstractTagClass {
public:
  TPMKAudioFileID3v2TagClass();
  ~TPMKAudioFileID3v2TagClass() override;

  bool FeaturedArtistConverted() const { return FFeatConverted; }
  qint32 MajorVersion() const { return FMajorVersion; }
  qint32 MinorVersion() const { return FMinorVersion; }
  const TInternalID3v2TagHeader &Header() const { return FID3v2Header; }
  const QStringList &ValidFrameIDList() const { return FValidFrameIDList; }
  TID3v2TagModes ID3v2TagModes() const { return FID3v2TagModes; }
  void SetID3v2TagModes(TID3v2TagModes AValue) { FID3v2TagModes = AValue; }
  bool FastDecoding() const { return FFastDecoding; }
  void SetFastDecoding(bool AValue) { FFastDecoding = AValue; }
  quint32 PaddingSize() const { return FPaddingSize; }
  void SetPaddingSize(quint32 AValue) { FPaddingSize = AValue; }
  bool EmptyTagWritten() const { return FEmptyTagWritten; }
  bool HasConvertedMultipleArtists() const { return FHasConvertedMultipleArtists; }
  quint32 PCNTValue() const;
  TID3v2TagIterator *ID3v2Iterator() const { return static_cast<TID3v2TagIterator *>(FTagIterator.get()); }
  TPMKTagFieldList &Fields() { return FTagList; }

  // Reads the header at the stream's position: true with ASize = the size on disc for a valid
  // tag, else false with ASize 0.
  bool ID3v2TagExists(QIODevice &AStream, qint64 &ASize);
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                      TSeekOrigin ASeekOrigin) override;
  // Records the header at the stream's position without reading any frame (for containers that
  // do not carry ID3v2 fields); exists when the header is valid.
  bool LoadHeaderOnly(QIODevice &AStream);
  // Writes the whole tag into an empty stream; nothing at all when it has no frames.
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes();
  // Every frame that holds something, identifier and bytes, as this tag writes it in its modes
  // but without the conversions before writing: the new frames of an edit of a kept tag.
  std::vector<std::pair<QByteArray, QByteArray>> SaveFramesToBytes();

  QString GetVersion() const override;
  qint32 GetSize() const override { return FExists ? qint32(FID3v2Header.SizeOnDisc()) : 0; }
  QString GetContentByKey(const QString &AKey) const override;
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }
  bool GetIsEmpty() const override { return false; }

  // Appends a frame; the field links are brought up to date.
  TPMKID3v2BaseTagField *AddTagItem(std::unique_ptr<TPMKID3v2BaseTagField> AItem);
  // Removes and frees a frame of the list; the field links are brought up to date.
  void DeleteField(const TPMKAbstractTagField *AField);
  void Clear();
  // The first text frame with this identifier (ignoring case), or nullptr.
  TPMKID3v2TextField *TextFrame(const QByteArray &AKey) const;
  // The next text frame with AFrame's identifier behind AFrame, or nullptr.
  TPMKID3v2TextField *TextFrameAfter(const TPMKID3v2TextField *AFrame) const;
  // The text frame, created when missing.
  TPMKID3v2TextField *EnsureTextFrame(const QByteArray &AKey);
  TPMKID3v2TXXXWXXXField *EnsureTXXXFrame(const QString &ADescription);

  // The chapters of the CHAP frames, by start time.
  TPMKChapterList Chapters() const;
  // Replaces every CHAP and CTOC frame: one CHAP frame per chapter with its title as TIT2, under
  // one top-level ordered CTOC frame. No chapters: none of these frames is left.
  void SetChapters(const TPMKChapterList &AChapters);

  // Conversions on load and save and the edit operations.
  void ConvertITunesTags();
  void ClearComments(bool ANativeOnly);
  void ClearPictures();
  void ClearTXXX();
  void ClearPRIV();
  void ClearPCNT();
  void DeleteTXXXFrame(const QString &ADescription);
  void DeleteMorvatComment();
  void DeleteMorvatRatingTXXX();
  void DeleteMMJBRating();
  void ConvertRatingToMMJB() {}
  void SetPCNT(qint64 AValue);
  QString iTunesTSO2() const;
  TPMKAudioFileTrackRecord GetTrack() const;
  TPMKAudioFileTrackRecord GetCD() const;

  static int RatingFromWord(const QString &AWord);
  static QString RatingToWord(int ARating);
  static int SnapRating(int ARating);
  static TPMKAudioFileTrackRecord SplitTrack(const QString &AText);

private:
  void ReadFramesV22(TPMKByteStream &AStream);
  void ReadFramesV23(TPMKByteStream &AStream, QIODevice &ADevice, qint64 ATagStart);
  void SplitMultipleArtists();
  void ConvertAfterReading();
  void ConvertBeforeWriting();
  void RemoveIf(const std::function<bool(const TPMKAbstractTagField *)> &APredicate);
  TPMKAbstractTagField *Keep(std::unique_ptr<TPMKID3v2BaseTagField> AFrame);

  bool FFeatConverted = false;
  qint32 FMajorVersion = 0;
  qint32 FMinorVersion = 0;
  TInternalID3v2TagHeader FID3v2Header;
  QStringList FValidFrameIDList;
  TID3v2TagModes FID3v2TagModes;
  bool FFastDecoding = false;
  quint32 FPaddingSize = 0;
  bool FEmptyTagWritten = false;
  bool FHasConvertedMultipleArtists = false;
  QString FFilename;
};
