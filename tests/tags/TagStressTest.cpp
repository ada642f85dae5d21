#include "CliRun.h"
#include "QtPrinters.h"
#include "TagFileFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace TagFiles;

// Stress tests of the tag command against a file being written: a kill at any moment, and two
// writers at once. The test run does a few rounds on a small file; a developer runs the long
// form with, for example,
//   SW_STRESS_ROUNDS=200 SW_STRESS_MB=216 build/bin/cli_tag_tests --gtest_filter='TagStress.*'
namespace {

int EnvNumber(const char *AName, int ADefault) {
  bool Ok = false;
  const int V = qEnvironmentVariableIntValue(AName, &Ok);
  return Ok && V > 0 ? V : ADefault;
}

int Rounds() { return EnvNumber("SW_STRESS_ROUNDS", 4); }

struct TState {
  bool Readable = false;
  QString Title, Artist;
  QByteArray AudioHash;
};

TState StateOf(const QString &AFile) {
  TState S;
  TPMKAudioFile F;
  try {
    if (!F.LoadFromFile(AFile) || F.ActiveFileType() != TPMKAudioFileFileTypes::aftMPEG)
      return S;
  } catch (const std::exception &) {
    return S;
  }
  QFile In(AFile);
  if (!In.open(QIODevice::ReadOnly) || !In.seek(F.AudioStartPosition()))
    return S;
  QCryptographicHash Hash(QCryptographicHash::Sha1);
  qint64 Left = F.AudioDataSize();
  while (Left > 0) {
    const QByteArray B = In.read(qMin<qint64>(Left, 1 << 20));
    if (B.isEmpty())
      return S;
    Hash.addData(B);
    Left -= B.size();
  }
  S.Readable = true;
  S.Title = F.Title();
  S.Artist = F.Artist();
  S.AudioHash = Hash.result();
  return S;
}

class TagStress : public ::testing::Test {
protected:
  void SetUp() override {
    const int Megabytes = EnvNumber("SW_STRESS_MB", 8);
    FFile = FDir.filePath(QStringLiteral("large.mp3"));
    QFile F(FFile);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(ID3v2Block(
        [](TPMKAudioFile &T) {
          T.SetTitle(QStringLiteral("T0"));
          T.SetArtist(QStringLiteral("A0"));
        },
        1000));
    const QByteArray Block = TagFiles::Audio(2500); // about 1 MB
    for (qint64 Written = 0; Written < qint64(Megabytes) << 20; Written += Block.size())
      ASSERT_EQ(F.write(Block), Block.size());
    F.write(ID3v1Block(QStringLiteral("T0")));
    F.close();
    FStart = StateOf(FFile);
    ASSERT_TRUE(FStart.Readable);
  }
  // Leftover temporary files of killed writers (they cannot remove what they were killed over).
  int RemoveLeftovers() {
    const QStringList Names = QDir(FDir.path()).entryList({QStringLiteral(".splicewell-*")}, QDir::Files | QDir::Hidden);
    for (const QString &N : Names)
      QFile::remove(FDir.filePath(N));
    return int(Names.size());
  }
  QTemporaryDir FDir;
  QString FFile;
  TState FStart;
};

} // namespace

// Killed at any moment, a writer leaves the file as it was or as it wanted it: never damaged,
// never with half of its tags.
TEST_F(TagStress, AKilledWriterNeverLeavesADamagedFile) {
  std::mt19937 Random(quint32(EnvNumber("SW_STRESS_SEED", 12345)));
  // How long one whole write takes: kills fall anywhere in it.
  QElapsedTimer Clock;
  Clock.start();
  ASSERT_EQ(CliRun::Cli({QStringLiteral("tag"), FFile, QStringLiteral("--title"), QStringLiteral("T0")}).Status, 0);
  const int WriteMs = int(qMax<qint64>(Clock.elapsed(), 20));
  TState Before = StateOf(FFile);
  int Leftovers = 0;
  for (int Round = 1; Round <= Rounds(); ++Round) {
    SCOPED_TRACE(Round);
    // Every other round the tag outgrows its room.
    const QString Title = QStringLiteral("T%1").arg(Round) + (Round % 2 ? QString(1500, QLatin1Char('x')) : QString());
    const QString Artist = QStringLiteral("A%1").arg(Round);
    QProcess P;
    P.start(QStringLiteral(SW_CLI), {QStringLiteral("tag"), FFile, QStringLiteral("--title"), Title,
                                     QStringLiteral("--artist"), Artist});
    ASSERT_TRUE(P.waitForStarted());
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, WriteMs * 6 / 5)(Random)));
    P.kill(); // SIGKILL
    P.waitForFinished();
    Leftovers += RemoveLeftovers();
    const TState After = StateOf(FFile);
    ASSERT_TRUE(After.Readable);
    EXPECT_EQ(After.AudioHash, FStart.AudioHash);
    const bool Old = After.Title == Before.Title && After.Artist == Before.Artist;
    const bool New = After.Title == Title && After.Artist == Artist;
    EXPECT_TRUE(Old || New) << After.Title.left(20).toStdString() << " / " << After.Artist.toStdString();
    Before = After;
  }
  RecordProperty("LeftoverTemporaryFiles", Leftovers);
}

// Two writers at once: each waits for the other, and when both report success both their tags
// are in the file.
TEST_F(TagStress, ConcurrentWritersNeverLoseTags) {
  for (int Round = 1; Round <= Rounds(); ++Round) {
    SCOPED_TRACE(Round);
    const QString Title = QStringLiteral("Title %1").arg(Round) + (Round % 2 ? QString(1500, QLatin1Char('x')) : QString());
    const QString Artist = QStringLiteral("Artist %1").arg(Round);
    QProcess One, Two;
    One.start(QStringLiteral(SW_CLI), {QStringLiteral("tag"), FFile, QStringLiteral("--title"), Title});
    Two.start(QStringLiteral(SW_CLI), {QStringLiteral("tag"), FFile, QStringLiteral("--artist"), Artist});
    ASSERT_TRUE(One.waitForFinished(60000) && Two.waitForFinished(60000));
    const TState After = StateOf(FFile);
    ASSERT_TRUE(After.Readable);
    EXPECT_EQ(After.AudioHash, FStart.AudioHash);
    for (QProcess *P : {&One, &Two}) {
      if (P->exitCode() != 0) {
        // Only a writer that gave up waiting may fail, and it must say so.
        EXPECT_TRUE(P->readAllStandardError().contains("being written by another program"));
      }
    }
    if (One.exitCode() == 0) {
      EXPECT_EQ(After.Title, Title);
    }
    if (Two.exitCode() == 0) {
      EXPECT_EQ(After.Artist, Artist);
    }
  }
}
