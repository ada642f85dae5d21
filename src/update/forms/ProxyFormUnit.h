#pragma once

#include "UIBaseFormUnit.h"

class QLineEdit;
class QPushButton;
class QSpinBox;

// "Proxy Options": the HTTP proxy for the update check and download.
class TProxyForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TProxyForm(QWidget *AParent = nullptr);
  // Shows the window filled from the settings; OK stores the four values, Cancel nothing.
  static void ChangeProxySettings(QWidget *AParent = nullptr);
  void Load();
  void Store() const;

  QLineEdit *AddressEdit;
  QLineEdit *UsernameEdit;
  QLineEdit *PasswordEdit;
  QSpinBox *PortSpinEdit;
  QPushButton *OKButton;
  QPushButton *CancelButton;
};
