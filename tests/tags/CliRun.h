#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

// Runs the command-line program (and third-party checkers) from the tests.
namespace CliRun {

struct TResult {
  int Status = -1; // -1: did not finish in time
  QByteArray Out;
  QString Errors;
};

// AAsUser: run as that user through setpriv (only when the tests run as root).
inline TResult Run(const QString &AProgram, const QStringList &AArgs, int ATimeoutMs = 60000,
                   const QString &AHome = {}, uid_t AAsUser = uid_t(-1)) {
  QProcess P;
  if (!AHome.isEmpty()) {
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("HOME"), AHome);
    Env.insert(QStringLiteral("XDG_DATA_HOME"), AHome + QStringLiteral("/data"));
    Env.insert(QStringLiteral("XDG_CONFIG_HOME"), AHome + QStringLiteral("/config"));
    Env.insert(QStringLiteral("XDG_CACHE_HOME"), AHome + QStringLiteral("/cache"));
    P.setProcessEnvironment(Env);
  }
  if (AAsUser == uid_t(-1)) {
    P.start(AProgram, AArgs);
  } else {
    const QString Id = QString::number(AAsUser);
    P.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=") + Id, QStringLiteral("--regid=") + Id,
                                                   QStringLiteral("--clear-groups"), AProgram} +
                                           AArgs);
  }
  TResult R;
  if (!P.waitForFinished(ATimeoutMs)) {
    P.kill();
    P.waitForFinished();
    return R;
  }
  R.Status = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -2;
  R.Out = P.readAllStandardOutput();
  R.Errors = QString::fromUtf8(P.readAllStandardError());
  return R;
}

inline TResult Cli(const QStringList &AArgs, int ATimeoutMs = 60000, const QString &AHome = {},
                   uid_t AAsUser = uid_t(-1)) {
  return Run(QStringLiteral(SW_CLI), AArgs, ATimeoutMs, AHome, AAsUser);
}

// Debian's python with mutagen, which reads tags its own way; false when it is not there.
inline bool HaveMutagen() {
  return Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import mutagen")}, 20000)
             .Status == 0;
}

inline TResult Python(const char *AScript, const QStringList &AArgs) {
  return Run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(AScript)} + AArgs);
}

} // namespace CliRun
