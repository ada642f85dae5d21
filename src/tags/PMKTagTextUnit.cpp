/*
 * Converts between Unicode text and 8-bit Windows-1252 bytes, trims characters up to U+0020 from
 * the ends of tag text, and parses strict decimal integers. FromAnsi maps each byte to one
 * character, using CP1252High for 0x80 to 0x9F and the byte value otherwise. ToAnsi and IsAnsiText
 * go the other way through AnsiByte, one byte per character.
 */
#include "PMKTagTextUnit.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the unassigned ones keep their own value.
constexpr char16_t CP1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the code-page byte for one UTF-16 unit, or -1 when there is none. For example, U+20AC is
// found at index 0 of the table and gives 0x80, while U+0080 is in neither direct range and not in
// the table, so it gives -1.
int AnsiByte(char16_t AChar) {
  if (AChar < 0x80 || (AChar >= 0xA0 && AChar <= 0xFF))
    return AChar;
  for (int I = 0; I < 32; ++I)
    if (CP1252High[I] == AChar)
      return 0x80 + I;
  return -1;
}

} // namespace

QString TPMKTagText::FromAnsi(QByteArrayView ABytes) {
  // The result has exactly one character per byte, so it is filled by index.
  QString Result(ABytes.size(), Qt::Uninitialized);
  QChar *Out = Result.data();
  for (qsizetype I = 0; I < ABytes.size(); ++I) {
    const quint8 B = quint8(ABytes[I]);
    Out[I] = (B >= 0x80 && B < 0xA0) ? QChar(CP1252High[B - 0x80]) : QChar(char16_t(B));
  }
  return Result;
}

QByteArray TPMKTagText::ToAnsi(const QString &AText) {
  QByteArray Result(AText.size(), Qt::Uninitialized);
  for (qsizetype I = 0; I < AText.size(); ++I) {
    const int B = AnsiByte(AText.at(I).unicode());
    Result[I] = char(B < 0 ? '?' : B);
  }
  return Result;
}

bool TPMKTagText::IsAnsiText(const QString &AText) {
  for (const QChar C : AText)
    if (AnsiByte(C.unicode()) < 0)
      return false;
  return true;
}

QString TPMKTagText::Trim(const QString &AText) { return TrimLeft(TrimRight(AText)); }

QString TPMKTagText::TrimLeft(const QString &AText) {
  qsizetype I = 0;
  // Tabs, line breaks and other controls count as blanks here, not only the space: "\t ab \n"
  // trims to "ab".
  while (I < AText.size() && AText.at(I).unicode() <= 0x20)
    ++I;
  return I == 0 ? AText : AText.mid(I);
}

QString TPMKTagText::TrimRight(const QString &AText) {
  qsizetype N = AText.size();
  while (N > 0 && AText.at(N - 1).unicode() <= 0x20)
    --N;
  return N == AText.size() ? AText : AText.left(N);
}

bool TPMKTagText::TryStrToInt(const QString &AText, int &AValue) {
  // A leading blank is refused before toInt sees it, so " 12" fails while "-12" gives -12. A
  // failed or overflowing parse leaves AValue unchanged.
  if (AText.isEmpty() || AText.at(0).unicode() <= 0x20)
    return false;
  bool Ok = false;
  const int V = AText.toInt(&Ok, 10);
  if (Ok)
    AValue = V;
  return Ok;
}

int TPMKTagText::StrToIntDef(const QString &AText, int ADefault) {
  int V = ADefault;
  return TryStrToInt(AText, V) ? V : ADefault;
}
