#pragma once

#include "PMKAudioFileVorbisCommentTagUnit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Files for the FLAC and Ogg Vorbis tests: blocks and pages built by hand, real streams made by
// the encoders nobody here wrote, and the third-party readers that check what we write.
namespace VorbisFiles {

bool Write(const QString &AName, const QByteArray &ABytes);
QByteArray Read(const QString &AName);

QByteArray U32LE(quint32 AValue);
QByteArray U32BE(quint32 AValue);

// A comment list (the FLAC form) from "KEY=value" texts, with their own length fields.
QByteArray CommentList(const QByteArray &AVendor, const QList<QByteArray> &AComments);

// A FLAC metadata block: header and body.
QByteArray Block(quint8 AType, const QByteArray &ABody, bool ALast = false);
// A STREAMINFO body: rate, channels, bits per sample and a 36-bit sample count.
QByteArray StreamInfo(quint32 ARate, quint32 AChannels, quint32 ABits, qint64 ASamples);
// A PICTURE body.
QByteArray PictureBody(quint32 AType, const QByteArray &AMIME, const QByteArray &ADescription, const QByteArray &AData);
// Bytes standing in for FLAC frames: nothing reads them, every test compares them.
QByteArray FakeFrames(int ASize);

// 16-bit stereo PCM: a sine of ASeconds at 44100 Hz, or noise when ANoise.
QByteArray WaveFile(double ASeconds, bool ANoise = false);

// Runs a program; false when it cannot be started, fails or times out. AOutput gets stdout and
// stderr together.
bool RunTool(const QString &AProgram, const QStringList &AArgs, QString *AOutput = nullptr, int ATimeout = 60000);
bool Have(const QString &AProgram);
// A real stream encoded from a sine wave: "flac" or "oggenc" into AName.
bool Encode(const QString &AEncoder, const QString &AName, double ASeconds = 2.0);
// The JSON object a mutagen script prints for AName: {"title": [...], "artist": [...], "pictures": n, ...}.
QString MutagenDump(const QString &AName);

// A JPEG-looking picture of ASize bytes whose header says 300 x 200, 24 bits.
QByteArray Cover(int ASize, char AFill = 'c');

} // namespace VorbisFiles
