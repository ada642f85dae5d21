// Running programs from the join tests: the command-line program in a home of its own, and the
// tools that check what it wrote.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace JoinRun {

struct TRun {
  int Exit = -1; // -1: did not finish in time, or crashed
  QString Out;
  QString Err;
  QByteArray Bytes; // standard output as it came
};

inline TRun Finish(QProcess &AProcess) {
  TRun R;
  if (!AProcess.waitForFinished(120000))
    return R;
  R.Exit = AProcess.exitStatus() == QProcess::NormalExit ? AProcess.exitCode() : -1;
  R.Bytes = AProcess.readAllStandardOutput();
  R.Out = QString::fromUtf8(R.Bytes);
  R.Err = QString::fromUtf8(AProcess.readAllStandardError());
  return R;
}

inline TRun RunTool(const QString &AProgram, const QStringList &AArgs, const QString &AFolder) {
  QProcess P;
  P.setWorkingDirectory(AFolder);
  P.start(AProgram, AArgs);
  return Finish(P);
}

// `splicewell-cli join AArgs` in AWork, with AHome for its home and settings and ATemp for its
// working files, so that nothing of the user's reaches the test.
inline TRun Join(const QString &AHome, const QString &AWork, const QString &ATemp, const QStringList &AArgs) {
  QProcess P;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("HOME"), AHome);
  Env.insert(QStringLiteral("XDG_DATA_HOME"), AHome + QStringLiteral("/data"));
  Env.insert(QStringLiteral("XDG_CONFIG_HOME"), AHome + QStringLiteral("/config"));
  P.setProcessEnvironment(Env);
  P.setWorkingDirectory(AWork);
  P.start(QCoreApplication::applicationDirPath() + QStringLiteral("/splicewell-cli"),
          QStringList{QStringLiteral("join"), QStringLiteral("--set"), QStringLiteral("SW_TempPath=") + ATemp + QLatin1Char('/')} +
              AArgs);
  return Finish(P);
}

} // namespace JoinRun
