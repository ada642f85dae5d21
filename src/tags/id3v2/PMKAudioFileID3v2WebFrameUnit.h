/*
 * Holds a URL frame whose whole body is the address, kept as bytes with no encoding byte.
 */
#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// URL frames (W… except WXXX): the whole body is the address.
class TPMKID3v2WebField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;

  // The raw body bytes.
  const QByteArray &URL() const { return FURL; }
  void SetURL(const QByteArray &AValue) { FURL = AValue; }

  bool GetExists() const override { return !FURL.isEmpty(); }
  void Clear() override { FURL.clear(); }
  // The body is written exactly as stored.
  QByteArray BuildBody(TID3v2TagModes) override { return FURL; }
  QString ToString() const override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKID3v2WebField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  QByteArray FURL;
};
