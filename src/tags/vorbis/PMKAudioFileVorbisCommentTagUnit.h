#pragma once

#include "PMKAudioFileVorbisCommentTagTypesUnit.h"

class TPMKID3v2AttachedPictureField;

// The comments of Ogg Vorbis and FLAC files, and for FLAC the pictures of its PICTURE blocks.
// The container classes find where the comment list and the picture blocks lie.
class TPMKAudioFileVorbisCommentTag : public TPMKAbstractTagClass {
public:
  TPMKAudioFileVorbisCommentTag();
  ~TPMKAudioFileVorbisCommentTag() override;

  static constexpr const char *FLACVendor = "reference libFLAC 1.1.0 20030126";
  static constexpr const char *OggVendor = "Xiph.Org libVorbis I 20020717";
  static constexpr quint32 MaxComments = 10000;

  TVorbisCommentTagIterator *VorbisIterator() const {
    return static_cast<TVorbisCommentTagIterator *>(FTagIterator.get());
  }
  const QByteArray &VendorName() const { return FVendorName; }
  void SetVendorName(const QByteArray &AValue) { FVendorName = AValue; }
  quint32 CommentCount() const { return FCommentCount; }
  bool IsFLAC() const { return FIsFLAC; }
  // True also sets the vendor that FLAC comment blocks are written with.
  void SetIsFLAC(bool AValue);
  qint64 EndPosition() const { return FEndPosition; }
  bool IsErrorFile() const { return FIsErrorFile; }
  bool HasPictures() const { return VorbisIterator()->APICCount() > 0; }

  QString GetVersion() const override { return QStringLiteral("N/A"); }
  // What SaveToStream writes in the FLAC form: vendor and count fields, the existing comments.
  qint32 GetSize() const override;
  bool GetIsEmpty() const override { return false; }
  // Reads the comment list (vendor, count, comments) at AOffset; every length is checked
  // against the end of the stream. False when no comment list is there.
  bool LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset,
                      TSeekOrigin ASeekOrigin) override;
  // The same with nothing read from AEnd on.
  bool LoadFromStreamUpTo(QIODevice &AStream, const QString &AFilename, qint64 AStart, qint64 AEnd);
  // A comment list held in memory (an Ogg comment packet after its first seven bytes).
  bool LoadFromBytes(const QByteArray &AList);
  // The Ogg form starts with the packet type 3 and "vorbis"; neither form has a framing byte.
  void SaveToStream(QIODevice &AStream) override;
  QByteArray SaveToBytes();
  QString GetContentByKey(const QString &AKey) const override;
  qint32 GetContentByKeyAsInteger(const QString &) const override { return -1; }
  // Sets the first comment of that key (ignoring case) or appends one. M2_RATING also sets
  // RATING to the same rating on the one-to-five scale.
  void SetContentByKey(const QString &AKey, const QString &AValue);
  // Empties every comment; they stay in the list and are not written.
  void Clear();
  // No comments and no pictures.
  void Reset();
  // Deletes the comments the library writes itself; unknown and replay-gain comments stay.
  void ClearVorbisTag(bool APreserveReplayGain);
  bool ContainsOggSegments() const;

  // One picture per offset (the byte after each PICTURE block header); a damaged block is
  // skipped.
  void LoadPictures(QIODevice &AStream, const QList<qint64> &AOffsets);
  void AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC);
  TFLACPicture *AddPicture(std::unique_ptr<TFLACPicture> APicture);
  // Every picture of the picture list as a PICTURE block.
  void SavePicturesToStream(QIODevice &AStream);
  QByteArray SavePicturesToBytes();

private:
  void AddComment(std::unique_ptr<TPMKVorbisCommentField> AComment, bool &AArtistMerged);
  TPMKVorbisCommentField *Comment(const QString &AKey) const;
  void BuildRatings();

  quint32 FVendorLength = 0;
  QByteArray FVendorName;
  quint32 FCommentCount = 0;
  bool FIsFLAC = false;
  qint64 FEndPosition = 0;
  bool FIsErrorFile = false;
};
