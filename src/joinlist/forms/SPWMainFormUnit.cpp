/*
 * Provides the main window for joining audio files: the toolbar, menus and a context menu share
 * one set of QActions whose enabled state UpdateActions recomputes from the selection, the list
 * and the loader. Files come in through dialogs or drops as TJoinListSource requests. They are
 * queued and handed one at a time to a TJoinListLoader, whose progress, row batches and finish
 * signals fill the TJoinListModel shown in VST. The output panel picks an encoder mode and edits
 * FSettings, and the side panel gathers tag fields. Settings, encoder options and the column
 * layout are read at construction and written back when the window closes.
 */
#include "SPWMainFormUnit.h"

#include "MPEGAnalyserThreadUnit.h"
#include "SWApplicationUnit.h"

#include "AACSettingsFormUnit.h"
#include "AboutFormUnit.h"
#include "AddFolderFormUnit.h"
#include "AudioFileTypesUnit.h"
#include "EncodeThreadUnit.h"
#include "FLACSettingsFormUnit.h"
#include "HelpFormUnit.h"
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
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every helper below checks this for null, so the form also runs without the global instance, with
// empty texts and no settings.
TSWGlobal *Global() { return TSWGlobal::Instance(); }

QString Misc(int AIndex) { return Global() ? Global()->TM().MiscString(AIndex) : QString(); }

// Prefers the desktop theme's icon of that name and falls back to the style's standard pixmap
// where the theme has none.
QIcon ThemeIcon(const char *AName, QStyle::StandardPixmap AFallback, const QWidget *AWidget) {
  return QIcon::fromTheme(QLatin1String(AName), AWidget->style()->standardIcon(AFallback));
}

QString MPEGA(int AIndex) { return Global() ? Global()->TM().MPEGAString(AIndex) : QString(); }

// A caption without its mnemonic marks, as toolbar buttons show it ("&&" is one "&").
QString WithoutMnemonic(const QString &AText) {
  QString Result;
  for (qsizetype I = 0; I < AText.size(); ++I) {
    if (AText[I] == QLatin1Char('&') && I + 1 < AText.size())
      ++I;
    Result += AText[I];
  }
  return Result;
}

} // namespace

// Builds the default hooks once, on first call, and hands back the same instance afterwards. Only
// the three file and folder dialogs are filled here; ShowProperties, Analyse and Libraries stay
// empty, which the form checks before each use and which disables Properties at construction.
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
      // The default suffix is taken without its first character, so a ".mp3" extension becomes
      // "mp3". The lambda returns an empty string when the dialog is cancelled or selects nothing.
      Dialog.setDefaultSuffix(ADefaultExt.mid(1));
      Dialog.selectFile(AFileName);
      return Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty() ? Dialog.selectedFiles().first()
                                                                                     : QString();
    };
    H.AddFolder = [](QWidget *AParent, std::vector<TJoinListSource> &ASources) {
      return TAddFolderForm::AddFolder(ASources, AParent);
    };
    return H;
  }();
  return Instance;
}

// Order matters here: actions must exist before the toolbar, panels and menus that hold them, and
// the widgets must exist before settings are read into them. Each form takes its hooks from
// Hooks() at this point.
TSPWMainForm::TSPWMainForm(QWidget *AParent)
    : QMainWindow(AParent), FHooks(Hooks()), FFileList(std::make_unique<TToolFileList>()) {
  setObjectName(QStringLiteral("SPWMainForm"));
  setWindowTitle(QStringLiteral("Splicewell"));
  setAcceptDrops(false);
  CreateActions();
  CreateControls();
  CreateMenus();
  // The loader reports in three steps: progress while scanning and reading, batches of finished
  // rows, then a finish that starts the next queued request.
  FLoader = new TJoinListLoader(this);
  connect(FLoader, &TJoinListLoader::Progress, this, &TSPWMainForm::LoadProgress);
  connect(FLoader, &TJoinListLoader::RowsReady, this, &TSPWMainForm::LoadRowsReady);
  connect(FLoader, &TJoinListLoader::Finished, this, &TSPWMainForm::LoadFinished);
  // The audio library needs no start-up here: decoders are opened per file.
  FBASSInited = true;
  // The icon texts below are derived after translation, so toolbar buttons show the translated
  // captions.
  TUIFormHelper::Translate(this);
  // Buttons and the toolbar show the whole caption, ellipsis included, without the menus'
  // mnemonics (Alt and a letter belongs to the menu bar and the labels).
  for (QAction *A : findChildren<QAction *>())
    A->setIconText(WithoutMnemonic(A->text()));
  // Commands this version cannot carry out yet say so instead of answering when used.
  if (!FHooks.ShowProperties) {
    PropertiesAction->setEnabled(false);
    PropertiesAction->setToolTip(MPEGA(38));
  }
  ChangeAction->setEnabled(false);
  ChangeAction->setToolTip(MPEGA(37));
  // The side panel is never narrower than its longest caption.
  RSBPanel->setMinimumWidth(std::max(200, CapitalizeCheckBox->sizeHint().width() + 24));
  // ReadSettings changes the combo's index, which already calls UpdateOutputFormat through its
  // signal, but before FSettings is loaded; the explicit call further down shows the loaded
  // settings.
  ReadSettings();
  LoadColumnLayout();
  // Once the layout is restored the name column takes up any width left in the tree;
  // SaveColumnLayout takes that extra back off before saving.
  VST->SetFillColumn(TJoinListModel::colFilename);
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
  // Creates an action owned by the form, with an object name that translation and layout code can
  // find it by.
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
  OptionsAction =
      Make("OptionsAction", "Options...", ThemeIcon("preferences-system", QStyle::SP_FileDialogDetailedView, this));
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
  QuitAction = Make("QuitAction", "Quit", ThemeIcon("application-exit", QStyle::SP_DialogCloseButton, this));
  UndoSortAction = Make("UndoSortAction", "Undo Sort", ThemeIcon("edit-undo", QStyle::SP_ArrowBack, this));
  ManualAction = Make("ManualAction", "Manual", ThemeIcon("help-contents", QStyle::SP_DialogHelpButton, this));
  AboutAction =
      Make("AboutAction", "About Splicewell", ThemeIcon("help-about", QStyle::SP_MessageBoxInformation, this));

  AddFilesAction->setShortcut(QKeySequence::Open);
  SelectAllAction->setShortcut(QKeySequence::SelectAll);
  // Bound to the widgets the action is added to, so Ctrl+A selects rows while the tree has focus
  // and leaves select-all in the tag edits to the edits themselves.
  SelectAllAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  MoveUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  MoveDownAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  // Ctrl+, everywhere, plus the desktop's own key for preferences where it has another one.
  QList<QKeySequence> OptionsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
  for (const QKeySequence &K : QKeySequence::keyBindings(QKeySequence::Preferences))
    if (!OptionsKeys.contains(K))
      OptionsKeys.append(K);
  OptionsAction->setShortcuts(OptionsKeys);
  // The keys every desktop uses, whatever the platform theme reports.
  QuitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  UndoSortAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  ManualAction->setShortcut(QKeySequence(Qt::Key_F1));
  // Every command of the toolbar has a key of its own as well.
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
  connect(QuitAction, &QAction::triggered, this, &TSPWMainForm::QuitActionExecute);
  connect(UndoSortAction, &QAction::triggered, this, &TSPWMainForm::UndoSortActionExecute);
  connect(ManualAction, &QAction::triggered, this, &TSPWMainForm::ManualActionExecute);
  // The toolbar's Help item and the menu's Manual command open the same manual.
  connect(HelpItem, &QAction::triggered, this, &TSPWMainForm::ManualActionExecute);
  connect(AboutAction, &QAction::triggered, this, &TSPWMainForm::AboutActionExecute);
}

void TSPWMainForm::CreateMenus() {
  QMenuBar *Bar = menuBar();
  Bar->setObjectName(QStringLiteral("MainMenuBar"));
  const auto Menu = [Bar](const char *AName, const char *ATitle) {
    QMenu *M = Bar->addMenu(QLatin1String(ATitle));
    M->setObjectName(QLatin1String(AName));
    return M;
  };
  FileMenu = Menu("FileMenu", "&File");
  FileMenu->addActions({AddFilesAction, AddFoldersAction});
  FileMenu->addSeparator();
  FileMenu->addAction(JoinAction);
  FileMenu->addSeparator();
  FileMenu->addAction(QuitAction);
  EditMenu = Menu("EditMenu", "&Edit");
  EditMenu->addAction(UndoSortAction);
  EditMenu->addSeparator();
  EditMenu->addActions({RemoveAction, SelectAllAction, ClearSelectionAction});
  EditMenu->addSeparator();
  EditMenu->addActions({MoveUpAction, MoveDownAction});
  EditMenu->addSeparator();
  EditMenu->addAction(OptionsAction);
  ToolsMenu = Menu("ToolsMenu", "&Tools");
  ToolsMenu->addActions({AnalyseAction, PropertiesAction});
  HelpMenu = Menu("HelpMenu", "&Help");
  HelpMenu->addActions({ManualAction, WebsiteAction});
  HelpMenu->addSeparator();
  HelpMenu->addAction(AboutAction);
  // Each menu refreshes the enabled state just before it opens, so it reflects the current
  // selection and any running load.
  for (QMenu *M : {FileMenu, EditMenu, ToolsMenu, HelpMenu})
    connect(M, &QMenu::aboutToShow, this, &TSPWMainForm::UpdateActions);
  // Disabled commands say why in their tooltip, in menus too.
  for (QMenu *M : {FileMenu, EditMenu, ToolsMenu, HelpMenu})
    M->setToolTipsVisible(true);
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
  // The header band is built by a helper; the summary label is picked out of it by object name.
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
  // The tree owns the model, and the form listens for its drops through the listener interface set
  // below.
  VST = new TPMKDragVirtualStringTree(Tracks);
  VST->setObjectName(QStringLiteral("VST"));
  Model = new TJoinListModel(VST);
  VST->SetJoinModel(Model);
  VST->SetDropListener(this);
  VST->setMinimumSize(420, 200);
  TracksLayout->addWidget(VST);
  LoadPanel = new QWidget(Tracks);
  LoadPanel->setObjectName(QStringLiteral("LoadPanel"));
  auto *LoadLayout = new QHBoxLayout(LoadPanel);
  LoadLayout->setContentsMargins(0, 0, 0, 0);
  LoadStatusLabel = new QLabel(LoadPanel);
  LoadStatusLabel->setObjectName(QStringLiteral("LoadStatusLabel"));
  LoadProgressBar = new QProgressBar(LoadPanel);
  LoadProgressBar->setObjectName(QStringLiteral("LoadProgressBar"));
  LoadProgressBar->setTextVisible(false);
  LoadCancelButton = new QPushButton(QStringLiteral("Cancel"), LoadPanel);
  LoadCancelButton->setObjectName(QStringLiteral("LoadCancelButton"));
  LoadLayout->addWidget(LoadStatusLabel, 1);
  LoadLayout->addWidget(LoadProgressBar, 1);
  LoadLayout->addWidget(LoadCancelButton);
  // Hidden until a load starts; StartNextLoad shows it and LoadFinished hides it again.
  LoadPanel->hide();
  TracksLayout->addWidget(LoadPanel);
  connect(LoadCancelButton, &QPushButton::clicked, this, &TSPWMainForm::CancelLoading);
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
  // Added to the tree so their shortcuts fire while the tree has focus, not only while a menu
  // holds them.
  VST->addAction(SelectAllAction);
  VST->addAction(MoveUpAction);
  VST->addAction(MoveDownAction);
  connect(VST, &TPMKDragVirtualStringTree::DeleteKeyReleased, this, &TSPWMainForm::RemoveActionExecute);
  // The enabled state is refreshed first, so the key moves rows only when the matching menu
  // command would: nothing moves up from the first row or down from the last.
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
  // A join without re-encoding says at once whether the listed sources allow it.
  FStreamCopyCheck = new QTimer(this);
  FStreamCopyCheck->setSingleShot(true);
  FStreamCopyCheck->setInterval(250);
  connect(FStreamCopyCheck, &QTimer::timeout, this, &TSPWMainForm::UpdateOutputFormat);
  const auto ListChanged = [this] {
    // Only the modes that copy streams without re-encoding need the check; other modes leave the
    // timer idle.
    if (TEncodingHelpers::IsStreamCopy(ActiveEncoderMode()))
      FStreamCopyCheck->start();
  };
  connect(Model, &QAbstractItemModel::rowsInserted, this, ListChanged);
  connect(Model, &QAbstractItemModel::rowsRemoved, this, ListChanged);
  connect(Model, &QAbstractItemModel::modelReset, this, ListChanged);
  connect(Model, &QAbstractItemModel::layoutChanged, this, ListChanged);
  connect(Model, &TJoinListModel::RowsMovedByUser, this, ListChanged);
  connect(Model, &TJoinListModel::SortStateChanged, this, &TSPWMainForm::UpdateActions);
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
  // The position of each entry is what EncoderModeFromListIndex maps to a mode and what
  // WriteSettings stores as ActiveEncoderType, so changing the order changes what stored indexes
  // mean.
  EncodeToComboBox->addItems({QStringLiteral("AAC"), QStringLiteral("FLAC"), QStringLiteral("M4A"),
                              QStringLiteral("MP3"), QStringLiteral("MP4"), QStringLiteral("MPC"),
                              QStringLiteral("Ogg Vorbis"), QStringLiteral("Wave"), QStringLiteral("WAVPack"),
                              QStringLiteral("WMA"), TEncodingHelpers::DisplayName(TEncoderMode::emToMP3Copy),
                              TEncodingHelpers::DisplayName(TEncoderMode::emToM4ACopy)});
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
  WriteChaptersCheckBox = new QCheckBox(QStringLiteral("Write chapters"), Panel);
  WriteChaptersCheckBox->setObjectName(QStringLiteral("WriteChaptersCheckBox"));
  // Three states: checked, unchecked, and partly checked for M4B results only; ChaptersSetting
  // stores them as 1, 0 and 2.
  WriteChaptersCheckBox->setTristate(true);
  WriteChaptersCheckBox->setToolTip(
      QStringLiteral("One chapter per source, where the CUE sheet starts it, in MP3, M4A, M4B and MP4 results.\n"
                     "Partly checked: in M4B results only."));
  KeepSourceChaptersCheckBox = new QCheckBox(QStringLiteral("Keep the sources' chapters"), Panel);
  KeepSourceChaptersCheckBox->setObjectName(QStringLiteral("KeepSourceChaptersCheckBox"));
  KeepSourceChaptersCheckBox->setToolTip(
      QStringLiteral("A source with chapters of its own brings them, moved to where it starts, in place of its "
                     "one chapter."));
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
  auto *ChapterChecks = new QHBoxLayout;
  ChapterChecks->setSpacing(18);
  ChapterChecks->addWidget(WriteChaptersCheckBox);
  ChapterChecks->addWidget(KeepSourceChaptersCheckBox);
  ChapterChecks->addStretch(1);
  Grid->addLayout(ChapterChecks, 4, 0, 1, 3);
  // The empty column 3 takes all extra width, which keeps the Join button in column 4 at the
  // panel's right edge; the button spans rows 0 to 2.
  Grid->setColumnStretch(3, 1);
  Grid->addWidget(JoinButton, 0, 4, 3, 1);

  // Off by default: a source of another format is left out and named, as it always was.
  ConvertSourcesCheckBox =
      new QCheckBox(QStringLiteral("Convert sources to the output's sample rate and channels"), Panel);
  ConvertSourcesCheckBox->setObjectName(QStringLiteral("ConvertSourcesCheckBox"));
  Grid->addWidget(ConvertSourcesCheckBox, 3, 0, 1, 3);
  QWidget::setTabOrder(GenerateCueCheckBox, ConvertSourcesCheckBox);
  QWidget::setTabOrder(ConvertSourcesCheckBox, JoinButton);
  // The chapter boxes stand below, before the button in reading order.
  QWidget::setTabOrder(ConvertSourcesCheckBox, WriteChaptersCheckBox);
  QWidget::setTabOrder(WriteChaptersCheckBox, KeepSourceChaptersCheckBox);
  QWidget::setTabOrder(KeepSourceChaptersCheckBox, JoinButton);

  connect(EncodeToComboBox, &QComboBox::currentIndexChanged, this, &TSPWMainForm::UpdateOutputFormat);
  // Sources' chapters only matter when chapters are written at all.
  connect(WriteChaptersCheckBox, &QCheckBox::stateChanged, this,
          [this](int AState) { KeepSourceChaptersCheckBox->setEnabled(AState != Qt::Unchecked); });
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
    // Each of these line edits is watched by eventFilter, which capitalizes its text when it loses
    // focus; the two spin edits are not watched.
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

// Maps the combo's current index to a mode, so the result follows the item order built in
// CreateOutputPanel.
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
  // An index missing or outside the combo's range falls back to index 4, the fifth entry (MP4 in
  // the list built in CreateOutputPanel).
  EncodeToComboBox->setCurrentIndex(Index >= 0 && Index < EncodeToComboBox->count() ? Index : 4);
  PostAnalyseCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("PostAnalyse")));
  GenerateCueCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("GenerateCueFile")));
  const int Chapters = Reg.GetInteger(QStringLiteral("WriteChapters"), 2);
  // The registry value maps as 1 checked, 0 unchecked, and anything else, including the default 2,
  // partly checked.
  WriteChaptersCheckBox->setCheckState(Chapters == 1   ? Qt::Checked
                                       : Chapters == 0 ? Qt::Unchecked
                                                       : Qt::PartiallyChecked);
  KeepSourceChaptersCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("KeepSourceChapters")));
  CapitalizeCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("CapitalizeWords")));
  ConvertSourcesCheckBox->setChecked(Reg.GetBoolean(QStringLiteral("ConvertSources")));
  // The stored sidebar width defaults to 236 and is never below the panel's minimum. The list side
  // gets the rest of the window but at least 400: with a 1120-pixel window and 236 for the sidebar
  // the split is 884 and 236.
  const int Width = std::max(RSBPanel->minimumWidth(), Reg.GetInteger(QStringLiteral("SPWRightSidebarWidth"), 236));
  FSplitter->setSizes({std::max(400, width() - Width), Width});
  RSBPanel->resize(Width, RSBPanel->height());
  FSettings = TEncodingHelpers::ReadEncoderSettings(Reg);
}

// Inverse of the mapping in ReadSettings, so a saved state reads back unchanged.
int TSPWMainForm::ChaptersSetting() const {
  switch (WriteChaptersCheckBox->checkState()) {
  case Qt::Checked:
    return 1;
  case Qt::Unchecked:
    return 0;
  default:
    return 2;
  }
}

void TSPWMainForm::WriteSettings() {
  if (!Global())
    return;
  TCWRegistryUnit &Reg = Global()->Reg();
  Reg.SetInteger(QStringLiteral("ActiveEncoderType"), EncodeToComboBox->currentIndex());
  Reg.SetBoolean(QStringLiteral("PostAnalyse"), PostAnalyseCheckBox->isChecked());
  Reg.SetBoolean(QStringLiteral("GenerateCueFile"), GenerateCueCheckBox->isChecked());
  Reg.SetInteger(QStringLiteral("WriteChapters"), ChaptersSetting());
  Reg.SetBoolean(QStringLiteral("KeepSourceChapters"), KeepSourceChaptersCheckBox->isChecked());
  Reg.SetBoolean(QStringLiteral("CapitalizeWords"), CapitalizeCheckBox->isChecked());
  Reg.SetBoolean(QStringLiteral("ConvertSources"), ConvertSourcesCheckBox->isChecked());
  Reg.SetInteger(QStringLiteral("SPWRightSidebarWidth"), RSBPanel->width());
  TEncodingHelpers::WriteEncoderSettings(Reg, FSettings);
}

// Returns whether a stored header state was applied and the column count still matches the model.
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
  // Column titles are translated after the restore, so the restored state cannot bring back
  // untranslated titles.
  Global()->TM().TranslateColumnsByName(this, objectName());
  return Loaded;
}

bool TSPWMainForm::SaveColumnLayout() {
  if (!Global())
    return false;
  // The sort column is reset before saving, so a sort clicked during this session is not stored
  // with the layout.
  VST->ResetSortColumn();
  // The width the name column took to fill the window is not its own.
  if (const int Extra = VST->FillExtra(); Extra > 0)
    VST->header()->resizeSection(TJoinListModel::colFilename,
                                 VST->header()->sectionSize(TJoinListModel::colFilename) - Extra);
  const QString Name = Global()->ColumnsFilename();
  QDir().mkpath(QFileInfo(Name).absolutePath());
  // Written beside the old layout and renamed over it: a failed write keeps the old one.
  QSaveFile File(Name);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  const QByteArray State = VST->header()->saveState();
  // A short write discards the temporary file; commit only replaces the old layout when everything
  // was written.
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
  // A blank temp path is skipped because a QDir with an empty path means the current directory,
  // whose files the patterns would then remove.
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
  // Where the box offers No it also offers Yes, and Enter answers Yes.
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
  // Wave output and an unknown mode have no options dialog, so the button is greyed out for them.
  EncoderOptionsAction->setEnabled(Mode != TEncoderMode::emToWAVE && Mode != TEncoderMode::emUnknown);
  QString Text = TEncodingHelpers::SettingsToText(Mode, FSettings);
  // Every source is opened for the check: a very long list is checked when Join is pressed.
  if (TEncodingHelpers::IsStreamCopy(Mode) && Model->Count() <= 500) {
    const QString Problem = StreamCopyProblem();
    if (!Problem.isEmpty())
      Text += QStringLiteral("\nThe sources cannot be joined without re-encoding: ") + Problem;
    // The reason is also set as the combo entry's tooltip; an empty reason clears an earlier one.
    EncodeToComboBox->setItemData(EncodeToComboBox->currentIndex(), Problem, Qt::ToolTipRole);
  }
  ActiveEncoderSettingsLabel->setText(Text);
}

// Returns an empty string when the mode re-encodes or the list is empty. Otherwise every listed
// file name, together with the configured seconds of silence between sources (0 when unset or
// without global settings), is handed to the encoder thread's check, which returns the reason
// text.
QString TSPWMainForm::StreamCopyProblem() const {
  const TEncoderMode Mode = ActiveEncoderMode();
  if (!TEncodingHelpers::IsStreamCopy(Mode) || Model->Count() == 0)
    return {};
  QStringList Names;
  for (const TJoinListRow &R : Model->Rows())
    Names << R.FileName;
  const int Silence = Global() ? Global()->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0) : 0;
  return TEncodeThread::CheckStreamCopy(Mode, Names, Silence);
}

void TSPWMainForm::UpdateListSummary() {
  const int Rows = Model->Count();
  if (Rows > 0) {
    const int Selected = int(VST->SelectedRows().size());
    // A list of one row uses a text that takes only the selection count; longer lists also pass
    // the row count.
    const QString Count = Rows == 1 ? SWFormat(Misc(120), {Selected}) : SWFormat(Misc(45), {Rows, Selected});
    const double Total = Model->TotalSeconds();
    // Hours are shown once the total reaches 3600 seconds, so 3599 seconds is shown without them
    // and 3600 with them.
    HeaderInfoLabel->setText(Count + QStringLiteral(" \u00B7 ") +
                             SWFormat(Misc(121), {TPMKClassHelper::FormatTime(Total, Total >= 3600)}));
  } else {
    HeaderInfoLabel->setText(Misc(21));
  }
  // Analyse needs rows and no running load, the same rule UpdateActions applies.
  AnalyseAction->setEnabled(Rows > 0 && !IsLoading());
}

// Recomputes every list command from the current selection, the model and the loader; it runs on
// selection changes, user moves, sort changes, loads and before any menu opens.
void TSPWMainForm::UpdateActions() {
  const QList<int> Selected = VST->SelectedRows();
  RemoveAction->setEnabled(!Selected.isEmpty());
  if (FHooks.ShowProperties)
    PropertiesAction->setEnabled(Selected.size() == 1);
  UndoSortAction->setEnabled(Model->CanUndoSort());
  // The list is still growing: joining or analysing it now would miss files.
  JoinAction->setEnabled(!IsLoading());
  AnalyseAction->setEnabled(Model->Count() > 0 && !IsLoading());
  // Compares the first and last entries of the selection: with rows {0, 2} selected in a list of
  // 5, Move up is off and Move down is on.
  MoveUpAction->setEnabled(!Selected.isEmpty() && Selected.first() > 0);
  MoveDownAction->setEnabled(!Selected.isEmpty() && Selected.last() != Model->Count() - 1);
  SelectAllAction->setEnabled(Model->Count() > 0);
  ClearSelectionAction->setEnabled(!Selected.isEmpty());
}

// Fills and inserts one row straight away, without the loader or its queue, and returns the
// model's result for the insert.
int TSPWMainForm::AddFile(const QString &AFilename, int AAfterRow) {
  return Model->AddRow(TJoinListRowFiller::FillRow(AFilename), AAfterRow);
}

void TSPWMainForm::AddFiles(const QStringList &AFiles) {
  std::vector<TJoinListSource> Sources;
  for (const QString &F : AFiles)
    Sources.push_back({F, TJoinListSource::TKind::skFile, {}});
  LoadSources(std::move(Sources));
}

QString TSPWMainForm::AddFilesFilter() {
  // File dialogs here match patterns with letter case: "*.mp3" becomes "*.[mM][pP]3".
  const auto AnyCase = [](const QStringList &APatterns) {
    QStringList Result;
    for (const QString &P : APatterns) {
      QString Any;
      for (const QChar C : P)
        Any += C.toLower() != C.toUpper() ? QStringLiteral("[%1%2]").arg(C.toLower(), C.toUpper()) : QString(C);
      Result.append(Any);
    }
    return Result.join(QLatin1Char(' '));
  };
  // The first filter joins every audio pattern; one filter per file type follows, joined by ";;"
  // as Qt file dialogs expect.
  QStringList Filters{Misc(2) + QStringLiteral(" (") +
                      AnyCase(TSWSession::AllAudioFilesFilter().split(QLatin1Char(';'), Qt::SkipEmptyParts)) +
                      QLatin1Char(')')};
  for (const TAudioFileType &T : AudioFileTypes())
    Filters.append(T.Text() + QStringLiteral(" (") + AnyCase(T.PatternList()) + QLatin1Char(')'));
  return Filters.join(QStringLiteral(";;"));
}

void TSPWMainForm::AddFilesActionExecute() {
  const QStringList Files = FHooks.GetOpenFileNames(this, AddFilesFilter());
  if (!Files.isEmpty())
    AddFiles(Files);
}

void TSPWMainForm::AddFoldersActionExecute() {
  std::vector<TJoinListSource> Sources;
  if (FHooks.AddFolder && FHooks.AddFolder(this, Sources))
    LoadSources(std::move(Sources));
}

bool TSPWMainForm::IsLoading() const { return FLoader && FLoader->IsRunning(); }

// Requests are queued in the order they arrive, and each runs only after the one before it has
// finished, so two drops are not mixed in the list. An empty request is ignored.
void TSPWMainForm::LoadSources(std::vector<TJoinListSource> ASources, int AAfterRow) {
  if (ASources.empty())
    return;
  FPendingLoads.push_back({std::move(ASources), AAfterRow});
  if (!IsLoading())
    StartNextLoad();
}

void TSPWMainForm::StartNextLoad() {
  if (FPendingLoads.empty() || IsLoading())
    return;
  // The oldest request is taken first.
  TLoadRequest Request = std::move(FPendingLoads.front());
  FPendingLoads.erase(FPendingLoads.begin());
  // A request appends when it has no row to follow or when that row is the last one: with 5 rows,
  // AfterRow 4 appends and AfterRow 2 anchors on row 2. A persistent index tracks the anchor while
  // the user moves or removes rows during the load.
  FLoadAppends = Request.AfterRow < 0 || Request.AfterRow >= Model->Count() - 1;
  FLoadAnchor = FLoadAppends ? QPersistentModelIndex() : QPersistentModelIndex(Model->index(Request.AfterRow, 0));
  LoadStatusLabel->setText(SWFormat(Misc(126), {0}));
  // A range of 0 to 0 shows a busy bar until the loader reports a total.
  LoadProgressBar->setRange(0, 0);
  LoadPanel->show();
  FLoader->Start(std::move(Request.Sources));
  UpdateActions();
  UpdateListSummary();
}

void TSPWMainForm::LoadProgress(bool AScanning, qsizetype AFound, qsizetype ADone, qsizetype ATotal) {
  // While the loader still searches folders only the count found so far is known, so the bar stays
  // busy.
  if (AScanning) {
    LoadStatusLabel->setText(SWFormat(Misc(126), {qint64(AFound)}));
    return;
  }
  LoadStatusLabel->setText(SWFormat(Misc(127), {qint64(ADone), qint64(ATotal)}));
  // The range is at least 1, since a range of 0 to 0 would turn the bar back into a busy indicator
  // once the total is known; a total of 0 gives a range of 0 to 1.
  LoadProgressBar->setRange(0, int(std::max<qsizetype>(ATotal, 1)));
  LoadProgressBar->setValue(int(ADone));
}

void TSPWMainForm::LoadRowsReady(const std::vector<TJoinListRow> &ARows) {
  int After = -1;
  // Rows go after the row they were dropped on, which may have moved meanwhile; when it is gone
  // they go to the end.
  if (!FLoadAppends) {
    if (FLoadAnchor.isValid())
      After = FLoadAnchor.row();
    else
      FLoadAppends = true;
  }
  // After each batch the anchor moves to the row AddRows returns, so the next batch follows this
  // one instead of landing before it.
  const int Last = Model->AddRows(ARows, After);
  if (!FLoadAppends)
    FLoadAnchor = QPersistentModelIndex(Model->index(Last, 0));
  UpdateListSummary();
}

// Runs the same way for a cancelled load: the panel is hidden, fields are prefilled from whatever
// rows arrived, and the next queued request starts, if any is left.
void TSPWMainForm::LoadFinished(bool ACancelled) {
  Q_UNUSED(ACancelled);
  LoadPanel->hide();
  PrefillTagInformation();
  UpdateListSummary();
  UpdateActions();
  StartNextLoad();
}

void TSPWMainForm::CancelLoading() {
  // The queue is emptied first, so the finish of the cancelled load finds nothing more to start.
  FPendingLoads.clear();
  if (FLoader)
    FLoader->Cancel();
}

// Fills only fields the user left empty: album and genre when blank after trimming and the year
// when it is not above 0. Title, artist, track and comment are never changed here.
void TSPWMainForm::PrefillTagInformation() {
  const std::vector<TJoinListRow> &Rows = Model->Rows();
  if (AlbumEdit->text().trimmed().isEmpty())
    AlbumEdit->setText(TSPWHelper::GetWeightenedString(Rows, TWeightenedField::wfAlbum));
  if (GenreEdit->text().trimmed().isEmpty())
    GenreEdit->setText(TSPWHelper::GetWeightenedString(Rows, TWeightenedField::wfGenre));
  // No year common to the files leaves the field blank.
  if (YearPMKSpinEditXP->Value() <= 0) {
    const int Year = TSPWHelper::GetWeightenedInteger(Rows, TWeightenedField::wfYear);
    if (Year > 0)
      YearPMKSpinEditXP->SetValue(Year);
    else
      YearPMKSpinEditXP->Clear();
  }
}

void TSPWMainForm::RemoveActionExecute() {
  const QList<int> Selected = VST->SelectedRows();
  if (Selected.isEmpty())
    return;
  Model->RemoveRows(Selected);
  // Selects the row now at the first removed position, or the last row if that is past the end:
  // removing rows {3, 4} from 5 leaves 3 rows and selects row 2.
  if (Model->Count() > 0)
    VST->SelectRows({std::min(int(Selected.first()), Model->Count() - 1)});
  UpdateListSummary();
  UpdateActions();
}

void TSPWMainForm::AnalyseActionExecute() {
  // The tool file list is refilled from the selected rows each time before it is passed on.
  Model->FillFileList(*FFileList, VST->SelectedRows(), false);
  bool Accepted = false;
  if (FHooks.Analyse)
    Accepted = FHooks.Analyse(this, *FFileList);
  // With the default hooks, which set no Analyse, the information message is shown each time.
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
  // When the options need a restart the window closes after the message; closeEvent skips its
  // question in that case.
  if (Global() && Global()->NeedsRestart()) {
    MessageBox(QMessageBox::Information, Misc(54));
    close();
  }
}

void TSPWMainForm::WebsiteActionExecute() {
  if (!Global())
    return;
  const QString Address = Global()->GetAppSiteURL();
  if (!Global()->ExecuteDocument(Address))
    MessageBox(QMessageBox::Warning, SWFormat(Misc(125), {Address}));
}

void TSPWMainForm::QuitActionExecute() { close(); }

void TSPWMainForm::UndoSortActionExecute() {
  VST->UndoSort();
  UpdateActions();
}

void TSPWMainForm::ManualActionExecute() {
  if (!THelpForm::ShowManual(this))
    MessageBox(QMessageBox::Warning, SWFormat(Misc(128), {Global() ? Global()->GetManualFilename() : QString()}));
}

void TSPWMainForm::AboutActionExecute() {
  TLibraryInfoList Libraries = TAboutForm::QtLibraries();
  if (FHooks.Libraries)
    for (TLibraryInfo &L : FHooks.Libraries())
      Libraries.push_back(std::move(L));
  TAboutForm::ShowAbout(Libraries, this);
}

void TSPWMainForm::EncoderOptionsActionExecute() {
  switch (const TEncoderMode Mode = ActiveEncoderMode()) {
  case TEncoderMode::emToMP3:
    TMP3SettingsForm::MP3Settings(FSettings.MP3, false, this);
    break;
  case TEncoderMode::emToFLAC:
    TFLACSettingsForm::FLACSettings(FSettings.FLAC, false, this);
    break;
  case TEncoderMode::emToOgg:
    TOggSettingsForm::OggSettings(FSettings.Ogg, false, this);
    break;
  case TEncoderMode::emToMPC:
    TMPCSettingsForm::MPCSettings(FSettings.MPC, this);
    break;
  case TEncoderMode::emToWAVPack:
    TWAVPackSettingsForm::WavPackSettings(FSettings.WAVPack, false, this);
    break;
  case TEncoderMode::emToWMA:
    TWMASettingsForm::WMASettings(FSettings.WMA, this);
    break;
  case TEncoderMode::emToAAC:
    TAACSettingsForm::AACSettings(FSettings.AAC, Mode, this);
    break;
  case TEncoderMode::emToMP4:
    TAACSettingsForm::AACSettings(FSettings.MP4, Mode, this);
    break;
  case TEncoderMode::emToM4A:
    TAACSettingsForm::AACSettings(FSettings.M4A, Mode, this);
    break;
  default:
    break;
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

// A join in progress keeps the window open whatever the reason for closing.
void TSPWMainForm::closeEvent(QCloseEvent *AEvent) {
  if (FProgressForm) {
    AEvent->ignore(); // a join is running: its own window decides
    return;
  }
  // A logout or kill does not wait for an answer: the settings are saved without asking. With
  // an empty list there is nothing to lose.
  if (!FClosing && Model->Count() > 0 && !(Global() && Global()->NeedsRestart()) &&
      !TSWApplication::TerminationRequested() &&
      MessageBox(QMessageBox::Question, Misc(13), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    AEvent->ignore();
    return;
  }
  FClosing = true;
  // A running load is cancelled and its queue emptied before settings and layout are written.
  CancelLoading();
  WriteSettings();
  SaveColumnLayout();
  DeleteLeftoverTempFiles();
  AEvent->accept();
}

void TSPWMainForm::showEvent(QShowEvent *AEvent) {
  QMainWindow::showEvent(AEvent);
  // Runs after the base show, when the tree has its real width for the name column to fill.
  VST->AdjustFillColumn();
}

bool TSPWMainForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::FocusOut) {
    if (auto *Edit = qobject_cast<QLineEdit *>(AWatched)) {
      const QString Text =
          TCWSimpleCapitalizer::FromSettings().DoCapitalize(Edit->text(), CapitalizeCheckBox->isChecked());
      if (Text != Edit->text())
        Edit->setText(Text);
    }
  }
  // The event is never consumed here, so the edit still handles its own focus change.
  return QMainWindow::eventFilter(AWatched, AEvent);
}

void TSPWMainForm::DisplayDropIndexDebug(int AIndex) { Q_UNUSED(AIndex); }
void TSPWMainForm::PendingRepaint() {}

// Starts collecting a drop: an insert drop remembers its position, anything else uses -1 so the
// files are appended.
void TSPWMainForm::OnFileDroppedStart(bool AInsertDrop, int ADropPosition) {
  FInsertNode = AInsertDrop ? ADropPosition : -1;
  FDropSources.clear();
}

void TSPWMainForm::OnFileDroppedDone(int ANumberOfDroppedItems) {
  Q_UNUSED(ANumberOfDroppedItems);
  // One load for the whole drop, so its files keep the drop's order at the drop position.
  LoadSources(std::move(FDropSources), FInsertNode);
  FDropSources.clear();
}

void TSPWMainForm::AddDroppedPath(const QString &AFilename, bool AInsert) {
  Q_UNUSED(AInsert); // where the drop's files go was decided at its start
  const QFileInfo Info(AFilename);
  // Folders are searched with the filter of all audio types; files that are not valid audio are
  // left out without a message.
  if (Info.isDir())
    FDropSources.push_back({AFilename, TJoinListSource::TKind::skTree, TSWSession::AllAudioFilesFilter()});
  else if (TPMKClassHelper::ValidAudioFile(AFilename, true))
    FDropSources.push_back({AFilename, TJoinListSource::TKind::skFile, {}});
}

void TSPWMainForm::OnFileDroppedAdd(const QString &AFilename) { AddDroppedPath(AFilename, false); }

void TSPWMainForm::OnFileDroppedInsert(const QString &AFilename, int AAtIndex) {
  Q_UNUSED(AAtIndex); // each file goes after the previous one, which may be many rows on
  AddDroppedPath(AFilename, true);
}
