// python3-mutagen, run by Debian's python: the tag library our tags are checked against.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace MutagenRun {

inline QString Python() { return QStringLiteral("/usr/bin/python3"); }

inline bool HaveMutagen() {
  QProcess P;
  P.start(Python(), {QStringLiteral("-c"), QStringLiteral("import mutagen")});
  return P.waitForFinished(20000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// The script's standard output; a script that fails is a test failure showing its errors.
inline QByteArray RunPython(const QString &AScript, const QStringList &AArgs) {
  QProcess P;
  P.start(Python(), QStringList{QStringLiteral("-c"), AScript} + AArgs);
  if (!P.waitForFinished(30000))
    return {};
  if (P.exitCode() != 0)
    ADD_FAILURE() << P.readAllStandardError().toStdString();
  return P.readAllStandardOutput();
}

inline QByteArray RunPython(const char *AScript, const QStringList &AArgs) {
  return RunPython(QString::fromUtf8(AScript), AArgs);
}

} // namespace MutagenRun
