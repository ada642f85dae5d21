#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text helpers shared by the tag formats: the 8-bit code page and the trimming rules.
class TPMKTagText {
public:
  TPMKTagText() = delete;

  // 8-bit tag text is Windows-1252, the code page most taggers wrote with. Its five unassigned
  // bytes map to the C1 controls of the same value, so every byte survives a round trip.
  static QString FromAnsi(QByteArrayView ABytes);
  // Characters outside the code page become "?".
  static QByteArray ToAnsi(const QString &AText);
  // True when every character has a byte in the code page.
  static bool IsAnsiText(const QString &AText);

  // Removes characters up to U+0020 at both ends (or one end).
  static QString Trim(const QString &AText);
  static QString TrimLeft(const QString &AText);
  static QString TrimRight(const QString &AText);

  // Decimal integer of the whole text (optional sign, no blanks); nullopt otherwise.
  static bool TryStrToInt(const QString &AText, int &AValue);
  static int StrToIntDef(const QString &AText, int ADefault);
};
