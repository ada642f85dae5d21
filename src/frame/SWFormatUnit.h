#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

// Fills the "%s", "%d" and "%.2d" places of a language file text in order ("%%" is a percent
// sign). A place without a value stays as written, so a translated text with too many places
// never reads past the arguments.
inline QString SWFormat(const QString &AFormat, std::initializer_list<QVariant> AArgs) {
  QString Result;
  auto Arg = AArgs.begin();
  for (qsizetype I = 0; I < AFormat.size(); ++I) {
    const QChar C = AFormat[I];
    if (C != QLatin1Char('%') || I + 1 >= AFormat.size()) {
      Result += C;
      continue;
    }
    if (AFormat[I + 1] == QLatin1Char('%')) {
      Result += QLatin1Char('%');
      ++I;
      continue;
    }
    qsizetype J = I + 1;
    int Width = 0;
    if (AFormat[J] == QLatin1Char('.')) {
      ++J;
      while (J < AFormat.size() && AFormat[J].isDigit())
        Width = Width * 10 + AFormat[J++].digitValue();
    }
    if (J >= AFormat.size() || (AFormat[J] != QLatin1Char('d') && AFormat[J] != QLatin1Char('s')) ||
        Arg == AArgs.end()) {
      Result += C;
      continue;
    }
    if (AFormat[J] == QLatin1Char('d'))
      Result += QStringLiteral("%1").arg(Arg->toLongLong(), Width, 10, QLatin1Char('0'));
    else
      Result += Arg->toString();
    ++Arg;
    I = J;
  }
  return Result;
}
