#pragma once

#include <QApplication>

// The desktop program's application object. An exception that reaches the event loop is shown
// in the error box and written to a report in the logs folder, and the program goes on.
class TSWApplication : public QApplication {
  Q_OBJECT
public:
  TSWApplication(int &argc, char **argv);
  bool notify(QObject *AReceiver, QEvent *AEvent) override;

  // Shows the box and writes "exception <date time>.txt"; returns the report's path.
  static QString HandleException(const QString &AClassName, const QString &AMessage);
  // Fatal signals write a short report with the call stack into AFolder before the program dies.
  static void InstallCrashHandler(const QString &AFolder);
  // SIGTERM and SIGINT (logout, Ctrl-C) end the event loop like closing the window, so the
  // settings are saved.
  static void QuitOnTerminationSignals();
  // The call stack of the calling thread as text.
  static QString CallStackText();
  // Off in tests: the report is written, the box is not shown.
  static void SetShowErrorBox(bool AShow);
};
