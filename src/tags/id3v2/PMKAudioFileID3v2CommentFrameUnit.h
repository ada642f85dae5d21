/*
 * Declares the comment frame field, which holds a language, a description, the text, and the tag
 * size that ReadBody consults when decoding UTF-16 text. The field counts as existing only when
 * its content is non-empty, so a comment with only a description produces no XML.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Comment frames (COMM): language, description and text.
class TPMKID3v2CommentField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;
  // Builds a COMM frame from its parts; BuildBody chooses its encoding when it is written.
  TPMKID3v2CommentField(const QByteArray &ALanguage, const QString &ADescription, const QString &AContent)
      : TPMKID3v2BaseTagField("COMM"), FLanguage(ALanguage), FDescription(ADescription), FContent(AContent) {}

  // 255 after Clear, or when the encoding byte read was not 0 to 3.
  quint8 TextEncoding() const { return FTextEncoding; }
  const QByteArray &Language() const { return FLanguage; }
  void SetLanguage(const QByteArray &AValue) { FLanguage = AValue; }
  const QString &Description() const { return FDescription; }
  void SetDescription(const QString &AValue) { FDescription = AValue; }
  const QString &Content() const { return FContent; }
  void SetContent(const QString &AValue) { FContent = AValue; }
  qint32 TagSize() const { return FTagSize; }
  // Must be set before ReadBody. A value of 0 leaves UTF-16 content uncut.
  void SetTagSize(qint32 AValue) { FTagSize = AValue; }
  bool IsMusicMatchFrame() const;
  bool IsMediaMonkeyFrame() const;
  bool IsNative() const;

  bool GetExists() const override { return !FContent.isEmpty(); }
  void Clear() override;
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2CommentField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  quint8 FTextEncoding = 0;
  QByteArray FLanguage;
  QString FDescription;
  QString FContent;
  qint32 FTagSize = 0;
};
