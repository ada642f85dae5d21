#include "JoinFinisherUnit.h"

#include "CueCreatorUnit.h"
#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"
#include "ThrededTagUpdateManagerUnit.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString Misc(int AIndex, const char *AFallback) {
  const TSWGlobal *G = TSWGlobal::Instance();
  const QString Text = G ? G->TM().MiscString(AIndex) : QString();
  return Text.isEmpty() || Text.startsWith(QLatin1String("Missing category")) ? QString::fromUtf8(AFallback) : Text;
}

// Fills the "%d" and "%s" places of a translated text in order.
QString Fill(const QString &AText, const QStringList &AValues) {
  static const QRegularExpression Place(QStringLiteral("%[-0-9.]*[dsu]"));
  QString Result;
  qsizetype From = 0;
  int Next = 0;
  auto It = Place.globalMatch(AText);
  while (It.hasNext()) {
    const auto M = It.next();
    Result += AText.mid(From, M.capturedStart() - From) + AValues.value(Next++);
    From = M.capturedEnd();
  }
  return Result + AText.mid(From);
}

QList<int> AnalyseHere(const QString &AFilename) {
  const TAnalyserSettings Settings = TAnalyserSettings::FromGlobal();
  TMPEGCheckerObject Checker(Settings.Verdicts);
  TBitrateList Histograms;
  try {
    const auto Result = TMP3AnalyzeThread::AnalyseFile(Checker, AFilename, Settings, Histograms);
    return {Result->Item.Quality == TQualityRating::qrGood ? 0 : 1};
  } catch (const std::exception &) {
    return {};
  }
}

// What the join list shows for the source.
void TagsOf(const QString &ASource, QString &ATitle, QString &AArtist) {
  if (!QFileInfo(ASource).isFile())
    return;
  TPMKAudioFile File;
  try {
    if (!File.LoadFromFile(ASource))
      return;
  } catch (const std::exception &) {
    return; // gone since the check above
  }
  ATitle = File.ListTitle();
  AArtist = File.Artist();
}

} // namespace

int TJoinReport::ExitStatus() const {
  if (!ResultWritten)
    return 2;
  const bool Missing = Joined < Total || (TagsRequested && !TagsWritten) || (CueRequested && !CueWritten) ||
                       Analysis == TJoinAnalysis::jaErrors || Analysis == TJoinAnalysis::jaFailed;
  return Missing ? 1 : 0;
}

QString TJoinReport::JoinedText() const {
  return Fill(Misc(36, "%d of %d files joined"), {QString::number(Joined), QString::number(Total)});
}

QStringList TJoinReport::ProblemLines() const {
  QStringList Lines;
  for (const TProblem &P : Problems)
    Lines << TSWFileNames::Shown(P.Filename) + QStringLiteral(": ") + P.Reason;
  return Lines;
}

QString TJoinReport::TagText() const {
  return TagsRequested && !TagsWritten ? QStringLiteral("The tags were not written: ") + TagError : QString();
}

QString TJoinReport::NoResultText() const {
  return QStringLiteral("%1 was not written. %2").arg(TSWFileNames::Shown(Target), ResultError);
}

std::vector<std::unique_ptr<TCueItem>> TJoinFinisher::CueTracks(const TJoinOutcome &AOutcome,
                                                                const TJoinFinishRequest &ARequest) {
  std::vector<std::unique_ptr<TCueItem>> Items;
  qint64 Position = 0;
  qint64 AudioEnd = 0;
  for (const TJoinSourceResult &S : AOutcome.Sources) {
    Position += S.SilenceFramesBefore;
    if (S.Frames <= 0)
      continue;
    auto Item = std::make_unique<TCueItem>();
    (ARequest.TrackInfo ? ARequest.TrackInfo : TagsOf)(S.Filename, Item->Title, Item->Performer);
    Item->StartFrame = Position;
    Item->PregapFrame = !Items.empty() && Position > AudioEnd ? AudioEnd : -1;
    Item->Length = AOutcome.SampleRate > 0 ? double(S.Frames) / AOutcome.SampleRate : 0;
    Position += S.Frames;
    AudioEnd = Position;
    Items.push_back(std::move(Item));
  }
  return Items;
}

TJoinReport TJoinFinisher::Finish(const TJoinOutcome &AOutcome, const TJoinFinishRequest &ARequest) {
  TJoinReport R;
  R.Target = AOutcome.Target;
  R.ResultWritten = AOutcome.ResultWritten;
  R.ResultError = AOutcome.ResultError;
  R.Cancelled = AOutcome.Cancelled && !AOutcome.ResultWritten;
  R.LateCancel = AOutcome.Cancelled && AOutcome.ResultWritten;
  R.Total = AOutcome.Total();
  R.Joined = AOutcome.Joined();
  for (const TJoinSourceResult &S : AOutcome.Sources)
    if (S.State != TJoinSourceState::jsJoined)
      R.Problems.push_back({S.Filename, S.Reason.isEmpty() ? QStringLiteral("not joined") : S.Reason});
  if (!R.ResultWritten)
    return R;
  const QString Access = ARequest.ResultAccessName.isEmpty() ? AOutcome.Target : ARequest.ResultAccessName;

  if (ARequest.Tag) {
    R.TagsRequested = true;
    if (ARequest.Tagger) {
      R.TagsWritten = ARequest.Tagger(Access, ARequest.Tags, &R.TagError);
    } else {
      std::vector<TSaveErrorItem> Errors;
      R.TagsWritten = TOutputTagging::TagResult(Access, ARequest.Tags, ARequest.TempFolder, &Errors);
      if (!R.TagsWritten)
        R.TagError = Errors.empty() ? QStringLiteral("the file is in use") : Errors.front().ExceptionMessage;
      // The failure report with its call stack goes to the logs folder as well.
      if (!R.TagsWritten && !Errors.empty() && !Errors.front().CallStack.isEmpty())
        if (TSWGlobal *G = TSWGlobal::Instance())
          G->WriteExceptionReport(QStringLiteral("tagexception"), Errors.front().CallStack);
    }
    if (!R.TagsWritten) {
      if (TSWGlobal *G = TSWGlobal::Instance())
        G->AddToLog(QStringLiteral("Could not apply tags to file: %1. Message: %2")
                        .arg(TSWFileNames::Shown(AOutcome.Target), R.TagError));
    }
  }

  if (ARequest.Cue) {
    R.CueRequested = true;
    R.CueFile = TPMKClassHelper::ChangeFileExt(AOutcome.Target, QStringLiteral(".cue"));
    TCueDisc Disc;
    Disc.Performer = ARequest.Tags.Artist;
    Disc.Year = ARequest.Tags.Year;
    Disc.SourceFilename = AOutcome.Target;
    Disc.Genre = ARequest.Tags.Genre;
    Disc.Title = ARequest.Tags.Title;
    R.CueWritten = TCueCreator::WriteCueFile(R.CueFile, Disc, CueTracks(AOutcome, ARequest), AOutcome.SampleRate,
                                             &R.CueError, &R.CueWarning);
  }

  if (ARequest.Analyse) {
    const TAnalyserSettings Settings = TAnalyserSettings::FromGlobal();
    if (!Settings.CanAnalyse(AOutcome.Target)) {
      R.Analysis = TJoinAnalysis::jaNotAnalysed;
      QString Reason = Settings.NotAnalysedReason(AOutcome.Target);
      while (Reason.endsWith(QLatin1Char('.')))
        Reason.chop(1);
      R.AnalysisText = QStringLiteral("The joined file was not analysed: %1.").arg(Reason);
    } else {
      const QList<int> Result = (ARequest.Analysis ? ARequest.Analysis : AnalyseHere)(Access);
      if (Result.isEmpty()) {
        R.Analysis = TJoinAnalysis::jaFailed;
        R.AnalysisText = QStringLiteral("The joined file could not be analysed.");
      } else {
        R.Analysis = Result.first() == 0 ? TJoinAnalysis::jaOK : TJoinAnalysis::jaErrors;
        R.AnalysisText = R.Analysis == TJoinAnalysis::jaOK
                             ? Misc(37, "The joined file was analysed and no errors were found.")
                             : Misc(38, "The analysis found errors in the joined file.");
      }
    }
  }
  return R;
}
