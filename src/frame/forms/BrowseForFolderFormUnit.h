#pragma once

#include "UIBaseFormUnit.h"

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

#include <functional>

// "Browse For Folder": a folder tree with a button that creates a folder.
class TBrowseForFolderForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TBrowseForFolderForm(QWidget *AParent = nullptr);
  // True with the chosen folder (ending with "/") in AResult; false with an empty AResult. The
  // desktop's own folder dialog is used; only the custom-folder variant uses this window.
  static bool SelectFolder(const QString &AInitial, QString &AResult, bool ANewButton, bool ACustomVisible,
                           QWidget *AParent = nullptr);
  // The desktop's folder dialog (tests replace it): the chosen folder, empty on Cancel.
  using TFolderDialog = std::function<QString(QWidget *AParent, const QString &ACaption, const QString &AInitial)>;
  static TFolderDialog &FolderDialog();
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
