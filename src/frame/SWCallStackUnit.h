#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// One frame of a call stack, resolved as far as the binary allows.
struct TSWCallStackEntry {
  quintptr Address = 0;
  QString Module;    // file name of the executable or shared library
  QString Function;  // demangled, with its parameter list; empty when unknown
  QString UnitName;  // source file name when debug information is there, else the module
  QString ClassName; // the scope before the function's last "::"
  QString Procedure; // the function's own name
  int Line = 0;      // 0 when unknown
};

// Call stacks of the calling thread through backtrace(3); source files and lines come from the
// debug information when the build has libbacktrace.
class TSWCallStack {
public:
  TSWCallStack() = delete;

  static constexpr int MaxFrames = 99;

  // Raw return addresses, cheap enough to take when an error is raised; ASkip drops the
  // innermost frames (this function itself is never included).
  static std::vector<void *> CaptureAddresses(int ASkip = 0, int AMax = MaxFrames);
  static std::vector<TSWCallStackEntry> Resolve(const std::vector<void *> &AAddresses);
  static std::vector<TSWCallStackEntry> Capture(int ASkip = 0, int AMax = MaxFrames);
  // One line per entry: "#n module: function (file:line)".
  static QString Text(const std::vector<TSWCallStackEntry> &AEntries);
  // "A::B<int>::f(int) const" gives "A::B<int>" and "f".
  static void SplitFunction(const QString &AFunction, QString &AClassName, QString &AProcedure);
  static QString Demangle(const char *AName);
  // Whether entries carry source files and lines in this build.
  static bool HasSourceLines();
};
