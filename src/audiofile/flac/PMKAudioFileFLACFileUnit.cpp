/*
 * Reads the metadata block chain of a native FLAC stream for its stream properties and tag
 * offsets, and rewrites a file with a new comment block and pictures. TFLACLayout::Read walks the
 * block headers from "fLaC" to the block marked last. LoadFromStream uses it to decode STREAMINFO
 * and to note where comments, pictures and padding lie. WriteTaggedStream walks the file again to
 * rebuild the metadata and copy the audio behind it. SaveTag runs WriteTaggedStream into a
 * TSWSafeReplace, and Fail turns every error into a thrown EPMKAudioFile.
 */
#include "PMKAudioFileFLACFileUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileRewriteUnit.h"

#include "SWSafeFileUnit.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint8 TypeStreamInfo = 0;
constexpr quint8 TypePadding = 1;
constexpr quint8 TypeComment = 4;
constexpr quint8 TypePicture = 6;
// Block lengths are 24-bit fields, so this is both the mask for a header's length and the largest
// length a block can state.
constexpr quint32 MaxBlockLength = 0xFFFFFF;
// Only the first 18 bytes of STREAMINFO are needed: bytes 10 to 17 hold rate, channels, bits and
// the sample count.
constexpr qint64 StreamInfoFields = 18;

void AppendBlockHeader(QByteArray &AOut, quint8 AType, quint32 ALength) {
  char B[4];
  // The type goes in the top byte and the length in the low 24 bits, big-endian; type 4 with
  // length 300 gives 04 00 01 2C. The last-block bit stays clear here and is set later on the
  // final block.
  qToBigEndian<quint32>((quint32(AType) << 24) | (ALength & MaxBlockLength), B);
  AOut.append(B, 4);
}

[[noreturn]] void Fail(const QString &AText) { throw EPMKAudioFile(AText); }

void Write(QIODevice &AOut, const QByteArray &AData, const QString &AFilename) {
  // A short write counts as a failure, just like an error.
  if (AOut.write(AData) != AData.size())
    Fail(QStringLiteral("Error writing FLAC file (%1): %2").arg(AFilename, AOut.errorString()));
}

// Where the FLAC stream starts: behind a leading ID3v2 tag, when there is one.
qint64 LeadingID3v2Size(QIODevice &AStream) {
  qint64 Size = 0;
  // A failed seek or no tag gives 0, so the stream is expected at byte 0.
  if (!AStream.seek(0) || !TPMKAudioFileID3v2TagClass().ID3v2TagExists(AStream, Size))
    return 0;
  return Size;
}

} // namespace

// ---------------------------------------------------------------- layout

bool TFLACLayout::Read(QIODevice &AStream, qint64 AStart, qint64 AEnd) {
  Blocks.clear();
  StreamInfo = -1;
  Start = AStart;
  // Clamping to the real size keeps a generous AEnd from letting a block claim bytes the stream
  // lacks.
  AEnd = qMin(AEnd, AStream.size());
  if (AStart < 0 || AStart + 4 > AEnd || !AStream.seek(AStart) || AStream.read(4) != "fLaC")
    return false;
  qint64 Pos = AStart + 4;
  for (;;) {
    // MaxBlocks bounds the walk. Reaching AEnd before a block marked last means failure, so every
    // accepted layout ends with a last-flagged block.
    if (int(Blocks.size()) >= MaxBlocks || Pos + 4 > AEnd || !AStream.seek(Pos))
      return false;
    const QByteArray Header = AStream.read(4);
    if (Header.size() < 4)
      return false;
    TFLACMetaBlock B;
    // The high bit of the first header byte is the last-block flag, and the low 7 bits are the
    // type.
    B.Type = quint8(Header[0]) & 0x7F;
    B.Last = quint8(Header[0]) & 0x80;
    B.Position = Pos;
    B.Length = qFromBigEndian<quint32>(Header.constData()) & MaxBlockLength;
    // A block that claims more than the stream holds is damage, not metadata.
    if (B.Length > AEnd - B.DataPosition())
      return false;
    // Only the first STREAMINFO long enough for the 18 field bytes is indexed. A shorter one stays
    // in Blocks, and if no later one qualifies, Read fails.
    if (B.Type == TypeStreamInfo && StreamInfo < 0 && B.Length >= StreamInfoFields)
      StreamInfo = int(Blocks.size());
    Blocks.push_back(B);
    Pos = B.DataPosition() + B.Length;
    if (B.Last)
      break;
  }
  // The audio begins right after the data of the block marked last.
  AudioStart = Pos;
  return StreamInfo >= 0;
}

// ---------------------------------------------------------------- loading

TPMKAudioFileFLACFile::TPMKAudioFileFLACFile() = default;

bool TPMKAudioFileFLACFile::IsFLACContent(QByteArrayView AHead) { return AHead.startsWith("fLaC"); }

bool TPMKAudioFileFLACFile::PicturesAfterComments() const {
  // FPictureOffsets keeps block order, so its first entry is the earliest picture.
  return HasPictures() && FVorbisCommentsOffset < FPictureOffsets.first();
}

void TPMKAudioFileFLACFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  // Every FLAC field is reset after the base load, so an early return leaves nothing from an
  // earlier stream.
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  FNumberOfUnknownBlocks = 0;
  FHasUnknownBlocks = false;
  FRawDataStart = 0;
  FPictureOffsets.clear();
  FVorbisCommentsOffset = -1;
  FPaddingOffset = -1;
  FSamples = 0;
  FExists = false;
  const qint64 Size = AStream.size();
  FFileSize = quint32(qMin<qint64>(Size, std::numeric_limits<quint32>::max()));
  // peek leaves the position alone; the layout walk seeks on its own anyway.
  FHeaderFound = AOffset >= 0 && AStream.seek(AOffset) && AStream.peek(4) == "fLaC";
  TFLACLayout Layout;
  if (!FHeaderFound || !Layout.Read(AStream, AOffset, Size))
    return;
  const TFLACMetaBlock &Info = Layout.Blocks[size_t(Layout.StreamInfo)];
  if (!AStream.seek(Info.DataPosition()))
    return;
  const QByteArray H = AStream.read(StreamInfoFields);
  if (H.size() < StreamInfoFields)
    return;
  // Bytes are widened as unsigned, so a char above 0x7F does not sign-extend into the shifts.
  auto U = [&](int AIndex) { return quint32(quint8(H[AIndex])); };
  // The 20-bit rate spans bytes 10, 11 and the top nibble of 12; 44100 is 0x0AC44, stored as 0A C4
  // 4x.
  FSampleRate = (U(10) << 12) | (U(11) << 4) | (U(12) >> 4);
  // Channels are three bits stored minus one.
  FChannels = quint8(((U(12) >> 1) & 7) + 1);
  // Bits per sample are five bits across bytes 12 and 13, stored minus one; 16-bit stores 15, so
  // bit 0 of byte 12 is 0 and byte 13's top nibble is F.
  FBitsPerSample = (((U(12) & 1) << 4) | (U(13) >> 4)) + 1;
  // All 36 bits: a long recording at a high rate has more samples than 32 bits hold.
  FSamples = (qint64(U(13) & 0x0F) << 32) | qint64(qFromBigEndian<quint32>(H.constData() + 14));
  FProfileName = QStringLiteral("FLAC");
  FVersion = QStringLiteral("FLAC");
  // The duration is whole seconds, rounded down; a zero rate gives 0 instead of dividing.
  FDuration = FSampleRate == 0 ? 0 : quint32(FSamples / FSampleRate);
  // The bitrate is kbit/s over the whole stream size, metadata and any leading tag included;
  // 30,000,000 bytes over 180 s gives 1333.
  FBitrate = FDuration == 0 ? 0 : quint32(qint64(Size) * 8 / FDuration / 1000);

  // Other blocks are sorted by type: every picture in order, only the first comment block, and the
  // last padding block. Anything else, including a second STREAMINFO, counts as unknown.
  for (size_t I = 0; I < Layout.Blocks.size(); ++I) {
    const TFLACMetaBlock &B = Layout.Blocks[I];
    if (int(I) == Layout.StreamInfo)
      continue;
    if (B.Type == TypePicture) {
      FPictureOffsets.append(B.DataPosition());
    } else if (B.Type == TypeComment) {
      if (FVorbisCommentsOffset < 0)
        FVorbisCommentsOffset = B.DataPosition();
    } else if (B.Type == TypePadding) {
      FPaddingOffset = B.DataPosition();
    } else {
      ++FNumberOfUnknownBlocks;
    }
  }
  FHasUnknownBlocks = FNumberOfUnknownBlocks > 0;
  FRawDataStart = Layout.AudioStart;
  // FExists is set only after the layout and STREAMINFO were both read.
  FExists = true;
}

bool TPMKAudioFileFLACFile::ReadVorbisTag(QIODevice &AStream, TPMKAudioFileVorbisCommentTag &ATag) const {
  // The reset comes first, so a file without comments or pictures leaves ATag empty.
  ATag.Reset();
  if (FExists && FVorbisCommentsOffset >= 0)
    // Some writers state too short a block for their comments; the list is read by its own
    // lengths, but never further than the largest block reaches.
    ATag.LoadFromStreamUpTo(AStream, FFileName, FVorbisCommentsOffset, FVorbisCommentsOffset + MaxBlockLength);
  // Pictures are loaded even when there is no comment block.
  if (FExists)
    ATag.LoadPictures(AStream, FPictureOffsets);
  return ATag.Exists();
}

bool TPMKAudioFileFLACFile::ReadFileTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag &ATag) {
  ATag.Reset();
  QFile Stream;
  if (!TSWFileChecks::OpenForReading(Stream, AFilename, nullptr))
    return false;
  TPMKAudioFileFLACFile File;
  // The stream is loaded where "fLaC" should follow any leading ID3v2 tag.
  File.LoadFromStream(Stream, AFilename, LeadingID3v2Size(Stream));
  if (!File.Exists())
    return false;
  File.ReadVorbisTag(Stream, ATag);
  // The file holds FLAC, so this is true even when ATag read no comments.
  return true;
}

// ---------------------------------------------------------------- writing

void TPMKAudioFileFLACFile::WriteTaggedStream(QIODevice &AIn, QIODevice &AOut, TPMKAudioFileVorbisCommentTag &AVorbisTag,
                                              bool AHasID3v1, const QString &AFilename) {
  const qint64 Size = AIn.size();
  // Reading starts behind a leading ID3v2 tag and its bytes are never copied, so the rewrite drops
  // it.
  const qint64 Start = LeadingID3v2Size(AIn);
  qint64 End = Size;
  // Only a tag that is really there is cut, whatever the caller believes.
  if (AHasID3v1 && Size >= Start + 128 && AIn.seek(Size - 128) && AIn.peek(3) == "TAG")
    End = Size - 128;
  TFLACLayout Layout;
  // With End as the limit, no block can be taken to reach into the cut ID3v1 tag.
  if (!Layout.Read(AIn, Start, End))
    Fail(QStringLiteral("File %1 does not contain a valid FLAC header").arg(AFilename));

  // This is noted now because every old padding block is dropped below.
  const bool HadPadding = std::any_of(Layout.Blocks.begin(), Layout.Blocks.end(),
                                     [](const TFLACMetaBlock &B) { return B.Type == TypePadding; });
  // The vendor of the file's comment block stays.
  for (const TFLACMetaBlock &B : Layout.Blocks) {
    // Only the first comment block with room for a length is examined; the loop breaks after it
    // whether or not a vendor was taken.
    if (B.Type != TypeComment || B.Length < 4 || !AIn.seek(B.DataPosition()))
      continue;
    const QByteArray Length = AIn.read(4);
    // Vorbis comment lengths are little-endian, unlike FLAC block headers.
    const quint32 VendorLength = Length.size() == 4 ? qFromLittleEndian<quint32>(Length.constData()) : 0;
    // The length must fit inside the block behind its own 4 bytes; a vendor containing NUL is not
    // kept.
    if (VendorLength > 0 && VendorLength <= B.Length - 4) {
      const QByteArray Vendor = AIn.read(VendorLength);
      if (Vendor.size() == qsizetype(VendorLength) && !Vendor.contains('\0'))
        AVorbisTag.SetVendorName(Vendor);
    }
    break;
  }

  // Every block after STREAMINFO, each with its header, the last-block flag set afterwards.
  std::vector<QByteArray> Blocks;
  // The comments are built after SetVendorName, so they carry the kept vendor.
  const QByteArray Comments = AVorbisTag.SaveToBytes();
  if (quint64(Comments.size()) > MaxBlockLength)
    Fail(QStringLiteral("Error writing FLAC file (%1): the comments take more than a metadata block holds")
             .arg(AFilename));
  QByteArray Block;
  AppendBlockHeader(Block, TypeComment, quint32(Comments.size()));
  Blocks.push_back(Block + Comments);
  const TVorbisCommentTagIterator *It = AVorbisTag.VorbisIterator();
  // Each picture is written by its frame's SaveToStream and must fit a 24-bit length.
  for (int I = 0; I < It->APICCount(); ++I) {
    if (quint64(It->APIC(I)->GetFrameSize()) > MaxBlockLength)
      Fail(QStringLiteral("Error writing FLAC file (%1): a picture takes more than a metadata block holds")
               .arg(AFilename));
    Block.clear();
    It->APIC(I)->SaveToStream(Block);
    Blocks.push_back(Block);
  }
  // Padding of PaddingSize bytes, plus its 4-byte header, is added only when the file had padding
  // or pictures are written.
  if (HadPadding || It->APICCount() > 0) {
    Block.clear();
    AppendBlockHeader(Block, TypePadding, PaddingSize);
    Blocks.push_back(Block + QByteArray(PaddingSize, '\0'));
  }
  // Any other block, such as a seek table or an unknown type, is copied whole behind the new
  // blocks.
  for (size_t I = 0; I < Layout.Blocks.size(); ++I) {
    const TFLACMetaBlock &B = Layout.Blocks[I];
    if (int(I) == Layout.StreamInfo || B.Type == TypePadding || B.Type == TypeComment || B.Type == TypePicture)
      continue;
    if (!AIn.seek(B.Position))
      Fail(QStringLiteral("Error reading file (%1)").arg(AFilename));
    Block = AIn.read(4 + B.Length);
    if (Block.size() != qsizetype(4 + B.Length))
      Fail(QStringLiteral("Error reading file (%1)").arg(AFilename));
    // Writing the plain type into byte 0 clears a last flag copied from the source.
    Block[0] = char(B.Type);
    Blocks.push_back(Block);
  }
  // Blocks always holds at least the comment block, so back() exists; only it gets the 0x80 flag.
  Blocks.back()[0] = char(quint8(Blocks.back()[0]) | 0x80);

  const TFLACMetaBlock &Info = Layout.Blocks[size_t(Layout.StreamInfo)];
  if (!AIn.seek(Info.DataPosition()))
    Fail(QStringLiteral("Error reading file (%1)").arg(AFilename));
  // STREAMINFO keeps its original length and follows "fLaC" at once; its header never carries the
  // last flag, since blocks always follow.
  QByteArray Head("fLaC");
  AppendBlockHeader(Head, TypeStreamInfo, Info.Length);
  const QByteArray InfoData = AIn.read(Info.Length);
  if (InfoData.size() != qsizetype(Info.Length))
    Fail(QStringLiteral("Error reading file (%1)").arg(AFilename));
  Write(AOut, Head + InfoData, AFilename);
  for (const QByteArray &B : Blocks)
    Write(AOut, B, AFilename);
  // The audio is copied from AudioStart to End. Without AHasID3v1, End is the stream size and a
  // trailing tag goes along with the audio.
  if (!AIn.seek(Layout.AudioStart) || !TPMKFileRewriter::CopyBytes(AIn, AOut, End - Layout.AudioStart))
    Fail(QStringLiteral("Error writing FLAC file (%1): %2").arg(AFilename, AOut.errorString()));
}

void TPMKAudioFileFLACFile::SaveTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag *AVorbisTag, bool AHasID3v1,
                                    bool AModifyTime) {
  if (!AVorbisTag)
    Fail(QStringLiteral("File %1 does not contain a valid FLAC meta-block").arg(AFilename));
  QString Error;
  if (!TSWFileChecks::CheckReadableFile(AFilename, &Error))
    Fail(Error);
  // The tag is marked as FLAC before WriteTaggedStream builds its bytes.
  AVorbisTag->SetIsFLAC(true);
  TSWSafeReplace Replace(AFilename);
  // The old modification time is kept unless AModifyTime asks for a new one.
  Replace.SetKeepModificationTime(!AModifyTime);
  if (!Replace.Open(&Error))
    Fail(Error);
  // Read under the lock that Open took: the layout cannot change until the rename.
  QFile Source(Replace.Target());
  if (!Source.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("Error reading file (%1)").arg(AFilename));
  // A throw here skips Commit, so the target is not replaced.
  WriteTaggedStream(Source, Replace.File(), *AVorbisTag, AHasID3v1, AFilename);
  if (!Replace.Commit(&Error))
    Fail(QStringLiteral("Error writing FLAC file: %1").arg(Error));
}
