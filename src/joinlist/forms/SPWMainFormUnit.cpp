#include "SPWMainFormUnit.h"

#include "MPEGAnalyserThreadUnit.h"
#include "SWApplicationUnit.h"

#include "AACSettingsFormUnit.h"
#include "AddFolderFormUnit.h"
#include "EncodeThreadUnit.h"
#include "FLACSettingsFormUnit.h"
#include "JoinListModelUnit.h"
#include "MP3SettingsFormUnit.h"
#include "MPCSettingsFormUnit.h"
#include "OggSettingsFormUnit.h"
#include "OptionsFormUnit.h"
#include "PMKClassHelperUnit.h"
#include "PMKSpinEditXPUnit.h"
#include "RecursiveScanUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "ToolFileListUnit.h"
#include "UIBaseFormUnit.h"
#include "WAVPackSettingsFormUnit.h"
#include "WMASettingsFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TSWGlobal *Global() { return TSWGlobal::Instance(); }

QString Misc(int AIndex) { return Global() ? Global()->TM().MiscString(AIndex) : QString(); }

QIcon ThemeIcon(const char *AName, QStyle::StandardPixmap AFallback, const QWidget *AWidget) {
  return QIcon::fromTheme(QLatin1String(AName), AWidget->style()->standardIcon(AFallback));
}

// Restores the normal cursor when it goes out of scope, whatever happens in between.
class TBusyCursor {
public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor &) = delete;
  TBusyCursor &operator=(const TBusyCursor &) = delete;
};

} // namespace

TSPWMainForm::THooks &TSPWMainForm::Hooks() {
  static THooks Instance = [] {
    THooks H;
    H.GetOpenFileNames = [](QWidget *AParent, const QString &AFilter) {
      return QFileDialog::getOpenFileNames(AParent, QString(), QString(), AFilter, nullptr,
                                           QFileDialog::ReadOnly | QFileDialog::HideNameFilterDetails);
    };
    H.GetSaveFileName = [](QWidget *AParent, const QString &AFileName, const QString &AFilter,
                           const QString &ADefaultExt) {
      QFileDialog Dialog(AParent, QString(), QString(), AFilter);
      Dialog.setAcceptMode(QFileDialog::AcceptSave);
      Dialog.setDefaultSuffix(ADefaultExt.mid(1));
      Dialog.selectFile(AFileName);
      return Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty() ? Dialog.selectedFiles().first()
                                                                                     : QString();
    };
    H.AddFolder = [](QWidget *AParent, QStringList &AFiles) { return TAddFolderForm::AddFolder(AFiles, AParent); };
    return H;
  }();
  return Instance;
}

TSPWMainForm::TSPWMainForm(QWidget *AParent)
    : QMainWindow(AParent), FHooks(Hooks()), FFileList(std::make_unique<TToolFileList>()) {
  setObjectName(QStringLiteral("SPWMainForm"));
  setWindowTitle(QStringLiteral("Splicewell"));
  setAcceptDrops(false);
  CreateActions();
  CreateControls();
  // The audio library needs no start-up here: decoders are opened per file.
  FBASSInited = true;
  TUIFormHelper::Translate(this);
  // Buttons and the toolbar show the whole caption, ellipsis included.
  for (QAction *A : findChildren<QAction *>())
    A->setIconText(A->text());
  // The side panel is never narrower than its longest caption.
  RSBPanel->setMinimumWidth(std::max(200, CapitalizeCheckBox->sizeHint().width() + 24));
  ReadSettings();
  FFitFileNameColumn = !LoadColumnLayout();
  FNoFilesCaption = Misc(11);
  FNoFilesDesc = Misc(12);
  VST->SetEmptyTexts(FNoFilesCaption, FNoFilesDesc);
  TrackPMKSpinEditXP->Clear();
  YearPMKSpinEditXP->Clear();
  UpdateOutputFormat();
  UpdateListSummary();
  UpdateActions();
  resize(1120, 700);
  TUIFormHelper::SetFormDimensions(this);
}

void TSPWMainForm::CreateActions() {
  auto Make = [this](const char *AName, const char *ACaption, const QIcon &AIcon = {}) {
    auto *A = new QAction(AIcon, QLatin1String(ACaption), this);
    A->setObjectName(QLatin1String(AName));
    return A;
  };
  AddFilesAction = Make("AddFilesAction", "Add Files...", ThemeIcon("document-open", QStyle::SP_FileIcon, this));
  AddFoldersAction = Make("AddFoldersAction", "Add Folders...", ThemeIcon("folder-open", QStyle::SP_DirOpenIcon, this));
  RemoveAction = Make("RemoveAction", "Remove", ThemeIcon("list-remove", QStyle::SP_DialogDiscardButton, this));
  AnalyseAction = Make("AnalyseAction", "Analyse", ThemeIcon("system-search", QStyle::SP_FileDialogContentsView, this));
  PropertiesAction =
      Make("PropertiesAction", "Properties...", ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView, this));
  OptionsAction = Make("OptionsAction", "Options...", ThemeIcon("preferences-system", QStyle::SP_FileDialogDetailedView, this));
  WebsiteAction = Make("WebsiteAction", "Website", ThemeIcon("internet-web-browser", QStyle::SP_DriveNetIcon, this));
  JoinAction = Make("JoinAction", "Join files...", ThemeIcon("media-record", QStyle::SP_MediaPlay, this));
  EncoderOptionsAction = Make("EncoderOptionsAction", "Encoder options...");
  ChangeAction = Make("ChangeAction", "Change...");
  SelectAllAction = Make("SelectAllAction", "Select all");
  ClearSelectionAction = Make("ClearSelectionAction", "Clear selection");
  MoveUpAction = Make("MoveUpAction", "Move up", style()->standardIcon(QStyle::SP_ArrowUp));
  MoveDownAction = Make("MoveDownAction", "Move down", style()->standardIcon(QStyle::SP_ArrowDown));
  StopThreadAction = Make("StopThreadAction", "Cancel");
  MinimizeAction = Make("MinimizeAction", "Minimize");
  HelpItem = Make("HelpItem", "Help", ThemeIcon("help-contents", QStyle::SP_DialogHelpButton, this));

  AddFilesAction->setShortcut(QKeySequence::Open);
  SelectAllAction->setShortcut(QKeySequence::SelectAll);
  SelectAllAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  MoveUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  MoveDownAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  // Ctrl+, everywhere, plus the desktop's own key for preferences where it has another one.
  QList<QKeySequence> OptionsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
  for (const QKeySequence &K : QKeySequence::keyBindings(QKeySequence::Preferences))
    if (!OptionsKeys.contains(K))
      OptionsKeys.append(K);
  OptionsAction->setShortcuts(OptionsKeys);
  // There is no menu bar: every command of the toolbar has a key of its own.
  AddFoldersAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  JoinAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  PropertiesAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
  AnalyseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));

  connect(AddFilesAction, &QAction::triggered, this, &TSPWMainForm::AddFilesActionExecute);
  connect(AddFoldersAction, &QAction::triggered, this, &TSPWMainForm::AddFoldersActionExecute);
  connect(RemoveAction, &QAction::triggered, this, &TSPWMainForm::RemoveActionExecute);
  connect(AnalyseAction, &QAction::triggered, this, &TSPWMainForm::AnalyseActionExecute);
  connect(PropertiesAction, &QAction::triggered, this, &TSPWMainForm::PropertiesActionExecute);
  connect(OptionsAction, &QAction::triggered, this, &TSPWMainForm::OptionsActionExecute);
  connect(WebsiteAction, &QAction::triggered, this, &TSPWMainForm::WebsiteActionExecute);
  connect(JoinAction, &QAction::triggered, this, &TSPWMainForm::JoinActionExecute);
  connect(EncoderOptionsAction, &QAction::triggered, this, &TSPWMainForm::EncoderOptionsActionExecute);
  connect(SelectAllAction, &QAction::triggered, this, &TSPWMainForm::SelectAllActionExecute);
  connect(ClearSelectionAction, &QAction::triggered, this, &TSPWMainForm::ClearSelectionActionExecute);
  connect(MoveUpAction, &QAction::triggered, this, &TSPWMainForm::MoveUpActionExecute);
  connect(MoveDownAction, &QAction::triggered, this, &TSPWMainForm::MoveDownActionExecute);
  connect(StopThreadAction, &QAction::triggered, this, &TSPWMainForm::StopThreadActionExecute);
  connect(MinimizeAction, &QAction::triggered, this, &TSPWMainForm::MinimizeActionExecute);
}

void TSPWMainForm::CreateControls() {
  auto *Bar = new QToolBar(this);
  Bar->setObjectName(QStringLiteral("MainToolBar"));
  Bar->setMovable(false);
  Bar->setFloatable(false);
  Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Bar->setIconSize(QSize(20, 20));
  Bar->addAction(AddFoldersAction);
  Bar->addAction(AddFilesAction);
  Bar->addSeparator();
  Bar->addAction(RemoveAction);
  Bar->addSeparator();
  Bar->addAction(AnalyseAction);
  Bar->addSeparator();
  Bar->addAction(PropertiesAction);
  Bar->addSeparator();
  Bar->addAction(OptionsAction);
  auto *Spacer = new QWidget(Bar);
  Spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Bar->addWidget(Spacer);
  Bar->addAction(WebsiteAction);
  Bar->addAction(HelpItem);
  addToolBar(Qt::TopToolBarArea, Bar);

  auto *Central = new QWidget(this);
  auto *Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(TUIFormHelper::CreateHeaderBand(Central));
  HeaderInfoLabel = Central->findChild<QLabel *>(QStringLiteral("HeaderInfoLabel"));

  auto *Body = new QWidget(Central);
  auto *BodyLayout = new QVBoxLayout(Body);
  BodyLayout->setContentsMargins(10, 10, 10, 10);
  FSplitter = new QSplitter(Qt::Horizontal, Body);
  FSplitter->setObjectName(QStringLiteral("MainSplitter"));
  FSplitter->setChildrenCollapsible(false);

  auto *Left = new QWidget(FSplitter);
  auto *LeftLayout = new QVBoxLayout(Left);
  LeftLayout->setContentsMargins(0, 0, 4, 0);
  LeftLayout->setSpacing(10);
  auto *Tracks = new QGroupBox(QStringLiteral("Selected tracks"), Left);
  Tracks->setObjectName(QStringLiteral("TracksPanel"));
  auto *TracksLayout = new QVBoxLayout(Tracks);
  VST = new TPMKDragVirtualStringTree(Tracks);
  VST->setObjectName(QStringLiteral("VST"));
  Model = new TJoinListModel(VST);
  VST->SetJoinModel(Model);
  VST->SetDropListener(this);
  VST->setMinimumSize(420, 200);
  TracksLayout->addWidget(VST);
  LeftLayout->addWidget(Tracks, 1);
  LeftLayout->addWidget(CreateOutputPanel(Left));
  FSplitter->addWidget(Left);
  FSplitter->addWidget(CreateTagPanel(FSplitter));
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 0);
  BodyLayout->addWidget(FSplitter);
  Layout->addWidget(Body, 1);
  setCentralWidget(Central);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("VSTPopupMenu"));
  PopupMenu->addAction(AddFoldersAction);
  PopupMenu->addAction(AddFilesAction);
  PopupMenu->addSeparator();
  PopupMenu->addAction(SelectAllAction);
  PopupMenu->addAction(ClearSelectionAction);
  PopupMenu->addSeparator();
  PopupMenu->addAction(MoveUpAction);
  PopupMenu->addAction(MoveDownAction);
  PopupMenu->addSeparator();
  PopupMenu->addAction(RemoveAction);
  PopupMenu->addSeparator();
  PopupMenu->addAction(AnalyseAction);
  PopupMenu->addSeparator();
  PopupMenu->addAction(PropertiesAction);
  connect(PopupMenu, &QMenu::aboutToShow, this, &TSPWMainForm::UpdateActions);
  connect(VST, &TPMKDragVirtualStringTree::ContextMenuWanted, this, [this](const QPoint &APos) {
    UpdateActions();
    PopupMenu->popup(APos);
  });
  VST->addAction(SelectAllAction);
  VST->addAction(MoveUpAction);
  VST->addAction(MoveDownAction);
  connect(VST, &TPMKDragVirtualStringTree::DeleteKeyReleased, this, &TSPWMainForm::RemoveActionExecute);
  connect(VST, &TPMKDragVirtualStringTree::MoveKeyPressed, this, [this](int ADirection) {
    UpdateActions();
    QAction *Move = ADirection < 0 ? MoveUpAction : MoveDownAction;
    if (Move->isEnabled())
      Move->trigger();
  });
  connect(VST, &TPMKDragVirtualStringTree::SelectionChanged, this, [this] {
    UpdateActions();
    UpdateListSummary();
  });
  connect(Model, &TJoinListModel::RowsMovedByUser, this, &TSPWMainForm::UpdateActions);
  connect(VST, &QAbstractItemView::doubleClicked, this, [this] {
    if (PropertiesAction->isEnabled())
      PropertiesActionExecute();
  });
}

QWidget *TSPWMainForm::CreateOutputPanel(QWidget *AParent) {
  auto *Panel = new QGroupBox(QStringLiteral("Output Options"), AParent);
  Panel->setObjectName(QStringLiteral("OutputPanel"));
  auto *Grid = new QGridLayout(Panel);
  Grid->setHorizontalSpacing(10);
  Grid->setVerticalSpacing(6);
  auto *FormatLabel = new QLabel(QStringLiteral("Output format:"), Panel);
  FormatLabel->setObjectName(QStringLiteral("OutputFormatLabel"));
  EncodeToComboBox = new QComboBox(Panel);
  EncodeToComboBox->setObjectName(QStringLiteral("EncodeToComboBox"));
  EncodeToComboBox->addItems({QStringLiteral("AAC"), QStringLiteral("FLAC"), QStringLiteral("M4A"),
                              QStringLiteral("MP3"), QStringLiteral("MP4"), QStringLiteral("MPC"),
                              QStringLiteral("Ogg Vorbis"), QStringLiteral("Wave"), QStringLiteral("WAVPack"),
                              QStringLiteral("WMA")});
  EncodeToComboBox->setMinimumContentsLength(12);
  FormatLabel->setBuddy(EncodeToComboBox);
  auto *OptionsButton = new QToolButton(Panel);
  OptionsButton->setObjectName(QStringLiteral("EncoderOptionsButton"));
  OptionsButton->setDefaultAction(EncoderOptionsAction);
  OptionsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  OptionsButton->setMinimumHeight(EncodeToComboBox->sizeHint().height());
  ActiveEncoderSettingsLabel = new QLabel(Panel);
  ActiveEncoderSettingsLabel->setObjectName(QStringLiteral("ActiveEncoderSettingsLabel"));
  ActiveEncoderSettingsLabel->setWordWrap(true);
  ActiveEncoderSettingsLabel->setMinimumWidth(200);
  QPalette Dim = ActiveEncoderSettingsLabel->palette();
  Dim.setColor(QPalette::WindowText, QColor(90, 90, 90));
  ActiveEncoderSettingsLabel->setPalette(Dim);
  PostAnalyseCheckBox = new QCheckBox(QStringLiteral("Analyse file after conversion"), Panel);
  PostAnalyseCheckBox->setObjectName(QStringLiteral("PostAnalyseCheckBox"));
  GenerateCueCheckBox = new QCheckBox(QStringLiteral("Create CUE file"), Panel);
  GenerateCueCheckBox->setObjectName(QStringLiteral("GenerateCueCheckBox"));
  auto *JoinButton = new QToolButton(Panel);
  JoinButton->setObjectName(QStringLiteral("JoinButton"));
  JoinButton->setDefaultAction(JoinAction);
  JoinButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  JoinButton->setIconSize(QSize(24, 24));
  JoinButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  JoinButton->setMinimumSize(170, 48);
  QFont Big = JoinButton->font();
  Big.setBold(true);
  Big.setPointSizeF(Big.pointSizeF() * 1.2);
  JoinButton->setFont(Big);

  Grid->addWidget(FormatLabel, 0, 0);
  Grid->addWidget(EncodeToComboBox, 0, 1);
  Grid->addWidget(OptionsButton, 0, 2);
  Grid->addWidget(ActiveEncoderSettingsLabel, 1, 0, 1, 3);
  auto *Checks = new QHBoxLayout;
  Checks->setSpacing(18);
  Checks->addWidget(PostAnalyseCheckBox);
  Checks->addWidget(GenerateCueCheckBox);
  Checks->addStretch(1);
  Grid->addLayout(Checks, 2, 0, 1, 3);
  Grid->setColumnStretch(3, 1);
  Grid->addWidget(JoinButton, 0, 4, 3, 1);

  connect(EncodeToComboBox, &QComboBox::currentIndexChanged, this, &TSPWMainForm::UpdateOutputFormat);
  return Panel;
}

QWidget *TSPWMainForm::CreateTagPanel(QWidget *AParent) {
  RSBPanel = new QGroupBox(QStringLiteral("Tag information"), AParent);
  RSBPanel->setObjectName(QStringLiteral("RSBPanel"));
  RSBPanel->setMinimumWidth(200);
  auto *Form = new QVBoxLayout(RSBPanel);
  Form->setSpacing(3);
  auto AddField = [this, Form](const char *ALabelName, const char *ACaption, QWidget *AField) {
    auto *Label = new QLabel(QLatin1String(ACaption), RSBPanel);
    Label->setObjectName(QLatin1String(ALabelName));
    Label->setBuddy(AField);
    Form->addWidget(Label);
    Form->addWidget(AField);
    Form->addSpacing(4);
  };
  auto MakeEdit = [this](const char *AName) {
    auto *E = new QLineEdit(RSBPanel);
    E->setObjectName(QLatin1String(AName));
    E->setClearButtonEnabled(true);
    E->installEventFilter(this);
    return E;
  };
  TitleEdit = MakeEdit("TitleEdit");
  ArtistEdit = MakeEdit("ArtistEdit");
  AlbumEdit = MakeEdit("AlbumEdit");
  GenreEdit = MakeEdit("GenreEdit");
  YearPMKSpinEditXP = new TPMKSpinEditXP(RSBPanel);
  YearPMKSpinEditXP->setObjectName(QStringLiteral("YearPMKSpinEditXP"));
  TrackPMKSpinEditXP = new TPMKSpinEditXP(RSBPanel);
  TrackPMKSpinEditXP->setObjectName(QStringLiteral("TrackPMKSpinEditXP"));
  CommentEdit = MakeEdit("CommentEdit");
  AddField("TitleLabel", "Title", TitleEdit);
  AddField("ArtistLabel", "Artist", ArtistEdit);
  AddField("AlbumLabel", "Album", AlbumEdit);
  AddField("GenreLabel", "Genre", GenreEdit);
  auto *Numbers = new QWidget(RSBPanel);
  auto *NumbersLayout = new QGridLayout(Numbers);
  NumbersLayout->setContentsMargins(0, 0, 0, 0);
  NumbersLayout->setVerticalSpacing(3);
  auto *YearLabel = new QLabel(QStringLiteral("Year"), Numbers);
  YearLabel->setObjectName(QStringLiteral("YearLabel"));
  YearLabel->setBuddy(YearPMKSpinEditXP);
  auto *TrackLabel = new QLabel(QStringLiteral("Track"), Numbers);
  TrackLabel->setObjectName(QStringLiteral("TrackLabel"));
  TrackLabel->setBuddy(TrackPMKSpinEditXP);
  NumbersLayout->addWidget(YearLabel, 0, 0);
  NumbersLayout->addWidget(TrackLabel, 0, 1);
  NumbersLayout->addWidget(YearPMKSpinEditXP, 1, 0);
  NumbersLayout->addWidget(TrackPMKSpinEditXP, 1, 1);
  Form->addWidget(Numbers);
  Form->addSpacing(4);
  AddField("CommentLabel", "Comment", CommentEdit);
  CapitalizeCheckBox = new QCheckBox(QStringLiteral("Capitalize words in Tag information"), RSBPanel);
  CapitalizeCheckBox->setObjectName(QStringLiteral("CapitalizeCheckBox"));
  Form->addSpacing(6);
  Form->addWidget(CapitalizeCheckBox);
  Form->addStretch(1);
  return RSBPanel;
}

TEncoderMode TSPWMainForm::ActiveEncoderMode() const {
  return TEncodingHelpers::EncoderModeFromListIndex(EncodeToComboBox->currentIndex());
}

TSPWTagInformation TSPWMainForm::TagInformation() const {
  TSPWTagInformation T;
  T.Title = TitleEdit->text();
  T.Artist = ArtistEdit->text();
  T.Album = AlbumEdit->text();
  T.Genre = GenreEdit->text();
  T.Year = YearPMKSpinEditXP->Value();
  T.Track = TrackPMKSpinEditXP->Value();
  T.Comment = CommentEdit->text();
  return T;
}

void TSPWMainForm::ReadSettings() {
  if (!Global())
    return;
  const TCWRegistryUnit &Reg = Global()->Reg();
  const int Index = Reg.GetInteger(QStringLiteral("ActiveEncoderType"), -1);
  EncodeToComboBox->setCurrentIndex(Index >= 0 && Index < EncodeToComboBox->count() ? Index : 4);
  PostAnalyseCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("PostAnalyse")));
  GenerateCueCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("GenerateCueFile")));
  CapitalizeCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("CapitalizeWords")));
  const int Width = std::max(RSBPanel->minimumWidth(), Reg.GetInteger(QStringLiteral("SPWRightSidebarWidth"), 236));
  FSplitter->setSizes({std::max(400, width() - Width), Width});
  RSBPanel->resize(Width, RSBPanel->height());
  FSettings = TEncodingHelpers::ReadEncoderSettings(Reg);
}

void TSPWMainForm::WriteSettings() {
  if (!Global())
    return;
  TCWRegistryUnit &Reg = Global()->Reg();
  Reg.SetInteger(QStringLiteral("ActiveEncoderType"), EncodeToComboBox->currentIndex());
  Reg.SetBoolean(QStringLiteral("PostAnalyse"), PostAnalyseCheckBox->isChecked());
  Reg.SetBoolean(QStringLiteral("GenerateCueFile"), GenerateCueCheckBox->isChecked());
  Reg.SetBoolean(QStringLiteral("CapitalizeWords"), CapitalizeCheckBox->isChecked());
  Reg.SetInteger(QStringLiteral("SPWRightSidebarWidth"), RSBPanel->width());
  TEncodingHelpers::WriteEncoderSettings(Reg, FSettings);
}

bool TSPWMainForm::LoadColumnLayout() {
  if (!Global())
    return false;
  QFile File(Global()->ColumnsFilename());
  bool Loaded = false;
  // A layout file from elsewhere that does not fit leaves the designed columns.
  if (File.open(QIODevice::ReadOnly) && File.size() < 65536)
    Loaded = VST->header()->restoreState(File.readAll());
  if (VST->header()->count() != TJoinListModel::colCount)
    Loaded = false;
  Global()->TM().TranslateColumnsByName(this, objectName());
  return Loaded;
}

bool TSPWMainForm::SaveColumnLayout() {
  if (!Global())
    return false;
  VST->ResetSortColumn();
  const QString Name = Global()->ColumnsFilename();
  QDir().mkpath(QFileInfo(Name).absolutePath());
  // Written beside the old layout and renamed over it: a failed write keeps the old one.
  QSaveFile File(Name);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  const QByteArray State = VST->header()->saveState();
  if (File.write(State) != State.size()) {
    File.cancelWriting();
    return false;
  }
  return File.commit();
}

void TSPWMainForm::DeleteLeftoverTempFiles() {
  if (!Global())
    return;
  const QDir Temp(Global()->GetTempPath());
  if (Global()->GetTempPath().trimmed().isEmpty() || !Temp.exists())
    return;
  for (const QString &Pattern : {QStringLiteral("prop_*.*"), QStringLiteral("te_*.*"), QStringLiteral("*.ID3*")})
    for (const QString &Name : Temp.entryList({Pattern}, QDir::Files | QDir::Hidden))
      QFile::remove(Temp.filePath(Name));
}

QMessageBox::StandardButton TSPWMainForm::MessageBox(QMessageBox::Icon AIcon, const QString &AText,
                                                    QMessageBox::StandardButtons AButtons) {
  QMessageBox Box(AIcon, QStringLiteral("Splicewell"), AText, AButtons, this);
  Box.setObjectName(QStringLiteral("SWMessageBox"));
  if (AButtons & QMessageBox::No)
    Box.setDefaultButton(QMessageBox::Yes);
  return QMessageBox::StandardButton(Box.exec());
}

void TSPWMainForm::UpdateOutputFormat() {
  const TEncoderMode Mode = ActiveEncoderMode();
  // Offered for the formats the analyser takes, by its own rule.
  PostAnalyseCheckBox->setVisible(
      TAnalyserSettings::FromGlobal().Analysable(QStringLiteral("x") + TEncodingHelpers::GetFileExtByType(Mode)) !=
      TAnalysable::anOtherFormat);
  EncoderOptionsAction->setEnabled(Mode != TEncoderMode::emToWAVE && Mode != TEncoderMode::emUnknown);
  ActiveEncoderSettingsLabel->setText(TEncodingHelpers::SettingsToText(Mode, FSettings));
}

void TSPWMainForm::UpdateListSummary() {
  const int Rows = Model->Count();
  if (Rows > 0) {
    HeaderInfoLabel->setText(SWFormat(Misc(45), {Rows, int(VST->SelectedRows().size())}));
    AnalyseAction->setEnabled(true);
  } else {
    HeaderInfoLabel->setText(Misc(21));
    AnalyseAction->setEnabled(false);
  }
}

void TSPWMainForm::UpdateActions() {
  const QList<int> Selected = VST->SelectedRows();
  RemoveAction->setEnabled(!Selected.isEmpty());
  PropertiesAction->setEnabled(Selected.size() == 1);
  MoveUpAction->setEnabled(!Selected.isEmpty() && Selected.first() > 0);
  MoveDownAction->setEnabled(!Selected.isEmpty() && Selected.last() != Model->Count() - 1);
  SelectAllAction->setEnabled(Model->Count() > 0);
  ClearSelectionAction->setEnabled(!Selected.isEmpty());
}

int TSPWMainForm::AddFile(const QString &AFilename, int AAfterRow) {
  return Model->AddRow(TJoinListRowFiller::FillRow(AFilename), AAfterRow);
}

void TSPWMainForm::AddFiles(const QStringList &AFiles) {
  TBusyCursor Busy;
  QElapsedTimer Timer;
  Timer.start();
  for (const QString &F : AFiles) {
    AddFile(F);
    // Long additions keep the window painted; input waits until the end.
    if (Timer.elapsed() > 100) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      Timer.restart();
    }
  }
}

QString TSPWMainForm::AddFilesFilter() {
  // File dialogs here match patterns with letter case: "*.mp3" becomes "*.[mM][pP]3".
  QStringList Patterns;
  for (const QString &P : TSWSession::AllAudioFilesFilter().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString Any;
    for (const QChar C : P)
      Any += C.toLower() != C.toUpper() ? QStringLiteral("[%1%2]").arg(C.toLower(), C.toUpper()) : QString(C);
    Patterns.append(Any);
  }
  return Misc(2) + QStringLiteral(" (") + Patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void TSPWMainForm::AddFilesActionExecute() {
  const QStringList Files = FHooks.GetOpenFileNames(this, AddFilesFilter());
  if (Files.isEmpty())
    return;
  AddFiles(Files);
  PrefillTagInformation();
  UpdateListSummary();
  UpdateActions();
}

void TSPWMainForm::AddFoldersActionExecute() {
  QStringList Files;
  if (!FHooks.AddFolder || !FHooks.AddFolder(this, Files))
    return;
  AddFiles(Files);
  PrefillTagInformation();
  UpdateListSummary();
  UpdateActions();
}

void TSPWMainForm::PrefillTagInformation() {
  const std::vector<TJoinListRow> &Rows = Model->Rows();
  if (AlbumEdit->text().trimmed().isEmpty())
    AlbumEdit->setText(TSPWHelper::GetWeightenedString(Rows, TWeightenedField::wfAlbum));
  if (GenreEdit->text().trimmed().isEmpty())
    GenreEdit->setText(TSPWHelper::GetWeightenedString(Rows, TWeightenedField::wfGenre));
  if (YearPMKSpinEditXP->Value() <= 0)
    YearPMKSpinEditXP->SetValue(TSPWHelper::GetWeightenedInteger(Rows, TWeightenedField::wfYear));
}

void TSPWMainForm::RemoveActionExecute() {
  const QList<int> Selected = VST->SelectedRows();
  if (Selected.isEmpty())
    return;
  Model->RemoveRows(Selected);
  if (Model->Count() > 0)
    VST->SelectRows({std::min(int(Selected.first()), Model->Count() - 1)});
  UpdateListSummary();
  UpdateActions();
}

void TSPWMainForm::AnalyseActionExecute() {
  Model->FillFileList(*FFileList, VST->SelectedRows(), false);
  bool Accepted = false;
  if (FHooks.Analyse)
    Accepted = FHooks.Analyse(this, *FFileList);
  if (!Accepted)
    MessageBox(QMessageBox::Information, Misc(9));
}

void TSPWMainForm::PropertiesActionExecute() {
  const QList<int> Selected = VST->SelectedRows();
  if (Selected.isEmpty() || !FHooks.ShowProperties)
    return;
  FHooks.ShowProperties(this, Model->Row(Selected.first()).FileName);
}

void TSPWMainForm::OptionsActionExecute() {
  TOptionsForm::ShowOptions(this);
  if (Global() && Global()->NeedsRestart()) {
    MessageBox(QMessageBox::Information, Misc(54));
    close();
  }
}

void TSPWMainForm::WebsiteActionExecute() {
  if (Global())
    Global()->ExecuteDocument(Global()->GetAppSiteURL());
}

void TSPWMainForm::EncoderOptionsActionExecute() {
  switch (const TEncoderMode Mode = ActiveEncoderMode()) {
  case TEncoderMode::emToMP3: TMP3SettingsForm::MP3Settings(FSettings.MP3, false, this); break;
  case TEncoderMode::emToFLAC: TFLACSettingsForm::FLACSettings(FSettings.FLAC, false, this); break;
  case TEncoderMode::emToOgg: TOggSettingsForm::OggSettings(FSettings.Ogg, false, this); break;
  case TEncoderMode::emToMPC: TMPCSettingsForm::MPCSettings(FSettings.MPC, this); break;
  case TEncoderMode::emToWAVPack: TWAVPackSettingsForm::WavPackSettings(FSettings.WAVPack, false, this); break;
  case TEncoderMode::emToWMA: TWMASettingsForm::WMASettings(FSettings.WMA, this); break;
  case TEncoderMode::emToAAC: TAACSettingsForm::AACSettings(FSettings.AAC, Mode, this); break;
  case TEncoderMode::emToMP4: TAACSettingsForm::AACSettings(FSettings.MP4, Mode, this); break;
  case TEncoderMode::emToM4A: TAACSettingsForm::AACSettings(FSettings.M4A, Mode, this); break;
  default: break;
  }
  UpdateOutputFormat();
}

void TSPWMainForm::SelectAllActionExecute() { VST->selectAll(); }

void TSPWMainForm::ClearSelectionActionExecute() { VST->SelectNone(); }

void TSPWMainForm::MoveUpActionExecute() {
  VST->MoveSelectionUp();
  UpdateActions();
}

void TSPWMainForm::MoveDownActionExecute() {
  VST->MoveSelectionDown();
  UpdateActions();
}

void TSPWMainForm::closeEvent(QCloseEvent *AEvent) {
  if (FProgressForm) {
    AEvent->ignore(); // a join is running: its own window decides
    return;
  }
  // A logout or kill does not wait for an answer: the settings are saved without asking.
  if (!FClosing && !(Global() && Global()->NeedsRestart()) && !TSWApplication::TerminationRequested() &&
      MessageBox(QMessageBox::Question, Misc(13), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    AEvent->ignore();
    return;
  }
  FClosing = true;
  WriteSettings();
  SaveColumnLayout();
  DeleteLeftoverTempFiles();
  AEvent->accept();
}

void TSPWMainForm::showEvent(QShowEvent *AEvent) {
  QMainWindow::showEvent(AEvent);
  if (!FFitFileNameColumn)
    return;
  FFitFileNameColumn = false;
  // Once the layout has given the list its width.
  QTimer::singleShot(0, this, [this] {
    QHeaderView *Header = VST->header();
    // Room is kept for the scroll bar that a longer list brings.
    const int ScrollBar =
        VST->verticalScrollBar()->isVisible() ? 0 : VST->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, VST);
    const int Spare = VST->viewport()->width() - ScrollBar - Header->length();
    if (Spare > 0 && !Header->isSectionHidden(TJoinListModel::colFilename))
      Header->resizeSection(TJoinListModel::colFilename, Header->sectionSize(TJoinListModel::colFilename) + Spare);
  });
}

bool TSPWMainForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::FocusOut) {
    if (auto *Edit = qobject_cast<QLineEdit *>(AWatched)) {
      const QString Text = TCWSimpleCapitalizer::FromSettings().DoCapitalize(Edit->text(), CapitalizeCheckBox->isChecked());
      if (Text != Edit->text())
        Edit->setText(Text);
    }
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

void TSPWMainForm::DisplayDropIndexDebug(int AIndex) { Q_UNUSED(AIndex); }
void TSPWMainForm::PendingRepaint() {}

void TSPWMainForm::OnFileDroppedStart(bool AInsertDrop, int ADropPosition) {
  FInsertNode = AInsertDrop ? ADropPosition : -1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TSPWMainForm::OnFileDroppedDone(int ANumberOfDroppedItems) {
  Q_UNUSED(ANumberOfDroppedItems);
  QApplication::restoreOverrideCursor();
  UpdateListSummary();
  UpdateActions();
}

void TSPWMainForm::AddDroppedPath(const QString &AFilename, bool AInsert) {
  QStringList Files;
  const QFileInfo Info(AFilename);
  if (Info.isDir()) {
    TRecursiveScan Scan;
    Scan.SetOnProgress([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    Scan.AddDirectories(AFilename, TSWSession::AllAudioFilesFilter());
    Files = Scan.FileList();
  } else if (TPMKClassHelper::ValidAudioFile(AFilename, true)) {
    Files.append(AFilename);
  }
  QElapsedTimer Timer;
  Timer.start();
  for (const QString &F : Files) {
    try {
      if (AInsert && FInsertNode >= 0)
        FInsertNode = AddFile(F, FInsertNode);
      else
        AddFile(F);
    } catch (const std::exception &) {
      // One unreadable path does not stop the rest of the drop.
    }
    if (Timer.elapsed() > 100) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      Timer.restart();
    }
  }
}

void TSPWMainForm::OnFileDroppedAdd(const QString &AFilename) { AddDroppedPath(AFilename, false); }

void TSPWMainForm::OnFileDroppedInsert(const QString &AFilename, int AAtIndex) {
  Q_UNUSED(AAtIndex); // each file goes after the previous one, which may be many rows on
  AddDroppedPath(AFilename, true);
}
