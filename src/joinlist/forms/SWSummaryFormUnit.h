#pragma once

#include "UIBaseFormUnit.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct TJoinReport;

// "Join results": how many sources were joined, which were left out or cut short and why,
// where the result went, and what came of its tags, CUE sheet and analysis.
class TSWSummaryForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TSWSummaryForm(QWidget *AParent = nullptr);

  // Shows the window modally and frees it.
  static void ShowSummary(const TJoinReport &AReport, QWidget *AParent = nullptr);
  // Fills the window without showing it.
  void Prepare(const TJoinReport &AReport);

  QLabel *ResultLabel;
  QLabel *NoteLabel;            // a cancel that came after the result was in place
  QPlainTextEdit *ProblemsList; // sources left out or cut short, one a line
  QLineEdit *ResultingFileEdit;
  QLabel *TagsLabel;
  QLabel *AnalysisLabel;
  QLabel *CueLabel;
  QLabel *CueProblemLabel; // why the CUE sheet was not written, or what to know about it
  QPushButton *CloseButton;
  QPushButton *OpenFolderButton;

private:
  QString FResultFolder;
};
