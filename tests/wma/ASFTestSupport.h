/*
 * Helpers shared by the WMA tests. They write and read whole files, check that a program is on the
 * search path, run a program to completion and capture its exit code and both output streams, and
 * list the files in a folder that are not on a keep list.
 */
#pragma once

#include "ASFTestBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ASFTest {

inline bool WriteFile(const QString &AName, const QByteArray &AData) {
  QFile F(AName);
  // True only when the file opened and every byte was written; Truncate drops whatever was there
  // before.
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(AData) == AData.size();
}

inline QByteArray ReadFile(const QString &AName) {
  QFile F(AName);
  // A file that cannot be opened reads as an empty array, the same as an empty file.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

inline bool HaveTool(const QString &AName) { return !QStandardPaths::findExecutable(AName).isEmpty(); }

struct TRun {
  int Code = -1;
  QByteArray Out;
  QByteArray Err;
};

// R keeps Code -1 and empty output when the program times out (two minutes by default) or never
// started; a crash also gives -1, so any Code other than -1 is a real exit code.
inline TRun RunTool(const QString &AProgram, const QStringList &AArguments, int ATimeout = 120000) {
  QProcess P;
  P.start(AProgram, AArguments);
  TRun R;
  if (!P.waitForFinished(ATimeout))
    return R;
  R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  R.Out = P.readAllStandardOutput();
  R.Err = P.readAllStandardError();
  return R;
}

// Files in the folder other than the ones named: what a failed write may have left behind.
inline QStringList Others(const QString &ADir, const QStringList &AKeep) {
  // Hidden and system files are listed too, so a leftover temporary file cannot slip past this
  // check.
  QStringList L = QDir(ADir).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &K : AKeep)
    L.removeAll(K);
  return L;
}

} // namespace ASFTest
