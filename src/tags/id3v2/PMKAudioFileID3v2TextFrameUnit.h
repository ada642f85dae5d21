/*
 * Holds a text frame as one string plus the encoding byte seen when it was read; reading, writing
 * and display live in the matching source file.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Text frames (T…): one text in one encoding.
class TPMKID3v2TextField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;
  // Builds a frame with identifier and text directly, for frames created rather than read.
  TPMKID3v2TextField(const QByteArray &AKey, const QString &AContent) : TPMKID3v2BaseTagField(AKey) {
    FContent = AContent;
  }

  const QString &Content() const { return FContent; }
  void SetContent(const QString &AValue) { FContent = AValue; }
  // Same effect as SetContent.
  void SetValue(const QString &AValue) { FContent = AValue; }
  quint8 TextEncoding() const { return FTextEncoding; }

  bool GetExists() const override;
  void Clear() override { FContent.clear(); }
  void PrepareForWriting(TID3v2TagModes AModes) override;
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2TextField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  QString FContent;
  // 0 to 3 as read; 255 for an unknown encoding byte.
  quint8 FTextEncoding = 0;
};
