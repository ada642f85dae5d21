/*
 * Gives GoogleTest PrintTo overloads so that failed assertions show QString, QByteArray and
 * QStringList values readably.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest failure messages for Qt values.
inline void PrintTo(const QString &AValue, std::ostream *AOut) { *AOut << '"' << AValue.toStdString() << '"'; }
// Prints the bytes as space-separated hex.
inline void PrintTo(const QByteArray &AValue, std::ostream *AOut) {
  *AOut << "QByteArray(\"" << AValue.toHex(' ').toStdString() << "\")";
}
inline void PrintTo(const QStringList &AValue, std::ostream *AOut) {
  *AOut << '[';
  // Each item, the last one included, is followed by ", ".
  for (const QString &S : AValue)
    *AOut << '"' << S.toStdString() << "\", ";
  *AOut << ']';
}
