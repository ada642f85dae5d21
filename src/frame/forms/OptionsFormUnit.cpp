/*
 * Edits settings held in the global registry: seconds of silence between tracks, the mixed-files
 * warning, the temporary path and the interface language, along with a version line and an
 * optional update check. The constructor builds the grid, wires the buttons and calls Load last,
 * so the controls show the stored values. OK runs Store and then accept, while Cancel discards all
 * edits. ChangeLanguage writes its choice at once, flags a restart and closes the form as
 * rejected.
 */
#include "OptionsFormUnit.h"

#include "BrowseForFolderFormUnit.h"
#include "LanguageListFormUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TOptionsForm::TOptionsForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("OptionsForm"), AParent) {
  setWindowTitle(QStringLiteral("Options"));
  SetHeaderInfo(QStringLiteral("Configure Splicewell"));
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(16, 14, 16, 14);
  Layout->setSpacing(12);
  auto *Grid = new QGridLayout;
  Grid->setHorizontalSpacing(10);
  Grid->setVerticalSpacing(10);
  Grid->setColumnStretch(1, 1);
  auto Label = [this](const char *AName, const char *ACaption) {
    auto *L = new QLabel(QLatin1String(ACaption), ClientArea());
    L->setObjectName(QLatin1String(AName));
    return L;
  };

  auto *SilenceLabel = Label("SilenceLabel", "Insert silence between tracks:");
  SilenceSpinEdit = new QSpinBox(ClientArea());
  SilenceSpinEdit->setObjectName(QStringLiteral("SilenceSpinEdit"));
  // The spin box keeps values between 0 and 3600, so typed input outside that range is clamped.
  SilenceSpinEdit->setRange(0, 3600);
  SilenceLabel->setBuddy(SilenceSpinEdit);
  auto *SilenceRow = new QHBoxLayout;
  SilenceRow->addWidget(SilenceSpinEdit);
  SilenceRow->addWidget(Label("SilenceInfoLabel", "seconds of silence between tracks. (0 = no silence)"), 1);
  Grid->addWidget(SilenceLabel, 0, 0);
  Grid->addLayout(SilenceRow, 0, 1, 1, 2);

  WarnMixedCheckBox = new QCheckBox(QStringLiteral("Warn when mixing lossless and lossy files"), ClientArea());
  WarnMixedCheckBox->setObjectName(QStringLiteral("WarnMixedCheckBox"));
  Grid->addWidget(WarnMixedCheckBox, 1, 1, 1, 2);

  Grid->addWidget(Label("ActiveLanguageLabel", "Active Language:"), 2, 0);
  ActiveLanguageNameLabel = Label("ActiveLanguageNameLabel", "");
  QFont Bold = ActiveLanguageNameLabel->font();
  Bold.setBold(true);
  ActiveLanguageNameLabel->setFont(Bold);
  Grid->addWidget(ActiveLanguageNameLabel, 2, 1);
  ChangeLanguageButton = new QPushButton(QStringLiteral("Change..."), ClientArea());
  ChangeLanguageButton->setObjectName(QStringLiteral("ChangeLanguageButton"));
  Grid->addWidget(ChangeLanguageButton, 2, 2);

  auto *TempLabel = Label("TempPathLabel", "Temp path:");
  TempPathEdit = new QLineEdit(ClientArea());
  TempPathEdit->setObjectName(QStringLiteral("TempPathEdit"));
  // The field is read-only, so the temporary path changes only through Browse.
  TempPathEdit->setReadOnly(true);
  TempPathEdit->setMinimumWidth(280);
  TempLabel->setBuddy(TempPathEdit);
  BrowseButton = new QPushButton(QStringLiteral("Browse..."), ClientArea());
  BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
  Grid->addWidget(TempLabel, 3, 0);
  Grid->addWidget(TempPathEdit, 3, 1);
  Grid->addWidget(BrowseButton, 3, 2);
  Layout->addLayout(Grid);

  auto *Bottom = new QHBoxLayout;
  VersionLabel = Label("VersionLabel", "");
  VersionLabel->setText(VersionText());
  VersionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  CheckUpdatesButton = new QPushButton(QStringLiteral("Check for Updates..."), ClientArea());
  CheckUpdatesButton->setObjectName(QStringLiteral("CheckUpdatesButton"));
  // The enabled state is fixed when the form is built; a function assigned later does not enable
  // the button on a form that is already open.
  CheckUpdatesButton->setEnabled(bool(CheckForUpdatesFunction()));
  Bottom->addWidget(VersionLabel);
  Bottom->addStretch(1);
  Bottom->addWidget(CheckUpdatesButton);
  Layout->addLayout(Bottom);
  Layout->addStretch(1);

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);

  connect(OKButton, &QPushButton::clicked, this, [this] {
    Store();
    accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckUpdatesButton, &QPushButton::clicked, this, [this] {
    if (const TCheckForUpdatesFunction Check = CheckForUpdatesFunction())
      Check(this);
  });
  connect(ChangeLanguageButton, &QPushButton::clicked, this, &TOptionsForm::ChangeLanguage);
  connect(BrowseButton, &QPushButton::clicked, this, [this] {
    QString Folder;
    // With the custom field hidden this opens the desktop dialog. On Cancel the old text stays;
    // otherwise the chosen folder, ending in "/", replaces it.
    if (TBrowseForFolderForm::SelectFolder(TempPathEdit->text(), Folder, true, false, this))
      TempPathEdit->setText(Folder);
  });
  // The fixed size constraint sizes the window to its layout's size hint and stops the user from
  // resizing it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  FinishCreate();
  // Without a global instance Load returns early, and the controls keep their built-in defaults.
  Load();
}

TOptionsForm::TCheckForUpdatesFunction &TOptionsForm::CheckForUpdatesFunction() {
  static TCheckForUpdatesFunction Function;
  return Function;
}

QString TOptionsForm::VersionText() {
  // For example, 2, 1, 0 and 345 give "2.1.0  (Build 345)", with two spaces before the bracket.
  return QStringLiteral("%1.%2.%3  (Build %4)")
      .arg(SW_VERSION_MAJOR)
      .arg(SW_VERSION_MINOR)
      .arg(SW_VERSION_RELEASE)
      .arg(SW_VERSION_BUILD);
}

void TOptionsForm::Load() {
  const TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return;
  const TCWRegistryUnit &Reg = Global->Reg();
  // A negative stored value is shown as 0, so -5 becomes 0.
  SilenceSpinEdit->setValue(std::max(0, Reg.GetInteger(QStringLiteral("InsertSilenceSeconds"), 0)));
  WarnMixedCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("WarnMixedFileModes")));
  TempPathEdit->setText(Reg.GetString(QStringLiteral("SW_TempPath")));
  QString Language = Reg.GetString(QStringLiteral("ActiveLanguage"));
  // A missing or deleted language file falls back to native.xml in the language folder, the same
  // rule that ChangeLanguage uses.
  if (Language.isEmpty() || !QFileInfo::exists(Language))
    Language = Global->GetLanguagePath() + QStringLiteral("native.xml");
  ActiveLanguageNameLabel->setText(TCWTranslationEngine::LanguageNameOfFile(Language));
}

void TOptionsForm::Store() const {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return;
  TCWRegistryUnit &Reg = Global->Reg();
  // ActiveLanguage is not written here; only ChangeLanguage sets it.
  Reg.SetInteger(QStringLiteral("InsertSilenceSeconds"), std::max(0, SilenceSpinEdit->value()));
  Reg.SetBoolean(QStringLiteral("WarnMixedFileModes"), WarnMixedCheckBox->isChecked());
  Reg.SetString(QStringLiteral("SW_TempPath"), TempPathEdit->text());
}

void TOptionsForm::ChangeLanguage() {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return;
  const QString Active = Global->Reg().GetString(QStringLiteral("ActiveLanguage"));
  QString Chosen;
  if (!TLanguageListForm::SelectLanguage(Active, Chosen, this))
    return;
  // The language in use chosen again changes nothing: no restart, the window stays open.
  const QString Native = Global->GetLanguagePath() + QStringLiteral("native.xml");
  const QString InUse = Active.isEmpty() || !QFileInfo::exists(Active) ? Native : Active;
  // Either check is enough to count the choice as the language already in use.
  if (TSWFileChecks::SameFile(InUse, Chosen) || InUse.compare(Chosen, Qt::CaseInsensitive) == 0)
    return;
  Global->Reg().SetString(QStringLiteral("ActiveLanguage"), Chosen);
  Global->SetNeedsRestart(true);
  // Rejecting closes the form, so ShowOptions returns false and Store never runs, and any unsaved
  // edits to the other fields are dropped.
  reject();
}

bool TOptionsForm::ShowOptions(QWidget *AParent) {
  TOptionsForm Form(AParent);
  // The result is true only for OK, and by then Store has already run.
  return Form.exec() == QDialog::Accepted;
}
