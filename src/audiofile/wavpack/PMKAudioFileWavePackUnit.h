#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QByteArrayView>

// WavPack: the stream properties from the RIFF header the encoder stored in the first block,
// or, for files without one, from the first block's own header and metadata.
class TPMKAudioFileWavePackFile : public TPMKAbstractFile {
public:
  // AOffset is the size of a leading ID3v2 tag.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return true; }
  // The same text as Monkey's Audio: both are tagged the same way.
  QString GetFileType() const override { return QStringLiteral("APE"); }
  // The bitrate is final after loading; declared for the callers that recompute every container.
  void RecalcualteBitrate(quint32, quint32, quint32) {}

  // Whether the first bytes of a stream (behind a leading ID3v2 tag) begin a WavPack block.
  static bool Probe(QByteArrayView AHead);

  bool Valid() const { return FValid; }
  // The block format version, e.g. 0x410.
  qint32 BlockVersion() const { return FBlockVersion; }
  qint32 FormatTag() const { return FFormatTag; }
  qint32 WavChannels() const { return FWavChannels; }
  qint32 WavSampleRate() const { return FWavSampleRate; }
  qint32 Bits() const { return FBits; }
  qint64 TotalSamples() const { return FTotalSamples; }
  double WavBitrate() const { return FWavBitrate; }
  double WavDuration() const { return FWavDuration; }
  bool Hybrid() const { return FHybrid; }
  // Whether the stream properties came from a stored RIFF header.
  bool HasRIFFHeader() const { return FHasRIFFHeader; }

private:
  void Reset();
  // The sample count of a file whose first block does not state it: the end of the last block.
  static qint64 CountSamples(QIODevice &AStream, qint64 AFrom);

  bool FValid = false;
  qint32 FBlockVersion = 0;
  qint32 FFormatTag = 0;
  qint32 FWavChannels = 0;
  qint32 FWavSampleRate = 0;
  qint32 FBits = 0;
  qint64 FTotalSamples = 0;
  double FWavBitrate = 0; // kbit/s
  double FWavDuration = 0;
  bool FHybrid = false;
  bool FHasRIFFHeader = false;
};
