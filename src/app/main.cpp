/*
 * Starts the application. It builds the global state, wires the translation adapter, the open
 * function, the crash handler and the hooks, then runs the main window's event loop and tears the
 * pieces down in reverse order.
 */
#include "EncoderUnitTypesUnit.h"
#include "SPWMainFormUnit.h"
#include "SWApplicationUnit.h"
#include "SWGlobalUnit.h"
#include "SWProgramHooksUnit.h"
#include "SWWidgetAdapterUnit.h"
#include "UIBaseFormUnit.h"
#include "UpdateCheckFormUnit.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <memory>


int main(int argc, char *argv[]) {
  TSWApplication App(argc, argv);
  TSWApplication::setApplicationName(QStringLiteral("Splicewell"));
  TSWApplication::setApplicationDisplayName(QStringLiteral("Splicewell"));
  TSWApplication::setApplicationVersion(TSWGlobal::VersionText());

  std::unique_ptr<TSWGlobal> Global;
  try {
    Global = std::make_unique<TSWGlobal>();
  } catch (const ESWStartupError &E) {
    // A startup failure is shown with no parent window, and the program ends with exit code 1
    // before any window exists.
    QMessageBox::critical(nullptr, QStringLiteral("Splicewell"), QString::fromUtf8(E.what()));
    return 1;
  }
  // Words of the settings summaries, read once now that the language is loaded.
  TEncodingHelpers::LoadEncoderSettingsWords(Global->TM());
  TSWWidgetAdapter Adapter;
  TCWTranslationEngine::SetWidgetAdapter(&Adapter);
  Global->SetOpenFunction([](const QString &ATarget) {
    // Targets containing "://" are opened as URLs; anything else, such as a plain path, becomes a
    // file URL.
    return QDesktopServices::openUrl(ATarget.contains(QStringLiteral("://")) ? QUrl(ATarget)
                                                                              : QUrl::fromLocalFile(ATarget));
  });
  TSWApplication::InstallCrashHandler(Global->GetLogsFolder());
  TSWApplication::QuitOnTerminationSignals();
  TSWProgramHooks::Install();
  Global->AddToLog(QStringLiteral("Splicewell ") + TSWGlobal::VersionText() + QStringLiteral(" started"));

  int Result = 0;
  {
    TSPWMainForm MainForm;
    MainForm.show();
    // The automatic update check, once the main window is on screen.
    QTimer::singleShot(0, &MainForm, [&MainForm] { TUpdateCheckForm::AutomaticCheck(&MainForm); });
    Result = TSWApplication::exec();
  }
  Global->AddToLog(QStringLiteral("Splicewell closed"));
  TCWTranslationEngine::SetWidgetAdapter(nullptr);
  Global.reset(); // saves the settings
  return Result;
}
