#pragma once

#include "EncoderUnitTypesUnit.h"
#include "JoinFinisherUnit.h"
#include "JoinListLoaderUnit.h"
#include "PMKDragVirtualStringTreeUnit.h"
#include "SPWHelperUnit.h"
#include "SWLibraryInfoUnit.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class TEncodeWaitThread;
class TJoinListModel;
class TPMKSpinEditXP;
class TToolFileList;
class TTranscodeProgressForm;

// The program's one main window: the join list, the output format with its settings, the tag
// information of the result and every command.
class TSPWMainForm : public QMainWindow, public IDropListener {
  Q_OBJECT
public:
  // Windows and steps that live in other parts of the program, set by the program's start-up.
  // Tests replace the file dialogs here.
  struct THooks {
    std::function<QStringList(QWidget *AParent, const QString &AFilter)> GetOpenFileNames;
    std::function<QString(QWidget *AParent, const QString &AFileName, const QString &AFilter,
                          const QString &ADefaultExt)>
        GetSaveFileName;
    // The "Add Folders" window: true on OK with the folders to scan.
    std::function<bool(QWidget *AParent, std::vector<TJoinListSource> &ASources)> AddFolder;
    // The analyser window for a work list; false when it accepted no file.
    std::function<bool(QWidget *AParent, const TToolFileList &AList)> Analyse;
    // The properties window; while there is none, "Properties..." is disabled and says why.
    std::function<void(QWidget *AParent, const QString &AFilename)> ShowProperties;
    // The libraries the About window lists, besides Qt.
    std::function<TLibraryInfoList()> Libraries;
    // Silent analysis of the joined file: one result per analysed file, 0 = no problem.
    std::function<QList<int>(const QString &AFilename)> SilentAnalysis;
    // Writes the tag information into the joined file; false with the reason. Unset: the
    // output tagging.
    std::function<bool(const QString &AFilename, const TSPWTagInformation &ATags, QString *AError)> TagResult;
  };
  static THooks &Hooks();

  explicit TSPWMainForm(QWidget *AParent = nullptr);
  ~TSPWMainForm() override;

  // Commands.
  void AddFilesActionExecute();
  void AddFoldersActionExecute();
  void RemoveActionExecute();
  void AnalyseActionExecute();
  void PropertiesActionExecute();
  void OptionsActionExecute();
  void WebsiteActionExecute();
  void JoinActionExecute();
  void EncoderOptionsActionExecute();
  void SelectAllActionExecute();
  void ClearSelectionActionExecute();
  void MoveUpActionExecute();
  void MoveDownActionExecute();
  void StopThreadActionExecute();
  void MinimizeActionExecute();
  void QuitActionExecute();
  void UndoSortActionExecute();
  void ManualActionExecute();
  void AboutActionExecute();

  // Adds one file after AAfterRow (-1: at the end) at once; returns the new row's index.
  int AddFile(const QString &AFilename, int AAfterRow = -1);
  // Adds files and folders on worker threads while the window goes on: rows appear in source
  // order after AAfterRow (-1: at the end), with a progress line and Cancel under the list.
  // Loads asked for while one runs follow it in turn.
  void LoadSources(std::vector<TJoinListSource> ASources, int AAfterRow = -1);
  void AddFiles(const QStringList &AFiles);
  bool IsLoading() const;
  void CancelLoading();
  void PrefillTagInformation();
  // The "Add Files..." dialog's filters: every audio extension, then one entry per format.
  static QString AddFilesFilter();
  void UpdateListSummary();
  void UpdateActions();
  void UpdateOutputFormat();
  // For a join without re-encoding: whether the listed sources qualify, or which one does not
  // and why (empty when they do, or when another format is chosen).
  QString StreamCopyProblem() const;
  TEncoderMode ActiveEncoderMode() const;
  TSPWTagInformation TagInformation() const;
  const TEncoderSettings &EncoderSettings() const { return FSettings; }
  TEncoderSettings &EncoderSettings() { return FSettings; }

  void ReadSettings();
  void WriteSettings();
  // "WriteChapters" as the box says it: 0 never, 1 always, 2 M4B results only.
  int ChaptersSetting() const;
  bool LoadColumnLayout();
  bool SaveColumnLayout();
  // Deletes "prop_*.*", "te_*.*" and "*.ID3*" in the temporary folder.
  static void DeleteLeftoverTempFiles();

  // Message boxes of this window (tests answer them by object name "SWMessageBox").
  QMessageBox::StandardButton MessageBox(QMessageBox::Icon AIcon, const QString &AText,
                                         QMessageBox::StandardButtons AButtons = QMessageBox::Ok);

  // Every join that ran through this window: the summary values of the last one.
  struct TLastJoin {
    bool Finished = false;
    bool Aborted = false;
    QString ResultFilename;
    QStringList Errors;
    bool PostAnalysed = false;
    bool AnalysisOK = false;
    bool CueFile = false;
    TJoinReport Report; // what the "Join results" window showed
  };
  const TLastJoin &LastJoin() const { return FLastJoin; }

  // IDropListener.
  void DisplayDropIndexDebug(int AIndex) override;
  void OnFileDroppedAdd(const QString &AFilename) override;
  void OnFileDroppedInsert(const QString &AFilename, int AAtIndex) override;
  void OnFileDroppedDone(int ANumberOfDroppedItems) override;
  void OnFileDroppedStart(bool AInsertDrop, int ADropPosition) override;
  void PendingRepaint() override;

  // Controls, by their component names.
  TPMKDragVirtualStringTree *VST;
  TJoinListModel *Model;
  QComboBox *EncodeToComboBox;
  QLabel *ActiveEncoderSettingsLabel;
  QCheckBox *PostAnalyseCheckBox;
  QCheckBox *GenerateCueCheckBox;
  QCheckBox *ConvertSourcesCheckBox;
  // Checked: chapters in every result that can carry them; partly checked: in M4B results.
  QCheckBox *WriteChaptersCheckBox;
  QCheckBox *KeepSourceChaptersCheckBox;
  QGroupBox *RSBPanel;
  QLineEdit *TitleEdit, *ArtistEdit, *AlbumEdit, *GenreEdit, *CommentEdit;
  TPMKSpinEditXP *YearPMKSpinEditXP, *TrackPMKSpinEditXP;
  QCheckBox *CapitalizeCheckBox;
  QLabel *HeaderInfoLabel;
  QMenu *PopupMenu;
  QMenu *FileMenu, *EditMenu, *ToolsMenu, *HelpMenu;
  QAction *AddFilesAction, *AddFoldersAction, *RemoveAction, *AnalyseAction, *PropertiesAction, *OptionsAction,
      *WebsiteAction, *JoinAction, *EncoderOptionsAction, *ChangeAction, *SelectAllAction, *ClearSelectionAction,
      *MoveUpAction, *MoveDownAction, *StopThreadAction, *MinimizeAction, *HelpItem, *QuitAction, *UndoSortAction,
      *ManualAction, *AboutAction;
  // The progress of a running load, under the list.
  QWidget *LoadPanel;
  QLabel *LoadStatusLabel;
  QProgressBar *LoadProgressBar;
  QPushButton *LoadCancelButton;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void CreateActions();
  void CreateControls();
  void CreateMenus();
  void StartNextLoad();
  void LoadProgress(bool AScanning, qsizetype AFound, qsizetype ADone, qsizetype ATotal);
  void LoadRowsReady(const std::vector<TJoinListRow> &ARows);
  void LoadFinished(bool ACancelled);
  QWidget *CreateOutputPanel(QWidget *AParent);
  QWidget *CreateTagPanel(QWidget *AParent);
  void AddDroppedPath(const QString &AFilename, bool AInsert);
  // The join's steps after the save dialog, and its callbacks.
  void RunJoin(const TEncodeParams &AParams);
  void JoinProgress();
  void JoinDone();
  void FinishJoin();

  THooks &FHooks;
  TEncoderSettings FSettings;
  // The list changed while a copy format is chosen: its sources are checked again once it
  // rests (a list that is loading changes often).
  class QTimer *FStreamCopyCheck = nullptr;
  bool FBASSInited = false;
  bool FMinimized = false;
  int FInsertNode = -1;
  QString FResultFilename;
  QString FNoFilesCaption, FNoFilesDesc;
  std::unique_ptr<TToolFileList> FFileList;
  QStringList FCompletedFiles;
  TEncoderMode FEncodeMode = TEncoderMode::emUnknown;
  bool FAborted = false;
  TTranscodeProgressForm *FProgressForm = nullptr; // frees itself on close
  std::unique_ptr<TEncodeWaitThread> FEncodeThread;
  int FTotalFiles = 0;
  QList<int> FAnalyseResultList;
  QSplitter *FSplitter = nullptr;
  TLastJoin FLastJoin;
  TJoinOutcome FJoinOutcome; // copied when the pipeline ends
  bool FJoinEnded = false;
  QEventLoop *FJoinWait = nullptr; // a cancelled join's wait for its pipeline to end
  bool FClosing = false;
  // Loads: the running one, where its rows go, and those waiting for it.
  struct TLoadRequest {
    std::vector<TJoinListSource> Sources;
    int AfterRow = -1;
  };
  TJoinListLoader *FLoader = nullptr;
  QPersistentModelIndex FLoadAnchor; // the row the next loaded rows follow
  bool FLoadAppends = true;
  std::vector<TLoadRequest> FPendingLoads;
  // Dropped paths, gathered between the start and the end of one drop.
  std::vector<TJoinListSource> FDropSources;
};
