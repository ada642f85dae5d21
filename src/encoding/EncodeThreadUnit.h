// The join pipeline: the worker that decodes the sources into one encoder, and its waiting thread.
#pragma once

#include "EncoderUnitTypesUnit.h"
#include "ToolFileListUnit.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDecodeStream;
class TAudioEncoder;
class TWMAWriter;
class TSWCacheFolder;

// What became of one source of a join.
enum class TJoinSourceState {
  jsNotReached, // the join ended before it (cancelled, or the encoder stopped)
  jsJoined,     // whole
  jsCutShort,   // its first part only: decoding stopped before its end
  jsLeftOut     // nothing of it
};

struct TJoinSourceResult {
  QString Filename; // as listed
  TJoinSourceState State = TJoinSourceState::jsNotReached;
  QString Reason; // why it was left out or cut short, for the user
  // Sample frames in the result (at the result's rate): the silence written in front of this
  // source, then its own audio. ExpectedFrames: its length, measured when it was opened.
  qint64 SilenceFramesBefore = 0;
  qint64 Frames = 0;
  qint64 ExpectedFrames = 0;
};

// Everything the steps after a join need to know about it.
struct TJoinOutcome {
  QString Target; // the result's name as chosen
  bool ResultWritten = false;
  QString ResultError; // why no result was written
  bool Cancelled = false;
  int SampleRate = 0; // of the result
  int Channels = 0;
  std::vector<TJoinSourceResult> Sources;

  int Total() const { return int(Sources.size()); }
  int Joined() const; // sources joined whole into a result that was written
};

// The join worker: decodes every source of its own copy of the work list into one running
// encoder, writes silence between the sources that are in the result, runs the replay-gain
// tool and puts the result in place of the chosen name, only when it is complete. Everything
// it writes on the way lives in one working folder of its own (TSWCacheFolder). Reports
// progress through its thread method, on the worker thread; the caller blocks there until the
// report has been shown.
class TEncodeThread : public QThread {
  Q_OBJECT
public:
  using TThreadMethod = std::function<void()>;

  // Copies AParams and its work list. The temporary folder and the encoders folder come from
  // the global context when one exists (see SetTempPath / SetEncodersFolder).
  explicit TEncodeThread(const TEncodeParams &AParams);
  ~TEncodeThread() override; // asks to terminate and waits

  void Pause();
  void Unpause();
  bool IsPaused() const;
  // Asks the worker to stop after the current block; ends the encoder process at once so no
  // process keeps writing into the working folder. Safe from any thread.
  void Terminate();
  bool Terminating() const { return FTerminated.load(); }

  void SetThreadMethod(TThreadMethod AMethod) { FThreadMethod = std::move(AMethod); }
  void SetCompletedFiles(QStringList *AList) { FCompletedFiles = AList; }
  void SetTempPath(const QString &APath) { FTempPath = APath; }
  void SetEncodersFolder(const QString &AFolder) { FEncodersFolder = AFolder; }
  void GetEncodedFileNames(QStringList &AList) const;

  // Progress state; read inside the thread method or after the thread has ended.
  TEncoderOperation EncoderOperation() const { return FEncoderOperation; }
  int CurrentFile() const { return FCurrentFile; }
  QString Length() const { return FLength; }
  quint8 Percent() const { return FPercent; }
  QString CurrentPosition() const { return FCurrentPosition; }
  bool IsTrackGain() const { return FIsTrackGain; }
  int ActiveSplitFile() const { return FActiveSplitFile; }
  QString LocalFolder() const;

  // Results; read after the thread has ended.
  const QStringList &ErrorList() const { return FErrorList; }
  const std::vector<std::unique_ptr<TEncoderErrorItem>> &ErrorFileList() const { return FErrorFileList; }
  const TToolFileList &FileList() const { return *FFileList; }
  const QStringList &Log() const { return FLog; }
  // The joined file reached JoinedFilename, complete.
  bool ResultWritten() const { return FOutcome.ResultWritten; }
  const TJoinOutcome &Outcome() const { return FOutcome; }

  // The one rule for a join's output name, checked before anything is encoded: absent or a
  // regular file (links followed), and none of the sources (the same file, however spelt).
  static bool CheckTarget(const QString &ATarget, const QStringList &ASources, QString *AError);
  // The sources a join to AMode leaves out without ConvertSources, as "<file>: <rate> Hz,
  // <n> channel(s); the result has ...", against the first source that can be read.
  static QStringList FormatMismatches(TEncoderMode AMode, const QStringList &ASources);
  // Empty when ASources can be joined by AMode, a stream-copy format, with ASilenceSeconds
  // between them; otherwise why not, naming the file that differs and how.
  static QString CheckStreamCopy(TEncoderMode AMode, const QStringList &ASources, int ASilenceSeconds);

  static constexpr qint64 DecodeBlockSize = 20000;

protected:
  void run() override;

private:
  void Execute();
  // The join of the stream-copy formats: the sources' frames copied, nothing encoded.
  // The sources of a join without re-encoding, in order; false, with the result's error set,
  // when they cannot be joined so.
  bool StreamCopySources(QStringList &ASources);
  void ExecuteFrameCopy();
  void ExecuteAACCopy();
  void WaitWhilePaused();
  void DoProgress();
  // A copy join's progress, ADone of the current source: reported when the percentage moves,
  // at most every 40 ms (each report waits until the window or the command line has shown it);
  // false once the join is cancelled.
  bool CopyProgress(double ADone);
  void EncodeFile();
  bool StartEncoder();
  void AddErrorItem(const QString &AMessage);
  void AddErrorLine(const QString &AFormat, const QString &AItemText);
  // The current source is left out or cut short for AReason; one failure line names it.
  void SourceFailed(TJoinSourceState AState, const QString &AReason);
  // The encoder stopped or failed: nothing more can be joined, and there is no result.
  void EncoderFailed(const QString &AReason);
  bool WriteSilence(qint64 AFrames, int ARate, int AChannels);
  void ApplyReplayGain();
  bool RunTool(const QString &ACommandLine, const QString &AFile, bool AShow);
  bool CommitResult();
  bool StopEncoder(bool AKill);
  void AddToLog(const QString &AText);

  QString FJoinedFilename;
  QString FOrgSourceName;
  int FActiveIndex = 0;
  std::vector<std::unique_ptr<TEncoderErrorItem>> FErrorFileList;
  int FActiveSplitFile = 0;
  QStringList *FCompletedFiles = nullptr; // borrowed
  std::unique_ptr<TToolFileList> FFileList;
  std::unique_ptr<TDecodeStream> FChan;
  qint64 FPos = 0;
  QString FSourceFile;
  QString FEncoderString;
  TEncodeParams FEncodeParams;
  bool FIsTrackGain = false;
  QStringList FErrorList;
  QString FLength;
  QString FCurrentPosition;
  TThreadMethod FThreadMethod;
  quint8 FPercent = 0;
  int FReportedPercent = -1; // what CopyProgress last reported
  QElapsedTimer FReportClock;
  int FCurrentFile = 0;
  TEncoderOperation FEncoderOperation = TEncoderOperation::eoUndefined;
  QStringList FLog;
  QString FEncodedFileName;
  QString FLocalFolder;

  // The running encoder: a command line, the WAVE or AAC writer, or the WMA writer.
  std::unique_ptr<TAudioEncoder> FEncoder;
  std::unique_ptr<TWMAWriter> FWMAWriter;
  mutable QMutex FEncoderLock; // guards the two above against Terminate from another thread
  QString FTempPath;
  QString FEncodersFolder;
  int FWMAInputRate = 0;
  int FWMAInputChannels = 2;
  QString FStartError;  // why the encoder could not be started
  QString FEncoderName; // the encoder program, for messages
  bool FEncoderBroken = false;
  bool FSilencePending = false;
  TJoinOutcome FOutcome;
  std::unique_ptr<TSWCacheFolder> FWorkFolder;

  // The pause gate belongs to this pipeline alone.
  mutable QMutex FPauseLock;
  QWaitCondition FPauseChanged;
  bool FIsPaused = false;
  std::atomic<bool> FTerminated{false};
};

// Starts and watches one worker and hands its progress to the thread that created this object
// (the caller's thread, which must run an event loop): each report runs the thread method
// there while the worker waits. The end callback runs there once the worker has ended.
class TEncodeWaitThread : public QThread {
  Q_OBJECT
public:
  using TThreadMethod = std::function<void()>;

  explicit TEncodeWaitThread(const TEncodeParams &AParams);
  ~TEncodeWaitThread() override; // terminates a running worker and waits for it

  void SetThreadMethod(TThreadMethod AMethod) { FThreadMethod = std::move(AMethod); }
  void SetOnDone(TThreadMethod AMethod) { FOnDone = std::move(AMethod); }
  // The worker, for settings made before the start.
  TEncodeThread &EncodeThread() { return *FEncodeThread; }

  void PauseThread();
  void UnpauseThread();
  void TerminateThread();
  bool Terminated() const { return FAbandoned.load(); }

  // Copies of the worker's progress state, valid inside the thread method.
  TEncoderOperation EncoderOperation() const;
  int CurrentFile() const;
  QString Length() const;
  quint8 Percent() const;
  QString CurrentPosition() const;
  bool IsTrackGain() const;
  int ActiveSplitFile() const;
  // The worker's working folder, copied when the run was cancelled.
  QString LocalFolder() const;

  // Results, valid in the end callback and afterwards.
  const QStringList &ErrorList() const { return FErrorList; }
  const std::vector<std::unique_ptr<TEncoderErrorItem>> &ErrorFileList() const { return FErrorFileList; }
  const QStringList &CompletedFiles() const { return FCompletedFiles; }
  const TToolFileList &ResultList() const { return *FResultList; }
  const QStringList &DestList() const { return FDestList; }
  bool ResultWritten() const { return FOutcome.ResultWritten; }
  const TJoinOutcome &Outcome() const { return FOutcome; }

protected:
  void run() override;

private:
  void OnInternalThreadUpdate(); // worker thread
  void OnInternalThreadDone();   // this thread, after the worker has ended

  QStringList FErrorList;
  std::unique_ptr<TEncodeThread> FEncodeThread;
  TThreadMethod FThreadMethod;
  TThreadMethod FOnDone;
  std::vector<std::unique_ptr<TEncoderErrorItem>> FErrorFileList;
  QStringList FCompletedFiles;
  std::unique_ptr<TToolFileList> FResultList;
  QStringList FDestList;
  mutable QMutex FCopyLock; // the progress copies below
  int FCurrentFile = 0;
  QString FLength;
  quint8 FPercent = 0;
  QString FCurrentPosition;
  TEncoderOperation FEncoderOperation = TEncoderOperation::eoUndefined;
  bool FIsTrackGain = false;
  int FActiveSplitFile = 0;
  QString FLocalFolder;
  TJoinOutcome FOutcome;
  std::atomic<bool> FAbandoned{false}; // cancelled or being destroyed: no more reports
};
