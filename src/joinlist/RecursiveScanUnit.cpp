#include "RecursiveScanUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
// Symbolic links can make a folder its own descendant; real trees are never this deep.
constexpr int MaxDepth = 64;
} // namespace

QStringList TRecursiveScan::SplitFilter(const QString &AFilter) {
  return AFilter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

static bool Matches(const QStringList &APatterns, const QFileInfo &AInfo) {
  for (const QString &P : APatterns)
    if (P == QLatin1String("*.*"))
      return true;
  const QString Ext = QStringLiteral("*.") + AInfo.suffix().toUpper();
  if (AInfo.suffix().isEmpty())
    return false;
  for (const QString &P : APatterns)
    if (P.compare(Ext, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void TRecursiveScan::ScanFolder(const QString &APath, const QStringList &APatterns, int ADepth) {
  if (ADepth > MaxDepth)
    return;
  QDir::Filters Filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
  if (!FSkipSystemFolders)
    Filters |= QDir::System;
  QDirIterator It(APath, Filters);
  const QString Base = APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
  while (It.hasNext()) {
    It.next();
    const QFileInfo Info = It.fileInfo();
    if (FOnProgress && (++FVisited % 200) == 0)
      FOnProgress();
    if (Info.isDir()) {
      if (FSkipSystemFolders && Info.isHidden())
        continue;
      ScanFolder(Base + Info.fileName(), APatterns, ADepth + 1);
      continue;
    }
    if (Info.size() <= 0 || !Info.isFile())
      continue;
    if (Matches(APatterns, Info))
      FFileList.append(Base + Info.fileName());
  }
}

void TRecursiveScan::AddDirectories(const QString &APath, const QString &AFilter) {
  FFileList.clear();
  FVisited = 0;
  if (!AFilter.contains(QLatin1Char(';')))
    return;
  const QStringList Patterns = SplitFilter(AFilter);
  FFilter = Patterns.isEmpty() ? QString() : Patterns.last().toUpper();
  ScanFolder(APath, Patterns, 0);
}

void TRecursiveScan::AddSingleDirectory(const QString &APath, const QString &AFilter) {
  FFileList.clear();
  if (!AFilter.contains(QLatin1Char(';')))
    return;
  const QString Base = APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
  for (const QString &Pattern : SplitFilter(AFilter)) {
    FFilter = Pattern.toUpper();
    QDir::Filters Filters = QDir::Files | QDir::Hidden | QDir::System;
    QDirIterator It(APath, Filters);
    const bool All = FFilter == QLatin1String("*.*");
    while (It.hasNext()) {
      It.next();
      const QFileInfo Info = It.fileInfo();
      if (Info.size() <= 0 || !Info.isFile())
        continue;
      if (All || (!Info.suffix().isEmpty() &&
                  (QStringLiteral("*.") + Info.suffix().toUpper()) == FFilter))
        FFileList.append(Base + Info.fileName());
    }
  }
}
