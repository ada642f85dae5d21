#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class TSWGlobal;

// Progress of a download: bytes received so far and bytes announced (0 while unknown).
struct TDownloadUpdateEvent {
  qint64 Current = 0;
  qint64 Max = 0;
};

enum class TDownloadUpdateStatus {
  dusOK,           // downloaded completely, signature good
  dusNotSecure,    // an address that is not https
  dusFailed,       // no connection, a server error, a timeout
  dusIncomplete,   // fewer or more bytes than announced
  dusTooLarge,     // more than the program accepts
  dusNoSignature,  // no signature beside the package
  dusBadSignature, // a signature that does not fit the package and the key
  dusNoKey,        // no usable public key configured
  dusNotSaved,     // the package could not be written
};

struct TDownloadUpdateResult {
  TDownloadUpdateStatus Status = TDownloadUpdateStatus::dusFailed;
  QString Detail;      // the network or file error, for the user and the log
  qint64 Received = 0; // package bytes received
  qint64 Expected = -1; // package bytes announced by the server, -1 when it did not say
  bool Ok() const { return Status == TDownloadUpdateStatus::dusOK; }
};

// Where the update comes from and what it is checked against.
struct TDownloadUpdateSource {
  static constexpr qint64 DefaultMaxBytes = 512ll * 1024 * 1024;
  static constexpr int DefaultTimeoutMs = 60000;

  QUrl Package;
  QUrl Signature;
  QNetworkProxy Proxy{QNetworkProxy::NoProxy};
  QString PublicKey; // "SW_UpdatePublicKey"
  qint64 MaxBytes = DefaultMaxBytes;
  int TimeoutMs = DefaultTimeoutMs; // without a byte arriving

  static TDownloadUpdateSource FromSettings(const TSWGlobal &AGlobal);
};

// Downloads the package into FFilename (which must not exist yet), fetches its signature and
// checks it. Whatever fails, the file is deleted before the thread ends: a package that was not
// verified never stays on disk. A file already there is left alone and counts as a failure.
class TDownloadUpdateThread : public QThread {
  Q_OBJECT
public:
  // Runs on the thread that created this object (the main thread), never on the download thread.
  using TUpdateEvent = std::function<void(const TDownloadUpdateEvent &AEvent)>;

  static std::unique_ptr<TDownloadUpdateThread> CreateThread(const QString &AFilename,
                                                             const TDownloadUpdateSource &ASource);
  ~TDownloadUpdateThread() override;

  void SetUpdateEvent(TUpdateEvent AEvent) { FUpdateEvent = std::move(AEvent); }
  const QString &Filename() const { return FFilename; }
  // Valid once the thread has finished.
  const TDownloadUpdateResult &Result() const { return FResult; }

protected:
  void run() override;

private:
  TDownloadUpdateThread(const QString &AFilename, const TDownloadUpdateSource &ASource);
  TDownloadUpdateResult Download();
  void ReportProgress(qint64 ACurrent, qint64 AMax);

  QString FFilename;
  TDownloadUpdateSource FSource;
  TUpdateEvent FUpdateEvent;
  TDownloadUpdateResult FResult;
  bool FCreatedFile = false; // only a file this thread created is deleted
  // The latest progress; the main thread takes it when it gets round to it, so a slow window
  // never holds up the download and a closed one is never waited for.
  std::atomic<qint64> FCurrent{0};
  std::atomic<qint64> FMax{0};
  std::atomic<bool> FProgressPending{false};
  std::unique_ptr<QObject> FMainThreadContext;
};

// Starts the download thread and waits for it without limit, so that the main thread can run a
// modal progress window and close it when this thread's finished() arrives.
class TDownloadUpdateWaitThread : public QThread {
  Q_OBJECT
public:
  static std::unique_ptr<TDownloadUpdateWaitThread> CreateThread(const QString &AFilename,
                                                                 TDownloadUpdateThread::TUpdateEvent AUpdateEvent,
                                                                 const TDownloadUpdateSource &ASource);
  ~TDownloadUpdateWaitThread() override;
  const TDownloadUpdateThread &DownloadThread() const { return *FDownloadUpdateThread; }

protected:
  void run() override;

private:
  TDownloadUpdateWaitThread() = default;
  std::unique_ptr<TDownloadUpdateThread> FDownloadUpdateThread;
};
