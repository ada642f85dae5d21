#pragma once

#include "JoinListRowUnit.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// One thing to add to the join list: a file, a folder with all its subfolders, or only the files
// directly inside a folder.
struct TJoinListSource {
  enum class TKind : quint8 { skFile, skTree, skFolder };
  QString Path;
  TKind Kind = TKind::skFile;
  QString Filter; // the pattern list for folders ("*.MP3;*.FLAC;")
};

// Turns sources into join list rows away from the user interface thread: the folders are
// scanned, then the files are read on several threads at once. Rows arrive in source order, in
// batches, through RowsReady; Finished follows once. Every signal is emitted on the thread that
// owns the loader, so its receivers may touch widgets and models directly.
class TJoinListLoader : public QObject {
  Q_OBJECT
public:
  explicit TJoinListLoader(QObject *AParent = nullptr);
  ~TJoinListLoader() override; // cancels and waits for the worker

  // False when a load is running already.
  bool Start(std::vector<TJoinListSource> ASources);
  // Stops soon; rows not yet handed over are dropped.
  void Cancel();
  bool IsRunning() const { return FRunning; }
  // Threads that read files (0: one per processor core).
  void SetThreadCount(int ACount) { FThreads = ACount; }
  int ThreadCount() const;

  // The steps of a load, usable on their own (the benchmark calls them). AProgress gets the
  // number of files found so far.
  static QStringList CollectFiles(const std::vector<TJoinListSource> &ASources, const std::atomic<bool> *ACancel,
                                  const std::function<void(qsizetype AFound)> &AProgress = {});
  // Reads AFiles on AThreads threads (the calling one among them) and hands on the rows in file
  // order, in batches; ADone gets the number of files read so far now and then.
  static void ReadRows(const QStringList &AFiles, int AThreads, const std::atomic<bool> *ACancel,
                       const std::function<void(std::vector<TJoinListRow> &&ABatch)> &ADeliver,
                       const std::function<void(qsizetype ADone)> &ADone = {});

Q_SIGNALS:
  // While AScanning, AFound files were found so far; then ADone of ATotal files are read.
  void Progress(bool AScanning, qsizetype AFound, qsizetype ADone, qsizetype ATotal);
  void RowsReady(const std::vector<TJoinListRow> &ARows);
  void Finished(bool ACancelled);

private:
  void Run(std::vector<TJoinListSource> ASources);
  void WorkerEnded();

  std::thread FThread;
  std::atomic<bool> FCancel{false};
  bool FRunning = false;
  int FThreads = 0;
};
