/*
 * The Properties window for one audio file or for a list of them, with three tabs: overview facts,
 * the tag examiner, and attached pictures. Populate is the central step: it makes a temporary
 * picture folder when the file can hold pictures, reads TFilePropertiesFacts into FFacts, and then
 * fills the overview, the examiner frame and the picture list, in that order. Each picture row
 * keeps its data in item roles on column 0, and TPictureDelegate paints from those roles. Adding,
 * editing and deleting go through Dialogs(), a static set of replaceable callbacks, and change
 * only the rows before showing a notice. Back and Next move FActiveIndex through FFileList, and
 * each step repopulates the form.
 */
#include "FilePropertiesFormUnit.h"

#include "APICEditFormUnit.h"
#include "PMKClassHelperUnit.h"
#include "PropertiesIconsUnit.h"
#include "SWCacheFolderUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "TagExaminerFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// 134 is the 128-pixel thumbnail plus a 3-pixel offset on each side; column 0 is also this wide,
// so the cell is square.
constexpr int RowHeight = 134;
constexpr int ThumbnailSize = 128;

TSWGlobal *Global() { return TSWGlobal::Instance(); }
// Global() can be null, and then every language string is empty rather than a call through a null
// pointer.
QString Misc(int AIndex) { return Global() ? Global()->TM().MiscString(AIndex) : QString(); }

// "%g": six significant digits, no trailing zeros.
QString GainText(double AValue) { return QString::number(AValue, 'g', 6) + QStringLiteral(" dB"); }

// A picture row: the thumbnail in the first column; description, type name, width and height in
// the second, each line cut to the cell with "...".
class TPictureDelegate : public QStyledItemDelegate {
public:
  // Keeps a reference to the form's picture type list rather than a copy.
  TPictureDelegate(const TPictureTypeList &ATypes, QObject *AParent) : QStyledItemDelegate(AParent), FTypes(ATypes) {}

  QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override {
    // Column 0 asks for a 134 by 134 square; other columns keep their default width, and every row
    // is 134 high.
    return QSize(AIndex.column() == 0 ? RowHeight : QStyledItemDelegate::sizeHint(AOption, AIndex).width(), RowHeight);
  }

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override {
    // All roles are read from column 0 because AddPictureRow stores them only there, whichever
    // column is painted.
    const QModelIndex First = AIndex.siblingAtColumn(0);
    APainter->save();
    if (AOption.state & QStyle::State_Selected)
      APainter->fillRect(AOption.rect, AOption.palette.color(QPalette::Highlight).lighter(170));
    const QRect R = AOption.rect;
    if (AIndex.column() == 0) {
      const QImage Thumb = First.data(TFilePropertiesForm::prThumbnail).value<QImage>();
      // The thumbnail is at most 128 pixels per side, so drawn 3 pixels in it stays inside the
      // 134-pixel cell.
      APainter->drawImage(R.topLeft() + QPoint(3, 3), Thumb);
    } else {
      QFont Normal = AOption.font;
      QFont Bold = Normal;
      Bold.setBold(true);
      APainter->setPen(AOption.palette.color(QPalette::WindowText));
      // Draws one text line in the band from ATop to ABottom, 6 pixels in from the left, cut on
      // the right with "..." when too wide.
      auto Line = [&](int ATop, int ABottom, const QFont &AFont, const QString &AText) {
        APainter->setFont(AFont);
        const QRect Cell(R.left() + 6, R.top() + ATop, R.width() - 8, ABottom - ATop);
        APainter->drawText(Cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           QFontMetrics(AFont).elidedText(AText, Qt::ElideRight, Cell.width()));
      };
      const QString Description = First.data(TFilePropertiesForm::prDescription).toString();
      // A picture without a description shows MiscStrings 69 in its place.
      Line(0, 18, Bold, Description.isEmpty() ? Misc(69) : Description);
      // The type number is turned into its name through the picture type list; width and height
      // are formatted with MiscStrings 29 and 30.
      Line(18, 36, Normal, FTypes.GetFieldByID(First.data(TFilePropertiesForm::prType).toInt()));
      Line(36, 50, Normal, SWFormat(Misc(29), {First.data(TFilePropertiesForm::prWidth).toInt()}));
      Line(50, 66, Normal, SWFormat(Misc(30), {First.data(TFilePropertiesForm::prHeight).toInt()}));
    }
    // Undoes the pen and font changes so the next cell starts from the painter's earlier state.
    APainter->restore();
  }

private:
  const TPictureTypeList &FTypes;
};

QLabel *NamedLabel(const char *AName, const QString &AText, QWidget *AParent) {
  auto *L = new QLabel(AText, AParent);
  L->setObjectName(QLatin1String(AName));
  return L;
}

QLabel *ValueLabel(const char *AName, QWidget *AParent) {
  auto *L = new QLabel(AParent);
  L->setObjectName(QLatin1String(AName));
  // Value labels can be selected and copied with the mouse, though not edited.
  L->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return L;
}

QFrame *Line(QWidget *AParent) {
  auto *F = new QFrame(AParent);
  F->setFrameShape(QFrame::HLine);
  F->setFrameShadow(QFrame::Sunken);
  return F;
}

} // namespace

// Error, Confirm and ModifyPicture are created once; assigning new callbacks replaces them for
// every form. The default ModifyPicture moves AParent from first to last to match
// TAPICEditForm::ModifyPicture.
TFilePropertiesForm::TDialogs &TFilePropertiesForm::Dialogs() {
  static TDialogs D{
      [](QWidget *P, const QString &T) { QMessageBox::critical(P, QApplication::applicationName(), T); },
      [](QWidget *P, const QString &T) {
        // Confirm is true only when the user answers Yes.
        return QMessageBox::question(P, QApplication::applicationName(), T) == QMessageBox::Yes;
      },
      [](QWidget *AParent, bool AModifying, const QString &ADescriptions, bool AM4AMode, const QString &ADescription,
         const QString &AFilename, quint8 AInType, QString &ADesc, QString &APictureFilename, quint8 &AType) {
        return TAPICEditForm::ModifyPicture(AModifying, ADescriptions, AM4AMode, ADescription, AFilename, AInType,
                                            ADesc, APictureFilename, AType, AParent);
      }};
  return D;
}

TFilePropertiesForm::TFilePropertiesForm(QWidget *AParent)
    : TUIBaseForm(QStringLiteral("FilePropertiesForm"), AParent) {
  setWindowTitle(QStringLiteral("Properties"));
  setSizeGripEnabled(true);
  SetCenterOnParent(true);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(8, 8, 8, 8);
  PageControl = new QTabWidget(ClientArea());
  PageControl->setObjectName(QStringLiteral("PageControl"));
  Layout->addWidget(PageControl, 1);

  OverviewTabSheet = new QWidget(PageControl);
  OverviewTabSheet->setObjectName(QStringLiteral("OverviewTabSheet"));
  OverviewTabSheet->setWindowTitle(QStringLiteral("Overview"));
  TagExaminerTabSheet = new QWidget(PageControl);
  TagExaminerTabSheet->setObjectName(QStringLiteral("TagExaminerTabSheet"));
  TagExaminerTabSheet->setWindowTitle(QStringLiteral("Detailed file && tag information"));
  PicturesTabSheet = new QWidget(PageControl);
  PicturesTabSheet->setObjectName(QStringLiteral("PicturesTabSheet"));
  PicturesTabSheet->setWindowTitle(QStringLiteral("Attached pictures"));
  for (QWidget *Page : {OverviewTabSheet, TagExaminerTabSheet, PicturesTabSheet})
    PageControl->addTab(Page, Page->windowTitle());
  BuildOverview();
  auto *ExaminerLayout = new QVBoxLayout(TagExaminerTabSheet);
  ExaminerLayout->setContentsMargins(4, 4, 4, 4);
  TagExaminerFrame = new TTagExaminerFrame(TagExaminerTabSheet);
  // The title band is hidden because the tab caption already names the page.
  TagExaminerFrame->TitleBand()->hide();
  ExaminerLayout->addWidget(TagExaminerFrame);
  BuildPictures();

  auto *Buttons = new QHBoxLayout;
  BackButton = new QPushButton(QStringLiteral("< Back"), ClientArea());
  BackButton->setObjectName(QStringLiteral("BackButton"));
  NextButton = new QPushButton(QStringLiteral("Next >"), ClientArea());
  NextButton->setObjectName(QStringLiteral("NextButton"));
  CloseButton = new QPushButton(QStringLiteral("Close"), ClientArea());
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setDefault(true);
  Buttons->addWidget(BackButton);
  Buttons->addWidget(NextButton);
  // Only a list of files is stepped through.
  BackButton->hide();
  NextButton->hide();
  Buttons->addStretch(1);
  Buttons->addWidget(CloseButton);
  Layout->addLayout(Buttons);
  connect(BackButton, &QPushButton::clicked, this, &TFilePropertiesForm::BackButtonClick);
  connect(NextButton, &QPushButton::clicked, this, &TFilePropertiesForm::NextButtonClick);
  // Close just accepts; the dialog has nothing to save.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  resize(780, 600);

  FinishCreate();
  // Tab captions follow the translated page titles ("&&" shows as one ampersand).
  for (int I = 0; I < PageControl->count(); ++I)
    PageControl->setTabText(I, PageControl->widget(I)->windowTitle());
  // The three column headers of the examiner list come from MiscStrings 742, 743 and 744.
  TagExaminerFrame->List()->setHeaderLabels({Misc(742), Misc(743), Misc(744)});
}

TFilePropertiesForm::~TFilePropertiesForm() = default;

void TFilePropertiesForm::BuildOverview() {
  QWidget *P = OverviewTabSheet;
  auto *Grid = new QGridLayout(P);
  Grid->setContentsMargins(12, 12, 12, 12);
  Grid->setHorizontalSpacing(12);
  int Row = 0;
  FilePathEdit = new QLineEdit(P);
  FilePathEdit->setObjectName(QStringLiteral("FilePathEdit"));
  FilePathEdit->setReadOnly(true);
  FileNameEdit = new QLineEdit(P);
  FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
  FileNameEdit->setReadOnly(true);
  ExploreButton = new QPushButton(QStringLiteral("Explore..."), P);
  ExploreButton->setObjectName(QStringLiteral("ExploreButton"));
  connect(ExploreButton, &QPushButton::clicked, this, [this] {
    // When opening the folder fails, MiscStrings 125 is shown with the path; without a global
    // object the button does nothing.
    if (Global() && !Global()->ExploreFolder(FilePathEdit->text()))
      Dialogs().Error(this, SWFormat(Misc(125), {FilePathEdit->text()}));
  });
  Grid->addWidget(NamedLabel("FilePathLabel", QStringLiteral("File path:"), P), Row, 0);
  Grid->addWidget(FilePathEdit, Row, 1, 1, 3);
  // Row++ on the last widget of a grid row moves on to the next row.
  Grid->addWidget(ExploreButton, Row++, 4);
  Grid->addWidget(NamedLabel("FileNameLabel", QStringLiteral("File name:"), P), Row, 0);
  Grid->addWidget(FileNameEdit, Row++, 1, 1, 3);
  // A separator across all five grid columns.
  Grid->addWidget(Line(P), Row++, 0, 1, 5);

  CreatedValueLabel = ValueLabel("CreatedValueLabel", P);
  ModifiedValueLabel = ValueLabel("ModifiedValueLabel", P);
  AccessedValueLabel = ValueLabel("AccessedValueLabel", P);
  Grid->addWidget(NamedLabel("CreatedLabel", QStringLiteral("Created:"), P), Row, 0);
  Grid->addWidget(CreatedValueLabel, Row++, 1);
  Grid->addWidget(NamedLabel("ModifiedLabel", QStringLiteral("Modified:"), P), Row, 0);
  Grid->addWidget(ModifiedValueLabel, Row++, 1);
  Grid->addWidget(NamedLabel("AccessedLabel", QStringLiteral("Accessed:"), P), Row, 0);
  Grid->addWidget(AccessedValueLabel, Row++, 1);
  // Shown, never changed: this window does not touch the file.
  ReadOnlyCheckBox = new QCheckBox(QStringLiteral("Read-only"), P);
  ReadOnlyCheckBox->setObjectName(QStringLiteral("ReadOnlyCheckBox"));
  ReadOnlyCheckBox->setEnabled(false);
  HiddenCheckBox = new QCheckBox(QStringLiteral("Hidden"), P);
  HiddenCheckBox->setObjectName(QStringLiteral("HiddenCheckBox"));
  HiddenCheckBox->setEnabled(false);
  auto *Attributes = new QHBoxLayout;
  Attributes->addWidget(ReadOnlyCheckBox);
  Attributes->addWidget(HiddenCheckBox);
  Attributes->addStretch(1);
  Grid->addLayout(Attributes, Row++, 1, 1, 4);
  Grid->addWidget(Line(P), Row++, 0, 1, 5);

  SongLengthValueLabel = ValueLabel("SongLengthValueLabel", P);
  BitrateValueLabel = ValueLabel("BitrateValueLabel", P);
  FrequencyValueLabel = ValueLabel("FrequencyValueLabel", P);
  FileSizeValueLabel = ValueLabel("FileSizeValueLabel", P);
  VBRValueLabel = ValueLabel("VBRValueLabel", P);
  FormatValueLabel = ValueLabel("FormatValueLabel", P);
  TrackGainValueLabel = ValueLabel("TrackGainValueLabel", P);
  AlbumGainValueLabel = ValueLabel("AlbumGainValueLabel", P);
  TagsImage = new QLabel(P);
  TagsImage->setObjectName(QStringLiteral("TagsImage"));
  // Remembers the first stream row so the gain labels can sit beside it in columns 2 and 3.
  const int Stream = Row;
  const std::pair<const char *, const char *> Left[] = {{"SongLengthLabel", "Song length:"}, {"BitrateLabel", "Bitrate:"},
                                                        {"FrequencyLabel", "Frequency:"},    {"FileSizeLabel", "File size:"},
                                                        {"VBRLabel", "VBR:"},                {"FormatLabel", "Format:"},
                                                        {"TagsLabel", "Tags:"}};
  QWidget *const LeftValues[] = {SongLengthValueLabel, BitrateValueLabel, FrequencyValueLabel, FileSizeValueLabel,
                                 VBRValueLabel,        FormatValueLabel,  TagsImage};
  for (size_t I = 0; I < std::size(Left); ++I) {
    Grid->addWidget(NamedLabel(Left[I].first, QString::fromLatin1(Left[I].second), P), Row, 0);
    Grid->addWidget(LeftValues[I], Row++, 1);
  }
  // The gains stand in the right column, in the first two rows of the stream facts.
  Grid->addWidget(NamedLabel("TrackGainLabel", QStringLiteral("Track gain:"), P), Stream, 2);
  Grid->addWidget(TrackGainValueLabel, Stream, 3);
  Grid->addWidget(NamedLabel("AlbumGainLabel", QStringLiteral("Album gain:"), P), Stream + 1, 2);
  Grid->addWidget(AlbumGainValueLabel, Stream + 1, 3);

  ProblemLabel = new QLabel(P);
  ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
  ProblemLabel->setWordWrap(true);
  ProblemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont Bold = ProblemLabel->font();
  Bold.setBold(true);
  ProblemLabel->setFont(Bold);
  ProblemLabel->hide();
  // The problem text spans the whole width under the stream facts and stays hidden until
  // FillOverview has something to say.
  Grid->addWidget(ProblemLabel, Row++, 0, 1, 5);
  // The two value columns share spare width; the empty row after the last one takes spare height,
  // which keeps the content at the top.
  Grid->setColumnStretch(1, 1);
  Grid->setColumnStretch(3, 1);
  Grid->setRowStretch(Row, 1);
}

void TFilePropertiesForm::BuildPictures() {
  auto *Layout = new QVBoxLayout(PicturesTabSheet);
  Layout->setContentsMargins(4, 4, 4, 4);
  auto Make = [this](const char *AName, const QString &AText) {
    auto *A = new QAction(AText, this);
    A->setObjectName(QLatin1String(AName));
    return A;
  };
  AddPictureAction = Make("AddPictureAction", QStringLiteral("Add picture..."));
  EditPictureAction = Make("EditPictureAction", QStringLiteral("Edit picture..."));
  DeletePicturesAction = Make("DeletePicturesAction", QStringLiteral("Delete pictures..."));
  ViewOriginalAction = Make("ViewOriginalAction", QStringLiteral("View original"));
  connect(AddPictureAction, &QAction::triggered, this, &TFilePropertiesForm::AddPictureActionExecute);
  connect(EditPictureAction, &QAction::triggered, this, &TFilePropertiesForm::EditPictureActionExecute);
  connect(DeletePicturesAction, &QAction::triggered, this, &TFilePropertiesForm::DeletePicturesActionExecute);
  connect(ViewOriginalAction, &QAction::triggered, this, &TFilePropertiesForm::ViewOriginalActionExecute);

  PictureToolBar = new QToolBar(PicturesTabSheet);
  PictureToolBar->setObjectName(QStringLiteral("PictureToolBar"));
  PictureToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Only "View original" appears on the toolbar.
  PictureToolBar->addAction(ViewOriginalAction);
  Layout->addWidget(PictureToolBar);
  PictureMessageLabel = new QLabel(PicturesTabSheet);
  PictureMessageLabel->setObjectName(QStringLiteral("PictureMessageLabel"));
  PictureMessageLabel->setAlignment(Qt::AlignCenter);
  PictureMessageLabel->setWordWrap(true);
  PictureMessageLabel->hide();
  Layout->addWidget(PictureMessageLabel, 1);

  PictureList = new QTreeWidget(PicturesTabSheet);
  PictureList->setObjectName(QStringLiteral("PictureList"));
  PictureList->setColumnCount(2);
  PictureList->setHeaderLabels({QStringLiteral("Image"), QStringLiteral("Description")});
  PictureList->setRootIsDecorated(false);
  PictureList->setUniformRowHeights(true);
  PictureList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PictureList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The delegate paints both columns from the roles that AddPictureRow stores.
  PictureList->setItemDelegate(new TPictureDelegate(FPictureTypeList, PictureList));
  PictureList->header()->resizeSection(0, RowHeight);
  PictureList->header()->setStretchLastSection(true);
  // The add, edit and delete commands have no buttons; the keys and a double click reach them.
  EditPictureAction->setShortcut(QKeySequence(Qt::Key_F2));
  DeletePicturesAction->setShortcut(QKeySequence::Delete);
  for (QAction *A : {EditPictureAction, DeletePicturesAction}) {
    // WidgetShortcut makes F2 and Delete act only while the picture list has focus, so Delete
    // typed elsewhere removes no picture.
    A->setShortcutContext(Qt::WidgetShortcut);
    PictureList->addAction(A);
  }
  connect(PictureList, &QTreeWidget::itemSelectionChanged, this, &TFilePropertiesForm::PictureSelectionChanged);
  // A double click goes through the same enabled check as F2.
  connect(PictureList, &QTreeWidget::itemDoubleClicked, this, [this] { EditPictureActionExecute(); });
  Layout->addWidget(PictureList, 1);

  PictureChangesLabel = new QLabel(PicturesTabSheet);
  PictureChangesLabel->setObjectName(QStringLiteral("PictureChangesLabel"));
  PictureChangesLabel->setWordWrap(true);
  PictureChangesLabel->hide();
  Layout->addWidget(PictureChangesLabel);
}

// Shows a single file: the form lives on the stack and exec blocks until it is closed.
void TFilePropertiesForm::DisplayProperties(const QString &AFilename, bool APicMode, QWidget *AParent) {
  TFilePropertiesForm Form(AParent);
  Form.Populate(AFilename);
  Form.ShowPage(APicMode);
  Form.BackButton->hide();
  Form.NextButton->hide();
  Form.exec();
}

void TFilePropertiesForm::DisplayPropertiesMF(const QStringList &AFileList, bool APicMode, QWidget *AParent) {
  // An empty list opens no window.
  if (AFileList.isEmpty())
    return;
  TFilePropertiesForm Form(AParent);
  Form.SetFileList(AFileList);
  Form.ShowPage(APicMode);
  Form.exec();
}

// Starts at the first file; Back and Next appear only when there are at least two files to step
// through.
void TFilePropertiesForm::SetFileList(const QStringList &AFileList) {
  FFileList = AFileList;
  FActiveIndex = 0;
  if (!FFileList.isEmpty())
    Populate(FFileList.first());
  BackButton->setVisible(FFileList.size() > 1);
  NextButton->setVisible(FFileList.size() > 1);
  UpdateStepButtons();
}

void TFilePropertiesForm::ShowPage(bool APicMode) {
  FPicMode = APicMode;
  PageControl->setCurrentWidget(APicMode ? PicturesTabSheet : OverviewTabSheet);
}

// With three files, index 0 disables Back and index 2 disables Next; for an empty list size() - 1
// is -1, so Next stays off.
void TFilePropertiesForm::UpdateStepButtons() {
  BackButton->setEnabled(FActiveIndex > 0);
  NextButton->setEnabled(FActiveIndex >= 0 && FActiveIndex < FFileList.size() - 1);
}

void TFilePropertiesForm::BackButtonClick() {
  if (FActiveIndex > 0)
    Populate(FFileList.at(--FActiveIndex));
  UpdateStepButtons();
}

void TFilePropertiesForm::NextButtonClick() {
  if (FActiveIndex >= 0 && FActiveIndex < FFileList.size() - 1)
    Populate(FFileList.at(++FActiveIndex));
  UpdateStepButtons();
}

// Empty when no picture folder could be created or the file cannot hold pictures.
QString TFilePropertiesForm::PictureFolder() const { return FPictureFolder ? FPictureFolder->Path() : QString(); }

void TFilePropertiesForm::Populate(const QString &AFilename) {
  // A wait cursor is shown while the file is read and restored at the end.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FFilename = AFilename;
  SetHeaderInfo(AFilename);
  TPropertiesOptions Options;
  Options.UseAPE2AndID3v1 = Global() && Global()->Session().UseAPE2AndID3v1();
  // The pictures of the file shown before go with their folder; these get a new one, removed
  // when the window closes (or by the next start, should the program be killed).
  FPictureFolder.reset();
  // The folder is made only for an existing file that can hold pictures; when Create fails,
  // FPictureFolder stays empty and the facts are read with an empty picture folder.
  if (QFileInfo::exists(AFilename) && TFilePropertiesFacts::CanHoldPictures(AFilename, Options.UseAPE2AndID3v1)) {
    QString Temp = Global() ? Global()->GetTempPath() : QString();
    // A blank or whitespace-only temporary path falls back to the system temporary folder.
    if (Temp.trimmed().isEmpty())
      Temp = QDir::tempPath();
    auto Folder = std::make_unique<TSWCacheFolder>();
    if (Folder->Create(Temp))
      FPictureFolder = std::move(Folder);
  }
  Options.PictureFolder = PictureFolder();
  // FFacts must be read before FillOverview and FillPictures, since both read from it; the
  // examiner frame reads the file itself.
  FFacts = TFilePropertiesFacts::Read(AFilename, Options);
  FillOverview();
  TagExaminerFrame->PopulateFromFile(AFilename);
  FillPictures();
  QApplication::restoreOverrideCursor();
}

void TFilePropertiesForm::FillOverview() {
  const TFileFacts &F = FFacts.File;
  FilePathEdit->setText(F.Folder);
  FileNameEdit->setText(F.Name);
  // Every value is cleared first, so stepping to a file with fewer facts leaves none of the
  // previous file's values behind.
  for (QLabel *L : {CreatedValueLabel, ModifiedValueLabel, AccessedValueLabel, SongLengthValueLabel, BitrateValueLabel,
                    FrequencyValueLabel, FileSizeValueLabel, VBRValueLabel, FormatValueLabel, TrackGainValueLabel,
                    AlbumGainValueLabel})
    L->clear();
  TagsImage->clear();
  TagsImage->setToolTip({});
  ReadOnlyCheckBox->setChecked(false);
  HiddenCheckBox->setChecked(false);

  QString Problem;
  switch (FFacts.Problem) {
  // Each problem maps to a language string: missing to 67, unreadable to 122 with the detail, no
  // audio to 124.
  case TPropertiesProblem::ppMissing: Problem = Misc(67); break;
  case TPropertiesProblem::ppCannotRead: Problem = SWFormat(Misc(122), {FFacts.ProblemDetail}); break;
  case TPropertiesProblem::ppNoAudio: Problem = Misc(124); break;
  case TPropertiesProblem::ppNone: break;
  }
  ProblemLabel->setText(Problem);
  ProblemLabel->setVisible(!Problem.isEmpty());
  // For a missing file only the folder, the name and the problem are shown.
  if (!F.Exists)
    return;

  CreatedValueLabel->setText(TFilePropertiesFacts::TimeText(F.Created));
  ModifiedValueLabel->setText(TFilePropertiesFacts::TimeText(F.Modified));
  AccessedValueLabel->setText(TFilePropertiesFacts::TimeText(F.Accessed));
  ReadOnlyCheckBox->setChecked(F.ReadOnly);
  HiddenCheckBox->setChecked(F.Hidden);
  FileSizeValueLabel->setText(TPMKClassHelper::FixSize(F.Size, 2));
  // An unreadable file still shows its times, attributes and size, but no stream facts, gains or
  // tags.
  if (FFacts.Problem == TPropertiesProblem::ppCannotRead)
    return;
  // Stream rows need stream facts; gains and tags are shown even without them, for example when
  // there is no audio.
  if (FFacts.HasStream()) {
    const TStreamFacts &S = FFacts.Stream;
    SongLengthValueLabel->setText(TPMKClassHelper::FormatTime(qint64(S.Duration), false));
    BitrateValueLabel->setText(SWFormat(QStringLiteral("%d kbps"), {S.Bitrate}));
    FrequencyValueLabel->setText(SWFormat(QStringLiteral("%d Hz"), {S.SampleRate}));
    VBRValueLabel->setText(Misc(S.IsVBR ? 26 : 27));
    FormatValueLabel->setText(S.Version);
  }
  // GainText uses six significant digits, so -6.5 shows as "-6.5 dB" and 1.2345678 as "1.23457
  // dB".
  TrackGainValueLabel->setText(GainText(FFacts.TrackGain));
  AlbumGainValueLabel->setText(GainText(FFacts.AlbumGain));
  TagsImage->setPixmap(QPixmap::fromImage(TPropertiesIcons::TagsImage(FFacts.Tags)));
  // The tooltip names the tag kinds present, separated by commas.
  TagsImage->setToolTip(TPropertiesIcons::PresentKinds(FFacts.Tags).join(QStringLiteral(", ")));
}

// Judged from the file currently shown, which changes as Back and Next step through the list.
bool TFilePropertiesForm::IsM4A() const { return TPMKClassHelper::IsM4AFile(FFilename); }

void TFilePropertiesForm::FillPictures() {
  PictureList->clear();
  PictureChangesLabel->hide();
  QString Message;
  // A missing file takes precedence (MiscStrings 67) over a file that cannot hold pictures (68);
  // with either message the list and toolbar are hidden.
  if (!FFacts.File.Exists)
    Message = Misc(67);
  else if (!FFacts.HoldsPictures)
    Message = Misc(68);
  PictureMessageLabel->setText(Message);
  PictureMessageLabel->setVisible(!Message.isEmpty());
  PictureList->setVisible(Message.isEmpty());
  PictureToolBar->setVisible(Message.isEmpty());
  for (QAction *A : {AddPictureAction, EditPictureAction, DeletePicturesAction})
    A->setEnabled(Message.isEmpty() && FCanTag);
  if (!Message.isEmpty()) {
    // Selection-dependent actions are refreshed on both paths, so none stays enabled from the
    // previous file.
    PictureSelectionChanged();
    return;
  }
  for (const TPropertiesPicture &P : FFacts.Pictures)
    AddPictureRow(P.Description, P.Filename, quint8(qBound(0, P.PictureType, 255)));
  if (IsM4A())
    AddPictureAction->setEnabled(PictureList->topLevelItemCount() == 0 && FCanTag);
  PictureSelectionChanged();
}

QTreeWidgetItem *TFilePropertiesForm::AddPictureRow(const QString &ADescription, const QString &AFilename,
                                                    quint8 AType) {
  // The item joins the list as soon as it is created; deleting it on failure removes it again.
  auto *Row = new QTreeWidgetItem(PictureList);
  Row->setData(0, prDescription, ADescription);
  Row->setData(0, prType, int(AType));
  Row->setData(0, prFilename, AFilename);
  Row->setSizeHint(0, QSize(RowHeight, RowHeight));
  // Fails for an unreadable picture, which shows an error, or for a tiny placeholder, which is
  // dropped silently; the caller gets nullptr.
  if (!LoadPictureIntoRow(Row, AFilename)) {
    delete Row;
    return nullptr;
  }
  return Row;
}

// 1000×500 becomes 128×64 and 300×400 becomes 96×128; a square takes the else branch and gives
// 128×128. qMax keeps 1000×2 from rounding down to a height of 0, giving 128×1.
QImage TFilePropertiesForm::MakeThumbnail(const QImage &APicture) {
  const int W = APicture.width();
  const int H = APicture.height();
  if (W <= ThumbnailSize && H <= ThumbnailSize)
    return APicture;
  // The long side becomes 128; the short one is rounded half to even.
  const int TW = W > H ? ThumbnailSize : qMax(1, int(std::nearbyint(double(W) * ThumbnailSize / H)));
  const int TH = W > H ? qMax(1, int(std::nearbyint(double(H) * ThumbnailSize / W))) : ThumbnailSize;
  return APicture.scaled(TW, TH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool TFilePropertiesForm::LoadPictureIntoRow(QTreeWidgetItem *ARow, const QString &AFilename) {
  QImageReader Reader(AFilename);
  const QImage Picture = Reader.read();
  if (Picture.isNull()) {
    // Reader's error string is appended to MiscStrings 66.
    Dialogs().Error(this, Misc(66) + Reader.errorString());
    return false;
  }
  // Too small to be a picture: a placeholder some taggers write.
  if (Picture.width() <= 4 && Picture.height() <= 4)
    return false;
  ARow->setData(0, prThumbnail, MakeThumbnail(Picture));
  // Width and height are the original picture's size, not the thumbnail's.
  ARow->setData(0, prWidth, Picture.width());
  ARow->setData(0, prHeight, Picture.height());
  return true;
}

// One description per line, the format TAPICEditForm::Setup splits; Setup drops empty
// descriptions.
QString TFilePropertiesForm::AllDescriptions() const {
  QStringList D;
  for (int I = 0; I < PictureList->topLevelItemCount(); ++I)
    D << PictureList->topLevelItem(I)->data(0, prDescription).toString();
  return D.join(QLatin1Char('\n'));
}

void TFilePropertiesForm::PictureSelectionChanged() {
  const bool Selected = !PictureList->selectedItems().isEmpty();
  ViewOriginalAction->setEnabled(Selected);
  // Monkey's Audio files keep their commands off whatever is selected.
  const bool Editable = Selected && FCanTag && !TPMKClassHelper::IsAPEFile(FFilename);
  // Edit and Delete need a selection, FCanTag and a non-APE file; View original only needs a
  // selection.
  EditPictureAction->setEnabled(Editable);
  DeletePicturesAction->setEnabled(Editable);
}

void TFilePropertiesForm::ApplyPictureChanges() {
  // Only shows the MiscStrings 71 notice; the rows already hold the changes.
  PictureChangesLabel->setText(Misc(71));
  PictureChangesLabel->show();
}

void TFilePropertiesForm::AddPictureActionExecute() {
  if (!AddPictureAction->isEnabled())
    return;
  QString Desc, File;
  // A new picture starts with type 3, which is also passed as the dialog's initial type.
  quint8 Type = 3;
  if (Dialogs().ModifyPicture(this, false, AllDescriptions(), IsM4A(), QString(), QString(), 3, Desc, File, Type) !=
      TAPICEditForm::mrOk)
    return;
  // A picture that cannot be loaded adds nothing and shows no change notice.
  if (!AddPictureRow(Desc, File, Type))
    return;
  if (IsM4A())
    AddPictureAction->setEnabled(PictureList->topLevelItemCount() == 0 && FCanTag);
  PictureList->viewport()->update();
  ApplyPictureChanges();
}

void TFilePropertiesForm::EditPictureActionExecute() {
  QList<QTreeWidgetItem *> Selected = PictureList->selectedItems();
  if (Selected.isEmpty() || !EditPictureAction->isEnabled())
    return;
  // The first selected row in list order.
  QTreeWidgetItem *Row = Selected.first();
  // selectedItems is in selection order, not list order, so the row with the lowest index is
  // searched for.
  for (QTreeWidgetItem *S : Selected)
    if (PictureList->indexOfTopLevelItem(S) < PictureList->indexOfTopLevelItem(Row))
      Row = S;
  QString Desc, File;
  quint8 Type = 0;
  // The row's current values fill the dialog, and AModifying true lets the picture keep its own
  // description.
  if (Dialogs().ModifyPicture(this, true, AllDescriptions(), IsM4A(), Row->data(0, prDescription).toString(),
                              Row->data(0, prFilename).toString(), quint8(Row->data(0, prType).toInt()), Desc, File,
                              Type) != TAPICEditForm::mrOk)
    return;
  // A picture that cannot be loaded leaves the row as it was.
  if (!LoadPictureIntoRow(Row, File))
    return;
  // LoadPictureIntoRow has already replaced the thumbnail and size, so the rest of the row is
  // updated only after it succeeds.
  Row->setData(0, prDescription, Desc);
  Row->setData(0, prFilename, File);
  Row->setData(0, prType, int(Type));
  PictureList->viewport()->update();
  ApplyPictureChanges();
}

void TFilePropertiesForm::DeletePicturesActionExecute() {
  const QList<QTreeWidgetItem *> Selected = PictureList->selectedItems();
  // The confirmation is asked only when something is selected and the action is enabled; answering
  // No leaves the list unchanged.
  if (Selected.isEmpty() || !DeletePicturesAction->isEnabled() || !Dialogs().Confirm(this, Misc(401)))
    return;
  // Deleting an item removes it from the tree.
  for (QTreeWidgetItem *Row : Selected)
    delete Row;
  if (IsM4A())
    AddPictureAction->setEnabled(PictureList->topLevelItemCount() == 0 && FCanTag);
  PictureSelectionChanged();
  ApplyPictureChanges();
}

void TFilePropertiesForm::ViewOriginalActionExecute() {
  const QList<QTreeWidgetItem *> Selected = PictureList->selectedItems();
  if (Selected.isEmpty() || !Global())
    return;
  // Only the first selected picture is opened; a failure reports MiscStrings 125, the same text
  // the Explore button uses.
  const QString File = Selected.first()->data(0, prFilename).toString();
  if (!Global()->ExecuteDocument(File))
    Dialogs().Error(this, SWFormat(Misc(125), {File}));
}
