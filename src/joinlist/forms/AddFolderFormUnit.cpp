/*
 * Implements the Add Folders dialog: a folder tree with tri-state check boxes, a row of quick
 * places, a path box and an optional list of file types. TCheckableFolderModel sits as a proxy
 * over a QFileSystemModel and keeps check states in a map keyed by cleaned path. A folder without
 * its own entry inherits from its nearest ancestor that has one, so checking a folder covers its
 * whole subtree without touching its descendants. When the dialog is accepted, SelectedFolders
 * collapses those states into the fewest folders. SelectedSources turns each into a whole tree or
 * a single folder, depending on whether it is fully checked or mixed. StoreChoices saves the
 * checked patterns and the current folder for the next opening.
 */
#include "AddFolderFormUnit.h"

#include "AudioFileTypesUnit.h"
#include "RecursiveScanUnit.h"
#include "SWGlobalUnit.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Settings key under which the folder highlighted at the last accept is saved and later restored.
const QString LastFolderKey = QStringLiteral("AddFolderLastFolder");

// Tree order: folder by folder from the root, names in natural order.
bool TreeLess(const QString &A, const QString &B) {
  // Example: "/a/CD 9" sorts before "/a/CD 10" by natural order at the first differing component,
  // and "/a/b" sorts before "/a/b/c" because it is shorter once the common components are equal,
  // so parents precede their children.
  const QStringList PA = A.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QStringList PB = B.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (qsizetype I = 0; I < std::min(PA.size(), PB.size()); ++I)
    if (PA[I] != PB[I])
      return TRecursiveScan::NaturalLess(PA[I], PB[I]);
  return PA.size() < PB.size();
}

} // namespace

// With dynamic sorting, rows that QFileSystemModel fetches lazily after the first sort are put in
// place as they arrive.
TCheckableFolderModel::TCheckableFolderModel(QObject *AParent) : QSortFilterProxyModel(AParent) {
  // Folders in natural order, as the scan takes them; folders listed later fall into place.
  setDynamicSortFilter(true);
  sort(0, Qt::AscendingOrder);
}

// Compares names only; siblings always share a parent in the proxy.
bool TCheckableFolderModel::lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const {
  return TRecursiveScan::NaturalLess(ALeft.data(QFileSystemModel::FileNameRole).toString(),
                                     ARight.data(QFileSystemModel::FileNameRole).toString());
}

// These pseudo-filesystem roots are removed from the tree and refused by GoTo; folders beneath
// them never appear because their parent row is filtered out.
bool TCheckableFolderModel::IsHiddenSystemFolder(const QString &APath) {
  const QString P = QDir::cleanPath(APath);
  return P == QLatin1String("/proc") || P == QLatin1String("/sys") || P == QLatin1String("/dev");
}

bool TCheckableFolderModel::filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const {
  const QModelIndex Index = sourceModel()->index(ASourceRow, 0, ASourceParent);
  return !IsHiddenSystemFolder(Index.data(QFileSystemModel::FilePathRole).toString());
}

QString TCheckableFolderModel::PathOf(const QModelIndex &AIndex) const {
  return QDir::cleanPath(QSortFilterProxyModel::data(AIndex, QFileSystemModel::FilePathRole).toString());
}

// Returns an empty string at "/" and whenever QFileInfo gives back the same path, which ends the
// ancestor walks in State and SetState. Example: "/music" gives "/".
QString TCheckableFolderModel::ParentOf(const QString &APath) {
  if (APath == QLatin1String("/") || APath.isEmpty())
    return {};
  const QString Parent = QFileInfo(APath).path();
  return Parent == APath ? QString() : Parent;
}

// Reads the disk directly, hidden folders included, so sibling and child checks also see folders
// the tree has not loaded yet.
QStringList TCheckableFolderModel::SubFolders(const QString &APath) {
  QStringList Result;
  const QDir Dir(APath);
  for (const QString &Name : Dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    Result.append(QDir::cleanPath(Dir.filePath(Name)));
  return Result;
}

// An entry of its own wins; otherwise the nearest ancestor with an entry decides. A checked
// ancestor gives Checked, and a mixed or unchecked one gives Unchecked.
Qt::CheckState TCheckableFolderModel::State(const QString &APath) const {
  QString P = QDir::cleanPath(APath);
  if (auto It = FStates.constFind(P); It != FStates.constEnd())
    return It.value();
  // Below a mixed folder only folders with their own state are checked.
  for (P = ParentOf(P); !P.isEmpty(); P = ParentOf(P))
    if (auto It = FStates.constFind(P); It != FStates.constEnd())
      return It.value() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
  return Qt::Unchecked;
}

// Example: check "/m", then uncheck "/m/a". "/m" is checked, so its other subfolders "/m/b" and
// "/m/c" get explicit Checked entries and "/m" becomes mixed. The walk stops at "/" because that
// folder has no checked state.
void TCheckableFolderModel::SetState(const QString &APath, Qt::CheckState AState) {
  const QString Path = QDir::cleanPath(APath);
  // The trailing "/" keeps "/music2" from being treated as a descendant of "/music"; for the root,
  // every other path is a descendant.
  const QString Prefix = Path == QLatin1String("/") ? Path : Path + QLatin1Char('/');
  // Descendants take the same state: drop their own.
  for (auto It = FStates.begin(); It != FStates.end();)
    It = It.key().startsWith(Prefix) ? FStates.erase(It) : std::next(It);
  FStates.insert(Path, AState);
  if (AState == Qt::Unchecked) {
    // A checked ancestor becomes mixed; its other children keep their checked state.
    for (QString Child = Path, P = ParentOf(Path); !P.isEmpty(); Child = P, P = ParentOf(P)) {
      if (State(P) != Qt::Checked)
        break;
      for (const QString &Sibling : SubFolders(P))
        if (Sibling != Child && !FStates.contains(Sibling))
          FStates.insert(Sibling, Qt::Checked);
      FStates.insert(P, Qt::PartiallyChecked);
    }
  } else if (AState == Qt::Checked) {
    // A mixed ancestor whose children are all checked becomes checked.
    for (QString P = ParentOf(Path); !P.isEmpty(); P = ParentOf(P)) {
      if (State(P) != Qt::PartiallyChecked)
        break;
      const QStringList Children = SubFolders(P);
      if (!std::all_of(Children.begin(), Children.end(), [this](const QString &C) { return State(C) == Qt::Checked; }))
        break;
      // SetState on the parent erases the now redundant child entries, walks further up itself and
      // emits the signal, so this call returns to avoid a second emit.
      SetState(P, Qt::Checked);
      return;
    }
  }
  // States change far away from the clicked row.
  Q_EMIT StatesChanged();
}

// A folder is listed only if it is checked or mixed, still exists, and its parent is not fully
// checked. Folders covered by a checked ancestor are dropped, and mixed folders stay so that their
// own files can be taken.
QStringList TCheckableFolderModel::SelectedFolders() const {
  QStringList Result;
  for (auto It = FStates.constBegin(); It != FStates.constEnd(); ++It) {
    if (It.value() == Qt::Unchecked || !QFileInfo(It.key()).isDir())
      continue;
    const QString Parent = ParentOf(It.key());
    if (!Parent.isEmpty() && State(Parent) == Qt::Checked)
      continue;
    Result.append(It.key());
  }
  std::sort(Result.begin(), Result.end(), TreeLess);
  return Result;
}

// The check state is computed from the path map rather than stored per row, so rows loaded later
// show their inherited state at once.
QVariant TCheckableFolderModel::data(const QModelIndex &AIndex, int ARole) const {
  if (ARole == Qt::CheckStateRole && AIndex.column() == 0)
    return State(PathOf(AIndex));
  return QSortFilterProxyModel::data(AIndex, ARole);
}

bool TCheckableFolderModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) {
  if (ARole != Qt::CheckStateRole || AIndex.column() != 0)
    return QSortFilterProxyModel::setData(AIndex, AValue, ARole);
  // A click on a mixed box checks the folder.
  const auto NewState = Qt::CheckState(AValue.toInt());
  // Only Checked or Unchecked is ever stored from a click; mixed states arise only from SetState's
  // propagation.
  SetState(PathOf(AIndex), NewState == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
  return true;
}

Qt::ItemFlags TCheckableFolderModel::flags(const QModelIndex &AIndex) const {
  Qt::ItemFlags F = QSortFilterProxyModel::flags(AIndex);
  if (AIndex.column() == 0)
    F |= Qt::ItemIsUserCheckable;
  return F;
}

// Example: "/media/u/STICK" has three parts and counts as a media place, "/mnt/usb" has two, while
// "/media" alone or "/mnt/a/b" do not.
QList<std::pair<QString, QString>> TAddFolderForm::MediaPlaces() {
  // Where the desktop mounts discs and sticks: /media/<user>/<name>, /run/media/<user>/<name>,
  // and by hand /mnt/<name>.
  const auto IsMediaPlace = [](const QString &ARoot) {
    const QStringList Parts = ARoot.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return (Parts.size() == 3 && Parts[0] == QLatin1String("media")) ||
           (Parts.size() == 4 && Parts[0] == QLatin1String("run") && Parts[1] == QLatin1String("media")) ||
           (Parts.size() == 2 && Parts[0] == QLatin1String("mnt"));
  };
  QList<std::pair<QString, QString>> Places;
  for (const QStorageInfo &V : QStorageInfo::mountedVolumes()) {
    const QString Root = V.rootPath();
    if (!V.isValid() || !V.isReady() || !IsMediaPlace(Root))
      continue;
    // The label falls back to the last path component when the volume has no name of its own, or
    // only its root path as its name.
    Places.append({V.displayName().isEmpty() || V.displayName() == Root ? QFileInfo(Root).fileName() : V.displayName(),
                   Root});
  }
  std::sort(Places.begin(), Places.end(),
            [](const auto &A, const auto &B) { return TRecursiveScan::NaturalLess(A.first, B.first); });
  return Places;
}

TAddFolderForm::TAddFolderForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("AddFolderForm"), AParent) {
  setWindowTitle(QStringLiteral("Add Folders"));
  SetHeaderInfo(QStringLiteral("Select the folders you would like to add"));
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(12, 12, 12, 12);

  // The tree shows folders only, and its model is rooted at the filesystem root so that any path
  // can be mapped to an index by GoTo.
  FolderModel = new QFileSystemModel(this);
  FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FolderModel->setRootPath(QDir::rootPath());
  CheckModel = new TCheckableFolderModel(this);
  CheckModel->setSourceModel(FolderModel);

  // The standard places, one click each.
  PlacesBar = new QWidget(ClientArea());
  PlacesBar->setObjectName(QStringLiteral("PlacesBar"));
  auto *Places = new QHBoxLayout(PlacesBar);
  Places->setContentsMargins(0, 0, 0, 0);
  // Each place button navigates with GoTo, so a place that is missing or filtered out does
  // nothing.
  const auto AddPlace = [this, Places](const char *AName, const QString &AText, const QIcon &AIcon, const QString &APath) {
    auto *B = new QToolButton(PlacesBar);
    B->setObjectName(QLatin1String(AName));
    B->setText(AText);
    B->setToolTip(APath);
    B->setIcon(AIcon);
    B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B->setAutoRaise(true);
    connect(B, &QToolButton::clicked, this, [this, APath] { GoTo(APath); });
    Places->addWidget(B);
  };
  AddPlace("HomePlaceButton", QStringLiteral("Home"),
           QIcon::fromTheme(QStringLiteral("user-home"), style()->standardIcon(QStyle::SP_DirHomeIcon)), QDir::homePath());
  const QString Music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // The Music button is skipped when that location is missing or is the home folder itself, which
  // would only duplicate Home.
  if (!Music.isEmpty() && QFileInfo(Music).isDir() && QDir::cleanPath(Music) != QDir::cleanPath(QDir::homePath()))
    AddPlace("MusicPlaceButton", QStringLiteral("Music"),
             QIcon::fromTheme(QStringLiteral("folder-music"), style()->standardIcon(QStyle::SP_DirIcon)), Music);
  for (const auto &[Name, Path] : MediaPlaces())
    AddPlace("MediaPlaceButton", Name,
             QIcon::fromTheme(QStringLiteral("drive-removable-media"), style()->standardIcon(QStyle::SP_DriveHDIcon)), Path);
  Places->addStretch(1);
  Layout->addWidget(PlacesBar);

  auto *PathRow = new QHBoxLayout;
  auto *PathLabel = new QLabel(QStringLiteral("&Folder:"), ClientArea());
  PathLabel->setObjectName(QStringLiteral("PathLabel"));
  PathEdit = new QLineEdit(ClientArea());
  PathEdit->setObjectName(QStringLiteral("PathEdit"));
  PathEdit->setClearButtonEnabled(true);
  // The completer has a model of its own, so the tree's loading and sorting are unaffected by
  // typing.
  auto *Completer = new QCompleter(this);
  auto *CompleterModel = new QFileSystemModel(Completer);
  CompleterModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  CompleterModel->setRootPath(QDir::rootPath());
  Completer->setModel(CompleterModel);
  PathEdit->setCompleter(Completer);
  PathLabel->setBuddy(PathEdit);
  PathRow->addWidget(PathLabel);
  PathRow->addWidget(PathEdit, 1);
  Layout->addLayout(PathRow);

  auto *Middle = new QHBoxLayout;
  FolderTree = new QTreeView(ClientArea());
  FolderTree->setObjectName(QStringLiteral("FolderTree"));
  FolderTree->setModel(CheckModel);
  // Only the name column stays visible; size, type and date columns are hidden.
  for (int I = 1; I < CheckModel->columnCount(); ++I)
    FolderTree->hideColumn(I);
  FolderTree->setHeaderHidden(true);
  FolderTree->setRootIndex(CheckModel->mapFromSource(FolderModel->index(QDir::rootPath())));
  // SetState changes rows all over the tree without reporting them through dataChanged, so the
  // whole viewport is repainted.
  connect(CheckModel, &TCheckableFolderModel::StatesChanged, FolderTree->viewport(), qOverload<>(&QWidget::update));
  Middle->addWidget(FolderTree, 1);
  // Typing a path (Enter) goes there; moving in the tree shows where it is.
  PathEdit->installEventFilter(this);
  connect(FolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &ACurrent) {
    // The box is not overwritten while it has focus, so text the user is typing survives tree
    // movement.
    if (ACurrent.isValid() && !PathEdit->hasFocus())
      PathEdit->setText(DisplayPath(CurrentFolder()));
  });

  FileTypesPanel = new QWidget(ClientArea());
  FileTypesPanel->setObjectName(QStringLiteral("FileTypesPanel"));
  auto *Types = new QVBoxLayout(FileTypesPanel);
  Types->setContentsMargins(0, 0, 0, 0);
  auto *TypesLabel = new QLabel(QStringLiteral("Selected filetypes:"), FileTypesPanel);
  TypesLabel->setObjectName(QStringLiteral("FileTypesLabel"));
  FileTypesList = new QListWidget(FileTypesPanel);
  FileTypesList->setObjectName(QStringLiteral("FileTypesList"));
  const TSWGlobal *Global = TSWGlobal::Instance();
  // Without a global context every audio file type starts checked; the stored list is upper-cased
  // before comparison.
  const QString Formats = Global ? Global->Reg().GetString(QStringLiteral("AddFolderFormats")).toUpper()
                                 : TSWSession::AllAudioFilesFilter().toUpper();
  for (const TAudioFileType &Type : AudioFileTypes()) {
    const QString &Patterns = Type.Patterns;
    auto *Item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(Type.Text(), Type.PatternList().join(QStringLiteral(", "))),
                                     FileTypesList);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    // Any one of the type's patterns checks it: a list stored before the type learnt another
    // extension still names the type.
    const QStringList Stored = Formats.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool Checked = std::any_of(Stored.begin(), Stored.end(), [&Patterns](const QString &AStored) {
      return Patterns.split(QLatin1Char(';')).contains(AStored);
    });
    Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    // The type's full pattern string is kept in the item for CheckedPatterns.
    Item->setData(Qt::UserRole, Patterns);
  }
  TypesLabel->setBuddy(FileTypesList);
  Types->addWidget(TypesLabel);
  Types->addWidget(FileTypesList, 1);
  // Wide enough for the longest row, so no pattern is cut off.
  FileTypesPanel->setMinimumWidth(std::max(220, FileTypesList->sizeHintForColumn(0) + 2 * FileTypesList->frameWidth() + 24));
  // The panel starts hidden; SetAdvancedShown(false) below also sets the button caption.
  FileTypesPanel->setVisible(false);
  Middle->addWidget(FileTypesPanel);
  Layout->addLayout(Middle, 1);

  auto *Buttons = new QHBoxLayout;
  AdvancedButton = new QPushButton(QStringLiteral("Show Advanced"), ClientArea());
  AdvancedButton->setObjectName(QStringLiteral("AdvancedButton"));
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Buttons->addWidget(AdvancedButton);
  Buttons->addStretch(1);
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);
  connect(AdvancedButton, &QPushButton::clicked, this, [this] { SetAdvancedShown(!FAdvancedShown); });
  connect(OKButton, &QPushButton::clicked, this, [this] {
    if (CheckSelection())
      accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumSize(466, 438);
  resize(600, 560);
  FinishCreate();
  SetAdvancedShown(false);

  // If the saved folder is missing, hidden or no longer reachable, the dialog opens at home
  // instead.
  const QString Last = Global ? Global->Reg().GetString(LastFolderKey) : QString();
  if (Last.isEmpty() || !GoTo(Last))
    GoTo(QDir::homePath());
}

bool TAddFolderForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  // Enter in the path box goes to the path; it does not close the window.
  if (AWatched == PathEdit && AEvent->type() == QEvent::KeyPress) {
    // Consuming Enter here keeps the default OK button from accepting the dialog.
    const int Key = static_cast<QKeyEvent *>(AEvent)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      // On a bad path, the text is selected so that it can be retyped at once.
      if (!GoTo(PathEdit->text()))
        PathEdit->selectAll();
      return true;
    }
  }
  return TUIBaseForm::eventFilter(AWatched, AEvent);
}

bool TAddFolderForm::GoTo(const QString &APath) {
  // A leading "~" is expanded against the home folder, for example "~/Music" becomes
  // "<home>/Music".
  QString Path = APath.trimmed();
  if (Path.startsWith(QLatin1Char('~')))
    Path = QDir::homePath() + Path.mid(1);
  Path = QDir::cleanPath(Path);
  if (Path.isEmpty() || !QFileInfo(Path).isDir() || TCheckableFolderModel::IsHiddenSystemFolder(Path))
    return false;
  // Asking the source model for the index loads the path's folders, and the mapping to the proxy
  // fails for anything the filter hides.
  const QModelIndex Index = CheckModel->mapFromSource(FolderModel->index(Path));
  if (!Index.isValid())
    return false;
  FolderTree->setCurrentIndex(Index);
  FolderTree->expand(Index);
  FolderTree->scrollTo(Index, QAbstractItemView::PositionAtTop);
  PathEdit->setText(DisplayPath(Path));
  return true;
}

// Example: with home "/home/u", "/home/u/Music" shows as "~/Music", while "/home/u2" is left alone
// because the prefix test includes the "/". A home of "/" is never abbreviated, since every path
// would then start with it.
QString TAddFolderForm::DisplayPath(const QString &APath) {
  // Below the home folder, as the shell writes it.
  const QString Home = QDir::cleanPath(QDir::homePath());
  if (Home != QLatin1String("/") && (APath == Home || APath.startsWith(Home + QLatin1Char('/'))))
    return QLatin1Char('~') + APath.mid(Home.size());
  return APath;
}

// Empty when nothing in the tree is current.
QString TAddFolderForm::CurrentFolder() const {
  const QModelIndex Index = FolderTree->currentIndex();
  return Index.isValid() ? QDir::cleanPath(Index.data(QFileSystemModel::FilePathRole).toString()) : QString();
}

// The caption comes from the global context's string table only when one exists; otherwise the
// initial caption is kept.
void TAddFolderForm::SetAdvancedShown(bool AShown) {
  FAdvancedShown = AShown;
  FileTypesPanel->setVisible(AShown);
  if (const TSWGlobal *Global = TSWGlobal::Instance())
    AdvancedButton->setText(Global->TM().MiscString(AShown ? 25 : 24));
}

// Without any checked or mixed folder the dialog shows an error and stays open.
bool TAddFolderForm::CheckSelection() {
  if (!CheckModel->SelectedFolders().isEmpty())
    return true;
  QMessageBox Box(QMessageBox::Critical, QStringLiteral("Splicewell"),
                  TSWGlobal::Instance() ? TSWGlobal::Instance()->TM().MiscString(31) : QString(), QMessageBox::Ok,
                  this);
  Box.setObjectName(QStringLiteral("SWMessageBox"));
  Box.exec();
  return false;
}

// Each checked type contributes its patterns plus a ";", so the result ends with ";" and is empty
// when no type is checked.
QString TAddFolderForm::CheckedPatterns() const {
  QString Result;
  for (int I = 0; I < FileTypesList->count(); ++I)
    if (FileTypesList->item(I)->checkState() == Qt::Checked)
      Result += FileTypesList->item(I)->data(Qt::UserRole).toString() + QLatin1Char(';');
  return Result;
}

// A fully checked folder becomes a whole tree; a mixed one becomes just that folder's own files,
// since its checked subfolders are listed separately.
std::vector<TJoinListSource> TAddFolderForm::SelectedSources() const {
  const QString Patterns = CheckedPatterns();
  std::vector<TJoinListSource> Sources;
  for (const QString &Folder : CheckModel->SelectedFolders())
    Sources.push_back({Folder,
                       CheckModel->State(Folder) == Qt::Checked ? TJoinListSource::TKind::skTree
                                                                : TJoinListSource::TKind::skFolder,
                       Patterns});
  return Sources;
}

// The folder stored is the one highlighted in the tree, not necessarily a checked one.
void TAddFolderForm::StoreChoices() {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return;
  Global->Reg().SetString(QStringLiteral("AddFolderFormats"), CheckedPatterns());
  if (const QString Folder = CurrentFolder(); !Folder.isEmpty())
    Global->Reg().SetString(LastFolderKey, Folder);
}

// Stores the choices before collecting, so the next dialog opens with them even if collecting
// takes a while.
QStringList TAddFolderForm::CollectFiles() {
  StoreChoices();
  return TJoinListLoader::CollectFiles(SelectedSources(), nullptr);
}

// ASources is cleared first, so a cancelled dialog leaves it empty and returns false.
bool TAddFolderForm::AddFolder(std::vector<TJoinListSource> &ASources, QWidget *AParent) {
  ASources.clear();
  TAddFolderForm Form(AParent);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.StoreChoices();
  ASources = Form.SelectedSources();
  return true;
}
