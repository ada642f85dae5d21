/*
 * Declares the popularimeter field. Email and Rating can be set, but the counter is filled only by
 * ReadBody, so a newly built field writes no counter bytes.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Popularimeter (POPM): e-mail, rating 0 to 255 and a play counter of any length.
class TPMKID3v2POPMField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;
  TPMKID3v2POPMField(const QByteArray &AEmail, quint8 ARating) : TPMKID3v2BaseTagField("POPM"), FEmail(AEmail), FRating(ARating) {}

  const QByteArray &Email() const { return FEmail; }
  void SetEmail(const QByteArray &AValue) { FEmail = AValue; }
  quint8 Rating() const { return FRating; }
  void SetRating(quint8 AValue) { FRating = AValue; }
  const QByteArray &Counter() const { return FCounter; }

  // A zero rating makes the field not exist, even when a counter was read.
  bool GetExists() const override { return FRating != 0; }
  QByteArray BuildBody(TID3v2TagModes AModes) override;
  QString ToString() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2POPMField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  QByteArray FEmail;
  quint8 FRating = 0;
  QByteArray FCounter;
};
