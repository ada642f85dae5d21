/*
 * Builds test audio and reads it back. WriteWave writes a 16-bit little-endian PCM WAVE file with
 * the plain 44-byte header. Decode streams any file through TDecodeStream and reports its rate,
 * its channel count and the number of decoded bytes, and can keep the samples.
 */
#pragma once

#include "AudioLibraryUnit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <vector>

// A PCM WAVE file whose every sample is AValue (0 gives a 440 Hz tone instead).
inline bool WriteWave(const QString &APath, double ASeconds, int ARate, int AChannels, qint16 AValue = 0) {
  // Frames are rounded to the nearest whole frame: 0.7 s at 44100 Hz gives 30870 frames, which is
  // 123480 bytes in stereo.
  const qint64 Frames = qint64(std::llround(ASeconds * ARate));
  QByteArray Data(Frames * AChannels * 2, Qt::Uninitialized);
  for (qint64 F = 0; F < Frames; ++F) {
    // The same value goes to every channel of a frame, so a stereo file has identical left and
    // right samples.
    const qint16 V = AValue ? AValue : qint16(8000 * std::sin(2 * M_PI * 440.0 * double(F) / ARate));
    for (int C = 0; C < AChannels; ++C)
      qToLittleEndian<qint16>(V, Data.data() + (F * AChannels + C) * 2);
  }
  QByteArray H;
  const auto U32 = [&](quint32 V) { char B[4]; qToLittleEndian(V, B); H.append(B, 4); };
  const auto U16 = [&](quint16 V) { char B[2]; qToLittleEndian(V, B); H.append(B, 2); };
  H.append("RIFF");
  // The RIFF size counts everything after this field: the remaining 36 header bytes plus the data.
  U32(quint32(36 + Data.size()));
  H.append("WAVEfmt ");
  U32(16);
  U16(1); // PCM
  U16(quint16(AChannels));
  U32(quint32(ARate));
  // Byte rate, then block align, both at two bytes per sample.
  U32(quint32(ARate * AChannels * 2));
  U16(quint16(AChannels * 2));
  U16(16);
  H.append("data");
  U32(quint32(Data.size()));
  QFile F(APath);
  return F.open(QIODevice::WriteOnly) && F.write(H + Data) == H.size() + Data.size();
}

struct TDecoded {
  qint64 Length = -1; // bytes of 16-bit PCM; -1 when the file does not open
  int Rate = 0;
  int Channels = 0;
  QByteArray Data;
};

// Decodes a whole file back through the audio library.
inline TDecoded Decode(const QString &AFile, bool AKeepData = false) {
  TDecoded R;
  auto Stream = TDecodeStream::CreateFile(AFile);
  if (!Stream)
    return R;
  R.Rate = Stream->SampleRate();
  R.Channels = Stream->Channels();
  // Reads in 64 KiB chunks until GetData returns zero or less, so Total only sums positive reads.
  std::vector<char> Buffer(65536);
  qint64 Total = 0;
  qint64 N = 0;
  while ((N = Stream->GetData(Buffer.data(), qint64(Buffer.size()))) > 0) {
    Total += N;
    if (AKeepData)
      R.Data.append(Buffer.data(), N);
  }
  R.Length = Total;
  return R;
}
