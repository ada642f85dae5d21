/*
 * Declares the play counter field, a 32-bit count in which the value zero means the frame is
 * absent.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Play counter (PCNT).
class TPMKID3v2PCNTField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;

  quint32 Counter() const { return FCounter; }
  void SetCounter(quint32 AValue) { FCounter = AValue; }

  // A zero counter, whether read or set, makes the field not exist, so Clear has the same effect
  // as setting 0.
  bool GetExists() const override { return FCounter != 0; }
  void Clear() override { FCounter = 0; }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2PCNTField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  quint32 FCounter = 0;
};
