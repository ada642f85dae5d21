/*
 * Parses an ID3v2.3 or 2.4 tag block into frames kept as their stored bytes, lets callers drop or
 * append frames, and writes a new tag around them. Parse fills FFrames and FMajorVersion after
 * first resetting both, so a failed parse leaves an empty list and version 0. Body and Description
 * use that version to strip per-frame extras, and Build writes it back into the new header. Frames
 * are never re-encoded, so appended bytes must already follow the stored version's layout.
 */
#include "PMKAudioFileID3v2RawTagUnit.h"

#include "PMKAudioFileID3v2CommentFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "PMKByteStreamUnit.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The tag header and every v2.3/2.4 frame header are both ten bytes, so one constant serves both.
constexpr qint64 HeaderSize = 10;

// An empty view counts as synchsafe.
bool IsSynchsafe(QByteArrayView ABytes) {
  return std::all_of(ABytes.begin(), ABytes.end(), [](char C) { return (quint8(C) & 0x80) == 0; });
}

} // namespace

bool TID3v2RawTag::Parse(const QByteArray &ABlock) {
  FFrames.clear();
  FMajorVersion = 0;
  if (ABlock.size() < HeaderSize || !ABlock.startsWith("ID3"))
    return false;
  const int Major = quint8(ABlock[3]);
  const quint8 Flags = quint8(ABlock[5]);
  const QByteArrayView SizeBytes = QByteArrayView(ABlock).sliced(6, 4);
  if ((Major != 3 && Major != 4) || !IsSynchsafe(SizeBytes))
    return false;
  // Each checked byte carries seven bits: 00 00 02 01 gives 2*128+1 = 257.
  const qint64 TagSize = TID3v2TagHelper::DecodeSynchsafe(SizeBytes);
  if (TagSize > ABlock.size() - HeaderSize)
    return false;
  // A v2.4 tag unsynchronised as a whole has frames that only make sense under that flag.
  if (Major == 4 && (Flags & 0x80))
    return false;
  QByteArray Body = ABlock.mid(HeaderSize, TagSize);
  // In v2.3, unsynchronisation is undone on the whole body before the frames are split, so frame
  // sizes count the restored bytes.
  if (Major == 3 && (Flags & 0x80))
    Body = TID3v2TagHelper::UnsynchronizeData(Body);
  qint64 Pos = 0;
  if (Flags & 0x40) {
    if (Body.size() < 4)
      return false;
    const QByteArrayView Ext = QByteArrayView(Body).first(4);
    // A v2.4 extended header size is synchsafe and includes its own four size bytes; a v2.3 size
    // is a plain big-endian count without them, hence the added 4.
    const qint64 ExtSize = Major == 4 ? qint64(TID3v2TagHelper::DecodeSynchsafe(Ext))
                                      : 4 + qint64(qFromBigEndian<quint32>(Ext.data()));
    if (ExtSize < 4 || ExtSize > Body.size())
      return false;
    Pos = ExtSize;
  }
  // Each round takes one whole frame, header plus body; a frame that does not fit fails the whole
  // parse instead of being cut short.
  while (Pos < Body.size()) {
    if (Body[Pos] == '\0') {
      // Padding runs to the end of the tag; anything else in it is not padding.
      const QByteArrayView Rest = QByteArrayView(Body).sliced(Pos);
      if (!std::all_of(Rest.begin(), Rest.end(), [](char C) { return C == '\0'; }))
        return false;
      break;
    }
    if (Body.size() - Pos < HeaderSize)
      return false;
    const QByteArray Id = Body.mid(Pos, 4);
    if (!TID3v2TagHelper::IsValidID3v2Key(Id))
      return false;
    const QByteArrayView Size = QByteArrayView(Body).sliced(Pos + 4, 4);
    // Only v2.4 frame sizes are synchsafe; v2.3 sizes are plain 32-bit big-endian.
    if (Major == 4 && !IsSynchsafe(Size))
      return false;
    const qint64 FrameSize =
        Major == 4 ? qint64(TID3v2TagHelper::DecodeSynchsafe(Size)) : qint64(qFromBigEndian<quint32>(Size.data()));
    if (FrameSize > Body.size() - Pos - HeaderSize)
      return false;
    // The stored bytes include the ten-byte header, so Build can join them unchanged.
    FFrames.push_back({Id, Body.mid(Pos, HeaderSize + FrameSize)});
    Pos += HeaderSize + FrameSize;
  }
  FMajorVersion = Major;
  return true;
}

std::optional<QByteArray> TID3v2RawTag::Body(const TFrame &AFrame) const {
  if (AFrame.Bytes.size() < HeaderSize)
    return std::nullopt;
  // Byte 9 is the second flag byte, the format flags, whose bits mean different things in v2.3 and
  // v2.4.
  const quint8 Format = quint8(AFrame.Bytes[9]);
  QByteArray B = AFrame.Bytes.mid(HeaderSize);
  if (FMajorVersion == 3) {
    if (Format & 0xC0) // compressed or encrypted
      return std::nullopt;
    if (Format & 0x20)
      B.remove(0, 1); // grouping identity
    return B;
  }
  if (Format & 0x0C)
    return std::nullopt;
  // In v2.4 the group byte comes before the data length indicator in the body, so it is removed
  // first.
  if (Format & 0x40)
    B.remove(0, 1);
  if (Format & 0x01)
    B.remove(0, 4); // data length indicator
  if (Format & 0x02)
    B = TID3v2TagHelper::UnsynchronizeData(B);
  return B;
}

std::optional<QString> TID3v2RawTag::Description(const TFrame &AFrame) const {
  const bool UserFrame = AFrame.Id == "TXXX" || AFrame.Id == "WXXX";
  if (!UserFrame && AFrame.Id != "COMM")
    return std::nullopt;
  const std::optional<QByteArray> B = Body(AFrame);
  if (!B)
    return std::nullopt;
  TPMKByteStream S(*B);
  if (UserFrame) {
    TPMKID3v2TXXXWXXXField F(AFrame.Id);
    // Body has already undone unsynchronisation, so the reader parses with it off.
    F.LoadFromStream(S, false);
    return F.Description();
  }
  TPMKID3v2CommentField F(AFrame.Id);
  F.LoadFromStream(S, false);
  return F.Description();
}

void TID3v2RawTag::RemoveIf(const std::function<bool(const TFrame &)> &APredicate) {
  FFrames.erase(std::remove_if(FFrames.begin(), FFrames.end(), APredicate), FFrames.end());
}

void TID3v2RawTag::Append(const QByteArray &AId, const QByteArray &AFrameBytes) {
  FFrames.push_back({AId, AFrameBytes});
}

QByteArray TID3v2RawTag::Build(qint64 ATotalSize) const {
  QByteArray Frames;
  for (const TFrame &F : FFrames)
    Frames += F.Bytes;
  // The tag never shrinks below its frames: with 300 bytes of frames and ATotalSize 1024, the size
  // field says 1014 and 714 zero bytes follow the frames.
  const qint64 Size = qMax<qint64>(Frames.size(), ATotalSize - HeaderSize);
  QByteArray Out("ID3");
  Out.append(char(FMajorVersion));
  Out.append('\0');
  Out.append('\0');
  Out.append(TID3v2TagHelper::EncodeSynchsafe(quint32(Size)));
  Out += Frames;
  Out.append(QByteArray(Size - Frames.size(), '\0'));
  return Out;
}
