#pragma once

#include "MPEGAnalyserThreadUnit.h"
#include "MPEGRepairUnit.h"
#include "UIBaseFormUnit.h"

#include <QColor>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QChartView;
class QGroupBox;
class QLabel;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The "MP3 Analyzer" window: the scanned files with their quality, the summary of the selected
// file, its bitrate chart and its HTML report.
class TMPEGAnalyzeForm : public TUIBaseForm {
  Q_OBJECT
public:
  // The dialogs the window opens, replaceable so that tests can answer them.
  struct TDialogs {
    std::function<QString(QWidget *, const QString &ACaption, const QString &AFile, const QString &AFilter)> SaveFile;
    std::function<QString(QWidget *, const QString &ACaption)> Folder;
    std::function<bool(QWidget *, const QString &AText)> Confirm;
    std::function<void(QWidget *, const QString &AText)> Error;
    std::function<void(QWidget *, const QString &AText)> Information;
  };
  static TDialogs &Dialogs();

  explicit TMPEGAnalyzeForm(QWidget *AParent = nullptr);
  ~TMPEGAnalyzeForm() override;

  bool AddFileCallback(const QString &AFilename, int AID = 0);
  void ScanFiles();
  void GetResultAsList(std::vector<int> &AResultList) const;
  void ShowFLACWarning();

  // The analyse command of the main window: every MPEG or FLAC file of AFiles; false when none
  // could be added (the user was told so).
  static bool RunAnalyseCommand(const QStringList &AFiles, QWidget *AParent);
  // Line-separated paths; the window is shown modally.
  static TQualityRating AnalyseFiles(const QString &AFileList, QWidget *AParent = nullptr);
  // The same without showing the window; one entry per row, 0 for a good file and 1 otherwise.
  static void AnalyseFilesSilent(const QString &AFileList, std::vector<int> &AResultList, QWidget *AParent = nullptr);

  bool ScanAborted() const { return FScanAborted; }
  int FileCount() const { return int(FRows.size()); }
  bool NeedsRefresh() const { return FNeedsRefresh; }
  const TMPEGNode &Row(int AIndex) const { return FRows.at(size_t(AIndex)); }
  QTreeWidget *FileList() const { return FFileList; }
  // Whether repairs keep a backup copy ("Create backup files").
  bool CreateBackups() const;
  void SetCreateBackups(bool AValue);
  void SelectRow(int AIndex);
  // The properties window of the current row's file ("Properties..." and a double click).
  void ShowProperties();

  static QIcon QualityIcon(TQualityRating ARating);
  // The background of a row of this rating, from the window's palette.
  QColor RowColor(TQualityRating ARating) const;
  // Whether the selected file would need the task (the tasks panel shows it then).
  static bool IsRecommended(const QAction *AAction);

  // A value axis from 0 with round steps (1, 2 or 5 times a power of ten).
  struct TAxisScale {
    double Max;
    double Step;
    int Ticks;
  };
  static TAxisScale RoundAxis(double AMax, int AMaxTicks = 6);

private:
  QAction *MakeAction(const char *AName, const QString &AText);
  void BuildWindow();
  void RefreshRow(int AIndex);
  int CurrentRow() const;
  QList<int> SelectedRows() const;
  void UpdateDetails();
  void UpdateChart(const TMPEGNode &ANode);
  void ShowReport(const TMPEGNode &ANode);
  QString TempReportName() const;
  void SetMPEGTasksEnabled(bool AEnabled);
  // Tasks this version cannot carry out stay disabled with AWhy as their tooltip.
  static void SetNotAvailable(QAction *AAction, const QString &AWhy);
  void SetRecommended(QAction *AAction, bool AValue);

  void SaveReport();
  void SaveAllReports();
  void SaveBadFiles();
  void DeleteFiles();
  void ToggleSidebar();
  // Repairs the selected MPEG files through the safe-replace helper, analyses them again and
  // tells what was done; AOnlyNeeded: each file gets what its analysis asks for (Fix errors).
  void RepairFiles(const TMPEGRepairSet &ARepairs, bool AOnlyNeeded);

  std::vector<TMPEGNode> FRows;
  TBitrateList FBitrateList;
  QStringList FFileNames;
  bool FScanAborted = false;
  bool FNeedsRefresh = false;
  bool FFLACInvolved = false;
  QDateTime FStartTime, FEndTime;

  QTreeWidget *FFileList = nullptr;
  QSplitter *FSplitter = nullptr;
  QWidget *FDetailsPane = nullptr;
  QTabWidget *FPages = nullptr;
  QWidget *FFLACPanel = nullptr;
  QLabel *FFileNameLabel = nullptr;
  QLabel *FQualityLabel = nullptr;
  QLabel *FSyncLabel = nullptr;
  QLabel *FXingLabel = nullptr;
  QLabel *FSummaryIcon = nullptr;
  QGroupBox *FTasksPanel = nullptr;
  QLabel *FFLACSummaryLabel = nullptr;
  QLabel *FFLACErrorMessageLabel = nullptr;
  QLabel *FFLACErrorMessage = nullptr;
  QLabel *FFLACDecoderStateLabel = nullptr;
  QLabel *FFLACDecoderState = nullptr;
  QLabel *FFLACID3v2Label = nullptr;
  QChartView *FChartView = nullptr;
  QLabel *FSingleBitrateLabel = nullptr;
  QTextBrowser *FBrowser = nullptr;

  QAction *FSaveReportAction = nullptr;
  QAction *FSaveAllReportsAction = nullptr;
  QAction *FSaveBadFilesAction = nullptr;
  QAction *FDeleteAction = nullptr;
  QAction *FRemoveFileAction = nullptr;
  QAction *FPropertiesAction = nullptr;
  QAction *FToggleSidebarAction = nullptr;
  QAction *FRemoveLeadingBytesAction = nullptr;
  QAction *FCorrectVBRHeaderAction = nullptr;
  QAction *FRemovePicturesAction = nullptr;
  QAction *FRemoveAPEv2Action = nullptr;
  QAction *FApplyQualityAction = nullptr;
  QAction *FFixErrorsAction = nullptr;
  QAction *FRemoveTrailingBytesAction = nullptr;
  QAction *FDropDamagedFramesAction = nullptr;
  QCheckBox *FBackupCheckBox = nullptr;
  // Commands this version cannot carry out, with the "MPEGA" text that says so.
  QList<std::pair<QAction *, int>> FNotAvailable;
};
