#pragma once

#include "UIBaseFormUnit.h"

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// "Browse For Folder": a folder tree with a button that creates a folder.
class TBrowseForFolderForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TBrowseForFolderForm(QWidget *AParent = nullptr);
  // True with the chosen folder (ending with "/") in AResult; false with an empty AResult.
  static bool SelectFolder(const QString &AInitial, QString &AResult, bool ANewButton, bool ACustomVisible,
                           QWidget *AParent = nullptr);
  void SetFolder(const QString &APath);
  QString Result() const;
  bool CreateFolder(const QString &AName);

  QTreeView *FolderTree;
  QFileSystemModel *FolderModel;
  QLabel *CustomFolderLabel;
  QLineEdit *CustomFolderEdit;
  QPushButton *NewFolderButton;
  QPushButton *OKButton;
  QPushButton *CancelButton;
};
