#include "QtPrinters.h"
#include "RecursiveScanUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
  Touch(Dir.filePath(QStringLiteral("b.mp3")), {});
  Touch(Dir.filePath(QStringLiteral("c.MP3")));
  Touch(Dir.filePath(QStringLiteral("d.txt")));
  TRecursiveScan Scan;
  Scan.AddSingleDirectory(Dir.path(), QStringLiteral("*.mp3;"));
  EXPECT_EQ(Names(Scan.FileList(), Dir.path()), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.MP3")}));
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.MP3;"));
  EXPECT_EQ(Names(Scan.FileList(), Dir.path()), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.MP3")}));
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.mp3"));
  EXPECT_TRUE(Scan.FileList().isEmpty()); // no ";": nothing
  Scan.AddDirectories(Dir.path(), QStringLiteral("*.*;"));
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
  EXPECT_EQ(Names(Scan.FileList(), X),
            (QStringList{QStringLiteral(".hidden/4.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.flac"),
                         QStringLiteral("sub/1.flac")}));
  Scan.SetSkipSystemFolders(true);
  Scan.AddDirectories(X, QStringLiteral("*.MP3;"));
  EXPECT_EQ(Names(Scan.FileList(), X), QStringList{QStringLiteral("2.mp3")});
  Scan.AddSingleDirectory(X, QStringLiteral("*.FLAC;*.MP3;"));
  ASSERT_EQ(Scan.FileList().size(), 2);
  EXPECT_TRUE(Scan.FileList()[0].endsWith(QLatin1String("3.flac"))); // grouped by pattern
  EXPECT_TRUE(Scan.FileList()[1].endsWith(QLatin1String("2.mp3")));
}

TEST(RecursiveScan, MissingFolderAndLinkLoopEnd) {
  QTemporaryDir Dir;
  TRecursiveScan Scan;
  Scan.AddDirectories(Dir.filePath(QStringLiteral("none")), QStringLiteral("*.mp3;"));
  EXPECT_TRUE(Scan.FileList().isEmpty());
  Touch(Dir.filePath(QStringLiteral("L/a.mp3")));
  ASSERT_TRUE(QFile::link(Dir.filePath(QStringLiteral("L")), Dir.filePath(QStringLiteral("L/loop"))));
  Scan.AddDirectories(Dir.filePath(QStringLiteral("L")), QStringLiteral("*.mp3;"));
  EXPECT_GE(Scan.FileList().size(), 1);
  EXPECT_LT(Scan.FileList().size(), 100);
}

} // namespace
