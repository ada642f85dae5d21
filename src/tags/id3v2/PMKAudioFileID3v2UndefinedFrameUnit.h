#pragma once

#include "PMKAudioFileID3v2BaseFrameUnit.h"

// Any frame without a class of its own, kept as raw bytes so that it survives a rewrite.
class TPMKID3v2UndefinedField : public TPMKID3v2BaseTagField {
public:
  using TPMKID3v2BaseTagField::TPMKID3v2BaseTagField;

  const QByteArray &Data() const { return FData; }
  void SetData(const QByteArray &AValue) { FData = AValue; }

  bool GetExists() const override { return !FData.isEmpty(); }
  void Clear() override { FData.clear(); }
  QByteArray BuildBody(TID3v2TagModes) override { return FData; }
  QString ToString() const override {
    return QStringLiteral("Key: %1, Datalength: %2, Class: %3, Exists: %4")
        .arg(QString::fromLatin1(FKey))
        .arg(FData.size())
        .arg(ClassName(), BoolText(GetExists()));
  }
  QString ClassName() const override { return QStringLiteral("TPMKID3v2UndefinedField"); }

protected:
  void ReadBody(TPMKByteStream &AStream) override;

private:
  QByteArray FData;
};
