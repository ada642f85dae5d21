#include "CliRun.h"
#include "QtPrinters.h"
#include "SWSafeFileUnit.h"
#include "TagFileFixture.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TagFiles;

namespace {

constexpr uid_t Nobody = 65534;

struct stat StatOf(const QString &AName, bool AFollow = true) {
  struct stat St {};
  const QByteArray N = QFile::encodeName(AName);
  AFollow ? ::stat(N.constData(), &St) : ::lstat(N.constData(), &St);
  return St;
}

QString TitleOf(const QString &AFile) {
  TPMKAudioFile F;
  return F.LoadFromFile(AFile) ? F.Title() : QStringLiteral("<unreadable>");
}

// With room in the tag, as most files have: a small edit needs no new room.
QByteArray SongBytes() {
  return ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }, 500) + TagFiles::Audio(60);
}

// A folder under the system's temporary folder that an unprivileged user can reach and, when
// AOwner is given, owns.
class TSharedFolder {
public:
  explicit TSharedFolder(uid_t AOwner = uid_t(-1)) {
    QByteArray Base = QFile::encodeName(QDir::tempPath()) + "/sw-safety-XXXXXX";
    if (::mkdtemp(Base.data()) == nullptr)
      return;
    FPath = QFile::decodeName(Base);
    ::chmod(Base.constData(), 0755);
    if (AOwner != uid_t(-1) && ::chown(Base.constData(), AOwner, AOwner) != 0)
      FPath.clear();
  }
  ~TSharedFolder() {
    if (!FPath.isEmpty())
      QDir(FPath).removeRecursively();
  }
  bool Valid() const { return !FPath.isEmpty(); }
  QString File(const char *AName) const { return FPath + QLatin1Char('/') + QLatin1String(AName); }

private:
  QString FPath;
};

// Another writer holding the file's lock, in a process of its own, for ASeconds.
class THolder {
public:
  THolder(const QString &AFile, int ASeconds) {
    int Ready[2];
    if (::pipe(Ready) != 0)
      return;
    FPid = ::fork();
    if (FPid == 0) {
      TSWFileLock Lock;
      const char C = Lock.Acquire(AFile, nullptr) ? '1' : '0';
      (void)::write(Ready[1], &C, 1);
      ::sleep(unsigned(ASeconds));
      ::_exit(0);
    }
    char C = 0;
    FHeld = ::read(Ready[0], &C, 1) == 1 && C == '1';
    ::close(Ready[0]);
    ::close(Ready[1]);
  }
  ~THolder() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  bool Held() const { return FHeld; }

private:
  pid_t FPid = -1;
  bool FHeld = false;
};

} // namespace

// A rewrite keeps the owner, group, mode and last-write time of the file: run by root, the file of
// another user stays theirs.
TEST(CliFileSafety, OwnerGroupModeAndTimeAreKept) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the file to another user";
  TSharedFolder Dir;
  ASSERT_TRUE(Dir.Valid());
  const QString File = Dir.File("song.mp3");
  ASSERT_TRUE(Write(File, SongBytes()));
  const QByteArray N = QFile::encodeName(File);
  ASSERT_EQ(::chown(N.constData(), Nobody, Nobody), 0);
  ::chmod(N.constData(), 0640);
  const struct timespec Times[2] = {{1000000000, 0}, {1200000000, 0}};
  ::utimensat(AT_FDCWD, N.constData(), Times, 0);
  const CliRun::TResult R = CliRun::Cli({QStringLiteral("tag"), File, QStringLiteral("--title"), QString(3000, QLatin1Char('t'))});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  const struct stat St = StatOf(File);
  EXPECT_EQ(St.st_uid, Nobody);
  EXPECT_EQ(St.st_gid, Nobody);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  EXPECT_EQ(St.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(TitleOf(File), QString(3000, QLatin1Char('t')));
}

// As an unprivileged user: the mode of one's own file is kept, and a file one may not write is
// refused even in a folder where one may replace files.
TEST(CliFileSafety, AnUnprivilegedUserKeepsModesAndCannotWriteOthersFiles) {
  const bool Root = ::geteuid() == 0;
  const uid_t As = Root ? Nobody : uid_t(-1);
  TSharedFolder Dir(Root ? Nobody : uid_t(-1));
  ASSERT_TRUE(Dir.Valid());
  if (Root && CliRun::Run(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("true")}).Status != 0)
    GTEST_SKIP() << "setpriv cannot switch to an unprivileged user here";
  const QString Own = Dir.File("own.mp3");
  ASSERT_TRUE(Write(Own, SongBytes()));
  const QByteArray OwnName = QFile::encodeName(Own);
  if (Root) {
    ASSERT_EQ(::chown(OwnName.constData(), Nobody, Nobody), 0);
  }
  ::chmod(OwnName.constData(), 0604);
  CliRun::TResult R =
      CliRun::Cli({QStringLiteral("tag"), Own, QStringLiteral("--title"), QStringLiteral("Mine")}, 60000, {}, As);
  EXPECT_EQ(R.Status, 0) << R.Errors.toStdString();
  EXPECT_EQ(StatOf(Own).st_mode & 07777, 0604u);
  EXPECT_EQ(TitleOf(Own), QStringLiteral("Mine"));

  // Not writable by this user: root's file when run through setpriv, a read-only file otherwise.
  const QString Other = Dir.File("other.mp3");
  ASSERT_TRUE(Write(Other, SongBytes()));
  ::chmod(QFile::encodeName(Other).constData(), Root ? 0644 : 0444);
  R = CliRun::Cli({QStringLiteral("tag"), Other, QStringLiteral("--title"), QStringLiteral("Not mine")}, 60000, {}, As);
  EXPECT_EQ(R.Status, 1);
  EXPECT_TRUE(R.Errors.contains(QStringLiteral("write protected"))) << R.Errors.toStdString();
  EXPECT_EQ(Read(Other), SongBytes());
  EXPECT_EQ(StatOf(Other).st_uid, ::geteuid());
}

// A link is followed to the file it names, which is written in its own folder; the link stays a
// link. Hard links all see the new tags and stay one file.
TEST(CliFileSafety, LinksLeadToTheRealFile) {
  QTemporaryDir Dir;
  QDir().mkpath(Dir.filePath(QStringLiteral("music")));
  const QString Real = Dir.filePath(QStringLiteral("music/real.mp3"));
  const QString Link = Dir.filePath(QStringLiteral("link.mp3"));
  ASSERT_TRUE(Write(Real, SongBytes()));
  ASSERT_TRUE(QFile::link(QStringLiteral("music/real.mp3"), Link));
  CliRun::TResult R = CliRun::Cli({QStringLiteral("tag"), Link, QStringLiteral("--title"), QStringLiteral("Through the link")});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  EXPECT_TRUE(S_ISLNK(StatOf(Link, false).st_mode));
  EXPECT_EQ(QFile::symLinkTarget(Link), Real);
  EXPECT_EQ(TitleOf(Real), QStringLiteral("Through the link"));
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("link.mp3")});

  const QString Second = Dir.filePath(QStringLiteral("second.mp3"));
  ASSERT_EQ(::link(QFile::encodeName(Real).constData(), QFile::encodeName(Second).constData()), 0);
  R = CliRun::Cli({QStringLiteral("tag"), Second, QStringLiteral("--title"), QString(2000, QLatin1Char('h'))});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  EXPECT_EQ(TitleOf(Real), QString(2000, QLatin1Char('h')));
  EXPECT_EQ(StatOf(Real).st_ino, StatOf(Second).st_ino);
  EXPECT_EQ(StatOf(Real).st_nlink, 2u);
}

// One writer at a time: a second one waits briefly for the first, then gives up with a message
// and leaves the file alone.
TEST(CliFileSafety, ASecondWriterWaitsThenFails) {
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("song.mp3"));
  ASSERT_TRUE(Write(File, SongBytes()));
  {
    THolder Holder(File, 30);
    ASSERT_TRUE(Holder.Held());
    QElapsedTimer Clock;
    Clock.start();
    const CliRun::TResult R = CliRun::Cli({QStringLiteral("tag"), File, QStringLiteral("--title"), QStringLiteral("Late")});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Errors.contains(QStringLiteral("being written by another program"))) << R.Errors.toStdString();
    EXPECT_GE(Clock.elapsed(), 2000);
    EXPECT_EQ(Read(File), SongBytes());
  }
  // A writer that finishes within the wait is simply waited for.
  THolder Brief(File, 1);
  ASSERT_TRUE(Brief.Held());
  const CliRun::TResult R = CliRun::Cli({QStringLiteral("tag"), File, QStringLiteral("--title"), QStringLiteral("After")});
  EXPECT_EQ(R.Status, 0) << R.Errors.toStdString();
  EXPECT_EQ(TitleOf(File), QStringLiteral("After"));
}

// A pipe would block open() for ever and a device never ends: every command refuses them at
// once, with a message.
TEST(CliFileSafety, SpecialFilesAreRefusedBeforeOpening) {
  QTemporaryDir Dir;
  const QString Fifo = Dir.filePath(QStringLiteral("x.mp3"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0644), 0);
  const QString Device = Dir.filePath(QStringLiteral("zero.flac"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Device));
  const QString DeviceMp3 = Dir.filePath(QStringLiteral("zero.mp3"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), DeviceMp3));
  for (const QString &Target : {Fifo, Device, DeviceMp3})
    for (const QStringList &Args :
         {QStringList{QStringLiteral("props"), Target}, QStringList{QStringLiteral("tags"), Target},
          QStringList{QStringLiteral("tag"), Target, QStringLiteral("--title"), QStringLiteral("t")},
          QStringList{QStringLiteral("analyse"), Target}}) {
      SCOPED_TRACE((Args.join(QLatin1Char(' '))).toStdString());
      const CliRun::TResult R = CliRun::Cli(Args, 20000, Dir.filePath(QStringLiteral("home")));
      EXPECT_EQ(R.Status, 1);
      EXPECT_TRUE(QString(R.Errors + QString::fromUtf8(R.Out)).contains(QStringLiteral("not a regular file")))
          << R.Errors.toStdString() << R.Out.toStdString();
    }
}
