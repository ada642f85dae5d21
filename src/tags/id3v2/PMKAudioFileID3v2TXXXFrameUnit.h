/*
 * Declares one field class for both user text and user URL frames; the key given to the base
 * constructor tells them apart, and GetExists treats them differently by that key.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// User text (TXXX) and user URL (WXXX) frames: a description and a text.
class TPMKID3v2TXXXWXXXField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;
  TPMKID3v2TXXXWXXXField(const QByteArray &AKey, const QString &ADescription, const QString &AContent)
      : TPMKID3v2BaseTagField(AKey), FDescription(ADescription), FContent(AContent) {}

  const QString &Description() const { return FDescription; }
  void SetDescription(const QString &AValue) { FDescription = AValue; }
  const QString &Content() const { return FContent; }
  void SetContent(const QString &AValue) { FContent = AValue; }
  quint8 TextEncoding() const { return FTextEncoding; }

  bool GetExists() const override;
  void Clear() override {
    FDescription.clear();
    FContent.clear();
  }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2TXXXWXXXField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  QString FDescription;
  QString FContent;
  // Records only the encoding ReadBody found, 255 for an unknown byte; BuildBody chooses its own.
  quint8 FTextEncoding = 0;
};
