#pragma once

#include "CueCreatorUnit.h"
#include "EncodeThreadUnit.h"
#include "PMKChapterUnit.h"
#include "SPWTagInformationUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What the steps after a join are asked to do.
struct TJoinFinishRequest {
  bool Tag = false;
  TSPWTagInformation Tags;
  bool Cue = false;
  bool Analyse = false;
  // Chapters in the result, one per source where the CUE sheet starts it; with
  // KeepSourceChapters a source's own chapters stand in for its one chapter.
  bool Chapters = false;
  bool KeepSourceChapters = false;
  // The chapters a source carries; unset: what its file holds.
  std::function<TPMKChapterList(const QString &ASource)> SourceChapters;
  // Writes the tags; false with the reason. Unset: the output tagging (TOutputTagging).
  std::function<bool(const QString &AFilename, const TSPWTagInformation &ATags, QString *AError)> Tagger;
  // Where the tag caches go; empty: the program's temporary folder.
  QString TempFolder;
  // The result under a name every reader can open (a link, when its own name holds bytes that
  // are not UTF-8); empty: the result's own name.
  QString ResultAccessName;
  // Title and artist of a source for the CUE sheet; unset: what its tags say.
  std::function<void(const QString &ASource, QString &ATitle, QString &AArtist)> TrackInfo;
  // The analysis of the result: one entry, 0 = no problem; none when it could not be analysed.
  // Unset: the analyser, here and now.
  std::function<QList<int>(const QString &AFilename)> Analysis;
};

enum class TJoinAnalysis { jaNotRequested, jaNotAnalysed, jaOK, jaErrors, jaFailed };

// What a join and its steps came to, for the "Join results" window and the command line alike.
struct TJoinReport {
  QString Target;
  bool ResultWritten = false;
  QString ResultError; // why no result was written
  bool Cancelled = false;
  bool LateCancel = false; // asked to cancel after the result was already in place
  int Total = 0;
  int Joined = 0; // sources joined whole
  struct TProblem {
    QString Filename;
    QString Reason;
  };
  std::vector<TProblem> Problems; // sources left out or cut short, in list order
  bool TagsRequested = false;
  bool TagsWritten = false;
  QString TagError;
  bool CueRequested = false;
  bool CueWritten = false;
  QString CueFile;
  QString CueError;
  QString CueWarning;
  bool ChaptersRequested = false;
  bool ChaptersWritten = false;
  int ChapterCount = 0;
  QString ChapterError;
  TJoinAnalysis Analysis = TJoinAnalysis::jaNotRequested;
  QString AnalysisText;

  // 0: everything joined and every step done; 1: a result, but something is missing or
  // damaged; 2: no result.
  int ExitStatus() const;
  // "k of N files joined".
  QString JoinedText() const;
  // One line per source left out or cut short: "<file>: <reason>".
  QStringList ProblemLines() const;
  QString TagText() const;      // empty when the tags were written or not asked for
  QString ChapterText() const;  // empty when the chapters were written or not asked for
  QString NoResultText() const; // why there is no result, for the error box
};

// The steps after a join, in one place for the desktop program and the command line: tags,
// CUE sheet and analysis of the result, and the report of all of it.
class TJoinFinisher {
public:
  TJoinFinisher() = delete;
  static TJoinReport Finish(const TJoinOutcome &AOutcome, const TJoinFinishRequest &ARequest);
  // The CUE sheet's tracks: one per source that is in the result, placed by the sample frames
  // that were written (the silence in front of a track is its pregap).
  static std::vector<std::unique_ptr<TCueItem>> CueTracks(const TJoinOutcome &AOutcome,
                                                          const TJoinFinishRequest &ARequest);
  // The result's chapters: one per CUE track, starting at its INDEX 01 and titled with the
  // source's title or, without one, its file name without extension; the next chapter's start
  // ends it. With KeepSourceChapters a source's own chapters, moved to where it starts.
  static TPMKChapterList ChapterList(const TJoinOutcome &AOutcome, const TJoinFinishRequest &ARequest);
  // Whether the setting "WriteChapters" (0 never, 1 always, 2 M4B only) asks for chapters in
  // ATarget; never for a container that carries none.
  static bool ChaptersWanted(int ASetting, const QString &ATarget);
};
