#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>

// Finds the files of a folder that match a pattern list such as "*.MP3;*.MP2;". A filter
// without ";" finds nothing, so single patterns end with ";".
// Names come in natural order ("CD 9" before "CD 10"), folder by folder: the files of a folder
// first, then each of its subfolders in turn. The file system lists a folder in no useful order.
class TRecursiveScan {
public:
  // Every matching file of APath and all its subfolders. Each real folder is visited once, so
  // links that lead back up the tree add nothing.
  void AddDirectories(const QString &APath, const QString &AFilter);
  // The matching files directly inside APath, grouped by pattern in filter order.
  void AddSingleDirectory(const QString &APath, const QString &AFilter);

  const QStringList &FileList() const { return FFileList; }
  bool SkipSystemFolders() const { return FSkipSystemFolders; }
  void SetSkipSystemFolders(bool AValue) { FSkipSystemFolders = AValue; }
  // Called for every folder entered, with the number of files found so far.
  void SetOnProgress(std::function<void(qsizetype AFound)> AFunction) { FOnProgress = std::move(AFunction); }
  // A scan stops soon after *AFlag becomes true; the files found until then stay in FileList.
  void SetCancelFlag(const std::atomic<bool> *AFlag) { FCancel = AFlag; }
  bool Cancelled() const { return FCancel && FCancel->load(); }

  // Natural order of names; names that differ only in letter case keep a fixed order.
  static bool NaturalLess(const QString &A, const QString &B);

private:
  void ScanFolder(const QString &APath, const QStringList &APatterns, int ADepth);
  static QStringList SplitFilter(const QString &AFilter);

  QStringList FFileList;
  QString FFilter;
  bool FSkipSystemFolders = false;
  std::function<void(qsizetype)> FOnProgress;
  const std::atomic<bool> *FCancel = nullptr;
  QSet<std::pair<quint64, quint64>> FVisited; // device and inode of every folder entered
};
