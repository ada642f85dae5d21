/*
 * Reads the header of a Monkey's Audio stream at a given offset, in the fixed layout before
 * version 3980 or the descriptor-and-header layout from 3980 on, and turns it into sample count,
 * duration, bit depth, compression name and the common audio properties. Reset clears every value
 * first, so a failed read leaves the object empty. The bitrate in kilobits is set only by
 * RecalcualteBitrate, which takes the tag sizes around the audio.
 */
#include "PMKAudioFileMonkeyFileUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

// NaN, zero and negative values give 0; values at or past the 32-bit maximum saturate.
quint32 RoundToUInt(double AValue) {
  if (!(AValue > 0))
    return 0;
  return AValue >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::nearbyint(AValue));
}

quint16 U16(const QByteArray &A, int AAt) { return qFromLittleEndian<quint16>(A.constData() + AAt); }
quint32 U32(const QByteArray &A, int AAt) { return qFromLittleEndian<quint32>(A.constData() + AAt); }

} // namespace

// Only multiples of 1000 from 0 to 6000 get a name: 2000 gives Normal, 2500 gives the digits 2500.
QString TPMKAudioFileMonkeyFile::CompressionText(qint32 AMode) {
  static const char *const Texts[] = {"Unknown", "Fast", "Normal", "High", "Extra High", "Insane", "BrainDead"};
  if (AMode % 1000 != 0 || AMode > 6000 || AMode < 0)
    return QString::number(AMode);
  return QLatin1String(Texts[AMode / 1000]);
}

bool TPMKAudioFileMonkeyFile::Probe(QByteArrayView AHead) {
  // The four bytes are upper-cased before comparing, so lower-case letters followed by a space
  // match too.
  return AHead.size() >= 4 && QByteArrayView(AHead.first(4)).toByteArray().toUpper() == "MAC ";
}

void TPMKAudioFileMonkeyFile::Reset() {
  FValid = false;
  FMonkeyVersion = 0;
  FVersionStr.clear();
  FMonkeyChannels = FMonkeySampleRate = FBits = 0;
  FPeakLevel = 0;
  FPeakLevelRatio = 0;
  FTotalSamples = 0;
  FMonkeyBitrate = FMonkeyDuration = 0;
  FCompressionMode = 0;
  FCompressionModeStr.clear();
  FFormatFlags = 0;
  FHasPeakLevel = FHasSeekElements = FWavNotStored = false;
  FMonkeyFileSize = 0;
  FExists = false;
  FVersion.clear();
  FProfileName.clear();
  FBitrate = FDuration = FSampleRate = FBitsPerSample = FFileSize = 0;
  FChannels = 0;
}

void TPMKAudioFileMonkeyFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  Reset();
  FMonkeyFileSize = quint32(qMin<qint64>(AStream.size(), 0xFFFFFFFF));
  // A negative offset or a failed seek leaves the reset values, with FExists false.
  if (AOffset < 0 || !AStream.seek(AOffset))
    return;
  const QByteArray Id = AStream.read(6);
  if (Id.size() < 6 || !Probe(Id))
    return;
  FMonkeyVersion = U16(Id, 4);
  // Version 3990 reads as 3.99.
  FVersionStr = QString::number(FMonkeyVersion / 1000.0, 'f', 2);
  bool Whole = false;
  qint32 Channels = 0;
  qint32 SampleRate = 0;
  if (FMonkeyVersion < 3980) {
    const QByteArray H = AStream.read(30);
    Whole = H.size() == 30;
    if (Whole) {
      FCompressionMode = U16(H, 0);
      FFormatFlags = U16(H, 2);
      Channels = U16(H, 4);
      SampleRate = qint32(qMin<quint32>(U32(H, 6), 0x7FFFFFFF));
      const quint32 TotalFrames = U32(H, 18);
      const quint32 FinalFrameBlocks = U32(H, 22);
      FPeakLevel = U32(H, 26);
      FBits = 16;
      if (FFormatFlags & 1)
        FBits = 8;
      else if (FFormatFlags & 8)
        FBits = 24;
      FHasSeekElements = FFormatFlags & 4;
      FWavNotStored = FFormatFlags & 0x10;
      FHasPeakLevel = FFormatFlags & 0x20;
      if (FHasPeakLevel)
        FPeakLevelRatio = FPeakLevel / std::pow(2.0, FBits) / 2 * 100;
      // Blocks per frame by version: 294912 from 3950, 73728 from 3900 or from 3800 at compression
      // mode 4000, otherwise 9216.
      qint64 BlocksPerFrame = 9216;
      if (FMonkeyVersion >= 3950)
        BlocksPerFrame = 294912;
      else if (FMonkeyVersion >= 3900 || (FMonkeyVersion >= 3800 && FCompressionMode == 4000))
        BlocksPerFrame = 73728;
      if (TotalFrames > 0)
        FTotalSamples = qint64(TotalFrames - 1) * BlocksPerFrame + FinalFrameBlocks;
    }
  } else {
    const QByteArray D = AStream.read(46);
    if (D.size() == 46) {
      const quint32 DescriptorLength = U32(D, 2);
      const quint32 HeaderLength = U32(D, 6);
      // The header follows the descriptor, whatever length the descriptor states.
      AStream.seek(AOffset + qMax<qint64>(DescriptorLength, 52));
      const QByteArray Raw = AStream.read(qMin<quint32>(HeaderLength, 24));
      // A short header is padded with zeros for the fields, but Whole stays false, so no
      // compression text, duration or bitrate follows.
      Whole = Raw.size() == 24;
      const QByteArray H = Raw.leftJustified(24, '\0');
      FCompressionMode = U16(H, 0);
      FFormatFlags = U16(H, 2);
      const quint32 BlocksPerFrame = U32(H, 4);
      const quint32 FinalFrameBlocks = U32(H, 8);
      const quint32 TotalFrames = U32(H, 12);
      FBits = U16(H, 16);
      Channels = U16(H, 18);
      SampleRate = qint32(qMin<quint32>(U32(H, 20), 0x7FFFFFFF));
      // Both counts are 32-bit: their product fits 64 bits unsigned, not always signed.
      if (TotalFrames > 0)
        FTotalSamples = qint64(qMin<quint64>(quint64(BlocksPerFrame) * (TotalFrames - 1) + FinalFrameBlocks,
                                             quint64(std::numeric_limits<qint64>::max())));
    }
  }
  FMonkeyChannels = Channels;
  FMonkeySampleRate = SampleRate;
  if (Whole) {
    FCompressionModeStr = CompressionText(FCompressionMode);
    if (FMonkeySampleRate > 0)
      FMonkeyDuration = double(FTotalSamples) / FMonkeySampleRate;
    if (FMonkeyDuration > 0)
      FMonkeyBitrate = double(FMonkeyFileSize) * 8 / (FMonkeyDuration / 1000);
  }
  // Valid needs bit depth, sample rate, sample count and channels all above 0; FExists follows it.
  FValid = FBits > 0 && FMonkeySampleRate > 0 && FTotalSamples > 0 && FMonkeyChannels > 0;
  FVersion = QStringLiteral("Monkey Audio (v. %1)").arg(FVersionStr);
  FChannels = quint8(qMin(FMonkeyChannels, 255));
  FBitsPerSample = quint32(qMax(FBits, 0));
  FFileSize = FMonkeyFileSize;
  FSampleRate = quint32(FMonkeySampleRate);
  FDuration = RoundToUInt(FMonkeyDuration);
  FProfileName = FCompressionModeStr;
  FExists = FValid;
}

void TPMKAudioFileMonkeyFile::RecalcualteBitrate(quint32 AID3v2Size, quint32 AAPE2Size, quint32 AID3v1Size) {
  if (FMonkeyDuration > 0) {
    // The three tag sizes come off the file size, never going below 0.
    const qint64 Audio =
        qMax<qint64>(0, qint64(FMonkeyFileSize) - qint64(AID3v2Size) - qint64(AAPE2Size) - qint64(AID3v1Size));
    FMonkeyBitrate = double(Audio) * 8 / (FMonkeyDuration / 1000);
  }
  // Dividing by 1000000 gives kilobits per second, 800000000 giving 800; with no duration, the
  // value from loading stays.
  FBitrate = RoundToUInt(FMonkeyBitrate / 1000000);
}
