// The update check window, the proxy window and the download as the user meets them, against a
// local HTTPS service; the hand-over is recorded, nothing is started.
#include "CWTranslationUnit.h"
#include "DownloadUpdateFormUnit.h"
#include "DownloadUpdateUnit.h"
#include "OptionsFormUnit.h"
#include "ProxyFormUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "SWWidgetAdapterUnit.h"
#include "UpdateCheckFormUnit.h"
#include "UpdateCheckUnit.h"
#include "UpdateInstallerUnit.h"
#include "UpdateTestServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Acts on the modal windows as they open: each step waits for a visible modal window with its
// object name and runs its action; windows that match no step (the progress window) are left
// alone. Actions click later, from the event loop, so that a window they open can be scripted too.
class TModalScript {
public:
  struct TStep {
    QString Name;
    std::function<void(QWidget *)> Action;
  };
  // Polling starts as soon as the script exists, every 10 ms from the event loop, so it also runs
  // inside the nested loops of modal windows; create it before the call that opens them and keep
  // it alive until that call returns.
  explicit TModalScript(QList<TStep> ASteps) : FSteps(std::move(ASteps)) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
  }
  // Names of the steps not yet run, in order; an empty list means every expected window appeared
  // and was acted on.
  QStringList Remaining() const {
    QStringList Names;
    for (const TStep &S : FSteps)
      Names.append(S.Name);
    return Names;
  }

private:
  void Poll() {
    QWidget *W = QApplication::activeModalWidget();
    // Steps run strictly in order: a modal window whose name differs from the first remaining step
    // is ignored, and the window just handled is skipped while it stays open, because its click
    // only lands after the action returns.
    if (FSteps.isEmpty() || !W || !W->isVisible() || W == FLast || W->objectName() != FSteps.first().Name)
      return;
    // FLast is a QPointer, so it clears when that window is destroyed and a later window created
    // at the same address is not mistaken for it.
    FLast = W;
    FSteps.takeFirst().Action(W);
  }
  QList<TStep> FSteps;
  QTimer FTimer;
  QPointer<QWidget> FLast;
};

void ClickLater(QAbstractButton *AButton) {
  // ASSERT_NE only leaves this helper, so a missing button fails the test without a click being
  // queued or a null pointer used.
  ASSERT_NE(AButton, nullptr);
  // A zero-delay single shot runs the click from the event loop after the step's action has
  // returned; with the button as context, the call is dropped if the button is deleted first.
  QTimer::singleShot(0, AButton, &QAbstractButton::click);
}

// Builds a step for the window named AForm that first runs ABefore, for example to pick a radio
// button, then clicks the child button named AButton.
TModalScript::TStep Click(const char *AForm, const char *AButton,
                          std::function<void(QWidget *)> ABefore = {}) {
  // The button name is copied into a QString so the lambda holds no pointer to the caller's
  // string.
  return {QLatin1String(AForm), [Button = QString::fromLatin1(AButton), ABefore](QWidget *W) {
            if (ABefore)
              ABefore(W);
            ClickLater(W->findChild<QAbstractButton *>(Button));
          }};
}

// What one message box showed, collected by Answer steps and compared with the expected text and
// icon.
struct TBoxSeen {
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Matches only windows named SWMessageBox and casts them to QMessageBox; ASeen must outlive the
// script, since the box's text and icon are appended to it before AButton is clicked.
TModalScript::TStep Answer(QMessageBox::StandardButton AButton, QList<TBoxSeen> *ASeen) {
  return {QStringLiteral("SWMessageBox"), [AButton, ASeen](QWidget *W) {
            auto *Box = static_cast<QMessageBox *>(W);
            ASeen->append({Box->text(), Box->icon()});
            ClickLater(Box->button(AButton));
          }};
}

// Re-evaluates the predicate every 10 ms, with QTest::qWait processing events in between, and
// gives up with false once more than ATimeoutMs have passed.
bool WaitFor(const std::function<bool()> &APredicate, int ATimeoutMs = 30000) {
  QElapsedTimer Clock;
  Clock.start();
  while (!APredicate()) {
    if (Clock.elapsed() > ATimeoutMs)
      return false;
    QTest::qWait(10);
  }
  return true;
}

// Routes the local server answers: the check request, the package and its detached signature.
const QByteArray CheckPath = "/application_check_updates.php";
const QByteArray PackagePath = "/download/splicewell/spw_setup.deb";
const QByteArray SignaturePath = "/download/splicewell/spw_setup.deb.sig";

class UpdateForms : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FHome.isValid());
    // Set before TSWGlobal is made, so any location it derives from these variables lies inside
    // the temporary FHome.
    qputenv("XDG_DATA_HOME", FHome.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", FHome.path().toUtf8());
    qputenv("XDG_STATE_HOME", (FHome.path() + QStringLiteral("/state")).toUtf8());
    FGlobal = std::make_unique<TSWGlobal>(TSWGlobal::TOptions{QCoreApplication::applicationDirPath(), {}});
    FTemp = FHome.path() + QStringLiteral("/tmp");
    QDir().mkpath(FTemp);
    TCWRegistryUnit &Reg = FGlobal->Reg();
    // The stored temporary path ends in a slash; UpdateFolders looks in the same folder for
    // splicewell-update-* folders.
    Reg.SetString(QStringLiteral("SW_TempPath"), FTemp + QLatin1Char('/'));
    Reg.SetString(QStringLiteral("SW_BaseURL"), FServer.BaseUrl());
    // FMaker's public key is stored, so its signatures verify and a TTestSigner made elsewhere
    // produces refused ones.
    Reg.SetString(QStringLiteral("SW_UpdatePublicKey"), FMaker.PublicKey());
    TCWTranslationEngine::SetWidgetAdapter(&FAdapter);
    // The local HTTPS server's certificate is accepted only while this is on; TearDown turns it
    // off again.
    TTestTls::TrustTestCa(true);
    // The fake lookup finds only one installer, so every hand-over in these tests goes to that
    // program.
    TUpdateInstaller::SetFindExecutable([](const QString &AName) {
      return AName == QLatin1String("gnome-software") ? QStringLiteral("/usr/bin/gnome-software") : QString();
    });
    // Records the command instead of starting anything; the text after the first '=' of the last
    // argument is taken as the handed-over path, and that file is read at once so the test can
    // later compare its bytes with the package.
    TUpdateInstaller::SetLauncher([this](const QString &AProgram, const QStringList &AArguments) {
      FStarted.append(QStringList{AProgram} + AArguments);
      if (!AArguments.isEmpty())
        FHandedOver = AArguments.last().section(QLatin1Char('='), 1);
      FHandedOverBytes = ReadAll(FHandedOver);
      return true;
    });
  }
  // The installer hooks, the options callback, the TLS trust and the widget adapter are static, so
  // each is reset here or it would carry over into later tests in the same process.
  void TearDown() override {
    TUpdateInstaller::SetLauncher({});
    TUpdateInstaller::SetFindExecutable({});
    TOptionsForm::CheckForUpdatesFunction() = {};
    TTestTls::TrustTestCa(false);
    TCWTranslationEngine::SetWidgetAdapter(nullptr);
    FGlobal.reset();
  }
  static QByteArray ReadAll(const QString &AFilename) {
    QFile F(AFilename);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
  }
  // Translated message text by index; the tests compare window texts with these rather than with
  // literal strings.
  QString Misc(int AIndex) const { return FGlobal->TM().MiscString(AIndex); }
  // -99 as default makes a missing key show up as a value no case expects.
  int Reg(const char *AKey) const { return FGlobal->Reg().GetInteger(QLatin1String(AKey), -99); }
  bool RegBool(const char *AKey) const { return FGlobal->Reg().GetBoolean(QLatin1String(AKey)); }
  // Routes the check to offer an update and serves the given package and signature; AAnnounced is
  // passed on as the package route's announced length.
  void OfferUpdate(const QByteArray &APackage, const QByteArray &ASignature, qint64 AAnnounced = -1) {
    FServer.SetRoute(CheckPath, {200, "Splicewell 2.0 is available."});
    FServer.SetRoute(PackagePath, {200, APackage, AAnnounced});
    FServer.SetRoute(SignaturePath, {200, ASignature});
  }
  QStringList UpdateFolders() const {
    return QDir(FTemp).entryList({QStringLiteral("splicewell-update-*")}, QDir::Dirs);
  }
  QString Confirmation() const {
    // The question the user is asked: the server's answer, a blank line, Misc(47), a blank line,
    // Misc(801).
    return QStringLiteral("Splicewell 2.0 is available.\n\n") + Misc(47) + QStringLiteral("\n\n") + Misc(801);
  }

  QTemporaryDir FHome;
  QString FTemp;
  TTestHttpsServer FServer;
  TTestSigner FMaker;
  std::unique_ptr<TSWGlobal> FGlobal;
  TSWWidgetAdapter FAdapter;
  QList<QStringList> FStarted;
  QString FHandedOver;
  QByteArray FHandedOverBytes;
};

TEST_F(UpdateForms, WindowChoicesAreStoredAndOnlyProceedContactsTheService) {
  FServer.SetRoute(CheckPath, {200, "No updates found."});
  // Each row gives the window's choice and list index, the button pressed, the settings before and
  // after, and whether the service is asked; list index 0 stands for a week (7) and 1 for a month
  // (30).
  const struct {
    const char *Name;
    const char *Choice;
    int ListIndex;
    const char *Button;
    bool AutoBefore;
    int IntervalBefore;
    bool AutoAfter;
    int IntervalAfter;
    bool Contacted;
  } Cases[] = {
      {"cancel", "SkipRadioButton", 1, "CancelButton", true, 7, true, 7, false},
      {"disable", "DisableRadioButton", 1, "OKButton", true, 7, false, 30, false},
      {"skip for a week", "SkipRadioButton", 0, "OKButton", true, 30, true, 7, false},
      {"a manual check switches the automatic check back on", "ProceedRadioButton", 0, "OKButton", false, 30, true, 7,
       true},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    FGlobal->Reg().SetBoolean(QStringLiteral("AutoCheckForUpdates"), C.AutoBefore);
    FGlobal->Reg().SetInteger(QStringLiteral("UpdateCheckInterval"), C.IntervalBefore);
    // A stale day of 1 is stored first so the check below shows that every choice writes a new
    // next day.
    FGlobal->Reg().SetInteger(QStringLiteral("NextUpdateCheck"), 1);
    const int Requests = FServer.Requests().size();
    QList<TBoxSeen> Boxes;
    QList<TModalScript::TStep> Steps{Click("UpdateCheckForm", C.Button, [&C](QWidget *W) {
      W->findChild<QRadioButton *>(QLatin1String(C.Choice))->setChecked(true);
      W->findChild<QComboBox *>(QStringLiteral("IntervalComboBox"))->setCurrentIndex(C.ListIndex);
    })};
    // Only the Proceed row reaches the service, which answers that there is nothing new, so only
    // that row sees a message box.
    if (C.Contacted)
      Steps.append(Answer(QMessageBox::Ok, &Boxes));
    // The time is read before and after the call, and the stored day may match either, so a day
    // boundary crossed during the call does not fail the test.
    const double Before = TUpdateSchedule::Now();
    TModalScript Script(Steps);
    EXPECT_FALSE(TUpdateCheckForm::CheckForUpdates());
    const double After = TUpdateSchedule::Now();
    EXPECT_TRUE(Script.Remaining().isEmpty()) << Script.Remaining().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(RegBool("AutoCheckForUpdates"), C.AutoAfter);
    EXPECT_EQ(Reg("UpdateCheckInterval"), C.IntervalAfter);
    const int Next = Reg("NextUpdateCheck");
    // Worked example: the skip row picks index 0, so the interval becomes 7 and the next day is
    // NextCheckDay(now, 7).
    EXPECT_TRUE(Next == TUpdateSchedule::NextCheckDay(Before, C.IntervalAfter) ||
                Next == TUpdateSchedule::NextCheckDay(After, C.IntervalAfter))
        << Next;
    // Cancel, Disable and Skip leave the service untouched; only Proceed adds exactly one request.
    EXPECT_EQ(FServer.Requests().size() - Requests, C.Contacted ? 1 : 0);
    if (C.Contacted) {
      ASSERT_EQ(Boxes.size(), 1);
      EXPECT_EQ(Boxes[0].Text, QStringLiteral("No updates found."));
    }
  }
}

TEST_F(UpdateForms, TheAskAgainListFollowsTheChoiceAndTheStoredInterval) {
  // A stored interval of 12 is in neither list entry, so the list falls back to One week.
  for (const auto &[Stored, Shown] : {std::pair{7, "One week"}, {30, "One month"}, {12, "One week"}}) {
    FGlobal->Reg().SetInteger(QStringLiteral("UpdateCheckInterval"), Stored);
    TUpdateCheckForm Form;
    EXPECT_EQ(Form.IntervalComboBox->currentText(), QLatin1String(Shown)) << Stored;
  }
  TUpdateCheckForm Form;
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("Update Check - Splicewell"));
  EXPECT_EQ(Form.IntervalComboBox->count(), 2);
  // Proceed is the preselected choice, so the list starts disabled.
  EXPECT_TRUE(Form.ProceedRadioButton->isChecked());
  const QColor Base = QApplication::palette(Form.IntervalComboBox).color(QPalette::Active, QPalette::Base);
  const QColor Face = QApplication::palette(Form.IntervalComboBox).color(QPalette::Button);
  const struct {
    QRadioButton *Choice;
    bool Enabled;
  } Cases[] = {{Form.SkipRadioButton, true}, {Form.DisableRadioButton, false}, {Form.ProceedRadioButton, false},
               {Form.SkipRadioButton, true}};
  EXPECT_FALSE(Form.IntervalComboBox->isEnabled());
  for (const auto &C : Cases) {
    C.Choice->setChecked(true);
    SCOPED_TRACE(C.Choice->objectName().toStdString());
    EXPECT_EQ(Form.AskAgainLabel->isEnabled(), C.Enabled);
    EXPECT_EQ(Form.IntervalComboBox->isEnabled(), C.Enabled);
    // A disabled list takes the button face colour as its base colour, an enabled one the
    // palette's active base colour.
    EXPECT_EQ(Form.IntervalComboBox->palette().color(QPalette::Base), C.Enabled ? Base : Face);
  }
}

TEST_F(UpdateForms, OnlyAGoodSignatureReachesTheHandOver) {
  // The package starts with the ar archive magic that .deb files begin with, followed by 200000
  // filler bytes, 200008 bytes in all.
  const QByteArray Package = "!<arch>\n" + QByteArray(200000, 'd');
  // A second signer whose signatures the stored public key must refuse.
  const TTestSigner Stranger;
  const struct {
    const char *Name;
    TTestRoute Check;
    QByteArray Served;
    qint64 Announced;
    QByteArray Signature;
    QMessageBox::StandardButton Reply;
    QList<TBoxSeen> Expected;
  } Cases[] = {
      {"no updates", {200, "  no updates FOUND. \r\n"}, {}, -1, {}, QMessageBox::Ok,
       {{QStringLiteral("no updates FOUND."), QMessageBox::Information}}},
      {"server error", {500, "Splicewell 2.0 is available."}, {}, -1, {}, QMessageBox::Ok,
       {{Misc(46), QMessageBox::Critical}}},
      {"update declined", {200, "Splicewell 2.0 is available."}, Package, -1, FMaker.Sign(Package), QMessageBox::No,
       {{Confirmation(), QMessageBox::Question}}},
      {"download cut short", {200, "Splicewell 2.0 is available."}, Package.left(50000), Package.size(),
       FMaker.Sign(Package), QMessageBox::Yes,
       {{Confirmation(), QMessageBox::Question},
        {SWFormat(Misc(803), {50000, Package.size()}), QMessageBox::Critical}}},
      {"bad signature", {200, "Splicewell 2.0 is available."}, Package, -1, Stranger.Sign(Package), QMessageBox::Yes,
       {{Confirmation(), QMessageBox::Question}, {Misc(806), QMessageBox::Critical}}},
      {"good signature", {200, "Splicewell 2.0 is available."}, Package, -1, FMaker.Sign(Package), QMessageBox::Yes,
       {{Confirmation(), QMessageBox::Question}}},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    FServer.SetRoute(CheckPath, C.Check);
    FServer.SetRoute(PackagePath, {200, C.Served, C.Announced});
    FServer.SetRoute(SignaturePath, {200, C.Signature});
    // The stored day is today, so the automatic check is due and opens the window.
    FGlobal->Reg().SetInteger(QStringLiteral("NextUpdateCheck"), int(TUpdateSchedule::Now())); // due today
    QMainWindow Main;
    Main.show();
    QList<TBoxSeen> Boxes;
    // The first Answer handles the first box, whether it is the question or a lone information or
    // error box; a second Answer with Ok is added only when an error box follows the question.
    QList<TModalScript::TStep> Steps{Click("UpdateCheckForm", "OKButton"), Answer(C.Reply, &Boxes)};
    if (C.Expected.size() > 1)
      Steps.append(Answer(QMessageBox::Ok, &Boxes));
    TModalScript Script(Steps);
    TUpdateCheckForm::AutomaticCheck(&Main);
    EXPECT_TRUE(Script.Remaining().isEmpty()) << Script.Remaining().join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(Boxes.size(), C.Expected.size());
    for (qsizetype I = 0; I < Boxes.size(); ++I) {
      EXPECT_EQ(Boxes[I].Text, C.Expected[I].Text);
      EXPECT_EQ(Boxes[I].Icon, C.Expected[I].Icon);
    }
    // Only the good signature leads to a hand-over, a pending restart and a hidden main window;
    // every other case leaves the main window shown.
    const bool Good = QLatin1String(C.Name) == QLatin1String("good signature");
    EXPECT_EQ(FStarted.size(), Good ? 1 : 0);
    EXPECT_EQ(FGlobal->NeedsRestart(), Good);
    EXPECT_EQ(Main.isVisible(), !Good);
    if (Good) {
      ASSERT_EQ(FStarted[0].size(), 2);
      EXPECT_EQ(FStarted[0][0], QStringLiteral("/usr/bin/gnome-software"));
      EXPECT_EQ(FStarted[0][1], QStringLiteral("--local-filename=") + FHandedOver);
      EXPECT_TRUE(FHandedOver.startsWith(FTemp + QStringLiteral("/splicewell-update-"))) << FHandedOver.toStdString();
      EXPECT_EQ(FHandedOverBytes, Package);
      // The installer reads the package after the program has closed.
      EXPECT_TRUE(QFile::exists(FHandedOver));
      // The update folder keeps only the package under the name newspw.deb, with no other file
      // beside it.
      EXPECT_EQ(QFileInfo(FHandedOver).dir().entryList(QDir::Files), QStringList{QStringLiteral("newspw.deb")});
    } else {
      // Every refused or declined case leaves no update folder behind in the temporary path.
      EXPECT_TRUE(UpdateFolders().isEmpty()) << UpdateFolders().join(QLatin1Char(',')).toStdString();
    }
    // Cleared between rows so each row's hand-over count and restart flag start from nothing.
    FStarted.clear();
    FGlobal->SetNeedsRestart(false);
  }
  // Each refused download was deleted and the user told why, in the log as well.
  const QByteArray Log = ReadAll(FGlobal->LogFilename());
  // Written by the server error case.
  EXPECT_TRUE(Log.contains("Update check failed")) << Log.constData();
  // Written by the cut short and bad signature cases.
  EXPECT_TRUE(Log.contains("Update download failed")) << Log.constData();
}

TEST_F(UpdateForms, TheAutomaticCheckWaitsForItsDay) {
  FServer.SetRoute(CheckPath, {200, "No updates found."});
  const int Today = int(TUpdateSchedule::Now());
  // The first row has the automatic check on but due only in five days; the second is due today
  // but has it switched off; neither should open the window.
  for (const auto &[Auto, Next] : {std::pair{true, Today + 5}, {false, Today}}) {
    FGlobal->Reg().SetBoolean(QStringLiteral("AutoCheckForUpdates"), Auto);
    FGlobal->Reg().SetInteger(QStringLiteral("NextUpdateCheck"), Next);
    TModalScript Script({Click("UpdateCheckForm", "CancelButton")});
    TUpdateCheckForm::AutomaticCheck(nullptr);
    // Gives the script time to act if a window had opened; one remaining step means it never did.
    QTest::qWait(50);
    EXPECT_EQ(Script.Remaining().size(), 1) << "the window opened";
    EXPECT_EQ(Reg("NextUpdateCheck"), Next) << "a start that does not check leaves the day alone";
  }
  // Neither row sent a request to the service.
  EXPECT_TRUE(FServer.Requests().isEmpty());
}

TEST_F(UpdateForms, CheckForUpdatesInTheOptionsWindowClosesItAndDownloadsOverTheMainWindow) {
  {
    TOptionsForm Unwired;
    // Without a CheckForUpdatesFunction the button stays disabled.
    EXPECT_FALSE(Unwired.CheckUpdatesButton->isEnabled());
  }
  TOptionsForm::CheckForUpdatesFunction() = [](TOptionsForm *AForm) { TUpdateCheckForm::CheckFromOptions(AForm); };
  const QByteArray Package(100000, 'x');
  OfferUpdate(Package, FMaker.Sign(Package));
  FGlobal->Reg().SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
  FGlobal->Reg().SetInteger(QStringLiteral("InsertSilenceSeconds"), 2);
  QMainWindow Main;
  Main.show();
  QList<TBoxSeen> Boxes;
  // The silence value is changed to 9 before the check is clicked, to show the Options window then
  // closes without storing it.
  TModalScript Script({Click("OptionsForm", "CheckUpdatesButton",
                             [](QWidget *W) { W->findChild<QSpinBox *>(QStringLiteral("SilenceSpinEdit"))->setValue(9); }),
                       Click("UpdateCheckForm", "OKButton"), Answer(QMessageBox::Yes, &Boxes)});
  EXPECT_FALSE(TOptionsForm::ShowOptions(&Main));
  EXPECT_EQ(Reg("InsertSilenceSeconds"), 2) << "the Options window closes without storing";
  // Proceeding with a manual check switches the automatic check back on, as in the window choices
  // test.
  EXPECT_TRUE(RegBool("AutoCheckForUpdates"));
  EXPECT_TRUE(FStarted.isEmpty()) << "the download starts once the Options window has gone";
  // The download and hand-over start only after ShowOptions has returned, so the test pumps events
  // until the launcher is called.
  ASSERT_TRUE(WaitFor([&] { return !FStarted.isEmpty(); }));
  EXPECT_EQ(FHandedOverBytes, Package);
  EXPECT_TRUE(FGlobal->NeedsRestart());
  EXPECT_FALSE(Main.isVisible());
  EXPECT_TRUE(Script.Remaining().isEmpty());
}

TEST_F(UpdateForms, ProxySettingsAreStoredOnOKAndReachTheNetworkWithoutBeingLogged) {
  TCWRegistryUnit &R = FGlobal->Reg();
  R.SetString(QStringLiteral("ProxyAddress"), QStringLiteral("old.lan"));
  R.SetString(QStringLiteral("ProxyPassword"), QStringLiteral("old"));
  R.SetInteger(QStringLiteral("ProxyPort"), 8080);
  {
    TProxyForm Form;
    // The window opens with the stored values, and the password field masks its text.
    EXPECT_EQ(Form.AddressEdit->text(), QStringLiteral("old.lan"));
    EXPECT_EQ(Form.PasswordEdit->text(), QStringLiteral("old"));
    EXPECT_EQ(Form.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Form.PortSpinEdit->value(), 8080);
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Proxy Options"));
  }
  const QString Password = QStringLiteral("Pr0xy-s3cret");
  // The proxy accepts only a different password, so the request made with the values typed here is
  // refused.
  TTestProxy Proxy("ann", "other password");
  FServer.SetRoute(CheckPath, {200, "No updates found."});
  const auto Fill = [&](QWidget *W) {
    auto *Form = static_cast<TProxyForm *>(W);
    Form->AddressEdit->setText(QStringLiteral("127.0.0.1"));
    Form->UsernameEdit->setText(QStringLiteral("ann"));
    Form->PasswordEdit->setText(Password);
    Form->PortSpinEdit->setValue(Proxy.Port());
  };
  QList<TBoxSeen> Boxes;
  // The proxy window is reached from the update check window; Cancel there keeps the old values.
  TModalScript Script({Click("UpdateCheckForm", "OptionsButton"), Click("ProxyForm", "CancelButton", Fill),
                       Click("UpdateCheckForm", "OptionsButton"), Click("ProxyForm", "OKButton", Fill),
                       Click("UpdateCheckForm", "OKButton"), Answer(QMessageBox::Ok, &Boxes)});
  EXPECT_FALSE(TUpdateCheckForm::CheckForUpdates());
  EXPECT_TRUE(Script.Remaining().isEmpty()) << Script.Remaining().join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(R.GetString(QStringLiteral("ProxyAddress")), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(R.GetString(QStringLiteral("ProxyUser")), QStringLiteral("ann"));
  EXPECT_EQ(R.GetString(QStringLiteral("ProxyPassword")), Password);
  EXPECT_EQ(R.GetInteger(QStringLiteral("ProxyPort"), 0), Proxy.Port());
  // The proxy saw the request with the stored credentials and refused them.
  EXPECT_EQ(Proxy.RequestLines().value(0), "CONNECT localhost:" + QByteArray::number(FServer.Port()) + " HTTP/1.1");
  EXPECT_TRUE(Proxy.Authorizations().contains("Basic " + QByteArray("ann:" + Password.toUtf8()).toBase64()));
  EXPECT_TRUE(FServer.Requests().isEmpty());
  ASSERT_EQ(Boxes.size(), 1);
  EXPECT_EQ(Boxes[0].Text, Misc(46));

  ASSERT_TRUE(R.SaveSettings());
  // After saving, the password is absent from the options file and present in the separate secrets
  // file, which neither the group nor others may read.
  EXPECT_FALSE(ReadAll(R.OptionsFilename()).contains(Password.toUtf8()));
  EXPECT_TRUE(ReadAll(R.SecretsFilename()).contains(Password.toUtf8()));
  EXPECT_EQ(QFile::permissions(R.SecretsFilename()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  const QByteArray Log = ReadAll(FGlobal->LogFilename());
  EXPECT_TRUE(Log.contains("Update check failed"));
  // Neither the plain password nor the base64 credentials appear in the log, although the failed
  // check was logged.
  EXPECT_FALSE(Log.contains(Password.toUtf8()));
  EXPECT_FALSE(Log.contains(QByteArray("ann:" + Password.toUtf8()).toBase64()));
}

TEST(DownloadUpdateForm, ShowsThePercentageAndClosesOnlyWhenTheDownloadEnds) {
  TDownloadUpdateForm Form;
  Form.show();
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("Downloading, please wait"));
  const struct {
    qint64 Current, Max;
    int Value, Maximum;
  } Cases[] = {{75, 100, 75, 100}, {3LL << 30, 4LL << 30, 3 << 20, 4 << 20}}; // large sizes in kilobytes
  for (const auto &C : Cases) {
    Form.SetProgress({C.Current, C.Max});
    EXPECT_EQ(Form.ProgressBar->value(), C.Value);
    EXPECT_EQ(Form.ProgressBar->maximum(), C.Maximum);
    EXPECT_EQ(Form.ProgressBar->text(), QStringLiteral("75%"));
  }
  QTest::keyClick(&Form, Qt::Key_Escape);
  Form.close(); // the window's close button
  // Neither Escape nor a close request hides the window while the download runs; only Finish does.
  EXPECT_TRUE(Form.isVisible());
  Form.Finish();
  EXPECT_FALSE(Form.isVisible());
}

} // namespace
