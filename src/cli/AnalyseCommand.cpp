#include "CliCommands.h"
#include "CliFiles.h"

#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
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

QString RatingName(TQualityRating ARating) {
  switch (ARating) {
  case TQualityRating::qrGood: return QStringLiteral("good");
  case TQualityRating::qrMedium: return QStringLiteral("medium");
  case TQualityRating::qrPoor: return QStringLiteral("poor");
  case TQualityRating::qrBad: return QStringLiteral("bad");
  default: return QStringLiteral("not-analysed");
  }
}

int Usage(QTextStream &AErr) {
  AErr << "Usage: splicewell-cli analyse [--report DIR] [--] FILE...\n"
          "Checks MPEG audio (and FLAC) files frame by frame; one line per file.\n"
          "Exit status: 0 when every file is rated good, 1 otherwise, 2 for unusable arguments.\n";
  return 2;
}

} // namespace

int RunAnalyseCommand(const QStringList &AArgs) {
  QTextStream Out(stdout);
  QTextStream Err(stderr);
  QStringList Files;
  QString ReportDir;
  bool Options = true; // until "--"
  for (qsizetype I = 0; I < AArgs.size(); ++I) {
    const QString &A = AArgs[I];
    if (Options && A == QLatin1String("--")) {
      Options = false;
    } else if (!Options) {
      Files.append(A);
    } else if (A == QLatin1String("--report")) {
      if (I + 1 >= AArgs.size() || !ReportDir.isEmpty())
        return Usage(Err);
      ReportDir = AArgs[++I];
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
  if (Files.isEmpty())
    return Usage(Err);
  if (!ReportDir.isEmpty() && !QDir().mkpath(ReportDir)) {
    Err << "splicewell-cli analyse: cannot create the report folder " << ReportDir << '\n';
    return 2;
  }

  std::unique_ptr<TSWGlobal> Global;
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
  for (const QString &Given : Files) {
    const QString File = TCliFiles::Global().Shown(Given);
    const QString Path = TCliFiles::Global().Readable(TSWFileNames::Absolute(Given));
    if (!Settings.CanAnalyse(Path)) {
      Out << File << ": not analysed (" << Settings.NotAnalysedReason(Path) << ")\n";
      AllGood = false;
      continue;
    }
    std::unique_ptr<TMPEGAnalyzeItem> Result;
    try {
      Result = TMP3AnalyzeThread::AnalyseFile(Checker, Path, Settings, Histograms);
    } catch (const std::exception &E) {
      Out << File << ": error: " << QString::fromLocal8Bit(E.what()) << '\n';
      AllGood = false;
      continue;
    }
    const TMPEGNode &N = Result->Item;
    if (TPMKClassHelper::IsFLACFile(Path)) {
      Out << File << ": " << N.Verdict << "; FLAC test " << (N.HasFLACError ? QStringLiteral("failed") : QStringLiteral("passed"));
      if (N.HasFLACError)
        Out << " (" << N.FLACError << ", " << N.FLACState << ')';
    } else {
      Out << File << ": " << N.Verdict << "; sync errors " << N.SyncErrors << "; bitrate " << N.Bitrate
          << " kbps; VBR " << YesNo(N.VBRFile) << "; VBR without header " << YesNo(N.IsVBRButNotDetected)
          << "; VBR header mismatch " << YesNo(Checker.IncorrectVBR()) << "; broken Xing header "
          << YesNo(N.BrokenXINGHeader);
    }
    Out << "; rating " << RatingName(N.Quality) << '\n';
    if (N.Quality != TQualityRating::qrGood)
      AllGood = false;
    if (!ReportDir.isEmpty()) {
      const QString Target = TPMKClassHelper::IncludeTrailingPathDelimiter(ReportDir) +
                             TPMKClassHelper::ChangeFileExt(File.mid(File.lastIndexOf(QLatin1Char('/')) + 1), QStringLiteral(".html"));
      const QString Written = TPMKClassHelper::IsFLACFile(Path) ? Producer.CreateFLACReport(N, Target)
                                                                : Producer.CreateReport(N.Report, Target);
      if (Written.isEmpty()) {
        Err << Global->TM().MPEGAString(12) << Target << '\n';
        AllGood = false;
      }
    }
  }
  Out.flush();
  return AllGood ? 0 : 1;
}
