#pragma once

#include "PMKAudioFileAbstractTagTypesUnit.h"

// One item of a WAVE "INFO" list: a RIFF sub-chunk with a four-character identifier and a
// zero-terminated UTF-8 text.
class TPMKWAVCommentField : public TPMKAbstractTextField {
public:
  explicit TPMKWAVCommentField(const QByteArray &AKey, const QString &AValue = {})
      : TPMKAbstractTextField(AKey, false) {
    FContent = AValue;
  }

  quint32 TagLength() const { return FTagLength; }
  // The bytes the item takes when written: header, text, terminator and the pad byte RIFF asks
  // for when the data size is odd.
  quint32 Size() const;
  // Carried over when the tag is rebuilt from the common model: the sub-track list and every
  // identifier the model has no place for.
  bool IsCopyNeeded() const;
  // Numeric items holding "0" are absent, like empty ones.
  bool GetExists() const override;
  void Clear() override { FContent.clear(); }
  void LoadFromStream(TPMKByteStream &, bool) override {}
  // Appends the item as laid out in the file.
  void SaveToStream(QByteArray &AStream) override;
  QString ToXML() const override;
  QString ClassName() const override { return QStringLiteral("TPMKWAVCommentField"); }

  // The identifiers whose text is a number (or a date) and "0" means absent.
  static bool IsNumericKey(const QByteArray &AKey);
  // The identifiers the library maps to its fields (compared exactly).
  static bool IsKnownKey(const QByteArray &AKey);

private:
  QByteArray Data() const { return FContent.toUtf8(); }

  quint32 FTagLength = 0;
};
