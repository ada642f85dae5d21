/*
 * Asks the user whether to check for updates now, skip this time or turn automatic checks off, and
 * runs the check. CheckForUpdates shows the form, stores the choice and interval, asks the update
 * service when told to, shows its answer and then moves "NextUpdateCheck". It returns true only
 * when the user accepts an offered update. AutomaticCheck runs it only when the schedule says it
 * is due, and both it and CheckFromOptions follow a Yes with the download. The Options button
 * opens the proxy window from inside this one.
 */
#include "UpdateCheckFormUnit.h"

#include "DownloadUpdateFormUnit.h"
#include "ProxyFormUnit.h"
#include "SWGlobalUnit.h"
#include "UpdateCheckUnit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Message boxes of the update check (tests answer them by object name "SWMessageBox"). The
// service's answer is shown as plain text, never as markup.
QMessageBox::StandardButton ShowMessage(QWidget *AParent, QMessageBox::Icon AIcon, const QString &AText,
                                        QMessageBox::StandardButtons AButtons = QMessageBox::Ok) {
  QMessageBox Box(AIcon, QStringLiteral("Splicewell"), AText, AButtons, AParent);
  Box.setObjectName(QStringLiteral("SWMessageBox"));
  Box.setTextFormat(Qt::PlainText);
  // With Yes and No offered, Yes is the default button, so Enter accepts the offered update.
  if (AButtons & QMessageBox::No)
    Box.setDefaultButton(QMessageBox::Yes);
  return QMessageBox::StandardButton(Box.exec());
}

} // namespace

TUpdateCheckForm::TUpdateCheckForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("UpdateCheckForm"), AParent) {
  setWindowTitle(QStringLiteral("Update Check - Splicewell"));
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(16, 14, 16, 14);
  Layout->setSpacing(10);
  auto Label = [this](const char *AName, const char *ACaption) {
    auto *L = new QLabel(QLatin1String(ACaption), ClientArea());
    L->setObjectName(QLatin1String(AName));
    L->setWordWrap(true);
    return L;
  };
  InfoLabel1 = Label("InfoLabel1", "Splicewell can contact the Pelmorak Software server to check for program updates.");
  InfoLabel2 = Label("InfoLabel2",
                     "Your personal firewall software may ask you to allow Splicewell to access the Internet.");
  InfoLabel3 = Label("InfoLabel3", "This process will not disclose any personal information and will not "
                                   "automatically install new software on your computer.");
  for (QLabel *L : {InfoLabel1, InfoLabel2, InfoLabel3}) {
    L->setMinimumWidth(420); // wrapped labels would otherwise make a narrow column
    Layout->addWidget(L);
  }

  auto Radio = [this](const char *AName, const char *ACaption) {
    auto *R = new QRadioButton(QLatin1String(ACaption), ClientArea());
    R->setObjectName(QLatin1String(AName));
    return R;
  };
  ProceedRadioButton = Radio("ProceedRadioButton", "Proceed with Update Check");
  SkipRadioButton = Radio("SkipRadioButton", "Skip Update Check this time");
  DisableRadioButton = Radio("DisableRadioButton", "Disable automatic Update Check");
  // One button group holds all three choices, so checking one unchecks the others.
  auto *Choices = new QButtonGroup(this);
  auto *Grid = new QGridLayout;
  // Column 0 is an empty indent, so the "Ask me again in" row sits under the Skip choice, between
  // it and Disable; the radio buttons span all four columns.
  Grid->setColumnMinimumWidth(0, 20);
  Grid->setColumnStretch(3, 1);
  int Row = 0;
  for (QRadioButton *R : {ProceedRadioButton, SkipRadioButton}) {
    Choices->addButton(R);
    Grid->addWidget(R, Row++, 0, 1, 4);
  }
  AskAgainLabel = Label("AskAgainLabel", "Ask me again in:");
  AskAgainLabel->setWordWrap(false);
  IntervalComboBox = new QComboBox(ClientArea());
  IntervalComboBox->setObjectName(QStringLiteral("IntervalComboBox"));
  IntervalComboBox->addItems({QStringLiteral("One week"), QStringLiteral("One month")});
  AskAgainLabel->setBuddy(IntervalComboBox);
  Grid->addWidget(AskAgainLabel, Row, 1);
  Grid->addWidget(IntervalComboBox, Row++, 2);
  Choices->addButton(DisableRadioButton);
  Grid->addWidget(DisableRadioButton, Row++, 0, 1, 4);
  Layout->addLayout(Grid);
  Layout->addStretch(1);

  auto *Buttons = new QHBoxLayout;
  OptionsButton = new QPushButton(QStringLiteral("Options..."), ClientArea());
  OptionsButton->setObjectName(QStringLiteral("OptionsButton"));
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Buttons->addWidget(OptionsButton);
  Buttons->addStretch(1);
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);

  // Checked before the toggled signal is connected, which is why UpdateAskAgain is called at the
  // end of the constructor.
  ProceedRadioButton->setChecked(true);
  connect(Choices, &QButtonGroup::buttonToggled, this, &TUpdateCheckForm::UpdateAskAgain);
  connect(OptionsButton, &QPushButton::clicked, this, [this] { TProxyForm::ChangeProxySettings(this); });
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  FinishCreate();
  if (const TSWGlobal *Global = TSWGlobal::Instance())
    SetInterval(Global->Reg().GetInteger(QStringLiteral("UpdateCheckInterval"), -1));
  UpdateAskAgain();
}

int TUpdateCheckForm::Interval() const { return IntervalComboBox->currentIndex() == 1 ? 30 : 7; }

// Only exactly 30 selects "One month"; any other stored interval, e.g. 14 or -1, shows "One week",
// and OK then stores 7.
void TUpdateCheckForm::SetInterval(int ADays) { IntervalComboBox->setCurrentIndex(ADays == 30 ? 1 : 0); }

void TUpdateCheckForm::UpdateAskAgain() {
  // The interval matters only for Skip, so it can be edited only then.
  const bool Skip = SkipRadioButton->isChecked();
  AskAgainLabel->setEnabled(Skip);
  IntervalComboBox->setEnabled(Skip);
  // The list looks like an edit field while it can be changed, like the window around it when not.
  QPalette Palette = IntervalComboBox->palette();
  const QPalette Defaults = QApplication::palette(IntervalComboBox);
  const QColor Colour = Skip ? Defaults.color(QPalette::Active, QPalette::Base) : Defaults.color(QPalette::Button);
  // Setting the colour in all three groups keeps it the same whether the window is active or
  // inactive or the list is disabled.
  for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    Palette.setColor(Group, QPalette::Base, Colour);
  IntervalComboBox->setPalette(Palette);
}

bool TUpdateCheckForm::CheckForUpdates(QWidget *AParent) {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return false;
  TCWRegistryUnit &Reg = Global->Reg();
  TUpdateCheckForm Form(AParent);
  // Cancel or closing the window changes no choice but still moves the next automatic check to the
  // stored interval from today.
  if (Form.exec() != QDialog::Accepted) {
    TUpdateSchedule::MoveNextCheck(Reg, TUpdateSchedule::Now());
    return false;
  }
  // The interval is stored whichever choice was made, although the list can only be changed with
  // Skip.
  Reg.SetBoolean(QStringLiteral("AutoCheckForUpdates"), !Form.DisableRadioButton->isChecked());
  Reg.SetInteger(QStringLiteral("UpdateCheckInterval"), Form.Interval());
  bool Result = false;
  // Only Proceed contacts the service; Skip and Disable just store their choice and move the next
  // check.
  if (Reg.GetBoolean(QStringLiteral("AutoCheckForUpdates")) && Form.ProceedRadioButton->isChecked()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TUpdateAnswer Answer = TUpdateService::RequestUpdateInfo(*Global);
    QApplication::restoreOverrideCursor();
    switch (Answer.Kind) {
    case TUpdateAnswerKind::uakFailed:
      // The technical reason goes to the log only; the user sees the fixed message 46.
      Global->AddToLog(QStringLiteral("Update check failed: ") + Answer.Error);
      ShowMessage(AParent, QMessageBox::Critical, Global->TM().MiscString(46));
      break;
    case TUpdateAnswerKind::uakNoUpdates: ShowMessage(AParent, QMessageBox::Information, Answer.Text); break;
    case TUpdateAnswerKind::uakUpdateOffered:
      Result = ShowMessage(AParent, QMessageBox::Question,
                           TUpdateService::ConfirmationText(Answer.Text, Global->TM().MiscString(47),
                                                            Global->TM().MiscString(801)),
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
      break;
    }
  }
  // Runs after the interval was stored above, so for every choice made with OK the next check is
  // that many days from today.
  TUpdateSchedule::MoveNextCheck(Reg, TUpdateSchedule::Now());
  return Result;
}

void TUpdateCheckForm::AutomaticCheck(QWidget *AMainWindow) {
  const TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global || !TUpdateSchedule::AutomaticCheckDue(Global->Reg(), TUpdateSchedule::Now()))
    return;
  // A Yes to the offered update leads straight to the download, which closes the main window when
  // the package is handed over.
  if (CheckForUpdates(AMainWindow))
    TDownloadUpdateForm::DoDownloadUpdate(AMainWindow);
}

void TUpdateCheckForm::CheckFromOptions(QDialog *AOptionsForm) {
  if (!CheckForUpdates(AOptionsForm))
    return;
  // Taken before the Options window closes; the QPointer becomes null if the main window is
  // destroyed before the timer fires.
  const QPointer<QWidget> MainWindow = AOptionsForm->parentWidget();
  AOptionsForm->reject();
  // Once the Options window has gone, so that its caller does not act on the closing program.
  QObject *Context = MainWindow ? static_cast<QObject *>(MainWindow.data()) : qApp;
  // With the main window as context, the call is dropped if that window is destroyed first;
  // without one, the application is the context and the download runs with no parent window.
  QTimer::singleShot(0, Context, [MainWindow] { TDownloadUpdateForm::DoDownloadUpdate(MainWindow); });
}
