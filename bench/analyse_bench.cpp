// Analyses a 100 MB MP3 and prints MB/s next to reading the file alone and next to mp3val
// checking the same file in the same run. The file is made here from lame's output.
#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// One stream on stdout shared by every line this program prints.
QTextStream Out(stdout);

bool Run(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  // Both channels are merged and drained with readAll, so the tool's output never reaches the
  // console.
  P.setProcessChannelMode(QProcess::MergedChannels);
  P.start(AProgram, AArgs);
  // 600000 ms is a ten-minute limit; a timeout counts as failure.
  if (!P.waitForFinished(600000))
    return false;
  P.readAll();
  // Only a crash or a timeout fails; the exit code is not looked at.
  return P.exitStatus() == QProcess::NormalExit;
}

double MBps(qint64 ABytes, qint64 ANanoseconds) {
  // MiB per second, e.g. 100 MiB in 0.5e9 ns gives 200; a time of zero or less gives 0 instead of
  // a division.
  return ANanoseconds <= 0 ? 0 : double(ABytes) / (1024.0 * 1024.0) / (double(ANanoseconds) / 1e9);
}

// Best of ARuns, so that a busy neighbour on the machine distorts the figure less.
template <typename F> qint64 Best(int ARuns, F AWork) {
  // Stays -1 until the first run; with ARuns of zero the result is -1.
  qint64 Best = -1;
  for (int I = 0; I < ARuns; ++I) {
    QElapsedTimer T;
    T.start();
    AWork();
    const qint64 N = T.nsecsElapsed();
    if (Best < 0 || N < Best)
      Best = N;
  }
  return Best;
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  // The first argument is a size in MiB, default 100, i.e. 104857600 bytes.
  const qint64 Target = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 100) * 1024 * 1024;
  const int Runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
  QTemporaryDir Dir;
  const QString Wav = Dir.filePath(QStringLiteral("in.wav"));
  const QString Piece = Dir.filePath(QStringLiteral("piece.mp3"));
  // A third argument names an existing file, and then both the generation and the filling below
  // are skipped.
  const QString File = argc > 3 ? QString::fromLocal8Bit(argv[3]) : Dir.filePath(QStringLiteral("big.mp3"));
  if (argc > 3) {
    // An existing file: nothing to make.
  } else if (!Run(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=60"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("aevalsrc=0.3*sin(300*t*t*6.28)|0.3*sin(500*t*6.28):s=44100:d=60"),
                   QStringLiteral("-filter_complex"),
                   QStringLiteral("[0:a]aformat=channel_layouts=stereo[n];[n][1:a]amix=inputs=2"),
                   QStringLiteral("-ac"), QStringLiteral("2"), Wav}) ||
             !Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("2"),
                                           QStringLiteral("-t"), Wav, Piece})) {
    Out << "ffmpeg and lame are needed\n";
    return 1;
  }
  if (argc <= 3) {
    QFile In(Piece);
    In.open(QIODevice::ReadOnly);
    const QByteArray Frames = In.readAll();
    QFile Big(File);
    Big.open(QIODevice::WriteOnly);
    // The whole piece is appended until the size reaches Target, so the file ends above Target by
    // less than one piece.
    while (Big.size() < Target)
      Big.write(Frames);
  }
  const qint64 Size = QFile(File).size();
  Out << "file: " << Size / (1024 * 1024) << " MB of MPEG audio (lame -V 2 of noise and tones, repeated), best of "
      << Runs << " runs\n";

  // The plain read at its best: the checker's block size and a larger one.
  quint64 Sum = 0;
  qint64 Read = -1;
  // 1 << 17 is 131072 bytes and 1 << 20 is 1048576 bytes; Read keeps the faster of the two.
  for (const int BlockSize : {1 << 17, 1 << 20}) {
    QByteArray Buffer(BlockSize, Qt::Uninitialized);
    const qint64 T = Best(Runs, [&] {
      QFile F(File);
      // Unbuffered keeps QFile from adding its own buffer, so each read goes straight into Buffer.
      F.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
      qint64 N;
      while ((N = F.read(Buffer.data(), Buffer.size())) > 0)
        Sum += quint8(Buffer[N - 1]);
    });
    if (Read < 0 || T < Read)
      Read = T;
  }

  TMPEGCheckerObject Checker({QStringLiteral("Good"), QStringLiteral("Medium"), QStringLiteral("Poor"),
                              QStringLiteral("Bad")});
  QString Verdict;
  const qint64 Analyse = Best(Runs, [&] {
    // A fresh histogram is made on every run so no run starts with counts left by the one before.
    TBitrateItem Histogram;
    Verdict = Checker.CheckMPEG(File, &Histogram, false);
  });

  // Where the time goes: the audio file object's load, and the frame scan on its own.
  const qint64 Load = Best(Runs, [&] {
    TPMKAudioFile AudioFile;
    AudioFile.LoadFromFile(File);
  });

  const QString Mp3val = QStandardPaths::findExecutable(QStringLiteral("mp3val"));
  // Stays -1 when mp3val is not found; Run's result is ignored and only the time is kept.
  const qint64 Peer = Mp3val.isEmpty() ? -1 : Best(Runs, [&] { Run(Mp3val, {File}); });

  const double ReadRate = MBps(Size, Read), AnalyseRate = MBps(Size, Analyse);
  Out << QStringLiteral("plain read: %1 MB/s\n").arg(ReadRate, 0, 'f', 1);
  Out << QStringLiteral("analyse:    %1 MB/s (%2 frames averaging %3 kbps, %4 sync errors, verdict %5)\n")
             .arg(AnalyseRate, 0, 'f', 1)
             .arg(Checker.SyncsRead())
             .arg(Checker.CalculatedBitrate())
             .arg(Checker.SyncErrors())
             .arg(Verdict);
  if (Peer > 0)
    Out << QStringLiteral("mp3val:     %1 MB/s\n").arg(MBps(Size, Peer), 0, 'f', 1);
  else
    Out << "mp3val:     not installed\n";
  Out << QStringLiteral("  of which loading the audio file object: %1 ms\n").arg(double(Load) / 1e6, 0, 'f', 1);
  Out << QStringLiteral("analyse / plain read: %1\n").arg(AnalyseRate / ReadRate, 0, 'f', 2);
  if (Peer > 0)
    Out << QStringLiteral("analyse / mp3val:     %1\n").arg(AnalyseRate / MBps(Size, Peer), 0, 'f', 2);
  // Printing Sum keeps the plain read's result in use.
  Out << "(checksum " << Sum % 10 << ")\n";
  return 0;
}
