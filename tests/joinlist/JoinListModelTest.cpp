/*
 * Tests the join-list model and the row filler. The model covers adding, moving, removing,
 * sorting, cell texts and exporting rows to a TToolFileList; the filler reads an audio file into a
 * TJoinListRow. Most model tests use rows named "0" to "N-1", so Order returns the whole row order
 * as one short string. Several tests wrap the model in QAbstractItemModelTester, which aborts on
 * any change that is not announced correctly. The filler tests write real WAVE files and, where
 * the encoders are on the PATH, use external tools to make tagged FLAC, Ogg Vorbis, WAVE, Musepack
 * and WavPack files, then read the tags back; a missing tool skips the test.
 */
#include "JoinListModelUnit.h"
#include "QtPrinters.h"
#include "TestWave.h"
#include "ToolFileListUnit.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The year defaults to 0 and the title to empty, which leaves those cells blank.
TJoinListRow MakeRow(const QString &AName, int AYear = 0, const QString &ATitle = {}) {
  TJoinListRow R;
  R.FileName = AName;
  R.Year = AYear;
  R.Title = ATitle;
  return R;
}

// Rows named "0".."N-1", so the order reads as a string.
void Fill(TJoinListModel &AModel, int ACount) {
  for (int I = 0; I < ACount; ++I)
    AModel.AddRow(MakeRow(QString::number(I)));
}

// With at most ten digit-named rows plus single letters, each name is one character, so a position
// in this string equals a row index.
QString Order(const TJoinListModel &AModel) {
  QString S;
  for (const TJoinListRow &R : AModel.Rows())
    S += R.FileName;
  return S;
}

// Kind selects the call, and N is read only by MoveBlock. ExpectedSelection lists the rows the
// selection must cover after the move.
struct TMoveCase {
  const char *Name;
  QList<int> Selected;
  int Kind; // 0 up, 1 down, 2 to N
  int N;
  const char *Expected;
  QList<int> ExpectedSelection;
};

TEST(JoinListModel, BlockMoves) {
  // Up and down swap each selected row with its neighbour. For example, {2,4} up turns 012345 into
  // 021435. MoveBlock puts the first selected row at N and keeps the others at their distance from
  // it: with {0,3} and N = 2, row 0 lands on 2 and row 3 on 5, giving 120453.
  const TMoveCase Cases[] = {
      {"rows 2 and 4 up", {2, 4}, 0, 0, "021435", {1, 3}},
      {"rows 2 and 4 down", {2, 4}, 1, 0, "013254", {3, 5}},
      {"last row down stays", {5}, 1, 0, "012345", {5}},
      {"top row up stays", {0}, 0, 0, "012345", {0}},
      {"block 1-2 to the end", {1, 2}, 2, 4, "034512", {4, 5}},
      {"block 3-4 to the top", {3, 4}, 2, 0, "340125", {0, 1}},
      {"scattered 0 and 3 to 2", {0, 3}, 2, 2, "120453", {2, 5}},
  };
  for (const TMoveCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TJoinListModel Model;
    Fill(Model, 6);
    // The selection model is never handed to the model. It can follow the moved rows only through
    // the model's Qt change notifications, which is what ExpectedSelection checks.
    QItemSelectionModel Selection(&Model);
    for (int R : C.Selected)
      Selection.select(Model.index(R, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy Moved(&Model, &TJoinListModel::RowsMovedByUser);
    if (C.Kind == 0)
      Model.MoveSelectionUp(C.Selected);
    else if (C.Kind == 1)
      Model.MoveSelectionDown(C.Selected);
    else
      Model.MoveBlock(C.Selected, C.N);
    EXPECT_EQ(Order(Model), QString::fromLatin1(C.Expected));
    QList<int> Now;
    for (const QModelIndex &I : Selection.selectedRows())
      Now.append(I.row());
    std::sort(Now.begin(), Now.end());
    EXPECT_EQ(Now, C.ExpectedSelection);
    // RowsMovedByUser fires once when the order changes and not at all for a move that leaves it
    // unchanged.
    EXPECT_EQ(Moved.count(), Order(Model) == QLatin1String("012345") ? 0 : 1);
  }
}

TEST(JoinListModel, MoveAfterRowAndInsertPositions) {
  TJoinListModel Model;
  QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Fill(Model, 4);
  // The second argument is the row to insert after, and the return value is the new row's index:
  // after row 1 means index 2.
  EXPECT_EQ(Model.AddRow(MakeRow(QStringLiteral("x")), 1), 2);
  EXPECT_EQ(Order(Model), QStringLiteral("01x23"));
  EXPECT_TRUE(Model.MoveAfterRow({0}, 3)); // the first selected row takes index 3 + 1
  EXPECT_EQ(Order(Model), QStringLiteral("1x230"));
  // A target of -1 is refused, and the order stays "1x230".
  EXPECT_FALSE(Model.MoveAfterRow({0}, -1));
  // Index 4 is listed twice but removed once. Removing indexes 4 and 0 from "1x230" leaves "x23".
  Model.RemoveRows({4, 0, 4});
  EXPECT_EQ(Order(Model), QStringLiteral("x23"));
}

TEST(JoinListModel, RemoveRunsOfRows) {
  TJoinListModel Model;
  QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Fill(Model, 10);
  QSignalSpy Removed(&Model, &QAbstractItemModel::rowsRemoved);
  // -1 and 12 are out of range and ignored. The remaining indexes form the runs 7–9, 5 and 1–3,
  // which are removed from the bottom up so earlier removals do not shift later ones.
  Model.RemoveRows({9, 1, 2, 3, 7, 8, -1, 12, 5});
  EXPECT_EQ(Order(Model), QStringLiteral("046"));
  ASSERT_EQ(Removed.size(), 3); // 7..9, 5, 1..3
  // rowsRemoved carries (parent, first, last), so argument 1 is the run's first row and argument 2
  // its last.
  EXPECT_EQ(Removed[0][1].toInt(), 7);
  EXPECT_EQ(Removed[0][2].toInt(), 9);
  EXPECT_EQ(Removed[2][1].toInt(), 1);
  EXPECT_EQ(Removed[2][2].toInt(), 3);
  Model.RemoveRows({0, 1, 2});
  EXPECT_EQ(Model.Count(), 0);
  // Removing from an empty model does nothing.
  Model.RemoveRows({0});
  EXPECT_EQ(Model.Count(), 0);
}

TEST(JoinListModel, SortNaturalAndInteger) {
  TJoinListModel Model;
  QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Model.AddRow(MakeRow(QStringLiteral("a"), 1999, QStringLiteral("Track 10")));
  Model.AddRow(MakeRow(QStringLiteral("b"), 2005, QStringLiteral("track 2")));
  Model.AddRow(MakeRow(QStringLiteral("c"), 1970, QStringLiteral("Track 1")));
  // Title sorting is natural and ignores case: "Track 1" < "track 2" < "Track 10", which gives c,
  // b, a.
  Model.SortByColumn(TJoinListModel::colTitle, Qt::AscendingOrder);
  EXPECT_EQ(Order(Model), QStringLiteral("cba"));
  Model.SortByColumn(TJoinListModel::colYear, Qt::AscendingOrder);
  // Years sort as integers: 1970, 1999, 2005 gives c, a, b.
  EXPECT_EQ(Order(Model), QStringLiteral("cab"));
  Model.SortByColumn(TJoinListModel::colYear, Qt::DescendingOrder);
  EXPECT_EQ(Order(Model), QStringLiteral("bac"));
}

TEST(JoinListModel, CellTexts) {
  TJoinListRow R;
  R.Duration = 7384;
  R.Bitrate = 192;
  R.FileSize = 3617587;
  R.Year = 0;
  // 7384 s is 123 min 4 s, shown as minutes and seconds without an hours field.
  EXPECT_EQ(TJoinListModel::CellText(R, TJoinListModel::colLength), QStringLiteral("123:04"));
  EXPECT_EQ(TJoinListModel::CellText(R, TJoinListModel::colBitrate), QStringLiteral("192 kbps"));
  // 3617587 / 1048576 = 3.45, so megabytes here are 1024 × 1024 bytes.
  EXPECT_EQ(TJoinListModel::CellText(R, TJoinListModel::colSize), QStringLiteral("3.45 MB"));
  // No year is a blank cell, not "0"; the name column shows the name, the folder is in the tooltip.
  EXPECT_EQ(TJoinListModel::CellText(R, TJoinListModel::colYear), QString());
  R.Year = 1999;
  EXPECT_EQ(TJoinListModel::CellText(R, TJoinListModel::colYear), QStringLiteral("1999"));
  R.FileName = QStringLiteral("/music/Some Album/07 Song.mp3");
  EXPECT_EQ(TJoinListModel::CellText(R, TJoinListModel::colFilename), QStringLiteral("07 Song.mp3"));
  TJoinListModel Model;
  Model.AddRow(R);
  // Column 0's tooltip gives the full path, and a row without a problem has empty ProblemRole
  // text.
  EXPECT_EQ(Model.data(Model.index(0, 0), Qt::ToolTipRole).toString(), R.FileName);
  EXPECT_TRUE(Model.data(Model.index(0, 0), TJoinListModel::ProblemRole).toString().isEmpty());
}

TEST(JoinListModel, AddRowsInsertsABlockAndTotalLength) {
  TJoinListModel Model;
  QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Fill(Model, 3);
  QSignalSpy Inserted(&Model, &QAbstractItemModel::rowsInserted);
  std::vector<TJoinListRow> Block{MakeRow(QStringLiteral("a")), MakeRow(QStringLiteral("b"))};
  // The block goes after row 0, and the return value is the index of its last row (b at 2).
  // Without a position the block is appended, and b ends up at 6.
  EXPECT_EQ(Model.AddRows(Block, 0), 2);
  EXPECT_EQ(Order(Model), QStringLiteral("0ab12"));
  EXPECT_EQ(Model.AddRows(Block), 6);
  EXPECT_EQ(Order(Model), QStringLiteral("0ab12ab"));
  // An empty block inserts nothing, emits no rowsInserted and returns the given position. Each
  // non-empty block counts as one insertion.
  EXPECT_EQ(Model.AddRows({}, 4), 4);
  EXPECT_EQ(Inserted.size(), 2);
  TJoinListModel Lengths;
  TJoinListRow R;
  R.LengthSeconds = 61.5;
  Lengths.AddRow(R);
  R.LengthSeconds = 0; // the decoder could not tell: the stream's duration counts
  R.Duration = 30;
  Lengths.AddRow(R);
  // 61.5 + 30 = 91.5.
  EXPECT_DOUBLE_EQ(Lengths.TotalSeconds(), 91.5);
}

TEST(JoinListModel, WorkListKeepsRepeatedPathOnce) {
  TJoinListModel Model;
  Model.AddRow(MakeRow(QStringLiteral("/a.mp3")));
  Model.AddRow(MakeRow(QStringLiteral("/b.mp3")));
  Model.AddRow(MakeRow(QStringLiteral("/a.mp3")));
  TToolFileList List;
  // An empty row list exports every row. The repeated "/a.mp3" is kept once, at its first place.
  Model.FillFileList(List, {}, true);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Filename(0), QStringLiteral("/a.mp3"));
  EXPECT_EQ(List.Filename(1), QStringLiteral("/b.mp3"));
  EXPECT_TRUE(List.CopyOriginalContents(0));
  // Rows 2 and 1 are exported in display order (row 1 "/b.mp3", then row 2 "/a.mp3"), not in the
  // order given.
  Model.FillFileList(List, {2, 1}, false); // a selection narrows, in display order
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Filename(0), QStringLiteral("/b.mp3"));
  EXPECT_EQ(Model.DistinctRows().size(), 2u);
}

TEST(JoinListRowFiller, ReadableFilesAndTheMarksOfTheOthers) {
  QTemporaryDir Dir;
  const QString Wave = Dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 2.5));
  // 2.5 s of 16-bit stereo at 44100 Hz is 441000 data bytes plus the header. Duration holds whole
  // seconds, so it reads 2.
  const TJoinListRow R = TJoinListRowFiller::FillRow(Wave);
  EXPECT_EQ(R.FileName, Wave);
  EXPECT_NEAR(R.LengthSeconds, 2.5, 0.01);
  EXPECT_EQ(R.Duration, 2u);
  EXPECT_EQ(R.FileType, QStringLiteral("WAV"));
  EXPECT_GT(R.FileSize, 441000u);
  EXPECT_EQ(R.Problem, TRowProblem::rpNone);

  // The QFile closes when the lambda returns, so the data is on disk before FillRow reads it.
  const auto Write = [&Dir](const char *AName, const QByteArray &AData) {
    QFile F(Dir.filePath(QLatin1String(AName)));
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(AData);
    return F.fileName();
  };
  struct TCase {
    QString File;
    TRowProblem Problem;
  } Cases[] = {{Write("junk.mp3", "not audio at all, only a few words of text"), TRowProblem::rpNotAudio},
               {Write("empty.flac", {}), TRowProblem::rpEmpty},
               {Dir.filePath(QStringLiteral("gone.mp3")), TRowProblem::rpUnreadable}};
  // Text content, zero bytes and a missing file each map to their own problem, while the row still
  // keeps its file name.
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.File.toStdString());
    const TJoinListRow J = TJoinListRowFiller::FillRow(C.File);
    EXPECT_EQ(J.FileName, C.File);
    EXPECT_EQ(J.Problem, C.Problem);
    EXPECT_EQ(J.LengthSeconds, 0.0);
    EXPECT_TRUE(J.FileType.isEmpty()) << "a file that is not audio claims " << J.FileType.toStdString();
    TJoinListModel Model;
    Model.AddRow(J);
    EXPECT_FALSE(Model.data(Model.index(0, 0), TJoinListModel::ProblemRole).toString().isEmpty());
    // No length or bitrate is claimed for it.
    for (const int Column : {TJoinListModel::colLength, TJoinListModel::colBitrate, TJoinListModel::colFormat})
      EXPECT_TRUE(TJoinListModel::CellText(J, Column).isEmpty()) << Column;
  }
}

} // namespace} // namespace

// FLAC and Ogg Vorbis rows show the fields of their comments (and so pre-fill the tag panel).
TEST(JoinListRowFiller, FLACAndOggVorbisRowsShowTheirComments) {
  // GTEST_SKIP returns from the test body, so no encoder is run when one is missing.
  for (const char *Program : {"flac", "oggenc"})
    if (QStandardPaths::findExecutable(QLatin1String(Program)).isEmpty())
      GTEST_SKIP() << Program << " is not installed (scripts/install-deps.sh installs it)";
  QTemporaryDir Dir;
  const QString Wave = Dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 1.0));
  const QString FLAC = Dir.filePath(QStringLiteral("a.flac"));
  const QString Ogg = Dir.filePath(QStringLiteral("a.oga"));
  ASSERT_EQ(
      QProcess::execute(QStringLiteral("flac"),
                        {QStringLiteral("-s"), QStringLiteral("--tag=TITLE=Flüte"), QStringLiteral("--tag=ARTIST=Ánna"),
                         QStringLiteral("--tag=ALBUM=Alb"), QStringLiteral("--tag=GENRE=Jazz"),
                         QStringLiteral("--tag=DATE=2004"), Wave, QStringLiteral("-o"), FLAC}),
      0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("oggenc"),
                              {QStringLiteral("-Q"), QStringLiteral("-t"), QStringLiteral("Ögg"), QStringLiteral("-a"),
                               QStringLiteral("Bö"), QStringLiteral("-l"), QStringLiteral("Alb"), QStringLiteral("-G"),
                               QStringLiteral("Jazz"), QStringLiteral("-d"), QStringLiteral("2004"), Wave,
                               QStringLiteral("-o"), Ogg}),
            0);
  // The titles and artists are UTF-8 literals with non-ASCII letters, so a tag decoded with the
  // wrong text encoding fails the comparison.
  for (const auto &[File, Title, Artist] : {std::tuple{FLAC, "Flüte", "Ánna"}, std::tuple{Ogg, "Ögg", "Bö"}}) {
    SCOPED_TRACE(File.toStdString());
    const TJoinListRow R = TJoinListRowFiller::FillRow(File);
    EXPECT_EQ(R.Problem, TRowProblem::rpNone);
    EXPECT_EQ(R.Title, QString::fromUtf8(Title));
    EXPECT_EQ(R.Artist, QString::fromUtf8(Artist));
    EXPECT_EQ(R.Album, QStringLiteral("Alb"));
    EXPECT_EQ(R.Genre, QStringLiteral("Jazz"));
    // The DATE or -d text "2004" must come back as the integer year.
    EXPECT_EQ(R.Year, 2004);
  }
}

// WAVE rows show their "INFO" items, Musepack and WavPack rows their APEv2 items.
TEST(JoinListRowFiller, WaveMusepackAndWavPackRowsShowTheirTags) {
  for (const char *Program : {"ffmpeg", "mpcenc", "wavpack"})
    if (QStandardPaths::findExecutable(QLatin1String(Program)).isEmpty())
      GTEST_SKIP() << Program << " is not installed (scripts/install-deps.sh installs it)";
  QTemporaryDir Dir;
  const QString Wave = Dir.filePath(QStringLiteral("tone.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 1.0));
  const QString Info = Dir.filePath(QStringLiteral("info.wav"));
  const QString MPC = Dir.filePath(QStringLiteral("a.mpc"));
  const QString WV = Dir.filePath(QStringLiteral("a.wv"));
  // ffmpeg copies the WAVE and adds the metadata items; the test's own heading says these are
  // stored as WAVE "INFO" items.
  ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), Wave,
                               QStringLiteral("-metadata"), QStringLiteral("title=Wäve"), QStringLiteral("-metadata"),
                               QStringLiteral("artist=Ärt"), QStringLiteral("-metadata"), QStringLiteral("album=Alb"),
                               QStringLiteral("-metadata"), QStringLiteral("genre=Jazz"), QStringLiteral("-metadata"),
                               QStringLiteral("date=2004"), Info}),
            0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("mpcenc"),
                              {QStringLiteral("--silent"), QStringLiteral("--title"), QStringLiteral("Müse"),
                               QStringLiteral("--artist"), QStringLiteral("Cö"), QStringLiteral("--album"),
                               QStringLiteral("Alb"), QStringLiteral("--genre"), QStringLiteral("Jazz"),
                               QStringLiteral("--year"), QStringLiteral("2004"), Wave, MPC}),
            0);
  ASSERT_EQ(QProcess::execute(QStringLiteral("wavpack"),
                              {QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("Title=Wävpack"),
                               QStringLiteral("-w"), QStringLiteral("Artist=Bö"), QStringLiteral("-w"),
                               QStringLiteral("Album=Alb"), QStringLiteral("-w"), QStringLiteral("Genre=Jazz"),
                               QStringLiteral("-w"), QStringLiteral("Year=2004"), Wave, QStringLiteral("-o"), WV}),
            0);
  for (const auto &[File, Title, Artist] :
       {std::tuple{Info, "Wäve", "Ärt"}, std::tuple{MPC, "Müse", "Cö"}, std::tuple{WV, "Wävpack", "Bö"}}) {
    SCOPED_TRACE(File.toStdString());
    const TJoinListRow R = TJoinListRowFiller::FillRow(File);
    EXPECT_EQ(R.Problem, TRowProblem::rpNone);
    // Encoded lengths are allowed 0.05 s either way of the 1 s source.
    EXPECT_NEAR(R.LengthSeconds, 1.0, 0.05);
    EXPECT_EQ(R.Title, QString::fromUtf8(Title));
    EXPECT_EQ(R.Artist, QString::fromUtf8(Artist));
    EXPECT_EQ(R.Album, QStringLiteral("Alb"));
    EXPECT_EQ(R.Genre, QStringLiteral("Jazz"));
    EXPECT_EQ(R.Year, 2004);
  }
}
