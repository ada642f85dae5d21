#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QList>

class QIODevice;
class TPMKID3v2AttachedPictureField;

// One name=value comment of a Vorbis comment list. Keys are held upper-cased as 8-bit text.
class TPMKVorbisCommentField : public TPMKAbstractTextField {
public:
  explicit TPMKVorbisCommentField(const QByteArray &AKey = {}, const QString &AContent = {});

  quint32 TagLength() const { return FTagLength; }
  quint32 Flags() const { return FFlags; }
  bool ContainsOggS() const { return FContainsOggS; }
  // Bytes the comment takes when written: length, key, "=", UTF-8 content.
  qint64 Size() const;
  bool IsReplayGainField() const;
  // The key is one the library reads or writes itself.
  bool KnowField() const;
  // Comments the common field model does not regenerate: they are carried over on a rewrite.
  bool IsCopyNeeded() const;
  void SetData(const QByteArray &AKey, const QString &AContent);
  // Takes a comment's UTF-8 text: the key is what stands before the first "=", trimmed and
  // upper-cased; a text without "=" is all content and has no key.
  void SetFromText(const QByteArray &AText);

  void Clear() override { FContent.clear(); }
  // Length and text from a bounded block; a length past its end leaves the comment empty.
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization) override;
  void SaveToStream(QByteArray &AStream) override;
  QString ClassName() const override { return QStringLiteral("TPMKVorbisCommentField"); }

private:
  quint32 FTagLength = 0;
  quint32 FFlags = 0;
  bool FContainsOggS = false;
};

// A FLAC PICTURE metadata block.
class TFLACPicture : public TPMKAbstractTagField {
public:
  TFLACPicture();

  const QByteArray &PictureData() const { return FPictureData; }
  quint32 PictureType() const { return FPictureType; }
  quint32 MIMESize() const { return FMIMESize; }
  const QByteArray &MIME() const { return FMIME; }
  quint32 DescriptionSize() const { return FDescriptionSize; }
  const QString &Description() const { return FDescription; }
  quint32 Width() const { return FWidth; }
  quint32 Height() const { return FHeight; }
  quint32 ColorDepth() const { return FColorDepth; }
  quint32 ColorsUsed() const { return FColorsUsed; }
  quint32 PictureSize() const { return FPictureSize; }
  quint32 Offset() const { return FOffset; }
  QString PictureTypeDisplay() const;

  void SetPictureType(quint32 AValue) { FPictureType = AValue; }
  void SetMIME(const QByteArray &AValue);
  void SetDescription(const QString &AValue);
  void SetPictureData(const QByteArray &AValue);
  void SetDimensions(quint32 AWidth, quint32 AHeight, quint32 AColorDepth, quint32 AColorsUsed);

  // Reads the block body that starts at AOffset (the byte after its block header). The block
  // length in that header bounds every field; false (nothing kept) when a field runs past it.
  bool LoadFromStream(QIODevice &AStream, qint64 AOffset);
  // The body alone from a bounded block.
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization) override;
  // The whole block: header (type 6, last-block bit clear) and body.
  void SaveToStream(QByteArray &AStream) override;
  bool GetExists() const override { return FPictureSize != 0; }
  // The body length: 32 bytes of numbers, MIME type, description, picture data.
  int GetFrameSize() const override;
  QString ToString() const override { return {}; }
  QString ToXML() const override { return {}; }
  QString ClassName() const override { return QStringLiteral("TFLACPicture"); }

  void AssignFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC);
  void SavePictureToStream(QIODevice &AStream) const;
  // Writes the data into APath named after the description; returns the full name, or the
  // empty string when it could not be written.
  QString SavePictureToFilename(const QString &APath, int AIndex, bool ARename, bool AGUIDName,
                                const QString &APrefix) const;

  // Width, height, bits per pixel and palette size from the start of a JPEG, PNG or BMP image;
  // false (all 0) for anything else.
  static bool ImageDimensions(QByteArrayView AData, quint32 &AWidth, quint32 &AHeight, quint32 &ADepth,
                              quint32 &AColorsUsed);

private:
  bool ParseBody(QByteArrayView ABody);

  QByteArray FPictureData;
  quint32 FPictureType = 0;
  quint32 FMIMESize = 0;
  QByteArray FMIME;
  quint32 FDescriptionSize = 0;
  QString FDescription;
  quint32 FWidth = 0;
  quint32 FHeight = 0;
  quint32 FColorDepth = 0;
  quint32 FColorsUsed = 0;
  quint32 FPictureSize = 0;
  quint32 FOffset = 0;
};

struct TVorbisRating {
  QString EMail;
  qint32 Rating = 0;
};

class TVorbisCommentTagIterator : public TAbstractTagIterator {
public:
  using TAbstractTagIterator::TAbstractTagIterator;

  void AddAPICFrame(TFLACPicture *APicture) { FAPICList.push_back(APicture); }
  int APICCount() const { return int(FAPICList.size()); }
  TFLACPicture *APIC(int AIndex) const { return FAPICList.at(size_t(AIndex)); }
  // The first picture of that type; -1 for none or a negative type.
  int FindAPICIndexForType(int AType) const;
  void AddRating(const TVorbisRating &ARating) { FRatings.push_back(ARating); }
  int RatingCount() const { return int(FRatings.size()); }
  const TVorbisRating &Rating(int AIndex) const { return FRatings.at(size_t(AIndex)); }
  // The first rating whose e-mail equals AName ignoring case, or nullptr.
  const TVorbisRating *FindRating(const QString &AName) const;
  void ClearAll() {
    FAPICList.clear();
    FRatings.clear();
  }
  // Both lists start again; the picture list is refilled from the field list.
  void UpdateFieldLinks();

private:
  std::vector<TFLACPicture *> FAPICList;
  std::vector<TVorbisRating> FRatings;
};
