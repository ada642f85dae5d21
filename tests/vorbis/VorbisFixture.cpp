#include "VorbisFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace VorbisFiles {

bool Write(const QString &AName, const QByteArray &ABytes) {
  QFile F(AName);
  // True only when the file opens and every byte is written; Truncate drops any longer old
  // content.
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(ABytes) == ABytes.size();
}

QByteArray Read(const QString &AName) {
  QFile F(AName);
  // A marker instead of an empty array, so a missing file never matches an expected empty result.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

QByteArray U32LE(quint32 AValue) {
  char B[4];
  qToLittleEndian(AValue, B);
  return QByteArray(B, 4);
}

QByteArray U32BE(quint32 AValue) {
  char B[4];
  qToBigEndian(AValue, B);
  return QByteArray(B, 4);
}

QByteArray CommentList(const QByteArray &AVendor, const QList<QByteArray> &AComments) {
  // All lengths are little-endian and there is no framing byte: CommentList("v", {"TITLE=T"}) is 4
  // + 1 + 4 + 4 + 7 = 20 bytes.
  QByteArray Out = U32LE(quint32(AVendor.size())) + AVendor + U32LE(quint32(AComments.size()));
  for (const QByteArray &C : AComments)
    Out += U32LE(quint32(C.size())) + C;
  return Out;
}

QByteArray Block(quint8 AType, const QByteArray &ABody, bool ALast) {
  // Bit 7 of the first byte marks the last block; the body length takes the low 24 bits.
  return U32BE((quint32(AType | (ALast ? 0x80 : 0)) << 24) | quint32(ABody.size())) + ABody;
}

QByteArray StreamInfo(quint32 ARate, quint32 AChannels, quint32 ABits, qint64 ASamples) {
  QByteArray B(34, '\0');
  B[0] = 0x10; // block sizes 4096
  B[2] = 0x10;
  // The sample rate takes 20 bits: 44100 (0xAC44) puts 0x0A in byte 10, 0xC4 in byte 11 and 4 in
  // the top nibble of byte 12. The channel count minus 1 takes 3 bits, the bits per sample minus 1
  // take 5 bits across bytes 12 and 13, and the 36-bit sample count follows.
  B[10] = char(ARate >> 12);
  B[11] = char(ARate >> 4);
  B[12] = char(((ARate & 0x0F) << 4) | ((AChannels - 1) << 1) | ((ABits - 1) >> 4));
  B[13] = char((((ABits - 1) & 0x0F) << 4) | ((ASamples >> 32) & 0x0F));
  qToBigEndian(quint32(ASamples & 0xFFFFFFFF), B.data() + 14);
  for (int I = 18; I < 34; ++I) // an MD5 that is easy to spot
    B[I] = char(0xA0 + I);
  return B;
}

QByteArray PictureBody(quint32 AType, const QByteArray &AMIME, const QByteArray &ADescription, const QByteArray &AData) {
  return U32BE(AType) + U32BE(quint32(AMIME.size())) + AMIME + U32BE(quint32(ADescription.size())) + ADescription +
         U32BE(300) + U32BE(200) + U32BE(24) + U32BE(0) + U32BE(quint32(AData.size())) + AData;
}

QByteArray FakeFrames(int ASize) {
  QByteArray B(ASize, '\0');
  // The first two bytes form the FLAC frame sync pattern; the rest is a varied fill.
  B[0] = char(0xFF);
  B[1] = char(0xF8);
  for (int I = 2; I < ASize; ++I)
    B[I] = char((I * 7919) >> 3);
  return B;
}

QByteArray WaveFile(double ASeconds, bool ANoise) {
  // Each frame is a 16-bit left and right sample, 4 bytes: 2 seconds give 88200 frames and 352800
  // data bytes.
  const quint32 Frames = quint32(ASeconds * 44100);
  QByteArray Data(int(Frames * 4), '\0');
  quint32 Seed = 12345;
  for (quint32 I = 0; I < Frames; ++I) {
    qint16 V;
    if (ANoise) {
      // A fixed seed makes the noise identical on every run.
      Seed = Seed * 1103515245 + 12345;
      V = qint16(Seed >> 16);
    } else {
      V = qint16(8000 * std::sin(2 * M_PI * 440 * I / 44100.0));
    }
    qToLittleEndian(V, Data.data() + I * 4);
    // The right channel is the negated left, so the two channels differ.
    qToLittleEndian(qint16(-V), Data.data() + I * 4 + 2);
  }
  auto U16 = [](quint16 AValue) {
    char B[2];
    qToLittleEndian(AValue, B);
    return QByteArray(B, 2);
  };
  // 36 + data size is the RIFF size: the 44-byte header minus its first 8 bytes. Then come PCM
  // format 1, 2 channels, 44100 Hz, 176400 bytes per second, 4-byte frames and 16 bits.
  return QByteArray("RIFF") + U32LE(quint32(36 + Data.size())) + "WAVEfmt " + U32LE(16) + U16(1) + U16(2) +
         U32LE(44100) + U32LE(44100 * 4) + U16(4) + U16(16) + "data" + U32LE(quint32(Data.size())) + Data;
}

bool RunTool(const QString &AProgram, const QStringList &AArgs, QString *AOutput, int ATimeout) {
  QProcess P;
  // Merged channels let one readAll return stdout and stderr together.
  P.setProcessChannelMode(QProcess::MergedChannels);
  P.start(AProgram, AArgs);
  if (!P.waitForFinished(ATimeout)) {
    // On a timeout, or when the program never started, the process is killed and reaped before
    // returning false; AOutput is left untouched.
    P.kill();
    P.waitForFinished();
    return false;
  }
  if (AOutput)
    *AOutput = QString::fromUtf8(P.readAll());
  return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

bool Have(const QString &AProgram) { return !QStandardPaths::findExecutable(AProgram).isEmpty(); }

bool Encode(const QString &AEncoder, const QString &AName, double ASeconds) {
  QTemporaryDir Dir;
  const QString Wave = Dir.filePath(QStringLiteral("in.wav"));
  // The WAV lives in a temporary directory removed on return; only AName outside it remains. Any
  // encoder name other than "flac" uses oggenc.
  if (!Write(Wave, WaveFile(ASeconds)))
    return false;
  if (AEncoder == QLatin1String("flac"))
    return RunTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), AName, Wave});
  return RunTool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), AName, Wave});
}

QString MutagenDump(const QString &AName) {
  static const char *Script = R"PY(
import sys, json, mutagen
f = mutagen.File(sys.argv[1])
out = {"rate": f.info.sample_rate, "channels": f.info.channels, "length": f.info.length}
for k, v in (f.tags or {}).items():
    out[k.lower()] = list(v)
out["pictures"] = len(getattr(f, "pictures", []))
print(json.dumps(out))
)PY";
  QString Output;
  QProcess P;
  P.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(Script), AName});
  if (!P.waitForFinished(30000) || P.exitCode() != 0)
    return QString::fromUtf8(P.readAllStandardError());
  return QString::fromUtf8(P.readAllStandardOutput());
}

QByteArray Cover(int ASize, char AFill) {
  // SOI, then a baseline frame header: 8 bits, 200 lines, 300 columns, 3 components.
  QByteArray B("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\xC8\x01\x2C\x03", 12);
  B += QByteArray(15, '\x01');
  // Fill keeps the total at ASize: Cover(500) is 12 + 15 + 471 + 2. Below 29 bytes no fill is
  // added and the result stays 29 bytes.
  B += QByteArray(qMax(0, ASize - int(B.size()) - 2), AFill);
  return B + QByteArray("\xFF\xD9", 2);
}

} // namespace VorbisFiles
