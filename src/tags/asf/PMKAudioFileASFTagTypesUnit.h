#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

// A string attribute (also a GUID, as its text): key = attribute name, content = the string.
class TPMKASFTextField : public TPMKAbstractTextField {
public:
  TPMKASFTextField(const QByteArray &AKey, const QString &AContent) : TPMKAbstractTextField(AKey, false) {
    FContent = AContent;
  }
  quint32 TagLength() const { return FTagLength; }
  void SetTagLength(quint32 AValue) { FTagLength = AValue; }
  quint32 Flags() const { return FFlags; }
  void SetFlags(quint32 AValue) { FFlags = AValue; }
  // The attribute manager reads and writes the file; the field itself holds a value only.
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &) override {}
  QString ClassName() const override { return QStringLiteral("TPMKASFTextField"); }

private:
  quint32 FTagLength = 0;
  quint32 FFlags = 0;
};

// A number or Boolean attribute (a Boolean as 1 or 0); unlike other value fields, 0 is a value.
class TPMKASFValueField : public TPMKAbstractValueField {
public:
  TPMKASFValueField(const QByteArray &AKey, qint32 AValue) : TPMKAbstractValueField(AKey, false) { FContent = AValue; }
  quint32 TagLength() const { return FTagLength; }
  void SetTagLength(quint32 AValue) { FTagLength = AValue; }
  quint32 Flags() const { return FFlags; }
  void SetFlags(quint32 AValue) { FFlags = AValue; }
  bool GetExists() const override { return FContent >= 0; }
  void LoadFromStream(TPMKByteStream &, bool) override {}
  void SaveToStream(QByteArray &) override {}
  QString ClassName() const override { return QStringLiteral("TPMKASFValueField"); }

private:
  quint32 FTagLength = 0;
  quint32 FFlags = 0;
};
