#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Finds the files of a folder that match a pattern list such as "*.MP3;*.MP2;". A filter
// without ";" finds nothing, so single patterns end with ";".
class TRecursiveScan {
public:
  // Every matching file of APath and all its subfolders, depth first in listing order.
  void AddDirectories(const QString &APath, const QString &AFilter);
  // The matching files directly inside APath, grouped by pattern in filter order.
  void AddSingleDirectory(const QString &APath, const QString &AFilter);

  const QStringList &FileList() const { return FFileList; }
  bool SkipSystemFolders() const { return FSkipSystemFolders; }
  void SetSkipSystemFolders(bool AValue) { FSkipSystemFolders = AValue; }
  // Called now and then during long scans (the window keeps repainting there).
  void SetOnProgress(std::function<void()> AFunction) { FOnProgress = std::move(AFunction); }

private:
  void ScanFolder(const QString &APath, const QStringList &APatterns, int ADepth);
  static QStringList SplitFilter(const QString &AFilter);

  QStringList FFileList;
  QString FFilter;
  bool FSkipSystemFolders = false;
  std::function<void()> FOnProgress;
  int FVisited = 0;
};
