/*
 * Puts the analyser, the properties window, the library list and the update check behind the main
 * window's hook functions and the Options window's update function, so those windows reach them
 * only through these callbacks. Install has to run before the main window calls any of them.
 */
#include "SWProgramHooksUnit.h"

#include "AnalyserLibraryInfoUnit.h"
#include "AudioLibraryInfoUnit.h"
#include "FilePropertiesFormUnit.h"
#include "MPEGAnalyzeFormUnit.h"
#include "OptionsFormUnit.h"
#include "SPWMainFormUnit.h"
#include "SWGlobalUnit.h"
#include "ToolFileListUnit.h"
#include "UpdateCheckFormUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <vector>

namespace {

bool AnalyseFiles(QWidget *AParent, const TToolFileList &AList) {
  QStringList Files;
  AList.GetFileList(Files);
  // The form lives on the stack and is shown with exec, so it ends when this function returns.
  TMPEGAnalyzeForm Form(AParent);
  for (const QString &F : Files)
    Form.AddFileCallback(F, 255);
  // No file accepted: the main window says so.
  if (Form.FileCount() == 0)
    return false;
  Form.ScanFiles();
  // An aborted scan skips the window but still counts as handled, so the caller reports no
  // failure.
  if (!Form.ScanAborted()) {
    Form.ShowFLACWarning();
    Form.exec();
  }
  return true;
}

QList<int> AnalyseSilently(const QString &AFilename) {
  std::vector<int> Results;
  TMPEGAnalyzeForm::AnalyseFilesSilent(AFilename, Results, QApplication::activeWindow());
  return QList<int>(Results.begin(), Results.end());
}

} // namespace

void TSWProgramHooks::Install() {
  TSPWMainForm::THooks &H = TSPWMainForm::Hooks();
  H.Analyse = AnalyseFiles;
  H.SilentAnalysis = AnalyseSilently;
  H.ShowProperties = [](QWidget *AParent, const QString &AFilename) {
    TFilePropertiesForm::DisplayProperties(AFilename, false, AParent);
  };
  H.Libraries = [] {
    TLibraryInfoList L = AudioLibraryInfo();
    for (TLibraryInfo &I : AnalyserLibraryInfo())
      L.push_back(std::move(I));
    return L;
  };
  TOptionsForm::CheckForUpdatesFunction() = [](TOptionsForm *AForm) { TUpdateCheckForm::CheckFromOptions(AForm); };
}
