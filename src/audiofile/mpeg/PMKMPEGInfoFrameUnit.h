#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <span>

// The Xing/Info frame that leads a layer III stream: a frame of silence whose side information
// is followed by "Xing" (varying bitrates) or "Info" (one bitrate), the number of audio frames
// behind it, the stream's bytes from this frame on, a 100-entry seek table and, from LAME on,
// an encoder tag with its own checksum. Counts follow LAME: the frames leave this frame out,
// the bytes take it in.
class TPMKMPEGInfoFrame {
public:
  TPMKMPEGInfoFrame() = delete;

  using TSeekTable = std::array<quint8, 100>;

  // The longest frame Build ever makes; nothing this unit writes is longer.
  static constexpr int MaxFrameLength = 1441;

  // Where "Xing"/"Info" starts behind the four header bytes: the side information's length
  // (and the two checksum bytes of a protected frame).
  static int TagOffset(const quint8 *AHeader);

  // The seek table: entry i is the share (of 256) of ATotal, the stream's bytes from the start of
  // the header frame on, that lies in front of the audio frame at i % of the stream. AOffsets are
  // the audio frames' offsets from the header frame's start, in order.
  static TSeekTable SeekTable(std::span<const quint64> AOffsets, quint64 ATotal);

  // A new header frame shaped like the layer III frame AHeader (version, sampling rate, channel
  // mode), without checksum or padding, at the stream's own bitrate when the fields fit into it
  // and at the smallest bitrate that holds them otherwise. Empty for anything but layer III.
  static QByteArray Build(const quint8 *AHeader, quint32 AFrames, quint32 ABytes, const TSeekTable &ATable,
                          bool AVaryingBitrate);

  // Rewrites the counts and the seek table of an existing Xing/Info frame in place, and the
  // music length, music checksum and tag checksum of a LAME tag behind them. ATagOffset counts
  // from the frame start. False (frame untouched) when the frame lacks the frame or byte field.
  static bool Patch(QByteArray &AFrame, int ATagOffset, quint32 AFrames, quint32 ABytes, const TSeekTable &ATable,
                    quint16 AMusicCRC);

  // The checksum of the LAME tag (CRC-16, polynomial 0x8005 reflected, start 0), continued from ACRC.
  static quint16 CRC16(const quint8 *AData, qsizetype ALength, quint16 ACRC = 0);
};
