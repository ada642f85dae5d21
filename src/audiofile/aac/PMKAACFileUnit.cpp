#include "PMKAACFileUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>

namespace {

constexpr quint32 SampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                     16000, 12000, 11025, 8000,  0,     0,     0,     0};
constexpr int MaxADTSFrames = 1000;
constexpr int ADTSHeaderSize = 7;

quint32 RoundToUInt(double AValue) {
  if (!(AValue > 0))
    return 0;
  return AValue >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::nearbyint(AValue));
}

// ACount bits (at most 25) at bit position APos of ABytes, most significant bit first; bits past
// the end of the bytes read as 0.
quint32 Bits(QByteArrayView ABytes, qint64 APos, int ACount) {
  quint32 Word = 0;
  for (int I = 0; I < 4; ++I) {
    const qint64 At = APos / 8 + I;
    Word = (Word << 8) | (At < ABytes.size() ? quint8(ABytes[At]) : 0u);
  }
  return (Word << (APos % 8)) >> (32 - ACount);
}

// The size of an ID3v2 tag in front of the stream, 0 without one.
qint64 LeadingID3v2Size(QByteArrayView AHead) {
  if (AHead.size() < 10 || AHead.first(3) != "ID3")
    return 0;
  qint64 Size = 0;
  for (int I = 6; I < 10; ++I) {
    if (quint8(AHead[I]) & 0x80)
      return 0;
    Size = (Size << 7) | quint8(AHead[I]);
  }
  return 10 + Size + ((quint8(AHead[5]) & 0x10) ? 10 : 0);
}

} // namespace

bool TPMKAACFile::Probe(QByteArrayView AHead) {
  if (AHead.size() >= 4 && AHead.first(4) == "ADIF")
    return true;
  return AHead.size() >= 3 && quint8(AHead[0]) == 0xFF && (quint8(AHead[1]) & 0xF6) == 0xF0 &&
         ((quint8(AHead[2]) >> 2) & 0xF) < 12;
}

void TPMKAACFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  FExists = false;
  LISTPosition = LISTSize = 0;
  FHeaderTypeID = HeaderUnknown;
  FMPEGVersionID = VersionUnknown;
  FProfileID = FAACChannels = 0;
  FAACSampleRate = FBitRateRaw = FTotalFrames = 0;
  FBitRateTypeID = BitRateUnknown;
  const qint64 StreamSize = AStream.size();
  FAACFileSize = quint32(qMin<qint64>(StreamSize, 0xFFFFFFFF));

  qint64 Start = AStream.pos();
  // Some encoders put an ID3v2 tag in front of the stream.
  if (const qint64 Tag = LeadingID3v2Size(AStream.peek(10)); Tag > 0 && Start + Tag < StreamSize && AStream.seek(Start + Tag)) {
    if (Probe(AStream.peek(4)))
      Start += Tag;
    AStream.seek(Start);
  }
  const QByteArray Head = AStream.peek(4);
  if (Head == "ADIF")
    FHeaderTypeID = HeaderADIF;
  else if (Head.size() >= 2 && quint8(Head[0]) == 0xFF && quint8(Head[1]) >= 0xF0)
    FHeaderTypeID = HeaderADTS;

  if (FHeaderTypeID == HeaderADIF) {
    const QByteArray H = AStream.read(96);
    qint64 A = Bits(H, 32, 1) ? 107 : 35;
    FBitRateTypeID = Bits(H, A, 1) ? BitRateVBR : BitRateCBR;
    FBitRateRaw = Bits(H, A + 1, 23);
    A += FBitRateTypeID == BitRateCBR ? 52 : 32;
    FMPEGVersionID = VersionMPEG4;
    FProfileID = quint8(Bits(H, A, 2) + 1);
    FAACSampleRate = SampleRates[Bits(H, A + 2, 4)];
    // The program configuration lists its elements; a channel pair element carries two channels.
    const quint32 Elements = Bits(H, A + 6, 4) + Bits(H, A + 10, 4) + Bits(H, A + 14, 4);
    qint64 P = A + 27; // behind the element counts, the associated data and coupling counts
    for (const int Extra : {4, 4, 3}) // mono and stereo mixdown, matrix mixdown
      P += Bits(H, P, 1) ? 1 + Extra : 1;
    quint32 Channels = Bits(H, A + 18, 2);
    for (quint32 I = 0; I < Elements; ++I, P += 5)
      Channels += Bits(H, P, 1) ? 2 : 1;
    FAACChannels = quint8(qMin<quint32>(Channels, 255));
  } else if (FHeaderTypeID == HeaderADTS) {
    qint64 Total = 0;
    quint32 Frames = 0;
    while (AStream.seek(Start + Total)) {
      const QByteArray H = AStream.read(9);
      if (H.size() < ADTSHeaderSize || Bits(H, 0, 12) != 0xFFF)
        break;
      FMPEGVersionID = Bits(H, 12, 1) ? VersionMPEG2 : VersionMPEG4;
      FProfileID = quint8(Bits(H, 16, 2) + 1);
      FAACSampleRate = SampleRates[Bits(H, 18, 4)];
      FAACChannels = quint8(Bits(H, 23, 3));
      // The frame length follows the channel configuration and the four one-bit flags in both
      // versions; the emphasis field of early MPEG-4 drafts is in no file.
      const quint32 Length = Bits(H, 30, 13);
      FBitRateTypeID = Bits(H, 43, 11) == 0x7FF ? BitRateVBR : BitRateCBR;
      Total += Length;
      ++Frames;
      if (FBitRateTypeID == BitRateCBR || Frames >= MaxADTSFrames || Total >= StreamSize - Start ||
          Length < ADTSHeaderSize)
        break;
    }
    FTotalFrames = qMax<quint32>(Frames, 1);
    FBitRateRaw = RoundToUInt(double(Total) * 8 / 1024 / FTotalFrames * FAACSampleRate);
  }

  static const char *const Versions[] = {"Unknown", "MPEG-2", "MPEG-4"};
  static const char *const Profiles[] = {"Unknown", "AAC Main", "AAC LC", "AAC SSR", "AAC LTP"};
  FVersion = QLatin1String(Versions[FMPEGVersionID]);
  FChannels = FAACChannels;
  FExists = true;
  FBitsPerSample = 16;
  FFileSize = FAACFileSize;
  FBitrate = RoundToUInt(FBitRateRaw / 1000.0);
  FDuration = FBitRateRaw ? RoundToUInt(double(FAACFileSize) * 8 / FBitRateRaw) : 0;
  FProfileName = QLatin1String(FProfileID < std::size(Profiles) ? Profiles[FProfileID] : Profiles[0]);
  FSampleRate = FAACSampleRate;
}
