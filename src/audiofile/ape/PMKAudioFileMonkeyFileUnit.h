#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QByteArrayView>

// Monkey's Audio: the stream properties from the old header (before version 3.98) or from the
// descriptor and header of newer files.
class TPMKAudioFileMonkeyFile : public TPMKAbstractFile {
public:
  // AOffset is the size of a leading ID3v2 tag.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return true; }
  QString GetFileType() const override { return QStringLiteral("APE"); }
  // The bitrate from the audio left once the tags are taken off the file size.
  void RecalcualteBitrate(quint32 AID3v2Size, quint32 AAPE2Size, quint32 AID3v1Size);

  // Whether the first bytes of a stream (behind a leading ID3v2 tag) begin Monkey's Audio.
  static bool Probe(QByteArrayView AHead);
  static QString CompressionText(qint32 AMode);

  bool Valid() const { return FValid; }
  qint32 FormatVersion() const { return FMonkeyVersion; }
  const QString &VersionStr() const { return FVersionStr; }
  qint32 MonkeyChannels() const { return FMonkeyChannels; }
  qint32 MonkeySampleRate() const { return FMonkeySampleRate; }
  qint32 Bits() const { return FBits; }
  quint32 PeakLevel() const { return FPeakLevel; }
  double PeakLevelRatio() const { return FPeakLevelRatio; }
  qint64 TotalSamples() const { return FTotalSamples; }
  // In thousandths of a bit per second.
  double MonkeyBitrate() const { return FMonkeyBitrate; }
  double MonkeyDuration() const { return FMonkeyDuration; }
  qint32 CompressionMode() const { return FCompressionMode; }
  const QString &CompressionModeStr() const { return FCompressionModeStr; }
  qint32 FormatFlags() const { return FFormatFlags; }
  bool HasPeakLevel() const { return FHasPeakLevel; }
  bool HasSeekElements() const { return FHasSeekElements; }
  bool WavNotStored() const { return FWavNotStored; }

private:
  void Reset();

  // The format's own values; the base class holds what every container reports.
  bool FValid = false;
  qint32 FMonkeyVersion = 0;
  QString FVersionStr;
  qint32 FMonkeyChannels = 0;
  qint32 FMonkeySampleRate = 0;
  qint32 FBits = 0;
  quint32 FPeakLevel = 0;
  double FPeakLevelRatio = 0;
  qint64 FTotalSamples = 0;
  double FMonkeyBitrate = 0;
  double FMonkeyDuration = 0;
  qint32 FCompressionMode = 0;
  QString FCompressionModeStr;
  qint32 FFormatFlags = 0;
  bool FHasPeakLevel = false;
  bool FHasSeekElements = false;
  bool FWavNotStored = false;
  quint32 FMonkeyFileSize = 0;
};
