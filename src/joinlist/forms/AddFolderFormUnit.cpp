#include "AddFolderFormUnit.h"

#include "RecursiveScanUnit.h"
#include "SWGlobalUnit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TCheckableFolderModel::TCheckableFolderModel(QObject *AParent) : QIdentityProxyModel(AParent) {}

QString TCheckableFolderModel::PathOf(const QModelIndex &AIndex) const {
  auto *Source = qobject_cast<QFileSystemModel *>(sourceModel());
  return Source ? QDir::cleanPath(Source->filePath(mapToSource(AIndex))) : QString();
}

QString TCheckableFolderModel::ParentOf(const QString &APath) {
  if (APath == QLatin1String("/") || APath.isEmpty())
    return {};
  const QString Parent = QFileInfo(APath).path();
  return Parent == APath ? QString() : Parent;
}

QStringList TCheckableFolderModel::SubFolders(const QString &APath) {
  QStringList Result;
  const QDir Dir(APath);
  for (const QString &Name : Dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    Result.append(QDir::cleanPath(Dir.filePath(Name)));
  return Result;
}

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

void TCheckableFolderModel::SetState(const QString &APath, Qt::CheckState AState) {
  const QString Path = QDir::cleanPath(APath);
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
      SetState(P, Qt::Checked);
      return;
    }
  }
  NotifyAll();
}

void TCheckableFolderModel::NotifyAll() {
  // States change far away from the clicked row; repaint the check column of every loaded row.
  Q_EMIT layoutChanged();
}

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
  std::sort(Result.begin(), Result.end());
  return Result;
}

QVariant TCheckableFolderModel::data(const QModelIndex &AIndex, int ARole) const {
  if (ARole == Qt::CheckStateRole && AIndex.column() == 0)
    return State(PathOf(AIndex));
  return QIdentityProxyModel::data(AIndex, ARole);
}

bool TCheckableFolderModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) {
  if (ARole != Qt::CheckStateRole || AIndex.column() != 0)
    return QIdentityProxyModel::setData(AIndex, AValue, ARole);
  // A click on a mixed box checks the folder.
  const auto NewState = Qt::CheckState(AValue.toInt());
  SetState(PathOf(AIndex), NewState == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
  return true;
}

Qt::ItemFlags TCheckableFolderModel::flags(const QModelIndex &AIndex) const {
  Qt::ItemFlags F = QIdentityProxyModel::flags(AIndex);
  if (AIndex.column() == 0)
    F |= Qt::ItemIsUserCheckable;
  return F;
}

const TAddFolderForm::TFileTypeRow TAddFolderForm::FileTypeRows[10] = {
    {1, "*.MP3;*.MP2"}, {2, "*.FLAC;*.FLA"}, {3, "*.M4A;*.M4P;*.MP4;*.M4B"}, {6, "*.MPC;*.MP+"},
    {7, "*.OGG"},       {8, "*.WMA"},        {10, "*.APE"},                  {12, "*.WAV;*.WAVE"},
    {13, "*.WV;*.WVC"}, {0, "*.AAC"}};

TAddFolderForm::TAddFolderForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("AddFolderForm"), AParent) {
  setWindowTitle(QStringLiteral("Add Folders"));
  SetHeaderInfo(QStringLiteral("Select the folders you would like to add"));
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(12, 12, 12, 12);
  auto *Middle = new QHBoxLayout;

  FolderModel = new QFileSystemModel(this);
  FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FolderModel->setRootPath(QDir::rootPath());
  CheckModel = new TCheckableFolderModel(this);
  CheckModel->setSourceModel(FolderModel);
  FolderTree = new QTreeView(ClientArea());
  FolderTree->setObjectName(QStringLiteral("FolderTree"));
  FolderTree->setModel(CheckModel);
  for (int I = 1; I < CheckModel->columnCount(); ++I)
    FolderTree->hideColumn(I);
  FolderTree->setHeaderHidden(true);
  FolderTree->setRootIndex(CheckModel->mapFromSource(FolderModel->index(QDir::rootPath())));
  const QModelIndex Home = CheckModel->mapFromSource(FolderModel->index(QDir::homePath()));
  FolderTree->setCurrentIndex(Home);
  FolderTree->expand(Home);
  FolderTree->scrollTo(Home, QAbstractItemView::PositionAtTop);
  Middle->addWidget(FolderTree, 1);

  FileTypesPanel = new QWidget(ClientArea());
  FileTypesPanel->setObjectName(QStringLiteral("FileTypesPanel"));
  auto *Types = new QVBoxLayout(FileTypesPanel);
  Types->setContentsMargins(0, 0, 0, 0);
  auto *TypesLabel = new QLabel(QStringLiteral("Selected filetypes:"), FileTypesPanel);
  TypesLabel->setObjectName(QStringLiteral("FileTypesLabel"));
  FileTypesList = new QListWidget(FileTypesPanel);
  FileTypesList->setObjectName(QStringLiteral("FileTypesList"));
  const TSWGlobal *Global = TSWGlobal::Instance();
  const QString Formats = Global ? Global->Reg().GetString(QStringLiteral("AddFolderFormats")).toUpper()
                                 : TSWSession::AllAudioFilesFilter().toUpper();
  for (const TFileTypeRow &Row : FileTypeRows) {
    const QString Patterns = QLatin1String(Row.Patterns);
    const QString Text = Row.FormatIndex == 0 ? QStringLiteral("AAC")
                         : Global             ? Global->TM().FormatString(Row.FormatIndex)
                                              : Patterns;
    auto *Item = new QListWidgetItem(
        QStringLiteral("%1 (%2)").arg(Text, Patterns.toLower().replace(QLatin1Char(';'), QStringLiteral(", "))),
        FileTypesList);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(Formats.contains(Patterns) ? Qt::Checked : Qt::Unchecked);
    Item->setData(Qt::UserRole, Patterns);
  }
  Types->addWidget(TypesLabel);
  Types->addWidget(FileTypesList, 1);
  // Wide enough for the longest row, so no pattern is cut off.
  FileTypesPanel->setMinimumWidth(std::max(220, FileTypesList->sizeHintForColumn(0) + 2 * FileTypesList->frameWidth() + 24));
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
  resize(560, 520);
  FinishCreate();
  SetAdvancedShown(false);
}

void TAddFolderForm::SetAdvancedShown(bool AShown) {
  FAdvancedShown = AShown;
  FileTypesPanel->setVisible(AShown);
  if (const TSWGlobal *Global = TSWGlobal::Instance())
    AdvancedButton->setText(Global->TM().MiscString(AShown ? 25 : 24));
}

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

QString TAddFolderForm::CheckedPatterns() const {
  QString Result;
  for (int I = 0; I < FileTypesList->count(); ++I)
    if (FileTypesList->item(I)->checkState() == Qt::Checked)
      Result += FileTypesList->item(I)->data(Qt::UserRole).toString() + QLatin1Char(';');
  return Result;
}

QStringList TAddFolderForm::CollectFiles() {
  const QString Patterns = CheckedPatterns();
  if (TSWGlobal *Global = TSWGlobal::Instance())
    Global->Reg().SetString(QStringLiteral("AddFolderFormats"), Patterns);
  QStringList Files;
  TRecursiveScan Scan;
  Scan.SetOnProgress([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  for (const QString &Folder : CheckModel->SelectedFolders()) {
    if (CheckModel->State(Folder) == Qt::Checked)
      Scan.AddDirectories(Folder, Patterns);
    else
      Scan.AddSingleDirectory(Folder, Patterns);
    Files += Scan.FileList();
  }
  return Files;
}

bool TAddFolderForm::AddFolder(QStringList &AFileList, QWidget *AParent) {
  AFileList.clear();
  TAddFolderForm Form(AParent);
  if (Form.exec() != QDialog::Accepted)
    return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  AFileList = Form.CollectFiles();
  QApplication::restoreOverrideCursor();
  return true;
}
