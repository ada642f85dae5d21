/*
 * Turns the outcome of a join into a TJoinReport and, only when the result file exists, runs the
 * requested follow-up steps on it: tags, chapters, a CUE sheet and an analysis, each recording
 * success or its error in the report. CueTracks places each source on the result's timeline by the
 * sample frames written, and ChapterList builds on those tracks. Each step can use a function
 * supplied in the request (Tagger, TrackInfo, SourceChapters, Analysis), and falls back to the
 * local helpers or library calls when that function is unset. ExitStatus and the text methods read
 * the flags that Finish sets.
 */
#include "JoinFinisherUnit.h"

#include "CueCreatorUnit.h"
#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileChaptersUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"
#include "ThrededTagUpdateManagerUnit.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Uses the translated misc string at AIndex, but falls back to AFallback when there is no global
// instance, the text is empty, or the translation reports a missing category.
QString Misc(int AIndex, const char *AFallback) {
  const TSWGlobal *G = TSWGlobal::Instance();
  const QString Text = G ? G->TM().MiscString(AIndex) : QString();
  return Text.isEmpty() || Text.startsWith(QLatin1String("Missing category")) ? QString::fromUtf8(AFallback) : Text;
}

// Fills the "%d" and "%s" places of a translated text in order.
QString Fill(const QString &AText, const QStringList &AValues) {
  // Matches printf-style places such as "%d", "%5s" or "%-3u"; each is replaced by the next value
  // in turn, and a place with no value left becomes empty. For example, "%d of %d files joined"
  // with {3, 5} gives "3 of 5 files joined".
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

// Follows the request's Analysis contract: {0} for a good rating, {1} for any other rating, and an
// empty list when the analyser throws.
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
  // When the source is not a file or cannot be loaded, ATitle and AArtist are left as the caller
  // passed them.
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

// An analysis that was not requested or not possible does not count against the result. For
// example, a written result with 4 of 5 sources joined gives 1.
int TJoinReport::ExitStatus() const {
  if (!ResultWritten)
    return 2;
  const bool Missing = Joined < Total || (TagsRequested && !TagsWritten) || (CueRequested && !CueWritten) ||
                       (ChaptersRequested && !ChaptersWritten) || Analysis == TJoinAnalysis::jaErrors ||
                       Analysis == TJoinAnalysis::jaFailed;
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

QString TJoinReport::ChapterText() const {
  return ChaptersRequested && !ChaptersWritten ? QStringLiteral("The chapters were not written: ") + ChapterError
                                               : QString();
}

QString TJoinReport::NoResultText() const {
  return QStringLiteral("%1 was not written. %2").arg(TSWFileNames::Shown(Target), ResultError);
}

// Position counts frames in the result's timeline, and AudioEnd is where the last placed track's
// audio ended.
std::vector<std::unique_ptr<TCueItem>> TJoinFinisher::CueTracks(const TJoinOutcome &AOutcome,
                                                                const TJoinFinishRequest &ARequest) {
  std::vector<std::unique_ptr<TCueItem>> Items;
  qint64 Position = 0;
  qint64 AudioEnd = 0;
  for (const TJoinSourceResult &S : AOutcome.Sources) {
    // Silence in front of a source is added even when that source has no frames, so the gap still
    // shifts every later track.
    Position += S.SilenceFramesBefore;
    if (S.Frames <= 0)
      continue;
    auto Item = std::make_unique<TCueItem>();
    (ARequest.TrackInfo ? ARequest.TrackInfo : TagsOf)(S.Filename, Item->Title, Item->Performer);
    Item->StartFrame = Position;
    // The silence between two tracks becomes the later track's pregap. For example, if track 1
    // ends at frame 44100 and 22050 silent frames follow, track 2 starts at 66150 with pregap
    // 44100. The first track, or a track with no gap before it, gets -1.
    Item->PregapFrame = !Items.empty() && Position > AudioEnd ? AudioEnd : -1;
    // The length is in seconds, and it is 0 when the sample rate is unknown.
    Item->Length = AOutcome.SampleRate > 0 ? double(S.Frames) / AOutcome.SampleRate : 0;
    Item->Filename = S.Filename;
    Item->Frames = S.Frames;
    Position += S.Frames;
    AudioEnd = Position;
    Items.push_back(std::move(Item));
  }
  return Items;
}

TPMKChapterList TJoinFinisher::ChapterList(const TJoinOutcome &AOutcome, const TJoinFinishRequest &ARequest) {
  const int Rate = AOutcome.SampleRate;
  TPMKChapterList Result;
  qint64 ResultEnd = 0;
  // Builds the CUE tracks afresh, so TrackInfo (or TagsOf) is called again for each source.
  for (const auto &Item : CueTracks(AOutcome, ARequest)) {
    const qint64 Start = TPMKChapter::FromFrames(Item->StartFrame, Rate);
    const qint64 End = TPMKChapter::FromFrames(Item->StartFrame + Item->Frames, Rate);
    // The last track's end bounds the final chapter once the ends are rewritten below.
    ResultEnd = End;
    QString Title = Item->Title;
    if (Title.trimmed().isEmpty())
      Title = QFileInfo(Item->Filename).completeBaseName();
    TPMKChapterList Own;
    if (ARequest.KeepSourceChapters)
      Own = ARequest.SourceChapters ? ARequest.SourceChapters(Item->Filename)
                                    : TPMKAudioFileChapters::Read(Item->Filename);
    // A source's chapters past what went into the result (it was cut short) are left out.
    std::erase_if(Own, [&](const TPMKChapter &C) { return C.Start < 0 || Start + C.Start >= End; });
    // The source gets its own whole-track chapter unless its first kept chapter starts at 0, so
    // audio before its first chapter is still covered.
    if (Own.empty() || Own.front().Start > 0)
      Result.push_back({Start, End, Title});
    for (const TPMKChapter &C : Own)
      Result.push_back({Start + C.Start, std::min(End, Start + C.End), C.Title});
  }
  // Each chapter ends where the next begins; the last with the result's audio.
  for (size_t I = 0; I < Result.size(); ++I)
    Result[I].End = I + 1 < Result.size() ? Result[I + 1].Start : std::max(ResultEnd, Result[I].Start);
  return Result;
}

// Any setting other than 1 or 2 yields false. For example, setting 2 gives true for "book.M4B"
// when chapters can be carried, and false for "song.mp3".
bool TJoinFinisher::ChaptersWanted(int ASetting, const QString &ATarget) {
  if (!TPMKAudioFileChapters::CanCarry(ATarget))
    return false;
  return ASetting == 1 || (ASetting == 2 && ATarget.endsWith(QLatin1String(".m4b"), Qt::CaseInsensitive));
}

TJoinReport TJoinFinisher::Finish(const TJoinOutcome &AOutcome, const TJoinFinishRequest &ARequest) {
  TJoinReport R;
  R.Target = AOutcome.Target;
  R.ResultWritten = AOutcome.ResultWritten;
  R.ResultError = AOutcome.ResultError;
  // Cancelled and LateCancel are mutually exclusive: a cancel counts as late only when the result
  // was written anyway.
  R.Cancelled = AOutcome.Cancelled && !AOutcome.ResultWritten;
  R.LateCancel = AOutcome.Cancelled && AOutcome.ResultWritten;
  R.Total = AOutcome.Total();
  R.Joined = AOutcome.Joined();
  for (const TJoinSourceResult &S : AOutcome.Sources)
    if (S.State != TJoinSourceState::jsJoined)
      R.Problems.push_back({S.Filename, S.Reason.isEmpty() ? QStringLiteral("not joined") : S.Reason});
  // With no result, no step runs and every "requested" flag stays false, so ExitStatus returns 2.
  if (!R.ResultWritten)
    return R;
  // Writing and analysing use the access name; messages and the CUE file name still use Target.
  const QString Access = ARequest.ResultAccessName.isEmpty() ? AOutcome.Target : ARequest.ResultAccessName;

  if (ARequest.Tag) {
    R.TagsRequested = true;
    if (ARequest.Tagger) {
      R.TagsWritten = ARequest.Tagger(Access, ARequest.Tags, &R.TagError);
    } else {
      std::vector<TSaveErrorItem> Errors;
      R.TagsWritten = TOutputTagging::TagResult(Access, ARequest.Tags, ARequest.TempFolder, &Errors);
      // An empty error list from the tagger is reported as the file being in use.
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

  if (ARequest.Chapters) {
    R.ChaptersRequested = true;
    // For a container without chapter support, no chapter list is built, so ChapterCount stays 0.
    if (!TPMKAudioFileChapters::CanCarry(AOutcome.Target)) {
      R.ChapterError = QStringLiteral("this type of file carries no chapters");
    } else {
      const TPMKChapterList Chapters = ChapterList(AOutcome, ARequest);
      R.ChapterCount = int(Chapters.size());
      // Chapter timing comes from CueTracks, so the chapters line up with the CUE sheet's tracks.
      R.ChaptersWritten = TPMKAudioFileChapters::Write(Access, Chapters, &R.ChapterError);
    }
    if (!R.ChaptersWritten)
      if (TSWGlobal *G = TSWGlobal::Instance())
        G->AddToLog(QStringLiteral("Could not write chapters to file: %1. Message: %2")
                        .arg(TSWFileNames::Shown(AOutcome.Target), R.ChapterError));
  }

  if (ARequest.Cue) {
    R.CueRequested = true;
    // The CUE file sits next to the result, for example "joined.mp3" becomes "joined.cue".
    R.CueFile = TPMKClassHelper::ChangeFileExt(AOutcome.Target, QStringLiteral(".cue"));
    TCueDisc Disc;
    Disc.Performer = ARequest.Tags.Artist;
    Disc.Year = ARequest.Tags.Year;
    Disc.SourceFilename = AOutcome.Target;
    Disc.Genre = ARequest.Tags.Genre;
    Disc.Title = ARequest.Tags.Title;
    // The sample rate passed here is the same one CueTracks used to turn frames into seconds.
    R.CueWritten = TCueCreator::WriteCueFile(R.CueFile, Disc, CueTracks(AOutcome, ARequest), AOutcome.SampleRate,
                                             &R.CueError, &R.CueWarning);
  }

  if (ARequest.Analyse) {
    const TAnalyserSettings Settings = TAnalyserSettings::FromGlobal();
    if (!Settings.CanAnalyse(AOutcome.Target)) {
      R.Analysis = TJoinAnalysis::jaNotAnalysed;
      // Trailing dots are removed so the sentence built below ends with exactly one, for example
      // "too short." becomes "...not analysed: too short.".
      QString Reason = Settings.NotAnalysedReason(AOutcome.Target);
      while (Reason.endsWith(QLatin1Char('.')))
        Reason.chop(1);
      R.AnalysisText = QStringLiteral("The joined file was not analysed: %1.").arg(Reason);
    } else {
      // Only the first entry is read: 0 means no errors, and any other value means errors were
      // found.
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
