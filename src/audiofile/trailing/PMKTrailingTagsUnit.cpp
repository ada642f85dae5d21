/*
 * Finds and rewrites the tags stored behind a file's audio: an APEv2 block, optionally a Lyrics3v2
 * block, and an ID3v1 block, located backwards from the end. A leading ID3v2 tag marks where the
 * audio starts. Locate reads only headers and yields a TPMKTrailingTagLayout, and ReadBlocks adds
 * the raw APEv2 and ID3v1 bytes. Save checks the new blocks, locates the tags again in the file it
 * opens, copies the audio and appends the new tail through a TSWSafeReplace that commits only at
 * the end. BlockToWrite and BlockSize turn an in-memory APEv2 tag into the block Save takes and
 * its size on disk.
 */
#include "PMKTrailingTagsUnit.h"

#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileLyrics3v2TagUnit.h"
#include "PMKAudioFileRewriteUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>

namespace {

[[noreturn]] void Fail(const QString &AFilename, const QString &AReason) {
  throw EPMKAudioFile(QStringLiteral("Error writing tags to %1: %2").arg(AFilename, AReason));
}

void Put(QIODevice &AOut, const QByteArray &ABytes, const QString &AFilename) {
  // An empty block writes nothing. A short write raises the error, so Save never commits a
  // truncated file.
  if (!ABytes.isEmpty() && AOut.write(ABytes) != ABytes.size())
    Fail(AFilename, AOut.errorString());
}

QByteArray ReadAt(QIODevice &AStream, qint64 APos, qint64 ACount) {
  // A failed seek gives an empty result; callers detect it by comparing the size with what they
  // asked for.
  if (!AStream.seek(APos))
    return {};
  return AStream.read(ACount);
}

} // namespace

TPMKTrailingTagLayout TPMKTrailingTags::Locate(QIODevice &AStream, bool ALyrics3v2) {
  TPMKTrailingTagLayout L;
  L.StreamSize = AStream.size();
  if (AStream.seek(0)) {
    TPMKAudioFileID3v2TagClass ID3v2;
    if (ID3v2.LoadHeaderOnly(AStream))
      L.AudioStart = qMin<qint64>(ID3v2.Size(), L.StreamSize);
  }
  qint64 End = L.StreamSize;
  TPMKID3v1Tag ID3v1;
  if (ID3v1.LoadFromStream(AStream, QString(), 0, TSeekOrigin::soEnd) && ID3v1.Exists() &&
      L.StreamSize - TPMKID3v1Tag::TagSize >= L.AudioStart) {
    L.ID3v1 = true;
    End -= TPMKID3v1Tag::TagSize;
  }
  L.AudioEnd = End;
  if (ALyrics3v2) {
    TPMKLyrics3v2Tag Lyrics;
    // The offset is how far End lies before the stream end. The Lyrics3v2 tag is therefore looked
    // for just in front of an ID3v1 tag, or at the very end when there is none.
    if (Lyrics.LoadFromStream(AStream, QString(), L.StreamSize - End, TSeekOrigin::soEnd) && Lyrics.Exists() &&
        End - Lyrics.Size() >= L.AudioStart) {
      L.Lyrics3v2Size = Lyrics.Size();
      L.Lyrics3v2Offset = End - L.Lyrics3v2Size;
      End = L.Lyrics3v2Offset;
    }
  }
  TPMKAPEv2Tag APE;
  if (APE.LoadFromStream(AStream, QString(), L.StreamSize - End, TSeekOrigin::soEnd) && APE.Exists()) {
    // The size taken from the footer leaves out the header, which is added when the tag has one.
    const qint64 Size = qint64(APE.Size()) + (APE.HasHeader() ? TPMKAPEv2Tag::HeaderSize : 0);
    if (End - Size >= L.AudioStart) {
      L.APEv2Size = Size;
      L.APEv2Offset = End - Size;
      End = L.APEv2Offset;
    }
  }
  L.AudioEnd = End;
  return L;
}

TPMKTrailingTagLayout TPMKTrailingTags::ReadBlocks(const QString &AFilename, bool ALyrics3v2, QByteArray &AAPEv2,
                                                   QByteArray &AID3v1) {
  TSWReadFile F;
  QString Why;
  if (!TSWFileChecks::OpenForReading(F, AFilename, &Why))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1): %2").arg(AFilename, Why));
  const TPMKTrailingTagLayout L = Locate(F, ALyrics3v2);
  AAPEv2 = L.APEv2Offset >= 0 ? ReadAt(F, L.APEv2Offset, L.APEv2Size) : QByteArray();
  AID3v1 = L.ID3v1 ? ReadAt(F, L.StreamSize - TPMKID3v1Tag::TagSize, TPMKID3v1Tag::TagSize) : QByteArray();
  // A short read of either block counts as a read error, not as an absent tag.
  if ((L.APEv2Offset >= 0 && AAPEv2.size() != L.APEv2Size) || (L.ID3v1 && AID3v1.size() != TPMKID3v1Tag::TagSize))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
  return L;
}

void TPMKTrailingTags::Save(const QString &AFilename, const TPMKTrailingTagSave &ASave) {
  if (!ASave.APEv2.isEmpty()) {
    TPMKAPEv2Tag Check;
    // Both blocks are checked before the file is touched, so an invalid block fails with the file
    // unchanged.
    if (!Check.LoadFromBytes(ASave.APEv2) || !ASave.APEv2.startsWith("APETAGEX"))
      Fail(AFilename, QStringLiteral("the APEv2 block to write is not valid"));
  }
  if (ASave.ID3v1Action == TPMKTrailingTagSave::TID3v1::Replace &&
      (ASave.ID3v1.size() != TPMKID3v1Tag::TagSize || !ASave.ID3v1.startsWith("TAG")))
    Fail(AFilename, QStringLiteral("the ID3v1 block to write is not valid"));

  TSWSafeReplace Replace(AFilename);
  Replace.SetKeepModificationTime(ASave.KeepModificationTime);
  QString Error;
  if (!Replace.Open(&Error))
    Fail(AFilename, Error);
  QFile Source(Replace.Target());
  if (!Source.open(QIODevice::ReadOnly))
    Fail(AFilename, Source.errorString());
  // The layout comes from Source itself, not from an earlier ReadBlocks call, so the copy bounds
  // match the bytes being copied.
  const TPMKTrailingTagLayout L = Locate(Source, ASave.Lyrics3v2);
  QByteArray Lyrics;
  // A Lyrics3v2 tag is found only when ASave.Lyrics3v2 is set; it is then carried over byte for
  // byte.
  if (L.Lyrics3v2Offset >= 0) {
    Lyrics = ReadAt(Source, L.Lyrics3v2Offset, L.Lyrics3v2Size);
    if (Lyrics.size() != L.Lyrics3v2Size)
      Fail(AFilename, Source.errorString());
  }
  QByteArray ID3v1;
  switch (ASave.ID3v1Action) {
  case TPMKTrailingTagSave::TID3v1::Keep:
    // Keep copies the existing ID3v1 block, and writes none when the file had none.
    if (L.ID3v1) {
      ID3v1 = ReadAt(Source, L.StreamSize - TPMKID3v1Tag::TagSize, TPMKID3v1Tag::TagSize);
      if (ID3v1.size() != TPMKID3v1Tag::TagSize)
        Fail(AFilename, Source.errorString());
    }
    break;
  case TPMKTrailingTagSave::TID3v1::Replace:
    ID3v1 = ASave.ID3v1;
    break;
  case TPMKTrailingTagSave::TID3v1::Remove:
    break;
  }
  QIODevice &Out = Replace.File();
  // Everything in front of the trailing tags, a leading ID3v2 tag among it unless it goes, as it is.
  const qint64 From = ASave.DropLeadingID3v2 ? L.AudioStart : 0;
  // Example: with a 1000-byte ID3v2 tag, audio ending at 50000 and DropLeadingID3v2 set, bytes
  // 1000 to 49999 are copied, 49000 in all.
  if (!Source.seek(From) || !TPMKFileRewriter::CopyBytes(Source, Out, L.AudioEnd - From))
    Fail(AFilename, QStringLiteral("cannot copy the audio: %1").arg(Out.errorString()));
  // The tail is written in the order Locate reads it back: APEv2 first, then Lyrics3v2, then ID3v1
  // last.
  Put(Out, ASave.APEv2, AFilename);
  Put(Out, Lyrics, AFilename);
  Put(Out, ID3v1, AFilename);
  if (!Replace.Commit(&Error))
    Fail(AFilename, Error);
}

QByteArray TPMKTrailingTags::BlockToWrite(const TPMKAPEv2Tag &ATag) {
  for (const auto &F : ATag.TagList()) {
    const auto *Text = dynamic_cast<const TPMKAPE2TextField *>(F.get());
    // One item that exists, or one text item kept as read, is enough to write the whole tag.
    if (F->Exists() || (Text && Text->KeptAsRead()))
      return ATag.SaveToBytes();
  }
  return {};
}

void TPMKTrailingTags::SaveAPEv2Tag(const QString &AFilename, const TPMKAPEv2Tag &ATag) {
  TPMKTrailingTagSave Save;
  Save.APEv2 = BlockToWrite(ATag);
  TPMKTrailingTags::Save(AFilename, Save);
}

bool TPMKTrailingTags::IsBlankID3v1(const QByteArray &ABlock) {
  if (ABlock.size() != TPMKID3v1Tag::TagSize)
    return false;
  // Skips the three "TAG" bytes and requires zero in every byte up to the last. The last byte is
  // the genre byte, which must be 0xFF.
  for (int I = 3; I < TPMKID3v1Tag::TagSize - 1; ++I)
    if (ABlock[I] != '\0')
      return false;
  return quint8(ABlock[TPMKID3v1Tag::TagSize - 1]) == 0xFF;
}

qint64 TPMKTrailingTags::BlockSize(const TPMKAPEv2Tag &ATag) {
  if (!ATag.Exists())
    return 0;
  // The same sum Locate uses, so it matches a located tag's APEv2Size.
  return qint64(ATag.Size()) + (ATag.HasHeader() ? TPMKAPEv2Tag::HeaderSize : 0);
}
