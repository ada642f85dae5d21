/*
 * Finds and decodes MPEG audio frame headers in a byte buffer. SearchFrame walks candidate
 * positions and accepts a header followed either by six zero bytes or by another valid header one
 * frame later. It decodes the header, sizes the frame from the bitrate and sample-rate tables,
 * then reads a Xing or VBRI block at the offset for the frame's version and mode. SearchVendorID
 * looks backwards through a tail for a LAME or GOGO encoder string.
 */
#include "MPEGStreamSearchUnit.h"

#include <QtEndian>

namespace {

// [MPEG 1 / MPEG 2 and 2.5][layer I, II, III][index]
constexpr int BitrateTable[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

constexpr int SampleRates[3] = {44100, 48000, 32000};

// Where a Xing or VBRI header starts, counted from the frame start.
int VBROffset(const TMPEGFrameData &AFrame) {
  // The offset depends on MPEG 1 versus 2 and 2.5 (VersionID 3) and on mono (ModeID 3).
  const bool Mono = AFrame.ModeID == 3;
  if (AFrame.VersionID == 3)
    return Mono ? 21 : 36;
  return Mono ? 13 : 21;
}

} // namespace

bool TMPEGStreamSearch::IsValidHeader(const quint8 *AData) {
  // Requires the 11 sync bits, then rejects version 1, layer 0, sample-rate index 3 and emphasis
  // value 2.
  if (AData[0] != 0xFF || AData[1] < 0xE0)
    return false;
  const int Version = (AData[1] >> 3) & 3;
  const int Layer = (AData[1] >> 1) & 3;
  // Free-format (index 0) and forbidden (15) bitrates are not recognised.
  return Version != 1 && Layer != 0 && AData[2] < 0xF0 && AData[2] > 0x0F && ((AData[2] >> 2) & 3) != 3 &&
         (AData[3] & 3) != 2;
}

TMPEGFrameData TMPEGStreamSearch::DecodeHeader(const quint8 *AData) {
  TMPEGFrameData F;
  std::copy(AData, AData + 4, F.Data.begin());
  F.VersionID = (AData[1] >> 3) & 3;
  F.LayerID = (AData[1] >> 1) & 3;
  // True when the header bit is clear, the case in which a CRC follows the header.
  F.ProtectionBit = (AData[1] & 1) == 0;
  F.BitRateID = AData[2] >> 4;
  F.SampleRateID = (AData[2] >> 2) & 3;
  F.PaddingBit = (AData[2] & 2) != 0;
  F.PrivateBit = (AData[2] & 1) != 0;
  F.ModeID = AData[3] >> 6;
  F.ModeExtensionID = (AData[3] >> 4) & 3;
  F.CopyrightBit = (AData[3] & 8) != 0;
  F.OriginalBit = (AData[3] & 4) != 0;
  F.EmphasisID = AData[3] & 3;
  return F;
}

int TMPEGStreamSearch::BitrateOf(int AVersionID, int ALayerID, int ABitrateIndex) {
  if (AVersionID == 1 || ALayerID == 0 || AVersionID < 0 || AVersionID > 3 || ALayerID > 3 || ABitrateIndex < 0 ||
      ABitrateIndex > 15)
    return 0;
  // Row 0 is MPEG 1. LayerID 3 is layer I, so 3 - LayerID picks the layer row.
  return BitrateTable[AVersionID == 3 ? 0 : 1][3 - ALayerID][ABitrateIndex];
}

int TMPEGStreamSearch::SampleRateOf(int AVersionID, int ASampleRateIndex) {
  if (AVersionID == 1 || AVersionID < 0 || AVersionID > 3 || ASampleRateIndex < 0 || ASampleRateIndex > 2)
    return 0;
  const int Rate = SampleRates[ASampleRateIndex];
  // MPEG 2 halves the rate and VersionID 0 quarters it, so index 0 gives 44100, 22050 or 11025.
  return AVersionID == 3 ? Rate : AVersionID == 2 ? Rate / 2 : Rate / 4;
}

int TMPEGStreamSearch::Coefficient(const TMPEGFrameData &AFrame) {
  const bool LayerI = AFrame.LayerID == 3;
  if (AFrame.VersionID == 3)
    return LayerI ? 48 : 144;
  return LayerI ? 24 : 72;
}

int TMPEGStreamSearch::PaddingSize(const TMPEGFrameData &AFrame) {
  return AFrame.PaddingBit ? (AFrame.LayerID == 3 ? 4 : 1) : 0;
}

int TMPEGStreamSearch::FrameSize(const TMPEGFrameData &AFrame) {
  const int Rate = SampleRateOf(AFrame.VersionID, AFrame.SampleRateID);
  if (Rate == 0)
    return 0;
  // For MPEG 1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417 by integer
  // division, or 418 with padding.
  return int(qint64(Coefficient(AFrame)) * BitrateOf(AFrame.VersionID, AFrame.LayerID, AFrame.BitRateID) * 1000 /
             Rate) +
         PaddingSize(AFrame);
}

bool TMPEGStreamSearch::SearchFrame(QByteArrayView ABuffer, TMPEGFrameData &AFrame, TMPEGVBRData &AVBR) {
  AFrame.Found = false;
  AVBR = {};
  const auto *P = reinterpret_cast<const quint8 *>(ABuffer.data());
  const qsizetype N = ABuffer.size();
  for (qsizetype I = 0; I < SearchPositions && I + 4 <= N; ++I) {
    if (!IsValidHeader(P + I))
      continue;
    TMPEGFrameData F = DecodeHeader(P + I);
    const int Size = FrameSize(F);
    // Six zero bytes after the header accept the candidate without a following header, and mark
    // the frame as Xing.
    bool ZeroSide = I + 10 <= N;
    for (qsizetype K = I + 4; ZeroSide && K < I + 10; ++K)
      ZeroSide = P[K] == 0;
    if (!ZeroSide && !(I + Size + 4 <= N && IsValidHeader(P + I + Size)))
      continue;
    F.Found = true;
    F.Position = qint32(I);
    F.Size = quint16(Size);
    F.Xing = ZeroSide;
    AFrame = F;
    const qsizetype X = I + VBROffset(F);
    if (X + 4 <= N) {
      const QByteArrayView Id = ABuffer.sliced(X, 4);
      // The Xing read needs 128 bytes from X: frame and byte counts at +8 and +12, the scale at
      // +119 and 8 vendor bytes at +120.
      if (Id == QByteArrayView("Xing") && X + 128 <= N) {
        AVBR.Found = true;
        AVBR.ID = QByteArrayLiteral("Xing");
        AVBR.Frames = qFromBigEndian<qint32>(P + X + 8);
        AVBR.Bytes = qFromBigEndian<qint32>(P + X + 12);
        AVBR.Scale = P[X + 119];
        AVBR.VendorID = QString::fromLatin1(ABuffer.sliced(X + 120, 8));
      } else if (Id == QByteArrayView("VBRI") && X + 18 <= N) {
        AVBR.Found = true;
        AVBR.ID = QByteArrayLiteral("VBRI");
        AVBR.Scale = P[X + 9];
        AVBR.Bytes = qFromBigEndian<qint32>(P + X + 10);
        AVBR.Frames = qFromBigEndian<qint32>(P + X + 14);
      }
    }
    return true;
  }
  return false;
}

// Slides an 8-byte window back from the end of ATail over at most 2 * AFrameSize + 1 positions. A
// LAME window is returned whole; GOGO is returned as the bare name.
QString TMPEGStreamSearch::SearchVendorID(QByteArrayView ATail, int AFrameSize) {
  const qsizetype N = ATail.size();
  qsizetype Count = 2 * qsizetype(AFrameSize) + 1;
  for (qsizetype Start = N - 8; Start >= 0 && Count > 0; --Start, --Count) {
    const QByteArrayView W = ATail.sliced(Start, 8);
    if (W.startsWith("LAME"))
      return QString::fromLatin1(W);
    if (W.startsWith("GOGO"))
      return QStringLiteral("GOGO");
  }
  return {};
}
