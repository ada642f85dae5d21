#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

class QIODevice;

// Attached picture (APIC, and PIC of v2.2). Also the type every format exchanges pictures in.
class TPMKID3v2AttachedPictureField : public TPMKID3v2BaseTagField {
public:
  explicit TPMKID3v2AttachedPictureField(const QByteArray &AKey = "APIC");

  const QString &ID() const { return FID; }
  quint8 TextEncoding() const { return FTextEncoding; }
  const QByteArray &MIMEType() const { return FMIMEType; }
  void SetMIMEType(const QByteArray &AValue) { FMIMEType = AValue; }
  quint8 PictureType() const { return FPictureType; }
  void SetPictureType(quint8 AValue) { FPictureType = AValue; }
  const QString &Description() const { return FDescription; }
  void SetDescription(const QString &AValue) { FDescription = AValue; }
  const QByteArray &Data() const { return FData; }
  void SetData(const QByteArray &AValue) { FData = AValue; }
  qint64 PictureSize() const { return FData.size(); }
  QString PictureTypeDisplay() const { return GetPictureTypeDisplay(FPictureType); }
  QString FileExtension() const { return ExtensionFromMIME(FMIMEType); }

  static QString GetPictureTypeDisplay(int AValue);
  // "jpg", "bmp", "png", "gif", "ico" or empty.
  static QString ExtensionFromMIME(const QByteArray &AMIMEType);
  // Empty for an extension without a MIME type.
  static QByteArray MIMEFromExtension(const QString &AExtension);

  // The version 2.2 PIC body: a 3-character image format instead of a MIME type.
  void LoadFromStreamV22(TPMKByteStream &AStream);
  void LoadPictureFromFile(const QString &AFilename);
  void LoadPictureFromStream(QIODevice &AStream);
  void SavePictureToStream(QIODevice &AStream) const;
  void AssignFromAPIC(const TPMKID3v2AttachedPictureField &ASource);
  // Writes the data into APath under a name made from the description; returns the full name.
  QString SavePictureToFilename(const QString &APath, int AIndex, bool ARename, bool AGUIDName,
                                const QString &APrefix) const;

  bool GetExists() const override { return FData.size() > 64 && !FMIMEType.isEmpty(); }
  void Clear() override;
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2AttachedPictureField"); }

  // Where ToXML saves the picture it links; the system temporary folder unless set.
  static void SetPictureFolder(const QString &AFolder);

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  void FixMIMEFromData();

  QString FID;
  quint8 FTextEncoding = 0;
  QByteArray FMIMEType;
  quint8 FPictureType = 0;
  QString FDescription;
  QByteArray FData;
};
