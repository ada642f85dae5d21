#pragma once

#include "UIBaseFormUnit.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Join results": what was joined, where it went, and the analysis and CUE sheet outcome.
class TSWSummaryForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TSWSummaryForm(QWidget *AParent = nullptr);

  // Shows the window modally and frees it.
  static void ShowSummary(const QString &AResultFilename, int ACount, bool APostAnalysed, bool AAnalysisOK,
                          bool ACueFile, QWidget *AParent = nullptr);
  // Fills the window without showing it.
  void Prepare(const QString &AResultFilename, int ACount, bool APostAnalysed, bool AAnalysisOK, bool ACueFile);

  QLabel *ResultLabel;
  QLineEdit *ResultingFileEdit;
  QLabel *AnalysisLabel;
  QLabel *CueLabel;
  QPushButton *CloseButton;
  QPushButton *OpenFolderButton;

private:
  QString FResultFolder;
};
