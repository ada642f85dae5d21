// Joins ten three-minute MP3 sources (and ten AAC sources in M4A) without re-encoding, against
// cat of the same bytes and ffmpeg's concat demuxer with -c copy, in one run: the join as the
// program runs it (sources listed, frames copied, seams made, result in place) in this process,
// and splicewell-cli as a whole, whose start-up (loading FFmpeg's libraries) is timed apart.
// Each figure is the best of a few warm runs.
//
//   copy_join_bench [--sources N] [--seconds S] [--runs R] [--cli PATH] [--only MP3|AAC]

#include "EncodeThreadUnit.h"
#include "ToolFileListUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

QTextStream Out(stdout);

// Wall seconds of one run; -1 when the program failed.
double Timed(const QString &AProgram, const QStringList &AArgs, const QString &AFolder) {
  QProcess P;
  // The working directory lets the relative file names in the arguments resolve inside AFolder.
  P.setWorkingDirectory(AFolder);
  P.setStandardOutputFile(QProcess::nullDevice());
  P.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer Clock;
  Clock.start();
  P.start(AProgram, AArgs);
  // A run that does not finish, crashes or exits nonzero gives -1.
  if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
    return -1;
  return double(Clock.nsecsElapsed()) / 1e9;
}

double Best(int ARuns, const std::function<double()> &ARun) {
  double Result = -1;
  for (int I = 0; I < ARuns; ++I) {
    const double T = ARun();
    // One failed run makes the whole figure -1 rather than the best of the rest.
    if (T < 0)
      return -1;
    Result = Result < 0 ? T : std::min(Result, T);
  }
  return Result;
}

// Seconds of one join in this process, as the program runs it; -1 when it failed.
double JoinHere(TEncoderMode AMode, const QString &AFolder, const QStringList &ANames, const QString &AJoined) {
  QElapsedTimer Clock;
  // The timer starts before the list is built, so listing the sources counts as part of the join.
  Clock.start();
  TToolFileList List;
  for (const QString &Name : ANames)
    List.AddFile(AFolder + QLatin1Char('/') + Name, -1, true);
  // Join parameters come from default settings, the mode and the output path in AFolder, with the
  // list of sources passed by pointer.
  const TEncodeParams Params = TEncodingHelpers::FillJoinParams(
      TEncoderSettings{}, AMode, AFolder + QLatin1Char('/') + AJoined, 0, QString(), &List);
  TEncodeWaitThread Wait(Params);
  // Temporary files go into the same folder as the sources and the result.
  Wait.EncodeThread().SetTempPath(AFolder + QLatin1Char('/'));
  QEventLoop Loop;
  // The callback is set before start so the end of the join cannot be missed; quitting the loop
  // lets exec return, and wait then joins the thread.
  Wait.SetOnDone([&Loop] { Loop.quit(); });
  Wait.start();
  Loop.exec();
  Wait.wait();
  // Only a written result counts; otherwise the run is -1 and Best gives up.
  return Wait.Outcome().ResultWritten ? double(Clock.nsecsElapsed()) / 1e9 : -1;
}

bool Make(const QString &AFolder, const QStringList &AArgs) {
  QProcess P;
  P.setWorkingDirectory(AFolder);
  P.start(QStringLiteral("ffmpeg"),
          QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
              AArgs);
  // Every call gets -nostdin, quiet logging and -y before the caller's arguments.
  return P.waitForFinished(-1) && P.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication App(argc, argv);
  int Sources = 10, Seconds = 180, Runs = 3;
  QString Only;
  // By default the command-line program is looked for next to this benchmark's own executable.
  QString Cli = QCoreApplication::applicationDirPath() + QStringLiteral("/splicewell-cli");
  const QStringList Args = App.arguments();
  // Options are read in pairs of name and value; an unknown name is skipped together with its
  // value, and a name with no value after it is ignored.
  for (int I = 1; I + 1 < Args.size(); I += 2) {
    if (Args[I] == QLatin1String("--sources"))
      Sources = std::max(2, Args[I + 1].toInt());
    else if (Args[I] == QLatin1String("--seconds"))
      Seconds = std::max(1, Args[I + 1].toInt());
    else if (Args[I] == QLatin1String("--runs"))
      Runs = std::max(1, Args[I + 1].toInt());
    else if (Args[I] == QLatin1String("--cli"))
      Cli = Args[I + 1];
    else if (Args[I] == QLatin1String("--only"))
      Only = Args[I + 1];
  }
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() || !QFile::exists(Cli)) {
    Out << "needs ffmpeg and " << Cli << Qt::endl;
    return 1;
  }
  QTemporaryDir Dir;
  const QString W = Dir.path();
  Out << "Making " << Sources << " sources of " << Seconds << " s in MP3 (LAME VBR) and AAC..." << Qt::endl;
  struct TKind {
    const char *Name;
    const char *Ext;
    QStringList Codec;
    const char *Format;
    TEncoderMode Mode;
  };
  const TKind Kinds[] = {
      {"MP3",
       "mp3",
       {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2")},
       "mp3-copy",
       TEncoderMode::emToMP3Copy},
      {"AAC",
       "m4a",
       {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")},
       "m4a-copy",
       TEncoderMode::emToM4ACopy},
  };
  for (const TKind &K : Kinds) {
    // --only compares case-insensitively, e.g. "aac" selects only the AAC kind.
    if (!Only.isEmpty() && Only.compare(QLatin1String(K.Name), Qt::CaseInsensitive) != 0)
      continue;
    QStringList Names;
    // list.txt is rewritten for each kind, one "file 'name'" line per source, as ffmpeg's concat
    // demuxer reads it.
    QFile List(W + QStringLiteral("/list.txt"));
    if (!List.open(QIODevice::WriteOnly))
      return 1;
    for (int I = 0; I < Sources; ++I) {
      // Two-digit names, e.g. "s03.mp3", keep the sources in order.
      const QString Name = QStringLiteral("s%1.%2").arg(I, 2, 10, QLatin1Char('0')).arg(QLatin1String(K.Ext));
      // Noise under a tone: the encoder has work in every frame, as with music.
      if (!Make(W,
                QStringList{
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(220 + 40 * I).arg(Seconds),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=%1").arg(Seconds),
                    QStringLiteral("-filter_complex"), QStringLiteral("amix=inputs=2"), QStringLiteral("-ac"),
                    QStringLiteral("2")} +
                    K.Codec + QStringList{Name})) {
        Out << "could not make " << Name << Qt::endl;
        return 1;
      }
      Names << Name;
      List.write(QStringLiteral("file '%1'\n").arg(Name).toUtf8());
    }
    List.close();
    qint64 Bytes = 0;
    // The total input size, printed in MB of 10^6 bytes.
    for (const QString &N : Names)
      Bytes += QFileInfo(W + QLatin1Char('/') + N).size();
    const QString Joined = QStringLiteral("joined.") + QLatin1String(K.Ext);
    const double Cat = Best(Runs, [&] {
      return Timed(
          QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("cat ") + Names.join(QLatin1Char(' ')) + QStringLiteral(" > cat.out")},
          W);
    });
    // The program puts its result on disk before it gets its name (fdatasync); cat does not.
    const double CatSync = Best(Runs, [&] {
      // sync -d flushes only the data of cat.out, the nearest match to the fdatasync of the
      // program.
      return Timed(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("cat ") + Names.join(QLatin1Char(' ')) +
                                              QStringLiteral(" > cat.out && sync -d cat.out")},
                   W);
    });
    const double FFmpeg = Best(Runs, [&] {
      return Timed(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                    QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"),
                    QStringLiteral("-i"), QStringLiteral("list.txt"), QStringLiteral("-c"), QStringLiteral("copy"),
                    QStringLiteral("ffmpeg.") + QLatin1String(K.Ext)},
                   W);
    });
    const double Ours = Best(Runs, [&] {
      // The previous result is removed before each run, so every run writes the joined file anew.
      QFile::remove(W + QLatin1Char('/') + Joined);
      return Timed(Cli,
                   QStringList{QStringLiteral("join"), QStringLiteral("--format"), QLatin1String(K.Format),
                               QStringLiteral("-o"), Joined} +
                       Names,
                   W);
    });
    // A --version run does no join and so times only the program's start-up.
    const double StartUp = Best(Runs, [&] { return Timed(Cli, {QStringLiteral("--version")}, W); });
    const double Here = Best(Runs, [&] {
      QFile::remove(W + QLatin1Char('/') + Joined);
      return JoinHere(K.Mode, W, Names, Joined);
    });
    const auto Times = [&](double AValue) {
      // Ratios to each reference, e.g. 0.30 s against cat's 0.10 s reads "3.00x cat"; a failed
      // reference (-1) gives 0.
      return QStringLiteral("%1x cat, %2x cat + sync, %3x ffmpeg")
          .arg(Cat > 0 ? AValue / Cat : 0, 0, 'f', 2)
          .arg(CatSync > 0 ? AValue / CatSync : 0, 0, 'f', 2)
          .arg(FFmpeg > 0 ? AValue / FFmpeg : 0, 0, 'f', 2);
    };
    // Each arg fills the lowest placeholder left, so %11 is filled by the last argument, CatSync.
    Out << QStringLiteral("%1: %2 sources, %3 MB\n  cat                %4 s\n  cat + sync         %11 s\n"
                          "  ffmpeg concat      %5 s\n"
                          "  join (in process)  %6 s (%7)\n  splicewell-cli     %8 s (%9; its start-up alone %10 s)")
               .arg(QLatin1String(K.Name))
               .arg(Sources)
               .arg(double(Bytes) / 1e6, 0, 'f', 1)
               .arg(Cat, 0, 'f', 3)
               .arg(FFmpeg, 0, 'f', 3)
               .arg(Here, 0, 'f', 3)
               .arg(Times(Here))
               .arg(Ours, 0, 'f', 3)
               .arg(Times(Ours))
               .arg(StartUp, 0, 'f', 3)
               .arg(CatSync, 0, 'f', 3)
        << Qt::endl;
  }
  return 0;
}
