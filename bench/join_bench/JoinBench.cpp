// Joins ten three-minute MP3 sources with splicewell-cli into MP3, FLAC and WAVE and compares
// each join with the encoder alone on the same audio already decoded into one WAVE file, and
// the WAVE join with ffmpeg's concat filter. Peak memory of the join is compared between two
// and ten sources.
//
//   join_bench [--sources N] [--seconds S] [--keep DIR]

#include "AudioLibraryUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment is copied from here into the child's.
extern char **environ;

namespace {

QTextStream Out(stdout);

struct TRunResult {
  double Seconds = 0;
  // Taken from wait4, so only this child's own usage is counted, not this process's.
  double CpuSeconds = 0; // user + system, the child and the processes it waited for
  // ru_maxrss of the child, in KiB.
  long PeakKiB = 0;
  // Stays -1 when the spawn fails or the child does not exit normally.
  int ExitCode = -1;
};

// Runs a program without a shell, its output discarded; wall time and the child's peak RSS.
TRunResult RunTimed(const QString &AProgram, const QStringList &AArgs, const QStringList &AExtraEnv = {}) {
  // The byte arrays stay alive until the spawn, so the pointers in Argv and Envp remain valid.
  std::vector<QByteArray> Storage;
  Storage.push_back(AProgram.toLocal8Bit());
  for (const QString &A : AArgs)
    Storage.push_back(A.toLocal8Bit());
  std::vector<char *> Argv;
  for (QByteArray &B : Storage)
    Argv.push_back(B.data());
  Argv.push_back(nullptr);

  std::vector<QByteArray> EnvStorage;
  for (char **E = environ; *E; ++E)
    EnvStorage.emplace_back(*E);
  // Extra entries come after every inherited one.
  for (const QString &E : AExtraEnv)
    EnvStorage.push_back(E.toLocal8Bit());
  std::vector<char *> Envp;
  for (QByteArray &B : EnvStorage)
    Envp.push_back(B.data());
  Envp.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The child's stdout and stderr are opened on /dev/null.
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  TRunResult R;
  QElapsedTimer Timer;
  Timer.start();
  pid_t Pid = 0;
  // posix_spawnp searches PATH for the program; if the spawn fails, R keeps zero times and
  // ExitCode -1.
  if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&Actions);
    return R;
  }
  int Status = 0;
  rusage Usage{};
  wait4(Pid, &Status, 0, &Usage);
  R.Seconds = double(Timer.nsecsElapsed()) / 1e9;
  R.PeakKiB = Usage.ru_maxrss;
  R.CpuSeconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                 double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
  R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  posix_spawn_file_actions_destroy(&Actions);
  return R;
}

QByteArray WaveHeader(qint64 ADataSize, int ARate, int AChannels) {
  QByteArray H("RIFF");
  const auto U32 = [&](quint32 V) { char B[4]; qToLittleEndian(V, B); H.append(B, 4); };
  const auto U16 = [&](quint16 V) { char B[2]; qToLittleEndian(V, B); H.append(B, 2); };
  U32(quint32(36 + ADataSize));
  H.append("WAVEfmt ");
  // For 44100 Hz stereo the byte rate is 44100 × 2 × 2 = 176400 and the block align 4; format 1 is
  // PCM.
  U32(16); U16(1); U16(quint16(AChannels)); U32(quint32(ARate)); U32(quint32(ARate * AChannels * 2));
  U16(quint16(AChannels * 2)); U16(16);
  H.append("data");
  U32(quint32(ADataSize));
  return H;
}

// A chord with some noise, so the encoders have real work to do.
void WriteSource(const QString &APath, int AIndex, int ASeconds) {
  const int Rate = 44100;
  // Sample frames, 4 bytes each for 16-bit stereo, hence the data size Frames × 4.
  const qint64 Frames = qint64(ASeconds) * Rate;
  QFile F(APath);
  F.open(QIODevice::WriteOnly);
  F.write(WaveHeader(Frames * 4, Rate, 2));
  // Seeded from the index, so every source has its own noise and each run gives the same noise
  // again.
  QRandomGenerator Noise(quint32(AIndex + 1));
  QByteArray Block(4 * 4096, Qt::Uninitialized);
  // Blocks of 4096 frames; for 180 s (7938000 frames) that is 1937 full blocks and a last one of
  // 4048.
  for (qint64 Start = 0; Start < Frames; Start += 4096) {
    const qint64 N = std::min<qint64>(4096, Frames - Start);
    for (qint64 I = 0; I < N; ++I) {
      const double T = double(Start + I) / Rate;
      // The fundamental rises with the index, e.g. index 0 gives 220, about 277.2 and 330 Hz; the
      // peak 4000 + 3000 + 2000 + 750 = 9750 fits in qint16.
      const double F1 = 110.0 * (AIndex + 2), F2 = F1 * 1.26, F3 = F1 * 1.5;
      const double V = 4000 * std::sin(2 * M_PI * F1 * T) + 3000 * std::sin(2 * M_PI * F2 * T + 0.3) +
                       2000 * std::sin(2 * M_PI * F3 * T * (1 + 0.01 * std::sin(T))) +
                       1500 * (Noise.generateDouble() - 0.5);
      qToLittleEndian<qint16>(qint16(V), Block.data() + I * 4);
      // The right channel is the left at 0.8 of its level.
      qToLittleEndian<qint16>(qint16(V * 0.8), Block.data() + I * 4 + 2);
    }
    F.write(Block.constData(), N * 4);
  }
}

// Decodes the sources one after another into one WAVE file; returns the decoding seconds.
double DecodeAll(const QStringList &ASources, const QString &ATarget) {
  QFile F(ATarget);
  F.open(QIODevice::WriteOnly);
  // A header with size 0 holds the place until the real data size is known.
  F.write(WaveHeader(0, 44100, 2));
  std::vector<char> Buffer(20000);
  qint64 Total = 0;
  QElapsedTimer Timer;
  Timer.start();
  for (const QString &S : ASources) {
    auto Stream = TDecodeStream::CreateFile(S);
    // A source that cannot be opened is skipped, and its audio is missing from the reference.
    if (!Stream)
      continue;
    qint64 N = 0;
    // Reading stops at the first call that returns zero or less.
    while ((N = Stream->GetData(Buffer.data(), qint64(Buffer.size()))) > 0) {
      F.write(Buffer.data(), N);
      Total += N;
    }
  }
  const double Seconds = double(Timer.nsecsElapsed()) / 1e9;
  F.seek(0);
  // The header is rewritten in place with the real byte count; the format is always taken as 44100
  // Hz stereo 16-bit.
  F.write(WaveHeader(Total, 44100, 2));
  return Seconds;
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication App(argc, argv);
  int Sources = 10;
  int Seconds = 180;
  QString Keep;
  const QStringList Args = App.arguments();
  // Each recognised option consumes its value with ++I; the bound keeps a value after the name.
  for (int I = 1; I + 1 < Args.size(); ++I) {
    if (Args[I] == QLatin1String("--sources"))
      Sources = std::max(2, Args[++I].toInt());
    else if (Args[I] == QLatin1String("--seconds"))
      Seconds = std::max(1, Args[++I].toInt());
    else if (Args[I] == QLatin1String("--keep"))
      Keep = Args[++I];
  }
  QTemporaryDir TempDir;
  // With --keep the work folder outlives the run.
  const QString Work = Keep.isEmpty() ? TempDir.path() : Keep;
  QDir().mkpath(Work + QStringLiteral("/home"));
  QDir().mkpath(Work + QStringLiteral("/tmp"));
  const QString Cli = QCoreApplication::applicationDirPath() + QStringLiteral("/splicewell-cli");
  // HOME and the XDG folders point into the work folder, so the joins read and write no settings
  // of the user running the benchmark.
  const QStringList Env = {QStringLiteral("HOME=") + Work + QStringLiteral("/home"),
                           QStringLiteral("XDG_DATA_HOME=") + Work + QStringLiteral("/home/data"),
                           QStringLiteral("XDG_CONFIG_HOME=") + Work + QStringLiteral("/home/config")};

  Out << "Preparing " << Sources << " MP3 sources of " << Seconds << " s (lame -b 128)..." << Qt::endl;
  QStringList Mp3s;
  for (int I = 0; I < Sources; ++I) {
    const QString Wav = QStringLiteral("%1/src%2.wav").arg(Work).arg(I, 2, 10, QLatin1Char('0'));
    const QString Mp3 = QStringLiteral("%1/src%2.mp3").arg(Work).arg(I, 2, 10, QLatin1Char('0'));
    // An existing MP3 is reused, so a kept folder skips making the sources again.
    if (!QFile::exists(Mp3)) {
      WriteSource(Wav, I, Seconds);
      RunTimed(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), Wav, Mp3});
      QFile::remove(Wav);
    }
    Mp3s << Mp3;
  }
  const QString Ref = Work + QStringLiteral("/reference.wav");
  // The decoded reference is the input of every encoder-alone run.
  const double DecodeSeconds = DecodeAll(Mp3s, Ref);
  const double AudioSeconds = double(Sources) * Seconds;

  // FLAC_Compression=5 matches the -5 of the flac run alone; --silence is given 0.
  const QStringList Common = {QStringLiteral("join"), QStringLiteral("--set"),
                              QStringLiteral("SW_TempPath=") + Work + QStringLiteral("/tmp/"),
                              QStringLiteral("--set"), QStringLiteral("MP3_EncodeInCBR=1"), QStringLiteral("--set"),
                              QStringLiteral("MP3_CBRPreset=1"), QStringLiteral("--set"),
                              QStringLiteral("FLAC_Compression=5"), QStringLiteral("--silence"), QStringLiteral("0")};
  const auto Join = [&](const QString &AOut, const QStringList &ASources) {
    return RunTimed(Cli, Common + QStringList{QStringLiteral("-o"), AOut} + ASources, Env);
  };

  Out << Qt::endl << "Audio: " << AudioSeconds << " s; decoding all sources alone: "
      << QString::number(DecodeSeconds, 'f', 2) << " s" << Qt::endl << Qt::endl;
  // These widths match the rows below; a negative width left-justifies.
  Out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
             .arg(QStringLiteral("output"), -8)
             .arg(QStringLiteral("join s"), 9)
             .arg(QStringLiteral("alone s"), 9)
             .arg(QStringLiteral("ratio"), 7)
             .arg(QStringLiteral("join cpu"), 9)
             .arg(QStringLiteral("alone cpu"), 9)
             .arg(QStringLiteral("join peak RSS"), 14)
      << Qt::endl;

  struct TCase {
    const char *Name;
    QString Output;
    QString Program;
    QStringList AloneArgs;
  };
  const TCase Cases[] = {
      {"MP3", Work + QStringLiteral("/joined.mp3"), QStringLiteral("lame"),
       {QStringLiteral("-h"), QStringLiteral("-b"), QStringLiteral("128"), Ref, Work + QStringLiteral("/alone.mp3")}},
      {"FLAC", Work + QStringLiteral("/joined.flac"), QStringLiteral("flac"),
       {QStringLiteral("-5"), QStringLiteral("-f"), QStringLiteral("-o"), Work + QStringLiteral("/alone.flac"), Ref}},
  };
  for (const TCase &C : Cases) {
    // The encoder runs alone first, then the join writes the same format from the MP3 sources.
    const TRunResult Alone = RunTimed(C.Program, C.AloneArgs);
    const TRunResult J = Join(C.Output, Mp3s);
    Out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 KiB%8")
               .arg(QLatin1String(C.Name), -8)
               .arg(J.Seconds, 9, 'f', 2)
               .arg(Alone.Seconds, 9, 'f', 2)
               .arg(J.Seconds / Alone.Seconds, 7, 'f', 3)
               .arg(J.CpuSeconds, 9, 'f', 2)
               .arg(Alone.CpuSeconds, 9, 'f', 2)
               .arg(J.PeakKiB, 10)
               .arg(J.ExitCode == 0 ? QString() : QStringLiteral("  (exit %1)").arg(J.ExitCode))
        << Qt::endl;
  }

  // WAVE: against ffmpeg's concat filter on the same sources.
  QStringList FfArgs = {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")};
  QString Filter;
  for (int I = 0; I < Mp3s.size(); ++I) {
    FfArgs << QStringLiteral("-i") << Mp3s[I];
    Filter += QStringLiteral("[%1:a]").arg(I);
  }
  // E.g. "[0:a]…[9:a]concat=n=10:v=0:a=1", whose single output ffmpeg writes to ffmpeg.wav.
  Filter += QStringLiteral("concat=n=%1:v=0:a=1").arg(Mp3s.size());
  FfArgs << QStringLiteral("-filter_complex") << Filter << Work + QStringLiteral("/ffmpeg.wav");
  const TRunResult Ff = RunTimed(QStringLiteral("ffmpeg"), FfArgs);
  const TRunResult Wave = Join(Work + QStringLiteral("/joined.wav"), Mp3s);
  Out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 KiB  (alone = ffmpeg concat; speed vs ffmpeg %8, %9x real time)")
             .arg(QStringLiteral("WAVE"), -8)
             .arg(Wave.Seconds, 9, 'f', 2)
             .arg(Ff.Seconds, 9, 'f', 2)
             .arg(Wave.Seconds / Ff.Seconds, 7, 'f', 3)
             .arg(Wave.CpuSeconds, 9, 'f', 2)
             .arg(Ff.CpuSeconds, 9, 'f', 2)
             .arg(Wave.PeakKiB, 10)
             .arg(Ff.Seconds / Wave.Seconds, 0, 'f', 2)
             .arg(AudioSeconds / Wave.Seconds, 0, 'f', 0)
      << Qt::endl;

  // A join of only the first two sources; comparing its peak with the full WAVE join shows how
  // memory grows with the number of sources.
  const TRunResult Two = Join(Work + QStringLiteral("/two.wav"), Mp3s.mid(0, 2));
  Out << Qt::endl << "Peak RSS of a WAVE join: " << Two.PeakKiB << " KiB with 2 sources, " << Wave.PeakKiB
      << " KiB with " << Mp3s.size() << " sources" << Qt::endl;
  return 0;
}
