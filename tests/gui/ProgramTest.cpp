// The desktop program as a user starts it: it comes up, and a termination signal (logout, kill)
// ends it without waiting for an answer, with its settings and log written into the desktop's
// folders for settings, state and data.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

TEST(Program, StartsAndEndsCleanlyOnATerminationSignal) {
  QTemporaryDir Home;
  ASSERT_TRUE(Home.isValid());
  QProcess Program;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // A fresh home without any XDG variable: the standard places below it are used.
  Env.insert(QStringLiteral("HOME"), Home.path());
  for (const char *Name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    Env.remove(QLatin1String(Name));
  Program.setProcessEnvironment(Env);
  Program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/splicewell"), {});
  ASSERT_TRUE(Program.waitForStarted(10000));
  auto Find = [&](const QString &APattern) {
    for (QDirIterator It(Home.path(), {APattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); It.hasNext();)
      return QFileInfo(It.next());
    return QFileInfo();
  };
  // The log is opened once the settings and the language are loaded; the window follows.
  for (int I = 0; I < 150 && !Find(QStringLiteral("spw-log*")).exists(); ++I)
    QTest::qWait(100);
  ASSERT_TRUE(Find(QStringLiteral("spw-log*")).exists());
  QTest::qWait(1000);
  ::kill(Program.processId(), SIGTERM);
  ASSERT_TRUE(Program.waitForFinished(10000)) << "the program kept running after SIGTERM";
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.exitCode(), 0);
  const QFileInfo Options = Find(QStringLiteral("Options.dat"));
  EXPECT_GT(Options.size(), 0);
  EXPECT_EQ(Options.absoluteFilePath(), Home.filePath(QStringLiteral(".config/splicewell/Options.dat")));
  EXPECT_EQ(Find(QStringLiteral("columns.dat")).absolutePath(), Home.filePath(QStringLiteral(".config/splicewell")));
  EXPECT_EQ(Find(QStringLiteral("spw-log*")).absolutePath(), Home.filePath(QStringLiteral(".local/state/splicewell/logs")));
  EXPECT_TRUE(QFileInfo::exists(Home.filePath(QStringLiteral(".local/share/splicewell/templates/mpega.xsl"))));
}
