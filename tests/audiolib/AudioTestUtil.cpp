/*
 * Builds the audio fixtures the tests share and measures what a decoder gives back. Fixture makes
 * each keyed file once per process by running an external tool on a reference chirp, and keeps its
 * path in a cache inside the single folder from TempDir. DecodeAll pulls a whole file through
 * TDecodeStream. WavePcm takes the raw samples out of a WAVE file, and BestLag cross-correlates
 * the two to show any encoder delay left in the decoded audio.
 */
#include "AudioTestUtil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <memory>

namespace AudioTest {

bool Run(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  // Output is merged into one channel and never read; only how the process ends matters.
  P.setProcessChannelMode(QProcess::MergedChannels);
  P.start(AProgram, AArgs);
  // waitForFinished also returns false when the program cannot start, so a missing tool counts as
  // a failure, the same as a run longer than 120 s.
  if (!P.waitForFinished(120000))
    return false;
  // A crash gives CrashExit, which fails even when the reported code happens to be 0.
  return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

QString TempDir() {
  // Made on the first call and kept for the process. QTemporaryDir removes the folder, with every
  // fixture in it, when this static is destroyed at exit.
  static std::unique_ptr<QTemporaryDir> Dir = std::make_unique<QTemporaryDir>();
  return Dir->path();
}

namespace {

// A chirp, so that a wrong delay shows as a lag instead of hiding in a periodic tone.
QString MakeWave(const QString &APath, int ARate, int AChannels) {
  const QString Expr =
      AChannels == 1 ? QStringLiteral("0.5*sin(2*PI*(100*t+1500*t*t))")
                     : QStringLiteral("0.5*sin(2*PI*(100*t+1500*t*t))|0.4*sin(2*PI*(150*t+1200*t*t))");
  // The length always uses 44100, whatever ARate is, so every fixture lasts 1.5 s: 66150 frames at
  // 44100 Hz, 72000 at 48000 Hz and 33075 at 22050 Hz.
  const double Seconds = double(KFrames) / 44100.0;
  // The tool's result is not checked; a failed run leaves the path with no file behind it.
  // Dropping metadata and asking for bitexact output makes repeated runs write the same bytes.
  Run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
       QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("aevalsrc=exprs=%1:s=%2:d=%3").arg(Expr).arg(ARate).arg(Seconds, 0, 'f', 6),
       QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-map_metadata"),
       QStringLiteral("-1"), QStringLiteral("-fflags"), QStringLiteral("+bitexact"), APath});
  return APath;
}

} // namespace

QString Fixture(const QString &AKey) {
  // Cache keyed by name. An unknown key matches no branch, so it leaves Out empty and caches the
  // empty path.
  static QHash<QString, QString> Made;
  if (Made.contains(AKey))
    return Made.value(AKey);
  const QString Dir = TempDir();
  // Every key but "wav" first makes sure the reference exists, because the encoders read it; for
  // "wav" itself this must not recurse.
  const QString Wav = AKey == QLatin1String("wav") ? QString() : Fixture(QStringLiteral("wav"));
  QString Out;
  // Sets Out through the reference capture, then runs ffmpeg with the reference as input and
  // ACodec as the output options.
  auto FF = [&](const QString &AName, const QStringList &ACodec) {
    Out = Dir + QLatin1Char('/') + AName;
    QStringList A{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-i"), Wav};
    Run(QStringLiteral("ffmpeg"), A + ACodec + QStringList{Out});
  };
  if (AKey == QLatin1String("wav"))
    Out = MakeWave(Dir + QStringLiteral("/ref.wav"), 44100, 2);
  else if (AKey == QLatin1String("wav48"))
    Out = MakeWave(Dir + QStringLiteral("/ref48.wav"), 48000, 2);
  else if (AKey == QLatin1String("mono"))
    Out = MakeWave(Dir + QStringLiteral("/mono.wav"), 22050, 1);
  else if (AKey == QLatin1String("flac")) {
    Out = Dir + QStringLiteral("/t.flac");
    Run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), Out, Wav});
  } else if (AKey == QLatin1String("wv")) {
    Out = Dir + QStringLiteral("/t.wv");
    Run(QStringLiteral("wavpack"), {QStringLiteral("-q"), QStringLiteral("-y"), Wav, QStringLiteral("-o"), Out});
  } else if (AKey == QLatin1String("ape")) {
    Out = Dir + QStringLiteral("/t.ape");
    Run(QStringLiteral("jmac"), {QStringLiteral("c2"), Wav, Out});
  } else if (AKey == QLatin1String("mp3")) {
    Out = Dir + QStringLiteral("/t.mp3");
    Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-h"), QStringLiteral("-b"),
                                 QStringLiteral("128"), Wav, Out});
  } else if (AKey == QLatin1String("ogg")) {
    Out = Dir + QStringLiteral("/t.ogg");
    Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("4"),
                                   QStringLiteral("-o"), Out, Wav});
  } else if (AKey == QLatin1String("mpc")) {
    Out = Dir + QStringLiteral("/t.mpc");
    Run(QStringLiteral("mpcenc"), {QStringLiteral("--silent"), QStringLiteral("--standard"),
                                   QStringLiteral("--overwrite"), Wav, Out});
  } else if (AKey == QLatin1String("alac"))
    FF(QStringLiteral("alac.m4a"), {QStringLiteral("-c:a"), QStringLiteral("alac")});
  else if (AKey == QLatin1String("m4a"))
    FF(QStringLiteral("t.m4a"), {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")});
  else if (AKey == QLatin1String("mp2"))
    FF(QStringLiteral("t.mp2"), {QStringLiteral("-c:a"), QStringLiteral("mp2")});
  else if (AKey == QLatin1String("aac"))
    FF(QStringLiteral("t.aac"), {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")});
  else if (AKey == QLatin1String("wma"))
    FF(QStringLiteral("t.wma"), {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"), QStringLiteral("128k")});
  // The path is cached even when the tool failed, so a failed build is not retried within this
  // process.
  Made.insert(AKey, Out);
  return Out;
}

TDecoded DecodeAll(const QString &AFilename, qint64 ABlock) {
  TDecoded D;
  // On failure S is null and D is returned with zero fields and Error as CreateFile set it.
  auto S = TDecodeStream::CreateFile(AFilename, &D.Error);
  if (!S)
    return D;
  // Read before any data is pulled, so tests can compare the length announced with what is
  // delivered.
  D.Length = S->Length();
  D.Rate = S->SampleRate();
  D.Channels = S->Channels();
  QByteArray Buf(ABlock, '\0');
  while (S->IsActive()) {
    const qint64 N = S->GetData(Buf.data(), ABlock);
    // Ends on a zero or negative count as well as on IsActive, so a stream that runs dry without
    // going inactive cannot loop forever.
    if (N <= 0)
      break;
    D.Pcm.append(Buf.constData(), N);
  }
  return D;
}

QByteArray WavePcm(const QString &AFilename) {
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadOnly))
    return {};
  const QByteArray All = F.readAll();
  // Walk the chunks to "data"; the fixtures carry no odd-sized chunks.
  qsizetype Pos = 12;
  // Pos starts past the 12-byte RIFF/WAVE header, and each chunk header takes 8 bytes: 4 for the
  // ID, 4 for the size.
  while (Pos + 8 <= All.size()) {
    const quint32 Size = qFromLittleEndian<quint32>(All.constData() + Pos + 4);
    if (All.mid(Pos, 4) == QByteArrayLiteral("data"))
      return All.mid(Pos + 8, qsizetype(std::min<qint64>(Size, All.size() - Pos - 8)));
    // An odd chunk size is followed by one pad byte, which is skipped.
    Pos += 8 + qsizetype(Size) + (Size & 1);
  }
  return {};
}

int BestLag(const QByteArray &AReference, const QByteArray &ADecoded, int AChannels, int AMaxLag) {
  const auto *R = reinterpret_cast<const qint16 *>(AReference.constData());
  const auto *D = reinterpret_cast<const qint16 *>(ADecoded.constData());
  const qint64 RN = AReference.size() / (2 * AChannels);
  const qint64 DN = ADecoded.size() / (2 * AChannels);
  const qint64 From = AMaxLag, To = std::min(RN, DN) - AMaxLag;
  double Best = -1e300;
  int BestLag = 0;
  for (int Lag = -AMaxLag; Lag <= AMaxLag; ++Lag) {
    double Sum = 0;
    // Only the first channel is used, and every second frame, which halves the work.
    for (qint64 I = From; I < To; I += 2)
      Sum += double(R[I * AChannels]) * double(D[(I + Lag) * AChannels]);
    // A strict comparison keeps the most negative lag on ties. With fewer than 2*AMaxLag frames
    // every sum is 0, so -AMaxLag is returned. A positive result means the decoded audio comes
    // later than the reference.
    if (Sum > Best) {
      Best = Sum;
      BestLag = Lag;
    }
  }
  return BestLag;
}

} // namespace AudioTest
