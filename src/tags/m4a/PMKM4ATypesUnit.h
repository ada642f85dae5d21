#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

class TPMKID3v2AttachedPictureField;

// The items of an MP4 item list ("ilst"). Each item is an atom named by its key; every kind but
// pictures, custom and unknown items holds one "data" atom: size, "data", type code, locale,
// payload. LoadFromStream takes a stream holding exactly the item's bytes, header included.

// The data type codes of the "data" atom.
namespace M4ADataType {
constexpr quint32 Binary = 0;
constexpr quint32 UTF8 = 1;
constexpr quint32 UTF16 = 2;
constexpr quint32 JPEG = 13;
constexpr quint32 PNG = 14;
constexpr quint32 Integer = 21;
} // namespace M4ADataType

class TPMKM4ATextField : public TPMKAbstractTextField {
public:
  explicit TPMKM4ATextField(const QByteArray &AKey, const QString &AValue = {});
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKM4ATextField"); }

private:
  qint32 FSize = 0;
  // Atoms behind the first "data" atom (further values, a "name"), written back as they were.
  QByteArray FTrailing;
};

class TPMKM4AInt16Field : public TPMKAbstractValueField {
public:
  explicit TPMKM4AInt16Field(const QByteArray &AKey, qint32 AValue = 0);
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override { return 26; }
  QString ClassName() const override { return QStringLiteral("TPMKM4AInt16Field"); }

private:
  qint32 FSize = 0;
};

class TPMKM4AUnkownField : public TPMKAbstractTagField {
public:
  explicit TPMKM4AUnkownField(const QByteArray &AKey);
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  const QByteArray &Data() const { return FData; }
  bool GetExists() const override { return !FData.isEmpty(); }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override { return int(8 + FData.size()); }
  QString ToString() const override;
  QString ToXML() const override { return {}; }
  QString ClassName() const override { return QStringLiteral("TPMKM4AUnkownField"); }

private:
  qint32 FSize = 0;
  QByteArray FData; // the item body behind its 8-byte header
};

class TPMKM4ATrackNumberField : public TPMKAbstractTagField {
public:
  explicit TPMKM4ATrackNumberField(const QByteArray &AKey, qint16 ACurrent = 0, qint16 ATotal = 0);
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  qint16 Current() const { return FCurrent; }
  qint16 Total() const { return FTotal; }
  bool GetExists() const override { return FCurrent > 0 || FTotal > 0; }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override { return FKey == "trkn" ? 32 : 30; }
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKM4ATrackNumberField"); }

private:
  qint32 FSize = 0;
  qint16 FCurrent = 0;
  qint16 FTotal = 0;
};

class TPMKM4ABooleanField : public TPMKAbstractTagField {
public:
  explicit TPMKM4ABooleanField(const QByteArray &AKey, bool AValue = false);
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  bool Value() const { return FValue; }
  bool GetExists() const override { return true; }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override { return 25; }
  QString ToString() const override { return QStringLiteral("PMKM4ABoolean"); }
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKM4ABooleanField"); }

private:
  qint32 FSize = 0;
  bool FValue = false;
};

// One picture of a "covr" item: a "data" atom whose type code says JPEG (13) or PNG (14).
class TPictureDataAtom : public TPMKAbstractTagField {
public:
  TPictureDataAtom();
  quint8 PictureType() const { return FPictureType; }
  void SetPictureType(quint8 AValue) { FPictureType = AValue; }
  const QByteArray &Data() const { return FData; }
  void SetData(const QByteArray &AValue) { FData = AValue; }
  bool Valid() const { return FValid; }
  bool GetExists() const override { return !FData.isEmpty(); }
  // The stream holds one atom; only a "data" atom gives a picture.
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override { return int(16 + FData.size()); }
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPictureDataAtom"); }

  QString GetPictureTypeString() const;
  // "image/jpeg", "image/png" or empty.
  QString MIMEType() const;
  void LoadPictureFromStream(QIODevice &AStream);
  // Writes the data as APath/<APrefix><new GUID>.<jpg|png>; returns the name (empty on failure).
  QString SavePictureToFilename(const QString &APath, bool ARename, const QString &APrefix) const;

  // Where ToXML saves the picture it links; the system temporary folder unless set.
  static void SetPictureFolder(const QString &AFolder);

private:
  quint8 FPictureType = 0;
  QByteArray FData;
  bool FValid = false;
};

class TPMKM4APictureContainerAtom : public TPMKAbstractTagField {
public:
  explicit TPMKM4APictureContainerAtom(const QByteArray &AKey = "covr");
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  int PictureCount() const { return int(FPictureAtomList.size()); }
  TPictureDataAtom *Picture(int AIndex) const { return FPictureAtomList.at(size_t(AIndex)).get(); }
  // The picture's data, typed 13 for a JPEG, 14 for a PNG and 0 otherwise by its MIME type.
  void AddPictureFromAPIC(const TPMKID3v2AttachedPictureField &AAPIC);
  void AddPicture(std::unique_ptr<TPictureDataAtom> APicture) { FPictureAtomList.push_back(std::move(APicture)); }
  bool GetExists() const override { return !FPictureAtomList.empty(); }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override;
  QString ToString() const override { return QStringLiteral("%1 pictures in list").arg(FPictureAtomList.size()); }
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKM4APictureContainerAtom"); }

private:
  qint32 FSize = 0;
  std::vector<std::unique_ptr<TPictureDataAtom>> FPictureAtomList;
};

// A free-form item "----": a namespace ("mean"), a name ("name") and a UTF-8 value ("data").
class TPMKM4ACustomField : public TPMKAbstractTextField {
public:
  TPMKM4ACustomField(const QString &ANamespace = {}, const QString &ADescription = {}, const QString &AValue = {});
  qint32 Size() const { return FSize; }
  void SetSize(qint32 AValue) { FSize = AValue; }
  const QString &Namespace() const { return FNamespace; }
  const QString &Description() const { return FDescription; }
  void LoadFromStream(TPMKByteStream &AStream, bool AUnsynchronization = false) override;
  void SaveToStream(QByteArray &AStream) override;
  int GetFrameSize() const override;
  QString ToString() const override;
  QString ClassName() const override { return QStringLiteral("TPMKM4ACustomField"); }

  // True when the item is the text form this class reads and writes back unchanged: one UTF-8
  // "data" atom behind "mean" and "name". Other free-form items are kept as raw bytes.
  static bool IsPlainText(QByteArrayView AItem);

private:
  qint32 FSize = 0;
  QString FNamespace;
  QString FDescription;
};

struct TM4ARating {
  QString EMail;
  qint32 Rating = 0; // popularimeter scale, 0 to 255
};
