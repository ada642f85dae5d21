#include "SWCacheFolderUnit.h"
#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

QStringList Folders(const QString &ADir) {
  return QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder left as a killed run leaves it: marked with a process that has ended.
QString LeftByAKilledRun(const QString &ATemp) {
  int Pipe[2];
  if (::pipe(Pipe) != 0)
    return {};
  const pid_t Child = ::fork();
  if (Child == 0) {
    TSWCacheFolder Folder;
    const QByteArray Path = Folder.Create(ATemp) ? QFile::encodeName(Folder.Release()) : QByteArray();
    (void)::write(Pipe[1], Path.constData(), size_t(Path.size()));
    ::_exit(0); // no clean-up, as after SIGKILL
  }
  ::close(Pipe[1]);
  char Buffer[4096];
  const ssize_t N = ::read(Pipe[0], Buffer, sizeof Buffer);
  ::close(Pipe[0]);
  ::waitpid(Child, nullptr, 0);
  return N > 0 ? QFile::decodeName(QByteArray(Buffer, int(N))) : QString();
}

} // namespace

TEST(CacheFolder, SweepRemovesOnlyFoldersOfEndedProcesses) {
  QTemporaryDir Temp;
  ASSERT_TRUE(Temp.isValid());
  TSWCacheFolder Mine;
  ASSERT_TRUE(Mine.Create(Temp.path()));
  EXPECT_TRUE(QFileInfo(Mine.Path()).fileName().isEmpty()); // ends with "/"
  EXPECT_TRUE(QDir(Mine.Path()).dirName().startsWith(S("Splicewell-")));
  EXPECT_TRUE(TSWCacheFolder::OwnerRunning(Mine.Path()));

  const QString Dead = LeftByAKilledRun(Temp.path());
  ASSERT_FALSE(Dead.isEmpty());
  EXPECT_FALSE(TSWCacheFolder::OwnerRunning(Dead));
  // What the killed run kept there: a link to a user's file, which must survive the sweep.
  const QString UserFile = Temp.filePath(S("user.mp3"));
  QFile F(UserFile);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("music");
  F.close();
  ASSERT_TRUE(QFile::link(UserFile, Dead + S("source.mp3")));
  ASSERT_TRUE(QDir().mkpath(Dead + S("sub")));
  ASSERT_TRUE(QFile::link(Temp.path(), Dead + S("sub/up")));

  // Another running process (init) owns this one; its record says so.
  const QString Running = Temp.filePath(S("Splicewell-init01"));
  ASSERT_TRUE(QDir().mkpath(Running));
  QFile Stat(S("/proc/1/stat"));
  ASSERT_TRUE(Stat.open(QIODevice::ReadOnly));
  const QByteArray Fields = Stat.readAll();
  const QByteArray StartTime = Fields.mid(Fields.lastIndexOf(')') + 2).split(' ').value(19);
  QFile Record(Running + S("/owner"));
  ASSERT_TRUE(Record.open(QIODevice::WriteOnly));
  Record.write("1 " + StartTime + "\n");
  Record.close();
  // The same process id with another start time is a process that has ended.
  const QString Reused = Temp.filePath(S("Splicewell-reused"));
  ASSERT_TRUE(QDir().mkpath(Reused));
  QFile Record2(Reused + S("/owner"));
  ASSERT_TRUE(Record2.open(QIODevice::WriteOnly));
  Record2.write("1 1\n");
  Record2.close();

  // A folder still being created has no record yet; an old one without a record is debris.
  const QString Fresh = Temp.filePath(S("Splicewell-fresh0"));
  const QString Old = Temp.filePath(S("Splicewell-old000"));
  ASSERT_TRUE(QDir().mkpath(Fresh) && QDir().mkpath(Old));
  const struct timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(Old).constData(), Times, 0);
  // Not ours to judge: another name, and a link named like a cache folder.
  const QString OtherName = Temp.filePath(S("other-folder"));
  ASSERT_TRUE(QDir().mkpath(OtherName));
  ASSERT_TRUE(QFile::link(OtherName, Temp.filePath(S("Splicewell-link00"))));

  EXPECT_EQ(TSWCacheFolder::Sweep(Temp.path()), 3);
  QStringList Kept = {QDir(Mine.Path()).dirName(), S("Splicewell-fresh0"), S("Splicewell-init01"),
                      S("Splicewell-link00"), S("other-folder"), S("user.mp3")};
  QStringList Found = Folders(Temp.path());
  Kept.sort();
  Found.sort();
  EXPECT_EQ(Found, Kept);
  EXPECT_EQ(Folders(Temp.path() + S("/") + QDir(Mine.Path()).dirName()), QStringList{S("owner")});
  QFile Check(UserFile);
  ASSERT_TRUE(Check.open(QIODevice::ReadOnly));
  EXPECT_EQ(Check.readAll(), QByteArray("music"));

  const QString MinePath = Mine.Path();
  Mine.Remove();
  EXPECT_FALSE(QFileInfo::exists(MinePath));
}

TEST(CacheFolder, AliasGivesNamesQtCannotSpellAPlainOne) {
  QTemporaryDir Temp;
  TSWCacheFolder Folder;
  ASSERT_TRUE(Folder.Create(Temp.path()));
  const QByteArray Native = QFile::encodeName(Temp.path()) + "/caf\xe9.flac";
  QFile Writer;
  ASSERT_TRUE(Writer.open(::fdopen(::open(Native.constData(), O_WRONLY | O_CREAT, 0644), "w"), QIODevice::WriteOnly,
                          QFileDevice::AutoCloseHandle));
  Writer.write("flac bytes");
  Writer.close();
  const QString Name = TSWFileNames::Decode(Native);
  const QString Alias = Folder.Alias(Name);
  EXPECT_NE(Alias, Name);
  EXPECT_TRUE(Alias.endsWith(S(".flac")));
  EXPECT_FALSE(TSWFileNames::HasRawBytes(Alias));
  QFile Reader(Alias);
  ASSERT_TRUE(Reader.open(QIODevice::ReadOnly));
  EXPECT_EQ(Reader.readAll(), QByteArray("flac bytes"));
  const QString Plain = Temp.filePath(S("plain.mp3"));
  EXPECT_EQ(Folder.Alias(Plain), Plain);
}
