#pragma once

#include "M2DataTypesUnit.h"
#include "MPEGAnalyserHelperClassUnit.h"

#include <QString>
#include <QStringList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TMPEGCheckerObject;

// What the analyser keeps per file.
struct TMPEGNode {
  TQualityRating Quality = TQualityRating::qrNotScanned;
  QString Filename;
  QString Report;
  bool IllegalStartData = false;
  bool CBRButVBR = false;
  quint32 SyncErrors = 0;
  bool BadLastFrame = false;
  int BRCIndex = -1;
  bool BadAPICTags = false;
  quint64 StartOffset = 0;
  quint32 Bitrate = 0;
  bool NullFile = false;
  bool BadAPE = false;
  bool BrokenXINGHeader = false;
  bool IsVBRButNotDetected = false;
  quint64 FileSize = 0;
  bool VBRFile = false;
  bool FLACHasID3v2 = false;
  QString FLACError;
  QString FLACState;
  bool HasFLACError = false;
  QString Verdict; // the verdict text the rating came from
  // Damage beyond sync errors (see TMPEGFinding) and what a repair needs to know of it.
  bool Truncated = false; // fewer frames than the VBR header says, or the last frame cut short
  quint32 DamagedStretches = 0;
  bool TrailingJunk = false;
  bool VBRCountMismatch = false;
  bool BadLyrics3 = false;
  QStringList Findings;
};

struct TMPEGAnalyzeItem {
  TMPEGNode Item;
};

using TBitrateList = std::vector<std::unique_ptr<TBitrateItem>>;
using TAnalyzeResultList = std::vector<std::unique_ptr<TMPEGAnalyzeItem>>;

// What the analyser makes of a file, by its name: MPEG audio is checked frame by frame, FLAC by
// the FLAC tester when there is one; nothing else is analysed.
enum class TAnalysable { anMPEG, anFLAC, anNoFLACTester, anOtherFormat };

// The analyser's view of the verdict texts "MPEGA" 2 to 5 and of the FLAC encoder.
struct TAnalyserSettings {
  QStringList Verdicts; // good, medium, poor, bad
  QString FLACPath;     // empty: FLAC files are not examined
  static TAnalyserSettings FromGlobal();
  TQualityRating RatingOf(const QString &AVerdict) const;
  // The one rule for whether a file can be analysed; every caller asks here.
  TAnalysable Analysable(const QString &AFilename) const;
  bool CanAnalyse(const QString &AFilename) const;
  bool HasFLACTester() const;
  // Why a file is not analysed; empty when it is.
  QString NotAnalysedReason(const QString &AFilename) const;
};

// Analyses one file after the other; progress reaches the main thread through ThreadMethod.
class TMP3AnalyzeThread : public QThread {
  Q_OBJECT
public:
  TMP3AnalyzeThread(const QStringList &AFileList, TBitrateList *ABitrateList, TAnalyzeResultList *AResultList,
                    const TAnalyserSettings &ASettings, QObject *AParent = nullptr);
  ~TMP3AnalyzeThread() override;

  int Iterator() const { return FIterator; }
  QString ActiveFilename() const;
  // Runs on the main thread, blocking the worker, before each file; may be empty.
  std::function<void()> ThreadMethod;
  void RequestStop() { FStop = true; }
  bool StopRequested() const { return FStop; }

  // One file: the result item; appends the file's histogram to ABitrateList for MPEG files.
  static std::unique_ptr<TMPEGAnalyzeItem> AnalyseFile(TMPEGCheckerObject &AChecker, const QString &AFilename,
                                                       const TAnalyserSettings &ASettings,
                                                       TBitrateList &ABitrateList);

protected:
  void run() override;

private:
  QStringList FFileList;
  TBitrateList *FBitrateList;
  TAnalyzeResultList *FResultList;
  TAnalyserSettings FSettings;
  std::unique_ptr<TMPEGCheckerObject> FChecker;
  std::atomic<int> FIterator{0};
  std::atomic<bool> FStop{false};
  QString FActiveFilename;
  mutable QMutex FLock;
};

// Starts the worker and waits for it, so that the main thread only sees one end.
class TMP3AnalyzeWaitThread : public QThread {
  Q_OBJECT
public:
  TMP3AnalyzeWaitThread(const QStringList &AFileList, TBitrateList *ABitrateList, TAnalyzeResultList *AResultList,
                        const TAnalyserSettings &ASettings, QObject *AParent = nullptr);
  ~TMP3AnalyzeWaitThread() override;

  void TerminateThread();
  int Iterator() const { return FWorker->Iterator(); }
  int IteratorMax() const { return FIteratorMax; }
  QString ActiveFilename() const { return FWorker->ActiveFilename(); }
  std::function<void()> ThreadMethod;

protected:
  void run() override;

private:
  std::unique_ptr<TMP3AnalyzeThread> FWorker;
  int FIteratorMax = 0;
};
