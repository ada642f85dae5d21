#include "PMKMPEGInfoFrameUnit.h"

#include "PMKAudioFileMPEGFileUnit.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SW_CRC_FOLD 1
#endif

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

namespace {

quint16 TableCRC16(const quint8 *AData, qsizetype ALength, quint16 ACRC) {
  // Eight bytes a step (slicing by eight).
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

#ifdef SW_CRC_FOLD
// The bit-reflected CRC-16 (0xA001) is the reflected CRC-32 engine's with the polynomial
// x^16 * (x^16 + x^15 + x^2 + 1): its register never leaves the low 16 bits. So the carry-less
// multiply folding of CRC-32 computes it with constants for that polynomial, 16 bytes a step.
constexpr quint64 FoldPoly = 0x180050000ull;

constexpr quint64 Reflect(quint64 AValue, int ABits) {
  quint64 R = 0;
  for (int I = 0; I < ABits; ++I)
    if ((AValue >> I) & 1)
      R |= quint64(1) << (ABits - 1 - I);
  return R;
}
// x^N mod the polynomial, reflected and shifted as the folding wants it.
constexpr quint64 FoldConstant(unsigned AN) {
  quint64 R = 1;
  for (unsigned I = 0; I < AN; ++I) {
    R <<= 1;
    if (R & (quint64(1) << 32))
      R ^= FoldPoly;
  }
  return Reflect(R, 32) << 1;
}
// floor(x^64 / polynomial), for the last (Barrett) reduction.
constexpr quint64 BarrettConstant() {
  unsigned __int128 D = static_cast<unsigned __int128>(1) << 64;
  quint64 Q = 0;
  for (int I = 64; I >= 32; --I)
    if ((D >> I) & 1) {
      D ^= static_cast<unsigned __int128>(FoldPoly) << (I - 32);
      Q |= quint64(1) << (I - 32);
    }
  return Reflect(Q, 33);
}

bool CanFold() {
  static const bool Can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return Can;
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const quint8 *AData) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(AData));
}
// AX's 128 bits carried 128 bits (or as many as AK is for) further, onto ANext.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i AX, __m128i AK, __m128i ANext) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(AX, AK, 0x11), _mm_clmulepi64_si128(AX, AK, 0x00)), ANext);
}

// ALength: at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) quint16 FoldCRC16(const quint8 *AData, qsizetype ALength, quint16 ACRC) {
  alignas(16) static constexpr quint64 K1K2[2] = {FoldConstant(4 * 128 + 32), FoldConstant(4 * 128 - 32)};
  alignas(16) static constexpr quint64 K3K4[2] = {FoldConstant(128 + 32), FoldConstant(128 - 32)};
  alignas(16) static constexpr quint64 K5K0[2] = {FoldConstant(64), 0};
  alignas(16) static constexpr quint64 Poly[2] = {Reflect(FoldPoly, 33), BarrettConstant()};
  const quint8 *B = AData;
  qsizetype Left = ALength;
  __m128i X1 = _mm_xor_si128(Load(B), _mm_cvtsi32_si128(int(ACRC)));
  __m128i X2 = Load(B + 16), X3 = Load(B + 32), X4 = Load(B + 48);
  B += 64;
  Left -= 64;
  // Four lanes of 16 bytes, folded 64 bytes ahead.
  __m128i K = _mm_load_si128(reinterpret_cast<const __m128i *>(K1K2));
  for (; Left >= 64; B += 64, Left -= 64) {
    X1 = Fold(X1, K, Load(B));
    X2 = Fold(X2, K, Load(B + 16));
    X3 = Fold(X3, K, Load(B + 32));
    X4 = Fold(X4, K, Load(B + 48));
  }
  // Into one lane, then the rest 16 bytes a step.
  K = _mm_load_si128(reinterpret_cast<const __m128i *>(K3K4));
  X1 = Fold(X1, K, X2);
  X1 = Fold(X1, K, X3);
  X1 = Fold(X1, K, X4);
  for (; Left >= 16; B += 16, Left -= 16)
    X1 = Fold(X1, K, Load(B));
  // 128 bits to 64, then the Barrett reduction to the register.
  const __m128i Low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i X = _mm_xor_si128(_mm_srli_si128(X1, 8), _mm_clmulepi64_si128(X1, K, 0x10));
  K = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(K5K0));
  X = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(X, Low32), K, 0x00), _mm_srli_si128(X, 4));
  K = _mm_load_si128(reinterpret_cast<const __m128i *>(Poly));
  __m128i T = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(X, Low32), K, 0x10), Low32);
  X = _mm_xor_si128(X, _mm_clmulepi64_si128(T, K, 0x00));
  return quint16(_mm_extract_epi32(X, 1));
}
#endif

} // namespace

quint16 TPMKMPEGInfoFrame::CRC16(const quint8 *AData, qsizetype ALength, quint16 ACRC) {
  // A join's music checksum covers every byte it copies: 16 bytes a step where the processor
  // multiplies without carries.
#ifdef SW_CRC_FOLD
  if (ALength >= 64 && CanFold()) {
    const qsizetype Folded = ALength & ~qsizetype(15);
    return TableCRC16(AData + Folded, ALength - Folded, FoldCRC16(AData, Folded, ACRC));
  }
#endif
  return TableCRC16(AData, ALength, ACRC);
}
