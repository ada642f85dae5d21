/*
 * Builds a throwaway TLS chain and an Ed25519 signer with OpenSSL, and runs an HTTPS server and a
 * CONNECT proxy on their own threads for update tests. MakeTls makes a CA and a server
 * certificate, turns both into Qt objects through PEM, and Instance keeps one copy for the
 * process. Each server constructor starts its thread and blocks on FReady until run() is listening
 * and has stored FPort. run() then serves from that thread's event loop. Routes and recorded
 * requests are shared with the test thread under FLock.
 */
#include "UpdateTestServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

// Deleters for unique_ptr, so OpenSSL objects are freed on every path, including when Check
// throws.
struct TPKeyFree {
  void operator()(EVP_PKEY *P) const { EVP_PKEY_free(P); }
};
struct TX509Free {
  void operator()(X509 *P) const { X509_free(P); }
};
struct TBioFree {
  void operator()(BIO *P) const { BIO_free(P); }
};
using TPKeyPtr = std::unique_ptr<EVP_PKEY, TPKeyFree>;
using TX509Ptr = std::unique_ptr<X509, TX509Free>;

// Turns a failed OpenSSL call into an exception. If MakeTls throws, the static in Instance stays
// unbuilt and the next call tries again.
void Check(bool AOk, const char *AWhat) {
  if (!AOk)
    throw std::runtime_error(AWhat);
}

// With a null AIssuer this makes a self-signed CA signed by AKey. Otherwise it makes a leaf for
// localhost signed by AIssuerKey. MakeTls uses serial 1 for the CA and 2 for the server.
TX509Ptr MakeCertificate(EVP_PKEY *AKey, const char *ACommonName, X509 *AIssuer, EVP_PKEY *AIssuerKey, long ASerial) {
  TX509Ptr Cert(X509_new());
  // X.509 versions count from zero, so 2 means v3, which extensions need.
  Check(Cert && X509_set_version(Cert.get(), 2) == 1, "certificate");
  ASN1_INTEGER_set(X509_get_serialNumber(Cert.get()), ASerial);
  // Valid from one day (86400 s) before now to one day after, so small clock differences do not
  // fail verification.
  X509_gmtime_adj(X509_getm_notBefore(Cert.get()), -86400);
  X509_gmtime_adj(X509_getm_notAfter(Cert.get()), 86400);
  Check(X509_set_pubkey(Cert.get(), AKey) == 1, "public key");
  X509_NAME *Name = X509_get_subject_name(Cert.get());
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(ACommonName), -1, -1,
                             0);
  // A self-signed certificate names itself as issuer.
  X509_set_issuer_name(Cert.get(), AIssuer ? X509_get_subject_name(AIssuer) : Name);
  X509V3_CTX Context;
  // The context gives the issuer certificate, which the "keyid" authority key identifier reads; a
  // CA is its own issuer.
  X509V3_set_ctx(&Context, AIssuer ? AIssuer : Cert.get(), Cert.get(), nullptr, nullptr, 0);
  // X509_add_ext stores its own copy, so the built extension is freed after adding it.
  const auto Add = [&](int ANid, const char *AValue) {
    X509_EXTENSION *Ext = X509V3_EXT_conf_nid(nullptr, &Context, ANid, AValue);
    Check(Ext && X509_add_ext(Cert.get(), Ext, -1) == 1, AValue);
    X509_EXTENSION_free(Ext);
  };
  // The CA's subject key identifier is what the leaf's "keyid" authority key identifier copies.
  Add(NID_subject_key_identifier, "hash");
  if (!AIssuer) {
    Add(NID_basic_constraints, "critical,CA:TRUE");
    Add(NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    Add(NID_basic_constraints, "CA:FALSE");
    Add(NID_key_usage, "critical,digitalSignature");
    Add(NID_ext_key_usage, "serverAuth");
    // Covers both host forms a client may use; BaseUrl uses "localhost".
    Add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    Add(NID_authority_key_identifier, "keyid");
  }
  Check(X509_sign(Cert.get(), AIssuerKey ? AIssuerKey : AKey, EVP_sha256()) > 0, "signature");
  return Cert;
}

// Writes through the callback into a memory BIO. The bytes are copied into a QByteArray because
// Data points into the BIO's buffer, which is freed on return.
template <typename TWrite> QByteArray ToPem(TWrite AWrite) {
  std::unique_ptr<BIO, TBioFree> Bio(BIO_new(BIO_s_mem()));
  Check(Bio && AWrite(Bio.get()) == 1, "PEM");
  char *Data = nullptr;
  const long Size = BIO_get_mem_data(Bio.get(), &Data);
  return QByteArray(Data, Size);
}

QByteArray CertificatePem(X509 *ACert) {
  return ToPem([ACert](BIO *B) { return PEM_write_bio_X509(B, ACert); });
}

// Two P-256 keys. Only the server key is exported, as unencrypted PEM. The CA key is dropped when
// this returns, so no further certificates can be signed with it.
TTestTls MakeTls() {
  const TPKeyPtr CaKey(EVP_EC_gen("P-256"));
  const TPKeyPtr ServerKey(EVP_EC_gen("P-256"));
  Check(CaKey && ServerKey, "EC key");
  const TX509Ptr Ca = MakeCertificate(CaKey.get(), "Splicewell Test CA", nullptr, nullptr, 1);
  const TX509Ptr Server = MakeCertificate(ServerKey.get(), "localhost", Ca.get(), CaKey.get(), 2);
  TTestTls Tls;
  Tls.Ca = QSslCertificate(CertificatePem(Ca.get()));
  Tls.ServerCertificate = QSslCertificate(CertificatePem(Server.get()));
  Tls.ServerKey = QSslKey(ToPem([&](BIO *B) {
                            return PEM_write_bio_PrivateKey(B, ServerKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
                          }),
                          QSsl::Ec);
  // A Qt object is null when it could not parse the PEM.
  Check(!Tls.Ca.isNull() && !Tls.ServerCertificate.isNull() && !Tls.ServerKey.isNull(), "Qt TLS objects");
  return Tls;
}

// Returns the trimmed value of the first header whose name matches case-insensitively, or empty if
// none does. Trimming also drops the "\r" left by splitting on "\n": "proxy-authorization:  Basic
// x\r" gives "Basic x". Colon > 0 skips lines that start with a colon.
QByteArray HeaderValue(const QByteArray &AHeaders, const QByteArray &AName) {
  for (const QByteArray &Line : AHeaders.split('\n')) {
    const qsizetype Colon = Line.indexOf(':');
    if (Colon > 0 && Line.left(Colon).trimmed().compare(AName, Qt::CaseInsensitive) == 0)
      return Line.mid(Colon + 1).trimmed();
  }
  return {};
}

} // namespace

const TTestTls &TTestTls::Instance() {
  // Built once; C++ makes this initialization thread-safe.
  static const TTestTls Tls = MakeTls();
  return Tls;
}

// Removes the CA first, so repeated calls never add it twice; false just removes it. Only
// configurations taken from the default afterwards see the change.
void TTestTls::TrustTestCa(bool ATrust) {
  QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> Cas = Config.caCertificates();
  Cas.removeAll(Instance().Ca);
  if (ATrust)
    Cas.append(Instance().Ca);
  Config.setCaCertificates(Cas);
  QSslConfiguration::setDefaultConfiguration(Config);
}

TTestSigner::TTestSigner() {
  // Holds the key as a void pointer, so the header needs no OpenSSL include; it is freed in the
  // destructor.
  EVP_PKEY *Key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  Check(Key, "Ed25519 key");
  FKey = Key;
  unsigned char Raw[32];
  size_t Length = sizeof Raw;
  // An Ed25519 public key is exactly 32 raw bytes, giving a 44-character base64 string.
  Check(EVP_PKEY_get_raw_public_key(Key, Raw, &Length) == 1 && Length == 32, "raw public key");
  FPublicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(Raw), 32).toBase64());
}

TTestSigner::~TTestSigner() { EVP_PKEY_free(static_cast<EVP_PKEY *>(FKey)); }

// Ed25519 signs in one shot with no separate digest, so the init takes a null message digest. The
// context is freed before Check, so a throw leaks nothing; the signature is always 64 bytes.
QByteArray TTestSigner::Sign(const QByteArray &AData) const {
  EVP_MD_CTX *Context = EVP_MD_CTX_new();
  QByteArray Signature(64, '\0');
  size_t Length = size_t(Signature.size());
  const bool Ok = Context && EVP_DigestSignInit(Context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(FKey)) == 1 &&
                  EVP_DigestSign(Context, reinterpret_cast<unsigned char *>(Signature.data()), &Length,
                                 reinterpret_cast<const unsigned char *>(AData.constData()), size_t(AData.size())) == 1;
  EVP_MD_CTX_free(Context);
  Check(Ok && Length == 64, "Ed25519 signature");
  return Signature;
}

TTestHttpsServer::TTestHttpsServer() {
  TTestTls::Instance(); // made here, not on the server thread
  start();
  // Blocks until run() has listened and set FPort, so Port and BaseUrl are valid once construction
  // returns.
  FReady.acquire();
}

TTestHttpsServer::~TTestHttpsServer() {
  // Stops exec() on the server thread and joins it, so the server and its sockets, all locals of
  // run(), are gone before the members.
  quit();
  wait();
}

QString TTestHttpsServer::BaseUrl() const { return QStringLiteral("https://localhost:%1").arg(FPort); }

// Routes are keyed by path without query; setting a path again replaces its route.
void TTestHttpsServer::SetRoute(const QByteArray &APath, const TTestRoute &ARoute) {
  const QMutexLocker Lock(&FLock);
  FRoutes.insert(APath, ARoute);
}

QList<QByteArray> TTestHttpsServer::Requests() const {
  const QMutexLocker Lock(&FLock);
  return FRequests;
}

// Compares only the part before '?': "/a?x=1" counts for "/a".
int TTestHttpsServer::RequestCount(const QByteArray &APath) const {
  const QMutexLocker Lock(&FLock);
  int Count = 0;
  for (const QByteArray &R : FRequests)
    Count += R.left(R.indexOf('?') < 0 ? R.size() : R.indexOf('?')) == APath;
  return Count;
}

// Everything here lives on the server thread. The server is a local, so it closes when exec()
// returns.
void TTestHttpsServer::run() {
  QSslServer Server;
  QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
  Config.setLocalCertificate(TTestTls::Instance().ServerCertificate);
  Config.setPrivateKey(TTestTls::Instance().ServerKey);
  // Clients are not asked for certificates.
  Config.setPeerVerifyMode(QSslSocket::VerifyNone);
  Server.setSslConfiguration(Config);
  // Port 0 lets the system choose a free port; FPort is read by the test thread after FReady is
  // released.
  Server.listen(QHostAddress::LocalHost, 0);
  FPort = Server.serverPort();
  QObject::connect(&Server, &QTcpServer::pendingConnectionAvailable, &Server, [this, &Server] {
    while (QTcpSocket *Socket = Server.nextPendingConnection()) {
      // The buffer belongs to one connection and lives as long as the lambdas that hold copies of
      // it.
      auto Buffer = std::make_shared<QByteArray>();
      // Accumulates bytes until the headers end, answers once from the request line's target, and
      // ignores any request body.
      const auto Serve = [this, Socket, Buffer] {
        *Buffer += Socket->readAll();
        if (Buffer->isEmpty() || !Buffer->contains("\r\n\r\n"))
          return;
        // "GET /x?y HTTP/1.1" yields "/x?y".
        const QByteArray Target = Buffer->left(Buffer->indexOf("\r\n")).split(' ').value(1);
        Buffer->clear();
        const qsizetype Query = Target.indexOf('?');
        // Used as the fallback, so unknown paths get a 404 with this body.
        TTestRoute Route{404, "Not found", -1};
        {
          const QMutexLocker Lock(&FLock);
          FRequests.append(Target);
          Route = FRoutes.value(Query < 0 ? Target : Target.left(Query), Route);
        }
        // -1 announces the real size. NoLength (-2) is negative, so no Content-Length is sent. A
        // larger value promises more than is sent: body "abc" with 10 sends "Content-Length: 10"
        // and then closes after 3 bytes.
        const qint64 Announced = Route.AnnouncedLength == -1 ? Route.Body.size() : Route.AnnouncedLength;
        const QByteArray Length =
            Announced >= 0 ? "Content-Length: " + QByteArray::number(Announced) + "\r\n" : QByteArray();
        Socket->write("HTTP/1.1 " + QByteArray::number(Route.Status) + " Test\r\nContent-Type: text/plain\r\n" +
                      Length + "Connection: close\r\n\r\n" + Route.Body);
        // One response per connection; the socket deletes itself once disconnected.
        Socket->disconnectFromHost();
      };
      QObject::connect(Socket, &QIODevice::readyRead, Socket, Serve);
      QObject::connect(Socket, &QAbstractSocket::disconnected, Socket, &QObject::deleteLater);
      // Served right away as well, for data that arrived before readyRead was connected.
      Serve();
    }
  });
  FReady.release();
  exec();
}

TTestProxy::TTestProxy(const QByteArray &AUser, const QByteArray &APassword) {
  if (!AUser.isEmpty())
    FExpected = "Basic " + QByteArray(AUser + ':' + APassword).toBase64();
  start();
  FReady.acquire();
}

TTestProxy::~TTestProxy() {
  quit();
  wait();
}

QList<QByteArray> TTestProxy::RequestLines() const {
  const QMutexLocker Lock(&FLock);
  return FRequestLines;
}

QList<QByteArray> TTestProxy::Authorizations() const {
  const QMutexLocker Lock(&FLock);
  return FAuthorizations;
}

int TTestProxy::Tunnels() const {
  const QMutexLocker Lock(&FLock);
  return FTunnels;
}

// Plain TCP. Each client first sends headers, then, after a successful CONNECT, raw tunnel bytes.
void TTestProxy::run() {
  QTcpServer Server;
  Server.listen(QHostAddress::LocalHost, 0);
  FPort = Server.serverPort();
  QObject::connect(&Server, &QTcpServer::newConnection, &Server, [this, &Server] {
    while (QTcpSocket *Client = Server.nextPendingConnection()) {
      QObject::connect(Client, &QAbstractSocket::disconnected, Client, &QObject::deleteLater);
      auto Buffer = std::make_shared<QByteArray>();
      // Stays null until a CONNECT is accepted. From then on, every client byte goes straight
      // upstream.
      auto Upstream = std::make_shared<QTcpSocket *>(nullptr);
      QObject::connect(Client, &QIODevice::readyRead, Client, [this, Client, Buffer, Upstream] {
        if (*Upstream) {
          (*Upstream)->write(Client->readAll());
          return;
        }
        *Buffer += Client->readAll();
        const qsizetype End = Buffer->indexOf("\r\n\r\n");
        if (End < 0)
          return;
        const QByteArray Headers = Buffer->left(End);
        // Bytes sent after the headers, such as an early TLS hello, are held and forwarded once
        // upstream connects.
        const QByteArray Rest = Buffer->mid(End + 4);
        Buffer->clear();
        const QByteArray Line = Headers.left(Headers.indexOf("\r\n") < 0 ? Headers.size() : Headers.indexOf("\r\n"));
        const QByteArray Authorization = HeaderValue(Headers, "Proxy-Authorization");
        {
          const QMutexLocker Lock(&FLock);
          // Every request line is recorded, even rejected ones; only non-empty Proxy-Authorization
          // values are recorded.
          FRequestLines.append(Line);
          if (!Authorization.isEmpty())
            FAuthorizations.append(Authorization);
        }
        // A missing or wrong credential gets 407 and the connection is closed.
        if (!FExpected.isEmpty() && Authorization != FExpected) {
          Client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
          Client->disconnectFromHost();
          return;
        }
        const QList<QByteArray> Parts = Line.split(' ');
        const QByteArray HostPort = Parts.value(1);
        // lastIndexOf splits "localhost:1234" into host "localhost" and port "1234"; a non-CONNECT
        // or a target without a colon gets 405.
        const qsizetype Colon = HostPort.lastIndexOf(':');
        if (Parts.value(0) != "CONNECT" || Colon < 0) {
          Client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          Client->disconnectFromHost();
          return;
        }
        // Parented to the client, so the upstream socket is deleted with it.
        auto *Target = new QTcpSocket(Client);
        *Upstream = Target;
        // A tunnel is counted only once upstream connects; the client then gets 200 and the held
        // bytes are sent.
        QObject::connect(Target, &QAbstractSocket::connected, Client, [this, Client, Target, Rest] {
          {
            const QMutexLocker Lock(&FLock);
            ++FTunnels;
          }
          Client->write("HTTP/1.1 200 Connection established\r\n\r\n");
          if (!Rest.isEmpty())
            Target->write(Rest);
        });
        QObject::connect(Target, &QIODevice::readyRead, Client, [Client, Target] { Client->write(Target->readAll()); });
        // Closing or failing on either side closes the other, so neither end is left hanging.
        QObject::connect(Target, &QAbstractSocket::disconnected, Client, [Client] { Client->disconnectFromHost(); });
        QObject::connect(Target, &QAbstractSocket::errorOccurred, Client, [Client] { Client->disconnectFromHost(); });
        QObject::connect(Client, &QAbstractSocket::disconnected, Target, [Target] { Target->disconnectFromHost(); });
        Target->connectToHost(QString::fromLatin1(HostPort.left(Colon)), HostPort.mid(Colon + 1).toUShort());
      });
    }
  });
  FReady.release();
  exec();
}
