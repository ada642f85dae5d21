#pragma once

#include "JoinListLoaderUnit.h"
#include "UIBaseFormUnit.h"

#include <QHash>
#include <QSortFilterProxyModel>

#include <vector>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;
class QWidget;

// Three-state check boxes over a folder tree, its folders in natural order. A state set on a folder holds for everything below
// it until a descendant gets its own, so unopened subfolders follow their parent. The system's
// own folders (/proc, /sys, /dev) are left out: they hold no music and never end.
class TCheckableFolderModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit TCheckableFolderModel(QObject *AParent = nullptr);
  QVariant data(const QModelIndex &AIndex, int ARole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

  Qt::CheckState State(const QString &APath) const;
  // Sets the state of a folder and its descendants, and brings its ancestors in line.
  void SetState(const QString &APath, Qt::CheckState AState);
  // Checked or mixed folders whose parent is not checked, in the tree's order (names in natural
  // order, "CD 9" before "CD 10").
  QStringList SelectedFolders() const;
  static bool IsHiddenSystemFolder(const QString &APath);

Q_SIGNALS:
  void StatesChanged();

protected:
  bool filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const override;
  bool lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const override;

private:
  QString PathOf(const QModelIndex &AIndex) const;
  static QString ParentOf(const QString &APath);
  static QStringList SubFolders(const QString &APath);
  QHash<QString, Qt::CheckState> FStates;
};

// "Add Folders": pick folders in a checkable tree and, optionally, the file types to look for.
// The tree starts at the folder used last (else the home folder), with the standard places above
// it and a box for typing a path.
class TAddFolderForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TAddFolderForm(QWidget *AParent = nullptr);
  // True on OK with the folders to scan in ASources (stores the type choice and the folder);
  // ASources is cleared on Cancel.
  static bool AddFolder(std::vector<TJoinListSource> &ASources, QWidget *AParent = nullptr);

  // The patterns of the checked type rows, each followed by ";".
  QString CheckedPatterns() const;
  // The selected folders as scans: a checked folder with its subfolders, a mixed one alone.
  std::vector<TJoinListSource> SelectedSources() const;
  // Stores the type choice and scans the selected folders here and now.
  QStringList CollectFiles();
  void SetAdvancedShown(bool AShown);
  // False (after the error box) when no folder is selected.
  bool CheckSelection();
  // Shows and selects APath in the tree; false when it is not a folder.
  bool GoTo(const QString &APath);
  // The folder the tree is at.
  QString CurrentFolder() const;
  // APath as the path box shows it: "~/Music" for a folder below the home folder.
  static QString DisplayPath(const QString &APath);
  // The places above the tree: home, music and mounted media, as (name, path).
  static QList<std::pair<QString, QString>> MediaPlaces();

  TCheckableFolderModel *CheckModel;
  QFileSystemModel *FolderModel;
  QTreeView *FolderTree;
  QWidget *PlacesBar;
  QLineEdit *PathEdit;
  QWidget *FileTypesPanel;
  QListWidget *FileTypesList;
  QPushButton *AdvancedButton;
  QPushButton *OKButton;
  QPushButton *CancelButton;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void StoreChoices();
  bool FAdvancedShown = false;
};
