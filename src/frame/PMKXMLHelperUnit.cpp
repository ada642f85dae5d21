/*
 * Turns text into ASCII XML text and back. PrepareXMLString walks whole code points and writes
 * entity or numeric references for markup characters and non-ASCII, and drops control characters.
 * UnPrepareXMLString reverses only the references it knows.
 */
#include "PMKXMLHelperUnit.h"

#include <QList>
#include <QStringList>

namespace {

void AppendEscaped(QString &AOut, char32_t ACode, bool AConvertSlash, bool AConvertSpace) {
  switch (ACode) {
  case U'&': AOut += QStringLiteral("&amp;"); return;
  case U'<': AOut += QStringLiteral("&lt;"); return;
  case U'>': AOut += QStringLiteral("&gt;"); return;
  case U'\'': AOut += QStringLiteral("&apos;"); return;
  case U'"': AOut += QStringLiteral("&quot;"); return;
  case U'@': AOut += QStringLiteral("&#64;"); return;
  case U'\\':
    // With AConvertSlash each backslash is doubled; UnPrepareXMLString halves doubled ones again.
    AOut += AConvertSlash ? QStringLiteral("\\\\") : QStringLiteral("\\");
    return;
  case U' ':
    AOut += AConvertSpace ? QStringLiteral("&#32;") : QStringLiteral(" ");
    return;
  default:
    break;
  }
  // Control characters not matched above, tab and line breaks among them, are dropped, not
  // escaped.
  if (ACode < 32)
    return;
  if (ACode > 127) {
    // One reference per code point: a reference per surrogate half would not read back.
    AOut += QStringLiteral("&#%1;").arg(quint32(ACode));
    return;
  }
  AOut += QChar(char16_t(ACode));
}

} // namespace

QString TPMKXMLHelper::PrepareXMLString(const QString &AString, bool AConvertSlash, bool ADecodeUTF8,
                                        bool AConvertSpace) {
  // With ADecodeUTF8 each character is taken as one byte and the bytes are read as UTF-8, for text
  // that holds UTF-8 bytes as Latin-1 characters.
  const QString Input = ADecodeUTF8 ? QString::fromUtf8(AString.toLatin1()) : AString;
  QString Result;
  Result.reserve(Input.size());
  const auto CodePoints = Input.toUcs4();
  for (const char32_t Code : CodePoints)
    AppendEscaped(Result, Code, AConvertSlash, AConvertSpace);
  return Result;
}

QString TPMKXMLHelper::PrepareXMLStringWithBR(const QString &AString) {
  QString Result;
  // Splits only on CR LF; a lone LF stays in its line and is then dropped as a control character.
  const QStringList Lines = AString.split(QStringLiteral("\r\n"));
  for (qsizetype I = 0; I < Lines.size(); ++I) {
    if (I > 0)
      Result += QStringLiteral("&lt;br/&gt;");
    Result += PrepareXMLString(Lines[I]);
  }
  return Result;
}

QString TPMKXMLHelper::UnPrepareXMLString(const QString &AString) {
  QString S = AString;
  S.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  S.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  S.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  S.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  S.replace(QStringLiteral("&#64;"), QStringLiteral("@"));
  // Only references 0 to 31, except 10 and 13, and 128 to 255 are turned back. Higher ones written
  // by PrepareXMLString stay as text.
  for (int C = 0; C < 32; ++C)
    if (C != 10 && C != 13)
      S.replace(QStringLiteral("&#%1;").arg(C), QString(QChar(C)));
  for (int C = 128; C < 256; ++C)
    S.replace(QStringLiteral("&#%1;").arg(C), QString(QChar(C)));
  // "&amp;" goes last so that "&amp;lt;" turns into "&lt;" and not into "<".
  S.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  S.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  return S;
}
