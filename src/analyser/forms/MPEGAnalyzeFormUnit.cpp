/*
 * Lists MPEG and FLAC files, scans them on a worker thread behind a modal progress dialog, then
 * shows each file's verdict, bitrate histogram and HTML report, and runs repairs on them. FRows
 * and the top-level items of FFileList are kept in step, so a node's index in FRows is its row in
 * the tree; AddFileCallback appends to both and DeleteFiles erases from both. ScanFiles fills
 * FRows and FBitrateList, and UpdateDetails then drives the labels, chart, report and task buttons
 * for the current row. Task buttons mirror their actions through the "Recommended" and "Available"
 * properties, which SetRecommended and SetNotAvailable set. Every file dialog and message box goes
 * through the replaceable table returned by Dialogs().
 */
#include "MPEGAnalyzeFormUnit.h"

#include "FilePropertiesFormUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "MPEGReportProducerUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"
#include "SmallProgressFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

// Gives null when there is no global instance, so MPEGA and Misc return an empty string instead of
// dereferencing it.
TCWTranslationEngine *TM() {
  TSWGlobal *G = TSWGlobal::Instance();
  return G ? &G->TM() : nullptr;
}
QString MPEGA(int AIndex) { return TM() ? TM()->MPEGAString(AIndex) : QString(); }
QString Misc(int AIndex) { return TM() ? TM()->MiscString(AIndex) : QString(); }

// Fills the "%d" and "%s" places of a translated text in order.
QString Fmt(const QString &AText, const QStringList &AValues) {
  // Matches printf-style places such as %d, %s, %u or %5.2f and replaces them in order by
  // position, not by type. Example: Fmt("%d of %d", {"3", "10"}) gives "3 of 10"; with only {"3"}
  // the second place becomes empty, since QStringList::value returns an empty string past the end,
  // and surplus values are ignored.
  static const QRegularExpression Place(QStringLiteral("%[-0-9.]*[dsfu]"));
  QString Result;
  qsizetype From = 0;
  int Next = 0;
  auto It = Place.globalMatch(AText);
  while (It.hasNext()) {
    const auto M = It.next();
    Result += AText.mid(From, M.capturedStart() - From) + AValues.value(Next++);
    From = M.capturedEnd();
  }
  return Result + AText.mid(From);
}

// Fixed colours used only for the round icon; the default branch covers qrNotScanned and any other
// value, which are shown grey.
QColor RatingColor(TQualityRating ARating) {
  switch (ARating) {
  case TQualityRating::qrGood: return QColor(0x2e, 0x7d, 0x32);
  case TQualityRating::qrMedium: return QColor(0xf9, 0xa8, 0x25);
  case TQualityRating::qrPoor: return QColor(0xef, 0x6c, 0x00);
  case TQualityRating::qrBad: return QColor(0xc6, 0x28, 0x28);
  default: return QColor(0x9e, 0x9e, 0x9e);
  }
}

// Row colours come from the desktop's palette, so they read in light and dark themes alike: files
// with errors get the window's base tinted towards the highlight colour; the icon tells the rest.
QColor Mix(const QColor &A, const QColor &B, double AShare) {
  // Per-channel linear blend: AShare 0 gives A, 1 gives B. Example with AShare 0.22: a channel of
  // 1.0 in A and 0.0 in B becomes 0.78. The result is always opaque.
  return QColor::fromRgbF(float(A.redF() * (1 - AShare) + B.redF() * AShare),
                          float(A.greenF() * (1 - AShare) + B.greenF() * AShare),
                          float(A.blueF() * (1 - AShare) + B.blueF() * AShare));
}

// Only the file-name part of AFile is used, so the report goes into AFolder whatever folder the
// audio file is in.
QString ReportFileName(const QString &AFolder, const QString &AFile) {
  return TPMKClassHelper::IncludeTrailingPathDelimiter(AFolder) +
         TPMKClassHelper::ChangeFileExt(QFileInfo(AFile).fileName(), QStringLiteral(".html"));
}

} // namespace

// Built on first call and returned by non-const reference, so the five callables (save file,
// folder, confirm, error, information) can be replaced for the whole program.
TMPEGAnalyzeForm::TDialogs &TMPEGAnalyzeForm::Dialogs() {
  static TDialogs D{
      [](QWidget *P, const QString &C, const QString &F, const QString &Filter) {
        return QFileDialog::getSaveFileName(P, C, F, Filter);
      },
      [](QWidget *P, const QString &C) { return QFileDialog::getExistingDirectory(P, C); },
      [](QWidget *P, const QString &T) {
        // Confirm is true only when the user answers Yes; closing the box counts as No.
        return QMessageBox::question(P, QApplication::applicationName(), T) == QMessageBox::Yes;
      },
      [](QWidget *P, const QString &T) { QMessageBox::critical(P, QApplication::applicationName(), T); },
      [](QWidget *P, const QString &T) { QMessageBox::information(P, QApplication::applicationName(), T); }};
  return D;
}

// Draws a 12-pixel circle inset by 2 pixels on a transparent 16x16 pixmap, filled with the rating
// colour and outlined in a darker shade of it.
QIcon TMPEGAnalyzeForm::QualityIcon(TQualityRating ARating) {
  QPixmap Pixmap(16, 16);
  Pixmap.fill(Qt::transparent);
  QPainter P(&Pixmap);
  P.setRenderHint(QPainter::Antialiasing);
  P.setBrush(RatingColor(ARating));
  P.setPen(RatingColor(ARating).darker(130));
  P.drawEllipse(QRectF(2, 2, 12, 12));
  return QIcon(Pixmap);
}

// ---------------------------------------------------------------------------------------------
TMPEGAnalyzeForm::TMPEGAnalyzeForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("MPEGAnalyzeForm"), AParent) {
  setWindowTitle(QStringLiteral("MP3 Analyzer"));
  setSizeGripEnabled(true);
  BuildWindow();
  FinishCreate();
  // FNotAvailable is filled by BuildWindow; each pair holds an action and the MPEGA index of the
  // tooltip text that SetNotAvailable gives it.
  for (const auto &[Action, Text] : FNotAvailable)
    SetNotAvailable(Action, MPEGA(Text));
  // Tab captions follow the translated page titles.
  for (int I = 0; I < FPages->count(); ++I)
    FPages->setTabText(I, FPages->widget(I)->windowTitle());
  // With no rows yet, this only disables Properties and Save report.
  UpdateDetails();
}

// TempReportName is called only for its folder; every file there matching mp3a_*.* is removed,
// including reports left behind by other forms.
TMPEGAnalyzeForm::~TMPEGAnalyzeForm() {
  // The reports shown in the details tab are temporary.
  const QString Temp = QFileInfo(TempReportName()).absolutePath();
  const QStringList Old = QDir(Temp).entryList({QStringLiteral("mp3a_*.*")}, QDir::Files);
  for (const QString &Name : Old)
    QFile::remove(Temp + QLatin1Char('/') + Name);
}

// Adding the action to the form keeps it owned by the form and lets its shortcut work inside this
// window; the object name identifies it by name.
QAction *TMPEGAnalyzeForm::MakeAction(const char *AName, const QString &AText) {
  auto *A = new QAction(AText, this);
  A->setObjectName(QLatin1String(AName));
  addAction(A);
  return A;
}

// Creates the actions and their connections first, because the tool bar, the context menu and the
// tasks panel all refer to the same action objects.
void TMPEGAnalyzeForm::BuildWindow() {
  FSaveReportAction = MakeAction("SaveReportAction", QStringLiteral("Save report..."));
  FSaveAllReportsAction = MakeAction("SaveAllReportsAction", QStringLiteral("Save all reports..."));
  FSaveBadFilesAction = MakeAction("SaveBadFilesAction", QStringLiteral("Save bad files to text file..."));
  FDeleteAction = MakeAction("DeleteAction", QStringLiteral("Delete"));
  FRemoveFileAction = MakeAction("RemoveFileAction", QStringLiteral("Remove file"));
  FPropertiesAction = MakeAction("PropertiesAction", QStringLiteral("Properties..."));
  FToggleSidebarAction = MakeAction("ToggleSidebarAction", QStringLiteral("Hide/show right sidebar"));
  FRemoveLeadingBytesAction = MakeAction("RemoveLeadingBytesAction", QStringLiteral("Remove leading bytes"));
  FCorrectVBRHeaderAction = MakeAction("CorrectVBRHeaderAction", QStringLiteral("Correct VBR header"));
  FRemovePicturesAction = MakeAction("RemovePicturesAction", QStringLiteral("Remove attached pictures"));
  FRemoveAPEv2Action = MakeAction("RemoveAPEv2Action", QStringLiteral("Remove APEv2 tag"));
  FApplyQualityAction = MakeAction("ApplyQualityAction", QStringLiteral("Apply quality result to tags"));
  QAction *ApplyAll = MakeAction("ApplyQualityAllAction", QStringLiteral("Apply quality result to tags (all files)"));
  QAction *Copy = MakeAction("CopySelectedAction", QStringLiteral("Copy selected"));
  QAction *Move = MakeAction("MoveSelectedAction", QStringLiteral("Move selected"));
  FFixErrorsAction = MakeAction("FixErrorsAction", QStringLiteral("Fix errors"));
  FRemoveTrailingBytesAction = MakeAction("RemoveTrailingBytesAction", QStringLiteral("Remove trailing bytes"));
  FDropDamagedFramesAction = MakeAction("DropDamagedFramesAction", QStringLiteral("Drop damaged frames"));
  QAction *Options = MakeAction("OptionsAction", QStringLiteral("Options..."));
  QAction *Play = MakeAction("PlayAction", QStringLiteral("Play"));
  QAction *Pause = MakeAction("PauseAction", QStringLiteral("Pause"));
  QAction *Stop = MakeAction("StopAction", QStringLiteral("Stop"));
  FDeleteAction->setShortcut(QKeySequence::Delete);

  connect(FSaveReportAction, &QAction::triggered, this, &TMPEGAnalyzeForm::SaveReport);
  connect(FSaveAllReportsAction, &QAction::triggered, this, &TMPEGAnalyzeForm::SaveAllReports);
  connect(FSaveBadFilesAction, &QAction::triggered, this, &TMPEGAnalyzeForm::SaveBadFiles);
  connect(FDeleteAction, &QAction::triggered, this, &TMPEGAnalyzeForm::DeleteFiles);
  connect(FRemoveFileAction, &QAction::triggered, this, &TMPEGAnalyzeForm::DeleteFiles);
  connect(FToggleSidebarAction, &QAction::triggered, this, &TMPEGAnalyzeForm::ToggleSidebar);
  connect(FPropertiesAction, &QAction::triggered, this, &TMPEGAnalyzeForm::ShowProperties);
  // Each single repair builds a set with one flag and passes AOnlyNeeded false, so RepairFiles
  // applies exactly that repair to the selected rows.
  connect(FRemoveLeadingBytesAction, &QAction::triggered, this, [this] {
    TMPEGRepairSet R;
    R.LeadingJunk = true;
    RepairFiles(R, false);
  });
  connect(FRemoveTrailingBytesAction, &QAction::triggered, this, [this] {
    TMPEGRepairSet R;
    R.TrailingJunk = true;
    RepairFiles(R, false);
  });
  connect(FCorrectVBRHeaderAction, &QAction::triggered, this, [this] {
    TMPEGRepairSet R;
    R.VBRHeader = true;
    RepairFiles(R, false);
  });
  connect(FDropDamagedFramesAction, &QAction::triggered, this, [this] {
    TMPEGRepairSet R;
    R.DamagedFrames = true;
    RepairFiles(R, false);
  });
  connect(FRemoveAPEv2Action, &QAction::triggered, this, [this] {
    TMPEGRepairSet R;
    R.BadTags = true;
    RepairFiles(R, false);
  });
  // With AOnlyNeeded true, RepairFiles replaces the passed set by TMPEGRepair::Needed for each
  // file, so All() is never applied as it stands.
  connect(FFixErrorsAction, &QAction::triggered, this, [this] { RepairFiles(TMPEGRepairSet::All(), true); });
  // Tag updates, file moves and playback are not part of this program yet: their commands are
  // disabled and say so in their tooltip (set once the window is translated). The tasks panel
  // still shows which of them a file would need.
  for (QAction *A : {FRemovePicturesAction, FApplyQualityAction, ApplyAll, Copy, Move, Options, Play, Pause, Stop})
    FNotAvailable.append({A, 37});

  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(6, 6, 6, 6);
  auto *Tools = new QToolBar(ClientArea());
  Tools->setObjectName(QStringLiteral("ToolBar"));
  Tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Tools->addActions({FSaveReportAction, FSaveAllReportsAction, FSaveBadFilesAction});
  Tools->addSeparator();
  Tools->addActions({FDeleteAction, FPropertiesAction});
  Tools->addSeparator();
  Tools->addActions({Play, Pause, Stop});
  Tools->addSeparator();
  Tools->addActions({FToggleSidebarAction, Options});
  Layout->addWidget(Tools);

  FSplitter = new QSplitter(Qt::Horizontal, ClientArea());
  FSplitter->setObjectName(QStringLiteral("Splitter"));
  Layout->addWidget(FSplitter, 1);

  auto *Left = new QWidget(FSplitter);
  auto *LeftLayout = new QVBoxLayout(Left);
  LeftLayout->setContentsMargins(0, 0, 0, 0);
  FFileList = new QTreeWidget(Left);
  FFileList->setObjectName(QStringLiteral("FileList"));
  FFileList->setHeaderLabels({QStringLiteral("File")});
  FFileList->setRootIsDecorated(false);
  FFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The context menu lists the actions added below in their order; the separator action splits
  // file commands from repair commands.
  FFileList->setContextMenuPolicy(Qt::ActionsContextMenu);
  FFileList->addActions({FSaveReportAction, FDeleteAction, FPropertiesAction, Copy, Move, ApplyAll});
  auto *Separator = new QAction(this);
  Separator->setSeparator(true);
  FFileList->addAction(Separator);
  FFileList->addActions({FRemoveLeadingBytesAction, FRemoveTrailingBytesAction, FDropDamagedFramesAction,
                         FCorrectVBRHeaderAction, FRemoveAPEv2Action, FFixErrorsAction});
  LeftLayout->addWidget(FFileList, 1);
  auto *Legend = new QHBoxLayout;
  // Swatch colours are read from the palette once, when the window is built.
  auto Swatch = [&](const char *AName, const QString &AText, const QColor &AColor) {
    auto *Box = new QLabel(Left);
    Box->setFixedSize(12, 12);
    Box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(AColor.name()));
    auto *Label = new QLabel(AText, Left);
    Label->setObjectName(QLatin1String(AName));
    Legend->addWidget(Box);
    Legend->addWidget(Label);
  };
  // RowColor(qrGood) is the plain base colour and RowColor(qrBad) the tinted one, matching what
  // RefreshRow paints on the rows.
  Swatch("LegendGoodLabel", QStringLiteral("Files without errors"), RowColor(TQualityRating::qrGood));
  Swatch("LegendBadLabel", QStringLiteral("Files with errors"), RowColor(TQualityRating::qrBad));
  Swatch("LegendSelectedLabel", QStringLiteral("Selected files"), palette().color(QPalette::Highlight));
  Legend->addStretch();
  LeftLayout->addLayout(Legend);
  FBackupCheckBox = new QCheckBox(QStringLiteral("Create backup files"), Left);
  FBackupCheckBox->setObjectName(QStringLiteral("CreateBackupCheckBox"));
  FBackupCheckBox->setChecked(true);
  LeftLayout->addWidget(FBackupCheckBox);

  FDetailsPane = new QWidget(FSplitter);
  FDetailsPane->setObjectName(QStringLiteral("DetailsPane"));
  auto *Right = new QVBoxLayout(FDetailsPane);
  Right->setContentsMargins(0, 0, 0, 0);
  FPages = new QTabWidget(FDetailsPane);
  FPages->setObjectName(QStringLiteral("PageControl"));
  Right->addWidget(FPages, 1);

  // Summary
  auto *Summary = new QWidget(FPages);
  Summary->setObjectName(QStringLiteral("SummaryTabSheet"));
  Summary->setWindowTitle(QStringLiteral("Summary"));
  auto *SL = new QVBoxLayout(Summary);
  auto *Head = new QHBoxLayout;
  FSummaryIcon = new QLabel(Summary);
  FSummaryIcon->setObjectName(QStringLiteral("SummaryIcon"));
  FSummaryIcon->setFixedSize(16, 16);
  FQualityLabel = new QLabel(Summary);
  FQualityLabel->setObjectName(QStringLiteral("QualityLabel"));
  QFont Bold = FQualityLabel->font();
  Bold.setBold(true);
  // The enlarged bold font is reused for the FLAC summary label.
  Bold.setPointSizeF(Bold.pointSizeF() * 1.3);
  FQualityLabel->setFont(Bold);
  Head->addWidget(FSummaryIcon);
  Head->addWidget(FQualityLabel, 1);
  SL->addLayout(Head);
  FFileNameLabel = new QLabel(Summary);
  FFileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
  FFileNameLabel->setWordWrap(true);
  FFileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FSyncLabel = new QLabel(Summary);
  FSyncLabel->setObjectName(QStringLiteral("SyncLabel"));
  FXingLabel = new QLabel(Summary);
  FXingLabel->setObjectName(QStringLiteral("XingLabel"));
  SL->addWidget(FFileNameLabel);
  SL->addWidget(FSyncLabel);
  SL->addWidget(FXingLabel);
  FTasksPanel = new QGroupBox(QStringLiteral("Recommended tasks"), Summary);
  FTasksPanel->setObjectName(QStringLiteral("TasksPanel"));
  auto *TL = new QVBoxLayout(FTasksPanel);
  for (QAction *A :
       {FRemoveLeadingBytesAction, FRemoveTrailingBytesAction, FDropDamagedFramesAction, FCorrectVBRHeaderAction,
        FRemoveFileAction, FRemovePicturesAction, FRemoveAPEv2Action, FFixErrorsAction, FApplyQualityAction}) {
    auto *B = new QPushButton(FTasksPanel);
    B->setObjectName(A->objectName() + QStringLiteral("Button"));
    // A task shows when the file needs it; the button carries the action's state and tooltip.
    const auto Sync = [A, B] {
      B->setText(A->text());
      B->setEnabled(A->isEnabled());
      B->setToolTip(A->toolTip());
      B->setVisible(IsRecommended(A));
    };
    Sync();
    // SetRecommended emits changed itself, so this re-sync runs even when only the property
    // changed.
    connect(A, &QAction::changed, B, Sync);
    // Clicking the button triggers the action, so it runs the same slot as the menu entry.
    connect(B, &QPushButton::clicked, A, &QAction::trigger);
    TL->addWidget(B);
  }
  SL->addWidget(FTasksPanel);
  SL->addStretch();
  FPages->addTab(Summary, Summary->windowTitle());

  // Bitrate chart
  auto *BitratePage = new QWidget(FPages);
  BitratePage->setObjectName(QStringLiteral("BitrateTabSheet"));
  BitratePage->setWindowTitle(QStringLiteral("Bitrate"));
  auto *BL = new QVBoxLayout(BitratePage);
  // A file of one bitrate throughout gets a sentence instead of a chart with one bar.
  FSingleBitrateLabel = new QLabel(BitratePage);
  FSingleBitrateLabel->setObjectName(QStringLiteral("SingleBitrateLabel"));
  FSingleBitrateLabel->setWordWrap(true);
  FSingleBitrateLabel->setAlignment(Qt::AlignCenter);
  FSingleBitrateLabel->hide();
  BL->addWidget(FSingleBitrateLabel, 1);
  FChartView = new QChartView(BitratePage);
  FChartView->setObjectName(QStringLiteral("BitrateChart"));
  FChartView->setRenderHint(QPainter::Antialiasing);
  BL->addWidget(FChartView);
  FPages->addTab(BitratePage, BitratePage->windowTitle());

  // Report
  auto *DetailsPage = new QWidget(FPages);
  DetailsPage->setObjectName(QStringLiteral("DetailsTabSheet"));
  DetailsPage->setWindowTitle(QStringLiteral("Details"));
  auto *DL = new QVBoxLayout(DetailsPage);
  FBrowser = new QTextBrowser(DetailsPage);
  FBrowser->setObjectName(QStringLiteral("ReportBrowser"));
  FBrowser->setContextMenuPolicy(Qt::NoContextMenu);
  // Links are not followed inside the browser; anchorClicked hands the URL text to the global
  // ExecuteDocument instead.
  FBrowser->setOpenLinks(false);
  connect(FBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl &AUrl) {
    if (TSWGlobal *G = TSWGlobal::Instance())
      G->ExecuteDocument(AUrl.toString());
  });
  DL->addWidget(FBrowser);
  FPages->addTab(DetailsPage, DetailsPage->windowTitle());

  // FLAC files have no pages: one panel with the test result.
  FFLACPanel = new QWidget(FDetailsPane);
  FFLACPanel->setObjectName(QStringLiteral("FLACPanel"));
  auto *FL = new QGridLayout(FFLACPanel);
  FFLACSummaryLabel = new QLabel(FFLACPanel);
  FFLACSummaryLabel->setObjectName(QStringLiteral("FLACSummaryLabel"));
  FFLACSummaryLabel->setFont(Bold);
  FFLACSummaryLabel->setWordWrap(true);
  FFLACErrorMessageLabel = new QLabel(QStringLiteral("FLAC Error message:"), FFLACPanel);
  FFLACErrorMessageLabel->setObjectName(QStringLiteral("FLACErrorMessageLabel"));
  FFLACErrorMessage = new QLabel(FFLACPanel);
  FFLACErrorMessage->setObjectName(QStringLiteral("FLACErrorMessage"));
  FFLACDecoderStateLabel = new QLabel(QStringLiteral("FLAC Decoder state:"), FFLACPanel);
  FFLACDecoderStateLabel->setObjectName(QStringLiteral("FLACDecoderStateLabel"));
  FFLACDecoderState = new QLabel(FFLACPanel);
  FFLACDecoderState->setObjectName(QStringLiteral("FLACDecoderState"));
  FFLACID3v2Label = new QLabel(QStringLiteral("The FLAC file contains ID3v2 tags.  It is recommended  that you remove "
                                              "them using the Remove Tags tool."),
                               FFLACPanel);
  FFLACID3v2Label->setObjectName(QStringLiteral("FLACID3v2Label"));
  FFLACID3v2Label->setWordWrap(true);
  FL->addWidget(FFLACSummaryLabel, 0, 0, 1, 2);
  FL->addWidget(FFLACErrorMessageLabel, 1, 0);
  FL->addWidget(FFLACErrorMessage, 1, 1);
  FL->addWidget(FFLACDecoderStateLabel, 2, 0);
  FL->addWidget(FFLACDecoderState, 2, 1);
  FL->addWidget(FFLACID3v2Label, 3, 0, 1, 2);
  FL->setRowStretch(4, 1);
  FFLACPanel->hide();
  Right->addWidget(FFLACPanel, 1);

  // The details side gets twice the extra width of the file list.
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 2);
  connect(FFileList, &QTreeWidget::currentItemChanged, this, [this] { UpdateDetails(); });
  // Selection changes matter as well as the current item, because Remove leading bytes is
  // recommended only while something is selected.
  connect(FFileList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateDetails(); });
  // Makes the double-clicked row current and selected before ShowProperties, which reads the
  // current row.
  connect(FFileList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *AItem) {
    SelectRow(FFileList->indexOfTopLevelItem(AItem));
    ShowProperties();
  });
  resize(900, 600);
}

// ---------------------------------------------------------------------------------------------
bool TMPEGAnalyzeForm::AddFileCallback(const QString &AFilename, int AID) {
  Q_UNUSED(AID);
  // Folders and missing paths are rejected before the file type is asked.
  if (!QFileInfo(AFilename).isFile())
    return false;
  const TAnalysable Kind = TAnalyserSettings::FromGlobal().Analysable(AFilename);
  // Set before the type check, so a FLAC file rejected for lack of a tester still makes
  // ShowFLACWarning speak.
  if (Kind == TAnalysable::anFLAC || Kind == TAnalysable::anNoFLACTester)
    FFLACInvolved = true;
  // Only MPEG and FLAC files become rows; the return value tells the caller whether the file was
  // taken.
  if (Kind != TAnalysable::anMPEG && Kind != TAnalysable::anFLAC)
    return false;
  TMPEGNode Node;
  Node.Filename = AFilename;
  // Node and tree item are appended together so their indices stay equal; RefreshRow then paints
  // the row as not scanned.
  FRows.push_back(Node);
  auto *Item = new QTreeWidgetItem(FFileList);
  Item->setText(0, QFileInfo(AFilename).fileName());
  Item->setToolTip(0, AFilename);
  RefreshRow(int(FRows.size()) - 1);
  return true;
}

// An index outside the tree yields a null item and nothing happens; a valid item is assumed to
// have its node at the same index in FRows.
void TMPEGAnalyzeForm::RefreshRow(int AIndex) {
  QTreeWidgetItem *Item = FFileList->topLevelItem(AIndex);
  if (!Item)
    return;
  const TQualityRating Q = FRows[size_t(AIndex)].Quality;
  Item->setIcon(0, QualityIcon(Q));
  Item->setBackground(0, RowColor(Q));
}

// Not scanned and good rows keep the base colour; medium, poor and bad rows all get base mixed
// with 22 percent of the highlight colour.
QColor TMPEGAnalyzeForm::RowColor(TQualityRating ARating) const {
  const QColor Base = palette().color(QPalette::Base);
  if (ARating == TQualityRating::qrNotScanned || ARating == TQualityRating::qrGood)
    return Base;
  return Mix(Base, palette().color(QPalette::Highlight), 0.22);
}

void TMPEGAnalyzeForm::ScanFiles() {
  // Nodes refer into FBitrateList by BRCIndex, so it is emptied before the new scan refills it.
  FBitrateList.clear();
  FScanAborted = false;
  QStringList Paths;
  for (const TMPEGNode &N : FRows)
    Paths.append(N.Filename);
  FStartTime = QDateTime::currentDateTime();
  TAnalyzeResultList Results;
  // The thread is handed pointers to FBitrateList and Results; both stay alive here until
  // W->wait() below has returned.
  auto Wait = std::make_unique<TMP3AnalyzeWaitThread>(Paths, &FBitrateList, &Results, TAnalyserSettings::FromGlobal());

  // QPointer turns null if the dialog is destroyed, so the callbacks below check it before use.
  QPointer<TSmallProgressForm> Progress = new TSmallProgressForm(window());
  Progress->SetParams(0, int(Paths.size()), {}, MPEGA(30));
  Progress->ActivateFilename(false);
  TMP3AnalyzeWaitThread *W = Wait.get();
  // Cancel stops the thread and marks the scan aborted, which keeps the old contents of FRows.
  connect(Progress, &TSmallProgressForm::CancelClicked, this, [this, W] {
    W->TerminateThread();
    FScanAborted = true;
  });
  // Progress shows the bar at Iterator + 1 of IteratorMax + 1. Example: Iterator 0 and IteratorMax
  // 10 give a bar at 1 of 11 and the text filled with "1" and "10".
  W->ThreadMethod = [Progress, W] {
    if (!Progress)
      return;
    const int N = W->IteratorMax();
    Progress->SetParams(W->Iterator() + 1, N + 1, {},
                        Fmt(MPEGA(29), {QString::number(W->Iterator() + 1), QString::number(N)}));
    Progress->SetFilename(W->ActiveFilename());
  };
  // When the thread ends, the end time is taken and the dialog accepted, which ends its exec loop.
  connect(W, &QThread::finished, this, [this, Progress] {
    FEndTime = QDateTime::currentDateTime();
    if (Progress)
      Progress->done(QDialog::Accepted);
  });
  W->start();
  // Blocks in the dialog's own event loop until the thread finishes or the user cancels.
  Progress->exec();
  // Waits for the thread to stop in both cases, so Results and the thread object are no longer
  // used when they go out of scope.
  W->wait();
  if (Progress)
    Progress->close();

  if (!FScanAborted) {
    // Results are taken by position, so they must come in the order of Paths; only the shorter of
    // the two lengths is copied.
    for (size_t I = 0; I < FRows.size() && I < Results.size(); ++I) {
      FRows[I] = Results[I]->Item;
      if (FRows[I].HasFLACError) {
        // Empty FLAC texts become "<Undefined>" so the FLAC panel never shows blank fields for a
        // failed file.
        if (FRows[I].FLACError.isEmpty())
          FRows[I].FLACError = QStringLiteral("<Undefined>");
        if (FRows[I].FLACState.isEmpty())
          FRows[I].FLACState = QStringLiteral("<Undefined>");
      }
    }
  }
  bool AnyBad = false;
  for (int I = 0; I < FileCount(); ++I) {
    RefreshRow(I);
    // Any row not rated good, including unscanned rows after a cancel, recommends Fix errors.
    AnyBad = AnyBad || FRows[size_t(I)].Quality != TQualityRating::qrGood;
  }
  SetRecommended(FFixErrorsAction, AnyBad);
  // Makes the first row current when none is, so the details show something after a scan.
  if (FileCount() > 0 && !FFileList->currentItem())
    SelectRow(0);
  UpdateDetails();
}

// 0 stands for good and 1 for every other rating, including not scanned, in row order.
void TMPEGAnalyzeForm::GetResultAsList(std::vector<int> &AResultList) const {
  AResultList.clear();
  for (const TMPEGNode &N : FRows)
    AResultList.push_back(N.Quality == TQualityRating::qrGood ? 0 : 1);
}

void TMPEGAnalyzeForm::ShowFLACWarning() {
  // Warns only when a FLAC file was offered and no FLAC tester is set.
  if (FFLACInvolved && !TAnalyserSettings::FromGlobal().HasFLACTester())
    Dialogs().Error(this, MPEGA(36));
}

// Returns false only when no file was accepted; a cancelled scan still returns true but the window
// is not shown.
bool TMPEGAnalyzeForm::RunAnalyseCommand(const QStringList &AFiles, QWidget *AParent) {
  TMPEGAnalyzeForm Form(AParent);
  for (const QString &F : AFiles)
    Form.AddFileCallback(F);
  if (Form.FileCount() == 0) {
    Form.ShowFLACWarning();
    Dialogs().Information(AParent, Misc(9));
    return false;
  }
  Form.ScanFiles();
  if (!Form.ScanAborted()) {
    Form.ShowFLACWarning();
    Form.exec();
  }
  return true;
}

// The list is split on runs of CR and LF with empty parts dropped; the return value is
// qrNotScanned whatever the scan found.
TQualityRating TMPEGAnalyzeForm::AnalyseFiles(const QString &AFileList, QWidget *AParent) {
  TMPEGAnalyzeForm Form(AParent);
  for (const QString &F : AFileList.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
    Form.AddFileCallback(F);
  Form.ScanFiles();
  Form.exec();
  return TQualityRating::qrNotScanned;
}

// Shows no result window, though ScanFiles still runs its progress dialog; AResultList is empty
// when no file was accepted.
void TMPEGAnalyzeForm::AnalyseFilesSilent(const QString &AFileList, std::vector<int> &AResultList, QWidget *AParent) {
  TMPEGAnalyzeForm Form(AParent);
  for (const QString &F : AFileList.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
    Form.AddFileCallback(F);
  AResultList.clear();
  if (Form.FileCount() == 0)
    return;
  Form.ScanFiles();
  Form.GetResultAsList(AResultList);
}

// ---------------------------------------------------------------------------------------------
int TMPEGAnalyzeForm::CurrentRow() const {
  QTreeWidgetItem *Item = FFileList->currentItem();
  // -1 when no row is current.
  return Item ? FFileList->indexOfTopLevelItem(Item) : -1;
}

QList<int> TMPEGAnalyzeForm::SelectedRows() const {
  QList<int> Rows;
  for (QTreeWidgetItem *Item : FFileList->selectedItems())
    Rows.append(FFileList->indexOfTopLevelItem(Item));
  // Sorted ascending; DeleteFiles relies on this to erase from the highest index down.
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

void TMPEGAnalyzeForm::SelectRow(int AIndex) {
  // An out-of-range index is ignored; the row is added to the selection without clearing other
  // selected rows.
  if (QTreeWidgetItem *Item = FFileList->topLevelItem(AIndex)) {
    FFileList->setCurrentItem(Item);
    Item->setSelected(true);
  }
}

void TMPEGAnalyzeForm::SetMPEGTasksEnabled(bool AEnabled) {
  // Fix errors and Apply quality are set elsewhere and are not touched here.
  for (QAction *A : {FRemoveLeadingBytesAction, FRemoveTrailingBytesAction, FDropDamagedFramesAction,
                     FCorrectVBRHeaderAction, FRemoveFileAction, FRemovePicturesAction, FRemoveAPEv2Action})
    SetRecommended(A, AEnabled);
}

// A missing property reads as an invalid QVariant, which converts to false, so actions start out
// not recommended.
bool TMPEGAnalyzeForm::IsRecommended(const QAction *AAction) { return AAction->property("Recommended").toBool(); }

void TMPEGAnalyzeForm::SetNotAvailable(QAction *AAction, const QString &AWhy) {
  // SetRecommended only checks that "Available" exists, not its value, so once set the action is
  // never enabled again by it.
  AAction->setProperty("Available", false);
  AAction->setEnabled(false);
  AAction->setToolTip(AWhy);
}

void TMPEGAnalyzeForm::SetRecommended(QAction *AAction, bool AValue) {
  AAction->setProperty("Recommended", AValue);
  // Recommendation drives the enabled state only for actions never marked unavailable.
  if (!AAction->property("Available").isValid())
    AAction->setEnabled(AValue);
  // The tasks panel shows or hides the button even when the enabled state stays as it was.
  Q_EMIT AAction->changed();
}

void TMPEGAnalyzeForm::ShowProperties() {
  const int Index = CurrentRow();
  // Opens properties only for a valid current row.
  if (Index >= 0 && Index < FileCount())
    TFilePropertiesForm::DisplayProperties(FRows[size_t(Index)].Filename, false, this);
}

void TMPEGAnalyzeForm::UpdateDetails() {
  const int Index = CurrentRow();
  FPropertiesAction->setEnabled(Index >= 0 && Index < FileCount());
  // Without a valid row, or for an unscanned file below, the labels, chart and report keep
  // whatever they showed before.
  if (Index < 0 || Index >= FileCount()) {
    FSaveReportAction->setEnabled(false);
    return;
  }
  const TMPEGNode &N = FRows[size_t(Index)];
  if (N.Quality == TQualityRating::qrNotScanned) {
    FSaveReportAction->setEnabled(false);
    return;
  }
  FFileNameLabel->setText(N.Filename);
  // The MPEGA index is the rating's enum value plus one, so the text depends on the order of
  // TQualityRating.
  FQualityLabel->setText(MPEGA(int(N.Quality) + 1));
  // A file without a single MPEG frame has no sync errors or bitrate worth a line; it says what
  // the details say.
  const bool NoFrames = N.NullFile && !TPMKClassHelper::IsFLACFile(N.Filename);
  // FLAC files are excluded, because they carry no MPEG frames by nature.
  FSyncLabel->setText(NoFrames ? (TM() ? TM()->GetString(QStringLiteral("MP3AXSL"), 87) : QString())
                               : Fmt(MPEGA(25), {QString::number(N.SyncErrors)}));
  // A broken Xing header or a CBR file with VBR data takes precedence over the plain VBR text,
  // which takes precedence over the third text.
  FXingLabel->setText(N.BrokenXINGHeader || N.CBRButVBR ? MPEGA(26) : N.VBRFile ? MPEGA(27) : MPEGA(28));
  FXingLabel->setVisible(!NoFrames);
  // The icon is drawn onto a pixmap filled with the panel colour, so its transparent corners show
  // that colour.
  QPixmap Icon(16, 16);
  Icon.fill(FTasksPanel->palette().color(QPalette::Window));
  QPainter(&Icon).drawPixmap(0, 0, QualityIcon(N.Quality).pixmap(16, 16));
  FSummaryIcon->setPixmap(Icon);

  if (TPMKClassHelper::IsFLACFile(N.Filename)) {
    FPages->hide();
    FFLACPanel->show();
    FFLACSummaryLabel->setText(N.HasFLACError ? MPEGA(35) : MPEGA(34));
    for (QLabel *L : {FFLACErrorMessageLabel, FFLACErrorMessage, FFLACDecoderStateLabel, FFLACDecoderState})
      L->setVisible(N.HasFLACError);
    FFLACErrorMessage->setText(N.FLACError);
    FFLACDecoderState->setText(N.FLACState);
    FFLACID3v2Label->setVisible(N.FLACHasID3v2);
    // FLAC files get no MPEG repair tasks; the tasks panel is hidden in any case.
    SetMPEGTasksEnabled(false);
    SetRecommended(FApplyQualityAction, true);
    FTasksPanel->hide();
    FSaveReportAction->setEnabled(true);
    return;
  }
  FFLACPanel->hide();
  FPages->show();
  FTasksPanel->show();
  SetRecommended(FRemoveAPEv2Action, N.BadAPE || N.BadLyrics3);
  FSaveReportAction->setEnabled(true);
  // Header correction is recommended for any of these length or VBR mismatches, but not for a file
  // without frames.
  const bool CorrectVBR =
      !NoFrames && (N.CBRButVBR || N.BrokenXINGHeader || N.IsVBRButNotDetected || N.VBRCountMismatch || N.Truncated);
  const TMPEGRepairSet Needed = TMPEGRepair::Needed(N);
  SetRecommended(FRemoveTrailingBytesAction, !NoFrames && Needed.TrailingJunk);
  SetRecommended(FDropDamagedFramesAction, !NoFrames && Needed.DamagedFrames);
  SetRecommended(FCorrectVBRHeaderAction, CorrectVBR);
  SetRecommended(FRemoveFileAction, N.NullFile);
  // Removing leading bytes is held back when header correction is recommended, for files without
  // frames, and while nothing is selected.
  SetRecommended(FRemoveLeadingBytesAction,
                 N.IllegalStartData && !N.NullFile && !CorrectVBR && !FFileList->selectedItems().isEmpty());
  SetRecommended(FRemovePicturesAction, N.BadAPICTags);
  SetRecommended(FApplyQualityAction, true);
  // Chart and report are rebuilt on every call, so each selection change writes a new temporary
  // report file.
  UpdateChart(N);
  ShowReport(N);
}

// Example: AMax 37 with AMaxTicks 5 gives Raw 7.4 and Power 1; 1, 2 and 5 fall short, so Step is
// 10, Top 40, and 5 ticks. AMax 3 with AMaxTicks 10 gives a step of 0.5, raised to 1, so Top 3
// with 4 ticks. The result holds top, step and tick count.
TMPEGAnalyzeForm::TAxisScale TMPEGAnalyzeForm::RoundAxis(double AMax, int AMaxTicks) {
  // Steps of 1, 2 or 5 times a power of ten, as few as fit under AMaxTicks intervals.
  if (AMax <= 0)
    return {1, 1, 2};
  const double Raw = AMax / std::max(1, AMaxTicks);
  const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
  double Step = Power;
  for (const double F : {1.0, 2.0, 5.0, 10.0})
    if (F * Power >= Raw) {
      Step = F * Power;
      break;
    }
  Step = std::max(1.0, Step);
  const double Top = std::ceil(AMax / Step) * Step;
  return {Top, Step, int(std::llround(Top / Step)) + 1};
}

void TMPEGAnalyzeForm::UpdateChart(const TMPEGNode &ANode) {
  // A BRCIndex of -1 or past the end of FBitrateList yields a chart with no bars.
  const bool HasHistogram = ANode.BRCIndex >= 0 && size_t(ANode.BRCIndex) < FBitrateList.size();
  if (HasHistogram && FBitrateList[size_t(ANode.BRCIndex)]->NumberList.size() == 1) {
    FSingleBitrateLabel->setText(
        Fmt(MPEGA(39), {QString::number(FBitrateList[size_t(ANode.BRCIndex)]->NumberList.front()->Number)}));
    FSingleBitrateLabel->show();
    FChartView->hide();
    return;
  }
  FSingleBitrateLabel->hide();
  FChartView->show();
  // A new chart is built every time; the series and axes are created with the chart as parent.
  auto *Chart = new QChart;
  Chart->setTitle(Fmt(MPEGA(9), {QString::number(ANode.Bitrate)}));
  auto *Series = new QBarSeries(Chart);
  Series->setLabelsVisible(true);
  // "@value" is the place QBarSeries fills with each bar's value.
  Series->setLabelsFormat(Fmt(MPEGA(17), {QStringLiteral("@value")}));
  int Max = 0;
  if (HasHistogram)
    for (const auto &Bar : FBitrateList[size_t(ANode.BRCIndex)]->NumberList) {
      // Each bitrate is its own bar set, so the legend lists every bitrate with its frame count
      // under the single "kbps" category.
      auto *Set = new QBarSet(Fmt(MPEGA(15), {QString::number(Bar->Number), QString::number(Bar->Count)}));
      *Set << Bar->Count;
      Series->append(Set);
      Max = std::max(Max, Bar->Count);
    }
  Chart->addSeries(Series);
  auto *X = new QBarCategoryAxis(Chart);
  X->append(QStringLiteral("kbps"));
  auto *Y = new QValueAxis(Chart);
  const TAxisScale Scale = RoundAxis(Max);
  Y->setRange(0, Scale.Max);
  Y->setTickCount(Scale.Ticks);
  Y->setLabelFormat(QStringLiteral("%d"));
  Chart->addAxis(X, Qt::AlignBottom);
  Chart->addAxis(Y, Qt::AlignLeft);
  Series->attachAxis(X);
  Series->attachAxis(Y);
  Chart->legend()->setAlignment(Qt::AlignRight);
  // The previous chart is fetched before setChart replaces it, so it can be deleted afterwards.
  QChart *Old = FChartView->chart();
  FChartView->setChart(Chart);
  delete Old; // the view does not own a replaced chart
}

// A new GUID per call keeps each report name unique; the system temp folder is used when the
// global one is missing or empty.
QString TMPEGAnalyzeForm::TempReportName() const {
  QString Temp;
  if (TSWGlobal *G = TSWGlobal::Instance())
    Temp = G->GetTempPath();
  if (Temp.isEmpty())
    Temp = QDir::tempPath();
  return TPMKClassHelper::IncludeTrailingPathDelimiter(Temp) + QStringLiteral("mp3a_") +
         TPMKClassHelper::GetNewGUID() + QStringLiteral(".html");
}

// An empty name from the producer counts as failure, and the browser keeps its previous page.
void TMPEGAnalyzeForm::ShowReport(const TMPEGNode &ANode) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString Name = TMPEGReportProducer().CreateReport(ANode.Report, TempReportName());
  QApplication::restoreOverrideCursor();
  if (!Name.isEmpty())
    FBrowser->setSource(QUrl::fromLocalFile(Name));
}

// ---------------------------------------------------------------------------------------------
void TMPEGAnalyzeForm::SaveReport() {
  const int Index = CurrentRow();
  // An out-of-range index past the end is not checked here; a negative one returns early.
  if (Index < 0 || FRows[size_t(Index)].Quality == TQualityRating::qrNotScanned)
    return;
  const TMPEGNode &N = FRows[size_t(Index)];
  const QString Target = Dialogs().SaveFile(this, QStringLiteral("Save MP3 Analyzer Report"),
                                            TPMKClassHelper::ChangeFileExt(N.Filename, QStringLiteral(".html")),
                                            QStringLiteral("All files (*.html)"));
  if (Target.isEmpty())
    return;
  const TMPEGReportProducer Producer;
  // FLAC reports are built from the whole node, MPEG reports from the node's stored Report.
  const QString Written = TPMKClassHelper::IsFLACFile(N.Filename) ? Producer.CreateFLACReport(N, Target)
                                                                 : Producer.CreateReport(N.Report, Target);
  // The producer returns an empty string on failure; the message is MPEGA text 12 followed by the
  // target path.
  if (Written.isEmpty())
    Dialogs().Error(this, MPEGA(12) + Target);
}

void TMPEGAnalyzeForm::SaveAllReports() {
  const QString Folder = Dialogs().Folder(this, FSaveAllReportsAction->text());
  if (Folder.isEmpty())
    return;
  const TMPEGReportProducer Producer;
  // Unscanned files are skipped, and each failed write gets its own message box.
  for (const TMPEGNode &N : FRows) {
    if (N.Quality == TQualityRating::qrNotScanned)
      continue;
    const QString Target = ReportFileName(Folder, N.Filename);
    const QString Written = TPMKClassHelper::IsFLACFile(N.Filename) ? Producer.CreateFLACReport(N, Target)
                                                                   : Producer.CreateReport(N.Report, Target);
    if (Written.isEmpty())
      Dialogs().Error(this, MPEGA(12) + Target);
  }
}

void TMPEGAnalyzeForm::SaveBadFiles() {
  const QString Target = Dialogs().SaveFile(this, FSaveBadFilesAction->text(), {}, QStringLiteral("Textfiles (*.txt)"));
  if (Target.isEmpty())
    return;
  QString Text;
  for (const TMPEGNode &N : FRows)
    if (N.Quality == TQualityRating::qrBad)
      Text += N.Filename + QLatin1Char('\n');
  QSaveFile File(Target);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any old target as it was.
  if (!File.open(QIODevice::WriteOnly) || File.write(Text.toUtf8()) < 0 || !File.commit())
    Dialogs().Error(this, MPEGA(12) + Target);
}

void TMPEGAnalyzeForm::DeleteFiles() {
  const QList<int> Rows = SelectedRows();
  // Nothing happens without a selection or when the user declines.
  if (Rows.isEmpty() || !Dialogs().Confirm(this, MPEGA(16)))
    return;
  // Into the desktop's trash, from where the user can bring a file back; a file that cannot go
  // there stays where it is, in the list, and the user is told.
  QStringList Kept;
  // Walking the sorted rows from the highest index down keeps the lower indices valid while rows
  // are erased.
  for (auto It = Rows.crbegin(); It != Rows.crend(); ++It) {
    const QString Name = FRows[size_t(*It)].Filename;
    if (!QFile::moveToTrash(Name)) {
      // Prepending while walking backwards keeps the kept names in list order.
      Kept.prepend(Name);
      continue;
    }
    // Node and tree item are removed together so the index pairing between FRows and the tree
    // holds.
    FRows.erase(FRows.begin() + *It);
    delete FFileList->takeTopLevelItem(*It);
    FNeedsRefresh = true;
  }
  if (!Kept.isEmpty())
    Dialogs().Error(this, MPEGA(40) + QLatin1Char('\n') + Kept.join(QLatin1Char('\n')));
  UpdateDetails();
}

bool TMPEGAnalyzeForm::CreateBackups() const { return FBackupCheckBox->isChecked(); }

void TMPEGAnalyzeForm::SetCreateBackups(bool AValue) { FBackupCheckBox->setChecked(AValue); }

void TMPEGAnalyzeForm::RepairFiles(const TMPEGRepairSet &ARepairs, bool AOnlyNeeded) {
  // Fix errors takes every file of the list; a single repair the selected ones.
  QList<int> Rows = SelectedRows();
  if (AOnlyNeeded) {
    Rows.clear();
    for (int I = 0; I < FileCount(); ++I)
      Rows.append(I);
  } else if (Rows.isEmpty() && CurrentRow() >= 0) {
    Rows.append(CurrentRow());
  }
  const TAnalyserSettings Settings = TAnalyserSettings::FromGlobal();
  // One checker, built from the settings' verdicts, serves every re-analysis in this run.
  TMPEGCheckerObject Checker(Settings.Verdicts);
  QStringList Report, Failures;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const int Index : Rows) {
    TMPEGNode &N = FRows[size_t(Index)];
    // Unscanned files and anything not analysable as MPEG, FLAC included, are skipped without a
    // report line.
    if (N.Quality == TQualityRating::qrNotScanned || Settings.Analysable(N.Filename) != TAnalysable::anMPEG)
      continue;
    const TMPEGRepairSet Wanted = AOnlyNeeded ? TMPEGRepair::Needed(N) : ARepairs;
    const QString Name = QFileInfo(N.Filename).fileName();
    // Fix errors stays silent about files that need nothing; a single repair reports them.
    if (!Wanted.Any()) {
      if (!AOnlyNeeded)
        Report.append(Name + QStringLiteral(": nothing to repair"));
      continue;
    }
    const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(N.Filename, Wanted, CreateBackups());
    if (!R.Ok) {
      // A failed repair goes to the failure list and the row is not analysed again.
      Failures.append(Name + QStringLiteral(": not repaired (") + R.Error + QStringLiteral("); the file is unchanged"));
      continue;
    }
    // The repair may find nothing to do even when it was asked to.
    if (R.Done.isEmpty()) {
      Report.append(Name + QStringLiteral(": nothing to repair"));
      continue;
    }
    // The repaired file is analysed again; its row shows the new verdict.
    QString Verdict;
    // If analysis throws, the node keeps its old data, the report line has no "Now:" part, and the
    // row is still repainted.
    try {
      auto Item = TMP3AnalyzeThread::AnalyseFile(Checker, N.Filename, Settings, FBitrateList);
      N = Item->Item;
      Verdict = N.Verdict;
    } catch (const std::exception &E) {
      Failures.append(Name + QStringLiteral(": repaired, but not analysed again (") + QString::fromLocal8Bit(E.what()) +
                      QLatin1Char(')'));
    }
    // Example line: "a.mp3: first step; second step; backup a.bak. Now: verdict".
    QString Line = Name + QStringLiteral(": ") + R.Done.join(QStringLiteral("; "));
    if (!R.BackupName.isEmpty())
      Line += QStringLiteral("; backup ") + QFileInfo(R.BackupName).fileName();
    if (!Verdict.isEmpty())
      Line += QStringLiteral(". Now: ") + Verdict;
    Report.append(Line);
    RefreshRow(Index);
    FNeedsRefresh = true;
  }
  QApplication::restoreOverrideCursor();
  bool AnyBad = false;
  // Recomputed over every row, since repairs may have changed ratings.
  for (const TMPEGNode &N : FRows)
    AnyBad = AnyBad || N.Quality != TQualityRating::qrGood;
  SetRecommended(FFixErrorsAction, AnyBad);
  UpdateDetails();
  // Failures come first and the rest of the report follows in one error box; without failures the
  // report is shown as information.
  if (!Failures.isEmpty())
    Dialogs().Error(this, (Failures + Report).join(QLatin1Char('\n')));
  else if (!Report.isEmpty())
    Dialogs().Information(this, Report.join(QLatin1Char('\n')));
}

// isHidden reflects an explicit hide even while the window itself is not shown, so the toggle
// works in both states.
void TMPEGAnalyzeForm::ToggleSidebar() { FDetailsPane->setVisible(FDetailsPane->isHidden()); }
