#pragma once

#include "TagExaminerUnit.h"

#include <QWidget>

#include <vector>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The page "Detailed file & tag information": every item of every tag of one file in a
// three-column list, one group per tag. Rows can be copied; nothing can be changed.
class TTagExaminerFrame : public QWidget {
  Q_OBJECT
public:
  // Item data of the list's rows.
  enum TRole { rlIsGroup = Qt::UserRole, rlItemCount, rlPosition, rlCopyText };

  explicit TTagExaminerFrame(QWidget *AParent = nullptr);

  // Replaces the list with the groups of AFilename; empty for a file that is not there.
  void PopulateFromFile(const QString &AFilename);
  const QString &Filename() const { return FFilename; }
  const std::vector<TExaminerGroup> &Groups() const { return FGroups; }

  QTreeWidget *List() const { return FVST; }
  QLabel *TitleBand() const { return FTitleBand; }
  QAction *CopyAction() const { return FCopyAction; }
  // What "Copy" puts on the clipboard for the first selected row; empty without a selection.
  QString SelectedText() const;
  void CopyActionExecute();

private:
  QString FFilename;
  std::vector<TExaminerGroup> FGroups;
  QLabel *FTitleBand = nullptr;
  QTreeWidget *FVST = nullptr;
  QAction *FCopyAction = nullptr;
};
