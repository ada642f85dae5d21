#pragma once

#include "UIBaseFormUnit.h"

#include <QHash>
#include <QIdentityProxyModel>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;
class QWidget;

// Three-state check boxes over a folder tree. A state set on a folder holds for everything below
// it until a descendant gets its own, so unopened subfolders follow their parent.
class TCheckableFolderModel : public QIdentityProxyModel {
  Q_OBJECT
public:
  explicit TCheckableFolderModel(QObject *AParent = nullptr);
  QVariant data(const QModelIndex &AIndex, int ARole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

  Qt::CheckState State(const QString &APath) const;
  // Sets the state of a folder and its descendants, and brings its ancestors in line.
  void SetState(const QString &APath, Qt::CheckState AState);
  // Checked or mixed folders whose parent is not checked, from the top of the tree down.
  QStringList SelectedFolders() const;

private:
  QString PathOf(const QModelIndex &AIndex) const;
  static QString ParentOf(const QString &APath);
  static QStringList SubFolders(const QString &APath);
  void NotifyAll();
  QHash<QString, Qt::CheckState> FStates;
};

// "Add Folders": pick folders in a checkable tree and, optionally, the file types to look for.
class TAddFolderForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TAddFolderForm(QWidget *AParent = nullptr);
  // True on OK with every file found in AFileList; AFileList is cleared on Cancel.
  static bool AddFolder(QStringList &AFileList, QWidget *AParent = nullptr);

  struct TFileTypeRow {
    int FormatIndex; // "Formats" text; 0 for the fixed "AAC"
    const char *Patterns;
  };
  static const TFileTypeRow FileTypeRows[10];

  // The patterns of the checked type rows, each followed by ";".
  QString CheckedPatterns() const;
  // Stores the type choice and scans the selected folders.
  QStringList CollectFiles();
  void SetAdvancedShown(bool AShown);
  // False (after the error box) when no folder is selected.
  bool CheckSelection();

  TCheckableFolderModel *CheckModel;
  QFileSystemModel *FolderModel;
  QTreeView *FolderTree;
  QWidget *FileTypesPanel;
  QListWidget *FileTypesList;
  QPushButton *AdvancedButton;
  QPushButton *OKButton;
  QPushButton *CancelButton;

private:
  bool FAdvancedShown = false;
};
