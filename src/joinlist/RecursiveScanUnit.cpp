/*
 * Collects the paths of files whose extension matches a semicolon-separated pattern list, either
 * from one folder or from a whole tree. AddDirectories resets the result list and the set of
 * visited folders, then ScanFolder walks the tree depth-first: it lists a folder, appends its
 * matching files in natural order, then descends into its subfolders in natural order. Folders are
 * identified by device and inode, so a folder reached again through a link is skipped.
 * AddSingleDirectory lists the folder once and filters it pattern by pattern. Both read the shared
 * cancel flag between steps and keep whatever was found before it was set.
 */
#include "RecursiveScanUnit.h"

#include "PMKClassHelperUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace {
// A backstop for trees deeper than any real one; the inode check already ends link loops.
constexpr int MaxDepth = 256;

// A "*.*" anywhere in the list accepts every file, even one without an extension; otherwise only
// the last suffix counts, so "song.Mp3" becomes "*.MP3" and matches the pattern "*.mp3" regardless
// of case.
bool Matches(const QStringList &APatterns, const QFileInfo &AInfo) {
  for (const QString &P : APatterns)
    if (P == QLatin1String("*.*"))
      return true;
  // Without "*.*", a file with no extension such as "README" never matches.
  if (AInfo.suffix().isEmpty())
    return false;
  const QString Ext = QStringLiteral("*.") + AInfo.suffix().toUpper();
  for (const QString &P : APatterns)
    if (P.compare(Ext, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Orders by file name only; the folder part is the same for every entry of one listing.
void SortNaturally(QFileInfoList &AList) {
  std::sort(AList.begin(), AList.end(),
            [](const QFileInfo &A, const QFileInfo &B) { return TRecursiveScan::NaturalLess(A.fileName(), B.fileName()); });
}

} // namespace

// When the logical comparison calls two names equal, for example names that differ only in case,
// QString's code-unit order decides, so the sort is deterministic and never treats two distinct
// names as equal.
bool TRecursiveScan::NaturalLess(const QString &A, const QString &B) {
  const int C = TPMKClassHelper::CompareLogical(A, B);
  return C != 0 ? C < 0 : A < B;
}

// Empty parts are dropped, so the trailing ";" adds no empty pattern: "*.MP3;*.MP2;" gives
// ["*.MP3", "*.MP2"].
QStringList TRecursiveScan::SplitFilter(const QString &AFilter) {
  return AFilter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Depth and cancel are checked on entry, so a cancelled scan unwinds without listing any further
// folder.
void TRecursiveScan::ScanFolder(const QString &APath, const QStringList &APatterns, int ADepth) {
  if (ADepth > MaxDepth || Cancelled())
    return;
  // The folder itself, links followed: a folder reached a second time is not scanned again.
  struct stat St {};
  // stat follows symbolic links, so a link to a folder is identified by its target; anything that
  // is not a folder, or cannot be stat'ed, is ignored.
  if (::stat(QFile::encodeName(APath).constData(), &St) != 0 || !S_ISDIR(St.st_mode))
    return;
  const std::pair<quint64, quint64> Id{quint64(St.st_dev), quint64(St.st_ino)};
  if (FVisited.contains(Id))
    return;
  FVisited.insert(Id);
  // Reported before the folder is listed, so the count excludes this folder's own files.
  if (FOnProgress)
    FOnProgress(FFileList.size());

  // Hidden entries are always listed; system entries only when system folders are not skipped.
  QDir::Filters Filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
  if (!FSkipSystemFolders)
    Filters |= QDir::System;
  const QFileInfoList Entries = QDir(APath).entryInfoList(Filters, QDir::Unsorted);
  QFileInfoList Files, Folders;
  for (const QFileInfo &Info : Entries) {
    if (Info.isDir()) {
      if (!(FSkipSystemFolders && Info.isHidden()))
        Folders.append(Info);
    } else if (Info.isFile() && Info.size() > 0 && Matches(APatterns, Info)) {
      Files.append(Info);
    }
  }
  SortNaturally(Files);
  SortNaturally(Folders);
  // Avoids a double slash when APath is the root "/" or already ends in "/".
  const QString Base = APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
  for (const QFileInfo &F : Files)
    FFileList.append(Base + F.fileName());
  // Recursing only after this folder's files are appended is what puts a folder's files before
  // those of its subfolders.
  for (const QFileInfo &D : Folders)
    ScanFolder(Base + D.fileName(), APatterns, ADepth + 1);
}

void TRecursiveScan::AddDirectories(const QString &APath, const QString &AFilter) {
  FFileList.clear();
  FVisited.clear();
  // A filter without any ";" leaves the list empty, even if it names a valid pattern.
  if (!AFilter.contains(QLatin1Char(';')))
    return;
  const QStringList Patterns = SplitFilter(AFilter);
  FFilter = Patterns.isEmpty() ? QString() : Patterns.last().toUpper();
  // The scan starts at depth 0, so MaxDepth levels of subfolders can be entered below APath.
  ScanFolder(APath, Patterns, 0);
}

// Lists the folder once and then filters it pattern by pattern, so "*.MP3;*.WAV;" yields every MP3
// in natural order followed by every WAV.
void TRecursiveScan::AddSingleDirectory(const QString &APath, const QString &AFilter) {
  FFileList.clear();
  if (!AFilter.contains(QLatin1Char(';')))
    return;
  const QString Base = APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
  QFileInfoList Entries = QDir(APath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
  SortNaturally(Entries);
  for (const QString &Pattern : SplitFilter(AFilter)) {
    if (Cancelled())
      return;
    FFilter = Pattern.toUpper();
    const bool All = FFilter == QLatin1String("*.*");
    for (const QFileInfo &Info : Entries) {
      if (Info.size() <= 0 || !Info.isFile())
        continue;
      // Both sides are upper-cased, so the extension comparison is case-insensitive; a file
      // without an extension matches only "*.*".
      if (All || (!Info.suffix().isEmpty() && (QStringLiteral("*.") + Info.suffix().toUpper()) == FFilter))
        FFileList.append(Base + Info.fileName());
    }
  }
}
