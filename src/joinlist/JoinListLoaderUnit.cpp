#include "JoinListLoaderUnit.h"

#include "RecursiveScanUnit.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace {
// Rows go to the list in batches of this many, or after this long, whichever comes first: the
// list grows visibly without a model update per file.
constexpr qsizetype KBatchRows = 200;
constexpr qint64 KBatchMs = 100;
} // namespace

TJoinListLoader::TJoinListLoader(QObject *AParent) : QObject(AParent) {}

TJoinListLoader::~TJoinListLoader() {
  FCancel = true;
  if (FThread.joinable())
    FThread.join();
}

int TJoinListLoader::ThreadCount() const { return FThreads > 0 ? FThreads : std::max(1, QThread::idealThreadCount()); }

bool TJoinListLoader::Start(std::vector<TJoinListSource> ASources) {
  if (FRunning)
    return false;
  if (FThread.joinable())
    FThread.join();
  FCancel = false;
  FRunning = true;
  FThread = std::thread([this, Sources = std::move(ASources)]() mutable { Run(std::move(Sources)); });
  return true;
}

void TJoinListLoader::Cancel() { FCancel = true; }

void TJoinListLoader::Run(std::vector<TJoinListSource> ASources) {
  // Everything reaches the owner's thread as a queued call on this object: it is dropped when the
  // loader is gone, and the rows of a cancelled load are dropped on arrival.
  const auto Post = [this](std::function<void()> ACall) {
    QMetaObject::invokeMethod(this, std::move(ACall), Qt::QueuedConnection);
  };
  QElapsedTimer Clock;
  Clock.start();
  const QStringList Files = CollectFiles(ASources, &FCancel, [&](qsizetype AFound) {
    if (Clock.elapsed() >= KBatchMs) {
      Clock.restart();
      Post([this, AFound] { Q_EMIT Progress(true, AFound, 0, 0); });
    }
  });
  const qsizetype Total = Files.size();
  Post([this, Total] { Q_EMIT Progress(false, Total, 0, Total); });
  if (!FCancel)
    ReadRows(
        Files, ThreadCount(), &FCancel,
        [&](std::vector<TJoinListRow> &&ABatch) {
          Post([this, Batch = std::move(ABatch)] {
            if (!FCancel)
              Q_EMIT RowsReady(Batch);
          });
        },
        [&](qsizetype ADone) { Post([this, ADone, Total] { Q_EMIT Progress(false, Total, ADone, Total); }); });
  Post([this] { WorkerEnded(); });
}

void TJoinListLoader::WorkerEnded() {
  if (FThread.joinable())
    FThread.join();
  FRunning = false;
  Q_EMIT Finished(FCancel);
}

QStringList TJoinListLoader::CollectFiles(const std::vector<TJoinListSource> &ASources, const std::atomic<bool> *ACancel,
                                          const std::function<void(qsizetype)> &AProgress) {
  QStringList Files;
  TRecursiveScan Scan;
  Scan.SetCancelFlag(ACancel);
  if (AProgress)
    Scan.SetOnProgress([&](qsizetype AFound) { AProgress(Files.size() + AFound); });
  for (const TJoinListSource &S : ASources) {
    if (ACancel && *ACancel)
      break;
    switch (S.Kind) {
    case TJoinListSource::TKind::skFile: Files.append(S.Path); break;
    case TJoinListSource::TKind::skTree:
      Scan.AddDirectories(S.Path, S.Filter);
      Files += Scan.FileList();
      break;
    case TJoinListSource::TKind::skFolder:
      Scan.AddSingleDirectory(S.Path, S.Filter);
      Files += Scan.FileList();
      break;
    }
  }
  return Files;
}

void TJoinListLoader::ReadRows(const QStringList &AFiles, int AThreads, const std::atomic<bool> *ACancel,
                               const std::function<void(std::vector<TJoinListRow> &&)> &ADeliver,
                               const std::function<void(qsizetype)> &ADone) {
  const qsizetype N = AFiles.size();
  if (N == 0)
    return;
  std::vector<TJoinListRow> Rows(size_t(N), TJoinListRow{});
  const auto Ready = std::make_unique<std::atomic<bool>[]>(size_t(N));
  std::atomic<qsizetype> Next{0};
  std::atomic<qsizetype> DoneCount{0};
  const auto Cancelled = [ACancel] { return ACancel && ACancel->load(); };
  // Each thread takes the next file until none is left; a row is written by one thread only and
  // published through its flag.
  const auto ReadOne = [&]() -> bool {
    if (Cancelled())
      return false;
    const qsizetype I = Next++;
    if (I >= N)
      return false;
    Rows[size_t(I)] = TJoinListRowFiller::FillRow(AFiles[I]);
    Ready[size_t(I)].store(true, std::memory_order_release);
    ++DoneCount;
    return true;
  };
  std::vector<std::thread> Helpers;
  for (int T = 1; T < std::min<qsizetype>(AThreads, N); ++T)
    Helpers.emplace_back([&] {
      while (ReadOne()) {
      }
    });

  // This thread reads too, and hands on the rows that are ready in order.
  qsizetype Delivered = 0;
  QElapsedTimer Clock;
  Clock.start();
  const auto Deliver = [&](bool AAll) {
    qsizetype End = Delivered;
    while (End < N && Ready[size_t(End)].load(std::memory_order_acquire))
      ++End;
    if (End == Delivered || (!AAll && End - Delivered < KBatchRows && Clock.elapsed() < KBatchMs))
      return;
    std::vector<TJoinListRow> Batch(std::make_move_iterator(Rows.begin() + Delivered),
                                    std::make_move_iterator(Rows.begin() + End));
    Delivered = End;
    Clock.restart();
    ADeliver(std::move(Batch));
    if (ADone)
      ADone(DoneCount.load());
  };
  while (ReadOne())
    Deliver(false);
  for (std::thread &T : Helpers)
    T.join();
  if (!Cancelled())
    Deliver(true);
}
