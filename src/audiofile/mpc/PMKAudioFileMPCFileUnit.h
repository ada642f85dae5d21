#pragma once

#include "PMKAudioFileAbstractTypesUnit.h"

#include <QByteArrayView>

// Musepack stream versions 4 to 8: the stream properties from the stream header.
class TPMKAudioFileMPCFile : public TPMKAbstractFile {
public:
  // AOffset is the size of a leading ID3v2 tag; the stream is positioned there.
  void LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) override;
  bool GetIsVBR() const override { return true; }
  QString GetFileType() const override { return QStringLiteral("MPC"); }
  // The bitrate from the audio left once the tags are taken off the file size.
  void RecalcualteBitrate(quint32 AID3v2Size, quint32 AAPE2Size, quint32 AID3v1Size);

  // Whether the first bytes of a stream (behind a leading ID3v2 tag) begin a stream of version 7
  // or 8. Versions 4 to 6 carry no signature and are known only by their name.
  static bool Probe(QByteArrayView AHead);
  static QString ProfileText(quint8 AProfileID);

  bool IsSV8() const { return FIsSV8; }
  bool Valid() const { return FValid; }
  quint8 ProfileID() const { return FProfileID; }
  // The frame count; for stream version 8 the sample count.
  quint32 FrameCount() const { return FFrameCount; }
  const QString &Encoder() const { return FEncoder; }
  qint64 APStart() const { return FAPStart; }
  qint64 APEnd() const { return FAPEnd; }
  // Where the stream was read from: the size of a leading ID3v2 tag.
  qint64 StreamOffset() const { return FStreamOffset; }

private:
  void LoadSV8(QIODevice &AStream, qint64 AStart, qint64 AStreamSize);

  QString FIntFilename;
  bool FIsSV8 = false;
  bool FValid = false;
  quint8 FProfileID = 0;
  quint32 FFrameCount = 0;
  QString FEncoder;
  qint64 FAPStart = -1;
  qint64 FAPEnd = -1;
  qint64 FStreamOffset = 0;
  // Seconds of a version 8 stream, before rounding: the bitrate divides by it.
  double FSV8Seconds = 0;
};
