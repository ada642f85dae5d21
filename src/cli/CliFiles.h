#pragma once

#include "SWCacheFolderUnit.h"

#include <QHash>
#include <QString>
#include <QStringList>

// File names on the command line are bytes; those that are not UTF-8 reach the commands with
// their raw bytes kept (TSWFileNames). The readers of the program take such a name through a
// link with a plain name, made here; messages show the name as given.
class TCliFiles {
public:
  // The program's arguments as the system gives them.
  static QStringList Arguments(int argc, char *argv[]);
  // The one set of links of this run; they go when the program ends.
  static TCliFiles &Global();
  // AArgs without the first "--", which ends the options: every argument after it is a file,
  // even one that starts with "-". AFrom: the index of the first argument after it (or -1).
  static QStringList WithoutEndOfOptions(const QStringList &AArgs, qsizetype *AFrom = nullptr);

  // A name every reader can open: AName itself, or a link to it.
  QString Readable(const QString &AName);
  // AText with every link made here named as the user gave it, raw bytes shown as U+FFFD.
  QString Shown(const QString &AText) const;

private:
  TSWCacheFolder FFolder;
  QHash<QString, QString> FGiven; // link -> name as given
};
