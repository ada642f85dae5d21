#pragma once

#include "ASFHeaderUnit.h"

#include <QString>

class QIODevice;

enum class TWMAChannelMode : quint8 { wmacmUndefined, wmacmMono, wmacmStereo };
enum class TCodecType : quint8 { ctVideo, ctAudio, ctUndefined };

// The stream properties of an ASF file from its header objects: file properties, the audio
// stream's format and the codec list.
class TASFPropertyReader {
public:
  // Reads the header from position 0; the result is ValidFile.
  bool LoadFromStream(QIODevice &AStream);
  bool LoadFromHeader(const TASFHeader &AHeader);

  bool ValidCodecObject() const { return FValidCodecObject; }
  bool ValidFile() const { return FValidFile; }
  // bit/s: the audio stream's average, else the file's peak, else the codec description's.
  quint32 BitrateFull() const { return FBitrateFull; }
  // kbit/s
  quint32 Bitrate() const { return FBitrateFull / 1000; }
  const QString &StreamType() const { return FStreamType; }
  TCodecType CodecType() const { return FCodecType; }
  const QString &CodecName() const { return FCodecName; }
  const QString &CodecDescription() const { return FCodecDescription; }
  quint32 SampleRate() const { return FSampleRate; }
  TWMAChannelMode WMAChannelMode() const { return FWMAChannelMode; }
  quint64 FileSize() const { return FFileSize; }
  // Seconds, preroll taken off.
  quint32 Duration() const { return FDuration; }

private:
  void ReadFileProperties(QByteArrayView ABody);
  void ReadStreamProperties(QByteArrayView ABody);
  void ReadCodecList(QByteArrayView ABody);
  void ReadCodecDescription();

  bool FValidCodecObject = false;
  bool FValidFile = false;
  quint32 FBitrateFull = 0;
  QString FStreamType;
  TCodecType FCodecType = TCodecType::ctVideo;
  QString FCodecName;
  QString FCodecDescription;
  quint32 FSampleRate = 0;
  TWMAChannelMode FWMAChannelMode = TWMAChannelMode::wmacmUndefined;
  quint64 FFileSize = 0;
  quint32 FDuration = 0;
  quint32 FStreamBitrate = 0; // the audio stream's average, bit/s
};
