#include "PMKAudioFileWavePackUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int BlockHeaderSize = 32;
// A block holds at most a second or so of audio; anything claiming more is not one.
constexpr quint32 MaxBlockSize = 0x1000000;

constexpr quint32 FlagMono = 4;
constexpr quint32 FlagHybrid = 8;
constexpr quint32 FlagFloat = 0x80;
constexpr quint32 FlagDSD = 0x80000000;

constexpr quint32 SampleRates[15] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                     32000, 44100, 48000, 64000, 88200, 96000, 192000};

constexpr quint8 IdRIFFHeader = 0x21;
constexpr quint8 IdChannelInfo = 0x0D;
constexpr quint8 IdSampleRate = 0x27;
constexpr quint8 IdDSDBlock = 0x0E;

quint32 RoundToUInt(double AValue) {
  if (!(AValue > 0))
    return 0;
  return AValue >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::nearbyint(AValue));
}

quint16 U16(QByteArrayView A, qsizetype AAt) { return qFromLittleEndian<quint16>(A.data() + AAt); }
quint32 U32(QByteArrayView A, qsizetype AAt) { return qFromLittleEndian<quint32>(A.data() + AAt); }

struct TBlockHeader {
  quint32 Size = 0; // the block's size field: the bytes behind the first eight
  quint16 Version = 0;
  qint64 TotalSamples = -1; // -1: not stated
  quint32 BlockIndex = 0;
  quint32 BlockSamples = 0;
  quint32 Flags = 0;
};

bool ReadBlockHeader(QByteArrayView ABytes, TBlockHeader &AHeader) {
  if (ABytes.size() < BlockHeaderSize || ABytes.first(4) != "wvpk")
    return false;
  AHeader.Size = U32(ABytes, 4);
  AHeader.Version = U16(ABytes, 8);
  const quint32 Low = U32(ABytes, 12);
  const quint8 High = quint8(ABytes[11]);
  AHeader.TotalSamples = Low == 0xFFFFFFFF ? -1 : (qint64(High) << 32) + Low;
  AHeader.BlockIndex = U32(ABytes, 16);
  AHeader.BlockSamples = U32(ABytes, 20);
  AHeader.Flags = U32(ABytes, 24);
  return true;
}

// One metadata sub-block of a block: its identifier (without the size flags) and data.
struct TSubBlock {
  quint8 Id = 0;
  QByteArrayView Data;
  bool Cut = false; // the bytes read end inside it
};

constexpr quint8 IdBitstream = 0x0A;

// The sub-blocks behind the block header up to the audio bitstream, as far as ABlock holds them.
std::vector<TSubBlock> SubBlocks(QByteArrayView ABlock) {
  std::vector<TSubBlock> Result;
  qsizetype Pos = BlockHeaderSize;
  while (Pos + 2 <= ABlock.size() && (quint8(ABlock[Pos]) & 0x3F) != IdBitstream) {
    const quint8 Id = quint8(ABlock[Pos]);
    qsizetype Words = quint8(ABlock[Pos + 1]);
    qsizetype Header = 2;
    if (Id & 0x80) {
      if (Pos + 4 > ABlock.size())
        break;
      Words |= (qsizetype(quint8(ABlock[Pos + 2])) << 8) | (qsizetype(quint8(ABlock[Pos + 3])) << 16);
      Header = 4;
    }
    const qsizetype Bytes = Words * 2;
    const qsizetype DataSize = (Id & 0x40) && Bytes > 0 ? Bytes - 1 : Bytes;
    if (Pos + Header + Bytes > ABlock.size()) {
      if (Pos + Header <= ABlock.size())
        Result.push_back({quint8(Id & 0x3F), ABlock.sliced(Pos + Header), true});
      break;
    }
    Result.push_back({quint8(Id & 0x3F), ABlock.sliced(Pos + Header, DataSize)});
    Pos += Header + Bytes;
  }
  return Result;
}

} // namespace

bool TPMKAudioFileWavePackFile::Probe(QByteArrayView AHead) {
  TBlockHeader H;
  return ReadBlockHeader(AHead, H) && H.Size >= BlockHeaderSize - 8 && H.Size <= MaxBlockSize;
}

void TPMKAudioFileWavePackFile::Reset() {
  FValid = FHybrid = FHasRIFFHeader = false;
  FBlockVersion = FFormatTag = FWavChannels = FWavSampleRate = FBits = 0;
  FTotalSamples = 0;
  FWavBitrate = FWavDuration = 0;
  FExists = false;
  FVersion.clear();
  FProfileName.clear();
  FBitrate = FDuration = FSampleRate = FBitsPerSample = FFileSize = 0;
  FChannels = 0;
}

qint64 TPMKAudioFileWavePackFile::CountSamples(QIODevice &AStream, qint64 AFrom) {
  qint64 Samples = 0;
  qint64 Pos = AFrom;
  const qint64 StreamSize = AStream.size();
  while (Pos + BlockHeaderSize <= StreamSize && AStream.seek(Pos)) {
    TBlockHeader H;
    if (!ReadBlockHeader(AStream.read(BlockHeaderSize), H) || H.Size < BlockHeaderSize - 8 || H.Size > MaxBlockSize)
      break;
    if (H.BlockSamples > 0)
      Samples = qMax(Samples, qint64(H.BlockIndex) + H.BlockSamples);
    Pos += qint64(H.Size) + 8;
  }
  return Samples;
}

void TPMKAudioFileWavePackFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  Reset();
  const qint64 StreamSize = AStream.size();
  FFileSize = quint32(qMin<qint64>(StreamSize, 0xFFFFFFFF));
  if (AOffset < 0 || !AStream.seek(AOffset))
    return;
  TBlockHeader B;
  const QByteArray First = AStream.peek(BlockHeaderSize);
  if (!ReadBlockHeader(First, B) || B.Size < BlockHeaderSize - 8 || B.Size > MaxBlockSize)
    return;
  // The metadata comes first in a block: most of the time its first bytes hold all of it.
  const qint64 BlockSize = qint64(B.Size) + 8;
  QByteArray Block = AStream.read(qMin<qint64>(BlockSize, 16384));
  std::vector<TSubBlock> Subs = SubBlocks(Block);
  if (!Subs.empty() && Subs.back().Cut && Subs.back().Id == IdRIFFHeader && Block.size() < BlockSize) {
    Block += AStream.read(BlockSize - Block.size());
    Subs = SubBlocks(Block);
  }

  qint32 FmtChannels = 0;
  quint32 AverageBytesPerSecond = 0;
  for (const TSubBlock &S : Subs) {
    if (S.Id != IdRIFFHeader || S.Data.size() < 12 || S.Data.first(4) != "RIFF" || S.Data.sliced(8, 4) != "WAVE")
      continue;
    FHasRIFFHeader = true;
    // The stored header ends with the "data" chunk's header; the audio itself is in the blocks.
    qsizetype Pos = 12;
    while (Pos + 8 <= S.Data.size()) {
      const QByteArrayView Id = S.Data.sliced(Pos, 4);
      const quint32 Size = U32(S.Data, Pos + 4);
      if (Size == 0)
        break;
      if (Id == "fmt " && Size > 15 && Pos + 8 + 16 <= S.Data.size()) {
        const QByteArrayView F = S.Data.sliced(Pos + 8, 16);
        FFormatTag = U16(F, 0);
        FmtChannels = U16(F, 2);
        FWavSampleRate = qint32(qMin<quint32>(U32(F, 4), 0x7FFFFFFF));
        AverageBytesPerSecond = U32(F, 8);
        FBits = U16(F, 14);
        FWavBitrate = AverageBytesPerSecond / 125.0;
        FValid = true;
      }
      if (Id == "data")
        break;
      Pos += 8 + qsizetype(Size) + (Size & 1);
    }
    break;
  }

  if (!FHasRIFFHeader) {
    // Files made without a RIFF header (raw input, newer encoders, DSD): the block says it all.
    const quint32 RateIndex = (B.Flags >> 23) & 0xF;
    FWavSampleRate = RateIndex < 15 ? qint32(SampleRates[RateIndex]) : 0;
    FBits = qint32(((B.Flags & 3) + 1) * 8) - qint32((B.Flags >> 13) & 31);
    FmtChannels = (B.Flags & FlagMono) ? 1 : 2;
    for (const TSubBlock &S : Subs) {
      if (S.Id == IdSampleRate && S.Data.size() >= 3)
        FWavSampleRate = qint32(quint8(S.Data[0]) | (quint8(S.Data[1]) << 8) | (quint32(quint8(S.Data[2])) << 16));
      else if (S.Id == IdChannelInfo && S.Data.size() >= 1 && quint8(S.Data[0]) > 0)
        FmtChannels = quint8(S.Data[0]);
    }
    // DSD audio states its rate in bytes of eight one-bit samples, shifted down once more by
    // the first byte of its DSD block.
    if (B.Flags & FlagDSD)
      for (const TSubBlock &S : Subs)
        if (S.Id == IdDSDBlock && S.Data.size() >= 1 && quint8(S.Data[0]) < 8) {
          FWavSampleRate <<= quint8(S.Data[0]);
          break;
        }
    FFormatTag = (B.Flags & FlagFloat) ? 3 : 1;
    FWavBitrate = double(FWavSampleRate) * FmtChannels * qMax(FBits, 0) / 1000;
    FValid = FWavSampleRate > 0;
  }
  if (!FValid)
    return;

  FBlockVersion = B.Version;
  // The first block's mono flag decides between one and two channels; a file with more than two
  // (told by its stored header or its channel information) keeps its channels in several blocks,
  // the first of them possibly mono, and reports them all.
  FWavChannels = FmtChannels > 2 ? FmtChannels : (B.Flags & FlagMono) ? 1 : 2;
  FTotalSamples = B.TotalSamples >= 0 ? B.TotalSamples : CountSamples(AStream, AOffset);
  if (FWavSampleRate > 0)
    FWavDuration = double(FTotalSamples) / FWavSampleRate;
  FHybrid = B.Flags & FlagHybrid;
  // A lossy (hybrid) file reports what its blocks take per second, the tags at the end counted in.
  if (FWavDuration > 0 && FHybrid)
    FWavBitrate = double(qMax<qint64>(0, StreamSize - AOffset)) * 8 / (FWavDuration * 1000);

  FExists = true;
  FVersion = QStringLiteral("WavePack (v. %1)").arg(4);
  FChannels = quint8(qBound(0, FWavChannels, 255));
  FBitsPerSample = quint32(qMax(FBits, 0));
  FSampleRate = quint32(qMax(FWavSampleRate, 0));
  FDuration = RoundToUInt(FWavDuration);
  FProfileName = QString::number(FBlockVersion);
  FBitrate = RoundToUInt(FWavBitrate);
}
