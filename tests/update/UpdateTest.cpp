// The update check's rules, the signature check and the hand-over, and the check and download
// against a local HTTPS service.
#include "CWRegistryUnit.h"
#include "DownloadUpdateUnit.h"
#include "UpdateCheckUnit.h"
#include "UpdateInstallerUnit.h"
#include "UpdateSignatureUnit.h"
#include "UpdateTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

void WriteFile(const QString &AFilename, const QByteArray &AData) {
  QFile F(AFilename);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  // An ASSERT here leaves only this helper, and the write's result is not checked.
  F.write(AData);
}

QByteArray ReadFile(const QString &AFilename) {
  QFile F(AFilename);
  // A missing file gives an empty array.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

TEST(UpdateSchedule, DueFromTheDayBeforeTheStoredDayOn) {
  const struct {
    double Now;
    int Stored;
    bool Due;
  } Cases[] = {
      {45000.0, 45000, true},   // the stored day, midnight
      {45000.9, 45000, true},   // the stored day, late
      {44999.01, 45000, true},  // the day before
      {44999.0, 45000, false},  // a whole day early
      {44990.5, 45000, false},  // well before
      {45001.5, 45000, true},   // the stored day was missed: still due
      {45400.0, 45000, true},
      {45000.0, -1, true},      // no day stored (the fallback)
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Now << " / " << C.Stored);
    EXPECT_EQ(TUpdateSchedule::IsCheckDue(C.Now, C.Stored), C.Due);
  }
}

TEST(UpdateSchedule, NextCheckIsTheIntervalFromTodayRoundedToTheNearestDay) {
  const struct {
    double Now;
    int Interval;
    // The current time is rounded to the nearest day, halves to even, and the interval added:
    // 45000.5 becomes 45000 plus 7 is 45007, 45001.5 becomes 45002 plus 7 is 45009, 45000.7
    // becomes 45001 plus 30 is 45031.
    int Next;
  } Cases[] = {
      {45000.2, 7, 45007},
      {45000.7, 30, 45031},
      {45000.5, 7, 45007}, // halves go to the even day
      {45001.5, 7, 45009},
      {45000.0, -1, 44999}, // the fallback interval
      {45000.0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Now << " + " << C.Interval);
    EXPECT_EQ(TUpdateSchedule::NextCheckDay(C.Now, C.Interval), C.Next);
  }
  TCWRegistryUnit Reg(QStringLiteral("/nonexistent/Options.dat"));
  Reg.SetInteger(QStringLiteral("UpdateCheckInterval"), 7);
  // MoveNextCheck takes the stored interval of 7 and writes 45007 for 45000.2; that day is due
  // only while the automatic check is on.
  TUpdateSchedule::MoveNextCheck(Reg, 45000.2);
  EXPECT_EQ(Reg.GetInteger(QStringLiteral("NextUpdateCheck"), 0), 45007);
  EXPECT_TRUE(TUpdateSchedule::AutomaticCheckDue(Reg, 45007.0));
  Reg.SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
  EXPECT_FALSE(TUpdateSchedule::AutomaticCheckDue(Reg, 45007.0));
}

TEST(UpdateService, InterpretsTheServiceAnswer) {
  using K = TUpdateAnswerKind;
  const struct {
    const char *Response;
    K Kind;
    const char *Text;
  } Cases[] = {
      {"", K::uakFailed, ""},
      {" \r\n\t", K::uakFailed, ""},
      {"No updates found.", K::uakNoUpdates, "No updates found."},
      {"  nO UPDATES found.\r\n", K::uakNoUpdates, "nO UPDATES found."},
      {"No updates found", K::uakUpdateOffered, "No updates found"},
      {"\nSplicewell 2.0 is available.\n", K::uakUpdateOffered, "Splicewell 2.0 is available."},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Response);
    const TUpdateAnswer A = TUpdateService::InterpretAnswer(QString::fromUtf8(C.Response));
    EXPECT_EQ(A.Kind, C.Kind);
    EXPECT_EQ(A.Text, QString::fromUtf8(C.Text));
  }
  // The three parts are joined with blank lines between them.
  EXPECT_EQ(TUpdateService::ConfirmationText(QStringLiteral("New"), QStringLiteral("Q?"), QStringLiteral("Then.")),
            QStringLiteral("New\n\nQ?\n\nThen."));
}

TEST(UpdateService, OnlyHttpsAddressesAndTheStoredProxy) {
  // Other schemes, a missing host, a missing scheme, an empty string and a malformed address all
  // give an empty URL.
  for (const char *Address : {"http://www.example.com/x", "ftp://example.com/", "https://", "example.com", "", "https:/x"})
    EXPECT_TRUE(TUpdateService::SecureUrl(QString::fromLatin1(Address)).isEmpty()) << Address;
  // Surrounding spaces are dropped and the scheme is lowercased, while the path and query are
  // kept.
  EXPECT_EQ(TUpdateService::SecureUrl(QStringLiteral(" HTTPS://example.com/a?b=1 ")).toString(),
            QStringLiteral("https://example.com/a?b=1"));

  TCWRegistryUnit Reg(QStringLiteral("/nonexistent/Options.dat"));
  Reg.SetString(QStringLiteral("ProxyUser"), QStringLiteral("ann"));
  Reg.SetString(QStringLiteral("ProxyPassword"), QStringLiteral("pw"));
  // With no address stored there is no proxy, even when a user and password are.
  EXPECT_EQ(TUpdateService::ProxyFromSettings(Reg).type(), QNetworkProxy::NoProxy); // address empty
  const struct {
    int Port;
    quint16 Expected;
  } Ports[] = {{3128, 3128}, {-1, 0}, {70000, 65535}};
  for (const auto &P : Ports) {
    Reg.SetString(QStringLiteral("ProxyAddress"), QStringLiteral(" proxy.lan "));
    Reg.SetInteger(QStringLiteral("ProxyPort"), P.Port);
    const QNetworkProxy Proxy = TUpdateService::ProxyFromSettings(Reg);
    EXPECT_EQ(Proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(Proxy.hostName(), QStringLiteral("proxy.lan"));
    EXPECT_EQ(Proxy.port(), P.Expected);
    EXPECT_EQ(Proxy.user(), QStringLiteral("ann"));
    EXPECT_EQ(Proxy.password(), QStringLiteral("pw"));
  }
}

TEST(UpdateSignature, AcceptsOnlyTheMakersSignatureOverTheWholePackage) {
  const TTestSigner Maker, Other;
  const QByteArray Package = "!<arch>\ndebian-binary   " + QByteArray(5000, 'x');
  const QByteArray Good = Maker.Sign(Package);
  QByteArray Altered = Package;
  // One changed byte inside the package must be enough to refuse the signature.
  Altered[100] = 'y';
  using C = TSignatureCheck;
  const struct {
    const char *Name;
    QByteArray Data;
    QByteArray Signature;
    QString Key;
    C Expected;
  } Cases[] = {
      {"good", Package, Good, Maker.PublicKey(), C::scGood},
      {"altered package", Altered, Good, Maker.PublicKey(), C::scBadSignature},
      {"truncated package", Package.left(4000), Good, Maker.PublicKey(), C::scBadSignature},
      {"someone else's signature", Package, Other.Sign(Package), Maker.PublicKey(), C::scBadSignature},
      {"short signature", Package, Good.left(63), Maker.PublicKey(), C::scBadSignature},
      {"empty signature", Package, {}, Maker.PublicKey(), C::scBadSignature},
      {"no key", Package, Good, {}, C::scBadKey},
      {"key not base64", Package, Good, QStringLiteral("not a key!"), C::scBadKey},
      {"key too short", Package, Good, QString::fromLatin1(QByteArray(31, 'k').toBase64()), C::scBadKey},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(TUpdateSignature::Verify(Case.Data, Case.Signature, Case.Key), Case.Expected);
  }
  EXPECT_TRUE(TUpdateSignature::IsValidPublicKey(Maker.PublicKey()));
  // The key the program ships with is a usable one.
  EXPECT_TRUE(TUpdateSignature::IsValidPublicKey(
      TCWRegistryUnit(QStringLiteral("/nonexistent/Options.dat")).GetString(QStringLiteral("SW_UpdatePublicKey"))));

  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("p.deb"));
  WriteFile(File, Package);
  EXPECT_EQ(TUpdateSignature::VerifyFile(File, Good, Maker.PublicKey()), C::scGood);
  EXPECT_EQ(TUpdateSignature::VerifyFile(Dir.filePath(QStringLiteral("none")), Good, Maker.PublicKey()),
            C::scUnreadable);
  WriteFile(File, {});
  // An empty file is read and checked like any other: the signature of empty data passes, and the
  // package's signature is refused.
  EXPECT_EQ(TUpdateSignature::VerifyFile(File, Maker.Sign({}), Maker.PublicKey()), C::scGood);
  EXPECT_EQ(TUpdateSignature::VerifyFile(File, Good, Maker.PublicKey()), C::scBadSignature);
}

TEST(UpdateInstaller, HandsThePackageToTheFirstInstallerPresent) {
  const QString Package = QStringLiteral("/tmp/splicewell-update-abc/newspw.deb");
  const struct {
    QStringList Present;
    std::optional<TInstallerCommand> Expected;
  } Cases[] = {
      {{QStringLiteral("gnome-software"), QStringLiteral("plasma-discover"), QStringLiteral("xdg-open")},
       TInstallerCommand{QStringLiteral("/usr/bin/gnome-software"), {QStringLiteral("--local-filename=") + Package}, true}},
      {{QStringLiteral("plasma-discover"), QStringLiteral("gdebi-gtk"), QStringLiteral("xdg-open")},
       TInstallerCommand{QStringLiteral("/usr/bin/plasma-discover"), {QStringLiteral("--local-filename"), Package}, true}},
      {{QStringLiteral("gdebi-gtk"), QStringLiteral("xdg-open")},
       TInstallerCommand{QStringLiteral("/usr/bin/gdebi-gtk"), {Package}, true}},
      // No installer: the file manager shows the package's folder.
      {{QStringLiteral("xdg-open")},
       TInstallerCommand{QStringLiteral("/usr/bin/xdg-open"), {QStringLiteral("/tmp/splicewell-update-abc")}, false}},
      {{}, std::nullopt},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Present.join(QLatin1Char(' ')).toStdString());
    const auto Find = [&](const QString &AName) {
      return C.Present.contains(AName) ? QStringLiteral("/usr/bin/") + AName : QString();
    };
    // The lookup returns a path under /usr/bin only for the programs present in the row.
    EXPECT_EQ(TUpdateInstaller::CommandFor(Package, Find), C.Expected);
  }

  QList<QStringList> Started;
  bool Starts = true;
  TUpdateInstaller::SetFindExecutable([](const QString &AName) {
    return AName == QLatin1String("gdebi-gtk") ? QStringLiteral("/usr/bin/gdebi-gtk") : QString();
  });
  TUpdateInstaller::SetLauncher([&](const QString &AProgram, const QStringList &AArguments) {
    Started.append(QStringList{AProgram} + AArguments);
    return Starts;
  });
  // HandOver gives a value when the launcher reports a start and none when it does not; both
  // attempts still reach the launcher with the same command.
  EXPECT_TRUE(TUpdateInstaller::HandOver(Package).has_value());
  Starts = false; // the program exists but does not start
  EXPECT_FALSE(TUpdateInstaller::HandOver(Package).has_value());
  TUpdateInstaller::SetLauncher({});
  TUpdateInstaller::SetFindExecutable({});
  EXPECT_EQ(Started, (QList<QStringList>{{QStringLiteral("/usr/bin/gdebi-gtk"), Package},
                                          {QStringLiteral("/usr/bin/gdebi-gtk"), Package}}));
}

class UpdateServiceOverHttps : public ::testing::Test {
protected:
  // Every test of this fixture and of DownloadUpdate trusts the local server's certificate for its
  // duration.
  void SetUp() override { TTestTls::TrustTestCa(true); }
  void TearDown() override { TTestTls::TrustTestCa(false); }
  QUrl CheckUrl() const { return QUrl(Server.BaseUrl() + QStringLiteral("/check.php?v=1")); }
  TTestHttpsServer Server;
};

TEST_F(UpdateServiceOverHttps, AnswersOverHttps) {
  using K = TUpdateAnswerKind;
  const struct {
    const char *Name;
    TTestRoute Route;
    K Kind;
    const char *Text;
  } Cases[] = {
      {"no updates", {200, "No updates found.\r\n"}, K::uakNoUpdates, "No updates found."},
      {"an update", {200, "Splicewell 2.0 is available."}, K::uakUpdateOffered, "Splicewell 2.0 is available."},
      // A server error's page is never taken for the answer.
      {"server error", {500, "No updates found."}, K::uakFailed, ""},
      {"missing page", {404, "Splicewell 9 is available."}, K::uakFailed, ""},
      {"answer cut short", {200, "Splicewell 2.0", 5000}, K::uakFailed, ""},
      {"answer too long", {200, QByteArray(TUpdateService::MaxAnswerBytes + 1, 'a')}, K::uakFailed, ""},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Server.SetRoute("/check.php", C.Route);
    const TUpdateAnswer A = TUpdateService::RequestUpdateInfo(CheckUrl(), QNetworkProxy(QNetworkProxy::NoProxy));
    EXPECT_EQ(A.Kind, C.Kind) << A.Error.toStdString();
    EXPECT_EQ(A.Text, QString::fromLatin1(C.Text));
    // An error text is present exactly when the answer failed.
    EXPECT_EQ(A.Kind == K::uakFailed, !A.Error.isEmpty());
  }
  // The server received the path with its query string.
  EXPECT_EQ(Server.Requests().value(0), QByteArray("/check.php?v=1"));
}

TEST_F(UpdateServiceOverHttps, RefusesPlainHttpAndUntrustedCertificates) {
  Server.SetRoute("/check.php", {200, "No updates found."});
  QUrl Plain = CheckUrl();
  Plain.setScheme(QStringLiteral("http"));
  EXPECT_EQ(TUpdateService::RequestUpdateInfo(Plain, QNetworkProxy(QNetworkProxy::NoProxy)).Kind,
            TUpdateAnswerKind::uakFailed);
  // Plain http is refused before any request is sent.
  EXPECT_TRUE(Server.Requests().isEmpty());
  TTestTls::TrustTestCa(false);
  const TUpdateAnswer A = TUpdateService::RequestUpdateInfo(CheckUrl(), QNetworkProxy(QNetworkProxy::NoProxy));
  EXPECT_EQ(A.Kind, TUpdateAnswerKind::uakFailed);
  // Once the test certificate is no longer trusted the request fails with an error that mentions
  // SSL.
  EXPECT_TRUE(A.Error.contains(QLatin1String("SSL"), Qt::CaseInsensitive)) << A.Error.toStdString();
}

TEST_F(UpdateServiceOverHttps, GoesThroughTheConfiguredProxyWithItsCredentials) {
  Server.SetRoute("/check.php", {200, "No updates found."});
  TTestProxy Proxy("ann", "pa:ss w0rd");
  const QNetworkProxy Good(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), Proxy.Port(), QStringLiteral("ann"),
                           QStringLiteral("pa:ss w0rd"));
  const TUpdateAnswer A = TUpdateService::RequestUpdateInfo(CheckUrl(), Good);
  EXPECT_EQ(A.Kind, TUpdateAnswerKind::uakNoUpdates) << A.Error.toStdString();
  EXPECT_EQ(Proxy.Tunnels(), 1);
  ASSERT_FALSE(Proxy.RequestLines().isEmpty());
  EXPECT_EQ(Proxy.RequestLines().first(), "CONNECT localhost:" + QByteArray::number(Server.Port()) + " HTTP/1.1");
  // A password containing a colon and a space still arrives intact, because Basic credentials are
  // split only at the first colon.
  EXPECT_TRUE(Proxy.Authorizations().contains("Basic " + QByteArray("ann:pa:ss w0rd").toBase64()));

  const QNetworkProxy Wrong(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), Proxy.Port(),
                            QStringLiteral("ann"), QStringLiteral("wrong"));
  EXPECT_EQ(TUpdateService::RequestUpdateInfo(CheckUrl(), Wrong).Kind, TUpdateAnswerKind::uakFailed);
  // With the wrong password no new tunnel opens and the server still has only the first request.
  EXPECT_EQ(Proxy.Tunnels(), 1);
  EXPECT_EQ(Server.Requests().size(), 1);
}

class DownloadUpdate : public UpdateServiceOverHttps {
protected:
  // Package and signature addresses on the local server, with FMaker's public key, so FMaker's
  // signatures verify.
  TDownloadUpdateSource Source() const {
    TDownloadUpdateSource S;
    S.Package = QUrl(Server.BaseUrl() + QStringLiteral("/download/splicewell/spw_setup.deb"));
    S.Signature = QUrl(Server.BaseUrl() + QStringLiteral("/download/splicewell/spw_setup.deb.sig"));
    S.PublicKey = Maker.PublicKey();
    return S;
  }
  // Runs the wait thread as the program does, with the main thread taking progress events.
  TDownloadUpdateResult Run(const TDownloadUpdateSource &ASource, QList<TDownloadUpdateEvent> *AEvents = nullptr) {
    // Run drives the download as the program does: the wait thread runs the download while this
    // thread processes events, so progress events are appended on the main thread.
    const auto Wait = TDownloadUpdateWaitThread::CreateThread(
        Target(),
        [AEvents](const TDownloadUpdateEvent &AEvent) {
          if (AEvents)
            AEvents->append(AEvent);
        },
        ASource);
    Wait->start();
    QElapsedTimer Clock;
    Clock.start();
    // Events are processed for at most 60 s; wait then blocks until the thread has really ended
    // before its result is read.
    while (!Wait->isFinished() && Clock.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Wait->wait();
    QCoreApplication::processEvents(); // the last progress event
    return Wait->DownloadThread().Result();
  }
  QString Target() const { return Dir.filePath(QStringLiteral("newspw.deb")); }
  TTestSigner Maker;
  QTemporaryDir Dir;
};

TEST_F(DownloadUpdate, KeepsOnlyACompleteAndCorrectlySignedPackage) {
  const QByteArray Package = QByteArray(300000, 'p') + "end";
  const TTestSigner Stranger;
  using S = TDownloadUpdateStatus;
  const struct {
    const char *Name;
    TTestRoute PackageRoute;
    TTestRoute SignatureRoute;
    S Status;
  } Cases[] = {
      {"good", {200, Package}, {200, Maker.Sign(Package)}, S::dusOK},
      {"cut short", {200, Package.left(100000), Package.size()}, {200, Maker.Sign(Package)}, S::dusIncomplete},
      {"cut short and signed as it is", {200, Package.left(1000), 5000}, {200, Maker.Sign(Package.left(1000))},
       S::dusIncomplete},
      {"signed by someone else", {200, Package}, {200, Stranger.Sign(Package)}, S::dusBadSignature},
      {"signature of another package", {200, Package}, {200, Maker.Sign("other")}, S::dusBadSignature},
      {"signature file too long", {200, Package}, {200, Maker.Sign(Package) + "\n"}, S::dusBadSignature},
      {"no signature", {200, Package}, {404, "Not found"}, S::dusNoSignature},
      {"empty signature", {200, Package}, {200, ""}, S::dusNoSignature},
      {"server error", {500, "Internal error"}, {200, Maker.Sign("Internal error")}, S::dusFailed},
      {"signature server error", {200, Package}, {503, "busy"}, S::dusFailed},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    Server.SetRoute("/download/splicewell/spw_setup.deb", C.PackageRoute);
    Server.SetRoute("/download/splicewell/spw_setup.deb.sig", C.SignatureRoute);
    QList<TDownloadUpdateEvent> Events;
    const TDownloadUpdateResult R = Run(Source(), &Events);
    EXPECT_EQ(R.Status, C.Status) << R.Detail.toStdString();
    if (C.Status == S::dusOK) {
      EXPECT_EQ(ReadFile(Target()), Package);
      ASSERT_FALSE(Events.isEmpty());
      EXPECT_EQ(Events.last().Current, Package.size());
      EXPECT_EQ(Events.last().Max, Package.size());
    } else {
      // Every refused download leaves no file at the target.
      EXPECT_FALSE(QFile::exists(Target()));
    }
    if (C.Status == S::dusIncomplete) {
      // An incomplete download reports the bytes received and the length announced.
      EXPECT_EQ(R.Received, C.PackageRoute.Body.size());
      EXPECT_EQ(R.Expected, C.PackageRoute.AnnouncedLength);
    }
    QFile::remove(Target());
  }
  // Without a usable signature the package is not fetched at all.
  EXPECT_EQ(Server.RequestCount("/download/splicewell/spw_setup.deb.sig"), int(std::size(Cases)));
  // The signature is fetched in every case; the package is not fetched in the four cases where the
  // signature could not be used (too long, missing, empty, server error), so 10 cases give 6
  // package requests.
  EXPECT_EQ(Server.RequestCount("/download/splicewell/spw_setup.deb"), int(std::size(Cases)) - 4);
}

TEST_F(DownloadUpdate, RefusesBeforeFetchingWhatCouldNotBeChecked) {
  const QByteArray Package(5000, 'p');
  Server.SetRoute("/download/splicewell/spw_setup.deb", {200, Package});
  Server.SetRoute("/download/splicewell/spw_setup.deb.sig", {200, Maker.Sign(Package)});
  using S = TDownloadUpdateStatus;
  TDownloadUpdateSource NoKey = Source();
  NoKey.PublicKey = QStringLiteral("abc");
  // A key that cannot be used and a plain http address are refused before anything is fetched.
  EXPECT_EQ(Run(NoKey).Status, S::dusNoKey);
  TDownloadUpdateSource Plain = Source();
  Plain.Package.setScheme(QStringLiteral("http"));
  EXPECT_EQ(Run(Plain).Status, S::dusNotSecure);
  EXPECT_TRUE(Server.Requests().isEmpty());

  TDownloadUpdateSource Small = Source();
  Small.MaxBytes = 4096;
  // With a limit of 4096 bytes, the 5000-byte package is refused from its announced length; when
  // no length is announced, it is refused once more bytes than the limit have arrived.
  EXPECT_EQ(Run(Small).Status, S::dusTooLarge); // announced as larger than allowed
  EXPECT_FALSE(QFile::exists(Target()));
  Server.SetRoute("/download/splicewell/spw_setup.deb", {200, Package, TTestRoute::NoLength});
  EXPECT_EQ(Run(Small).Status, S::dusTooLarge); // found larger while it arrives
  EXPECT_FALSE(QFile::exists(Target()));
  // Without an announced length a package that arrives complete and correctly signed is accepted.
  EXPECT_EQ(Run(Source()).Status, S::dusOK); // no length announced, but complete and signed
  QFile::remove(Target());

  // A file already at the target is neither written through nor deleted.
  WriteFile(Target(), "planted");
  // A file already at the target makes the download fail as not saved and keeps its content.
  EXPECT_EQ(Run(Source()).Status, S::dusNotSaved);
  EXPECT_EQ(ReadFile(Target()), QByteArray("planted"));
}
