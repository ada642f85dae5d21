/*
 * run calls Download, which first checks both addresses and the public key, then fetches the
 * signature with a bounded read. It next creates the target file with NewOnly and streams the
 * package into it with a size cap, checks the received length and HTTP status, and finally
 * verifies the signature over the written file. Every network wait runs a local QEventLoop on the
 * download thread, so the replies' signals are handled there. If the result is not OK, run deletes
 * the file, but only if this thread created it. Progress reaches the main thread through
 * ReportProgress, and TDownloadUpdateWaitThread owns a download thread, starting it and waiting
 * for it.
 */
#include "DownloadUpdateUnit.h"

#include "SWGlobalUnit.h"
#include "UpdateCheckUnit.h"
#include "UpdateSignatureUnit.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// This caps each read in the package loop, so large bodies are written in 64 KiB pieces.
constexpr qint64 ChunkSize = 64 * 1024;

QNetworkRequest MakeRequest(const QUrl &AUrl, int ATimeoutMs) {
  QNetworkRequest Request(AUrl);
  Request.setTransferTimeout(ATimeoutMs);
  // This policy follows redirects but refuses one from https to http.
  Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  Request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Splicewell/") + TSWGlobal::VersionText()));
  // The bytes as stored: the announced length is then the length of what we write.
  Request.setRawHeader("Accept-Encoding", "identity");
  return Request;
}

void WaitForReply(QNetworkReply &AReply) {
  // The check comes first because a reply that already finished would not emit finished again, and
  // the loop would never quit.
  if (AReply.isFinished())
    return;
  QEventLoop Loop;
  QObject::connect(&AReply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
  Loop.exec();
}

int HttpStatus(const QNetworkReply &AReply) {
  // This gives 0 when the reply carries no HTTP status, for example after a connection failure.
  return AReply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

TDownloadUpdateResult Failure(TDownloadUpdateStatus AStatus, const QString &ADetail = {}) {
  TDownloadUpdateResult R;
  R.Status = AStatus;
  R.Detail = ADetail;
  return R;
}

} // namespace

TDownloadUpdateSource TDownloadUpdateSource::FromSettings(const TSWGlobal &AGlobal) {
  // MaxBytes and TimeoutMs keep their defaults; only the addresses, proxy and key come from
  // settings.
  TDownloadUpdateSource Source;
  Source.Package = TUpdateService::PackageUrl(AGlobal);
  Source.Signature = TUpdateService::SignatureUrl(AGlobal);
  Source.Proxy = TUpdateService::ProxyFromSettings(AGlobal.Reg());
  Source.PublicKey = AGlobal.Reg().GetString(QStringLiteral("SW_UpdatePublicKey"));
  return Source;
}

TDownloadUpdateThread::TDownloadUpdateThread(const QString &AFilename, const TDownloadUpdateSource &ASource)
    : FFilename(AFilename), FSource(ASource), FMainThreadContext(std::make_unique<QObject>()) {}

// Destroying the object waits for run to end, so the thread never outlives its data.
TDownloadUpdateThread::~TDownloadUpdateThread() { wait(); }

std::unique_ptr<TDownloadUpdateThread> TDownloadUpdateThread::CreateThread(const QString &AFilename,
                                                                           const TDownloadUpdateSource &ASource) {
  return std::unique_ptr<TDownloadUpdateThread>(new TDownloadUpdateThread(AFilename, ASource));
}

void TDownloadUpdateThread::run() {
  FResult = Download();
  // A failure before the file was opened leaves any existing file under that name untouched.
  if (!FResult.Ok() && FCreatedFile)
    QFile::remove(FFilename);
}

void TDownloadUpdateThread::ReportProgress(qint64 ACurrent, qint64 AMax) {
  FCurrent = ACurrent;
  FMax = AMax;
  // The values are stored first, and exchange(true) lets only one queued call be outstanding. If
  // 100 chunks arrive before the main thread runs it, that single call reports the latest numbers.
  if (!FUpdateEvent || FProgressPending.exchange(true))
    return;
  // Queued on an object of the main thread: destroying this thread object drops a call that has
  // not run yet.
  QMetaObject::invokeMethod(
      FMainThreadContext.get(),
      [this] {
        FProgressPending = false;
        FUpdateEvent(TDownloadUpdateEvent{FCurrent, FMax});
      },
      Qt::QueuedConnection);
}

TDownloadUpdateResult TDownloadUpdateThread::Download() {
  using S = TDownloadUpdateStatus;
  // An empty result from SecureUrl counts as not secure, and the rejected address is returned as
  // the detail.
  if (TUpdateService::SecureUrl(FSource.Package.toString()).isEmpty())
    return Failure(S::dusNotSecure, FSource.Package.toDisplayString());
  if (TUpdateService::SecureUrl(FSource.Signature.toString()).isEmpty())
    return Failure(S::dusNotSecure, FSource.Signature.toDisplayString());
  // Nothing is fetched that could not be checked.
  if (!TUpdateSignature::IsValidPublicKey(FSource.PublicKey))
    return Failure(S::dusNoKey);

  QNetworkAccessManager Net;
  Net.setProxy(FSource.Proxy);

  // The signature first: without one the package is not worth fetching.
  QByteArray Signature;
  {
    const std::unique_ptr<QNetworkReply> Reply(Net.get(MakeRequest(FSource.Signature, FSource.TimeoutMs)));
    bool TooLong = false;
    const auto Take = [&] {
      // At most SignatureSize + 1 bytes are ever held, and that one byte over the size is enough
      // to mark the signature as too long.
      Signature += Reply->read(TUpdateSignature::SignatureSize + 1 - Signature.size());
      if (Signature.size() > TUpdateSignature::SignatureSize && !TooLong) {
        TooLong = true;
        Reply->abort();
      }
    };
    QObject::connect(Reply.get(), &QIODevice::readyRead, Reply.get(), Take);
    WaitForReply(*Reply);
    // This is tested before the error, because abort() leaves the reply with a cancellation error
    // that would otherwise read as a network failure.
    if (TooLong)
      return Failure(S::dusBadSignature);
    if (Reply->error() != QNetworkReply::NoError) {
      const int Status = HttpStatus(*Reply);
      // A 404 or 410 means the signature is not there; any other error is a general failure.
      return Failure(Status == 404 || Status == 410 ? S::dusNoSignature : S::dusFailed, Reply->errorString());
    }
    // This drains bytes still buffered when the reply finished, which the readyRead handler may
    // not have taken.
    Take();
    if (TooLong)
      return Failure(S::dusBadSignature);
    if (Signature.isEmpty())
      return Failure(S::dusNoSignature);
  }

  QFile File(FFilename);
  // NewOnly: a file planted under this name is never written through.
  if (!File.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return Failure(S::dusNotSaved, File.errorString());
  // This is set only after the open succeeded, so run never deletes a file this thread did not
  // create.
  FCreatedFile = true;
  TDownloadUpdateResult R;
  const std::unique_ptr<QNetworkReply> Reply(Net.get(MakeRequest(FSource.Package, FSource.TimeoutMs)));
  bool TooLarge = false;
  bool WriteFailed = false;
  QObject::connect(Reply.get(), &QNetworkReply::metaDataChanged, Reply.get(), [&] {
    const QVariant Length = Reply->header(QNetworkRequest::ContentLengthHeader);
    R.Expected = Length.isValid() ? Length.toLongLong() : -1;
    // With the default limit of 512 MiB, an announced 600 MiB aborts before any body byte is
    // written.
    if (R.Expected > FSource.MaxBytes) {
      TooLarge = true;
      Reply->abort();
      return;
    }
    ReportProgress(R.Received, std::max<qint64>(R.Expected, 0));
  });
  const auto Take = [&] {
    while (!TooLarge && !WriteFailed && Reply->bytesAvailable() > 0) {
      const QByteArray Chunk = Reply->read(ChunkSize);
      // The limit is checked before writing, so the file never holds more than MaxBytes bytes.
      if (R.Received + Chunk.size() > FSource.MaxBytes) {
        TooLarge = true;
        Reply->abort();
      } else if (File.write(Chunk) != Chunk.size()) {
        WriteFailed = true;
        Reply->abort();
      } else {
        R.Received += Chunk.size();
      }
    }
    ReportProgress(R.Received, std::max<qint64>(R.Expected, 0));
  };
  QObject::connect(Reply.get(), &QIODevice::readyRead, Reply.get(), Take);
  WaitForReply(*Reply);
  // This is a final drain after finished, for data that arrived without a handled readyRead.
  Take();
  if (!File.flush())
    WriteFailed = true;
  File.close();

  // The order sets which status wins: too large, then not saved, then a length mismatch, then an
  // HTTP failure, then the signature.
  if (TooLarge)
    return Failure(S::dusTooLarge, QString::number(FSource.MaxBytes));
  if (WriteFailed)
    return Failure(S::dusNotSaved, File.errorString());
  // For example, 1000 bytes announced and 600 received after a timeout gives dusIncomplete with
  // the network error as detail.
  if (R.Expected >= 0 && R.Received != R.Expected) {
    R.Status = S::dusIncomplete;
    R.Detail = Reply->error() != QNetworkReply::NoError ? Reply->errorString() : QString();
    return R;
  }
  // Without an announced length, only the error and the status decide; any status other than 200,
  // such as 206, fails.
  if (Reply->error() != QNetworkReply::NoError || HttpStatus(*Reply) != 200) {
    R.Status = S::dusFailed;
    R.Detail = Reply->error() != QNetworkReply::NoError
                   ? Reply->errorString()
                   : QStringLiteral("HTTP status ") + QString::number(HttpStatus(*Reply));
    return R;
  }
  // The signature is checked against the bytes on disk after the file was closed, not against the
  // data in memory.
  switch (TUpdateSignature::VerifyFile(FFilename, Signature, FSource.PublicKey)) {
  case TSignatureCheck::scGood: R.Status = S::dusOK; break;
  case TSignatureCheck::scBadKey: R.Status = S::dusNoKey; break;
  case TSignatureCheck::scBadSignature: R.Status = S::dusBadSignature; break;
  case TSignatureCheck::scUnreadable: R.Status = S::dusNotSaved; break;
  }
  return R;
}

TDownloadUpdateWaitThread::~TDownloadUpdateWaitThread() { wait(); }

std::unique_ptr<TDownloadUpdateWaitThread>
TDownloadUpdateWaitThread::CreateThread(const QString &AFilename, TDownloadUpdateThread::TUpdateEvent AUpdateEvent,
                                        const TDownloadUpdateSource &ASource) {
  // The constructors are private, so instances come only from these factories, each owning its
  // download thread.
  std::unique_ptr<TDownloadUpdateWaitThread> Wait(new TDownloadUpdateWaitThread);
  Wait->FDownloadUpdateThread = TDownloadUpdateThread::CreateThread(AFilename, ASource);
  Wait->FDownloadUpdateThread->SetUpdateEvent(std::move(AUpdateEvent));
  return Wait;
}

void TDownloadUpdateWaitThread::run() {
  // This blocks the wait thread until the download ends, so its own finished() arrives only after
  // the result is set.
  FDownloadUpdateThread->start();
  FDownloadUpdateThread->wait();
}
