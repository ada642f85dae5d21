// Joins of AAC sources without re-encoding, checked by programs nobody here wrote.
#include "AudioFixtures.h"
#include "JoinRun.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

  qint64 Samples(const QString &AFile, QString *AErrors = nullptr) {
    const TRun R =
        RunTool(S("ffmpeg"),
                {S("-nostdin"), S("-v"), S("error"), S("-i"), AFile, S("-f"), S("s16le"), S("-ac"), S("2"), S("-")},
                Work.path());
    if (AErrors)
      *AErrors = R.Err;
    return R.Exit == 0 ? R.Bytes.size() / 4 : -1;
  }

  QString P(const char *AName) { return Work.filePath(S(AName)); }

  QTemporaryDir Home, Work, Temp;
};

TEST_F(AACCopyJoin, PacketsOfM4AAndADTSSourcesGoIntoOneM4BWithOneEditList) {
  const TRun R = Join({S("--format"), S("m4a-copy"), S("--title"), S("Book"), S("-o"), S("book.m4b"), S("a.m4a"),
                       S("b.aac"), S("c.m4a")});
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString() << R.Out.toStdString();
  EXPECT_TRUE(R.Out.contains(S("3 of 3 files joined"))) << R.Out.toStdString();
  QString Errors;
  const qint64 Joined = Samples(P("book.m4b"), &Errors);
  EXPECT_EQ(Errors, QString());
  const qint64 Sum = Samples(P("a.m4a")) + Samples(P("b.aac")) + Samples(P("c.m4a"));
  // Each join keeps the priming of the source after it and the padding of the one before it:
  // less than two AAC frames.
  EXPECT_GE(Joined, Sum);
  EXPECT_LE(Joined, Sum + 2 * 2048) << Joined - Sum;

  QFile F(P("book.m4b"));
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  const QByteArray Bytes = F.readAll();
  EXPECT_EQ(Bytes.count("elst"), 1);
  EXPECT_EQ(Bytes.mid(8, 4), QByteArray("M4B "));
  // The first source's priming is in the edit list: the result starts with its first sample.
  const TRun Probe = RunTool(S("ffprobe"),
                             {S("-v"), S("error"), S("-show_entries"), S("format=duration:format_tags=title"), S("-of"),
                              S("default=nw=1:nk=1"), P("book.m4b")},
                             Work.path());
  const QStringList Lines = Probe.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(Lines.size(), 2) << Probe.Out.toStdString();
  EXPECT_NEAR(Lines[0].toDouble(), double(Joined) / 44100, 0.05);
  EXPECT_EQ(Lines[1], S("Book"));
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
