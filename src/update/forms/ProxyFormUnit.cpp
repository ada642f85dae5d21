/*
 * Edits the four proxy settings that ProxyFromSettings reads for the update check and download.
 * The constructor builds the labelled fields and then calls Load to fill them from the settings
 * store. OK calls Store before closing, while Cancel closes without writing, so the settings
 * change only on OK. Without the global object, Load leaves the fields empty and Store writes
 * nothing.
 */
#include "ProxyFormUnit.h"

#include "SWGlobalUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TProxyForm::TProxyForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("ProxyForm"), AParent) {
  setWindowTitle(QStringLiteral("Proxy Options"));
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(16, 14, 16, 14);
  Layout->setSpacing(10);
  auto *Grid = new QGridLayout;
  Grid->setColumnStretch(1, 1);
  // Each call puts a label and its line edit side by side in a new grid row and returns the edit.
  auto Edit = [this, Grid](const char *ALabelName, const char *ACaption, const char *AEditName) {
    auto *L = new QLabel(QLatin1String(ACaption), ClientArea());
    L->setObjectName(QLatin1String(ALabelName));
    auto *E = new QLineEdit(ClientArea());
    E->setObjectName(QLatin1String(AEditName));
    L->setBuddy(E);
    const int Row = Grid->rowCount();
    Grid->addWidget(L, Row, 0);
    Grid->addWidget(E, Row, 1);
    return E;
  };
  AddressEdit = Edit("AddressLabel", "Address", "AddressEdit");
  AddressEdit->setMinimumWidth(260);
  UsernameEdit = Edit("UsernameLabel", "Username", "UsernameEdit");
  PasswordEdit = Edit("PasswordLabel", "Password", "PasswordEdit");
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
  auto *PortLabel = new QLabel(QStringLiteral("Port"), ClientArea());
  PortLabel->setObjectName(QStringLiteral("PortLabel"));
  PortSpinEdit = new QSpinBox(ClientArea());
  PortSpinEdit->setObjectName(QStringLiteral("PortSpinEdit"));
  // The same range ProxyFromSettings clamps a stored port to, so the window shows the port the
  // check would use.
  PortSpinEdit->setRange(0, 65535);
  PortLabel->setBuddy(PortSpinEdit);
  const int PortRow = Grid->rowCount();
  Grid->addWidget(PortLabel, PortRow, 0);
  // Left aligned so the spin box keeps its own width instead of filling the column.
  Grid->addWidget(PortSpinEdit, PortRow, 1, Qt::AlignLeft);
  Layout->addLayout(Grid);
  auto *Note = new QLabel(QStringLiteral("These settings are used when downloading information from the Internet. "
                                         "Default settings is empty fields and Port 0."),
                          ClientArea());
  Note->setObjectName(QStringLiteral("NoteLabel"));
  Note->setWordWrap(true);
  Layout->addWidget(Note);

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
  // Store runs before accept, so the values are written before the window closes.
  connect(OKButton, &QPushButton::clicked, this, [this] {
    Store();
    accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  FinishCreate();
  // Load runs last, once every field pointer it fills has been set.
  Load();
}

void TProxyForm::Load() {
  const TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return;
  const TCWRegistryUnit &Reg = Global->Reg();
  AddressEdit->setText(Reg.GetString(QStringLiteral("ProxyAddress")));
  UsernameEdit->setText(Reg.GetString(QStringLiteral("ProxyUser")));
  PasswordEdit->setText(Reg.GetString(QStringLiteral("ProxyPassword")));
  // A stored port outside 0 to 65535, e.g. -1 or 70000, is shown as 0 or 65535, and OK then stores
  // the shown value.
  PortSpinEdit->setValue(std::clamp(Reg.GetInteger(QStringLiteral("ProxyPort"), -1), 0, 65535));
}

void TProxyForm::Store() const {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return;
  TCWRegistryUnit &Reg = Global->Reg();
  // The address is stored untrimmed; ProxyFromSettings trims it on reading, so an address of
  // blanks only means no proxy.
  Reg.SetString(QStringLiteral("ProxyAddress"), AddressEdit->text());
  Reg.SetString(QStringLiteral("ProxyUser"), UsernameEdit->text());
  // Stored as typed; the settings store keeps it out of the options file, in the user-only
  // secrets file.
  Reg.SetString(QStringLiteral("ProxyPassword"), PasswordEdit->text());
  Reg.SetInteger(QStringLiteral("ProxyPort"), PortSpinEdit->value());
}

void TProxyForm::ChangeProxySettings(QWidget *AParent) {
  TProxyForm Form(AParent);
  Form.exec();
}
