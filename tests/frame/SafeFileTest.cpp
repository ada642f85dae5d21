/*
 * Tests the safe-replace writer together with file checks, file locks and the byte-exact file-name
 * codec. A replace is opened on a target, then filled through File() or given a finished file with
 * AdoptFile. It is then committed or dropped. The tests require that a commit keeps mode, owner,
 * time, symbolic and hard links, and that an abandoned or failed replace leaves the target
 * untouched with no stray entry in its folder. The lock tests use a child process and a second
 * thread to show waiting, timing out, and nesting on one thread.
 */
#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include <csignal>
#include <cstring>

#include <dirent.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A failed open returns a marker that no expected content equals.
QByteArray ReadAll(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString &AName, const QByteArray &ABytes) {
  QFile F(AName);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(F.write(ABytes), ABytes.size());
}

// A failed stat leaves the struct zeroed, so field checks then fail instead of reading garbage.
struct stat StatOf(const QString &AName) {
  struct stat St {};
  ::stat(QFile::encodeName(AName).constData(), &St);
  return St;
}

// Names in a folder other than the given ones: a leftover temporary file shows up here.
QStringList Others(const QString &ADir, const QStringList &AKnown) {
  // Hidden entries are included because a temporary name may start with a dot.
  QStringList Names = QDir(ADir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &Known : AKnown)
    Names.removeAll(Known);
  return Names;
}

// One full replace cycle, with any error text copied to AError when given. On an early return the
// replace object is destroyed uncommitted, which the abandon test shows leaves the target as it
// was.
bool Replace(const QString &ATarget, const QByteArray &AContent, QString *AError = nullptr) {
  TSWSafeReplace R(ATarget);
  QString Error;
  if (!R.Open(&Error)) {
    if (AError)
      *AError = Error;
    return false;
  }
  // Writers check every write, as a short write is how a full volume shows.
  if (R.File().write(AContent) != AContent.size()) {
    if (AError)
      *AError = QStringLiteral("Error writing file (short write)");
    return false;
  }
  const bool Ok = R.Commit(&Error);
  if (AError)
    *AError = Error;
  return Ok;
}

} // namespace

TEST(SafeReplace, KeepsModeAndTimeAndLeavesNothingBehind) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "old content");
  ::chmod(QFile::encodeName(Name).constData(), 0640);
  // Access time first, modification time second; only the second is checked after the replace.
  const struct timespec Times[2] = {{1000000000, 0}, {1200000000, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(Name).constData(), Times, 0);

  ASSERT_TRUE(Replace(Name, "new content"));
  EXPECT_EQ(ReadAll(Name), "new content");
  const struct stat St = StatOf(Name);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  EXPECT_EQ(St.st_mtim.tv_sec, 1200000000);
  // Only the target remains, so the temporary file was renamed into place or removed.
  EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("song.mp3")}).isEmpty());
}

TEST(SafeReplace, NewFileGetsTheUmaskModeAndNoTimeOfItsOwn) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("joined.mp3"));
  // 0666 with umask 027 removed gives 0640. The old mask is restored after the commit.
  const mode_t Old = ::umask(027);
  TSWSafeReplace R(Name);
  R.SetKeepModificationTime(false);
  QString Error;
  ASSERT_TRUE(R.Open(&Error)) << Error.toStdString();
  R.File().write("x");
  ASSERT_TRUE(R.Commit(&Error)) << Error.toStdString();
  ::umask(Old);
  EXPECT_EQ(StatOf(Name).st_mode & 0777, 0640u);
}

TEST(SafeReplace, PlantedLinksAtOldTemporaryNamesAreNeverFollowed) {
  QTemporaryDir Dir;
  const QString Victim = Dir.filePath(QStringLiteral("victim"));
  WriteAll(Victim, "secret");
  ::chmod(QFile::encodeName(Victim).constData(), 0600);
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "audio");
  // The names a careless writer would use for its temporary file.
  ASSERT_TRUE(QFile::link(Victim, Name + QLatin1Char('~')));
  ASSERT_TRUE(QFile::link(Victim, Dir.filePath(QStringLiteral(".splicewell-XXXXXX"))));

  ASSERT_TRUE(Replace(Name, "tagged audio"));
  // Its content and mode are unchanged, so neither link was written through.
  EXPECT_EQ(ReadAll(Victim), "secret");
  EXPECT_EQ(StatOf(Victim).st_mode & 0777, 0600u);
  EXPECT_EQ(ReadAll(Name), "tagged audio");
}

TEST(SafeReplace, WritesTheFileALinkPointsToAndKeepsTheLink) {
  QTemporaryDir Dir;
  QDir().mkpath(Dir.filePath(QStringLiteral("music")));
  const QString Real = Dir.filePath(QStringLiteral("music/real.mp3"));
  const QString Link = Dir.filePath(QStringLiteral("link.mp3"));
  WriteAll(Real, "old");
  // A relative link, resolved from the link's own folder.
  ASSERT_TRUE(QFile::link(QStringLiteral("music/real.mp3"), Link));

  ASSERT_TRUE(Replace(Link, "new"));
  // The content goes to the file the link leads to, and the link itself stays a link.
  EXPECT_TRUE(QFileInfo(Link).isSymLink());
  EXPECT_EQ(ReadAll(Real), "new");
  EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("music"), QStringLiteral("link.mp3")}).isEmpty());
  EXPECT_TRUE(Others(Dir.filePath(QStringLiteral("music")), {QStringLiteral("real.mp3")}).isEmpty());
}

TEST(SafeReplace, HardLinksAllSeeTheNewContent) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("a.mp3"));
  const QString Other = Dir.filePath(QStringLiteral("b.mp3"));
  WriteAll(Name, "a fairly long old content that is longer than the new one");
  // A second hard link shares the target's inode.
  ASSERT_EQ(::link(QFile::encodeName(Name).constData(), QFile::encodeName(Other).constData()), 0);
  const ino_t Inode = StatOf(Name).st_ino;

  ASSERT_TRUE(Replace(Name, "short"));
  EXPECT_EQ(ReadAll(Other), "short");
  // The same inode and link count show the file was rewritten in place, not swapped for a new one.
  // The shorter content shows it was cut to the new length.
  EXPECT_EQ(StatOf(Name).st_ino, Inode);
  EXPECT_EQ(StatOf(Name).st_nlink, 2u);
  // A larger write through the other name reaches the first name too.
  ASSERT_TRUE(Replace(Other, QByteArray(100000, 'g')));
  EXPECT_EQ(ReadAll(Name), QByteArray(100000, 'g'));
  EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}).isEmpty());
}

TEST(SafeReplace, AnAbandonedReplaceLeavesTheTargetAsItWas) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "original");
  {
    TSWSafeReplace R(Name);
    QString Error;
    ASSERT_TRUE(R.Open(&Error));
    // Written but never committed before the object leaves scope.
    R.File().write("half a new fi");
  } // the writer threw, say
  EXPECT_EQ(ReadAll(Name), "original");
  EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("song.mp3")}).isEmpty());
}

TEST(SafeReplace, SpecialTargetsAreRefusedBeforeAnythingIsWritten) {
  QTemporaryDir Dir;
  const QString Fifo = Dir.filePath(QStringLiteral("fifo.mp3"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  const QString Dangling = Dir.filePath(QStringLiteral("dangling.mp3"));
  ASSERT_TRUE(QFile::link(Dir.filePath(QStringLiteral("nowhere/x.mp3")), Dangling));
  const QString ToNull = Dir.filePath(QStringLiteral("null.mp3"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), ToNull));

  // A device, a fifo, a folder, a link to a missing file and a link to a device. Each is refused
  // with a message, and Replace fails as well.
  for (const QString &Target : {QStringLiteral("/dev/null"), Fifo, Dir.path(), Dangling, ToNull}) {
    SCOPED_TRACE(Target.toStdString());
    QString Error;
    EXPECT_FALSE(TSWFileChecks::CheckReplaceableTarget(Target, &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_FALSE(Replace(Target, "x", &Error));
  }
  struct stat St {};
  ASSERT_EQ(::stat("/dev/null", &St), 0);
  // The device and the fifo keep their kind, so nothing was created in their place.
  EXPECT_TRUE(S_ISCHR(St.st_mode));
  EXPECT_TRUE(QFileInfo(Fifo).exists());
  EXPECT_FALSE(QFileInfo(Fifo).isFile());
}

TEST(SafeReplace, LongestFileNameStillHasRoomForTheTemporaryFile) {
  QTemporaryDir Dir;
  // 251 + 4 = 255 characters, the usual limit for one name, yet the replace still needs room for a
  // temporary name.
  const QString Name = Dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".mp3"));
  WriteAll(Name, "old");
  QString Error;
  ASSERT_TRUE(Replace(Name, "new", &Error)) << Error.toStdString();
  EXPECT_EQ(ReadAll(Name), "new");
}

TEST(SafeReplace, KeepsTheOwnerWhenRunAsRoot) {
  // Giving the file owner 4321 and group 4322 needs root.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the file another owner";
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "old");
  ASSERT_EQ(::chown(QFile::encodeName(Name).constData(), 4321, 4322), 0);
  ASSERT_TRUE(Replace(Name, "new"));
  EXPECT_EQ(StatOf(Name).st_uid, 4321u);
  EXPECT_EQ(StatOf(Name).st_gid, 4322u);
}

TEST(SafeReplace, AFailedWriteLeavesTheOriginal) {
  // A file size limit makes the writes fail as a full volume would, without needing a mount.
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "original");
  // Runs in a child so that the size limit and the ignored signal stay out of the test process.
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Ignoring SIGXFSZ turns writing past the limit into a short count instead of ending the
    // process. 4096 bytes are allowed against 100000 written.
    const struct rlimit Limit {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    QString Error;
    const bool Ok = Replace(Name, QByteArray(100000, 'n'), &Error);
    ::_exit(!Ok && Error.startsWith(QStringLiteral("Error writing file")) ? 0 : 1);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  // Exit code 0 means the replace failed with the expected write error.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_TRUE(ReadAll(Name) == "original");
  // The original content is intact and no leftover file remains.
  EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("song.mp3")}).isEmpty());
}

TEST(FileChecks, OnlyRegularFilesAreRead) {
  QTemporaryDir Dir;
  const QString Fifo = Dir.filePath(QStringLiteral("x.mp3"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  const QString Zero = Dir.filePath(QStringLiteral("zero.flac"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Zero));
  const QString Plain = Dir.filePath(QStringLiteral("a.mp3"));
  WriteAll(Plain, "x");
  QString Error;
  // A fifo, a link to a device and a missing file are each refused with a message naming the
  // cause; a plain file passes.
  EXPECT_FALSE(TSWFileChecks::CheckReadableFile(Fifo, &Error));
  EXPECT_TRUE(Error.contains(QStringLiteral("pipe"))) << Error.toStdString();
  EXPECT_FALSE(TSWFileChecks::CheckReadableFile(Zero, &Error));
  EXPECT_TRUE(Error.contains(QStringLiteral("device"))) << Error.toStdString();
  EXPECT_FALSE(TSWFileChecks::CheckReadableFile(Dir.filePath(QStringLiteral("missing.mp3")), &Error));
  EXPECT_TRUE(Error.startsWith(QStringLiteral("File not found"))) << Error.toStdString();
  EXPECT_TRUE(TSWFileChecks::CheckReadableFile(Plain, &Error));
}

TEST(FileChecks, SameFileComparesFilesNotSpellings) {
  QTemporaryDir Dir;
  const QString A = Dir.filePath(QStringLiteral("a.mp3"));
  WriteAll(A, "a");
  WriteAll(Dir.filePath(QStringLiteral("b.mp3")), "b");
  ASSERT_TRUE(QFile::link(A, Dir.filePath(QStringLiteral("l.mp3"))));
  // A "./" in the path and a symbolic link both count as the same file; a different file or a
  // missing one does not.
  EXPECT_TRUE(TSWFileChecks::SameFile(A, Dir.path() + QStringLiteral("/./a.mp3")));
  EXPECT_TRUE(TSWFileChecks::SameFile(A, Dir.filePath(QStringLiteral("l.mp3"))));
  EXPECT_FALSE(TSWFileChecks::SameFile(A, Dir.filePath(QStringLiteral("b.mp3"))));
  EXPECT_FALSE(TSWFileChecks::SameFile(A, Dir.filePath(QStringLiteral("missing.mp3"))));
}

TEST(FileLock, AnotherProcessWaitsThenFails) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "x");
  // The child writes one byte into this pipe once it holds the lock, so the parent tests only
  // after that.
  int Ready[2];
  ASSERT_EQ(::pipe(Ready), 0);
  const pid_t Child = ::fork();
  if (Child == 0) {
    const int Fd = ::open(QFile::encodeName(Name).constData(), O_RDONLY);
    ::flock(Fd, LOCK_EX);
    (void)::write(Ready[1], "r", 1);
    ::sleep(60);
    ::_exit(0);
  }
  char C;
  ASSERT_EQ(::read(Ready[0], &C, 1), 1);
  TSWFileLock Lock;
  QString Error;
  // The wait gives up after 200 ms with a message about another program.
  EXPECT_FALSE(Lock.Acquire(Name, &Error, std::chrono::milliseconds(200)));
  EXPECT_TRUE(Error.contains(QStringLiteral("another program"))) << Error.toStdString();
  // Replace also needs the lock, so it fails and the content stays as it was.
  EXPECT_FALSE(Replace(Name, "y"));
  EXPECT_EQ(ReadAll(Name), "x");
  ::kill(Child, SIGKILL);
  ::waitpid(Child, nullptr, 0);
  // Killing the child closes its descriptor and releases its lock, so acquiring now works.
  EXPECT_TRUE(Lock.Acquire(Name, &Error, std::chrono::milliseconds(200))) << Error.toStdString();
}

TEST(FileLock, NestsOnOneThreadAndFollowsTheFileAcrossARename) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("song.mp3"));
  WriteAll(Name, "0");
  TSWFileLock Outer;
  QString Error;
  // Outer holds the lock on this thread for the steps below.
  ASSERT_TRUE(Outer.Acquire(Name, &Error));
  // The replace inside the caller's locked section does not wait for the caller.
  ASSERT_TRUE(Replace(Name, "1", &Error)) << Error.toStdString();

  // A second writer waits; it gets the lock once the first lets go, on the file the name now
  // leads to, and its read-modify-write sees the first writer's content.
  QByteArray SeenBySecond;
  // The thread's lock waits up to 3000 ms while Outer is held.
  std::thread Second([&] {
    TSWFileLock Lock;
    QString E;
    if (Lock.Acquire(Name, &E, std::chrono::milliseconds(3000))) {
      SeenBySecond = ReadAll(Name);
      (void)Replace(Name, SeenBySecond + "2");
    }
  });
  // The pause gives the thread time to start waiting before the next replace.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // New content is installed under the name while the thread waits; the thread must lock and read
  // this newest content.
  ASSERT_TRUE(Replace(Name, "1b", &Error));
  Outer.Release();
  Second.join();
  // The second writer read "1b" and appended "2".
  EXPECT_EQ(SeenBySecond, "1b");
  EXPECT_EQ(ReadAll(Name), "1b2");
}

TEST(FileNames, AnyBytesSurviveTheTripThroughAString) {
  const struct {
    QByteArray Native;
    bool Raw;
  } Cases[] = {
      {"plain.mp3", false},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5.mp3", false}, // UTF-8, a pair of surrogates included
      {"\xff\xfe.wav", true},
      {"latin1 caf\xe9.mp3", true},
      {"overlong \xc0\xaf.mp3", true},
      {"surrogate \xed\xa0\x80.mp3", true},
      {"past the end \xf4\x90\x80\x80.mp3", true},
      {"cut short \xe2\x82", true},
  };
  // Each name must come back byte for byte through Decode and Encode. Cases marked Raw are not
  // valid UTF-8 and must be flagged; valid ones decode exactly as fromUtf8 does.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Native.toHex().toStdString());
    const QString Name = TSWFileNames::Decode(C.Native);
    EXPECT_EQ(TSWFileNames::Encode(Name), C.Native);
    EXPECT_EQ(TSWFileNames::HasRawBytes(Name), C.Raw);
    if (!C.Raw) {
      EXPECT_EQ(Name, QString::fromUtf8(C.Native));
    }
    // The shown form has no raw bytes in any case.
    EXPECT_FALSE(TSWFileNames::HasRawBytes(TSWFileNames::Shown(Name)));
  }
}

TEST(SafeReplace, NamesThatAreNotUTF8AreWrittenAsTheyAre) {
  QTemporaryDir Dir;
  // The folder and file names are bytes that are not valid UTF-8, created through system calls so
  // no string conversion touches them.
  const QByteArray Folder = QFile::encodeName(Dir.path()) + "/d\xe9j\xe0";
  ASSERT_EQ(::mkdir(Folder.constData(), 0700), 0);
  const QByteArray Native = Folder + "/song \xff.mp3";
  const int Fd = ::open(Native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::write(Fd, "old", 3), 3);
  ::close(Fd);
  const QString Name = TSWFileNames::Decode(Native);
  QString Error;
  EXPECT_TRUE(TSWFileChecks::CheckReadableFile(Name, &Error)) << Error.toStdString();
  // A link with a plain name leads to the file, in its folder.
  const QString Link = Dir.filePath(QStringLiteral("link.mp3"));
  ASSERT_EQ(::symlink(Native.constData(), QFile::encodeName(Link).constData()), 0);
  // Resolving the link gives a name that encodes back to the original bytes.
  EXPECT_EQ(TSWFileNames::Encode(TSWFileChecks::ResolveLinks(Link)), Native);
  ASSERT_TRUE(Replace(Link, "new", &Error)) << Error.toStdString();
  ASSERT_TRUE(Replace(Name, "newer", &Error)) << Error.toStdString();
  // Zeroed and larger than the five bytes read, so the text ends in a terminator for EXPECT_STREQ.
  char Buffer[16] = {};
  const int In = ::open(Native.constData(), O_RDONLY);
  ASSERT_GE(In, 0);
  EXPECT_EQ(::read(In, Buffer, sizeof Buffer), 5);
  ::close(In);
  EXPECT_STREQ(Buffer, "newer");
  // Nothing else appeared in the folder.
  DIR *D = ::opendir(Folder.constData());
  int Entries = 0;
  while (const dirent *E = ::readdir(D))
    Entries += std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0;
  ::closedir(D);
  // Only the file itself is in the folder; no temporary file was left there.
  EXPECT_EQ(Entries, 1);
}

// A finished file of ours becomes the new content: moved where it can be, copied where not.
TEST(SafeReplace, AdoptsAFinishedFileByRenameOrCopy) {
  QTemporaryDir Dir;
  QTemporaryDir Shm(QStringLiteral("/dev/shm/sw-adopt-XXXXXX"));
  // A file on another device cannot be renamed into Dir and has to be copied. /dev/shm is used
  // when it has its own device.
  const bool OtherFileSystem = Shm.isValid() && StatOf(Shm.path()).st_dev != StatOf(Dir.path()).st_dev;
  const struct {
    QString Source;
    bool Moved;
  } Cases[] = {{Dir.filePath(QStringLiteral("work.bin")), true},
               {OtherFileSystem ? Shm.filePath(QStringLiteral("work.bin")) : QString(), false}};
  const QString Target = Dir.filePath(QStringLiteral("joined.wav"));
  WriteAll(Target, "previous result");
  ::chmod(QFile::encodeName(Target).constData(), 0604);
  for (const auto &C : Cases) {
    if (C.Source.isEmpty()) {
      std::cerr << "note: /dev/shm is not another file system here; adopting by copy is not checked\n";
      continue;
    }
    SCOPED_TRACE(C.Source.toStdString());
    // 3 << 20 = 3145728 bytes.
    const QByteArray Content(3 << 20, 'j');
    WriteAll(C.Source, Content);
    TSWSafeReplace R(Target);
    R.SetKeepModificationTime(false);
    QString Error;
    ASSERT_TRUE(R.Open(&Error)) << Error.toStdString();
    ASSERT_TRUE(R.AdoptFile(C.Source, &Error)) << Error.toStdString();
    ASSERT_TRUE(R.Commit(&Error)) << Error.toStdString();
    EXPECT_EQ(ReadAll(Target), Content);
    // The target's earlier mode 0604 carries over to the adopted content.
    EXPECT_EQ(StatOf(Target).st_mode & 07777, 0604u);
    // A moved source is gone; a copied one remains.
    EXPECT_EQ(QFileInfo::exists(C.Source), !C.Moved);
    EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("joined.wav")}).isEmpty());
  }
  // Nothing to adopt: the target stays.
  TSWSafeReplace R(Target);
  QString Error;
  ASSERT_TRUE(R.Open(&Error));
  // Adopting a missing file fails. Discard then drops the replace, and the target keeps its 3 MiB
  // content.
  EXPECT_FALSE(R.AdoptFile(Dir.filePath(QStringLiteral("missing.bin")), &Error));
  R.Discard();
  EXPECT_EQ(ReadAll(Target).size(), 3 << 20);
  EXPECT_TRUE(Others(Dir.path(), {QStringLiteral("joined.wav")}).isEmpty());
}
