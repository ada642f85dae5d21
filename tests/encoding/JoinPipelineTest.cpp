/*
 * Integration tests for the join pipeline: each test builds a file list and join parameters, runs
 * a TEncodeWaitThread to its end on the test thread's event loop, and then checks the decoded
 * result and the error lists, result list and outcome it reports. Audio fixtures are written once
 * per suite and shared read-only. Each test gets fresh Temp and Out folders, and the join works in
 * Temp unless TempPath names another folder. Params rebuilds the single shared List, so parameters
 * from an earlier Params call see the later list. The child-process and mount checks rely on
 * Linux: /proc, mkfifo, and tmpfs.
 */
#include "AudioFixtures.h"
#include "EncodeThreadUnit.h"
#include "QtPrinters.h"
#include "ToolFileListUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shorthand for turning UTF-8 literals into QString.
QString S(const char *AText) { return QString::fromUtf8(AText); }

bool RunTool(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  P.setProcessChannelMode(QProcess::MergedChannels);
  P.start(AProgram, AArgs);
  // True only if the tool finished within 60 seconds, exited normally and returned 0; a crash or
  // timeout counts as failure.
  return P.waitForFinished(60000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Child processes of this test program that are still alive.
int LiveChildren() {
  // Counts entries in /proc whose stat line names this process as parent and whose state is not
  // zombie. Reaped or finished children are not counted.
  int Count = 0;
  const QString Me = QString::number(getpid());
  for (const QString &Pid : QDir(S("/proc")).entryList(QDir::Dirs)) {
    QFile F(S("/proc/") + Pid + S("/stat"));
    if (!F.open(QIODevice::ReadOnly))
      continue;
    const QByteArray Stat = F.readAll();
    // The command name in parentheses may itself hold spaces or ')', so parsing starts after the
    // last ')'.
    const qsizetype Close = Stat.lastIndexOf(')');
    // Skips ") " so that Fields[0] is the state letter and Fields[1] the parent pid. Directories
    // that are not processes have no stat file and are skipped by the open above.
    const QList<QByteArray> Fields = Stat.mid(Close + 2).split(' ');
    if (Fields.size() > 1 && Fields[0] != "Z" && QString::fromLatin1(Fields[1]) == Me)
      ++Count;
  }
  return Count;
}

class JoinPipeline : public ::testing::Test {
protected:
  // Fixtures are made once for the whole suite: WAVE files of the given seconds, rate and channel
  // count, plus FLAC, MP3 and Ogg copies made by the command-line encoders. Later Decode calls
  // check that those copies decode.
  static void SetUpTestSuite() {
    Fixtures = new QTemporaryDir();
    const QString D = Fixtures->path() + QLatin1Char('/');
    ASSERT_TRUE(WriteWave(D + S("a.wav"), 1.0, 44100, 2));
    ASSERT_TRUE(WriteWave(D + S("b.wav"), 1.5, 44100, 2));
    ASSERT_TRUE(WriteWave(D + S("c.wav"), 1.0, 44100, 2));
    // Three seconds, so that progress, pause and cancel tests can act while a run is still part
    // way.
    ASSERT_TRUE(WriteWave(D + S("long.wav"), 3.0, 44100, 2));
    // The only source at 48000 Hz, used to test sources with a different sample rate.
    ASSERT_TRUE(WriteWave(D + S("other-rate.wav"), 1.0, 48000, 2));
    RunTool(S("flac"), {S("-s"), S("-f"), S("-o"), D + S("b.flac"), D + S("b.wav")});
    RunTool(S("lame"), {S("--quiet"), S("-b"), S("128"), D + S("c.wav"), D + S("c.mp3")});
    RunTool(S("oggenc"), {S("-Q"), S("-q"), S("3"), S("-o"), D + S("a.ogg"), D + S("a.wav")});
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir removes the fixture folder with everything in it.
    delete Fixtures;
    Fixtures = nullptr;
  }
  static QString Fixture(const char *AName) { return Fixtures->path() + QLatin1Char('/') + S(AName); }

  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    ASSERT_TRUE(Out.isValid());
  }

  // Builds join parameters for AMode from ASources with ASilence between sources. Every format's
  // quality setting is filled in, so one helper serves all modes. The result goes to Out/joined
  // plus the mode's extension.
  TEncodeParams Params(TEncoderMode AMode, const QStringList &ASources, int ASilence = 0) {
    // The list is cleared first, because loops call Params once per case with the same List.
    List.ClearList();
    for (const QString &Source : ASources)
      List.AddFile(Source, -1, true);
    TEncoderSettings Settings;
    Settings.MP3.EncodeInCBR = true;
    Settings.MP3.CBRPreset = 1;
    Settings.FLAC.FLACCompression = 5;
    Settings.Ogg.OggQuality = 3;
    Settings.MPC.Quality = 2;
    Settings.WAVPack.Quality = 1;
    Settings.WMA = {44100, 2, true, 128, 100};
    Settings.AAC.VBRQuality = 3;
    Settings.MP4.VBRQuality = 3;
    Settings.M4A.VBRQuality = 3;
    const QString Result = Out.path() + S("/joined") + TEncodingHelpers::GetFileExtByType(AMode);
    // The parameters keep a pointer to List, not a copy of it.
    return TEncodingHelpers::FillJoinParams(Settings, AMode, Result, ASilence, S("/nonexistent-encoders/"), &List);
  }

  // Runs a join to its end on this thread's event loop.
  std::unique_ptr<TEncodeWaitThread> Join(const TEncodeParams &AParams,
                                          std::function<void(TEncodeWaitThread &)> AOnProgress = {}) {
    // The thread is returned to the caller so its error lists and outcome can be read after the
    // run.
    auto Wait = std::make_unique<TEncodeWaitThread>(AParams);
    // TempPath, when set, overrides Temp. Both forms end in '/'.
    Wait->EncodeThread().SetTempPath(TempPath.isEmpty() ? Temp.path() + QLatin1Char('/') : TempPath);
    TEncodeWaitThread *W = Wait.get();
    QEventLoop Loop;
    if (AOnProgress)
      Wait->SetThreadMethod([W, AOnProgress] { AOnProgress(*W); });
    Wait->SetOnDone([&Loop] { Loop.quit(); });
    // A two-minute guard: if the run never signals done, the loop still ends, and the isFinished
    // check below fails instead of hanging the suite.
    QTimer::singleShot(120000, &Loop, &QEventLoop::quit);
    Wait->start();
    Loop.exec();
    EXPECT_TRUE(Wait->isFinished());
    return Wait;
  }

  // Nothing of a run may stay in the temporary folder.
  void ExpectTempEmpty() {
    // Checks Temp, not TempPath, so tests that move the working folder check their own folder too.
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }

  // Suite-wide folder of input fixtures, created in SetUpTestSuite and deleted in
  // TearDownTestSuite.
  static QTemporaryDir *Fixtures;
  QTemporaryDir Temp;
  QString TempPath; // the temporary folder of the runs; empty: Temp
  QTemporaryDir Out;
  // Shared by every Params call in a test.
  TToolFileList List;
};

// Null until SetUpTestSuite runs.
QTemporaryDir *JoinPipeline::Fixtures = nullptr;

// Bytes per second of 16-bit stereo at 44100 Hz: 44100 frames × 2 channels × 2 bytes = 176400.
// Decoded lengths are compared against multiples of this.
constexpr qint64 Bps = 44100 * 4;

TEST_F(JoinPipeline, EveryOutputFormatFromMixedSources) {
  const QStringList Sources = {Fixture("a.ogg"), Fixture("b.flac"), Fixture("c.mp3")};
  qint64 Expected = 0;
  for (const QString &Source : Sources) {
    const TDecoded D = Decode(Source);
    ASSERT_GT(D.Length, 0) << Source.toStdString();
    Expected += D.Length;
  }
  // The sources are 1.0 + 1.5 + 1.0 seconds, so the three decode to 3.5 seconds.
  EXPECT_NEAR(double(Expected) / Bps, 3.5, 0.01);
  const struct {
    TEncoderMode Mode;
    double ToleranceSeconds;
  } Cases[] = {{TEncoderMode::emToWAVE, 0},   {TEncoderMode::emToFLAC, 0},    {TEncoderMode::emToWAVPack, 0},
               {TEncoderMode::emToMP3, 0.03}, {TEncoderMode::emToOgg, 0.03},  {TEncoderMode::emToMPC, 0.03},
               {TEncoderMode::emToWMA, 0.05}, {TEncoderMode::emToAAC, 0.05},  {TEncoderMode::emToMP4, 0.05},
               {TEncoderMode::emToM4A, 0.05}};
  for (const auto &C : Cases) {
    // Silence 1 puts one second between neighbours: two gaps for three sources.
    const TEncodeParams P = Params(C.Mode, Sources, 1);
    SCOPED_TRACE(P.JoinedFilename.toStdString());
    const auto W = Join(P);
    EXPECT_EQ(W->ErrorList(), QStringList());
    EXPECT_TRUE(W->ErrorFileList().empty());
    EXPECT_TRUE(W->ResultWritten());
    // All three sources joined, so each list entry must be marked modified.
    ASSERT_EQ(W->ResultList().Count(), 3);
    for (int I = 0; I < 3; ++I)
      EXPECT_TRUE(W->ResultList().Modified(I)) << I;
    const TDecoded R = Decode(P.JoinedFilename);
    EXPECT_EQ(R.Rate, 44100);
    EXPECT_EQ(R.Channels, 2);
    const double Seconds = double(R.Length) / Bps;
    // Worked value: 3.5 + 2 × 1.0 = 5.5 seconds expected.
    const double Want = double(Expected) / Bps + 2 * 1.0; // one second of silence twice
    // The 1e-9 lets the zero-tolerance cases absorb floating-point rounding in the division.
    EXPECT_NEAR(Seconds, Want, C.ToleranceSeconds + 1e-9);
    ExpectTempEmpty();
  }
}

TEST_F(JoinPipeline, SilenceIsPlacedBetweenSourcesOnly) {
  const QString D = Out.path() + QLatin1Char('/');
  // Each source holds a different constant sample value (1000, 2000, 3000), so every region of the
  // result can be traced to its source.
  ASSERT_TRUE(WriteWave(D + S("1.wav"), 0.5, 44100, 2, 1000));
  ASSERT_TRUE(WriteWave(D + S("2.wav"), 0.25, 44100, 2, 2000));
  ASSERT_TRUE(WriteWave(D + S("3.wav"), 0.5, 44100, 2, 3000));
  const TEncodeParams P = Params(TEncoderMode::emToWAVE, {D + S("1.wav"), D + S("2.wav"), D + S("3.wav")}, 2);
  const auto W = Join(P);
  EXPECT_EQ(W->ErrorList(), QStringList());
  const TDecoded R = Decode(P.JoinedFilename, true);
  const qint64 A = Bps / 2, B = Bps / 4, Gap = 2 * Bps; // N seconds are N x rate x channels samples
  // Worked value: 88200 + 352800 + 44100 + 352800 + 88200 = 926100 bytes. Silence comes only
  // between sources, never before the first or after the last.
  ASSERT_EQ(R.Length, A + Gap + B + Gap + A);
  // Reads the 16-bit little-endian sample starting at a byte offset of the decoded data.
  const auto SampleAt = [&](qint64 AByte) { return qFromLittleEndian<qint16>(R.Data.constData() + AByte); };
  const struct {
    qint64 From, To;
    qint16 Value;
  } Regions[] = {{0, A, 1000}, {A, A + Gap, 0}, {A + Gap, A + Gap + B, 2000}, {A + Gap + B, A + 2 * Gap + B, 0},
                 {A + 2 * Gap + B, R.Length, 3000}};
  // Steps 2 bytes at a time, so every sample of both channels is checked against its region's
  // value.
  for (const auto &Region : Regions)
    for (qint64 Pos = Region.From; Pos < Region.To; Pos += 2)
      ASSERT_EQ(SampleAt(Pos), Region.Value) << "byte " << Pos;
}

TEST_F(JoinPipeline, CorruptAndMissingSourcesAreReportedAndLeftOut) {
  const QString Corrupt = Out.path() + S("/broken.mp3");
  QFile F(Corrupt);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  // 5000 bytes of one repeated value, which no decoder can open as audio.
  F.write(QByteArray(5000, '\x5a'));
  F.close();
  const QString Missing = Out.path() + S("/gone.flac");
  // The corrupt source comes first: the result must still start with the next source.
  const TEncodeParams P =
      Params(TEncoderMode::emToFLAC, {Corrupt, Fixture("a.wav"), Missing, Fixture("b.flac")}, 0);
  const auto W = Join(P);
  ASSERT_GE(W->ErrorList().size(), 2);
  // The first error must belong to the corrupt file, so errors are reported in list order.
  EXPECT_EQ(W->ErrorList()[0], S("Unable to create source stream. File: ") + Corrupt);
  EXPECT_TRUE(W->ErrorList().contains(S("Unable to create source stream. File: ") + Missing));
  // Exactly the two bad files are listed, in source order.
  ASSERT_EQ(W->ErrorFileList().size(), 2u);
  EXPECT_EQ(W->ErrorFileList()[0]->Filename, Corrupt);
  EXPECT_EQ(W->ErrorFileList()[1]->Filename, Missing);
  // Modified flags follow source positions: bad entries 0 and 2 stay unmodified.
  EXPECT_FALSE(W->ResultList().Modified(0));
  EXPECT_TRUE(W->ResultList().Modified(1));
  EXPECT_FALSE(W->ResultList().Modified(2));
  EXPECT_TRUE(W->ResultList().Modified(3));
  EXPECT_TRUE(W->ResultWritten());
  // Only a.wav (1.0 s) and b.flac (1.5 s) remain, with no silence, giving 2.5 × 176400 = 441000
  // bytes.
  EXPECT_EQ(Decode(P.JoinedFilename).Length, qint64(2.5 * Bps));
  ExpectTempEmpty();
}

// A cut or damaged source may end early, but never stops the join or harms the others.
TEST_F(JoinPipeline, TruncatedSourcesDoNotStopTheJoin) {
  // Writes into Out a copy holding the first AKeep bytes of a fixture. With ADamage, every 97th
  // byte from the middle on is XORed with 0x5a.
  const auto Cut = [&](const char *AName, qint64 AKeep, bool ADamage) {
    QFile In(Fixture(AName));
    EXPECT_TRUE(In.open(QIODevice::ReadOnly));
    QByteArray Data = In.readAll().left(AKeep);
    if (ADamage)
      for (qsizetype I = Data.size() / 2; I < Data.size(); I += 97)
        Data[I] = char(Data[I] ^ 0x5a);
    const QString Path = Out.path() + S("/cut-") + S(AName);
    QFile F(Path);
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Data);
    return Path;
  };
  // Cut and whole sources alternate, so each whole file follows a damaged one.
  const QStringList Sources = {Cut("b.flac", 60000, false), Fixture("a.wav"), Cut("c.mp3", 9000, true),
                               Cut("a.ogg", 7000, false), Fixture("c.wav")};
  const TEncodeParams P = Params(TEncoderMode::emToFLAC, Sources);
  const auto W = Join(P);
  EXPECT_TRUE(W->ResultWritten());
  // Entries 1 and 4 are the whole WAVE files and must have joined.
  EXPECT_TRUE(W->ResultList().Modified(1));
  EXPECT_TRUE(W->ResultList().Modified(4));
  const TDecoded R = Decode(P.JoinedFilename);
  // At least the two whole one-second WAVE files. Below 5.5 seconds, which is the full 1.5 + 1 + 1
  // + 1 + 1 of all five sources uncut.
  EXPECT_GE(R.Length, 2 * Bps);
  EXPECT_LT(R.Length, qint64(5.5 * Bps));
  ExpectTempEmpty();
}

TEST_F(JoinPipeline, SourceWithAnotherSampleRateIsLeftOutAndSaysWhy) {
  // Checked for both a lossy and a lossless writer.
  for (TEncoderMode Mode : {TEncoderMode::emToMP3, TEncoderMode::emToWAVE}) {
    const TEncodeParams P = Params(Mode, {Fixture("a.wav"), Fixture("other-rate.wav"), Fixture("c.wav")}, 1);
    SCOPED_TRACE(P.JoinedFilename.toStdString());
    const auto W = Join(P);
    // The per-file reason is lower case. The error list carries the capitalised form with the file
    // name appended.
    const QString Reason = S("left out: another sample rate (48000 Hz; the result has 44100 Hz)");
    EXPECT_EQ(W->ErrorList(), QStringList{S("Left out: another sample rate (48000 Hz; the result has 44100 Hz). File: ") +
                                          Fixture("other-rate.wav")});
    ASSERT_EQ(W->ErrorFileList().size(), 1u);
    EXPECT_EQ(W->ErrorFileList()[0]->Error, Reason);
    const TJoinOutcome &O = W->Outcome();
    ASSERT_EQ(O.Sources.size(), 3u);
    EXPECT_EQ(O.Sources[1].State, TJoinSourceState::jsLeftOut);
    EXPECT_EQ(O.Sources[1].Reason, Reason);
    // A left-out source contributes no frames.
    EXPECT_EQ(O.Sources[1].Frames, 0);
    EXPECT_EQ(O.Joined(), 2);
    // One gap between the two sources that are in the result, not one per listed source.
    EXPECT_EQ(O.Sources[2].SilenceFramesBefore, 44100);
    // 1 + 1 seconds of audio plus one 1-second gap = 3.0 seconds.
    EXPECT_NEAR(double(Decode(P.JoinedFilename).Length) / Bps, 3.0, 0.06);
  }
}

// The WMA writer takes every source and converts the ones of another format.
TEST_F(JoinPipeline, WMAOutputConvertsAnotherSampleRate) {
  // No silence here: 1 + 1 + 1 = 3.0 seconds, with the 48000 Hz source converted rather than
  // refused.
  const TEncodeParams P = Params(TEncoderMode::emToWMA, {Fixture("a.wav"), Fixture("other-rate.wav"), Fixture("c.wav")});
  const auto W = Join(P);
  EXPECT_EQ(W->ErrorList(), QStringList());
  EXPECT_NEAR(double(Decode(P.JoinedFilename).Length) / Bps, 3.0, 0.06);
}

TEST_F(JoinPipeline, EncoderThatCannotStartFailsEverySource) {
  TEncodeParams P = Params(TEncoderMode::emToMP3, {Fixture("a.wav"), Fixture("c.wav")});
  // Points the MP3 encoder at a path that does not exist.
  P.MP3EncodeParams.LameLocation = Out.path() + S("/no-such-encoder");
  const auto W = Join(P);
  // The general error list stays empty. The failure shows per file in ErrorFileList, with the
  // message checked below.
  EXPECT_EQ(W->ErrorList(), QStringList());
  ASSERT_EQ(W->ErrorFileList().size(), 2u);
  EXPECT_EQ(W->ErrorFileList()[1]->Error, S("Could not start encoder"));
  EXPECT_FALSE(W->ResultWritten());
  // No partial or empty result file may be created.
  EXPECT_FALSE(QFileInfo::exists(P.JoinedFilename));
  ExpectTempEmpty();
}

TEST_F(JoinPipeline, ProgressReachesTheCallerThreadInOrder) {
  const TEncodeParams P = Params(TEncoderMode::emToWAVE, {Fixture("long.wav"), Fixture("a.wav")});
  std::vector<std::pair<int, int>> Reports;
  bool OnCallerThread = true;
  // Captured before the run, to compare against the thread each progress callback runs on.
  QThread *Caller = QThread::currentThread();
  const auto W = Join(P, [&](TEncodeWaitThread &AW) {
    OnCallerThread = OnCallerThread && QThread::currentThread() == Caller;
    // Pairs of source index and percent, compared lexicographically below.
    Reports.emplace_back(AW.CurrentFile(), AW.Percent());
    EXPECT_EQ(AW.EncoderOperation(), TEncoderOperation::eoTranscoding);
    // Length is the current source's duration as mm:ss: long.wav is three seconds, a.wav one.
    EXPECT_EQ(AW.Length(), AW.CurrentFile() == 0 ? S("00:03") : S("00:01"));
  });
  EXPECT_TRUE(OnCallerThread);
  // A three-plus-one-second WAVE join must report often enough to show steady progress.
  ASSERT_GT(Reports.size(), 20u);
  EXPECT_EQ(Reports.front(), std::make_pair(0, 0));
  // Sorted pairs mean the source index never goes back, and within one source the percent never
  // falls.
  EXPECT_TRUE(std::is_sorted(Reports.begin(), Reports.end()));
  EXPECT_EQ(std::adjacent_find(Reports.begin(), Reports.end()), Reports.end()); // only changes are reported
}

TEST_F(JoinPipeline, PauseHoldsTheWorkerAndResumeContinues) {
  const TEncodeParams P = Params(TEncoderMode::emToWAVE, {Fixture("long.wav"), Fixture("a.wav")});
  int ReportsWhilePaused = -1;
  int Reports = 0;
  const auto W = Join(P, [&](TEncodeWaitThread &AW) {
    ++Reports;
    // Pauses once, at the first report at or past 10%. The report count at that moment is
    // remembered.
    if (ReportsWhilePaused < 0 && AW.Percent() >= 10) {
      AW.PauseThread();
      ReportsWhilePaused = Reports;
      // Let the worker run into the gate, then check that it stays there.
      QTimer::singleShot(400, [&AW, &Reports, &ReportsWhilePaused] {
        // No report may have arrived in the 400 ms since the pause.
        EXPECT_EQ(Reports, ReportsWhilePaused);
        AW.UnpauseThread();
      });
    }
  });
  EXPECT_GT(Reports, ReportsWhilePaused);
  EXPECT_EQ(W->ErrorList(), QStringList());
  // Pausing must not lose or repeat data: exactly 3 + 1 seconds.
  EXPECT_EQ(Decode(P.JoinedFilename).Length, 4 * Bps);
}

TEST_F(JoinPipeline, PausingOnePipelineLeavesAnotherRunning) {
  const TEncodeParams P1 = Params(TEncoderMode::emToWAVE, {Fixture("a.wav"), Fixture("c.wav")});
  TToolFileList List2;
  List2.AddFile(Fixture("a.wav"), -1, true);
  // A copy of P1's parameters with its own list and result name. List2 is separate because P1
  // points at the shared List.
  TEncodeParams P2 = P1;
  P2.FileList = &List2;
  P2.JoinedFilename = Out.path() + S("/second.wav");

  TEncodeWaitThread Paused(P1);
  Paused.EncodeThread().SetTempPath(Temp.path() + QLatin1Char('/'));
  // Paused before it starts; the checks below expect it to write nothing until unpaused.
  Paused.PauseThread();
  Paused.start();
  const auto W = Join(P2);
  EXPECT_TRUE(W->ResultWritten());
  // The second join finished while the first is still held.
  EXPECT_FALSE(Paused.isFinished());
  EXPECT_FALSE(QFileInfo::exists(P1.JoinedFilename));
  QEventLoop Loop;
  Paused.SetOnDone([&Loop] { Loop.quit(); });
  Paused.UnpauseThread();
  // One-minute guard so a worker that never resumes cannot hang the test.
  QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
  Loop.exec();
  EXPECT_TRUE(Paused.ResultWritten());
}

TEST_F(JoinPipeline, CancelStopsTheEncoderAndLeavesNothingBehind) {
  TEncodeParams P = Params(TEncoderMode::emToFLAC, {Fixture("long.wav"), Fixture("a.wav")});
  // An older result at the target must survive the cancelled run untouched.
  QFile Existing(P.JoinedFilename);
  ASSERT_TRUE(Existing.open(QIODevice::WriteOnly));
  Existing.write("previous result");
  Existing.close();
  int ChildrenAtCancel = -1;
  QString Folder;
  const auto W = Join(P, [&](TEncodeWaitThread &AW) {
    // Cancels once, at the first report at or past 20%. The child count is taken just before
    // terminating.
    if (ChildrenAtCancel < 0 && AW.Percent() >= 20) {
      ChildrenAtCancel = LiveChildren();
      AW.TerminateThread();
      // The run's own working folder, recorded so the test can check afterwards that it was
      // removed.
      Folder = AW.LocalFolder();
    }
  });
  EXPECT_EQ(ChildrenAtCancel, 1); // the flac process was running
  // Terminating left no child process behind.
  EXPECT_EQ(LiveChildren(), 0);
  EXPECT_FALSE(Folder.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Folder));
  EXPECT_FALSE(W->ResultWritten());
  EXPECT_FALSE(W->ResultList().Modified(0));
  QFile Check(P.JoinedFilename);
  ASSERT_TRUE(Check.open(QIODevice::ReadOnly));
  EXPECT_EQ(Check.readAll(), QByteArray("previous result"));
  ExpectTempEmpty();
}

TEST_F(JoinPipeline, AwkwardPathsAndAnExistingResult) {
  // Quotes, '$', ';' and words such as "touch x" in the folder name check that paths reach the
  // encoders without a shell interpreting them.
  const QString Dir = Out.path() + S("/it's a \"dir\" $HOME; touch x/");
  ASSERT_TRUE(QDir().mkpath(Dir));
  // The working folder, and so the encoder's output, lies in an awkward folder too.
  TempPath = Temp.path() + S("/tmp \"q\" $(touch y); z/");
  ASSERT_TRUE(QDir().mkpath(TempPath));
  // Two sources with one name in different folders.
  const QString Source1 = Dir + S("same name;$(id).wav");
  const QString Source2 = Out.path() + S("/same name;$(id).wav");
  ASSERT_TRUE(WriteWave(Source1, 0.5, 44100, 2, 111));
  ASSERT_TRUE(WriteWave(Source2, 0.5, 44100, 2, 222));
  // A relative symbolic link must still name its target once the source is copied away.
  const QString Link = Dir + S("link.wav");
  // The link target is relative to Dir. It still names Source1 only while it is resolved from Dir.
  ASSERT_TRUE(QFile::link(S("same name;$(id).wav"), Link));
  TEncodeParams P = Params(TEncoderMode::emToMP3, {Source1, Source2, Link});
  P.JoinedFilename = Dir + S("out \"q\" $USER; rm -rf x `y`.mp3");
  QFile Old(P.JoinedFilename);
  ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
  Old.write("old");
  Old.close();
  const auto W = Join(P);
  EXPECT_EQ(W->ErrorList(), QStringList());
  EXPECT_TRUE(W->ResultWritten());
  // Three half-second sources: 1.5 seconds.
  EXPECT_NEAR(double(Decode(P.JoinedFilename).Length) / Bps, 1.5, 0.03);
  // No file named x appeared, so "touch x" and "rm -rf x" in the names were never run.
  EXPECT_FALSE(QFileInfo::exists(Out.path() + S("/x")));
  // Dir holds Source1, the link and the result, which replaced the old file in place; nothing else
  // was written there.
  EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::System).size(), 3);
  EXPECT_EQ(QDir(TempPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  // No file y appeared in the current folder or in Temp, so "$(touch y)" was never run.
  EXPECT_FALSE(QFileInfo::exists(S("y")) || QFileInfo::exists(Temp.path() + S("/y")));
}

TEST_F(JoinPipeline, ReplayGainRunsOnTheJoinedFile) {
  // Skipped, not failed, where the mp3gain tool is absent.
  if (QStandardPaths::findExecutable(S("mp3gain")).isEmpty())
    GTEST_SKIP() << "mp3gain not installed";
  TempPath = Temp.path() + S("/gain \"tmp\" $a;/");
  ASSERT_TRUE(QDir().mkpath(TempPath));
  TEncodeParams P = Params(TEncoderMode::emToMP3, {Fixture("a.wav"), Fixture("c.wav")});
  P.MP3EncodeParams.UseMP3Gain = true;
  P.MP3EncodeParams.UseMP3TrackGain = true;
  std::vector<TEncoderOperation> Phases;
  const auto W = Join(P, [&](TEncodeWaitThread &AW) { Phases.push_back(AW.EncoderOperation()); });
  ASSERT_FALSE(Phases.empty());
  // Normalizing must be the last phase reported, so the gain step follows the join.
  EXPECT_EQ(Phases.back(), TEncoderOperation::eoNormalizing);
  QFile F(P.JoinedFilename);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  // The tag text mp3gain writes must be in the joined file.
  EXPECT_TRUE(F.readAll().contains("MP3GAIN_MINMAX"));
}

} // namespace

namespace {

QByteArray Bytes(const QString &AFile) {
  QFile F(AFile);
  // A marker stands in for an unreadable file, so a missing file never compares equal to empty
  // content.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The output is refused before anything is encoded when it is a special file or one of the
// sources, however it is spelt.
TEST_F(JoinPipeline, TargetsThatAreRefusedBeforeEncoding) {
  const QString D = Out.path() + QLatin1Char('/');
  ASSERT_TRUE(WriteWave(D + S("src.wav"), 0.5, 44100, 2));
  const QByteArray Source = Bytes(D + S("src.wav"));
  // Builds one of each special target: a FIFO, a folder, a dangling link, a symbolic link and a
  // hard link to the source.
  ASSERT_EQ(::mkfifo(QFile::encodeName(D + S("fifo.wav")).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(D + S("folder.wav")));
  ASSERT_TRUE(QFile::link(D + S("nowhere/x.wav"), D + S("dangling.wav")));
  ASSERT_TRUE(QFile::link(D + S("src.wav"), D + S("link.wav")));
  ASSERT_EQ(::link(QFile::encodeName(D + S("src.wav")).constData(), QFile::encodeName(D + S("hard.wav")).constData()), 0);
  const QString Targets[] = {S("/dev/null"),       D + S("fifo.wav"),   D + S("folder.wav"),
                             D + S("dangling.wav"), D + S("src.wav"),    Out.path() + S("/./sub/../src.wav"),
                             D + S("link.wav"),     D + S("hard.wav")};
  ASSERT_TRUE(QDir().mkpath(D + S("sub")));
  for (const QString &Target : Targets) {
    SCOPED_TRACE(Target.toStdString());
    TEncodeParams P = Params(TEncoderMode::emToWAVE, {D + S("src.wav"), Fixture("a.wav")});
    P.JoinedFilename = Target;
    QString Error;
    // CheckTarget is called directly to get the expected message, which the full run must report
    // word for word.
    EXPECT_FALSE(TEncodeThread::CheckTarget(Target, {D + S("src.wav"), Fixture("a.wav")}, &Error));
    EXPECT_FALSE(Error.isEmpty());
    const auto W = Join(P);
    EXPECT_FALSE(W->ResultWritten());
    EXPECT_EQ(W->Outcome().ResultError, Error);
    for (const TJoinSourceResult &R : W->Outcome().Sources)
      EXPECT_EQ(R.State, TJoinSourceState::jsNotReached);
    ExpectTempEmpty();
  }
  struct stat St {};
  ASSERT_EQ(::stat("/dev/null", &St), 0);
  // /dev/null is still a character device, so no target was replaced by a regular file.
  EXPECT_TRUE(S_ISCHR(St.st_mode));
  // The source, which several targets alias, keeps its original bytes.
  EXPECT_EQ(Bytes(D + S("src.wav")), Source);
  QString Error;
  EXPECT_TRUE(TEncodeThread::CheckTarget(D + S("new.wav"), {D + S("src.wav")}, &Error)) << Error.toStdString();
  // An existing regular file that is not a source is an accepted target.
  EXPECT_TRUE(TEncodeThread::CheckTarget(Fixture("c.wav"), {D + S("src.wav")}, &Error)) << Error.toStdString();
}

// An encoder that dies, or never starts: an existing output stays as it was, nothing of the run
// stays behind, and the outcome says why there is no result.
TEST_F(JoinPipeline, OnlyACompleteResultReplacesTheTarget) {
  const QString Dying = Out.path() + S("/dying encoder");
  QFile Script(Dying);
  ASSERT_TRUE(Script.open(QIODevice::WriteOnly));
  // Reads 200000 bytes of input, then exits with status 3, so the encoder dies partway through the
  // run.
  Script.write("#!/bin/sh\nhead -c 200000 > /dev/null\nexit 3\n");
  Script.close();
  // Owner-only execute permission is enough for the test process to run the script.
  Script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const struct {
    QString Lame;
    const char *Cause;
  } Cases[] = {{Dying, "exit status 3"}, {Out.path() + S("/no-such-encoder"), "was not found"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Cause);
    TEncodeParams P = Params(TEncoderMode::emToMP3, {Fixture("long.wav"), Fixture("a.wav")});
    P.MP3EncodeParams.LameLocation = C.Lame;
    QFile Existing(P.JoinedFilename);
    ASSERT_TRUE(Existing.open(QIODevice::WriteOnly));
    Existing.write("previous result");
    Existing.close();
    const auto W = Join(P);
    EXPECT_FALSE(W->ResultWritten());
    EXPECT_TRUE(W->Outcome().ResultError.contains(QLatin1String(C.Cause))) << W->Outcome().ResultError.toStdString();
    EXPECT_EQ(W->Outcome().Joined(), 0);
    EXPECT_EQ(Bytes(P.JoinedFilename), QByteArray("previous result"));
    // Hidden files are counted too, so no hidden temporary file may stay next to the target.
    EXPECT_EQ(QDir(Out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // the script and the old result
    ExpectTempEmpty();
  }
}

// A source that ends before the length it had when it was opened (here it is cut while the
// join reads it) is reported as cut short; what was read of it stays in the result.
TEST_F(JoinPipeline, SourceCutWhileItIsReadIsReportedCutShort) {
  const QString Victim = Out.path() + S("/victim.wav");
  ASSERT_TRUE(QFile::copy(Fixture("long.wav"), Victim));
  const TEncodeParams P = Params(TEncoderMode::emToWAVE, {Fixture("a.wav"), Victim, Fixture("c.wav")});
  bool Cut = false;
  const auto W = Join(P, [&](TEncodeWaitThread &AW) {
    // Triggered once, while the second source (index 1) is at least 20% read.
    if (!Cut && AW.CurrentFile() == 1 && AW.Percent() >= 20) {
      Cut = QFile::resize(Victim, 44 + Bps); // one second of its three is left
    }
  });
  ASSERT_TRUE(Cut);
  const TJoinOutcome &O = W->Outcome();
  EXPECT_TRUE(O.ResultWritten);
  ASSERT_EQ(O.Sources.size(), 3u);
  EXPECT_EQ(O.Sources[1].State, TJoinSourceState::jsCutShort);
  EXPECT_TRUE(O.Sources[1].Reason.startsWith(S("cut short: decoding stopped part way (00:0"))) << O.Sources[1].Reason.toStdString();
  EXPECT_TRUE(O.Sources[1].Reason.endsWith(S(" of 00:03 joined)"))) << O.Sources[1].Reason.toStdString();
  // The length known at open: three seconds of 44100 frames.
  EXPECT_EQ(O.Sources[1].ExpectedFrames, 3 * 44100);
  EXPECT_LT(O.Sources[1].Frames, 3 * 44100);
  EXPECT_EQ(O.Joined(), 2);
  // A cut-short source is not marked modified, even though its frames are in the result.
  EXPECT_FALSE(W->ResultList().Modified(1));
  // Silence is 0, so the length is the two full one-second sources plus the frames read from the
  // cut one, at 4 bytes per frame.
  EXPECT_EQ(Decode(P.JoinedFilename).Length, (2 * 44100 + O.Sources[1].Frames) * 4);
  ExpectTempEmpty();
}

// Settings the WMA writer cannot encode (5.1 from an older options file, say) give no result,
// and the outcome says why instead of nothing at all.
TEST_F(JoinPipeline, WMASettingsTheWriterCannotEncodeSayWhy) {
  TEncodeParams P = Params(TEncoderMode::emToWMA, {Fixture("a.wav"), Fixture("c.wav")});
  // A channel count the WMA writer refuses.
  P.WMAEncodeParams.Channels = 6;
  const auto W = Join(P);
  EXPECT_FALSE(W->ResultWritten());
  EXPECT_TRUE(W->Outcome().ResultError.contains(S("cannot encode 6 channels"))) << W->Outcome().ResultError.toStdString();
  EXPECT_FALSE(QFileInfo::exists(P.JoinedFilename));
  ExpectTempEmpty();
}

namespace {

// A small file system of its own; needs the right to mount.
class TScratchMount {
public:
  // Creates the folder and mounts a tmpfs there with AOptions. Success is recorded from mount's
  // exit code.
  TScratchMount(const QString &ADir, const QString &AOptions) : FDir(ADir) {
    QDir().mkpath(ADir);
    FMounted = QProcess::execute(S("mount"), {S("-t"), S("tmpfs"), S("-o"), AOptions, S("tmpfs"), ADir}) == 0;
  }
  ~TScratchMount() {
    // Unmounts only what this object mounted.
    if (FMounted)
      QProcess::execute(S("umount"), {FDir});
  }
  bool Mounted() const { return FMounted; }

private:
  QString FDir;
  bool FMounted = false;
};

} // namespace

// A full volume, where the result goes or where the join works: no result, the old one stays,
// and no temporary file is left to fill it.
TEST_F(JoinPipeline, FullVolumesLeaveTheOldResultAndNoTemporaryFile) {
  // 256 KiB = 262144 bytes. The four seconds of long.wav and a.wav need 4 × 176400 = 705600 bytes,
  // so either volume fills during the run.
  TScratchMount Small(Out.path() + S("/small"), S("size=256k"));
  TScratchMount SmallTemp(Temp.path() + S("/small"), S("size=256k"));
  if (!Small.Mounted() || !SmallTemp.Mounted())
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const struct {
    const char *Where;
    QString Target;
    QString TempPath;
  } Cases[] = {{"target", Out.path() + S("/small/joined.wav"), Temp.path() + S("/")},
               {"working folder", Out.path() + S("/joined.wav"), Temp.path() + S("/small/")}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Where);
    QFile Old(C.Target);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
    Old.write("previous result");
    Old.close();
    TEncodeParams P = Params(TEncoderMode::emToWAVE, {Fixture("long.wav"), Fixture("a.wav")});
    P.JoinedFilename = C.Target;
    // Read by Join for the run's working folder.
    TempPath = C.TempPath;
    const auto W = Join(P);
    EXPECT_FALSE(W->ResultWritten());
    EXPECT_FALSE(W->Outcome().ResultError.isEmpty());
    EXPECT_TRUE(Bytes(C.Target) == QByteArray("previous result"));
    // Only the old result is left in the target's folder; no partial or temporary file remains.
    EXPECT_EQ(QDir(QFileInfo(C.Target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{S("joined.wav")});
    EXPECT_EQ(QDir(C.TempPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              C.TempPath.endsWith(S("small/")) ? QStringList() : QStringList{S("small")});
  }
}
