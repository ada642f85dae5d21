/*
 * Finds the first MPEG audio frame of a stream and derives its properties from it. LoadFromStream
 * passes over up to ten 16 KiB blocks of zeros behind the leading tag, reads a search buffer and
 * lets FindFrame look for a header confirmed by zeroed bytes behind it or by the next frame,
 * retrying further along the stream when none is found. A Xing or VBRI header in that frame gives
 * the frame and byte counts for bitrate and duration; without one, the stream's tail is searched
 * for an encoder tag instead. EncoderIndex and EncoderText then guess the encoder from these
 * results.
 */
#include "PMKAudioFileMPEGFileUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>

namespace {

// Kilobits per second, indexed by version group, 3 minus the layer ID, and the bitrate ID; IDs 0
// and 15 give 0.
constexpr quint16 Bitrates[2][3][16] = {
    // MPEG 1: layer I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    // MPEG 2 and 2.5 (lower sampling frequencies)
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

// Indexed by version ID and sample-rate ID; version ID 1 gives 0 throughout.
constexpr quint32 SampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

constexpr int ZeroBlockSize = 16384;
constexpr int ZeroBlockCount = 10;

// Ties go to even under the default rounding mode; zero, negative values and NaN give 0, and
// values past quint32 saturate.
quint32 RoundHalfEven(double AValue) {
  const double R = std::nearbyint(AValue);
  if (!(R > 0))
    return 0;
  return R >= 4294967295.0 ? 0xFFFFFFFFu : quint32(R);
}

// Up to ACount bytes; at the end of the stream the buffer is shorter, so that only bytes the
// stream holds take part in a search.
QByteArray ReadBuffer(QIODevice &AStream, int ACount, qint64 *ARead = nullptr) {
  QByteArray B(ACount, Qt::Uninitialized);
  // A failed read returns -1, which counts as nothing read.
  const qint64 N = qMax<qint64>(0, AStream.read(B.data(), ACount));
  B.truncate(N);
  if (ARead)
    *ARead = N;
  return B;
}

} // namespace

// Reads four bytes from H and rejects a reserved version or layer, bitrate IDs 0 and 15,
// sample-rate ID 3 and emphasis 2.
bool TPMKAudioFileMPEGFile::IsFrameHeader(const quint8 *H) {
  return H[0] == 0xFF && H[1] >= 0xE0 && ((H[1] >> 3) & 3) != 1 && ((H[1] >> 1) & 3) != 0 && H[2] < 0xF0 &&
         H[2] > 0x0F && ((H[2] >> 2) & 3) != 3 && (H[3] & 3) != 2;
}

bool TPMKAudioFileMPEGFile::IsMPEGContent(QByteArrayView AHead) {
  // One header alone is four bytes that many other streams hold somewhere: the next frame
  // must follow where the first one says it ends.
  const auto *B = reinterpret_cast<const quint8 *>(AHead.data());
  if (AHead.size() < 4 || !IsFrameHeader(B))
    return false;
  const TMPEGFrameData First = DecodeHeader(B);
  // Example: MPEG 1 Layer III at 128 kbit/s and 44100 Hz gives 144 × 128000 / 44100 = 417 bytes,
  // so the next header must start at byte 417.
  const qsizetype Next = qsizetype(GetFrameLength(First));
  if (Next < 4 || AHead.size() - 4 < Next || !IsFrameHeader(B + Next))
    return false;
  const TMPEGFrameData Second = DecodeHeader(B + Next);
  return Second.VersionID == First.VersionID && Second.LayerID == First.LayerID &&
         Second.SampleRateID == First.SampleRateID;
}

TMPEGFrameData TPMKAudioFileMPEGFile::DecodeHeader(const quint8 *H) {
  TMPEGFrameData F;
  std::copy(H, H + 4, F.Data.begin());
  F.VersionID = (H[1] >> 3) & 3;
  F.LayerID = (H[1] >> 1) & 3;
  // The bit is clear when a CRC follows the header, so ProtectionBit is true when there is one.
  F.ProtectionBit = !(H[1] & 1);
  F.BitRateID = (H[2] >> 4) & 15;
  F.SampleRateID = (H[2] >> 2) & 3;
  F.PaddingBit = H[2] & 2;
  F.PrivateBit = H[2] & 1;
  F.ModeID = (H[3] >> 6) & 3;
  F.ModeExtensionID = (H[3] >> 4) & 3;
  F.CopyrightBit = H[3] & 8;
  F.OriginalBit = H[3] & 4;
  F.EmphasisID = H[3] & 3;
  return F;
}

quint32 TPMKAudioFileMPEGFile::GetBitrate(const TMPEGFrameData &F) {
  if (F.VersionID == 1 || F.LayerID == 0 || F.BitRateID > 15)
    return 0;
  // MPEG 2 and 2.5 share the second row of the table.
  return Bitrates[F.VersionID == 3 ? 0 : 1][3 - F.LayerID][F.BitRateID];
}

quint32 TPMKAudioFileMPEGFile::GetSampleRate(const TMPEGFrameData &F) {
  if (F.SampleRateID > 2 || F.VersionID > 3)
    return 0;
  return SampleRates[F.VersionID][F.SampleRateID];
}

quint32 TPMKAudioFileMPEGFile::GetCoefficient(const TMPEGFrameData &F) {
  if (F.VersionID == 3)
    return F.LayerID == 3 ? 48 : 144;
  return F.LayerID == 3 ? 24 : 72;
}

quint32 TPMKAudioFileMPEGFile::GetPadding(const TMPEGFrameData &F) {
  if (!F.PaddingBit)
    return 0;
  return F.LayerID == 3 ? 4 : 1;
}

quint32 TPMKAudioFileMPEGFile::GetFrameLength(const TMPEGFrameData &F) {
  const quint32 Rate = GetSampleRate(F);
  if (Rate == 0)
    return 0;
  // The 64-bit product keeps the multiplication from overflowing; bitrate ID 0 or 15 leaves only
  // the padding.
  return quint32(quint64(GetCoefficient(F)) * GetBitrate(F) * 1000 / Rate) + GetPadding(F);
}

int TPMKAudioFileMPEGFile::GetVBRDeviation(const TMPEGFrameData &F) {
  // Where FindFrame looks for a Xing or VBRI header: four header bytes plus the side info, e.g. 4
  // + 32 = 36 for MPEG 1 stereo.
  if (F.VersionID == 3)
    return F.ModeID == 3 ? 21 : 36;
  return F.ModeID == 3 ? 13 : 21;
}

int TPMKAudioFileMPEGFile::GetSamplesPerFrame(const TMPEGFrameData &F) {
  switch (F.LayerID) {
  case 3: return 384;
  case 2: return 1152;
  case 1: return F.VersionID == 3 ? 1152 : 576;
  default: return 0;
  }
}

int TPMKAudioFileMPEGFile::GetSideInfoSize(const TMPEGFrameData &F) {
  if (F.LayerID != 1)
    return 0;
  if (F.VersionID == 3)
    return F.ModeID == 3 ? 17 : 32;
  return F.ModeID == 3 ? 9 : 17;
}

int TPMKAudioFileMPEGFile::GetMainDataBegin(const quint8 *AFrame, const TMPEGFrameData &F) {
  if (F.LayerID != 1)
    return 0;
  const quint8 *Side = AFrame + 4 + (F.ProtectionBit ? 2 : 0);
  // Nine bits in MPEG 1, eight below it.
  return F.VersionID == 3 ? (Side[0] << 1) | (Side[1] >> 7) : Side[0];
}

// Scans at most the first half of the search buffer. A candidate counts when the six bytes behind
// its header are all zero, which also sets Xing, or when another header starts where its length
// ends; otherwise the scan moves on by one byte. The first accepted frame is returned; a default
// one with Found false means none was accepted.
TMPEGFrameData TPMKAudioFileMPEGFile::FindFrame(const QByteArray &ABuffer, TMPEGVBRData &AVBR) {
  AVBR = TMPEGVBRData();
  const auto *B = reinterpret_cast<const quint8 *>(ABuffer.constData());
  const qsizetype Size = ABuffer.size();
  // Stopping four bytes before the end keeps every header read inside the buffer; a buffer under
  // four bytes makes Last negative, so nothing is scanned.
  const qsizetype Last = qMin<qsizetype>(SearchBufferSize / 2, Size - 4);
  for (qsizetype Pos = 0; Pos <= Last; ++Pos) {
    if (!IsFrameHeader(B + Pos))
      continue;
    TMPEGFrameData F = DecodeHeader(B + Pos);
    const quint32 Length = GetFrameLength(F);
    bool ZeroSide = Pos + 10 <= Size;
    for (qsizetype I = Pos + 4; ZeroSide && I < Pos + 10; ++I)
      ZeroSide = B[I] == 0;
    if (!ZeroSide) {
      const qsizetype Next = Pos + qsizetype(Length);
      if (Next + 4 > Size || !IsFrameHeader(B + Next))
        continue;
    }
    F.Found = true;
    F.Position = qint32(Pos);
    F.Size = quint16(Length);
    F.Xing = ZeroSide;
    const qsizetype X = Pos + GetVBRDeviation(F);
    if (X + 4 <= Size) {
      const QByteArrayView Id(ABuffer.constData() + X, 4);
      // A Xing header is read only when all 128 bytes up to its vendor text are in the buffer, a
      // VBRI header when its 18 bytes are.
      if (Id == "Xing" && X + 128 <= Size) {
        AVBR.Found = true;
        AVBR.ID = "Xing";
        AVBR.Frames = qFromBigEndian<qint32>(B + X + 8);
        AVBR.Bytes = qFromBigEndian<qint32>(B + X + 12);
        AVBR.Scale = B[X + 119];
        AVBR.VendorID = QString::fromLatin1(ABuffer.constData() + X + 120, 8);
      } else if (Id == "VBRI" && X + 18 <= Size) {
        AVBR.Found = true;
        AVBR.ID = "VBRI";
        AVBR.Scale = B[X + 9];
        AVBR.Bytes = qFromBigEndian<qint32>(B + X + 10);
        AVBR.Frames = qFromBigEndian<qint32>(B + X + 14);
      }
    }
    return F;
  }
  return {};
}

QString TPMKAudioFileMPEGFile::FindVendorID(const QByteArray &ATail, int AFrameSize) {
  qsizetype Start = ATail.size() - 8;
  // Slides an 8-byte window backward from the tail's end over at most twice the frame size plus
  // one positions; a LAME tag is returned whole, a GOGO tag as just "GOGO".
  for (int Step = 0; Step < 2 * AFrameSize + 1 && Start >= 0; ++Step, --Start) {
    const QByteArrayView W(ATail.constData() + Start, 8);
    if (W.startsWith("LAME"))
      return QString::fromLatin1(W);
    if (W.startsWith("GOGO"))
      return QStringLiteral("GOGO");
  }
  return {};
}

void TPMKAudioFileMPEGFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  // Kept as the bytes in front of the audio, which the constant-bitrate duration takes off the
  // file size.
  FID3v2Size = qint32(AOffset);
  FFrame = TMPEGFrameData();
  FVBR = TMPEGVBRData();
  FVendorID.clear();
  const qint64 StreamSize = AStream.size();
  AStream.seek(qBound<qint64>(0, AOffset, StreamSize));

  // Some files carry long runs of zeros between the tag and the first frame.
  qint64 Read = 0;
  QByteArray Buffer;
  // Up to ten zero blocks are passed over. If they are all zero, the search starts behind them; if
  // the first nonzero byte is in the tenth block, the stream is not moved back to it.
  for (int Block = 0; Block < ZeroBlockCount; ++Block) {
    const qint64 BlockStart = AStream.pos();
    qint64 BlockRead = 0;
    const QByteArray B = ReadBuffer(AStream, ZeroBlockSize, &BlockRead);
    if (BlockRead <= 0)
      break;
    qsizetype NonZero = -1;
    for (qsizetype I = 0; I < BlockRead; ++I)
      if (B[I] != 0) {
        NonZero = I;
        break;
      }
    if (NonZero >= 0) {
      if (Block < ZeroBlockCount - 1) {
        // The search starts at the first byte that is not zero; the block read already holds
        // the search buffer when enough of it follows, which spares reading it again.
        if (BlockRead - NonZero >= SearchBufferSize) {
          Buffer = B.sliced(NonZero, SearchBufferSize);
          Read = SearchBufferSize;
          AStream.seek(BlockStart + NonZero + SearchBufferSize);
        } else {
          AStream.seek(BlockStart + NonZero);
        }
      }
      break;
    }
  }
  FFileSize = quint32(qMin<qint64>(StreamSize, 0xFFFFFFFF));

  if (Read == 0)
    Buffer = ReadBuffer(AStream, SearchBufferSize, &Read);
  FFrame = FindFrame(Buffer, FVBR);
  // Only a full buffer leads to retries; each moves on from the end of the last read by 0, 8192,
  // 16384 bytes and so on.
  if (!FFrame.Found && Read == SearchBufferSize) {
    for (int Retry = 0; Retry < 10 && !FFrame.Found; ++Retry) {
      const qint64 Skip = qint64(Retry) * 8192;
      if (!AStream.seek(qMin(StreamSize, AStream.pos() + Skip)))
        break;
      Buffer = ReadBuffer(AStream, SearchBufferSize);
      FFrame = FindFrame(Buffer, FVBR);
    }
  }
  if (FFrame.Found && !FVBR.Found) {
    // Only without a VBR header are the last SearchBufferSize bytes searched for an encoder tag.
    const qint64 TailSize = qMin<qint64>(SearchBufferSize, StreamSize);
    AStream.seek(StreamSize - TailSize);
    FVendorID = FindVendorID(AStream.read(TailSize), FFrame.Size);
  }
  FExists = FFrame.Found;
  if (!FExists)
    return;

  FVersion = QStringLiteral("%1 (%2)").arg(VersionName(FFrame.VersionID), LayerName(FFrame.LayerID));
  FProfileName = EncoderText();
  FSampleRate = GetSampleRate(FFrame);
  const double Coefficient = GetCoefficient(FFrame);
  if (FVBR.Found && FVBR.Frames > 0) {
    // Example: MPEG 1 Layer III, 44100 Hz, 10000 frames, 4180000 bytes and no padding give 418 ×
    // 44100 / 144 / 1000 ≈ 128 kbit/s, and 144 × 10000 × 8 / 44100 ≈ 261 seconds.
    FBitrate = RoundHalfEven((double(FVBR.Bytes) / FVBR.Frames - GetPadding(FFrame)) * FSampleRate / Coefficient / 1000);
    FDuration = RoundHalfEven(Coefficient * FVBR.Frames * 8 / FSampleRate);
  } else {
    FBitrate = GetBitrate(FFrame);
    // The first frame's bitrate is taken as constant: 4000000 bytes behind the tag and the frame
    // at 128 kbit/s give 32000000 / 128 / 1000 = 250 seconds.
    FDuration = RoundHalfEven(double(qint64(FFileSize) - FID3v2Size - FFrame.Position) * 8 / GetBitrate(FFrame) / 1000);
  }
  // The channel mode index, not a count of channels.
  FChannels = FFrame.ModeID;
  FBitsPerSample = 16;
}

// With a VBR header the vendor text decides, and otherwise a Xing header means index 1 and a VBRI
// header index 2. Without one, the header flags are tried in turn, each later match replacing an
// earlier one, and a tag found in the tail decides last.
int TPMKAudioFileMPEGFile::EncoderIndex() const {
  if (!FFrame.Found)
    return 0;
  if (FVBR.Found) {
    const QString V = FVBR.VendorID.left(4);
    int Index = (V == QLatin1String("GOGO") || V == QLatin1String("MPGE")) ? 5 : V == QLatin1String("LAME") ? 3 : 0;
    if (FVBR.ID == "Xing" && V != QLatin1String("LAME") && V != QLatin1String("GOGO") && V != QLatin1String("MPGE"))
      Index = 1;
    if (FVBR.ID == "VBRI")
      Index = 2;
    return Index;
  }
  int Index = (FFrame.OriginalBit && FFrame.ProtectionBit) ? 3 : 2;
  if (GetBitrate(FFrame) <= 160 && FFrame.ModeID == 0)
    Index = 4;
  if (FFrame.CopyrightBit && FFrame.OriginalBit && !FFrame.ProtectionBit)
    Index = 1;
  if (FFrame.Xing && FFrame.OriginalBit)
    Index = 1;
  if (FFrame.ModeID == 2 && FFrame.ProtectionBit)
    Index = 6;
  if (FVendorID.startsWith(QLatin1String("GOGO")))
    Index = 5;
  else if (FVendorID.startsWith(QLatin1String("LAME")))
    Index = 3;
  return Index;
}

QString TPMKAudioFileMPEGFile::EncoderText() const {
  const int Index = EncoderIndex();
  QString Result = EncoderName(Index);
  QString Vendor = FVBR.VendorID;
  if (!FVendorID.isEmpty())
    Vendor = FVendorID;
  // The version is appended only for LAME, and only when characters 4 to 7 are a digit, a dot and
  // two digits, e.g. " 3.99".
  if (Index == 3 && Vendor.size() > 7 && Vendor.at(4).isDigit() && Vendor.at(5) == QLatin1Char('.') &&
      Vendor.at(6).isDigit() && Vendor.at(7).isDigit())
    Result += QLatin1Char(' ') + Vendor.mid(4, 4);
  return Result;
}

QString TPMKAudioFileMPEGFile::VersionName(int AVersionID) {
  static const char *const Names[] = {"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
  return QString::fromLatin1(AVersionID >= 0 && AVersionID < 4 ? Names[AVersionID] : Names[1]);
}

QString TPMKAudioFileMPEGFile::LayerName(int ALayerID) {
  static const char *const Names[] = {"Layer ?", "Layer III", "Layer II", "Layer I"};
  return QString::fromLatin1(ALayerID >= 0 && ALayerID < 4 ? Names[ALayerID] : Names[0]);
}

QString TPMKAudioFileMPEGFile::EncoderName(int AIndex) {
  static const char *const Names[] = {"Unknown", "Xing", "FhG", "LAME", "Blade", "GoGo", "Shine"};
  return QString::fromLatin1(AIndex >= 0 && AIndex < 7 ? Names[AIndex] : Names[0]);
}

QString TPMKAudioFileMPEGFile::ChannelModeName(int AModeID) {
  static const char *const Names[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
  return AModeID >= 0 && AModeID < 4 ? QString::fromLatin1(Names[AModeID]) : QStringLiteral("Unknown");
}

QString TPMKAudioFileMPEGFile::EmphasisName(int AEmphasisID) {
  static const char *const Names[] = {"None", "50/15 ms", "Unknown", "CCIT J.17"};
  return QString::fromLatin1(AEmphasisID >= 0 && AEmphasisID < 4 ? Names[AEmphasisID] : Names[2]);
}
