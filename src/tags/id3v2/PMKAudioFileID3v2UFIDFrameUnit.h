/*
 * Holds a UFID frame's owner and identifier as strings; the body layout is handled in the source
 * file.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Unique file identifier (UFID): owner and identifier.
class TPMKID3v2UFIDField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;

  const QString &OwnerID() const { return FOwnerID; }
  void SetOwnerID(const QString &AValue) { FOwnerID = AValue; }
  const QString &Content() const { return FContent; }
  void SetContent(const QString &AValue) { FContent = AValue; }

  // An owner alone does not make the frame exist. Such a frame counts as empty.
  bool GetExists() const override { return !FContent.isEmpty(); }
  void Clear() override { FContent.clear(); }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  // Produces no text for display or XML export.
  QString ToString() const override { return {}; }
  QString ToXML() const override { return {}; }
  QString ClassName() const override { return QStringLiteral("TPMKID3v2UFIDField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  QString FOwnerID;
  // The identifier bytes decoded as ANSI, and encoded back the same way on writing.
  QString FContent;
};
