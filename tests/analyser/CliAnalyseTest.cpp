/*
 * Runs the built command-line tool's analyse command as a child process against a truncated MP3
 * and checks its exit codes, its per-file output lines and its effect on disk. Analyse starts the
 * tool with its data, config and state folders redirected into a temporary home. It collects the
 * exit code, the non-empty stdout lines and stderr into a TRun. One test walks a file through
 * checking, repairing with a backup, a second repair that must do nothing, and a flag combination
 * the tool rejects.
 */
#include "AnalyserFixtures.h"
#include "QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TAnalyserFixtures &Fx() { return TAnalyserFixtures::Instance(); }

// Result of one tool run: Exit is the process exit code, or -1 when the process crashed or did not
// end normally; Lines are the non-empty stdout lines; Err is the whole of stderr.
struct TRun {
  int Exit = -1;
  QStringList Lines;
  QString Err;
};

// Pointing all three XDG variables at AHome keeps the tool's data, config and state inside the
// test's temporary folder, so runs share nothing with the user's setup; reusing the same AHome
// lets later calls in a test see what earlier ones stored.
TRun Analyse(const QStringList &AArgs, const QString &AHome) {
  QProcess P;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("XDG_DATA_HOME"), AHome);
  Env.insert(QStringLiteral("XDG_CONFIG_HOME"), AHome + QStringLiteral("/config"));
  Env.insert(QStringLiteral("XDG_STATE_HOME"), AHome + QStringLiteral("/state"));
  P.setProcessEnvironment(Env);
  P.start(QStringLiteral(SW_CLI), QStringList{QStringLiteral("analyse")} + AArgs);
  // Waits up to 120000 ms; if the tool is still running then, the output read below is whatever it
  // has written so far.
  P.waitForFinished(120000);
  TRun R;
  R.Exit = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  R.Lines = QString::fromUtf8(P.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  R.Err = QString::fromUtf8(P.readAllStandardError());
  return R;
}

QByteArray Read(const QString &APath) {
  QFile F(APath);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

QString Write(const QString &APath, const QByteArray &AData) {
  QFile F(APath);
  EXPECT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(AData);
  return APath;
}

TEST(CliAnalyse, FindingsOnTheLineAndRepairWithBackup) {
  ASSERT_TRUE(Fx().Ok());
  QTemporaryDir Home, Dir;
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr_long.mp3"));
  // Keeps the first 60 % of the bytes, so the stream ends partway and the file is reported as
  // truncated.
  const QByteArray Cut = Cbr.left(Cbr.size() * 6 / 10);
  const QString File = Write(Dir.filePath(QStringLiteral("cut.mp3")), Cut);

  const TRun Check = Analyse({File}, Home.path());
  // A plain check reports findings with exit code 1 and must leave the file byte for byte as
  // written.
  EXPECT_EQ(Check.Exit, 1);
  ASSERT_EQ(Check.Lines.size(), 1) << Check.Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Check.Lines[0].contains(QStringLiteral("; findings: File is truncated: ")))
      << Check.Lines[0].toStdString();
  EXPECT_TRUE(Check.Lines[0].endsWith(QStringLiteral("; rating bad")));
  EXPECT_EQ(Read(File), Cut);

  const TRun Repair = Analyse({QStringLiteral("--repair"), QStringLiteral("--backup"), File}, Home.path());
  EXPECT_EQ(Repair.Exit, 0) << Repair.Err.toStdString();
  // With --repair the tool prints three lines; the second is the repair line, which names what was
  // done and the backup, and the third is the fresh rating.
  ASSERT_EQ(Repair.Lines.size(), 3) << Repair.Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Repair.Lines[1].startsWith(File + QStringLiteral(": repaired: "))) << Repair.Lines[1].toStdString();
  EXPECT_TRUE(Repair.Lines[1].contains(QStringLiteral("Rewrote the VBR header")));
  EXPECT_TRUE(Repair.Lines[1].endsWith(QStringLiteral("; backup ") + File + QStringLiteral(".bak")));
  EXPECT_TRUE(Repair.Lines[2].endsWith(QStringLiteral("; rating good"))) << Repair.Lines[2].toStdString();
  EXPECT_FALSE(Repair.Lines[2].contains(QStringLiteral("findings")));
  // The backup holds the damaged bytes as they were before the repair.
  EXPECT_EQ(Read(File + QStringLiteral(".bak")), Cut);

  // A good file: nothing to do, nothing written, no backup.
  const TRun Again = Analyse({QStringLiteral("--repair"), QStringLiteral("--backup"), File}, Home.path());
  EXPECT_EQ(Again.Exit, 0);
  EXPECT_EQ(Again.Lines.size(), 1);
  // A ".1.bak" name would be chosen only because ".bak" already exists, so its absence shows the
  // second run wrote no new backup.
  EXPECT_FALSE(QFileInfo::exists(File + QStringLiteral(".1.bak")));

  // --backup given without --repair is rejected with exit code 2.
  EXPECT_EQ(Analyse({QStringLiteral("--backup"), File}, Home.path()).Exit, 2);
}

} // namespace
