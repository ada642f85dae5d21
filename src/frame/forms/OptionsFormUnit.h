#pragma once

#include "UIBaseFormUnit.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The Options window: silence between tracks, the mixed-files warning, the interface language,
// the temporary folder and the version.
class TOptionsForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TOptionsForm(QWidget *AParent = nullptr);
  // True when the user confirmed with OK.
  static bool ShowOptions(QWidget *AParent = nullptr);
  void Load();
  void Store() const;
  // The language list; a choice is stored at once and closes this window as cancelled.
  void ChangeLanguage();
  static QString VersionText();
  // "Check for Updates...": the update check lives above this window and is wired in by the
  // program; without it the button stays disabled.
  using TCheckForUpdatesFunction = std::function<void(TOptionsForm *AForm)>;
  static TCheckForUpdatesFunction &CheckForUpdatesFunction();

  QSpinBox *SilenceSpinEdit;
  QCheckBox *WarnMixedCheckBox;
  QLabel *ActiveLanguageNameLabel;
  QPushButton *ChangeLanguageButton;
  QLineEdit *TempPathEdit;
  QPushButton *BrowseButton;
  QLabel *VersionLabel;
  QPushButton *CheckUpdatesButton;
  QPushButton *OKButton;
  QPushButton *CancelButton;
};
