#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QThread>

// A certificate authority made for one test run, and a server certificate it signed for
// "localhost" and 127.0.0.1. Valid from yesterday to tomorrow, trusted only where a test says so.
struct TTestTls {
  QSslCertificate Ca;
  QSslCertificate ServerCertificate;
  QSslKey ServerKey;
  static const TTestTls &Instance();
  // Adds (or removes) the test CA to Qt's default TLS configuration, which every request uses.
  static void TrustTestCa(bool ATrust);
};

// An Ed25519 key pair made by the test; signs as the maker signs update packages.
class TTestSigner {
public:
  TTestSigner();
  ~TTestSigner();
  TTestSigner(const TTestSigner &) = delete;
  TTestSigner &operator=(const TTestSigner &) = delete;
  QString PublicKey() const { return FPublicKey; } // raw key bytes in base64
  QByteArray Sign(const QByteArray &AData) const;

private:
  void *FKey = nullptr; // EVP_PKEY
  QString FPublicKey;
};

// What the test server answers for one path.
struct TTestRoute {
  int Status = 200;
  QByteArray Body;
  qint64 AnnouncedLength = -1; // -1: the body's length; larger: the body is cut short;
                               // NoLength: no length sent, the end of the connection ends the body
  static constexpr qint64 NoLength = -2;
};

// Serves fixed answers over HTTPS on 127.0.0.1 from its own thread, and records every request.
class TTestHttpsServer : public QThread {
public:
  TTestHttpsServer();
  ~TTestHttpsServer() override;
  quint16 Port() const { return FPort; }
  QString BaseUrl() const; // "https://localhost:<port>"
  void SetRoute(const QByteArray &APath, const TTestRoute &ARoute);
  // Request targets as sent ("/path?query"), in order.
  QList<QByteArray> Requests() const;
  int RequestCount(const QByteArray &APath) const;

protected:
  void run() override;

private:
  mutable QMutex FLock;
  QMap<QByteArray, TTestRoute> FRoutes;
  QList<QByteArray> FRequests;
  QSemaphore FReady;
  quint16 FPort = 0;
};

// An HTTP proxy for CONNECT tunnels that insists on Basic authentication when given credentials,
// and records what it was asked.
class TTestProxy : public QThread {
public:
  explicit TTestProxy(const QByteArray &AUser = {}, const QByteArray &APassword = {});
  ~TTestProxy() override;
  quint16 Port() const { return FPort; }
  QList<QByteArray> RequestLines() const;     // "CONNECT localhost:1234 HTTP/1.1", ...
  QList<QByteArray> Authorizations() const;   // Proxy-Authorization values received
  int Tunnels() const;                        // CONNECTs that were let through

protected:
  void run() override;

private:
  QByteArray FExpected; // "Basic base64(user:password)", empty: no authentication
  mutable QMutex FLock;
  QList<QByteArray> FRequestLines;
  QList<QByteArray> FAuthorizations;
  int FTunnels = 0;
  QSemaphore FReady;
  quint16 FPort = 0;
};
