/*
 * Builds the audio fixtures once, by running ffmpeg, lame and flac into a temporary build folder
 * that is then renamed into a shared cache folder. Later test processes reuse that folder when its
 * "done" marker exists. Instance gives one object per process: its constructor either finds the
 * cache or runs Make, and Ok reports whether the cache holds the marker. Path and Bytes read from
 * the cache, while Write puts edited copies into the process's own temporary folder FDir.
 * FrameOffsets and ID3v2Tag are static helpers for tests that edit files byte by byte.
 */
#include "AnalyserFixtures.h"

#include <QFileInfo>
#include <QtEndian>

// A function-local static is built on the first call, so the encoders run only when a test first
// asks for the fixtures.
TAnalyserFixtures &TAnalyserFixtures::Instance() {
  static TAnalyserFixtures F;
  return F;
}

// Success needs the program to start, end within 120000 ms (two minutes), exit normally and return
// 0. A program that is not installed never starts, so waitForFinished fails and the result is
// false.
bool TAnalyserFixtures::Run(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  P.start(AProgram, AArgs);
  return P.waitForFinished(120000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

TAnalyserFixtures::TAnalyserFixtures() {
  FCache = QDir::tempPath() + QStringLiteral("/splicewell-analyser-fixtures-r2");
  // The marker is written only after every encoder has succeeded, so its presence means the cache
  // is complete.
  if (QFileInfo::exists(FCache + QStringLiteral("/done"))) {
    FOk = true;
    return;
  }
  QTemporaryDir Build(QDir::tempPath() + QStringLiteral("/splicewell-fixtures-XXXXXX"));
  // If any encoder fails, FOk stays false and the build folder is removed together with Build.
  if (!Make(Build.path()))
    return;
  // The marker goes into the build folder before the rename, so the cache folder appears complete
  // in one step.
  QFile(Build.filePath(QStringLiteral("done"))).open(QIODevice::WriteOnly);
  // Another test process may have won the race; either copy will do.
  if (QDir().rename(Build.path(), FCache))
    Build.setAutoRemove(false);
  // Checked on the cache path rather than on the rename result: if another process renamed first,
  // its complete folder counts as success here.
  FOk = QFileInfo::exists(FCache + QStringLiteral("/done"));
}

bool TAnalyserFixtures::Make(const QString &AFolder) {
  auto Path = [&](const QString &AName) -> QString { return AFolder + QLatin1Char('/') + AName; };
  // Both sources are the same 44100 Hz sweep plus tone: tone.wav lasts 6 s and long.wav lasts 40
  // s.
  const QString Wav = Path(QStringLiteral("tone.wav"));
  const QString Long = Path(QStringLiteral("long.wav"));
  // Every step below is chained with &&, so the first failing program stops the rest and Make
  // returns false. lame's -t leaves out the Xing/Info frame (the _notag files), and --resample
  // 22.05 or 11.025 gives MPEG 2 or MPEG 2.5 streams.
  auto Lame = [&](const QStringList &AArgs, const QString &AIn, const QString &AOut) {
    return Run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + AArgs + QStringList{AIn, Path(AOut)});
  };
  // A sweep gives a VBR encoder something to vary on.
  return Run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("aevalsrc=sin(200*t*t*6.28)|0.3*sin(440*t*6.28):s=44100:d=6"), Wav}) &&
         Run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("aevalsrc=sin(200*t*t*6.28)|0.3*sin(440*t*6.28):s=44100:d=40"), Long}) &&
         Lame({QStringLiteral("-b"), QStringLiteral("128")}, Wav, QStringLiteral("cbr.mp3")) &&
         Lame({QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t")}, Wav,
              QStringLiteral("cbr_notag.mp3")) &&
         Lame({QStringLiteral("-V"), QStringLiteral("2")}, Wav, QStringLiteral("vbr.mp3")) &&
         Lame({QStringLiteral("-V"), QStringLiteral("2")}, Long, QStringLiteral("vbr_long.mp3")) &&
         Lame({QStringLiteral("-b"), QStringLiteral("128")}, Long, QStringLiteral("cbr_long.mp3")) &&
         Lame({QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t")}, Long,
              QStringLiteral("cbr_notag_long.mp3")) &&
         Lame({QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-t")}, Wav,
              QStringLiteral("vbr_notag.mp3")) &&
         Lame({QStringLiteral("--resample"), QStringLiteral("22.05"), QStringLiteral("-b"), QStringLiteral("64")}, Wav,
              QStringLiteral("mpeg2.mp3")) &&
         Lame({QStringLiteral("--resample"), QStringLiteral("11.025"), QStringLiteral("-b"), QStringLiteral("32")}, Wav,
              QStringLiteral("mpeg25.mp3")) &&
         Lame({QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"), QStringLiteral("96")}, Wav,
              QStringLiteral("mono.mp3")) &&
         Run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), Wav,
              QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-b:a"), QStringLiteral("192k"),
              Path(QStringLiteral("layer2.mp2"))}) &&
         Run(QStringLiteral("flac"), {QStringLiteral("--silent"), QStringLiteral("-f"), QStringLiteral("-o"),
                                      Path(QStringLiteral("good.flac")), Wav});
}

// An unreadable file gives an empty array, which FrameOffsets turns into no offsets.
QByteArray TAnalyserFixtures::Bytes(const QString &AName) const {
  QFile F(Path(AName));
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// WriteOnly replaces any earlier file of the same name, so tests can reuse names. The path is
// returned even when opening fails.
QString TAnalyserFixtures::Write(const QString &AName, const QByteArray &AData) const {
  QFile F(FDir.filePath(AName));
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
  return F.fileName();
}

std::vector<qsizetype> TAnalyserFixtures::FrameOffsets(const QByteArray &AData, qsizetype AStart) {
  // These are the standard kbps tables, indexed by the top four bits of the third header byte.
  // Indexes 0 and 15 give 0, which ends the walk.
  static const int L3V1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int L2V1[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
  static const int V2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  std::vector<qsizetype> Result;
  qsizetype Pos = AStart;
  // Four header bytes must remain. A last frame that runs past the end still has its offset
  // recorded.
  while (Pos + 4 <= AData.size()) {
    const auto *P = reinterpret_cast<const quint8 *>(AData.constData() + Pos);
    // The walk stops at the first position without an 11-bit frame sync, so trailing tags or
    // garbage end the list.
    if (P[0] != 0xFF || (P[1] & 0xE0) != 0xE0)
      break;
    // Version bits: 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5. Layer bits: 1 = Layer III, 2 = Layer II.
    const int Version = (P[1] >> 3) & 3, Layer = (P[1] >> 1) & 3;
    const int Rates[] = {44100, 48000, 32000};
    // The rate is halved for MPEG 2 and quartered for MPEG 2.5, so rate index 0 gives 44100, 22050
    // or 11025 Hz.
    const int Rate = Rates[(P[2] >> 2) & 3] / (Version == 3 ? 1 : Version == 2 ? 2 : 4);
    const int Kbps = Version == 3 ? (Layer == 1 ? L3V1 : L2V1)[P[2] >> 4] : V2[P[2] >> 4];
    const int Samples = (Layer == 1 && Version != 3) ? 576 : 1152;
    // Example: MPEG 1 Layer III at 128 kbps and 44100 Hz gives 1152/8 = 144, and 144*128000/44100
    // = 417, plus 1 when the padding bit is set.
    const int Length = Samples / 8 * Kbps * 1000 / Rate + ((P[2] >> 1) & 1);
    if (Length <= 0)
      break;
    Result.push_back(Pos);
    Pos += Length;
  }
  return Result;
}

QByteArray TAnalyserFixtures::ID3v2Tag(int ABodySize) {
  QByteArray Tag("ID3\x03\x00\x00", 6);
  // The size is written as four synchsafe bytes of seven bits each, highest first; a body of 90
  // gives 0,0,0,90. The whole tag is 10 bytes plus the body.
  for (int Shift = 21; Shift >= 0; Shift -= 7)
    Tag.append(char((ABodySize >> Shift) & 0x7F));
  return Tag + QByteArray(ABodySize, '\0');
}
