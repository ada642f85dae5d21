/*
 * Holds the command-line file helpers: decoding argv, one instance per process, dropping the first
 * "--", and mapping names with raw bytes to links and back.
 */
#include "CliFiles.h"

#include "SWSafeFileUnit.h"

#include <QDir>

QStringList TCliFiles::Arguments(int argc, char *argv[]) {
  QStringList Result;
  for (int I = 0; I < argc; ++I)
    Result << TSWFileNames::Decode(QByteArray(argv[I]));
  return Result;
}

TCliFiles &TCliFiles::Global() {
  static TCliFiles Files;
  return Files;
}

QStringList TCliFiles::WithoutEndOfOptions(const QStringList &AArgs, qsizetype *AFrom) {
  QStringList Result = AArgs;
  const qsizetype At = Result.indexOf(QStringLiteral("--"));
  if (At >= 0)
    Result.removeAt(At);
  if (AFrom)
    *AFrom = At;
  return Result;
}

QString TCliFiles::Readable(const QString &AName) {
  if (!TSWFileNames::HasRawBytes(AName))
    return AName;
  // The link folder is made on first need under the temp path; if that fails, the name is used
  // unchanged.
  if (FFolder.Path().isEmpty() && !FFolder.Create(QDir::tempPath()))
    return AName;
  const QString Link = FFolder.Alias(AName);
  if (Link != AName)
    FGiven.insert(Link, AName);
  return Link;
}

QString TCliFiles::Shown(const QString &AText) const {
  QString Result = AText;
  // Every link is replaced wherever it appears inside the message text.
  for (auto It = FGiven.cbegin(); It != FGiven.cend(); ++It)
    Result.replace(It.key(), It.value());
  return TSWFileNames::Shown(Result);
}
