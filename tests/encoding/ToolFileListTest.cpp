/*
 * Exercises TToolFileList through its public calls: adding entries with duplicate checks, copying
 * between lists with skip and existence filters, reordering, renaming, and the cache and text
 * forms derived from the entries. Each test builds a list, then checks counts, names and strings
 * it yields.
 */
#include "ToolFileListUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

TEST(ToolFileList, AddFileDropsExactDuplicatesOnly) {
  QTemporaryDir Dir;
  const QString A = Dir.filePath(S("a.mp3"));
  QFile F(A);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(QByteArray(3000, 'x'));
  F.close();

  TToolFileList L;
  L.AddFile(A, -1, true);
  L.AddFile(A, -1, true);         // same path and id: dropped
  L.AddFile(A, 7, false);         // another id: kept
  // On a case-sensitive file system this is another path, one that does not exist, so
  // Item(2).Exists is false.
  L.AddFile(Dir.filePath(S("A.mp3")), -1, true); // case differs: kept
  ASSERT_EQ(L.Count(), 3);
  EXPECT_TRUE(L.Item(0).Exists);
  EXPECT_FALSE(L.Item(2).Exists);
  EXPECT_FALSE(L.Item(0).Modified);
  EXPECT_TRUE(L.CopyOriginalContents(0));
  EXPECT_EQ(L.CacheFilename(0).size(), 38);
  EXPECT_NE(L.CacheFilename(0), L.CacheFilename(1));
  EXPECT_EQ(L.GetIDListAsString(), S("-1,7,-1"));
  // Only the two entries for the 3000-byte file count: 6000 / 1024 is 5 by integer division.
  EXPECT_EQ(L.SizeInKilobytes(), 2 * 3000 / 1024);
  // The lookup is case-sensitive: only the exact spelling finds index 2.
  EXPECT_EQ(L.FindIndexByNewFileName(Dir.filePath(S("A.MP3"))), -1);
  EXPECT_EQ(L.FindIndexByNewFileName(Dir.filePath(S("A.mp3"))), 2);

  TToolFileList Empty;
  EXPECT_EQ(Empty.GetIDListAsString(), QString());
  EXPECT_EQ(Empty.GetFileListAsString(), QString());
}

TEST(ToolFileList, CopyVariants) {
  TToolFileList L;
  L.AddFileEx(S("o1"), S("/a/1.mp3"), true, true, true, 1, S("{C1}"));
  L.AddFileEx(S("o2"), S("/missing/2.mp3"), false, false, false, 2, S("{C2}"));
  // Inserted at index 0, so o1 and o2 move to indices 1 and 2.
  L.InsertItem(S("o0"), S("/a/0.mp3"), 0, false, true, true, 0, S("{C0}"));
  L.SetSkippedByFilename(S("/a/1.mp3"), true);
  L.SetSkippedByFilename(S("/nope"), true);

  TToolFileList C;
  C.CopyFrom(L, false, false);
  ASSERT_EQ(C.Count(), 3);
  EXPECT_EQ(C.OldFilename(1), S("o1"));
  EXPECT_EQ(C.CacheFilename(1), S("{C1}"));
  EXPECT_TRUE(C.Item(1).Skipped);
  // Leaving out the skipped o1 entry turns 3 entries into 2.
  C.CopyFrom(L, true, false);
  EXPECT_EQ(C.Count(), 2);
  C.CopyFrom(L, false, true); // none of the paths exist
  EXPECT_EQ(C.Count(), 0);
  C.CopyFromWithSkipCheck(L);
  ASSERT_EQ(C.Count(), 2);
  EXPECT_EQ(C.Filename(1), S("/missing/2.mp3"));
  EXPECT_FALSE(C.Item(0).Skipped);
  // Adding a list to itself doubles it, from 2 to 4.
  C.AddFrom(C);
  EXPECT_EQ(C.Count(), 4);

  QStringList Names;
  L.GetOriginalFileList(Names);
  EXPECT_EQ(Names, (QStringList{S("o0"), S("o1"), S("o2")}));
  // Each folder part appears once, with its trailing slash, in list order.
  L.GetDistinctPaths(Names);
  EXPECT_EQ(Names, (QStringList{S("/a/"), S("/missing/")}));
  // Entries are joined by CRLF, with no separator after the last.
  EXPECT_EQ(L.GetFileListAsString(), S("/a/0.mp3\r\n/a/1.mp3\r\n/missing/2.mp3"));
  EXPECT_EQ(L.FindIndexByFileName(S("o2")), 2);
}

TEST(ToolFileList, ReorderAndUpdate) {
  TToolFileList L;
  for (const char *N : {"/a", "/b", "/c"})
    L.AddFile(S(N), -1, true);
  // /a,/b,/c becomes /a,/c,/b after MoveUp(2), then /c,/a,/b after MoveDown(0).
  L.MoveUp(2);
  L.MoveDown(0);
  QStringList Names;
  L.GetFileList(Names);
  EXPECT_EQ(Names, (QStringList{S("/c"), S("/a"), S("/b")}));
  L.DeleteFile(1);
  L.UpdateFilenames(0, S("/w/{G}.mp3"), S("/c2"));
  L.UpdateFilename(1, S("/b2"));
  L.GetFileList(Names);
  EXPECT_EQ(Names, (QStringList{S("/c2"), S("/b2")}));
  EXPECT_EQ(L.OldFilename(0), S("/w/{G}.mp3"));
  EXPECT_EQ(L.ID3v2CacheFilename(0), L.CacheFilename(0) + S(".ID32"));
  L.SetTempDir(S("/t/"));
  EXPECT_EQ(L.Lyrics3CacheFilename(1), S("/t/") + L.CacheFilename(1) + S(".L3"));
  L.SetWMAWarningShown(true);
  // Clearing also resets the WMA warning flag.
  L.ClearList();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_FALSE(L.WMAWarningShown());
}

} // namespace
