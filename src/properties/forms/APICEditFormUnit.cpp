/*
 * The "Attached picture" dialog, built in code: a description line, a picture-type combo filled
 * from TPictureTypeList, a picture-file line with a Browse button, and OK and Cancel. Setup loads
 * the starting values and the descriptions already in use, and DataChanged decides after each edit
 * whether OK may be pressed. ModifyPicture creates the form on the stack, runs it modally and
 * copies the edits into its output parameters. Browse goes through OpenPictureDialog, a
 * replaceable static function object, so the file chooser can be swapped out.
 */
#include "APICEditFormUnit.h"

#include "ListsUnit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The function object is created once and returned by reference, so assigning to it replaces the
// Browse dialog for every later form. Its filter lists each format QImageReader can read, as
// "*.png *.jpg" and so on.
TAPICEditForm::TOpenPicture &TAPICEditForm::OpenPictureDialog() {
  static TOpenPicture Dialog = [](QWidget *AParent, const QString &AFolder) {
    QStringList Patterns;
    for (const QByteArray &F : QImageReader::supportedImageFormats())
      Patterns << QStringLiteral("*.") + QString::fromLatin1(F);
    QFileDialog D(AParent, QString(), AFolder, QStringLiteral("Pictures (%1)").arg(Patterns.join(QLatin1Char(' '))));
    D.setFileMode(QFileDialog::ExistingFile);
    D.setOption(QFileDialog::ReadOnly);
    // Returns an empty string when the dialog is cancelled or nothing is selected;
    // BrowseButtonClick treats empty as no choice.
    return D.exec() == QDialog::Accepted && !D.selectedFiles().isEmpty() ? D.selectedFiles().first() : QString();
  };
  return Dialog;
}

TAPICEditForm::TAPICEditForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("APICEditForm"), AParent) {
  setWindowTitle(QStringLiteral("Attached picture"));
  SetCenterOnParent(true);
  auto *Grid = new QGridLayout(ClientArea());
  Grid->setContentsMargins(12, 12, 12, 12);
  DescriptionLabel = new QLabel(QStringLiteral("Description:"), ClientArea());
  DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
  DescriptionEdit = new QLineEdit(ClientArea());
  DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
  DescriptionLabel->setBuddy(DescriptionEdit);
  PictureTypeLabel = new QLabel(QStringLiteral("Picture type:"), ClientArea());
  PictureTypeLabel->setObjectName(QStringLiteral("PictureTypeLabel"));
  PictureTypeComboBox = new QComboBox(ClientArea());
  PictureTypeComboBox->setObjectName(QStringLiteral("PictureTypeComboBox"));
  PictureTypeComboBox->addItems(TPictureTypeList::GetFields().split(QLatin1Char('\n')));
  PictureTypeLabel->setBuddy(PictureTypeComboBox);
  PictureFileLabel = new QLabel(QStringLiteral("Picture file:"), ClientArea());
  PictureFileLabel->setObjectName(QStringLiteral("PictureFileLabel"));
  PictureFileEdit = new QLineEdit(ClientArea());
  PictureFileEdit->setObjectName(QStringLiteral("PictureFileEdit"));
  PictureFileLabel->setBuddy(PictureFileEdit);
  BrowseButton = new QPushButton(QStringLiteral("Browse"), ClientArea());
  BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
  Grid->addWidget(DescriptionLabel, 0, 0);
  Grid->addWidget(DescriptionEdit, 0, 1, 1, 2);
  Grid->addWidget(PictureTypeLabel, 1, 0);
  Grid->addWidget(PictureTypeComboBox, 1, 1, 1, 2);
  Grid->addWidget(PictureFileLabel, 2, 0);
  Grid->addWidget(PictureFileEdit, 2, 1);
  Grid->addWidget(BrowseButton, 2, 2);
  Grid->setColumnStretch(1, 1);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Grid->addLayout(Buttons, 3, 0, 1, 3);
  Grid->setRowStretch(4, 1);
  resize(520, 230);

  // Both textChanged and editingFinished reach DataChanged, so OK follows every keystroke as well
  // as the end of an edit.
  connect(DescriptionEdit, &QLineEdit::textChanged, this, &TAPICEditForm::DataChanged);
  connect(DescriptionEdit, &QLineEdit::editingFinished, this, &TAPICEditForm::DataChanged);
  connect(PictureFileEdit, &QLineEdit::textChanged, this, &TAPICEditForm::DataChanged);
  connect(BrowseButton, &QPushButton::clicked, this, &TAPICEditForm::BrowseButtonClick);
  // done(mrOk) makes exec return 1, the value ModifyPicture compares against.
  connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
  FinishCreate();
  // Until this flag is set, DataChanged returns at once, so signals raised during construction and
  // FinishCreate leave OK alone.
  FInitialised = true;
}

void TAPICEditForm::Setup(bool AModifying, const QString &ADescriptions, bool AM4AMode, const QString &ADescription,
                          const QString &AFilename, quint8 AInType) {
  // Empty lines are dropped and a trailing '\r' is chopped, so "Front\r\nBack" yields "Front" and
  // "Back", the same as an LF list.
  FDescriptions = ADescriptions.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (QString &D : FDescriptions)
    if (D.endsWith(QLatin1Char('\r')))
      D.chop(1);
  FModifying = AModifying;
  DescriptionEdit->setText(ADescription);
  PictureFileEdit->setText(AFilename);
  FM4AMode = AM4AMode;
  // A type beyond the combo's entries falls back to the first entry instead of leaving no
  // selection.
  PictureTypeComboBox->setCurrentIndex(AInType < PictureTypeComboBox->count() ? AInType : 0);
  // An M4A cover has neither description nor type.
  for (QWidget *W : {static_cast<QWidget *>(DescriptionEdit), static_cast<QWidget *>(DescriptionLabel),
                     static_cast<QWidget *>(PictureTypeLabel), static_cast<QWidget *>(PictureTypeComboBox)})
    W->setEnabled(!AM4AMode);
  // Remembered so that, when modifying, the picture may keep its own description even though it
  // appears in FDescriptions.
  FOrgDescription = ADescription;
  // Runs last so OK reflects the values just loaded.
  DataChanged();
}

void TAPICEditForm::DataChanged() {
  if (!FInitialised)
    return;
  const QFileInfo Picture(PictureFileEdit->text());
  // An empty path, a path that does not exist or a folder each keep OK off.
  const bool FileOk = !PictureFileEdit->text().isEmpty() && Picture.exists() && Picture.isFile();
  if (FM4AMode) {
    OKButton->setEnabled(FileOk);
    return;
  }
  const QString D = DescriptionEdit->text();
  // The comparison ignores case, so "cover" clashes with an existing "Cover"; when modifying,
  // matching the original description counts as free.
  bool Free = !FDescriptions.contains(D, Qt::CaseInsensitive);
  if (FModifying && D.compare(FOrgDescription, Qt::CaseInsensitive) == 0)
    Free = true;
  OKButton->setEnabled(Free && FileOk);
}

void TAPICEditForm::BrowseButtonClick() {
  const QString Chosen = OpenPictureDialog()(this, FFilename.isEmpty() ? QString() : QFileInfo(FFilename).absolutePath());
  // A cancelled choice leaves the file field unchanged.
  if (Chosen.isEmpty())
    return;
  PictureFileEdit->setText(Chosen);
  DataChanged();
}

int TAPICEditForm::ModifyPicture(bool AModifying, const QString &ADescriptions, bool AM4AMode,
                                 const QString &ADescription, const QString &AFilename, quint8 AInType, QString &ADesc,
                                 QString &APictureFilename, quint8 &AType, QWidget *AParent) {
  // Cleared first so every mrCancel path returns empty outputs.
  ADesc.clear();
  APictureFilename.clear();
  try {
    TAPICEditForm Form(AParent);
    Form.Setup(AModifying, ADescriptions, AM4AMode, ADescription, AFilename, AInType);
    const int Result = Form.exec();
    // Any result other than mrOk, such as closing the window, counts as cancel.
    if (Result != mrOk)
      return mrCancel;
    Form.DataChanged();
    ADesc = Form.DescriptionEdit->text();
    APictureFilename = Form.PictureFileEdit->text();
    // currentIndex is -1 when the combo has no entries; qMax turns that into type 0.
    AType = quint8(qMax(0, Form.PictureTypeComboBox->currentIndex()));
    return mrOk;
  } catch (const std::exception &) {
    ADesc.clear();
    APictureFilename.clear();
    return mrCancel;
  }
}
