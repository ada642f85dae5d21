// Joins of AAC sources without re-encoding, checked by programs nobody here wrote.
#include "AudioFixtures.h"
#include "JoinRun.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using JoinRun::RunTool;
using JoinRun::TRun;

QString S(const char *AText) { return QString::fromUtf8(AText); }

class AACCopyJoin : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *Tool : {"ffmpeg", "ffprobe"})
      if (QStandardPaths::findExecutable(S(Tool)).isEmpty())
        GTEST_SKIP() << Tool << " is not installed";
    ASSERT_TRUE(Home.isValid() && Work.isValid() && Temp.isValid());
    Make(S("a.m4a"), 2.0, 44100, 2);
    Make(S("b.aac"), 1.3, 44100, 2);
    Make(S("c.m4a"), 0.7, 44100, 2);
    Make(S("r48.m4a"), 1.0, 48000, 2);
    Make(S("m.m4a"), 1.0, 44100, 1);
  }

  void Make(const QString &AName, double ASeconds, int ARate, int AChannels) {
    const TRun R = RunTool(S("ffmpeg"),
                           {S("-nostdin"), S("-v"), S("error"), S("-f"), S("lavfi"), S("-i"),
                            S("sine=frequency=440:sample_rate=%1:duration=%2").arg(ARate).arg(ASeconds), S("-ac"),
                            QString::number(AChannels), S("-c:a"), S("aac"), S("-b:a"), S("96k"), AName},
                           Work.path());
    ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  }

  TRun Join(const QStringList &AArgs) { return JoinRun::Join(Home.path(), Work.path(), Temp.path(), AArgs); }

  // The file as ffmpeg decodes it: 16-bit stereo frames.
  QByteArray Decode(const QString &AFile, QString *AErrors = nullptr) {
    const TRun R =
        RunTool(S("ffmpeg"),
                {S("-nostdin"), S("-v"), S("error"), S("-i"), AFile, S("-f"), S("s16le"), S("-ac"), S("2"), S("-")},
                Work.path());
    if (AErrors)
      *AErrors = R.Err;
    return R.Exit == 0 ? R.Bytes : QByteArray();
  }
  qint64 Samples(const QString &AFile) { return Decode(AFile).size() / 4; }

  // What ffprobe prints of AEntries, one value a line.
  QStringList Probe(const QString &AFile, const QString &AEntries) {
    return RunTool(S("ffprobe"),
                   {S("-v"), S("error"), S("-show_entries"), AEntries, S("-of"), S("default=nw=1:nk=1"), AFile},
                   Work.path())
        .Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // splicewell-cli AArgs in the same home as the joins.
  TRun Cli(const QStringList &AArgs) {
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(S("HOME"), Home.path());
    Env.insert(S("XDG_DATA_HOME"), Home.filePath(S("data")));
    Env.insert(S("XDG_CONFIG_HOME"), Home.filePath(S("config")));
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(Work.path());
    P.start(QCoreApplication::applicationDirPath() + S("/splicewell-cli"), AArgs);
    return JoinRun::Finish(P);
  }

  QString P(const char *AName) { return Work.filePath(S(AName)); }

  QTemporaryDir Home, Work, Temp;
};

// The largest difference between two 16-bit sample streams over [AFrom, ATo) frames.
int LargestDifference(const QByteArray &A, const QByteArray &B, qint64 AFrom, qint64 ATo) {
  int Largest = 0;
  for (qint64 I = std::max<qint64>(0, AFrom) * 2; I < ATo * 2 && (I + 1) * 2 <= std::min(A.size(), B.size()); ++I)
    Largest = std::max(Largest, std::abs(qFromLittleEndian<qint16>(A.constData() + I * 2) -
                                         qFromLittleEndian<qint16>(B.constData() + I * 2)));
  return Largest;
}

TEST_F(AACCopyJoin, EverySourcePlaysAsLongAsAloneAndJoinsTheNextWithoutAGlitch) {
  const TRun R = Join({S("--format"), S("m4a-copy"), S("--chapters"), S("--title"), S("Book"), S("-o"), S("book.m4b"),
                       S("a.m4a"), S("b.aac"), S("c.m4a")});
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString() << R.Out.toStdString();
  EXPECT_TRUE(R.Out.contains(S("3 of 3 files joined"))) << R.Out.toStdString();
  QString Errors;
  const QByteArray Joined = Decode(P("book.m4b"), &Errors);
  EXPECT_EQ(Errors, QString());
  QByteArray Alone;
  std::vector<qint64> Joins;
  for (const char *Source : {"a.m4a", "b.aac", "c.m4a"}) {
    Alone += Decode(P(Source));
    Joins.push_back(Alone.size() / 4);
  }
  Joins.pop_back();
  // One edit per source leaves out its priming and what lies past its end: ffmpeg decodes the
  // join as long as the sources alone (equal with ffmpeg 5.1; a frame per join is allowed).
  EXPECT_LE(std::abs(Joined.size() / 4 - Alone.size() / 4), 1024 * qint64(Joins.size()))
      << Joined.size() / 4 << " " << Alone.size() / 4;
  // Around each join the decoded join is the sources decoded alone: the next source's priming
  // frame still reaches the decoder, so its first frame decodes as it does alone. Measured: 17
  // of a sine at -18 dBFS (about 4100); a source started one frame off differs by thousands.
  for (const qint64 At : Joins)
    EXPECT_LE(LargestDifference(Joined, Alone, At - 4096, At + 4096), 64) << "join at " << At;

  QFile F(P("book.m4b"));
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  const QByteArray Bytes = F.readAll();
  EXPECT_EQ(Bytes.count("elst"), 1);
  EXPECT_EQ(Bytes.mid(8, 4), QByteArray("M4B "));
  // The sources' own lengths: an M4A's from its edit list, an ADTS file's all it decodes to.
  const double A = Probe(P("a.m4a"), S("format=duration")).value(0).toDouble();
  const double B = double(Samples(P("b.aac"))) / 44100;
  const double C = Probe(P("c.m4a"), S("format=duration")).value(0).toDouble();
  ASSERT_NEAR(A, 2.0, 0.001);
  ASSERT_NEAR(C, 0.7, 0.001);
  const QStringList Format = Probe(P("book.m4b"), S("format=duration:format_tags=title"));
  ASSERT_EQ(Format.size(), 2) << Format.join(S("|")).toStdString();
  EXPECT_NEAR(Format[0].toDouble(), A + B + C, 0.003);
  EXPECT_EQ(Format[1], S("Book"));
  if (!QStandardPaths::findExecutable(S("mediainfo")).isEmpty()) {
    const TRun Info = RunTool(S("mediainfo"), {S("--Inform=General;%Duration%"), P("book.m4b")}, Work.path());
    EXPECT_NEAR(Info.Out.trimmed().toDouble(), (A + B + C) * 1000, 3) << Info.Out.toStdString();
  }
  // The chapters start where the sources do.
  const QStringList Starts = Probe(P("book.m4b"), S("chapter=start_time"));
  ASSERT_EQ(Starts.size(), 3) << Starts.join(S("|")).toStdString();
  EXPECT_NEAR(Starts[0].toDouble(), 0, 0.001);
  EXPECT_NEAR(Starts[1].toDouble(), A, 0.001);
  EXPECT_NEAR(Starts[2].toDouble(), A + B, 0.001);
}

TEST_F(AACCopyJoin, TheEditListSurvivesATagWrite) {
  // An ADTS source first: the writer's movie has no edit list of its own to replace. And a
  // fragmented MP4 source, whose samples the demuxer learns fragment by fragment (the ones in its
  // index are read in runs, the rest packet by packet).
  const TRun Frag =
      RunTool(S("ffmpeg"),
              {S("-nostdin"), S("-v"), S("error"), S("-i"), S("c.m4a"), S("-c"), S("copy"), S("-movflags"),
               S("frag_keyframe+empty_moov+default_base_moof"), S("-frag_duration"), S("200000"), S("f.m4a")},
              Work.path());
  ASSERT_EQ(Frag.Exit, 0) << Frag.Err.toStdString();
  ASSERT_EQ(Join({S("--format"), S("m4a-copy"), S("-o"), S("x.m4a"), S("b.aac"), S("f.m4a"), S("a.m4a")}).Exit, 0);
  const QByteArray Before = Decode(P("x.m4a"));
  EXPECT_EQ(Before.size() / 4, Samples(P("b.aac")) + Samples(P("f.m4a")) + Samples(P("a.m4a")));
  const TRun Tag = Cli({S("tag"), S("x.m4a"), S("--title"), S("A title long enough to make the tag grow")});
  ASSERT_EQ(Tag.Exit, 0) << Tag.Err.toStdString();
  EXPECT_EQ(Probe(P("x.m4a"), S("format_tags=title")), QStringList{S("A title long enough to make the tag grow")});
  EXPECT_TRUE(Decode(P("x.m4a")) == Before);
}

TEST_F(AACCopyJoin, AJoinedBookJoinsAgainAndPlaysAsItDidAlone) {
  // A book made by a join carries an edit per part and a chapter track: its samples are taken as
  // they are and its own edits carried over, so it plays in the new join as it plays alone.
  ASSERT_EQ(Join({S("--format"), S("m4a-copy"), S("--chapters"), S("-o"), S("ab.m4b"), S("a.m4a"), S("b.aac")}).Exit,
            0);
  const TRun R = Join({S("--format"), S("m4a-copy"), S("--chapters"), S("-o"), S("abc.m4b"), S("ab.m4b"), S("c.m4a")});
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString() << R.Out.toStdString();
  QString Errors;
  const QByteArray Joined = Decode(P("abc.m4b"), &Errors);
  EXPECT_EQ(Errors, QString());
  const QByteArray Alone = Decode(P("ab.m4b")) + Decode(P("c.m4a"));
  EXPECT_EQ(Joined.size(), Alone.size());
  EXPECT_LE(LargestDifference(Joined, Alone, 0, Alone.size() / 4), 64);
  EXPECT_EQ(Probe(P("abc.m4b"), S("chapter=start_time")).size(), 3);
}

TEST_F(AACCopyJoin, SourcesThatDoNotQualifyAreNamed) {
  struct TCase {
    QStringList Args;
    const char *Expected;
  };
  const TCase Cases[] = {
      {{S("a.m4a"), S("r48.m4a")}, "r48.m4a differs from "},
      {{S("a.m4a"), S("m.m4a")}, "1 channel(s), not 2"},
      {{S("a.m4a"), S("x.wav")}, "x.wav is not AAC audio"},
      {{S("--silence"), S("1"), S("a.m4a"), S("c.m4a")}, "silence between sources cannot be put into AAC"},
  };
  ASSERT_TRUE(WriteWave(P("x.wav"), 0.5, 44100, 2));
  for (const TCase &C : Cases) {
    const TRun R = Join(QStringList{S("--format"), S("m4a-copy"), S("-o"), S("x.m4a")} + C.Args);
    EXPECT_EQ(R.Exit, 2) << C.Expected;
    EXPECT_TRUE(R.Err.contains(S(C.Expected))) << R.Err.toStdString();
    EXPECT_FALSE(QFile::exists(P("x.m4a")));
  }
}

} // namespace
