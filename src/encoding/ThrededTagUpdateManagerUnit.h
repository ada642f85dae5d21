// The output tagging: a join's result gets its tags through its container's writer; no thread of its own.
#pragma once

#include <QString>
#include <QtGlobal>

#include <exception>
#include <vector>

struct TSPWTagInformation;

// One failed tag write, kept when the caller asks for a list instead of the log.
struct TSaveErrorItem {
  QString ExceptionMessage;
  QString ExceptionClass;
  QString ExceptionFile;
  QString CallStack;
  bool IsWMAError() const;
  bool IsFLACError() const;
  bool IsUnableToDelete() const;
};

// What the failure report says about an exception: its text, its class and where it arose.
struct TTagException {
  QString Message;
  QString ClassName;
  std::vector<void *> CallStack; // return addresses; empty: the report takes the current stack
  // From the exception being handled; call inside a catch block.
  static TTagException FromCurrent();
};

// Writes tag cache files into audio files, choosing the writer by the file's extension.
class TThrededTagUpdateManager {
public:
  TThrededTagUpdateManager() = delete;

  // True when the tags were written; the cache files are then deleted. A failure is logged with
  // a report in the logs folder, or, with AErrorList, added to that list instead.
  static bool ApplyCachedTags(const QString &AFilename, const QString &AID3v2CacheFile, const QString &AID3v1CacheFile,
                              const QString &ALyrics3CacheFile, qint32 ADatabaseID, bool AUseAPE2AndID3v2,
                              bool AIgnoreReadOnly, bool ACopyOriginalTags, bool AVerbose,
                              std::vector<TSaveErrorItem> *AErrorList = nullptr);
  // The failure report: the file, the exception and its call stack as XML items. With ASave it
  // is also written as "tagexception <date time>.txt" into the logs folder (ASavedAs: its path).
  static QString DumpCallstack(const QString &AFilename, const TTagException &AException, bool ASave,
                               QString *ASavedAs = nullptr);
};

// Writes the tag information of the main window's side panel into a joined file; false when the
// tags could not be written. The cache files go into ATempFolder (empty: the program's temporary
// folder). Without AErrorList a failure is logged and its cache files stay for the main window's
// clean-up; with it the failure is added there and the cache files are removed, as callers
// without that clean-up would leave them behind.
class TOutputTagging {
public:
  TOutputTagging() = delete;
  static bool TagResult(const QString &AFilename, const TSPWTagInformation &ATags, const QString &ATempFolder = {},
                        std::vector<TSaveErrorItem> *AErrorList = nullptr);
};
