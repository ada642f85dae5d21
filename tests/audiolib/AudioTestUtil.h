#pragma once

#include "AudioLibraryUnit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace AudioTest {

// Frames of the test signal: 1.5 s at 44100 Hz.
constexpr qint64 KFrames = 66150;

// Runs a tool directly; true when it exits with 0.
bool Run(const QString &AProgram, const QStringList &AArgs);

// Path of a fixture made on first use in a per-process folder: "wav" (the reference chirp,
// stereo 44100 Hz), "wav48" (48000 Hz), "mono" (mono 22050 Hz), and one file per source format:
// "flac", "wv", "ape", "alac", "mp3", "ogg", "mpc", "m4a", "mp2", "aac", "wma".
QString Fixture(const QString &AKey);
QString TempDir();

struct TDecoded {
  TAudioError Error = TAudioError::aeOK;
  qint64 Length = 0; // as reported before decoding
  int Rate = 0;
  int Channels = 0;
  QByteArray Pcm;
};
TDecoded DecodeAll(const QString &AFilename, qint64 ABlock = 20000);

// PCM data of a 16-bit WAVE file (the reference).
QByteArray WavePcm(const QString &AFilename);

// Lag (in frames) of ADecoded against AReference that best matches the first channel;
// 0 when the decoder's delay handling is right.
int BestLag(const QByteArray &AReference, const QByteArray &ADecoded, int AChannels,
            int AMaxLag = 2600);

} // namespace AudioTest
