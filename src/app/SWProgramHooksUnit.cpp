#include "SWProgramHooksUnit.h"

#include "MPEGAnalyzeFormUnit.h"
#include "SPWMainFormUnit.h"
#include "SWGlobalUnit.h"
#include "ToolFileListUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <vector>

namespace {

bool AnalyseFiles(QWidget *AParent, const TToolFileList &AList) {
  QStringList Files;
  AList.GetFileList(Files);
  TMPEGAnalyzeForm Form(AParent);
  for (const QString &F : Files)
    Form.AddFileCallback(F, 255);
  // No file accepted: the main window says so.
  if (Form.FileCount() == 0)
    return false;
  Form.ScanFiles();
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

void PropertiesNotAvailable(QWidget *AParent, const QString &) {
  const TSWGlobal *G = TSWGlobal::Instance();
  QMessageBox Box(QMessageBox::Information, QStringLiteral("Splicewell"), G ? G->TM().MPEGAString(38) : QString(),
                  QMessageBox::Ok, AParent);
  Box.setObjectName(QStringLiteral("SWMessageBox"));
  Box.exec();
}

} // namespace

void TSWProgramHooks::Install() {
  TSPWMainForm::THooks &H = TSPWMainForm::Hooks();
  H.Analyse = AnalyseFiles;
  H.SilentAnalysis = AnalyseSilently;
  H.ShowProperties = PropertiesNotAvailable;
}
