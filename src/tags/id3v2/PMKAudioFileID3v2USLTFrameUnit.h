/*
 * Holds a USLT lyrics frame: encoding, language, description and lyrics, read and written by the
 * source file.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Unsynchronised lyrics (USLT).
class TPMKID3v2USLTField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;

  // 0 for both ISO and UTF-8 frames, 1 or 2 for UTF-16, and 255 for an unknown byte.
  quint8 TextEncoding() const { return FTextEncoding; }
  const QByteArray &Language() const { return FLanguage; }
  void SetLanguage(const QByteArray &AValue) { FLanguage = AValue; }
  const QString &Description() const { return FDescription; }
  void SetDescription(const QString &AValue) { FDescription = AValue; }
  const QString &Content() const { return FContent; }
  void SetContent(const QString &AValue) { FContent = AValue; }

  // A frame with a description but no lyrics counts as absent.
  bool GetExists() const override { return !FContent.isEmpty(); }
  void Clear() override { FContent.clear(); }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2USLTField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  quint8 FTextEncoding = 0;
  // The three language bytes as read, not checked.
  QByteArray FLanguage;
  QString FDescription;
  QString FContent;
};
