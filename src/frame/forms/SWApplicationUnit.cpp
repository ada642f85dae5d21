/*
 * Extends QApplication to catch exceptions that escape event handlers, to write a crash file on
 * fatal signals, and to turn SIGTERM and SIGINT into an orderly quit through the event loop.
 * notify catches the exception, and HandleException logs it, writes a report with the call stack
 * and shows a message box unless that has been switched off. InstallCrashHandler sets the crash
 * file name before any crash can occur. QuitOnTerminationSignals needs qApp to exist, because its
 * notifier is parented to it.
 */
#include "SWApplicationUnit.h"

#include "SWGlobalUnit.h"

#include <QDateTime>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>

namespace {

bool GShowErrorBox = true;
// A fixed buffer lets the signal handler read a path that is already prepared, without allocating
// memory.
char GCrashFile[4096] = {};

QString Demangle(const char *AName) {
  int Status = 0;
  // Demangling counts as successful only when Status is 0 and the result is not null; otherwise
  // the raw name is used. Freeing a null pointer does nothing.
  char *Plain = abi::__cxa_demangle(AName, nullptr, nullptr, &Status);
  const QString Result = QString::fromUtf8(Status == 0 && Plain ? Plain : AName);
  std::free(Plain);
  return Result;
}

// The two ends of the socketpair: the signal handler writes to index 0 and the notifier reads from
// index 1.
int GQuitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  // The handler only writes one byte; the actual quitting happens later, in the event loop.
  const char Byte = 1;
  [[maybe_unused]] auto R = ::write(GQuitPipe[0], &Byte, 1);
}

void OnFatalSignal(int ASignal) {
  // Only async-signal-safe calls here.
  const int Fd = ::open(GCrashFile, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (Fd >= 0) {
    const char *Name = ::strsignal(ASignal);
    [[maybe_unused]] auto R = ::write(Fd, "Fatal signal: ", 14);
    R = ::write(Fd, Name, std::strlen(Name));
    R = ::write(Fd, "\n", 1);
    void *Frames[64];
    ::backtrace_symbols_fd(Frames, ::backtrace(Frames, 64), Fd);
    ::close(Fd);
  }
  // Restoring the default action and raising the signal again ends the process with the original
  // signal.
  std::signal(ASignal, SIG_DFL);
  std::raise(ASignal);
}

} // namespace

TSWApplication::TSWApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TSWApplication::notify(QObject *AReceiver, QEvent *AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::exception &E) {
    HandleException(Demangle(typeid(E).name()), QString::fromUtf8(E.what()));
  } catch (...) {
    HandleException(QStringLiteral("unknown"), QStringLiteral("An exception of unknown type"));
  }
  // After the exception is handled the event is reported as not handled, and the application keeps
  // running.
  return false;
}

QString TSWApplication::CallStackText() {
  void *Frames[64];
  const int Count = ::backtrace(Frames, 64);
  char **Symbols = ::backtrace_symbols(Frames, Count);
  QString Result;
  // At most 64 frames are listed. If backtrace_symbols returns null the loop is skipped and the
  // text is empty.
  for (int I = 0; Symbols && I < Count; ++I)
    Result += QString::fromLocal8Bit(Symbols[I]) + QLatin1Char('\n');
  std::free(Symbols);
  return Result;
}

QString TSWApplication::HandleException(const QString &AClassName, const QString &AMessage) {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return {};
  const QString Text = Global->ExceptionMessage(AClassName, AMessage);
  Global->AddToLog(QStringLiteral("Exception: %1: %2").arg(AClassName, AMessage));
  const QString Report = Global->WriteExceptionReport(QStringLiteral("exception"),
                                                      Text + QStringLiteral("\n\nCall stack:\n") + CallStackText());
  // SetShowErrorBox(false) suppresses the message box, but the log entry and the report are still
  // written.
  if (GShowErrorBox)
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), Text);
  return Report;
}

void TSWApplication::InstallCrashHandler(const QString &AFolder) {
  // AFolder is prepended as it is, so it needs a trailing separator. The name includes a timestamp
  // down to the second.
  const QByteArray Path = (AFolder + QStringLiteral("crash %1.txt")
                                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))))
                              .toLocal8Bit();
  // Copying at most the size minus one keeps the last byte zero, so the string stays terminated; a
  // longer path is cut short.
  std::strncpy(GCrashFile, Path.constData(), sizeof(GCrashFile) - 1);
  for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    std::signal(Signal, OnFatalSignal);
}

void TSWApplication::SetShowErrorBox(bool AShow) { GShowErrorBox = AShow; }

void TSWApplication::QuitOnTerminationSignals() {
  // A second call returns early. If socketpair fails, no signal handler is installed.
  if (GQuitPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GQuitPipe) != 0)
    return;
  auto *Notifier = new QSocketNotifier(GQuitPipe[1], QSocketNotifier::Read, qApp);
  QObject::connect(Notifier, &QSocketNotifier::activated, qApp, [] {
    char Byte = 0;
    [[maybe_unused]] auto R = ::read(GQuitPipe[1], &Byte, 1);
    // Windows are closed first, so they receive their close events before the event loop stops.
    QApplication::closeAllWindows();
    QApplication::quit();
  });
  struct sigaction Action {};
  Action.sa_handler = OnQuitSignal;
  sigemptyset(&Action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR.
  Action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &Action, nullptr);
  ::sigaction(SIGINT, &Action, nullptr);
}
