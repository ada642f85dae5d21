/*
 * Reads and writes the tag blocks of an MPEG file as raw bytes. ReadBlocks cuts the existing
 * blocks out at the layout's positions, BlocksFromCaches swaps in blocks from cache files, and
 * Write rebuilds the file from the blocks around the unchanged audio. ReadBlocks and Write both
 * refuse a file whose identity no longer matches the layout, so positions are only applied to the
 * file they came from.
 */
#include "PMKMPEGTagWriterUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileRewriteUnit.h"
#include "PMKTagWriteGuardUnit.h"
#include "PMKTrailingTagsUnit.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Cache files hold one tag block each; anything larger than this is not one of ours.
constexpr qint64 MaxCacheSize = 256LL * 1024 * 1024;

// Throws instead of returning empty when the file cannot be opened. For ID3v2 an empty block
// removes the tag, so an unreadable cache must not look like an empty one.
QByteArray ReadCache(const QString &AFilename) {
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadOnly))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
  if (F.size() > MaxCacheSize)
    throw EPMKAudioFile(QStringLiteral("Invalid tag cache file (%1)").arg(AFilename));
  return F.readAll();
}

[[noreturn]] void Changed(const QString &AFilename) {
  throw EPMKAudioFile(
      QStringLiteral("The file has changed since it was read (%1); nothing was written").arg(AFilename));
}

} // namespace

TPMKMPEGTagBlocks TPMKMPEGTagWriter::ReadBlocks(const QString &AFilename, const TPMKTagLayout &ALayout) {
  QFile F;
  QString Why;
  if (!TSWFileChecks::OpenForReading(F, AFilename, &Why))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1): %2").arg(AFilename, Why));
  // Positions taken from another file's content would cut this one in the wrong places.
  if (!ALayout.Identity.Valid() || TSWFileIdentity::Of(F) != ALayout.Identity)
    Changed(AFilename);
  const qint64 Size = F.size();
  const qint64 Start = ALayout.AudioStart;
  const qint64 End = ALayout.AudioEnd;
  // Start may equal End, which means there is no audio between the tags.
  if (Start < 0 || Start > End || End > Size)
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1): the tags do not fit the file").arg(AFilename));
  auto Read = [&](qint64 AFrom, qint64 ATo) {
    if (AFrom < 0 || AFrom > ATo || ATo > Size)
      throw EPMKAudioFile(QStringLiteral("Error reading file (%1): the tags do not fit the file").arg(AFilename));
    QByteArray B;
    // When ATo equals AFrom the block is empty and nothing is read. A short read throws rather
    // than returning a truncated block.
    if (ATo > AFrom && (!F.seek(AFrom) || (B = F.read(ATo - AFrom)).size() != ATo - AFrom))
      throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
    return B;
  };
  TPMKMPEGTagBlocks Blocks;
  if (ALayout.HasID3v2)
    Blocks.ID3v2 = Read(0, Start);
  // ID3v1 is always the last 128 bytes. Without it the boundary is the file end, so the blocks in
  // front of it still end at the right place. With Size 10000 the ID3v1 block is 9872..10000, a
  // Lyrics3v2 block at 9000 is 9000..9872, and an APEv2 block at 8500 is 8500..9000.
  const qint64 ID3v1Start = ALayout.HasID3v1 ? Size - 128 : Size;
  if (ALayout.HasID3v1)
    Blocks.ID3v1 = Read(ID3v1Start, Size);
  const qint64 Lyrics3Start = ALayout.Lyrics3v2Start >= 0 ? ALayout.Lyrics3v2Start : ID3v1Start;
  if (ALayout.Lyrics3v2Start >= 0)
    Blocks.Lyrics3v2 = Read(Lyrics3Start, ID3v1Start);
  if (ALayout.APEv2Start >= 0)
    Blocks.APEv2 = Read(ALayout.APEv2Start, Lyrics3Start);
  return Blocks;
}

TPMKMPEGTagBlocks TPMKMPEGTagWriter::BlocksFromCaches(const TPMKMPEGTagBlocks &AOld, const TPMKTagCaches &ACaches,
                                                      bool AClearID31) {
  // What is kept is copied from the file as it stands, never written again from tag objects:
  // items the program does not understand keep their bytes.
  TPMKMPEGTagBlocks New;
  New.APEv2 = AOld.APEv2;
  if (!ACaches.ID3v2.isEmpty()) {
    // A named cache file that does not exist leaves New.ID3v2 empty, which removes the tag.
    if (QFileInfo::exists(ACaches.ID3v2)) {
      New.ID3v2 = ReadCache(ACaches.ID3v2);
      // An empty cache file also removes the tag; a non-empty one must start with "ID3".
      if (!New.ID3v2.isEmpty() && !New.ID3v2.startsWith("ID3"))
        throw EPMKAudioFile(QStringLiteral("Invalid ID3v2 cache file (%1)").arg(ACaches.ID3v2));
    }
  } else {
    New.ID3v2 = AOld.ID3v2;
  }
  QByteArray Lyrics3Block;
  if (!ACaches.Lyrics3v2.isEmpty() && QFileInfo::exists(ACaches.Lyrics3v2)) {
    Lyrics3Block = ReadCache(ACaches.Lyrics3v2);
    if (!Lyrics3Block.isEmpty() && !Lyrics3Block.endsWith("LYRICS200"))
      throw EPMKAudioFile(QStringLiteral("Invalid Lyrics3v2 cache file (%1)").arg(ACaches.Lyrics3v2));
  }
  // An empty or absent Lyrics3v2 cache keeps the old block, so this cache can replace the block
  // but never remove it.
  New.Lyrics3v2 = !Lyrics3Block.isEmpty() ? Lyrics3Block : AOld.Lyrics3v2;
  QByteArray ID3v1Block;
  bool ID3v1CacheEmpty = false;
  if (!ACaches.ID3v1.isEmpty() && QFileInfo::exists(ACaches.ID3v1)) {
    ID3v1Block = ReadCache(ACaches.ID3v1);
    if (ID3v1Block.size() != 128 || !ID3v1Block.startsWith("TAG"))
      throw EPMKAudioFile(QStringLiteral("Invalid ID3v1 cache file (%1)").arg(ACaches.ID3v1));
    if (TPMKTrailingTags::IsBlankID3v1(ID3v1Block)) {
      ID3v1Block.clear();
      ID3v1CacheEmpty = true;
    }
  }
  // A valid cache block wins. Otherwise the old block stays unless the cache was blank or
  // AClearID31 asks for removal.
  const bool KeepOldID3v1 = !AOld.ID3v1.isEmpty() && !ID3v1CacheEmpty && !AClearID31;
  New.ID3v1 = !ID3v1Block.isEmpty() ? ID3v1Block : KeepOldID3v1 ? AOld.ID3v1 : QByteArray();
  return New;
}

void TPMKMPEGTagWriter::Write(const TPMKTagWriteRequest &ARequest) {
  const QString &Filename = ARequest.Filename;
  const TPMKTagLayout &Layout = ARequest.Layout;
  const TPMKMPEGTagBlocks &Blocks = ARequest.Blocks;
  // The whole read-modify-write holds the lock; a caller that took it already nests.
  TSWFileLock Lock;
  QString LockError;
  if (!Lock.Acquire(Filename, &LockError))
    throw EPMKAudioFile(LockError);
  // The identity is checked after the lock is held, so no other writer can change the file between
  // this check and the rewrite.
  if (!Layout.Identity.Valid() || TSWFileIdentity::Of(Filename) != Layout.Identity)
    Changed(Filename);

  const qint64 AudioStart = Layout.AudioStart;
  // Clamps to zero when AudioStart lies past AudioEnd: with start 500 and end 400 the size is 400
  // - 400 = 0.
  const qint64 AudioSize = Layout.AudioEnd - qMin(Layout.AudioEnd, Layout.AudioStart);
  // The guard gets the new file's exact size, the sum of every piece written below.
  const TPMKTagWriteGuard Guard(Filename, ARequest.Options.OverrideReadOnly,
                               AudioSize + Blocks.ID3v2.size() + Blocks.APEv2.size() + Blocks.Lyrics3v2.size() +
                                   Blocks.ID3v1.size());

  QFile Source;
  if (!TSWFileChecks::OpenForReading(Source, Filename, nullptr))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(Filename));
  // The new file is built beside the original and replaces it only when complete.
  TPMKFileRewriter::Rewrite(Filename, [&](QIODevice &AOut) {
    // Empty blocks are skipped, so an absent tag writes nothing; a short write throws.
    auto Put = [&](const QByteArray &ABytes) {
      if (!ABytes.isEmpty() && AOut.write(ABytes) != ABytes.size())
        throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(Filename));
    };
    // The write order matches the layout: ID3v2, audio, APEv2, Lyrics3v2, then ID3v1.
    Put(Blocks.ID3v2);
    if (!Source.seek(AudioStart) || !TPMKFileRewriter::CopyBytes(Source, AOut, AudioSize))
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(Filename));
    Put(Blocks.APEv2);
    Put(Blocks.Lyrics3v2);
    Put(Blocks.ID3v1);
  });
}
