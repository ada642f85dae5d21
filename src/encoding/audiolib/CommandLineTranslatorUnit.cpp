#include "AudioLibraryUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Windows names of the tools whose Linux name is not simply the name without ".exe".
struct TNamePair {
  const char *Windows;
  const char *Linux;
};
constexpr TNamePair KRenamed[] = {{"oggenc2.exe", "oggenc"}, {"VorbisGain.exe", "vorbisgain"}};

bool IsWindowsImage(const QString &APath) {
  QFile F(APath);
  return F.open(QIODevice::ReadOnly) && F.read(2) == QByteArrayLiteral("MZ");
}

bool IsRunnable(const QString &APath) {
  const QFileInfo Info(APath);
  return Info.isFile() && Info.isExecutable() && !IsWindowsImage(APath);
}

// The program part of a command line: Windows command lines write the encoder path unquoted,
// so a path with spaces runs up to the first prefix that names a file or ends in ".exe".
qsizetype ProgramEnd(const QString &ALine) {
  for (qsizetype I = 0; I <= ALine.size(); ++I) {
    if (I < ALine.size() && !ALine.at(I).isSpace())
      continue;
    const QString Prefix = ALine.left(I);
    if (Prefix.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) || QFileInfo(Prefix).isFile())
      return I;
  }
  for (qsizetype I = 0; I < ALine.size(); ++I)
    if (ALine.at(I).isSpace())
      return I;
  return ALine.size();
}

bool IsOption(const QString &AArg) { return AArg.size() > 1 && AArg.startsWith(QLatin1Char('-')); }

// Shells expand the album-gain patterns ("folder/*.mp3"); without a shell we do it here.
QStringList ExpandWildcards(const QStringList &AArgs) {
  QStringList Out;
  for (const QString &A : AArgs) {
    if ((A.contains(QLatin1Char('*')) || A.contains(QLatin1Char('?'))) && !QFileInfo::exists(A)) {
      const QFileInfo Info(A);
      const QDir Dir = Info.dir();
      const QStringList Names =
          Dir.exists() ? Dir.entryList({Info.fileName()}, QDir::Files, QDir::Name) : QStringList();
      if (!Names.isEmpty()) {
        for (const QString &N : Names)
          Out.append(Dir.filePath(N));
        continue;
      }
    }
    Out.append(A);
  }
  return Out;
}

void AdjustArguments(const QString &AName, QStringList &AArgs) {
  const QString Stdin = QStringLiteral("-");
  if (AName == QLatin1String("flac")) {
    // Our streamed WAVE header carries 0xFFFFFFFF sizes, which flac refuses unless told.
    const qsizetype In = AArgs.lastIndexOf(Stdin);
    if (In >= 0 && !AArgs.contains(QStringLiteral("--ignore-chunk-sizes")))
      AArgs.insert(In, QStringLiteral("--ignore-chunk-sizes"));
  } else if (AName == QLatin1String("mpcenc")) {
    // Otherwise it stops to ask before replacing the output file.
    if (!AArgs.contains(QStringLiteral("--overwrite")))
      AArgs.prepend(QStringLiteral("--overwrite"));
  } else if (AName == QLatin1String("wavpack")) {
    // Reading standard input, wavpack takes the output only through -o, needs -i to ignore
    // the streamed header's sizes, and -y not to ask before overwriting.
    const qsizetype In = AArgs.indexOf(Stdin);
    if (In >= 0 && !AArgs.contains(QStringLiteral("-o")) && In + 1 < AArgs.size() &&
        !IsOption(AArgs.at(In + 1)))
      AArgs.insert(In + 1, QStringLiteral("-o"));
    if (In >= 0 && !AArgs.contains(QStringLiteral("-i")))
      AArgs.prepend(QStringLiteral("-i"));
    if (!AArgs.contains(QStringLiteral("-y")))
      AArgs.prepend(QStringLiteral("-y"));
  } else if (AName == QLatin1String("mp3gain")) {
    for (QString &A : AArgs)
      if (A.size() == 2 && A.at(0) == QLatin1Char('/') && A.at(1).isLetter())
        A[0] = QLatin1Char('-');
  }
  if (AName == QLatin1String("mp3gain") || AName == QLatin1String("vorbisgain") ||
      AName == QLatin1String("wvgain") || AName == QLatin1String("metaflac"))
    AArgs = ExpandWildcards(AArgs);
}

// The album-gain forms end in an unquoted folder pattern ("F*.mp3") that Windows writes in
// its short form; here the folder may contain spaces, so a trailing pattern whose folder
// exists is kept whole.
QStringList SplitArguments(const QString &ARest) {
  const QString Rest = ARest.trimmed();
  if (!Rest.endsWith(QLatin1Char('"')) &&
      (Rest.contains(QLatin1Char('*')) || Rest.contains(QLatin1Char('?')))) {
    for (qsizetype I = 1; I < Rest.size(); ++I) {
      if (Rest.at(I) != QLatin1Char('/') || !Rest.at(I - 1).isSpace())
        continue;
      const QString Pattern = Rest.mid(I);
      if (QFileInfo(Pattern).dir().exists() && !QFileInfo(Pattern).dir().path().contains(QLatin1Char('"')))
        return QProcess::splitCommand(Rest.left(I)) << Pattern;
    }
  }
  return QProcess::splitCommand(Rest);
}

} // namespace

QString TCommandLineTranslator::PlainName(const QString &AProgram) {
  QString Base = AProgram;
  const qsizetype Slash = std::max(Base.lastIndexOf(QLatin1Char('/')), Base.lastIndexOf(QLatin1Char('\\')));
  Base = Base.mid(Slash + 1);
  for (const TNamePair &P : KRenamed)
    if (Base.compare(QLatin1String(P.Windows), Qt::CaseInsensitive) == 0)
      return QLatin1String(P.Linux);
  if (Base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    Base.chop(4);
  return Base.toLower();
}

namespace {

// The folder may hold the tools under their Windows or Linux name, in any case.
QString FindInFolder(const QString &APlain, const QString &AFolder) {
  if (APlain.isEmpty() || AFolder.isEmpty())
    return QString();
  QStringList Names{APlain, APlain + QLatin1String(".exe")};
  for (const TNamePair &P : KRenamed)
    if (APlain == QLatin1String(P.Linux))
      Names.append(QLatin1String(P.Windows));
  const QDir Dir(AFolder);
  const QStringList Entries = Dir.entryList(QDir::Files | QDir::Executable);
  for (const QString &N : Names)
    for (const QString &E : Entries)
      if (E.compare(N, Qt::CaseInsensitive) == 0 && IsRunnable(Dir.filePath(E)))
        return Dir.filePath(E);
  return QString();
}

} // namespace

QString TCommandLineTranslator::FindProgram(const QString &AName, const QString &AEncodersFolder) {
  const QString Plain = PlainName(AName);
  if (Plain.isEmpty())
    return QString();
  const QString InFolder = FindInFolder(Plain, AEncodersFolder);
  return InFolder.isEmpty() ? QStandardPaths::findExecutable(Plain) : InFolder;
}

TTranslatedCommand TCommandLineTranslator::Translate(const QString &ACommandLine,
                                                     const QString &AEncodersFolder,
                                                     const QStringList &APaths) {
  TTranslatedCommand Result;
  // Known paths are swapped for private-use placeholders while the line is split.
  QString Line = ACommandLine.trimmed();
  QStringList Placeholders;
  for (qsizetype I = 0; I < APaths.size() && I < 0x1000; ++I) {
    if (APaths.at(I).isEmpty())
      continue;
    const QString Quoted = QLatin1Char('"') + APaths.at(I) + QLatin1Char('"');
    const QString Mark = QString(QChar(char16_t(0xE000 + I)));
    if (Line.contains(Quoted)) {
      Line.replace(Quoted, Mark);
      Placeholders.append(Mark);
    }
  }
  auto Restore = [&](QString &AText) {
    for (const QString &M : Placeholders)
      AText.replace(M, APaths.at(M.at(0).unicode() - 0xE000));
  };
  if (Line.isEmpty())
    return Result;
  QString Program;
  QStringList Args;
  if (Line.startsWith(QLatin1Char('"'))) {
    Args = QProcess::splitCommand(Line);
    if (Args.isEmpty())
      return Result;
    Program = Args.takeFirst();
  } else {
    const qsizetype End = ProgramEnd(Line);
    Program = Line.left(End);
    Args = SplitArguments(Line.mid(End));
  }
  Restore(Program);
  for (QString &A : Args)
    Restore(A);
  Result.Name = PlainName(Program);
  // A program given by a runnable path is taken as it is; a Windows path or name is looked
  // up beside it, in the encoders folder, then on PATH.
  const bool HasPath = Program.contains(QLatin1Char('/')) || Program.contains(QLatin1Char('\\'));
  if (HasPath && !Program.contains(QLatin1Char('\\')) && IsRunnable(Program)) {
    Result.Program = QFileInfo(Program).absoluteFilePath();
  } else {
    if (HasPath) {
      QString Dir = Program;
      Dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
      Dir = QFileInfo(Dir).path();
      Result.Program = FindInFolder(Result.Name, Dir);
    }
    if (Result.Program.isEmpty())
      Result.Program = FindProgram(Program, AEncodersFolder);
  }
  AdjustArguments(Result.Name, Args);
  Result.Arguments = Args;
  return Result;
}
