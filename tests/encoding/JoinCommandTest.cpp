#include "AudioFixtures.h"
#include "PMKAudioFileUnit.h"
#include "PMKClassHelperUnit.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include <cstring>
#include <iostream>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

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
  // Runs the program through the shell, which passes names whose bytes are not UTF-8 (QProcess
  // cannot): "$CLI" names the program.
  int RunShell(const QString &AScript, QString *AErr = nullptr, QString *AOut = nullptr) {
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(S("HOME"), Home.path());
    Env.insert(S("XDG_DATA_HOME"), Home.path() + S("/data"));
    Env.insert(S("XDG_CONFIG_HOME"), Home.path() + S("/config"));
    Env.insert(S("CLI"), QCoreApplication::applicationDirPath() + S("/splicewell-cli"));
    Env.insert(S("TMPSET"), S("SW_TempPath=") + Temp.path() + S("/"));
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(Work.path());
    P.start(S("/bin/sh"), {S("-c"), AScript});
    EXPECT_TRUE(P.waitForFinished(60000));
    if (AErr)
      *AErr = QString::fromUtf8(P.readAllStandardError());
    if (AOut)
      *AOut = QString::fromUtf8(P.readAllStandardOutput());
    return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  }
  int Run(const QStringList &AArgs, QString *AErr = nullptr, QString *AOut = nullptr) {
    QProcess *P = Start(AArgs);
    EXPECT_TRUE(P->waitForFinished(60000));
    if (AErr)
      *AErr = QString::fromUtf8(P->readAllStandardError());
    if (AOut)
      *AOut = QString::fromUtf8(P->readAllStandardOutput());
    return P->exitStatus() == QProcess::NormalExit ? P->exitCode() : -1;
  }
  // An MP3 of one second in the work folder whose ID3v2 tag holds ATitle and AArtist.
  void TaggedMP3(const QString &AName, const QString &ATitle, const QString &AArtist) {
    QProcess Lame;
    Lame.setWorkingDirectory(Work.path());
    Lame.start(S("lame"), {S("--quiet"), S("-b"), S("128"), S("--id3v2-only"), S("--tt"), ATitle, S("--ta"), AArtist,
                           S("a.wav"), AName});
    EXPECT_TRUE(Lame.waitForFinished(60000) && Lame.exitCode() == 0);
  }

  QTemporaryDir Home, Work, Temp;
  std::vector<std::unique_ptr<QProcess>> Processes;
};

TEST_F(JoinCommand, ExitStatusesAndWhatBecameOfEachSource) {
  QString Err, Out;
  EXPECT_EQ(Run({S("-o"), S("all.wav"), S("a.wav"), S("b.wav"), S("a.wav")}, &Err, &Out), 0);
  EXPECT_EQ(Err, QString());
  EXPECT_TRUE(Out.contains(S("2 of 2 files joined into ") + Work.filePath(S("all.wav")))) << Out.toStdString();
  // A path given twice is joined once.
  EXPECT_EQ(Decode(Work.filePath(S("all.wav"))).Length, qint64(1.5 * 176400));

  // "k of N files joined", and each source that is not in the result, with its reason.
  EXPECT_EQ(Run({S("-o"), S("some.flac"), S("a.wav"), S("missing.mp3"), S("c48.wav"), S("b.wav")}, &Err, &Out), 1);
  EXPECT_TRUE(Out.contains(S("2 of 4 files joined into ") + Work.filePath(S("some.flac")))) << Out.toStdString();
  EXPECT_TRUE(Err.contains(Work.filePath(S("missing.mp3")) + S(": not readable: The file could not be opened.\n")))
      << Err.toStdString();
  EXPECT_TRUE(Err.contains(Work.filePath(S("c48.wav")) +
                           S(": left out: another sample rate (48000 Hz; the result has 44100 Hz)\n")))
      << Err.toStdString();
  EXPECT_EQ(Decode(Work.filePath(S("some.flac"))).Length, qint64(1.5 * 176400));

  // Nothing joined: no result, exit status 2, and why.
  EXPECT_EQ(Run({S("-o"), S("none.mp3"), S("missing.mp3")}, &Err), 2);
  EXPECT_TRUE(Err.contains(Work.filePath(S("none.mp3")) + S(" was not written. None of the sources could be joined.")))
      << Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Work.filePath(S("none.mp3"))));
  EXPECT_EQ(Run({S("-o"), S("x.unknown"), S("a.wav")}), 2);
  EXPECT_EQ(Run({S("-o"), S("x.mp3"), S("--format"), S("opus"), S("a.wav")}), 2);
  EXPECT_EQ(Run({S("a.wav")}), 2);
  EXPECT_EQ(Run({S("-o"), S("x.mp3"), S("--silence"), S("-1"), S("a.wav")}), 2);
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The output must be absent or a regular file, and none of the sources however it is spelt:
// refused with a message before anything is encoded, nothing touched.
TEST_F(JoinCommand, OutputsThatAreRefusedBeforeEncoding) {
  const QByteArray Source = [&] {
    QFile F(Work.filePath(S("a.wav")));
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
  }();
  ASSERT_TRUE(QFile::link(Work.filePath(S("a.wav")), Work.filePath(S("link.wav"))));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Work.filePath(S("fifo.wav"))).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(Work.filePath(S("folder.wav"))));
  ASSERT_TRUE(QDir().mkpath(Work.filePath(S("sub"))));
  const struct {
    const char *Output;
    const char *Says;
  } Cases[] = {{"a.wav", "is one of the sources"},
               {"sub/../a.wav", "is one of the sources"},
               {"link.wav", "is one of the sources"},
               {"/dev/null", "is not a regular file (it is a device)"},
               {"fifo.wav", "is not a regular file (it is a pipe)"},
               {"folder.wav", "is not a regular file (it is a folder)"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Output);
    QString Err, Out;
    EXPECT_EQ(Run({S("-o"), S(C.Output), S("--format"), S("wave"), S("a.wav"), S("b.wav")}, &Err, &Out), 2);
    EXPECT_TRUE(Err.contains(S(C.Says))) << Err.toStdString();
    EXPECT_FALSE(Out.contains(S("Joining"))) << "nothing is encoded";
  }
  QFile After(Work.filePath(S("a.wav")));
  ASSERT_TRUE(After.open(QIODevice::ReadOnly));
  EXPECT_EQ(After.readAll(), Source);
  struct stat St {};
  ASSERT_EQ(::stat("/dev/null", &St), 0);
  EXPECT_TRUE(S_ISCHR(St.st_mode));
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(JoinCommand, FormatSilenceAndSettingsOverrides) {
  // The format named wins over the extension; the silence option over the setting.
  EXPECT_EQ(Run({S("-o"), S("joined.bin"), S("--format"), S("wave"), S("--silence"), S("2"), S("--set"),
                 S("InsertSilenceSeconds=5"), S("a.wav"), S("b.wav")}),
            0);
  EXPECT_EQ(Decode(Work.filePath(S("joined.bin"))).Length, qint64(1.5 * 176400) + 2 * 176400);

  EXPECT_EQ(Run({S("-o"), S("low.mp3"), S("--set"), S("MP3_EncodeInCBR=1"), S("--set"), S("MP3_CBRPreset=0"),
                 S("a.wav"), S("b.wav")}),
            0);
  EXPECT_EQ(Run({S("-o"), S("high.mp3"), S("--set"), S("MP3_CBRPreset=5"), S("a.wav"), S("b.wav")}), 0);
  const qint64 Low = QFileInfo(Work.filePath(S("low.mp3"))).size();
  const qint64 High = QFileInfo(Work.filePath(S("high.mp3"))).size();
  EXPECT_NEAR(double(High) / double(Low), 320.0 / 96.0, 0.4);
  // Overrides are for one run only.
  QFile Options(Home.path() + S("/config/splicewell/Options.dat"));
  ASSERT_TRUE(Options.open(QIODevice::ReadOnly));
  const QByteArray Stored = Options.readAll();
  EXPECT_TRUE(Stored.contains("InsertSilenceSeconds"));
  EXPECT_FALSE(Stored.contains("InsertSilenceSeconds\" type=\"2\">5"));
}

TEST_F(JoinCommand, CueSheetListsTheJoinedSources) {
  QString Err;
  EXPECT_EQ(Run({S("-o"), S("disc.ogg"), S("--cue"), S("--silence"), S("1"), S("--title"), S("Disc"), S("--year"),
                 S("2001"), S("a.wav"), S("b.wav"), S("a.wav")},
                &Err),
            0)
      << Err.toStdString();
  QFile Cue(Work.filePath(S("disc.cue")));
  ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
  const QByteArray Text = Cue.readAll();
  EXPECT_TRUE(Text.contains("REM DATE \"2001\"\r\nREM Created with"));
  // Cue readers take no "OGG": every format but MP3 is "WAVE".
  EXPECT_TRUE(Text.contains("TITLE \"Disc\"\r\nFILE \"disc.ogg\" WAVE\r\n"));
  // The second source starts after the first's second and the second of silence, which is its
  // pregap.
  EXPECT_TRUE(Text.contains("  TRACK 02 AUDIO\r\n    PERFORMER \"\"\r\n    TITLE \"\"\r\n    INDEX 00 00:01:00\r\n"
                            "    INDEX 01 00:02:00\r\n"))
      << Text.toStdString();
  EXPECT_FALSE(Text.contains("TRACK 03"));
  // The tag caches are not left behind.
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

  // A sheet that cannot be written: exit status 1 and the message; the result is there.
  ASSERT_TRUE(QDir().mkpath(Work.filePath(S("blocked.cue"))));
  EXPECT_EQ(Run({S("-o"), S("blocked.wav"), S("--cue"), S("a.wav"), S("b.wav")}, &Err), 1);
  EXPECT_TRUE(Err.contains(S("the CUE sheet could not be written: ") + Work.filePath(S("blocked.cue"))))
      << Err.toStdString();
  EXPECT_TRUE(QFileInfo(Work.filePath(S("blocked.wav"))).isFile());

  // More sources than the format's 99 tracks: all are written, with a warning.
  QStringList Many{S("-o"), S("many.wav"), S("--cue")};
  for (int I = 0; I < 101; ++I) {
    const QString Name = S("m%1.wav").arg(I, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(WriteWave(Work.filePath(Name), 0.02, 44100, 2));
    Many << Name;
  }
  QString Out;
  EXPECT_EQ(Run(Many, &Err, &Out), 0) << Err.toStdString();
  EXPECT_TRUE(Err.contains(S("warning: The CUE sheet lists 101 tracks, but the CUE format holds 99"))) << Err.toStdString();
  QFile ManyCue(Work.filePath(S("many.cue")));
  ASSERT_TRUE(ManyCue.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ManyCue.readAll().contains("  TRACK 101 AUDIO\r\n"));

  // The longest name a file can have: the temporary files beside it have short names of their own.
  const QString Longest = QString(251, QLatin1Char('n'));
  EXPECT_EQ(Run({S("-o"), Longest + S(".wav"), S("--cue"), S("a.wav"), S("b.wav")}, &Err), 0) << Err.toStdString();
  EXPECT_TRUE(QFileInfo(Work.filePath(Longest + S(".wav"))).isFile());
  EXPECT_TRUE(QFileInfo(Work.filePath(Longest + S(".cue"))).isFile());
  EXPECT_EQ(QDir(Work.path()).entryList({S(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(JoinCommand, MP3JoinCarriesTagsCueTitlesAndTheAnalysisVerdict) {
  TaggedMP3(S("s1.mp3"), S("First Song"), S("Artist One"));
  TaggedMP3(S("s2.mp3"), S("Second Song"), S("Artist Two"));
  QString Err, Out;
  EXPECT_EQ(Run({S("-o"), S("joined.mp3"), S("--cue"), S("--analyse"), S("--title"), S("Both"), S("--artist"),
                 S("Various"), S("--album"), S("Album"), S("--genre"), S("Jazz"), S("--year"), S("1999"), S("--track"),
                 S("2"), S("--comment"), S("c"), S("s1.mp3"), S("s2.mp3")},
                &Err, &Out),
            0)
      << Err.toStdString();
  EXPECT_TRUE(Out.endsWith(S("The joined file was analysed and no errors were found.\n"))) << Out.toStdString();

  TPMKAudioFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Work.filePath(S("joined.mp3"))));
  EXPECT_EQ(Back.Title(), S("Both"));
  EXPECT_EQ(Back.Artist(), S("Various"));
  EXPECT_EQ(Back.Album(), S("Album"));
  EXPECT_EQ(Back.Genre(), S("Jazz"));
  EXPECT_EQ(Back.Comment(), S("c"));
  EXPECT_EQ(Back.ReleaseDate().Year, 1999);
  EXPECT_EQ(Back.CurrentTrack(), 2);
  EXPECT_FALSE(Back.ID3v1Tag()->Exists());

  QFile Cue(Work.filePath(S("joined.cue")));
  ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
  const QByteArray Text = Cue.readAll();
  EXPECT_TRUE(Text.contains("  TRACK 01 AUDIO\r\n    PERFORMER \"Artist One\"\r\n    TITLE \"First Song\"\r\n"))
      << Text.toStdString();
  EXPECT_TRUE(Text.contains("  TRACK 02 AUDIO\r\n    PERFORMER \"Artist Two\"\r\n    TITLE \"Second Song\"\r\n"));
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

  // A WAVE result is nothing the analyser takes, and that is what is said: it is no fault.
  EXPECT_EQ(Run({S("-o"), S("joined.wav"), S("--analyse"), S("a.wav"), S("b.wav")}, &Err, &Out), 0);
  EXPECT_TRUE(Out.endsWith(S("The joined file was not analysed: the analyser checks MPEG audio and FLAC files only.\n")))
      << Out.toStdString();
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

namespace {

QByteArray ReadRaw(const QByteArray &APath) {
  QByteArray Data;
  if (FILE *F = std::fopen(APath.constData(), "rb")) {
    char Buffer[65536];
    size_t N;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, F)) > 0)
      Data.append(Buffer, qsizetype(N));
    std::fclose(F);
  }
  return Data;
}

} // namespace

// File names are bytes: one that is not UTF-8 is read and written as it is, by every command;
// "--" ends the options, so a file named like an option can be given.
TEST_F(JoinCommand, NamesAsTheSystemGivesThemAndTheEndOfOptions) {
  const QByteArray Dir = QFile::encodeName(Work.path()) + '/';
  ASSERT_TRUE(QFile::copy(Work.filePath(S("a.wav")), Work.filePath(S("plain.wav"))));
  ASSERT_EQ(std::rename(QByteArray(Dir + "plain.wav").constData(), QByteArray(Dir + "\xff source.wav").constData()), 0);
  ASSERT_TRUE(QFile::copy(Work.filePath(S("b.wav")), Work.filePath(S("--title.wav"))));
  TaggedMP3(S("song.mp3"), S("Old"), S("Someone"));
  ASSERT_EQ(std::rename(QByteArray(Dir + "song.mp3").constData(), QByteArray(Dir + "caf\xe9.mp3").constData()), 0);
  QString Err, Out;
  EXPECT_EQ(RunShell(S("\"$CLI\" join --set \"$TMPSET\" -o \"$(printf 'out\\351.wav')\" --cue -- "
                       "\"$(printf '\\377 source.wav')\" --title.wav"),
                     &Err, &Out),
            0)
      << Err.toStdString();
  EXPECT_TRUE(Out.contains(S("2 of 2 files joined"))) << Out.toStdString();
  EXPECT_EQ(ReadRaw(Dir + "out\xe9.wav").size(), 80 + qint64(1.5 * 176400));
  EXPECT_TRUE(ReadRaw(Dir + "out\xe9.cue").contains("FILE \"out\xe9.wav\" WAVE\r\n"));

  EXPECT_EQ(RunShell(S("\"$CLI\" props -- \"$(printf 'caf\\351.mp3')\""), &Err, &Out), 0) << Out.toStdString();
  EXPECT_TRUE(Out.contains(S("\"FileType\":\"MPEG\""))) << Out.toStdString();
  EXPECT_EQ(RunShell(S("\"$CLI\" tags \"$(printf 'caf\\351.mp3')\""), &Err, &Out), 0) << Out.toStdString();
  EXPECT_TRUE(Out.contains(S("\"text\":\"Old\""))) << Out.toStdString();
  EXPECT_EQ(RunShell(S("\"$CLI\" analyse -- \"$(printf 'caf\\351.mp3')\""), &Err, &Out), 0) << Out.toStdString();
  EXPECT_TRUE(Out.contains(S("rating good"))) << Out.toStdString();
  EXPECT_EQ(RunShell(S("\"$CLI\" tag --title New -- \"$(printf 'caf\\351.mp3')\""), &Err, &Out), 0) << Err.toStdString();
  EXPECT_EQ(RunShell(S("\"$CLI\" tags -- \"$(printf 'caf\\351.mp3')\""), &Err, &Out), 0);
  EXPECT_TRUE(Out.contains(S("\"text\":\"New\""))) << Out.toStdString();
  // The file was rewritten where it is, under its own name; nothing else appeared.
  std::set<QByteArray> Names;
  if (DIR *D = ::opendir(Dir.constData())) {
    while (const dirent *E = ::readdir(D))
      if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0)
        Names.insert(QByteArray(E->d_name));
    ::closedir(D);
  }
  EXPECT_EQ(Names, (std::set<QByteArray>{"a.wav", "b.wav", "c48.wav", "--title.wav", "\xff source.wav", "caf\xe9.mp3",
                                         "out\xe9.wav", "out\xe9.cue"}));
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Ctrl-C at any moment, the end of the encoding included: either "Cancelled." and no result,
// or a complete result and no "Cancelled.". CI runs a few rounds; SW_STRESS_ROUNDS asks for more.
TEST_F(JoinCommand, InterruptAtAnyMomentEitherCancelsOrFinishes) {
  ASSERT_TRUE(WriteWave(Work.filePath(S("long.wav")), 20.0, 44100, 2));
  const QStringList Args = {S("-o"), S("stress.mp3"), S("--title"), S("T"), S("long.wav"), S("a.wav")};
  QElapsedTimer Clock;
  Clock.start();
  ASSERT_EQ(Run(Args), 0);
  const qint64 Full = Clock.elapsed();
  const qint64 Expected = Decode(Work.filePath(S("stress.mp3"))).Length;
  ASSERT_GT(Expected, 20 * 176400);
  const int Rounds = std::max(2, qEnvironmentVariableIntValue("SW_STRESS_ROUNDS"));
  const int Count = qEnvironmentVariableIsSet("SW_STRESS_ROUNDS") ? Rounds : 8;
  int Cancelled = 0, Finished = 0;
  for (int R = 0; R < Count; ++R) {
    SCOPED_TRACE(R);
    QFile::remove(Work.filePath(S("stress.mp3")));
    // From well before the end to just after it.
    const qint64 Delay = Full * (50 + 70 * R / std::max(1, Count - 1)) / 100;
    QProcess *P = Start(Args);
    QThread::msleep(quint64(Delay));
    ::kill(pid_t(P->processId()), SIGINT);
    ASSERT_TRUE(P->waitForFinished(60000));
    ASSERT_EQ(P->exitStatus(), QProcess::NormalExit);
    const QString Err = QString::fromUtf8(P->readAllStandardError());
    const bool Exists = QFileInfo::exists(Work.filePath(S("stress.mp3")));
    if (Err.contains(S("Cancelled."))) {
      ++Cancelled;
      EXPECT_EQ(P->exitCode(), 2);
      EXPECT_FALSE(Exists) << "a result after \"Cancelled.\"";
    } else {
      ++Finished;
      EXPECT_EQ(P->exitCode(), 0) << Err.toStdString();
      ASSERT_TRUE(Exists);
      EXPECT_EQ(Decode(Work.filePath(S("stress.mp3"))).Length, Expected);
    }
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(Work.path()).entryList({S(".splicewell-*")}, QDir::Files | QDir::Hidden), QStringList());
  }
  std::cerr << "note: " << Cancelled << " cancelled, " << Finished << " finished\n";
  EXPECT_GT(Cancelled, 0);
}

// A run killed outright leaves its working folder; the next start removes it, and only it.
TEST_F(JoinCommand, WorkingFolderOfAKilledRunIsRemovedAtTheNextStart) {
  ASSERT_TRUE(WriteWave(Work.filePath(S("long.wav")), 60.0, 44100, 2));
  QProcess *P = Start({S("-o"), S("killed.flac"), S("long.wav"), S("a.wav")});
  QStringList Left;
  const auto Marked = [&] {
    return !Left.isEmpty() && QFileInfo(Temp.path() + S("/") + Left.first() + S("/owner")).size() > 0;
  };
  for (int I = 0; I < 500 && !Marked(); ++I) {
    QThread::msleep(5);
    Left = QDir(Temp.path()).entryList({S("Splicewell-*")}, QDir::Dirs);
  }
  ASSERT_EQ(Left.size(), 1);
  // Stopped first, so that it cannot finish before the kill.
  const qint64 Pid = P->processId();
  ::kill(pid_t(Pid), SIGSTOP);
  ::kill(pid_t(Pid), SIGKILL);
  ASSERT_TRUE(P->waitForFinished(30000));
  EXPECT_EQ(QDir(Temp.path()).entryList({S("Splicewell-*")}, QDir::Dirs), Left);
  // Its record names the ended process; the folder holds the link to the source.
  QFile Owner(Temp.path() + S("/") + Left.first() + S("/owner"));
  ASSERT_TRUE(Owner.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Owner.readAll().startsWith(QByteArray(QByteArray::number(Pid) + ' ')));
  EXPECT_FALSE(QFileInfo::exists(Work.filePath(S("killed.flac"))));

  EXPECT_EQ(Run({S("-o"), S("next.wav"), S("a.wav"), S("b.wav")}), 0);
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  EXPECT_TRUE(QFileInfo(Work.filePath(S("long.wav"))).isFile());
}

namespace {

bool Tool(const QString &AProgram, const QStringList &AArgs, const QString &ADir, QByteArray *AOut = nullptr,
          const QByteArray &AIn = {}) {
  QProcess P;
  P.setWorkingDirectory(ADir);
  P.start(AProgram, AArgs);
  if (!P.waitForStarted())
    return false;
  if (!AIn.isEmpty())
    P.write(AIn);
  P.closeWriteChannel();
  const bool Ok = P.waitForFinished(60000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
  if (AOut)
    *AOut = P.readAllStandardOutput();
  return Ok;
}

} // namespace

// Mixed sources joined with two seconds of silence and a CUE sheet, split again by that sheet
// with shntool and cuetools: every piece is its source as decoded, sample for sample, and every
// gap is two seconds of zeros. (Sources whose lengths fall on CD frames, as the sheet's positions
// are 1/75 s.) ffprobe and mediainfo count the result's samples alike.
TEST_F(JoinCommand, SplittingTheResultByItsSheetGivesTheSourcesExactly) {
  for (const char *Program : {"shntool", "cuebreakpoints", "mediainfo", "ffprobe"})
    if (QStandardPaths::findExecutable(QLatin1String(Program)).isEmpty())
      GTEST_SKIP() << Program << " is not installed (scripts/install-deps.sh installs it)";
  const QString W = Work.path();
  ASSERT_TRUE(WriteWave(Work.filePath(S("t1.wav")), 1.0, 44100, 2));
  ASSERT_TRUE(WriteWave(Work.filePath(S("t2.wav")), 2.0, 44100, 2, 1234));
  ASSERT_TRUE(WriteWave(Work.filePath(S("t3.wav")), 1.0, 44100, 2));
  ASSERT_TRUE(WriteWave(Work.filePath(S("s4.wav")), 1.4, 44100, 2, -777));
  ASSERT_TRUE(Tool(S("lame"), {S("--quiet"), S("-b"), S("192"), S("t1.wav"), S("s1.mp3")}, W));
  ASSERT_TRUE(Tool(S("flac"), {S("-s"), S("t2.wav"), S("-o"), S("s2.flac")}, W));
  ASSERT_TRUE(Tool(S("oggenc"), {S("-Q"), S("-q"), S("3"), S("t3.wav"), S("-o"), S("s3.ogg")}, W));
  const QStringList Sources = {S("s1.mp3"), S("s2.flac"), S("s3.ogg"), S("s4.wav")};
  std::vector<QByteArray> Decoded;
  qint64 Total = 0;
  for (const QString &Source : Sources) {
    const TDecoded D = Decode(Work.filePath(Source), true);
    ASSERT_EQ(D.Length % (588 * 4), 0) << Source.toStdString() << " does not end on a CD frame";
    Decoded.push_back(D.Data);
    Total += D.Length / 4;
  }
  const qint64 Gap = 2 * 44100;
  for (const char *Result : {"mixed.flac", "mixed.wav"}) {
    SCOPED_TRACE(Result);
    const QString Out = S(Result);
    const QString Cue = TPMKClassHelper::ChangeFileExt(Out, S(".cue"));
    QString Err;
    // The 48 kHz source is left out, and so is its place in the sheet.
    ASSERT_EQ(Run(QStringList{S("-o"), Out, S("--silence"), S("2"), S("--cue"), Sources[0], Sources[1], S("c48.wav"),
                              Sources[2], Sources[3]},
                  &Err),
              1)
        << Err.toStdString();
    QByteArray Probe;
    ASSERT_TRUE(Tool(S("ffprobe"), {S("-v"), S("error"), S("-show_entries"), S("stream=duration_ts"), S("-of"),
                                    S("default=nw=1:nk=1"), Out},
                     W, &Probe));
    EXPECT_EQ(Probe.trimmed().toLongLong(), Total + 3 * Gap);
    QByteArray Info;
    ASSERT_TRUE(Tool(S("mediainfo"), {S("--Inform=Audio;%SamplingCount%"), Out}, W, &Info));
    EXPECT_EQ(Info.trimmed().toLongLong(), Total + 3 * Gap);

    // Split at every index: the pregaps come out as pieces of their own.
    QByteArray Points;
    ASSERT_TRUE(Tool(S("cuebreakpoints"), {S("--split-gaps"), Cue}, W, &Points));
    const QString Pieces = Work.filePath(S("pieces-") + Out);
    ASSERT_TRUE(QDir().mkpath(Pieces));
    ASSERT_TRUE(Tool(S("shntool"), {S("split"), S("-q"), S("-O"), S("always"), S("-d"), Pieces, Out}, W, nullptr, Points));
    const QStringList Split = QDir(Pieces).entryList({S("*.wav")}, QDir::Files, QDir::Name);
    ASSERT_EQ(Split.size(), 7) << Split.join(S(" ")).toStdString();
    for (int I = 0; I < 7; ++I) {
      SCOPED_TRACE(Split[I].toStdString());
      const TDecoded Piece = Decode(Pieces + S("/") + Split[I], true);
      if (I % 2 == 0) {
        EXPECT_EQ(Piece.Length, Decoded[size_t(I / 2)].size());
        EXPECT_TRUE(Piece.Data == Decoded[size_t(I / 2)]) << "not the source sample for sample";
      } else {
        EXPECT_EQ(Piece.Length, Gap * 4);
        EXPECT_TRUE(Piece.Data == QByteArray(Gap * 4, '\0'));
      }
    }
    // By the sheet alone (INDEX 01): each track starts exactly where its source does.
    const QString Tracks = Work.filePath(S("tracks-") + Out);
    ASSERT_TRUE(QDir().mkpath(Tracks));
    ASSERT_TRUE(Tool(S("shntool"), {S("split"), S("-q"), S("-O"), S("always"), S("-f"), Cue, S("-d"), Tracks, Out}, W));
    const QStringList ByIndex = QDir(Tracks).entryList({S("*.wav")}, QDir::Files, QDir::Name);
    ASSERT_EQ(ByIndex.size(), 4);
    for (int I = 0; I < 4; ++I) {
      const TDecoded Track = Decode(Tracks + S("/") + ByIndex[I], true);
      EXPECT_TRUE(Track.Data.startsWith(Decoded[size_t(I)])) << I;
      EXPECT_EQ(Track.Length, Decoded[size_t(I)].size() + (I < 3 ? Gap * 4 : 0)) << I;
    }
  }
}

// A join to FLAC and to Ogg Vorbis carries the typed tags into the result's comments, and the
// sheet names the FLAC and Ogg sources by their own titles and performers.
TEST_F(JoinCommand, FLACAndOggResultsCarryTheTypedTags) {
  for (const char *Program : {"flac", "oggenc", "metaflac", "vorbiscomment"})
    if (QStandardPaths::findExecutable(QLatin1String(Program)).isEmpty())
      GTEST_SKIP() << Program << " is not installed (scripts/install-deps.sh installs it)";
  const QString W = Work.path();
  ASSERT_TRUE(
      Tool(S("flac"), {S("-s"), S("--tag=TITLE=Flüte"), S("--tag=ARTIST=Ánna"), S("a.wav"), S("-o"), S("s1.flac")}, W));
  ASSERT_TRUE(
      Tool(S("oggenc"), {S("-Q"), S("-t"), S("Ögg song"), S("-a"), S("Bö"), S("b.wav"), S("-o"), S("s2.ogg")}, W));
  for (const char *Result : {"typed.flac", "typed.ogg"}) {
    SCOPED_TRACE(Result);
    QString Err;
    ASSERT_EQ(Run({S("-o"),      S(Result),      S("--cue"),   S("--title"), S("Jöined ♫"), S("--artist"), S("Áll"),
                   S("--album"), S("Älbum"),     S("--genre"), S("Jazz"),    S("--year"),   S("2004"),     S("--track"),
                   S("3"),       S("--comment"), S("Nöte"),    S("s1.flac"), S("s2.ogg"),   S("a.wav")},
                  &Err),
              0)
        << Err.toStdString();
    QByteArray Listed;
    const bool FLAC = QByteArray(Result).endsWith(".flac");
    ASSERT_TRUE(Tool(FLAC ? S("metaflac") : S("vorbiscomment"),
                     FLAC ? QStringList{S("--export-tags-to=-"), S(Result)} : QStringList{S("-l"), S(Result)}, W,
                     &Listed));
    const QString Comments = QString::fromUtf8(Listed);
    for (const char *Line :
         {"TITLE=Jöined ♫", "ARTIST=Áll", "ALBUM=Älbum", "GENRE=Jazz", "DATE=2004", "TRACKNUMBER=3", "COMMENT=Nöte"})
      EXPECT_TRUE(Comments.contains(S(Line) + S("\n"))) << Line << " not in\n" << Comments.toStdString();
    QFile Cue(Work.filePath(S(Result).replace(S(FLAC ? ".flac" : ".ogg"), S(".cue"))));
    ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
    const QString Sheet = QString::fromUtf8(Cue.readAll());
    EXPECT_TRUE(Sheet.contains(S("  TRACK 01 AUDIO\r\n    PERFORMER \"Ánna\"\r\n    TITLE \"Flüte\"\r\n")))
        << Sheet.toStdString();
    EXPECT_TRUE(Sheet.contains(S("  TRACK 02 AUDIO\r\n    PERFORMER \"Bö\"\r\n    TITLE \"Ögg song\"\r\n")));
  }
}
