#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

#include <QStringList>

class TPMKID3v2AttachedPictureField;

struct TAPERating {
  QString EMail;
  qint32 Rating = 0;
};

// A text item: key, UTF-8 value and item flags.
class TPMKAPE2TextField : public TPMKAbstractTextField {
public:
  explicit TPMKAPE2TextField(const QByteArray &AKey, const QString &AValue = {}) : TPMKAbstractTextField(AKey, false) {
    FContent = AValue;
  }
  quint32 TagLength() const { return FTagLength; }
  void SetTagLength(quint32 AValue) { FTagLength = AValue; }
  quint32 Flags() const { return FFlags; }
  void SetFlags(quint32 AValue) { FFlags = AValue; }
  // The item as a tag held it: value bytes and flags are written back exactly (binary and
  // external items included) until the item is given a new value.
  void SetItemAsRead(const QByteArray &AValue, quint32 AFlags);
  bool KeptAsRead() const { return FAsRead && !FChanged; }
  void SetValue(const QString &AValue) override {
    FContent = AValue;
    FChanged = true;
  }
  bool IsImage() const { return FIsImage; }
  // The item must be carried over when the tag is rebuilt from the common model: replay gain
  // items, a few keys the model has no place for, and every key it does not know.
  bool IsCopyNeeded() const;
  bool GetExists() const override;
  void Clear() override {
    FContent.clear();
    FChanged = true;
  }
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &AStream) override;
  QString ClassName() const override { return QStringLiteral("TPMKAPE2TextField"); }

  static bool IsKnownKey(const QByteArray &AKey);

private:
  quint32 FTagLength = 0;
  quint32 FFlags = 0;
  bool FIsImage = false;
  QByteArray FRawValue;
  bool FAsRead = false;
  bool FChanged = false;
};

// A binary picture item: the key names the picture type, the value holds a description and the
// image data.
class TPMKAPE2ImageField : public TPMKAbstractTextField {
public:
  explicit TPMKAPE2ImageField(const QByteArray &AKey) : TPMKAbstractTextField(AKey, false) {}
  const QByteArray &PictureData() const { return FPictureData; }
  void SetPictureData(const QByteArray &AValue) {
    FPictureData = AValue;
    FPictureSize = quint32(AValue.size());
  }
  quint32 TagLength() const { return FTagLength; }
  quint32 Flags() const { return FFlags; }
  void SetFlags(quint32 AValue) { FFlags = AValue; }
  const QString &ImageDescription() const { return FImageDescription; }
  void SetImageDescription(const QString &AValue) { FImageDescription = AValue; }
  quint32 PictureSize() const { return FPictureSize; }
  qint32 PictureType() const { return FPictureType; }
  void SetPictureType(qint32 AValue) { FPictureType = AValue; }
  QString MIME() const;
  bool IsCopyNeeded() const { return true; }
  bool GetExists() const override { return FPictureSize != 0; }
  void Clear() override {}
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &AStream) override;
  QString ClassName() const override { return QStringLiteral("TPMKAPE2ImageField"); }
  // Reads value length, flags, key, description and data; false when the item is cut short.
  bool ReadItem(QByteArrayView AData, qsizetype &APos);
  void AssignFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC);
  // Writes the data into APath named after the description; empty for an unknown image format.
  QString SavePictureToFilename(const QString &APath, int AIndex, bool ARename, bool AGUIDName,
                                const QString &APrefix) const;

  // The picture names that key picture items, by picture type.
  static const QStringList &PictureNames();
  // -1 when the key is not a picture name.
  static int PictureTypeOfKey(const QByteArray &AKey);

private:
  QByteArray FPictureData;
  quint32 FTagLength = 0;
  quint32 FFlags = 2;
  QString FImageDescription;
  quint32 FPictureSize = 0;
  qint32 FPictureType = -1;
};

class TAPEv2TagIterator : public TAbstractTagIterator {
public:
  using TAbstractTagIterator::TAbstractTagIterator;
  void AddAPICFrame(TPMKAPE2ImageField *AField) { FAPICList.push_back(AField); }
  int APICCount() const { return int(FAPICList.size()); }
  TPMKAPE2ImageField *APIC(int AIndex) const { return FAPICList.at(size_t(AIndex)); }
  void AddRating(const TAPERating &ARating) { FRatings.push_back(ARating); }
  int RatingCount() const { return int(FRatings.size()); }
  const TAPERating &Rating(int AIndex) const { return FRatings.at(size_t(AIndex)); }
  // The first rating whose e-mail equals AName ignoring case, or nullptr.
  const TAPERating *FindRating(const QString &AName) const;
  void ClearAll() {
    FRatings.clear();
    FAPICList.clear();
  }
  // The rating list starts again empty; the picture list is kept.
  void UpdateFieldLinks() { FRatings.clear(); }
  void ClearPictures() { FAPICList.clear(); }

private:
  std::vector<TAPERating> FRatings;
  std::vector<TPMKAPE2ImageField *> FAPICList;
};

// 8-bit key text as stored.
QString APEKeyText(const QByteArray &AKey);
