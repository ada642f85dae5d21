#pragma once

#include <QByteArray>
#include <QtEndian>

// Builders for MPEG audio byte fixtures.
namespace MPEGBytes {

// MPEG 1 layer III, 128 kbit/s, 44100 Hz, stereo, no CRC: 417 bytes per frame.
inline const QByteArray Header128("\xFF\xFB\x90\x00", 4);

inline QByteArray Frames(const QByteArray &AHeader, int AFrameSize, int ACount, char AFill = '\x55') {
  QByteArray B;
  for (int I = 0; I < ACount; ++I)
    B += AHeader + QByteArray(AFrameSize - 4, AFill);
  return B;
}

inline QByteArray BE32(quint32 AValue) {
  QByteArray B(4, '\0');
  qToBigEndian<quint32>(AValue, B.data());
  return B;
}

// A first frame carrying a Xing header at AOffset from the frame start.
inline QByteArray XingFrame(const QByteArray &AHeader, int AFrameSize, int AOffset, quint32 AFrames, quint32 ABytes,
                            const QByteArray &AVendor) {
  QByteArray F = AHeader + QByteArray(AFrameSize - 4, '\0');
  QByteArray X = QByteArray("Xing") + BE32(15) + BE32(AFrames) + BE32(ABytes) + QByteArray(100, '\0') +
                 QByteArray(3, '\0') + char(57) + AVendor.leftJustified(9, '\0');
  F.replace(AOffset, X.size(), X);
  return F;
}

inline QByteArray VBRIFrame(const QByteArray &AHeader, int AFrameSize, int AOffset, quint32 AFrames, quint32 ABytes) {
  QByteArray F = AHeader + QByteArray(AFrameSize - 4, '\0');
  QByteArray X = QByteArray("VBRI") + QByteArray("\x00\x01\x00\x00\x00\x50", 6) + BE32(ABytes) + BE32(AFrames);
  F.replace(AOffset, X.size(), X);
  return F;
}

} // namespace MPEGBytes
