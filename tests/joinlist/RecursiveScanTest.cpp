/*
 * Tests TRecursiveScan, which collects paths that match semicolon-terminated patterns, either from
 * one folder (AddSingleDirectory) or from a whole tree (AddDirectories). Each Add call replaces
 * the previous FileList rather than adding to it. The tests pin down several rules: empty files
 * are skipped and patterns match regardless of case; a folder's own files come before its
 * subfolders, both in natural order; SetSkipSystemFolders drops hidden folders; each real folder
 * is visited once however symlinks loop back; and a cancel flag set from the progress callback
 * stops the scan. Names makes results independent of order by making the paths relative and
 * sorting them.
 */
#include "QtPrinters.h"
#include "RecursiveScanUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include <unistd.h>

namespace {

// The default content of one byte keeps the file from being skipped as empty.
void Touch(const QString &APath, const QByteArray &AContent = "x") {
  QDir().mkpath(QFileInfo(APath).path());
  QFile F(APath);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(AContent);
}

QStringList Names(const QStringList &APaths, const QString &ABase) {
  QStringList R;
  for (const QString &P : APaths)
    R.append(QDir(ABase).relativeFilePath(P));
  R.sort();
  return R;
}

TEST(RecursiveScan, SkipsEmptyFilesAndMatchesAnyCase) {
  QTemporaryDir Dir;
  Touch(Dir.filePath(QStringLiteral("a.mp3")));
  // b.mp3 has zero bytes and never appears in the results.
  Touch(Dir.filePath(QStringLiteral("b.mp3")), {});
  Touch(Dir.filePath(QStringLiteral("c.MP3")));
  Touch(Dir.filePath(QStringLiteral("d.txt")));
  TRecursiveScan Scan;
  Scan.AddSingleDirectory(Dir.path(), QStringLiteral("*.mp3;"));
  EXPECT_EQ(Names(Scan.FileList(), Dir.path()), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.MP3")}));
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.MP3;"));
  // The result is the same two files, not four, because the earlier list was replaced.
  EXPECT_EQ(Names(Scan.FileList(), Dir.path()), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.MP3")}));
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.mp3"));
  EXPECT_TRUE(Scan.FileList().isEmpty()); // no ";": nothing
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.*;"));
  // a.mp3, c.MP3 and d.txt match; b.mp3 is still empty.
  EXPECT_EQ(Scan.FileList().size(), 3);
}

TEST(RecursiveScan, DepthFirstAndSingleFolderGroups) {
  QTemporaryDir Dir;
  Touch(Dir.filePath(QStringLiteral("X/sub/1.flac")));
  Touch(Dir.filePath(QStringLiteral("X/2.mp3")));
  Touch(Dir.filePath(QStringLiteral("X/3.flac")));
  Touch(Dir.filePath(QStringLiteral("X/.hidden/4.mp3")));
  TRecursiveScan Scan;
  const QString X = Dir.filePath(QStringLiteral("X"));
  Scan.AddDirectories(X, QStringLiteral("*.MP3;*.MP2;*.FLAC;*.FLA;"));
  // Without skipping, the dot-folder ".hidden" is searched too.
  EXPECT_EQ(Names(Scan.FileList(), X),
            (QStringList{QStringLiteral(".hidden/4.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.flac"),
                         QStringLiteral("sub/1.flac")}));
  Scan.SetSkipSystemFolders(true);
  Scan.AddDirectories(X, QStringLiteral("*.MP3;"));
  // ".hidden" is now skipped, and "sub" holds no MP3, so one file remains.
  EXPECT_EQ(Names(Scan.FileList(), X), QStringList{QStringLiteral("2.mp3")});
  Scan.AddSingleDirectory(X, QStringLiteral("*.FLAC;*.MP3;"));
  ASSERT_EQ(Scan.FileList().size(), 2);
  // A single folder's results come grouped by the order of the patterns, FLAC matches before MP3,
  // not by name.
  EXPECT_TRUE(Scan.FileList()[0].endsWith(QLatin1String("3.flac"))); // grouped by pattern
  EXPECT_TRUE(Scan.FileList()[1].endsWith(QLatin1String("2.mp3")));
}

TEST(RecursiveScan, NaturalOrderFolderByFolder) {
  QTemporaryDir Dir;
  // These names make plain string order differ from the expected order: "CD 9" must precede "CD
  // 10", "track 10.MP3" must follow "Track 2", and "booklet" sorts before "CD" once case is
  // ignored.
  for (const char *F : {"Box/CD 10/02 b.mp3", "Box/CD 10/1 a.mp3", "Box/CD 9/10 y.mp3", "Box/CD 9/9 x.mp3",
                        "Box/booklet/notes.mp3", "Box/Track 2.mp3", "Box/track 10.MP3", "Box/Track 1.mp3"})
    Touch(Dir.filePath(QLatin1String(F)));
  TRecursiveScan Scan;
  const QString Box = Dir.filePath(QStringLiteral("Box"));
  Scan.AddDirectories(Box, QStringLiteral("*.mp3;"));
  QStringList Found;
  for (const QString &P : Scan.FileList())
    Found.append(QDir(Box).relativeFilePath(P));
  // The folder's own files, then each subfolder in natural order (letter case aside).
  EXPECT_EQ(Found, (QStringList{QStringLiteral("Track 1.mp3"), QStringLiteral("Track 2.mp3"),
                                QStringLiteral("track 10.MP3"), QStringLiteral("booklet/notes.mp3"),
                                QStringLiteral("CD 9/9 x.mp3"), QStringLiteral("CD 9/10 y.mp3"),
                                QStringLiteral("CD 10/1 a.mp3"), QStringLiteral("CD 10/02 b.mp3")}));
  // A single folder leaves out its subfolders but keeps natural order, and it returns full paths
  // built as folder + "/" + name.
  Scan.AddSingleDirectory(Box, QStringLiteral("*.mp3;"));
  EXPECT_EQ(Scan.FileList(), (QStringList{Box + QStringLiteral("/Track 1.mp3"), Box + QStringLiteral("/Track 2.mp3"),
                                          Box + QStringLiteral("/track 10.MP3")}));
}

TEST(RecursiveScan, EveryRealFolderOnceWhateverTheLinks) {
  QTemporaryDir Dir;
  TRecursiveScan Scan;
  // A folder that does not exist yields an empty list rather than an error.
  Scan.AddDirectories(Dir.filePath(QStringLiteral("none")), QStringLiteral("*.mp3;"));
  EXPECT_TRUE(Scan.FileList().isEmpty());
  Touch(Dir.filePath(QStringLiteral("L/a.mp3")));
  Touch(Dir.filePath(QStringLiteral("L/sub/b.mp3")));
  Touch(Dir.filePath(QStringLiteral("Elsewhere/c.mp3")));
  const QString L = Dir.filePath(QStringLiteral("L"));
  // Two links to the folder itself, one to its parent, one into a sibling tree, and one to a
  // subfolder that the scan reaches anyway: each real folder counts once.
  for (const auto &[Target, Link] : {std::pair{".", "self1"}, {".", "self2"}, {"..", "up"},
                                     {"../Elsewhere", "away"}, {"sub", "sub again"}})
    ASSERT_EQ(::symlink(Target, QFile::encodeName(L + QLatin1Char('/') + QLatin1String(Link)).constData()), 0);
  Scan.AddDirectories(L, QStringLiteral("*.mp3;"));
  // "away" comes before "up", so the sibling's file is found through it.
  EXPECT_EQ(Names(Scan.FileList(), Dir.path()),
            (QStringList{QStringLiteral("L/a.mp3"), QStringLiteral("L/away/c.mp3"), QStringLiteral("L/sub/b.mp3")}));
}

TEST(RecursiveScan, CancelStopsTheScan) {
  QTemporaryDir Dir;
  for (int I = 0; I < 20; ++I)
    Touch(Dir.filePath(QStringLiteral("f%1/a.mp3").arg(I)));
  std::atomic<bool> Cancel = false;
  TRecursiveScan Scan;
  Scan.SetCancelFlag(&Cancel);
  int Calls = 0;
  // The callback sets the flag on its fifth call, and the count it receives must match the list at
  // that moment.
  Scan.SetOnProgress([&](qsizetype AFound) {
    if (++Calls == 5)
      Cancel = true;
    EXPECT_EQ(AFound, Scan.FileList().size());
  });
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.mp3;"));
  EXPECT_TRUE(Scan.Cancelled());
  EXPECT_EQ(Calls, 5);
  // Five callbacks but four files: the scan stops at its next check after the flag is set, and
  // Cancelled reports it.
  EXPECT_EQ(Scan.FileList().size(), 4);
}

} // namespace
