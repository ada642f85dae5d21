#include "AudioFixtures.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

class JoinCommand : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Home.isValid() && Work.isValid() && Temp.isValid());
    ASSERT_TRUE(WriteWave(Work.filePath(S("a.wav")), 1.0, 44100, 2));
    ASSERT_TRUE(WriteWave(Work.filePath(S("b.wav")), 0.5, 44100, 2));
    ASSERT_TRUE(WriteWave(Work.filePath(S("c48.wav")), 0.5, 48000, 2));
  }

  // Runs the program with its own home, so no options file of the user is read or written.
  QProcess *Start(const QStringList &AArgs) {
    auto *P = new QProcess();
    Processes.emplace_back(P);
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(S("HOME"), Home.path());
    Env.insert(S("XDG_DATA_HOME"), Home.path() + S("/data"));
    Env.insert(S("XDG_CONFIG_HOME"), Home.path() + S("/config"));
    P->setProcessEnvironment(Env);
    P->setWorkingDirectory(Work.path());
    P->start(QCoreApplication::applicationDirPath() + S("/splicewell-cli"),
             QStringList{S("join"), S("--set"), S("SW_TempPath=") + Temp.path() + S("/")} + AArgs);
    EXPECT_TRUE(P->waitForStarted());
    return P;
  }
  int Run(const QStringList &AArgs, QString *AErr = nullptr) {
    QProcess *P = Start(AArgs);
    EXPECT_TRUE(P->waitForFinished(60000));
    if (AErr)
      *AErr = QString::fromUtf8(P->readAllStandardError());
    return P->exitStatus() == QProcess::NormalExit ? P->exitCode() : -1;
  }

  QTemporaryDir Home, Work, Temp;
  std::vector<std::unique_ptr<QProcess>> Processes;
};

TEST_F(JoinCommand, ExitStatusesAndFailureLines) {
  QString Err;
  EXPECT_EQ(Run({S("-o"), S("all.wav"), S("a.wav"), S("b.wav"), S("a.wav")}, &Err), 0);
  EXPECT_EQ(Err, QString());
  // A path given twice is joined once.
  EXPECT_EQ(Decode(Work.filePath(S("all.wav"))).Length, qint64(1.5 * 176400));

  EXPECT_EQ(Run({S("-o"), S("some.flac"), S("a.wav"), S("missing.mp3"), S("c48.wav"), S("b.wav")}, &Err), 1);
  EXPECT_TRUE(Err.contains(S("Unable to create source stream. File: ") + Work.filePath(S("missing.mp3")))) << Err.toStdString();
  EXPECT_TRUE(Err.contains(S("The encoder is not running. File: ") + Work.filePath(S("c48.wav"))));
  EXPECT_EQ(Decode(Work.filePath(S("some.flac"))).Length, qint64(1.5 * 176400));

  EXPECT_EQ(Run({S("-o"), S("none.mp3"), S("missing.mp3")}), 2);
  EXPECT_FALSE(QFileInfo::exists(Work.filePath(S("none.mp3"))));
  EXPECT_EQ(Run({S("-o"), S("x.unknown"), S("a.wav")}), 2);
  EXPECT_EQ(Run({S("-o"), S("x.mp3"), S("--format"), S("opus"), S("a.wav")}), 2);
  EXPECT_EQ(Run({S("a.wav")}), 2);
  EXPECT_EQ(Run({S("-o"), S("x.mp3"), S("--silence"), S("-1"), S("a.wav")}), 2);
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(JoinCommand, FormatSilenceAndSettingsOverrides) {
  // The format named wins over the extension; the silence option over the setting.
  EXPECT_EQ(Run({S("-o"), S("joined.bin"), S("--format"), S("wave"), S("--silence"), S("2"), S("--set"),
                 S("InsertSilenceSeconds=5"), S("a.wav"), S("b.wav")}),
            0);
  EXPECT_EQ(Decode(Work.filePath(S("joined.bin"))).Length, qint64(1.5 * 176400) + 2 * 176000);

  EXPECT_EQ(Run({S("-o"), S("low.mp3"), S("--set"), S("MP3_EncodeInCBR=1"), S("--set"), S("MP3_CBRPreset=0"),
                 S("a.wav"), S("b.wav")}),
            0);
  EXPECT_EQ(Run({S("-o"), S("high.mp3"), S("--set"), S("MP3_CBRPreset=5"), S("a.wav"), S("b.wav")}), 0);
  const qint64 Low = QFileInfo(Work.filePath(S("low.mp3"))).size();
  const qint64 High = QFileInfo(Work.filePath(S("high.mp3"))).size();
  EXPECT_NEAR(double(High) / double(Low), 320.0 / 96.0, 0.4);
  // Overrides are for one run only.
  QFile Options(Home.path() + S("/data/Pelmorak Software/Splicewell/Options.dat"));
  ASSERT_TRUE(Options.open(QIODevice::ReadOnly));
  const QByteArray Stored = Options.readAll();
  EXPECT_TRUE(Stored.contains("InsertSilenceSeconds"));
  EXPECT_FALSE(Stored.contains("InsertSilenceSeconds\" type=\"2\">5"));
}

TEST_F(JoinCommand, CueSheetListsTheJoinedSources) {
  EXPECT_EQ(Run({S("-o"), S("disc.ogg"), S("--cue"), S("--silence"), S("1"), S("--title"), S("Disc"), S("--year"),
                 S("2001"), S("a.wav"), S("b.wav"), S("a.wav")}),
            0);
  QFile Cue(Work.filePath(S("disc.cue")));
  ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
  const QByteArray Text = Cue.readAll();
  EXPECT_TRUE(Text.contains("REM DATE \"2001\"\r\nREM Created with"));
  EXPECT_TRUE(Text.contains("TITLE \"Disc\"\r\nFILE \"disc.ogg\" OGG\r\n"));
  EXPECT_TRUE(Text.contains("  TRACK 02 AUDIO\r\n    PERFORMER \"\"\r\n    TITLE \"\"\r\n    INDEX 01 00:02:00\r\n"));
  EXPECT_FALSE(Text.contains("TRACK 03"));
}

TEST_F(JoinCommand, InterruptCancelsAndLeavesNoWorkingFolder) {
  ASSERT_TRUE(WriteWave(Work.filePath(S("long.wav")), 90.0, 44100, 2));
  QProcess *P = Start({S("-o"), S("long.mp3"), S("long.wav"), S("a.wav")});
  // Wait until the encoder is at work, then press Ctrl-C.
  for (int I = 0; I < 100 && QDir(Temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); ++I)
    QThread::msleep(20);
  QThread::msleep(200);
  ::kill(pid_t(P->processId()), SIGINT);
  ASSERT_TRUE(P->waitForFinished(30000));
  EXPECT_EQ(P->exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(P->readAllStandardError()).contains(S("Cancelled.")));
  EXPECT_FALSE(QFileInfo::exists(Work.filePath(S("long.mp3"))));
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
