#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QByteArrayView>

// Raw AAC in ADIF or ADTS form. A stream with no recognisable header still exists as AAC, with
// no bitrate and no duration.
class TPMKAACFile : public TPMKAbstractFile {
public:
  enum : quint8 { HeaderUnknown = 0, HeaderADIF = 1, HeaderADTS = 2 };
  enum : quint8 { VersionUnknown = 0, VersionMPEG2 = 1, VersionMPEG4 = 2 };
  enum : quint8 { BitRateUnknown = 0, BitRateCBR = 1, BitRateVBR = 2 };

  // Reads from the stream's current position, the start of the file.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return FBitRateTypeID == BitRateVBR; }
  QString GetFileType() const override { return QStringLiteral("AAC"); }

  // Whether the first bytes of a stream are an ADIF header or an ADTS frame header (MPEG audio
  // frames share the sync word but never have layer bits of 0).
  static bool Probe(QByteArrayView AHead);

  quint8 HeaderTypeID() const { return FHeaderTypeID; }
  quint8 MPEGVersionID() const { return FMPEGVersionID; }
  quint8 ProfileID() const { return FProfileID; }
  quint8 AACChannels() const { return FAACChannels; }
  quint32 AACSampleRate() const { return FAACSampleRate; }
  // Bits per second.
  quint32 BitRate() const { return FBitRateRaw; }
  quint8 BitRateTypeID() const { return FBitRateTypeID; }
  quint32 TotalFrames() const { return FTotalFrames; }

  // Set to 0 on loading; not used otherwise.
  quint32 LISTPosition = 0;
  quint32 LISTSize = 0;

private:
  quint32 FAACFileSize = 0;
  quint8 FHeaderTypeID = HeaderUnknown;
  quint8 FMPEGVersionID = VersionUnknown;
  quint8 FProfileID = 0;
  quint8 FAACChannels = 0;
  quint32 FAACSampleRate = 0;
  quint32 FBitRateRaw = 0;
  quint8 FBitRateTypeID = BitRateUnknown;
  quint32 FTotalFrames = 0;
};
