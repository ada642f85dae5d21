/*
 * Runs the "analyse" subcommand. It reads the options and file names, checks each file with one
 * shared checker, and prints one summary line per file. On request it repairs an MPEG file and
 * checks it again, and it can write one HTML report per file into a folder. The checker, histogram
 * list and report producer are reused for every file in turn. The exit status is gathered over all
 * files: a failed repair gives 2 whatever the ratings; otherwise any file that is not rated good
 * gives 1.
 */
#include "CliCommands.h"
#include "CliFiles.h"

#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "MPEGRepairUnit.h"
#include "MPEGReportProducerUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

QString YesNo(bool AValue) { return AValue ? QStringLiteral("yes") : QStringLiteral("no"); }

// Any rating not listed here falls to "not-analysed".
QString RatingName(TQualityRating ARating) {
  switch (ARating) {
  case TQualityRating::qrGood: return QStringLiteral("good");
  case TQualityRating::qrMedium: return QStringLiteral("medium");
  case TQualityRating::qrPoor: return QStringLiteral("poor");
  case TQualityRating::qrBad: return QStringLiteral("bad");
  default: return QStringLiteral("not-analysed");
  }
}

// Returns 2 so that a caller can return it straight away as the status for unusable arguments;
// --help prints the same text to stdout and returns 0 instead.
int Usage(QTextStream &AErr) {
  AErr << "Usage: splicewell-cli analyse [--report DIR] [--] FILE...\n"
          "       splicewell-cli analyse --repair [--backup] [--report DIR] [--] FILE...\n"
          "Checks MPEG audio (and FLAC) files frame by frame; one line per file.\n"
          "--repair repairs what the check of an MPEG file found (leading and trailing junk, damaged\n"
          "frames, the VBR header, a damaged APEv2 or Lyrics3v2 tag), says what it changed and checks the\n"
          "file again; --backup keeps a copy of the original beside it (name.mp3.bak).\n"
          "Exit status: 0 when every file is rated good (after repair), 1 otherwise, 2 for unusable\n"
          "arguments or when a repair failed (the file is then left as it was).\n";
  return 2;
}

// AFile is the name shown to the user and APath the name read. FLAC is decided from the path: a
// FLAC file reports its FLAC test, any other file reports sync, bitrate and VBR details plus its
// findings. Both forms end with the rating.
QString Line(const QString &AFile, const QString &APath, const TMPEGNode &N, const TMPEGCheckerObject &AChecker) {
  QString Text;
  QTextStream Out(&Text);
  if (TPMKClassHelper::IsFLACFile(APath)) {
    Out << AFile << ": " << N.Verdict << "; FLAC test "
        << (N.HasFLACError ? QStringLiteral("failed") : QStringLiteral("passed"));
    if (N.HasFLACError)
      Out << " (" << N.FLACError << ", " << N.FLACState << ')';
  } else {
    Out << AFile << ": " << N.Verdict << "; sync errors " << N.SyncErrors << "; bitrate " << N.Bitrate << " kbps; VBR "
        << YesNo(N.VBRFile) << "; VBR without header " << YesNo(N.IsVBRButNotDetected) << "; VBR header mismatch "
        << YesNo(AChecker.IncorrectVBR()) << "; broken Xing header " << YesNo(N.BrokenXINGHeader);
    if (!N.Findings.isEmpty())
      Out << "; findings: " << N.Findings.join(QStringLiteral(" | "));
  }
  Out << "; rating " << RatingName(N.Quality);
  // Pushes buffered text into Text before it is returned.
  Out.flush();
  return Text;
}

} // namespace

int RunAnalyseCommand(const QStringList &AArgs) {
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  QStringList Files;
  QString ReportDir;
  bool Repair = false, Backup = false;
  // After "--" every argument is a file, even one that starts with "-" or a second "--".
  bool Options = true; // until "--"
  for (qsizetype I = 0; I < AArgs.size(); ++I) {
    const QString &A = AArgs[I];
    if (Options && A == QLatin1String("--")) {
      Options = false;
    } else if (!Options) {
      Files.append(A);
    } else if (A == QLatin1String("--report")) {
      // A --report with no value, or a second --report, is a usage error.
      if (I + 1 >= AArgs.size() || !ReportDir.isEmpty())
        return Usage(Err);
      ReportDir = AArgs[++I];
    } else if (A == QLatin1String("--repair")) {
      Repair = true;
    } else if (A == QLatin1String("--backup")) {
      Backup = true;
    } else if (A == QLatin1String("--help") || A == QLatin1String("-h")) {
      Usage(Out);
      return 0;
    } else if (A.startsWith(QLatin1String("--"))) {
      Err << "splicewell-cli analyse: unknown option " << A << '\n';
      return Usage(Err);
    } else {
      Files.append(A);
    }
  }
  // --backup without --repair is refused, as is a run with no file.
  if (Files.isEmpty() || (Backup && !Repair))
    return Usage(Err);
  // mkpath also succeeds when the folder already exists.
  if (!ReportDir.isEmpty() && !QDir().mkpath(ReportDir)) {
    Err << "splicewell-cli analyse: cannot create the report folder " << ReportDir << '\n';
    return 2;
  }

  std::unique_ptr<TSWGlobal> Global;
  // Building the global object may throw; its message is printed and the run ends with 2.
  try {
    Global = std::make_unique<TSWGlobal>();
  } catch (const std::exception &E) {
    Err << "splicewell-cli analyse: " << QString::fromLocal8Bit(E.what()) << '\n';
    return 2;
  }
  const TAnalyserSettings Settings = TAnalyserSettings::FromGlobal();
  TMPEGCheckerObject Checker(Settings.Verdicts);
  TBitrateList Histograms;
  TMPEGReportProducer Producer;
  bool AllGood = true;
  bool RepairFailed = false;
  for (const QString &Given : Files) {
    // File is the name used in messages. Path is absolute and may be a link made for a name with
    // raw bytes.
    const QString File = TCliFiles::Global().Shown(Given);
    const QString Path = TCliFiles::Global().Readable(TSWFileNames::Absolute(Given));
    // A file that is not analysed counts against an all-good result but does not stop the run.
    if (!Settings.CanAnalyse(Path)) {
      Out << File << ": not analysed (" << Settings.NotAnalysedReason(Path) << ")\n";
      AllGood = false;
      continue;
    }
    std::unique_ptr<TMPEGAnalyzeItem> Result;
    try {
      // An analysis error skips the rest for this file: no repair and no report.
      Result = TMP3AnalyzeThread::AnalyseFile(Checker, Path, Settings, Histograms);
    } catch (const std::exception &E) {
      Out << File << ": error: " << QString::fromLocal8Bit(E.what()) << '\n';
      AllGood = false;
      continue;
    }
    Out << Line(File, Path, Result->Item, Checker) << '\n';
    // Only files analysed as MPEG are repaired; FLAC files are only checked, even with --repair.
    if (Repair && Settings.Analysable(Path) == TAnalysable::anMPEG) {
      const TMPEGRepairSet Needed = TMPEGRepair::Needed(Result->Item);
      if (Needed.Any()) {
        const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, Needed, Backup);
        // After a failed repair the first check's result stays, so the rating and the report still
        // come from it.
        if (!R.Ok) {
          Err << File << ": not repaired: " << R.Error << "; the file is unchanged\n";
          RepairFailed = true;
        } else if (R.Done.isEmpty()) {
          Out << File << ": nothing to repair\n";
        } else {
          Out << File << ": repaired: " << R.Done.join(QStringLiteral("; "));
          if (!R.BackupName.isEmpty())
            Out << "; backup " << TCliFiles::Global().Shown(R.BackupName);
          Out << '\n';
          // The check runs again so that the rating, the exit status and the report describe the
          // repaired file.
          try {
            Result = TMP3AnalyzeThread::AnalyseFile(Checker, Path, Settings, Histograms);
          } catch (const std::exception &E) {
            Out << File << ": error: " << QString::fromLocal8Bit(E.what()) << '\n';
            AllGood = false;
            continue;
          }
          Out << Line(File, Path, Result->Item, Checker) << '\n';
        }
      }
    }
    const TMPEGNode &N = Result->Item;
    if (N.Quality != TQualityRating::qrGood)
      AllGood = false;
    if (!ReportDir.isEmpty()) {
      // The report takes the last path part of the shown name with its extension changed, e.g.
      // "music/a.mp3" gives DIR/a.html.
      const QString Target = TPMKClassHelper::IncludeTrailingPathDelimiter(ReportDir) +
                             TPMKClassHelper::ChangeFileExt(File.mid(File.lastIndexOf(QLatin1Char('/')) + 1), QStringLiteral(".html"));
      const QString Written = TPMKClassHelper::IsFLACFile(Path) ? Producer.CreateFLACReport(N, Target)
                                                                : Producer.CreateReport(N.Report, Target);
      // An empty returned name means the report was not written; the message prefix comes from the
      // global string table.
      if (Written.isEmpty()) {
        Err << Global->TM().MPEGAString(12) << Target << '\n';
        AllGood = false;
      }
    }
  }
  Out.flush();
  if (RepairFailed)
    return 2;
  return AllGood ? 0 : 1;
}
