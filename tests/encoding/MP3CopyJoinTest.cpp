// Joins of MPEG audio without re-encoding, checked by programs nobody here wrote.
#include "AudioFixtures.h"
#include "JoinRun.h"
#include "MP3FrameCopyUnit.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using JoinRun::RunTool;
using JoinRun::TRun;

QString S(const char *AText) { return QString::fromUtf8(AText); }

class MP3CopyJoin : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *Tool : {"lame", "ffmpeg", "ffprobe"})
      if (QStandardPaths::findExecutable(S(Tool)).isEmpty())
        GTEST_SKIP() << Tool << " is not installed";
    ASSERT_TRUE(Home.isValid() && Work.isValid() && Temp.isValid());
    ASSERT_TRUE(WriteWave(Work.filePath(S("a.wav")), 2.0, 44100, 2));
    ASSERT_TRUE(WriteWave(Work.filePath(S("b.wav")), 1.3, 44100, 2));
    ASSERT_TRUE(WriteWave(Work.filePath(S("c.wav")), 0.7, 44100, 2));
    ASSERT_TRUE(WriteWave(Work.filePath(S("m.wav")), 1.0, 44100, 1));
    ASSERT_TRUE(WriteWave(Work.filePath(S("r48.wav")), 1.0, 48000, 2));
    Lame({S("-V"), S("4")}, S("a.wav"), S("a.mp3"));
    Lame({S("-V"), S("2")}, S("b.wav"), S("b.mp3"));
    Lame({S("-b"), S("128")}, S("c.wav"), S("c.mp3"));
    Lame({S("-b"), S("64")}, S("m.wav"), S("m.mp3"));
    Lame({S("-V"), S("4")}, S("r48.wav"), S("r48.mp3"));
  }

  void Lame(const QStringList &ASwitches, const QString &AIn, const QString &AOut) {
    const TRun R = RunTool(S("lame"), QStringList{S("--quiet")} + ASwitches + QStringList{AIn, AOut}, Work.path());
    ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  }

  TRun Join(const QStringList &AArgs) { return JoinRun::Join(Home.path(), Work.path(), Temp.path(), AArgs); }

  // Sample frames ffmpeg decodes from AFile, and what it complained about on the way.
  qint64 FFmpegSamples(const QString &AFile, QString *AErrors = nullptr) {
    QProcess P;
    P.setWorkingDirectory(Work.path());
    P.start(S("ffmpeg"),
            {S("-nostdin"), S("-v"), S("error"), S("-i"), AFile, S("-f"), S("s16le"), S("-ac"), S("2"), S("-")});
    if (!P.waitForFinished(120000))
      return -1;
    if (AErrors)
      *AErrors = QString::fromUtf8(P.readAllStandardError());
    return P.exitCode() == 0 ? P.readAllStandardOutput().size() / 4 : -1;
  }

  QByteArray Pcm(const QString &AFile) {
    QProcess Dec;
    Dec.start(S("ffmpeg"), {S("-nostdin"), S("-v"), S("error"), S("-i"), AFile, S("-f"), S("s16le"), S("-")});
    return Dec.waitForFinished(60000) ? Dec.readAllStandardOutput() : QByteArray();
  }

  double ProbeSeconds(const QString &AFile) {
    const TRun R = RunTool(
        S("ffprobe"),
        {S("-v"), S("error"), S("-show_entries"), S("format=duration"), S("-of"), S("default=nw=1:nk=1"), AFile},
        Work.path());
    return R.Out.trimmed().toDouble();
  }

  QString P(const char *AName) { return Work.filePath(S(AName)); }

  QTemporaryDir Home, Work, Temp;
};

TEST_F(MP3CopyJoin, FramesCopiedBehindANewXingFrameDecodeCleanly) {
  const TRun R = Join({S("--format"), S("mp3-copy"), S("--title"), S("AB"), S("-o"), S("ab.mp3"), S("a.mp3"),
                       S("b.mp3"), S("a.mp3"), S("c.mp3")});
  // a.mp3 twice is one entry; three sources.
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString() << R.Out.toStdString();
  EXPECT_TRUE(R.Out.contains(S("3 of 3 files joined"))) << R.Out.toStdString();

  QString Errors;
  const qint64 Joined = FFmpegSamples(P("ab.mp3"), &Errors);
  EXPECT_EQ(Errors, QString());
  const qint64 Sum = FFmpegSamples(P("a.mp3")) + FFmpegSamples(P("b.mp3")) + FFmpegSamples(P("c.mp3"));
  // No encoder padding or delay at the joins: each next source starts less than a frame before
  // the one in front of it ends (the two crossfade there).
  EXPECT_LE(Joined, Sum);
  EXPECT_GT(Joined, Sum - 2 * 1152) << Sum - Joined;

  // The Xing frame counts what is there: ffprobe and mediainfo give the duration within the
  // encoder delay and padding (ffprobe counts whole frames, as it does for each source).
  EXPECT_NEAR(ProbeSeconds(P("ab.mp3")), double(Joined) / 44100, 0.06);
  if (!QStandardPaths::findExecutable(S("mediainfo")).isEmpty()) {
    const TRun M = RunTool(S("mediainfo"), {S("--Inform=Audio;%Duration%"), P("ab.mp3")}, Work.path());
    EXPECT_NEAR(M.Out.trimmed().toDouble() / 1000, double(Joined) / 44100, 0.05) << M.Out.toStdString();
  }
  if (!QStandardPaths::findExecutable(S("mp3val")).isEmpty()) {
    const TRun V = RunTool(S("mp3val"), {P("ab.mp3")}, Work.path());
    EXPECT_FALSE(V.Out.contains(S("WARNING")) || V.Out.contains(S("ERROR"))) << V.Out.toStdString();
  }
}

TEST_F(MP3CopyJoin, SeamsAreEncodedAgainAndTheFramesAfterThemDecodeAsTheyDoAlone) {
  // Noise under a tone, different in each source, so that each one's place in the join is
  // found without doubt; VBR and CBR, so that the bit reservoir is in use at each seam.
  const struct {
    const char *Name;
    double Seconds;
    const char *Quality[2];
  } Sources[] = {{"x", 2.0, {"-V", "4"}}, {"y", 1.3, {"-V", "0"}}, {"z", 0.9, {"-b", "128"}}};
  QStringList Mp3s;
  std::vector<std::vector<qint16>> Alone;
  int Seed = 0;
  for (const auto &Src : Sources) {
    ++Seed;
    const QString Wav = S(Src.Name) + S(".wav"), Mp3 = S(Src.Name) + S(".mp3");
    const TRun Make = RunTool(
        S("ffmpeg"),
        {S("-nostdin"), S("-v"), S("error"), S("-f"), S("lavfi"), S("-i"),
         S("sine=frequency=%1:sample_rate=44100:duration=%2").arg(300 * Seed).arg(Src.Seconds), S("-f"), S("lavfi"),
         S("-i"), S("anoisesrc=seed=%1:amplitude=0.2:sample_rate=44100:duration=%2").arg(Seed).arg(Src.Seconds),
         S("-filter_complex"), S("amix=inputs=2"), S("-ac"), S("2"), Wav},
        Work.path());
    ASSERT_EQ(Make.Exit, 0) << Make.Err.toStdString();
    Lame({S(Src.Quality[0]), S(Src.Quality[1])}, Wav, Mp3);
    Mp3s << Mp3;
    const QByteArray Pcm16 = Pcm(P(Src.Name) + S(".mp3"));
    Alone.emplace_back(reinterpret_cast<const qint16 *>(Pcm16.constData()),
                       reinterpret_cast<const qint16 *>(Pcm16.constData()) + Pcm16.size() / 2);
  }
  const TRun R = Join(QStringList{S("--format"), S("mp3-copy"), S("-o"), S("xyz.mp3")} + Mp3s);
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  QString Errors;
  EXPECT_GT(FFmpegSamples(P("xyz.mp3"), &Errors), 0);
  EXPECT_EQ(Errors, QString());
  const QByteArray JoinedPcm = Pcm(P("xyz.mp3"));
  const auto *J = reinterpret_cast<const qint16 *>(JoinedPcm.constData());
  const qint64 JoinedFrames = JoinedPcm.size() / 4;

  // Left channel, sample I of source K placed at AAt in the join.
  const auto Diff = [&](size_t K, qint64 AAt, qint64 I) {
    return std::abs(int(J[2 * (AAt + I)]) - int(Alone[K][size_t(2 * I)]));
  };
  qint64 At = 0; // where the source starts in the join
  for (size_t K = 0; K < Alone.size(); ++K) {
    const qint64 Length = qint64(Alone[K].size()) / 2;
    if (K > 0) {
      // Less than a frame before the end of the one in front of it: where it matches best.
      qint64 Best = -1, BestError = -1;
      for (qint64 Candidate = At - 1151; Candidate <= At; ++Candidate) {
        qint64 Error = 0;
        for (qint64 I = 10000; I < 12000 && Candidate + I < JoinedFrames; ++I)
          Error += Diff(K, Candidate, I);
        if (BestError < 0 || Error < BestError)
          Best = Candidate, BestError = Error;
      }
      At = Best;
    }
    ASSERT_LE(At + Length, JoinedFrames + 1152);
    // Between the seams the frames are the source's own: they decode to the same samples,
    // the first ones after a seam too (their bit reservoir came along).
    const qint64 From = K > 0 ? 3 * 1152 : 0;
    const qint64 To = K + 1 < Alone.size() ? Length - 4 * 1152 : Length;
    int Worst = 0;
    for (qint64 I = From; I < To; ++I)
      Worst = std::max(Worst, Diff(K, At, I));
    EXPECT_EQ(Worst, 0) << "source " << K;
    // In the seams, encoded again: close to the source, not noise (outside the crossfade).
    if (K + 1 < Alone.size()) {
      double Signal = 0, Noise = 0;
      for (qint64 I = Length - 3 * 1152; I < Length - 1152; ++I) {
        Signal += double(Alone[K][size_t(2 * I)]) * Alone[K][size_t(2 * I)];
        Noise += double(Diff(K, At, I)) * Diff(K, At, I);
      }
      EXPECT_GT(10 * std::log10(Signal / std::max(1.0, Noise)), 15.0) << "seam after source " << K;
    }
    At += Length;
  }
}

TEST_F(MP3CopyJoin, LayerIIFramesAreCopiedWithoutAXingFrame) {
  for (const char *Name : {"a.mp2", "b.mp2"}) {
    const TRun R =
        RunTool(S("ffmpeg"),
                {S("-nostdin"), S("-v"), S("error"), S("-i"), QString::fromLatin1(Name).replace(S(".mp2"), S(".wav")),
                 S("-c:a"), S("mp2"), S("-b:a"), S("192k"), QString::fromLatin1(Name)},
                Work.path());
    ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  }
  const TRun R =
      Join({S("--format"), S("mp3-copy"), S("--silence"), S("1"), S("-o"), S("ab.mp2"), S("a.mp2"), S("b.mp2")});
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  QString Errors;
  const qint64 Joined = FFmpegSamples(P("ab.mp2"), &Errors);
  EXPECT_EQ(Errors, QString());
  // Nothing but the frames: no Xing frame to be heard as a burst at the start.
  const qint64 Silence = qint64(std::llround(44100.0 / 1152)) * 1152;
  EXPECT_EQ(Joined, FFmpegSamples(P("a.mp2")) + FFmpegSamples(P("b.mp2")) + Silence);
  QFile F(P("ab.mp2"));
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  EXPECT_FALSE(F.readAll().contains("Info"));
}

TEST_F(MP3CopyJoin, SourcesThatDoNotQualifyAreNamedWithTheDifference) {
  struct TCase {
    QStringList Sources;
    const char *Expected;
  };
  const TCase Cases[] = {
      {{S("a.mp3"), S("r48.mp3")}, "r48.mp3 differs from "},
      {{S("a.mp3"), S("m.mp3")}, "m.mp3 differs from "},
      {{S("a.mp3"), S("a.wav")}, "a.wav is not MPEG audio"},
  };
  for (const TCase &C : Cases) {
    const TRun R = Join(QStringList{S("--format"), S("mp3-copy"), S("-o"), S("x.mp3")} + C.Sources);
    EXPECT_EQ(R.Exit, 2) << C.Expected;
    EXPECT_TRUE(R.Err.contains(S("cannot be joined without re-encoding"))) << R.Err.toStdString();
    EXPECT_TRUE(R.Err.contains(S(C.Expected))) << R.Err.toStdString();
    EXPECT_FALSE(QFile::exists(P("x.mp3")));
  }
  const TRun Rate = Join({S("--format"), S("mp3-copy"), S("-o"), S("x.mp3"), S("a.mp3"), S("r48.mp3")});
  EXPECT_TRUE(Rate.Err.contains(S("48000 Hz, not 44100 Hz"))) << Rate.Err.toStdString();
  const TRun Mono = Join({S("--format"), S("mp3-copy"), S("-o"), S("x.mp3"), S("a.mp3"), S("m.mp3")});
  EXPECT_TRUE(Mono.Err.contains(S("1 channel(s), not 2"))) << Mono.Err.toStdString();
}

TEST_F(MP3CopyJoin, SilenceIsSilentFramesAndTheCueSheetMarksFrameBoundaries) {
  const TRun R = Join({S("--format"), S("mp3-copy"), S("--silence"), S("1"), S("--cue"), S("--analyse"), S("--title"),
                       S("Joined"), S("-o"), S("s.mp3"), S("c.mp3"), S("c.mp3"), S("b.mp3")});
  // The same path twice is one source: c then b, one second apart.
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString() << R.Out.toStdString();
  EXPECT_TRUE(R.Out.contains(S("no errors"))) << R.Out.toStdString();
  QString Errors;
  const qint64 Joined = FFmpegSamples(P("s.mp3"), &Errors);
  EXPECT_EQ(Errors, QString());
  const qint64 Sum = FFmpegSamples(P("c.mp3")) + FFmpegSamples(P("b.mp3"));
  // One second of silence, to within half a frame (the next source's frames stay on frame
  // boundaries).
  const qint64 Silence = 44100;
  EXPECT_NEAR(double(Joined), double(Sum + Silence), 576.0);

  QFile Cue(P("s.cue"));
  ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
  const QString Sheet = QString::fromUtf8(Cue.readAll());
  EXPECT_TRUE(Sheet.contains(S("FILE \"s.mp3\" MP3"))) << Sheet.toStdString();
  // Track 2 starts where b's audio starts, after one second of silence.
  const QRegularExpression Index2(S("TRACK 02 AUDIO[\\s\\S]*INDEX 01 (\\d\\d):(\\d\\d):(\\d\\d)"));
  const auto M = Index2.match(Sheet);
  ASSERT_TRUE(M.hasMatch()) << Sheet.toStdString();
  const double Start = M.captured(1).toInt() * 60 + M.captured(2).toInt() + M.captured(3).toInt() / 75.0;
  const double CSeconds = double(FFmpegSamples(P("c.mp3"))) / 44100;
  EXPECT_NEAR(Start, CSeconds + double(Silence) / 44100, 0.03) << Sheet.toStdString();

  // Tagged like any MP3 result.
  const TRun Probe = RunTool(
      S("ffprobe"),
      {S("-v"), S("error"), S("-show_entries"), S("format_tags=title"), S("-of"), S("default=nw=1:nk=1"), P("s.mp3")},
      Work.path());
  EXPECT_EQ(Probe.Out.trimmed(), S("Joined"));
}

TEST_F(MP3CopyJoin, AFirstFramePointingIntoMissingBytesIsCopiedAsSilenceNotNoise) {
  // A stream cut between frames: its first frames' bit reservoir points back into frames
  // that are not in the file, so copied behind another source they would decode that
  // source's bytes as their own.
  Lame({S("-V"), S("0")}, S("b.wav"), S("full.mp3"));
  const TRun Cut = RunTool(S("ffmpeg"),
                           {S("-nostdin"), S("-v"), S("error"), S("-ss"), S("0.5"), S("-i"), S("full.mp3"), S("-c"),
                            S("copy"), S("-write_xing"), S("0"), S("-id3v2_version"), S("0"), S("cut.mp3")},
                           Work.path());
  ASSERT_EQ(Cut.Exit, 0) << Cut.Err.toStdString();
  TMP3CopyFormat Format;
  ASSERT_TRUE(TMP3FrameCopy::ReadFormat(P("cut.mp3"), Format, nullptr));
  TMP3CopySource Scan;
  ASSERT_TRUE(TMP3FrameCopy::ScanSource(P("cut.mp3"), Format, Scan, nullptr));
  ASSERT_GT(Scan.SilencedFrames, 0) << "the cut did not fall inside the bit reservoir";
  EXPECT_LT(Scan.SilencedFrames, 4);

  const TRun R = Join({S("--format"), S("mp3-copy"), S("-o"), S("j.mp3"), S("a.mp3"), S("cut.mp3")});
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  QString Errors;
  EXPECT_GT(FFmpegSamples(P("j.mp3"), &Errors), 0);
  EXPECT_EQ(Errors, QString());
  // No glitch: past the seam (its first frame, encoded again behind a.mp3's end) the cut
  // source plays in the join as it plays alone, where a decoder cannot decode its first frames
  // either (copied as they are, they would decode the bytes of the source in front of them).
  const QByteArray Joined = Pcm(P("j.mp3"));
  const QByteArray Alone = Pcm(P("cut.mp3"));
  ASSERT_GT(Alone.size(), 0);
  ASSERT_GE(Joined.size(), Alone.size());
  const auto *J = reinterpret_cast<const qint16 *>(Joined.constData() + Joined.size() - Alone.size());
  const auto *A = reinterpret_cast<const qint16 *>(Alone.constData());
  int Worst = 0;
  for (qsizetype I = 2 * 1152 * 2; I < Alone.size() / 2; ++I)
    Worst = std::max(Worst, std::abs(int(J[I]) - int(A[I])));
  EXPECT_LE(Worst, 2);
}

} // namespace
