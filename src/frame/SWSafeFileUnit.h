#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <memory>

// File names as the system gives them. A name is bytes; Qt decodes them as UTF-8 and loses
// every byte that is not. Here such a byte becomes a lone surrogate U+DC80..U+DCFF and turns
// back into the same byte, so any name survives the trip. Only the helpers of this unit take
// such names: hand other code a name without raw bytes (see TSWCacheFolder::Alias).
class TSWFileNames {
public:
  TSWFileNames() = delete;
  static QString Decode(const QByteArray &ANative);
  static QByteArray Encode(const QString &AName);
  // The name holds bytes that are not UTF-8.
  static bool HasRawBytes(const QString &AName);
  // For messages: raw bytes shown as U+FFFD.
  static QString Shown(const QString &AName);
  // The absolute, cleaned form of a name, raw bytes kept (QFileInfo loses them on the way).
  static QString Absolute(const QString &AName);
};

// The rules for touching a user's file, in one place: what may be read, what may be replaced,
// how a replacement is written and who may write at the same time. Names may hold raw bytes
// (TSWFileNames).
class TSWFileChecks {
public:
  TSWFileChecks() = delete;

  // An existing regular file (links followed). Anything else (a FIFO would block open(), a device
  // never ends) is refused with a message before the file is opened.
  [[nodiscard]] static bool CheckReadableFile(const QString &AFilename, QString *AError);
  // Opens a file for reading without ever blocking in open(): the file is opened non-blocking,
  // refused unless it is a regular file, then handed to AFile as a normal blocking handle.
  [[nodiscard]] static bool OpenForReading(QFile &AFile, const QString &AFilename, QString *AError);
  // A target that is absent or a regular file (links followed); devices, FIFOs, folders and
  // other special files are refused with a message.
  [[nodiscard]] static bool CheckReplaceableTarget(const QString &AFilename, QString *AError);
  // Both names lead to one file (same device and inode), whatever their spelling or links.
  static bool SameFile(const QString &AFilename1, const QString &AFilename2);
  // The file a name finally leads to; the name itself when it is no link or the link dangles.
  static QString ResolveLinks(const QString &AFilename);
};

// What tells whether a file is still the one that was read: device, inode, size and times.
struct TSWFileIdentity {
  quint64 Device = 0;
  quint64 Inode = 0;
  qint64 Size = -1;
  qint64 ModifiedNs = 0;
  qint64 ChangedNs = 0;
  bool Valid() const { return Size >= 0; }
  bool operator==(const TSWFileIdentity &) const = default;
  // Links followed; not valid when the file cannot be asked.
  static TSWFileIdentity Of(const QString &AFilename);
  // Of an open file (its handle).
  static TSWFileIdentity Of(const QFile &AFile);
};

// A file opened by TSWFileChecks::OpenForReading that answers its size and identity from the
// one fstat made at the opening: readers ask for the size again and again, and a plain QFile
// makes a system call for every answer. The size is the one at the opening, so a reader sees
// one length throughout.
class TSWReadFile : public QFile {
public:
  TSWReadFile() = default;
  qint64 size() const override { return isOpen() && FIdentity.Valid() ? FIdentity.Size : QFile::size(); }
  // Valid once opened by OpenForReading.
  const TSWFileIdentity &Identity() const { return FIdentity; }

private:
  friend class TSWFileChecks;
  TSWFileIdentity FIdentity;
};

// An advisory lock on a user's file held for a whole read-modify-write, so that two writers
// never interleave. Locks of this process nest: a writer inside a locked section does not wait
// for its own caller. Other processes using the same lock wait up to the given time, then fail.
class TSWFileLock {
public:
  TSWFileLock() = default;
  TSWFileLock(const TSWFileLock &) = delete;
  TSWFileLock &operator=(const TSWFileLock &) = delete;
  ~TSWFileLock() { Release(); }

  static constexpr std::chrono::milliseconds DefaultWait{5000};

  // False with a message when the file cannot be opened or stays locked by another writer.
  [[nodiscard]] bool Acquire(const QString &AFilename, QString *AError, std::chrono::milliseconds AWait = DefaultWait);
  void Release();
  bool Held() const { return !FPath.isEmpty(); }

private:
  QString FPath; // resolved path the lock is registered under
};

// For a result being written that TSWSafeReplace will sync before it takes the target's name:
// its pages are sent on their way to the disk every few megabytes as it grows, so that the sync
// at the end waits for little.
class TSWEarlyWriteback {
public:
  // Whether so much was written (AWritten bytes in all) since the last start that the writer
  // should flush its buffer and call Start.
  bool Due(qint64 AWritten) const { return AWritten - FStarted >= Step; }
  // AWritten bytes of AFd are written out of the writer's buffer; starts their writes to disk.
  void Start(int AFd, qint64 AWritten);

private:
  static constexpr qint64 Step = 4 << 20;
  qint64 FStarted = 0;
};

// Replaces (or creates) a user's file without ever leaving a damaged or foreign file behind:
// the new content goes into a temporary file created exclusively (never through a link) beside
// the real target, and only a complete file replaces it, by rename. Owner and group are kept
// where the process may set them, the mode always; the target is locked throughout. A file with
// several hard links is rewritten in place once the complete new content is on disk beside it,
// so every link sees the new content.
class TSWSafeReplace {
public:
  explicit TSWSafeReplace(const QString &ATarget);
  TSWSafeReplace(const TSWSafeReplace &) = delete;
  TSWSafeReplace &operator=(const TSWSafeReplace &) = delete;
  ~TSWSafeReplace(); // removes the temporary file unless committed

  // Keep the target's last-write time (tag rewrites); off for new content such as a join result.
  void SetKeepModificationTime(bool AValue) { FKeepTime = AValue; }

  // Resolves links, refuses special files, locks the target, creates the temporary file.
  [[nodiscard]] bool Open(QString *AError);
  // After Open: takes a finished file of ours (a join's working file) as the new content, by
  // rename when it lies on the target's file system, by copy otherwise. ASource is gone after a
  // rename and stays after a copy.
  [[nodiscard]] bool AdoptFile(const QString &ASource, QString *AError);
  // The temporary file, open for reading and writing at position 0.
  QFile &File() { return FFile; }
  // The file that is really replaced (links resolved); valid after Open.
  const QString &Target() const { return FTarget; }
  const QString &TempName() const { return FTempName; }

  // Flushes the content to disk and puts it in place of the target. False with a message
  // when anything fails; the target is then as it was.
  [[nodiscard]] bool Commit(QString *AError);
  // Drops the temporary file; the target is left as it was.
  void Discard();

private:
  bool CommitInPlace(QString *AError);

  QString FRequested;
  QString FTarget;
  QString FTempName;
  QFile FFile;
  int FTempFd = -1;
  TSWFileLock FLock;
  bool FKeepTime = true;
  bool FTargetExisted = false;
  bool FCommitted = false;
};
