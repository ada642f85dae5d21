#include "PMKMPEGInfoFrameUnit.h"

#include "PMKAudioFileMPEGFileUnit.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 FlagFrames = 1, FlagBytes = 2, FlagTOC = 4, FlagQuality = 8;
// "Xing"/"Info", flags, frames, bytes and the seek table.
constexpr int FieldsLength = 4 + 4 + 4 + 4 + 100;

bool IsTag(const char *AData) { return std::memcmp(AData, "Xing", 4) == 0 || std::memcmp(AData, "Info", 4) == 0; }

// Encoders that write a LAME tag behind the seek table, checksums included.
bool IsLAMETag(const char *AData) {
  for (const char *Name : {"LAME", "Lavc", "Lavf", "GOGO"})
    if (std::memcmp(AData, Name, 4) == 0)
      return true;
  return false;
}

} // namespace

int TPMKMPEGInfoFrame::TagOffset(const quint8 *AHeader) {
  const bool Protected = (AHeader[1] & 1) == 0;
  return TPMKAudioFileMPEGFile::GetVBRDeviation(TPMKAudioFileMPEGFile::DecodeHeader(AHeader)) + (Protected ? 2 : 0);
}

TPMKMPEGInfoFrame::TSeekTable TPMKMPEGInfoFrame::SeekTable(std::span<const quint64> AOffsets, quint64 ATotal) {
  TSeekTable Table{};
  if (AOffsets.empty() || ATotal == 0)
    return Table;
  for (size_t I = 0; I < Table.size(); ++I) {
    const quint64 Offset = AOffsets[AOffsets.size() * I / 100];
    Table[I] = quint8(std::min<quint64>(255, Offset * 256 / ATotal));
  }
  return Table;
}

QByteArray TPMKMPEGInfoFrame::Build(const quint8 *AHeader, quint32 AFrames, quint32 ABytes, const TSeekTable &ATable,
                                    bool AVaryingBitrate) {
  if (!TPMKAudioFileMPEGFile::IsFrameHeader(AHeader) || ((AHeader[1] >> 1) & 3) != 1)
    return {};
  quint8 H[4] = {0xFF, quint8(AHeader[1] | 1), quint8(AHeader[2] & 0x0D), AHeader[3]};
  const int Offset = TagOffset(H);
  const int Need = Offset + FieldsLength;
  auto LengthAt = [&](int AIndex) {
    H[2] = quint8((AIndex << 4) | (AHeader[2] & 0x0D));
    return int(TPMKAudioFileMPEGFile::GetFrameLength(TPMKAudioFileMPEGFile::DecodeHeader(H)));
  };
  int Index = (AHeader[2] >> 4) & 15;
  int Length = LengthAt(Index);
  if (Length < Need) {
    Length = 0;
    for (Index = 1; Index < 15; ++Index)
      if ((Length = LengthAt(Index)) >= Need)
        break;
    if (Index == 15)
      return {};
  }
  LengthAt(Index);
  QByteArray Frame(Length, '\0');
  std::memcpy(Frame.data(), H, 4);
  std::memcpy(Frame.data() + Offset, AVaryingBitrate ? "Xing" : "Info", 4);
  qToBigEndian<quint32>(FlagFrames | FlagBytes | FlagTOC, Frame.data() + Offset + 4);
  qToBigEndian<quint32>(AFrames, Frame.data() + Offset + 8);
  qToBigEndian<quint32>(ABytes, Frame.data() + Offset + 12);
  std::memcpy(Frame.data() + Offset + 16, ATable.data(), ATable.size());
  return Frame;
}

bool TPMKMPEGInfoFrame::Patch(QByteArray &AFrame, int ATagOffset, quint32 AFrames, quint32 ABytes,
                              const TSeekTable &ATable, quint16 AMusicCRC) {
  if (ATagOffset < 4 || ATagOffset + 16 > AFrame.size() || !IsTag(AFrame.constData() + ATagOffset))
    return false;
  const quint32 Flags = qFromBigEndian<quint32>(AFrame.constData() + ATagOffset + 4);
  if (!(Flags & FlagFrames) || !(Flags & FlagBytes))
    return false;
  qsizetype Pos = ATagOffset + 8;
  const qsizetype End = Pos + 8 + ((Flags & FlagTOC) ? 100 : 0) + ((Flags & FlagQuality) ? 4 : 0);
  if (End > AFrame.size())
    return false;
  qToBigEndian<quint32>(AFrames, AFrame.data() + Pos);
  qToBigEndian<quint32>(ABytes, AFrame.data() + Pos + 4);
  Pos += 8;
  if (Flags & FlagTOC)
    std::memcpy(AFrame.data() + Pos, ATable.data(), ATable.size());
  // The LAME tag: music length at 28, music checksum at 32, the tag's own checksum at 34 over
  // every byte of the frame in front of it.
  if (End + 36 <= AFrame.size() && IsLAMETag(AFrame.constData() + End)) {
    qToBigEndian<quint32>(ABytes, AFrame.data() + End + 28);
    qToBigEndian<quint16>(AMusicCRC, AFrame.data() + End + 32);
    const quint16 TagCRC = CRC16(reinterpret_cast<const quint8 *>(AFrame.constData()), End + 34);
    qToBigEndian<quint16>(TagCRC, AFrame.data() + End + 34);
  }
  return true;
}

quint16 TPMKMPEGInfoFrame::CRC16(const quint8 *AData, qsizetype ALength, quint16 ACRC) {
  // Eight bytes a step (slicing by eight): a join's music checksum covers every byte it copies.
  using TTables = std::array<std::array<quint16, 256>, 8>;
  static const TTables Tables = [] {
    TTables T{};
    for (int I = 0; I < 256; ++I) {
      quint16 C = quint16(I);
      for (int B = 0; B < 8; ++B)
        C = (C & 1) ? quint16((C >> 1) ^ 0xA001) : quint16(C >> 1);
      T[0][size_t(I)] = C;
    }
    for (size_t K = 1; K < 8; ++K)
      for (size_t I = 0; I < 256; ++I)
        T[K][I] = quint16((T[K - 1][I] >> 8) ^ T[0][T[K - 1][I] & 0xFF]);
    return T;
  }();
  quint16 CRC = ACRC;
  qsizetype I = 0;
  for (; I + 8 <= ALength; I += 8) {
    const quint8 *B = AData + I;
    const quint16 C = quint16(CRC ^ (B[0] | (B[1] << 8)));
    CRC = quint16(Tables[7][C & 0xFF] ^ Tables[6][C >> 8] ^ Tables[5][B[2]] ^ Tables[4][B[3]] ^ Tables[3][B[4]] ^
                  Tables[2][B[5]] ^ Tables[1][B[6]] ^ Tables[0][B[7]]);
  }
  for (; I < ALength; ++I)
    CRC = quint16((CRC >> 8) ^ Tables[0][(CRC ^ AData[I]) & 0xFF]);
  return CRC;
}
