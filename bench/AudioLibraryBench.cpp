// Joins ten MP3 sources through the audio library into lame, flac and a WAVE file, and compares
// each with the encoder alone on the same audio already decoded (and WAVE with ffmpeg's concat).
// Usage: audiolib_bench [seconds per source, default 180]

#include "AudioLibraryUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Number of copies of the one generated MP3 that every join reads; the concat filter for ffmpeg
// below is built from the same count.
constexpr int KSources = 10;

// CPU seconds of this process and its reaped children so far.
double CpuSeconds() {
  double Total = 0;
  // Both this process and its children are counted, so encoders run as child processes show up; a
  // child's time is added only after it has been waited for.
  for (int Who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage U{};
    getrusage(Who, &U);
    // Seconds and microseconds of user and system time are summed apart and the microseconds
    // divided by 1e6, e.g. 1 s 600000 µs user plus 0 s 700000 µs system gives 1 + 1.3 = 2.3 s.
    Total += double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
             double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
  }
  return Total;
}

bool Run(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  // Errors of the tool stay visible on this process's stderr while its stdout is thrown away.
  P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  P.setStandardOutputFile(QProcess::nullDevice());
  P.start(AProgram, AArgs);
  // Waits with no time limit; a program that cannot start also makes waitForFinished return false.
  return P.waitForFinished(-1) && P.exitCode() == 0;
}

double TimeRun(const QString &AProgram, const QStringList &AArgs) {
  QElapsedTimer T;
  T.start();
  if (!Run(AProgram, AArgs))
    std::fprintf(stderr, "failed: %s\n", qPrintable(AProgram));
  // The elapsed time is returned even after a failure, so a failed run shows only as the message
  // on stderr.
  return double(T.nsecsElapsed()) / 1e9;
}

// The join loop as the pipeline runs it: blocks of 20000 bytes, encoder moved from stream to
// stream, paused in between.
double Join(const QStringList &ASources, const QString &ACommandLine, const QString &AWaveOut) {
  // The timer covers opening each decoder and the final Stop, so encoder start-up and flush are
  // part of the figure.
  QElapsedTimer T;
  T.start();
  // The encoder is created once, from the first stream's format; each later stream is only
  // attached with SetChannel and unpaused.
  std::unique_ptr<TAudioEncoder> Enc;
  QByteArray Buf(20000, '\0');
  for (const QString &Src : ASources) {
    auto S = TDecodeStream::CreateFile(Src);
    if (!S)
      return -1;
    if (!Enc) {
      // An empty AWaveOut selects the command-line encoder, whose command line goes through the
      // translator with an empty second argument.
      Enc = AWaveOut.isEmpty()
                ? TAudioEncoder::StartCommand(*S, TCommandLineTranslator::Translate(ACommandLine, QString()))
                : TAudioEncoder::StartWave(*S, AWaveOut);
      if (!Enc)
        return -1;
    } else {
      Enc->SetChannel(*S);
      Enc->SetPaused(false);
    }
    // Pulling blocks from the stream is what feeds the encoder; the data itself is discarded into
    // Buf.
    while (S->IsActive()) {
      S->GetData(Buf.data(), Buf.size());
      // Checked after every block, so the join gives up with -1 as soon as the encoder leaves
      // esRunning.
      if (S->EncoderState() != TEncodeState::esRunning)
        return -1;
    }
    // Paused before the stream goes out of scope at the end of the iteration, and left paused
    // until the next source is attached.
    Enc->SetPaused(true);
  }
  if (Enc->Stop() != 0)
    return -1;
  return double(T.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication App(argc, argv);
  // A non-numeric argument makes toInt return 0.
  const int Seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 180;
  // The temporary directory and every file made in it are removed when main returns.
  QTemporaryDir Dir;
  const QString D = Dir.path() + QLatin1Char('/');
  const QString Wav = D + QStringLiteral("src.wav");
  // Music-like material: a few tones with noise, so lame works as hard as on real sources.
  Run(QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"),
       QStringLiteral("aevalsrc=exprs=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*(330+50*sin(t))*t)+0.1*(random(0)-0.5)|"
                      "0.3*sin(2*PI*277*t)+0.1*(random(1)-0.5):s=44100:d=%1")
           .arg(Seconds),
       QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), Wav});
  Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), Wav,
                               D + QStringLiteral("src.mp3")});
  QStringList Sources;
  for (int I = 0; I < KSources; ++I) {
    const QString Copy = D + QStringLiteral("src%1.mp3").arg(I);
    QFile::copy(D + QStringLiteral("src.mp3"), Copy);
    Sources << Copy;
  }
  const QString Joined = D + QStringLiteral("joined.wav");
  // The WAVE join runs first because its output, Joined, is also the decoded input of the
  // encoder-alone runs below.
  const double WaveJoin = Join(Sources, QString(), Joined);

  QStringList ConcatArgs{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
  QString Filter;
  for (int I = 0; I < KSources; ++I) {
    ConcatArgs << QStringLiteral("-i") << Sources.at(I);
    Filter += QStringLiteral("[%1:a]").arg(I);
  }
  // With ten sources the filter reads "[0:a][1:a]…[9:a]concat=n=10:v=0:a=1[a]", and its [a] output
  // is mapped to the file.
  Filter += QStringLiteral("concat=n=%1:v=0:a=1[a]").arg(KSources);
  ConcatArgs << QStringLiteral("-filter_complex") << Filter << QStringLiteral("-map")
             << QStringLiteral("[a]") << D + QStringLiteral("ffconcat.wav");
  const double FFConcat = TimeRun(QStringLiteral("ffmpeg"), ConcatArgs);

  // Total seconds of audio, e.g. 10 × 180 = 1800.
  const double Audio = double(KSources) * Seconds;
  std::printf("%d sources of %d s (%.0f s of audio)\n", KSources, Seconds, Audio);
  std::printf("WAVE: join %.2f s (%.0fx real time), ffmpeg concat %.2f s: speed ratio %.2f\n", WaveJoin,
              Audio / WaveJoin, FFConcat, FFConcat / WaveJoin);

  // Each encoder is run twice with the same options: on the file Joined alone, and as a join
  // command line that reads its input from "-".
  const struct {
    const char *Name;
    QString Program;
    QStringList Alone;
    QString JoinLine;
  } Encoders[] = {
      {"MP3 (lame -h -b 128)", QStringLiteral("lame"),
       {QStringLiteral("--quiet"), QStringLiteral("-h"), QStringLiteral("-b"), QStringLiteral("128"), Joined,
        D + QStringLiteral("alone.mp3")},
       QStringLiteral("lame --quiet -h -b 128 - \"%1\"").arg(D + QStringLiteral("join.mp3"))},
      {"FLAC (flac -5)", QStringLiteral("flac"),
       {QStringLiteral("-s"), QStringLiteral("-5"), QStringLiteral("-f"), QStringLiteral("-o"),
        D + QStringLiteral("alone.flac"), Joined},
       QStringLiteral("flac -s -5 -f -o \"%1\" -").arg(D + QStringLiteral("join.flac"))},
  };
  for (const auto &E : Encoders) {
    // Between C0 and C1 the CPU time is almost all the encoder child's; between C1 and C2 it holds
    // this process's decoding plus the encoder child of the join.
    const double C0 = CpuSeconds();
    const double Alone = TimeRun(E.Program, E.Alone);
    const double C1 = CpuSeconds();
    const double J = Join(Sources, E.JoinLine, QString());
    const double C2 = CpuSeconds();
    std::printf("%s: join %.2f s, encoder alone %.2f s: wall ratio %.3f; CPU %.2f s vs %.2f s: "
                "CPU ratio %.3f\n",
                E.Name, J, Alone, J / Alone, C2 - C1, C1 - C0, (C2 - C1) / (C1 - C0));
  }
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  // ru_maxrss is taken as KiB here and divided by 1024 for MiB.
  std::printf("peak memory of this process: %ld MiB\n", Usage.ru_maxrss / 1024);
  return 0;
}
