/*
 * Tests the join-list loader, which turns a list of sources (single files, folders and whole
 * trees, each folder source with a pattern string) into rows. The loader delivers the rows in
 * batches through RowsReady and ends with Finished. The static CollectFiles gives the expected
 * file order. The tests check that rows arrive in exactly that order while three threads do the
 * reading, that Start refuses a second load while one runs, that a Cancel issued from inside a
 * RowsReady handler stops all further batches, and that destroying a running loader emits no
 * Finished. WaitFor keeps the event loop turning so the loader's signals reach the lambdas that
 * collect them.
 */
#include "JoinListLoaderUnit.h"
#include "QtPrinters.h"
#include "TestWave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ACount short WAVE files spread over nested folders named so that natural and code-point
// order differ ("d 9" before "d 10").
QStringList MakeTree(const QString &ARoot, int ACount) {
  QStringList Made;
  for (int I = 0; I < ACount; ++I) {
    // The name cycles through 12 folders with 3 subfolders each. For example, I = 14 gives "d
    // 2/sub 2/t 14.wav". Because I % 12 == 3 already implies I % 3 == 0, "d 3/sub 0" receives I =
    // 3, 15, …, 447, which is 38 files when there are 450.
    const QString Path = ARoot + QStringLiteral("/d %1/sub %2/t %3.wav").arg(I % 12).arg(I % 3).arg(I);
    // mkpath creates every missing parent folder, because WriteTestWave only opens the file and
    // would fail inside a folder that does not exist.
    QDir().mkpath(QFileInfo(Path).path());
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function. A failed
    // write is still recorded, and the path is still returned.
    EXPECT_TRUE(WriteTestWave(Path, 0.01, 8000, 1));
    Made.append(Path);
  }
  return Made;
}

// Gathers what the loader's signals deliver. Rows keeps arrival order, Batches counts RowsReady
// emissions, and Cancelled holds the flag passed with Finished.
struct TCollected {
  std::vector<TJoinListRow> Rows;
  int Batches = 0;
  bool Finished = false, Cancelled = false;
};

// The lambdas capture AOut by reference, so it must live as long as the loader can emit.
void Connect(TJoinListLoader &ALoader, TCollected &AOut) {
  QObject::connect(&ALoader, &TJoinListLoader::RowsReady, [&AOut](const std::vector<TJoinListRow> &ARows) {
    AOut.Rows.insert(AOut.Rows.end(), ARows.begin(), ARows.end());
    ++AOut.Batches;
  });
  QObject::connect(&ALoader, &TJoinListLoader::Finished, [&AOut](bool ACancelled) {
    AOut.Finished = true;
    AOut.Cancelled = ACancelled;
  });
}

// Polls APredicate every 5 ms and processes events in between through qWait, giving up after AMs
// (60 s by default). It returns the predicate's last value, so a timeout shows up as a failed
// assertion instead of a hang.
bool WaitFor(const std::function<bool()> &APredicate, int AMs = 60000) {
  QElapsedTimer Clock;
  Clock.start();
  while (!APredicate() && Clock.elapsed() < AMs)
    QTest::qWait(5);
  return APredicate();
}

TEST(JoinListLoader, RowsArriveInSourceOrderFromSeveralThreads) {
  QTemporaryDir Dir;
  MakeTree(Dir.filePath(QStringLiteral("tree")), 450);
  const QString Junk = Dir.filePath(QStringLiteral("junk.wav"));
  QFile F(Junk);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("text, not audio");
  F.close();
  // The sources come in a deliberate order: a text file named .wav, the whole tree, then a folder
  // inside that tree. The folder's files therefore appear twice, once in each place.
  const std::vector<TJoinListSource> Sources{
      {Junk, TJoinListSource::TKind::skFile, {}},
      {Dir.filePath(QStringLiteral("tree")), TJoinListSource::TKind::skTree, QStringLiteral("*.wav;")},
      {Dir.filePath(QStringLiteral("tree/d 3/sub 0")), TJoinListSource::TKind::skFolder, QStringLiteral("*.wav;")}};
  const QStringList Expected = TJoinListLoader::CollectFiles(Sources, nullptr);
  // Index 0 is the junk file, 1 to 450 are the tree in natural order, and 451 onward repeat the 38
  // files of the nested folder.
  ASSERT_EQ(Expected.size(), 1 + 450 + 38); // "d 3/sub 0" holds every 12th file
  EXPECT_TRUE(Expected[1].endsWith(QLatin1String("/d 0/sub 0/t 0.wav")));
  EXPECT_TRUE(Expected[451].contains(QLatin1String("/d 3/sub 0/")));

  TJoinListLoader Loader;
  Loader.SetThreadCount(3);
  TCollected Out;
  Connect(Loader, Out);
  QSignalSpy Progress(&Loader, &TJoinListLoader::Progress);
  ASSERT_TRUE(Loader.Start(Sources));
  EXPECT_TRUE(Loader.IsRunning());
  // The first load is still running, so this call is refused and returns false.
  EXPECT_FALSE(Loader.Start(Sources)); // one load at a time
  ASSERT_TRUE(WaitFor([&] { return Out.Finished; }));
  EXPECT_FALSE(Out.Cancelled);
  EXPECT_FALSE(Loader.IsRunning());
  // More than one batch shows that rows stream in pieces rather than arriving all at the end.
  EXPECT_GT(Out.Batches, 1);
  ASSERT_EQ(Out.Rows.size(), size_t(Expected.size()));
  for (qsizetype I = 0; I < Expected.size(); ++I)
    ASSERT_EQ(Out.Rows[size_t(I)].FileName, Expected[I]) << I;
  // The junk file still gets its row in its own place, marked as not audio.
  EXPECT_EQ(Out.Rows[0].Problem, TRowProblem::rpNotAudio);
  EXPECT_EQ(Out.Rows[1].Problem, TRowProblem::rpNone);
  // 0.01 s at 8000 Hz mono is 80 samples.
  EXPECT_NEAR(Out.Rows[1].LengthSeconds, 0.01, 0.001);
  ASSERT_FALSE(Progress.isEmpty());
  const QList<QVariant> Last = Progress.last();
  EXPECT_FALSE(Last[0].toBool());
  // The last Progress emission carries false in its first argument and the total number of files
  // in its third.
  EXPECT_EQ(Last[2].value<qsizetype>(), Expected.size());
}

TEST(JoinListLoader, CancelKeepsAnOrderedPrefixAndEnds) {
  QTemporaryDir Dir;
  const QStringList Files = MakeTree(Dir.path(), 1500);
  const QStringList Expected =
      TJoinListLoader::CollectFiles({{Dir.path(), TJoinListSource::TKind::skTree, QStringLiteral("*.wav;")}}, nullptr);
  TJoinListLoader Loader;
  TCollected Out;
  Connect(Loader, Out);
  // This connection is made after Connect, so Out collects the first batch before Cancel runs.
  QObject::connect(&Loader, &TJoinListLoader::RowsReady, &Loader, &TJoinListLoader::Cancel);
  ASSERT_TRUE(Loader.Start({{Dir.path(), TJoinListSource::TKind::skTree, QStringLiteral("*.wav;")}}));
  ASSERT_TRUE(WaitFor([&] { return Out.Finished; }));
  EXPECT_TRUE(Out.Cancelled);
  // Exactly one batch means no row batch was delivered after the cancel.
  EXPECT_EQ(Out.Batches, 1); // nothing arrives after the cancel
  // Fewer rows than files shows the load was cut short, and the loop below shows what did arrive
  // is a prefix of the full order.
  ASSERT_LT(Out.Rows.size(), size_t(Files.size()));
  for (size_t I = 0; I < Out.Rows.size(); ++I)
    ASSERT_EQ(Out.Rows[I].FileName, Expected[qsizetype(I)]);
  // A cancelled loader starts again.
  Out = {};
  // Without this disconnect, the restarted load would cancel itself on its first batch.
  QObject::disconnect(&Loader, &TJoinListLoader::RowsReady, &Loader, &TJoinListLoader::Cancel);
  ASSERT_TRUE(Loader.Start({{Files.first(), TJoinListSource::TKind::skFile, {}}}));
  ASSERT_TRUE(WaitFor([&] { return Out.Finished; }));
  EXPECT_EQ(Out.Rows.size(), 1u);
}

TEST(JoinListLoader, DestroyedWhileRunning) {
  QTemporaryDir Dir;
  MakeTree(Dir.path(), 300);
  bool Finished = false;
  {
    TJoinListLoader Loader;
    QObject::connect(&Loader, &TJoinListLoader::Finished, [&] { Finished = true; });
    ASSERT_TRUE(Loader.Start({{Dir.path(), TJoinListSource::TKind::skTree, QStringLiteral("*.wav;")}}));
    // Lets the load get under way before the loader goes out of scope.
    QTest::qWait(20);
  }
  QTest::qWait(50); // nothing queued for the gone loader may run
  // Finished still being false shows the loader emitted nothing to this handler, either during or
  // after its destruction.
  EXPECT_FALSE(Finished);
}

} // namespace
