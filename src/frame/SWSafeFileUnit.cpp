#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray Native(const QString &AFilename) { return TSWFileNames::Encode(AFilename); }

// For messages.
QString Shown(const QString &AFilename) { return TSWFileNames::Shown(AFilename); }

bool IsEscape(const QString &AName, qsizetype AIndex) {
  const char16_t U = AName.at(AIndex).unicode();
  return U >= 0xDC80 && U <= 0xDCFF && !(AIndex > 0 && QChar::isHighSurrogate(AName.at(AIndex - 1).unicode()));
}

QString KindOf(mode_t AMode) {
  if (S_ISDIR(AMode))
    return QStringLiteral("a folder");
  if (S_ISFIFO(AMode))
    return QStringLiteral("a pipe");
  if (S_ISCHR(AMode) || S_ISBLK(AMode))
    return QStringLiteral("a device");
  if (S_ISSOCK(AMode))
    return QStringLiteral("a socket");
  return QStringLiteral("a special file");
}

// The process's umask, read without changing it (umask(2) cannot be read without a write that
// would race with other threads creating files).
mode_t CurrentUmask() {
  QFile Status(QStringLiteral("/proc/self/status"));
  if (Status.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> Lines = Status.readAll().split('\n');
    for (const QByteArray &Line : Lines)
      if (Line.startsWith("Umask:")) {
        bool Ok = false;
        const uint Mask = Line.mid(6).trimmed().toUInt(&Ok, 8);
        if (Ok)
          return mode_t(Mask & 0777);
      }
  }
  return 022;
}

struct TLockKey {
  QString Path;
  std::thread::id Thread;
  bool operator==(const TLockKey &) const = default;
};
size_t qHash(const TLockKey &AKey, size_t ASeed = 0) {
  return ::qHash(AKey.Path, ASeed) ^ std::hash<std::thread::id>()(AKey.Thread);
}
struct TLockEntry {
  int Fd = -1;
  int Count = 0;
};

// Locks held by this process, per thread: a nested acquisition on the same thread counts up
// instead of waiting for itself. Different threads and processes meet in flock(2).
std::mutex GLocksMutex;
QHash<TLockKey, TLockEntry> GLocks;

// After a rename the path names the new file: the lock moves to it, so a writer that waited
// on the old file sees the change and locks the new one.
void MoveLock(const QString &APath, int ANewFd) {
  const std::lock_guard Guard(GLocksMutex);
  auto It = GLocks.find(TLockKey{APath, std::this_thread::get_id()});
  if (It == GLocks.end()) {
    ::close(ANewFd);
    return;
  }
  ::close(It->Fd);
  It->Fd = ANewFd;
}

// realpath(3) on the bytes, so that names Qt cannot spell resolve too; empty when it fails.
QString RealPath(const QString &AFilename) {
  char *Resolved = ::realpath(Native(AFilename).constData(), nullptr);
  if (!Resolved)
    return {};
  const QString Result = TSWFileNames::Decode(QByteArray(Resolved));
  ::free(Resolved);
  return Result;
}

QString AbsoluteTarget(const QString &AFilename) {
  const QString Absolute = TSWFileNames::Absolute(AFilename);
  const qsizetype Slash = Absolute.lastIndexOf(QLatin1Char('/'));
  const QString Folder = Slash > 0 ? Absolute.left(Slash) : QStringLiteral("/");
  const QString Dir = RealPath(Folder);
  return (Dir.isEmpty() ? Folder : Dir) + QLatin1Char('/') + Absolute.mid(Slash + 1);
}

// The folder part of an absolute name.
QString FolderOf(const QString &AAbsolute) {
  const qsizetype Slash = AAbsolute.lastIndexOf(QLatin1Char('/'));
  return Slash > 0 ? AAbsolute.left(Slash) : QStringLiteral("/");
}

} // namespace

QString TSWFileNames::Decode(const QByteArray &ANative) {
  const auto *P = reinterpret_cast<const unsigned char *>(ANative.constData());
  const qsizetype N = ANative.size();
  QString Result;
  Result.reserve(N);
  qsizetype I = 0;
  while (I < N) {
    const unsigned C = P[I];
    if (C < 0x80) {
      Result += QChar(char16_t(C));
      ++I;
      continue;
    }
    int Length = 0;
    char32_t Code = 0, Least = 0;
    if ((C & 0xE0) == 0xC0) {
      Length = 2, Code = C & 0x1F, Least = 0x80;
    } else if ((C & 0xF0) == 0xE0) {
      Length = 3, Code = C & 0x0F, Least = 0x800;
    } else if ((C & 0xF8) == 0xF0) {
      Length = 4, Code = C & 0x07, Least = 0x10000;
    }
    bool Valid = Length > 0 && I + Length <= N;
    for (int K = 1; Valid && K < Length; ++K) {
      Valid = (P[I + K] & 0xC0) == 0x80;
      Code = (Code << 6) | (P[I + K] & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8 either.
    Valid = Valid && Code >= Least && Code <= 0x10FFFF && !(Code >= 0xD800 && Code <= 0xDFFF);
    if (!Valid) {
      Result += QChar(char16_t(0xDC00 + C));
      ++I;
      continue;
    }
    Result += QString::fromUcs4(&Code, 1);
    I += Length;
  }
  return Result;
}

QByteArray TSWFileNames::Encode(const QString &AName) {
  QByteArray Result;
  qsizetype From = 0;
  for (qsizetype I = 0; I < AName.size(); ++I) {
    if (!IsEscape(AName, I))
      continue;
    Result += QStringView(AName).mid(From, I - From).toUtf8();
    Result += char(AName.at(I).unicode() - 0xDC00);
    From = I + 1;
  }
  if (From == 0)
    return AName.toUtf8();
  return Result + QStringView(AName).mid(From).toUtf8();
}

bool TSWFileNames::HasRawBytes(const QString &AName) {
  for (qsizetype I = 0; I < AName.size(); ++I)
    if (IsEscape(AName, I))
      return true;
  return false;
}

QString TSWFileNames::Absolute(const QString &AName) {
  if (AName.startsWith(QLatin1Char('/')))
    return QDir::cleanPath(AName);
  char *Here = ::getcwd(nullptr, 0);
  const QString Current = Here ? Decode(QByteArray(Here)) : QDir::currentPath();
  ::free(Here);
  return QDir::cleanPath(Current + QLatin1Char('/') + AName);
}

QString TSWFileNames::Shown(const QString &AName) {
  QString Result = AName;
  for (qsizetype I = 0; I < Result.size(); ++I)
    if (IsEscape(AName, I))
      Result[I] = QChar(QChar::ReplacementCharacter);
  return Result;
}

namespace {
TSWFileIdentity IdentityOf(const struct stat &ASt) {
  TSWFileIdentity I;
  I.Device = quint64(ASt.st_dev);
  I.Inode = quint64(ASt.st_ino);
  I.Size = qint64(ASt.st_size);
  I.ModifiedNs = qint64(ASt.st_mtim.tv_sec) * 1000000000 + ASt.st_mtim.tv_nsec;
  I.ChangedNs = qint64(ASt.st_ctim.tv_sec) * 1000000000 + ASt.st_ctim.tv_nsec;
  return I;
}
} // namespace

TSWFileIdentity TSWFileIdentity::Of(const QString &AFilename) {
  struct stat St {};
  return ::stat(Native(AFilename).constData(), &St) == 0 ? IdentityOf(St) : TSWFileIdentity();
}

TSWFileIdentity TSWFileIdentity::Of(const QFile &AFile) {
  if (const auto *Read = dynamic_cast<const TSWReadFile *>(&AFile); Read && Read->isOpen() && Read->Identity().Valid())
    return Read->Identity();
  struct stat St {};
  return AFile.handle() >= 0 && ::fstat(AFile.handle(), &St) == 0 ? IdentityOf(St) : TSWFileIdentity();
}

bool TSWFileChecks::CheckReadableFile(const QString &AFilename, QString *AError) {
  struct stat St {};
  if (::stat(Native(AFilename).constData(), &St) != 0) {
    if (AError)
      *AError = errno == ENOENT ? QStringLiteral("File not found: %1").arg(Shown(AFilename))
                                : QStringLiteral("Cannot read %1: %2").arg(Shown(AFilename), ErrorText());
    return false;
  }
  if (!S_ISREG(St.st_mode)) {
    if (AError)
      *AError = QStringLiteral("%1 is not a regular file (it is %2)").arg(Shown(AFilename), KindOf(St.st_mode));
    return false;
  }
  return true;
}

bool TSWFileChecks::OpenForReading(QFile &AFile, const QString &AFilename, QString *AError) {
  if (!CheckReadableFile(AFilename, AError))
    return false;
  // The check above and this open may meet different files: the open itself must not block,
  // and what it opened is checked again.
  const int Fd = ::open(Native(AFilename).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0) {
    if (AError)
      *AError = QStringLiteral("Cannot read %1: %2").arg(AFilename, ErrorText());
    return false;
  }
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    if (AError)
      *AError = QStringLiteral("%1 is not a regular file (it is %2)").arg(AFilename, KindOf(St.st_mode));
    return false;
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  if (auto *Read = dynamic_cast<TSWReadFile *>(&AFile))
    Read->FIdentity = IdentityOf(St);
  AFile.setFileName(AFilename);
  if (!AFile.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(Fd);
    if (AError)
      *AError = QStringLiteral("Cannot read %1").arg(AFilename);
    return false;
  }
  return true;
}

bool TSWFileChecks::CheckReplaceableTarget(const QString &AFilename, QString *AError) {
  const QByteArray Path = Native(AFilename);
  struct stat St {};
  if (::lstat(Path.constData(), &St) != 0)
    return true; // absent: it will be created
  if (S_ISLNK(St.st_mode) && ::stat(Path.constData(), &St) != 0) {
    // Writing through a dangling link would create a file wherever the link points.
    if (AError)
      *AError = QStringLiteral("%1 is a link to a file that does not exist").arg(Shown(AFilename));
    return false;
  }
  if (!S_ISREG(St.st_mode)) {
    if (AError)
      *AError = QStringLiteral("%1 is not a regular file (it is %2); choose another name")
                    .arg(Shown(AFilename), KindOf(St.st_mode));
    return false;
  }
  return true;
}

bool TSWFileChecks::SameFile(const QString &AFilename1, const QString &AFilename2) {
  struct stat St1 {
  }, St2{};
  if (::stat(Native(AFilename1).constData(), &St1) != 0 || ::stat(Native(AFilename2).constData(), &St2) != 0)
    return false;
  return St1.st_dev == St2.st_dev && St1.st_ino == St2.st_ino;
}

QString TSWFileChecks::ResolveLinks(const QString &AFilename) {
  const QString Canonical = RealPath(TSWFileNames::Absolute(AFilename));
  return Canonical.isEmpty() ? AbsoluteTarget(AFilename) : Canonical;
}

bool TSWFileLock::Acquire(const QString &AFilename, QString *AError, std::chrono::milliseconds AWait) {
  Release();
  const QString Path = TSWFileChecks::ResolveLinks(AFilename);
  const TLockKey Key{Path, std::this_thread::get_id()};
  {
    const std::lock_guard Guard(GLocksMutex);
    auto It = GLocks.find(Key);
    if (It != GLocks.end()) {
      ++It->Count;
      FPath = Path;
      return true;
    }
  }
  const QByteArray Native8 = Native(Path);
  const auto Deadline = std::chrono::steady_clock::now() + AWait;
  for (;;) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int Fd = ::open(Native8.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0) {
      if (AError)
        *AError = QStringLiteral("Cannot open %1: %2").arg(Shown(AFilename), ErrorText());
      return false;
    }
    struct stat Held {};
    if (::fstat(Fd, &Held) != 0 || !S_ISREG(Held.st_mode)) {
      ::close(Fd);
      if (AError)
        *AError = QStringLiteral("%1 is not a regular file").arg(Shown(AFilename));
      return false;
    }
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
      // Another writer may have renamed a new file over the name while this one waited: the
      // lock is only worth something on the file the name leads to now.
      struct stat Now {};
      if (::stat(Native8.constData(), &Now) == 0 && Now.st_dev == Held.st_dev && Now.st_ino == Held.st_ino) {
        const std::lock_guard Guard(GLocksMutex);
        GLocks.insert(Key, TLockEntry{Fd, 1});
        FPath = Path;
        return true;
      }
      ::close(Fd);
      continue;
    }
    const int Error = errno;
    ::close(Fd);
    if (Error != EWOULDBLOCK && Error != EINTR) {
      if (AError)
        *AError =
            QStringLiteral("Cannot lock %1: %2").arg(Shown(AFilename), QString::fromLocal8Bit(std::strerror(Error)));
      return false;
    }
    if (std::chrono::steady_clock::now() >= Deadline) {
      if (AError)
        *AError = QStringLiteral("%1 is being written by another program; try again when it has finished")
                      .arg(Shown(AFilename));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void TSWFileLock::Release() {
  if (FPath.isEmpty())
    return;
  const std::lock_guard Guard(GLocksMutex);
  auto It = GLocks.find(TLockKey{FPath, std::this_thread::get_id()});
  if (It != GLocks.end() && --It->Count == 0) {
    ::close(It->Fd);
    GLocks.erase(It);
  }
  FPath.clear();
}

TSWSafeReplace::TSWSafeReplace(const QString &ATarget) : FRequested(ATarget) {}

TSWSafeReplace::~TSWSafeReplace() { Discard(); }

void TSWSafeReplace::Discard() {
  if (FTempFd < 0)
    return;
  FFile.close();
  ::close(FTempFd);
  FTempFd = -1;
  if (!FCommitted)
    ::unlink(Native(FTempName).constData());
}

bool TSWSafeReplace::Open(QString *AError) {
  if (!TSWFileChecks::CheckReplaceableTarget(FRequested, AError))
    return false;
  // A link is followed: the real file is replaced in its own folder, the link stays a link.
  FTarget = TSWFileChecks::ResolveLinks(FRequested);
  struct stat St {};
  FTargetExisted = ::stat(Native(FTarget).constData(), &St) == 0;
  if (FTargetExisted && !FLock.Acquire(FTarget, AError))
    return false;

  const QString Dir = FolderOf(FTarget);
  // Short and fixed, so a 255-byte target name still has room; mkostemp creates it with
  // O_EXCL, so a planted file or link of that name is never opened.
  QByteArray Template = Native(Dir) + "/.splicewell-XXXXXX";
  FTempFd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (FTempFd < 0) {
    if (AError)
      *AError = QStringLiteral("Cannot create a temporary file in %1: %2").arg(Shown(Dir), ErrorText());
    FLock.Release();
    return false;
  }
  FTempName = TSWFileNames::Decode(Template);
  if (!FTargetExisted)
    ::fchmod(FTempFd, 0666 & ~CurrentUmask());
  if (!FFile.open(FTempFd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
    if (AError)
      *AError = QStringLiteral("Cannot create a temporary file in %1").arg(Shown(Dir));
    Discard();
    FLock.Release();
    return false;
  }
  return true;
}

void TSWEarlyWriteback::Start(int AFd, qint64 AWritten) {
  if (AFd >= 0 && AWritten > FStarted)
    ::sync_file_range(AFd, FStarted, AWritten - FStarted, SYNC_FILE_RANGE_WRITE);
  FStarted = AWritten;
}

bool TSWSafeReplace::AdoptFile(const QString &ASource, QString *AError) {
  const auto Fail = [&](const QString &AText) {
    if (AError)
      *AError = QStringLiteral("Error writing file (%1): %2").arg(Shown(FTarget), AText);
    return false;
  };
  if (FTempFd < 0)
    return Fail(QStringLiteral("no temporary file"));
  const QByteArray Source = Native(ASource);
  struct stat Src {};
  if (::lstat(Source.constData(), &Src) != 0 || !S_ISREG(Src.st_mode))
    return Fail(QStringLiteral("the new content is missing"));
  FFile.flush();
  if (std::rename(Source.constData(), Native(FTempName).constData()) == 0) {
    // Our exclusive temporary name now holds the adopted file; it is opened again by that name
    // and must be the very file that was moved.
    const int Fd = ::open(Native(FTempName).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat Now {};
    if (Fd < 0 || ::fstat(Fd, &Now) != 0 || Now.st_dev != Src.st_dev || Now.st_ino != Src.st_ino) {
      const QString Text = ErrorText();
      if (Fd >= 0)
        ::close(Fd);
      return Fail(Text);
    }
    FFile.close();
    ::close(FTempFd);
    FTempFd = Fd;
    if (!FFile.open(FTempFd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
      return Fail(FFile.errorString());
    if (!FTargetExisted)
      ::fchmod(FTempFd, 0666 & ~CurrentUmask());
    return true;
  }
  if (errno != EXDEV)
    return Fail(ErrorText());
  const int In = ::open(Source.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (In < 0)
    return Fail(ErrorText());
  if (::ftruncate(FTempFd, 0) != 0 || ::lseek(FTempFd, 0, SEEK_SET) != 0) {
    const QString Text = ErrorText();
    ::close(In);
    return Fail(Text);
  }
  // The kernel copies (or shares blocks) where it can; plain reads and writes otherwise.
  bool Ok = true;
  bool Kernel = true;
  QByteArray Block;
  for (;;) {
    ssize_t N = -1;
    if (Kernel) {
      N = ::copy_file_range(In, nullptr, FTempFd, nullptr, size_t(1) << 30, 0);
      if (N < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        Kernel = false;
        continue;
      }
    } else {
      if (Block.isEmpty())
        Block.resize(1 << 20);
      N = ::read(In, Block.data(), size_t(Block.size()));
      for (ssize_t Done = 0; N > 0 && Done < N;) {
        const ssize_t W = ::write(FTempFd, Block.constData() + Done, size_t(N - Done));
        if (W <= 0) {
          if (W < 0 && errno == EINTR)
            continue;
          N = -1;
          break;
        }
        Done += W;
      }
    }
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0) {
      Ok = N == 0;
      break;
    }
  }
  const QString Text = ErrorText();
  ::close(In);
  return Ok || Fail(Text);
}

bool TSWSafeReplace::Commit(QString *AError) {
  const auto Fail = [&](const QString &AText) {
    if (AError)
      *AError = QStringLiteral("Error writing file (%1): %2").arg(Shown(FTarget), AText);
    Discard();
    FLock.Release();
    return false;
  };
  if (FTempFd < 0)
    return Fail(QStringLiteral("no temporary file"));
  if (!FFile.flush() || FFile.error() != QFileDevice::NoError)
    return Fail(FFile.errorString());

  struct stat St {};
  if (FTargetExisted) {
    if (::stat(Native(FTarget).constData(), &St) != 0)
      return Fail(ErrorText());
    if (St.st_nlink > 1)
      return CommitInPlace(AError);
    // Owner and group where this process may set them (root may; others may keep a group they
    // belong to); the mode after chown, which clears set-id bits.
    if (::fchown(FTempFd, St.st_uid, St.st_gid) != 0)
      (void)::fchown(FTempFd, uid_t(-1), St.st_gid);
    ::fchmod(FTempFd, St.st_mode & 07777);
    if (FKeepTime) {
      const struct timespec Times[2] = {St.st_atim, St.st_mtim};
      ::futimens(FTempFd, Times);
    }
  }
  if (::fdatasync(FTempFd) != 0)
    return Fail(ErrorText());
  // The new file carries the lock from the moment its name is the target's.
  if (FTargetExisted)
    ::flock(FTempFd, LOCK_EX | LOCK_NB);
  if (std::rename(Native(FTempName).constData(), Native(FTarget).constData()) != 0)
    return Fail(ErrorText());
  FCommitted = true;
  if (FTargetExisted)
    MoveLock(FTarget, ::dup(FTempFd));
  const int DirFd = ::open(Native(FolderOf(FTarget)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirFd >= 0) {
    ::fsync(DirFd);
    ::close(DirFd);
  }
  Discard();
  FLock.Release();
  return true;
}

bool TSWSafeReplace::CommitInPlace(QString *AError) {
  // Hard links share one inode: a rename would give only this name the new content. The new
  // content is complete on disk beside the file first; then it is copied over the original.
  const auto Fail = [&](const QString &AText, bool AKeepTemp) {
    if (AError)
      *AError = AKeepTemp ? QStringLiteral("Error writing file (%1): %2; its new content is kept in %3")
                                .arg(Shown(FTarget), AText, Shown(FTempName))
                          : QStringLiteral("Error writing file (%1): %2").arg(Shown(FTarget), AText);
    if (AKeepTemp)
      FCommitted = true; // keeps the temporary file
    Discard();
    FLock.Release();
    return false;
  };
  if (::fdatasync(FTempFd) != 0)
    return Fail(ErrorText(), false);
  struct stat Before {};
  const int Out = ::open(Native(FTarget).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (Out < 0 || ::fstat(Out, &Before) != 0 || !S_ISREG(Before.st_mode)) {
    const QString Text = ErrorText();
    if (Out >= 0)
      ::close(Out);
    return Fail(Text, false);
  }
  struct stat New {};
  ::fstat(FTempFd, &New);
  // Room for the growth is claimed before the first byte changes, so a full volume fails here
  // with the original intact.
  if (New.st_size > Before.st_size &&
      ::fallocate(Out, FALLOC_FL_KEEP_SIZE, Before.st_size, New.st_size - Before.st_size) != 0 && errno != EOPNOTSUPP) {
    const QString Text = ErrorText();
    ::close(Out);
    return Fail(Text, false);
  }
  QByteArray Block(1 << 20, Qt::Uninitialized);
  off_t Pos = 0;
  bool Ok = true;
  while (Ok && Pos < New.st_size) {
    const ssize_t N = ::pread(FTempFd, Block.data(), size_t(qMin<off_t>(Block.size(), New.st_size - Pos)), Pos);
    Ok = N > 0 && ::pwrite(Out, Block.constData(), size_t(N), Pos) == N;
    Pos += Ok ? N : 0;
  }
  Ok = Ok && ::ftruncate(Out, New.st_size) == 0;
  if (Ok && FKeepTime) {
    const struct timespec Times[2] = {Before.st_atim, Before.st_mtim};
    ::futimens(Out, Times);
  }
  Ok = Ok && ::fdatasync(Out) == 0;
  const QString Text = ErrorText();
  ::close(Out);
  if (!Ok)
    return Fail(Text, true);
  Discard(); // not committed: the temporary file goes
  FCommitted = true;
  FLock.Release();
  return true;
}
