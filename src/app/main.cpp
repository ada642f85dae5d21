#include "SWApplicationUnit.h"
#include "SWGlobalUnit.h"
#include "SWWidgetAdapterUnit.h"
#include "UIBaseFormUnit.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// The main window until the join list moves in.
class TSPWMainForm : public QMainWindow {
public:
  TSPWMainForm() {
    setObjectName(QStringLiteral("SPWMainForm"));
    setWindowTitle(QStringLiteral("Splicewell"));
    auto *Central = new QWidget(this);
    auto *Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(TUIFormHelper::CreateHeaderBand(Central));
    Layout->addStretch(1);
    setCentralWidget(Central);
    resize(1000, 640);
    TUIFormHelper::Translate(this);
    TUIFormHelper::SetFormDimensions(this);
  }
  ~TSPWMainForm() override { TUIFormHelper::StoreFormDimensions(this); }
};

} // namespace

int main(int argc, char *argv[]) {
  TSWApplication App(argc, argv);
  TSWApplication::setApplicationName(QStringLiteral("Splicewell"));
  TSWApplication::setApplicationDisplayName(QStringLiteral("Splicewell"));
  TSWApplication::setApplicationVersion(TSWGlobal::VersionText());

  std::unique_ptr<TSWGlobal> Global;
  try {
    Global = std::make_unique<TSWGlobal>();
  } catch (const ESWStartupError &E) {
    QMessageBox::critical(nullptr, QStringLiteral("Splicewell"), QString::fromUtf8(E.what()));
    return 1;
  }
  TSWWidgetAdapter Adapter;
  TCWTranslationEngine::SetWidgetAdapter(&Adapter);
  Global->SetOpenFunction([](const QString &ATarget) {
    return QDesktopServices::openUrl(ATarget.contains(QStringLiteral("://")) ? QUrl(ATarget)
                                                                              : QUrl::fromLocalFile(ATarget));
  });
  TSWApplication::InstallCrashHandler(Global->GetLogsFolder());
  TSWApplication::QuitOnTerminationSignals();
  Global->AddToLog(QStringLiteral("Splicewell ") + TSWGlobal::VersionText() + QStringLiteral(" started"));

  int Result = 0;
  {
    TSPWMainForm MainForm;
    MainForm.show();
    Result = TSWApplication::exec();
  }
  Global->AddToLog(QStringLiteral("Splicewell closed"));
  TCWTranslationEngine::SetWidgetAdapter(nullptr);
  Global.reset(); // saves the settings
  return Result;
}
