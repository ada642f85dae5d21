#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

// A PCM WAVE file of ASeconds of silence (16-bit, 44100 Hz, stereo).
inline bool WriteTestWave(const QString &AFilename, double ASeconds, int ARate = 44100, int AChannels = 2) {
  const quint32 DataSize = quint32(ASeconds * ARate) * quint32(AChannels) * 2;
  QByteArray H;
  auto U32 = [&H](quint32 V) { char B[4]; qToLittleEndian(V, B); H.append(B, 4); };
  auto U16 = [&H](quint16 V) { char B[2]; qToLittleEndian(V, B); H.append(B, 2); };
  H.append("RIFF");
  U32(36 + DataSize);
  H.append("WAVEfmt ");
  U32(16);
  U16(1);                                // PCM
  U16(quint16(AChannels));
  U32(quint32(ARate));
  U32(quint32(ARate * AChannels * 2));   // bytes per second
  U16(quint16(AChannels * 2));           // block align
  U16(16);
  H.append("data");
  U32(DataSize);
  QFile F(AFilename);
  if (!F.open(QIODevice::WriteOnly))
    return false;
  F.write(H);
  QByteArray Data(qsizetype(DataSize), '\0');
  // A quiet square wave, so encoders have something to chew on.
  for (qsizetype I = 0; I + 3 < Data.size(); I += 4) {
    const qint16 V = ((I / 400) % 2) ? 2000 : -2000;
    qToLittleEndian(V, Data.data() + I);
    qToLittleEndian(V, Data.data() + I + 2);
  }
  return F.write(Data) == Data.size();
}
