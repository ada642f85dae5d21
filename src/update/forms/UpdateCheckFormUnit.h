#pragma once

#include "UIBaseFormUnit.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Asks before the program contacts the maker's update service; the automatic check can be
// postponed or switched off here, and the proxy is set up behind "Options...".
class TUpdateCheckForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TUpdateCheckForm(QWidget *AParent = nullptr);

  // Shows the window; on OK stores the choices and, when the user proceeds, asks the service and
  // shows its answer. True when an update exists and the user chose to install it.
  // "NextUpdateCheck" moves to the interval from today whatever the outcome.
  static bool CheckForUpdates(QWidget *AParent = nullptr);
  // At start-up: CheckForUpdates when the automatic check is on and due, then the download.
  static void AutomaticCheck(QWidget *AMainWindow);
  // "Check for Updates..." of the Options window: an accepted update closes the Options window
  // and is downloaded once it has gone, over the main window.
  static void CheckFromOptions(QDialog *AOptionsForm);

  // The list's choice in days: 7 for "One week", 30 for "One month".
  int Interval() const;
  void SetInterval(int ADays);

  QLabel *InfoLabel1;
  QLabel *InfoLabel2;
  QLabel *InfoLabel3;
  QRadioButton *ProceedRadioButton;
  QRadioButton *SkipRadioButton;
  QRadioButton *DisableRadioButton;
  QLabel *AskAgainLabel;
  QComboBox *IntervalComboBox;
  QPushButton *OptionsButton;
  QPushButton *OKButton;
  QPushButton *CancelButton;

private:
  void UpdateAskAgain();
};
