/*
 * Owns one temporary folder per process. Create makes it with mkdtemp and writes an owner record
 * of process id and start time. Alias places symlinks inside it, and Remove or the destructor
 * deletes it with nftw. Sweep scans the temporary folder for prefixed folders and removes those
 * whose owner has ended, reading the record through OwnerRunning.
 */
#include "SWCacheFolderUnit.h"

#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString &AName) { return TSWFileNames::Encode(AName); }

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat): with
// the process id it names one process, even after the id has been used again.
QByteArray StartTime(qint64 APid) {
  QFile Stat(QStringLiteral("/proc/%1/stat").arg(APid));
  if (!Stat.open(QIODevice::ReadOnly))
    return {};
  const QByteArray Text = Stat.readAll();
  // The command name in parentheses may hold spaces or ")", so fields are split only after the
  // last ")".
  const qsizetype Close = Text.lastIndexOf(')');
  if (Close < 0)
    return {};
  // Fields start after ") " at field 3, so index 19 is field 22.
  const QList<QByteArray> Fields = Text.mid(Close + 2).split(' ');
  return Fields.size() > 19 ? Fields[19] : QByteArray();
}

// A folder that has no owner record yet may be one another process is creating right now.
constexpr time_t UnmarkedGraceSeconds = 600;

// Called by nftw. A directory arrives after its contents; anything else is unlinked, links
// included. Errors are ignored and 0 keeps the walk going.
int RemoveEntry(const char *APath, const struct stat *, int AType, struct FTW *) {
  if (AType == FTW_DP)
    ::rmdir(APath);
  else
    ::unlink(APath);
  return 0;
}

} // namespace

bool TSWCacheFolder::Create(const QString &ATempPath, QString *AError) {
  // A second Create drops the folder made by the first.
  Remove();
  const QString Base = ATempPath.isEmpty() ? QDir::tempPath() : ATempPath;
  QDir().mkpath(Base);
  QByteArray Template = Native(QDir::cleanPath(Base)) + '/' + Prefix + "XXXXXX";
  if (!::mkdtemp(Template.data())) {
    if (AError)
      *AError = QStringLiteral("Cannot create a working folder in %1: %2")
                    .arg(TSWFileNames::Shown(Base), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  FPath = TSWFileNames::Decode(Template) + QLatin1Char('/');
  const qint64 Pid = ::getpid();
  const QByteArray Record = QByteArray::number(Pid) + ' ' + StartTime(Pid) + '\n';
  const int Fd = ::open(Native(FPath + QLatin1String(OwnerFile)).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const bool Written = Fd >= 0 && ::write(Fd, Record.constData(), size_t(Record.size())) == Record.size();
  if (Fd >= 0)
    ::close(Fd);
  if (!Written) {
    if (AError)
      *AError = QStringLiteral("Cannot write into the working folder %1").arg(TSWFileNames::Shown(FPath));
    // Without an owner record the folder would later be swept after the grace period; it goes at
    // once instead.
    Remove();
    return false;
  }
  return true;
}

void TSWCacheFolder::Remove() {
  if (FPath.isEmpty())
    return;
  RemoveFolder(FPath);
  FPath.clear();
}

QString TSWCacheFolder::Release() {
  QString Path = FPath;
  FPath.clear();
  return Path;
}

QString TSWCacheFolder::Alias(const QString &AFilename) {
  if (!TSWFileNames::HasRawBytes(AFilename) || FPath.isEmpty())
    return AFilename;
  const QString Absolute = TSWFileNames::Absolute(AFilename);
  const QString Base = Absolute.mid(Absolute.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype Dot = Base.lastIndexOf(QLatin1Char('.'));
  // Dot > 0 gives a name like ".hidden" no suffix. "/m/x.mp3" with raw bytes in "x" becomes
  // "<folder>name0.mp3", then name1 and so on per object.
  const QString Suffix = Dot > 0 ? Base.mid(Dot + 1) : QString();
  QString Name = FPath + QStringLiteral("name%1").arg(FAliases++);
  if (!Suffix.isEmpty() && !TSWFileNames::HasRawBytes(Suffix))
    Name += QLatin1Char('.') + Suffix;
  if (::symlink(Native(Absolute).constData(), Native(Name).constData()) != 0)
    return AFilename;
  return Name;
}

bool TSWCacheFolder::OwnerRunning(const QString &AFolder) {
  QFile Record(QDir(AFolder).filePath(QLatin1String(OwnerFile)));
  if (!Record.open(QIODevice::ReadOnly))
    return false;
  const QList<QByteArray> Fields = Record.readAll().trimmed().split(' ');
  bool Ok = false;
  const qint64 Pid = Fields.value(0).toLongLong(&Ok);
  if (!Ok || Pid <= 0)
    return false;
  if (QFileInfo::exists(QStringLiteral("/proc/self/stat"))) {
    const QByteArray Now = StartTime(Pid);
    // A record without a start time accepts any live process with that id. With one, the id must
    // still name the same process.
    return !Now.isEmpty() && (Fields.size() < 2 || Fields[1].isEmpty() || Now == Fields[1]);
  }
  // Without /proc, EPERM still means the process exists but belongs to another user.
  return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
}

void TSWCacheFolder::RemoveFolder(const QString &AFolder) {
  QString Path = AFolder;
  // Trailing slashes are cut, since nftw is given the folder's own path.
  while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
    Path.chop(1);
  if (Path.isEmpty())
    return;
  // Depth first and physical: a link inside goes, what it points to stays.
  ::nftw(Native(Path).constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

int TSWCacheFolder::Sweep(const QString &ATempPath) {
  const QString Base = ATempPath.isEmpty() ? QDir::tempPath() : ATempPath;
  const QByteArray NativeBase = Native(QDir::cleanPath(Base));
  DIR *Dir = ::opendir(NativeBase.constData());
  if (!Dir)
    return 0;
  QStringList Stale;
  const size_t PrefixLength = std::strlen(Prefix);
  while (const dirent *Entry = ::readdir(Dir)) {
    if (std::strncmp(Entry->d_name, Prefix, PrefixLength) != 0)
      continue;
    const QByteArray Path = NativeBase + '/' + Entry->d_name;
    struct stat St {};
    // Our own folders only: a real folder (no link) of this user.
    if (::lstat(Path.constData(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != ::geteuid())
      continue;
    const QString Folder = TSWFileNames::Decode(Path);
    struct stat Owner {};
    const QByteArray Record = Path + "/" + OwnerFile;
    const bool Marked = ::lstat(Record.constData(), &Owner) == 0;
    // A folder without a record is kept while its change time is under ten minutes old; after that
    // it counts as stale.
    if (Marked ? OwnerRunning(Folder) : std::time(nullptr) - St.st_mtime < UnmarkedGraceSeconds)
      continue;
    Stale.append(Folder);
  }
  ::closedir(Dir);
  // Removal waits until the listing is closed, so entries are not deleted while readdir walks the
  // folder.
  for (const QString &Folder : Stale)
    RemoveFolder(Folder);
  return int(Stale.size());
}
