/*
 * Lets the user pick a folder in one of two ways: the desktop's own dialog through a replaceable
 * function, or this form's directory tree built on a QFileSystemModel, with an optional
 * custom-path field and a button that creates a subfolder. SelectFolder chooses between the two by
 * ACustomVisible, and both ways return a path ending in "/". Inside the form, SetFolder positions
 * the tree, CreateFolder adds a child of the current item, and Result prefers the custom text over
 * the tree selection.
 */
#include "BrowseForFolderFormUnit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TBrowseForFolderForm::TBrowseForFolderForm(QWidget *AParent)
    : TUIBaseForm(QStringLiteral("BrowseForFolderForm"), AParent) {
  setWindowTitle(QStringLiteral("Browse For Folder"));
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(12, 12, 12, 12);
  FolderModel = new QFileSystemModel(this);
  // Only directories are listed, without "." and "..". Rooting the model at the file-system root
  // lets index() resolve any absolute path.
  FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FolderModel->setRootPath(QDir::rootPath());
  FolderTree = new QTreeView(ClientArea());
  FolderTree->setObjectName(QStringLiteral("FolderTree"));
  FolderTree->setModel(FolderModel);
  // Every column after the name is hidden, so the tree shows folder names only.
  for (int I = 1; I < FolderModel->columnCount(); ++I)
    FolderTree->hideColumn(I);
  FolderTree->setHeaderHidden(true);
  Layout->addWidget(FolderTree, 1);
  auto *Custom = new QHBoxLayout;
  CustomFolderLabel = new QLabel(QStringLiteral("Custom folder:"), ClientArea());
  CustomFolderLabel->setObjectName(QStringLiteral("CustomFolderLabel"));
  CustomFolderEdit = new QLineEdit(ClientArea());
  CustomFolderEdit->setObjectName(QStringLiteral("CustomFolderEdit"));
  Custom->addWidget(CustomFolderLabel);
  Custom->addWidget(CustomFolderEdit, 1);
  Layout->addLayout(Custom);
  auto *Buttons = new QHBoxLayout;
  NewFolderButton = new QPushButton(QStringLiteral("New folder"), ClientArea());
  NewFolderButton->setObjectName(QStringLiteral("NewFolderButton"));
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Buttons->addWidget(NewFolderButton);
  Buttons->addStretch(1);
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(NewFolderButton, &QPushButton::clicked, this, [this] {
    bool Ok = false;
    // The button's own text serves as both the title and the prompt, so a translated caption
    // carries over. On Cancel, Ok stays false and nothing is created.
    const QString Name = QInputDialog::getText(this, NewFolderButton->text(), NewFolderButton->text(),
                                               QLineEdit::Normal, QString(), &Ok);
    if (Ok)
      CreateFolder(Name);
  });
  setMinimumSize(380, 420);
  resize(420, 480);
  FinishCreate();
}

void TBrowseForFolderForm::SetFolder(const QString &APath) {
  // cleanPath normalises the input, so "/home/user/" matches the model's "/home/user". A path the
  // model cannot resolve gives an invalid index and leaves the tree unchanged.
  const QModelIndex Index = FolderModel->index(QDir::cleanPath(APath));
  if (!Index.isValid())
    return;
  FolderTree->setCurrentIndex(Index);
  FolderTree->scrollTo(Index);
  FolderTree->expand(Index);
}

bool TBrowseForFolderForm::CreateFolder(const QString &AName) {
  const QString Name = AName.trimmed();
  // A plain name only: no way up or out of the selected folder.
  if (Name.isEmpty() || Name.contains(QLatin1Char('/')) || Name == QLatin1String(".") || Name == QLatin1String(".."))
    return false;
  // Without a selected folder there is no parent to create the new folder in.
  const QModelIndex Parent = FolderTree->currentIndex();
  if (!Parent.isValid())
    return false;
  // mkdir returns an invalid index when the file system refuses the folder, for example when the
  // name already exists.
  const QModelIndex Made = FolderModel->mkdir(Parent, Name);
  if (!Made.isValid())
    return false;
  FolderTree->setCurrentIndex(Made);
  return true;
}

QString TBrowseForFolderForm::Result() const {
  QString Path;
  // The custom field wins only when it is shown and not blank; the text of a hidden field is
  // ignored. For example, " /tmp/x " gives "/tmp/x/".
  if (CustomFolderEdit->isVisible() && !CustomFolderEdit->text().trimmed().isEmpty())
    Path = CustomFolderEdit->text().trimmed();
  else if (FolderTree->currentIndex().isValid())
    Path = FolderModel->filePath(FolderTree->currentIndex());
  if (Path.isEmpty())
    return {};
  // "/home/a" becomes "/home/a/", while "/" stays "/".
  return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

TBrowseForFolderForm::TFolderDialog &TBrowseForFolderForm::FolderDialog() {
  // This static is initialised once with the desktop dialog. It is returned by reference, so
  // assigning a new function replaces it for all later SelectFolder calls.
  static TFolderDialog Dialog = [](QWidget *AParent, const QString &ACaption, const QString &AInitial) {
    return QFileDialog::getExistingDirectory(AParent, ACaption, AInitial, QFileDialog::ShowDirsOnly);
  };
  return Dialog;
}

bool TBrowseForFolderForm::SelectFolder(const QString &AInitial, QString &AResult, bool ANewButton,
                                        bool ACustomVisible, QWidget *AParent) {
  AResult.clear();
  // Without the custom field the desktop dialog is used, and ANewButton plays no part.
  if (!ACustomVisible) {
    // The caption in the user's language, as this window would show it.
    QWidget Probe;
    // The probe carries this form's object name and title, so the caption passed to the dialog
    // goes through the same translation as the form would, without building the form.
    Probe.setObjectName(QStringLiteral("BrowseForFolderForm"));
    Probe.setWindowTitle(QStringLiteral("Browse For Folder"));
    TUIFormHelper::Translate(&Probe);
    const QString Folder = FolderDialog()(AParent, Probe.windowTitle(), AInitial);
    if (Folder.isEmpty())
      return false;
    AResult = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    return true;
  }
  TBrowseForFolderForm Form(AParent);
  Form.NewFolderButton->setVisible(ANewButton);
  Form.CustomFolderLabel->setVisible(ACustomVisible);
  Form.CustomFolderEdit->setVisible(ACustomVisible);
  Form.SetFolder(AInitial);
  // Cancel or closing the window returns false, and AResult stays cleared.
  if (Form.exec() != QDialog::Accepted)
    return false;
  AResult = Form.Result();
  // An accepted form with no folder selected and no custom text still returns false.
  return !AResult.isEmpty();
}
