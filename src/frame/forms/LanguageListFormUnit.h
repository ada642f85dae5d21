#pragma once

#include "UIBaseFormUnit.h"

class QPushButton;
class QTreeWidget;

// The list of language files beside the program, for choosing the interface language.
class TLanguageListForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TLanguageListForm(QWidget *AParent = nullptr);
  // True with the chosen file (extension ".xml") in AResult.
  static bool SelectLanguage(const QString &AActive, QString &AResult, QWidget *AParent = nullptr);
  // Fills the list from ALanguageFolder and selects AActive (letter case ignored).
  void Fill(const QString &ALanguageFolder, const QString &AActive);
  QString SelectedPath() const;

  QTreeWidget *LanguageList;
  QPushButton *OKButton;
  QPushButton *CancelButton;

private:
  void UpdateEnabled();
};
