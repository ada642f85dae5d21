/*
 * Holds the program's global context and its log. The constructor runs start-up in a fixed order:
 * it normalises the folder options, registers the first instance, moves files from the legacy
 * location, opens the log, and then builds the session, translation engine and settings store. It
 * then loads the language, writes the label stylesheet, finds the FLAC encoder and sweeps old
 * working folders. The remaining methods derive folders, file names and web addresses from those
 * options and settings, and TSWLog writes timestamped lines that roll over into new files and
 * prune the logs folder. GInstance is the one piece of state shared across instances.
 */
#include "SWGlobalUnit.h"

#include "PMKClassHelperUnit.h"
#include "SWCacheFolderUnit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace {

// Only the first instance to be constructed sets this, and only that instance clears it, in its
// destructor or when its constructor fails.
TSWGlobal *GInstance = nullptr;

const QString ProgramFolder = QStringLiteral("splicewell/");
const QString LegacyFolder = QStringLiteral("Pelmorak Software/Splicewell/");
// Templates are looked up by this one spelling, so the copied report templates and the label
// stylesheet always share a folder on case-sensitive file systems.
const QString TemplatesFolder = QStringLiteral("templates/");
// The same prefix names new logs and finds old logs in the data root during migration, so changing
// it also stops those old logs from being moved.
const QString LogPrefix = QStringLiteral("spw-log");

QString WithDelimiter(const QString &APath) { return TPMKClassHelper::IncludeTrailingPathDelimiter(APath); }

// Moves a file or folder; across file systems by copying. False when anything stayed behind.
bool MovePath(const QString &AFrom, const QString &ATo) {
  // The parent folder is made first so that both the rename and the copy fallback have a folder to
  // write into.
  QDir().mkpath(QFileInfo(ATo).absolutePath());
  if (QFile::rename(AFrom, ATo))
    return true;
  const QFileInfo Info(AFrom);
  // A symbolic link to a folder is not walked into; it takes the file path below.
  if (Info.isDir() && !Info.isSymLink()) {
    bool Ok = QDir().mkpath(ATo);
    // Ok is written after the recursive call, so every entry is attempted even after one has
    // failed.
    for (const QFileInfo &E : QDir(AFrom).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot))
      Ok = MovePath(E.absoluteFilePath(), WithDelimiter(ATo) + E.fileName()) && Ok;
    // rmdir removes only an empty folder, so a folder with anything left behind survives and the
    // result is false.
    return Ok && QDir().rmdir(AFrom);
  }
  // If the copy fails, the source stays untouched; if the removal fails, the file exists in both
  // places and false is returned.
  return QFile::copy(AFrom, ATo) && QFile::remove(AFrom);
}

} // namespace

TSWLog::TSWLog(const QString &AFolder) : FFolder(WithDelimiter(AFolder)) {
  QDir().mkpath(FFolder);
  OpenNew();
}

// A second log opened in the same second is named "(2)", then "(3)", and so on until the name is
// free.
void TSWLog::OpenNew() {
  // One name per second; a log rotated within the same second gets a number.
  const QString Stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
  QString Name = FFolder + QStringLiteral("%1 %2.log").arg(LogPrefix, Stamp);
  for (int N = 2; QFileInfo::exists(Name); ++N)
    Name = FFolder + QStringLiteral("%1 %2 (%3).log").arg(LogPrefix, Stamp).arg(N);
  FFile.setFileName(Name);
  // Pruning runs only once the new file is open, and it passes that file as the one to keep, so
  // the active log is never deleted.
  if (FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    Prune(FFolder, Name);
  // Otherwise the program runs on without a log.
}

QString TSWLog::Filename() const {
  // The lock is needed because Write can close the file and switch FFile to a new name.
  const QMutexLocker Lock(&FLock);
  return FFile.fileName();
}

void TSWLog::Write(const QString &AText) {
  const QMutexLocker Lock(&FLock);
  if (!FFile.isOpen())
    return;
  // Each line costs the timestamp, a space, the UTF-8 text and a newline, and that full length is
  // what the size check weighs.
  const QByteArray Line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                          AText.toUtf8() + '\n';
  // For example, a 1,048,500-byte file and a 100-byte line exceed the 1 MiB limit, so the line
  // goes into a new file. A line longer than the limit on its own is still written, alone, into a
  // fresh file.
  if (FFile.size() + Line.size() > KMaxFileBytes) {
    FFile.close();
    // OpenNew runs with the lock still held and does not lock again itself.
    OpenNew();
    if (!FFile.isOpen())
      return;
  }
  FFile.write(Line);
  // Flushing after every line means a line reaches the file even if the program stops right after
  // it.
  FFile.flush();
}

void TSWLog::Prune(const QString &AFolder, const QString &AKeep, int AMaxFiles, qint64 AMaxBytes) {
  // Newest first; crash and exception reports count like logs.
  const QFileInfoList Files = QDir(AFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
  const QString Keep = QFileInfo(AKeep).absoluteFilePath();
  int Count = 0;
  qint64 Bytes = 0;
  // The kept file is counted first, so its size is reserved whatever its age.
  for (const QFileInfo &F : Files)
    if (F.absoluteFilePath() == Keep) {
      ++Count;
      Bytes += F.size();
    }
  for (const QFileInfo &F : Files) {
    if (F.absoluteFilePath() == Keep)
      continue;
    // Files are kept newest first while they fit, so with the defaults the kept log plus the 19
    // newest other files remain. A large file is removed when it would pass the byte limit, but an
    // older, smaller file after it can still be kept. A failed removal is ignored.
    if (Count + 1 > AMaxFiles || Bytes + F.size() > AMaxBytes) {
      QFile::remove(F.absoluteFilePath());
      continue;
    }
    ++Count;
    Bytes += F.size();
  }
}

TSWGlobal::TSWGlobal(const TOptions &AOptions) : FOptions(AOptions) {
  if (FOptions.ProgramFolder.isEmpty())
    FOptions.ProgramFolder = QCoreApplication::applicationDirPath();
  FOptions.ProgramFolder = WithDelimiter(FOptions.ProgramFolder);
  if (FOptions.CommonDataFolder.isEmpty())
    FOptions.CommonDataFolder = FOptions.ProgramFolder;
  // The common data folder defaults only after the program folder has been normalised, so it
  // inherits the trailing delimiter.
  FOptions.CommonDataFolder = WithDelimiter(FOptions.CommonDataFolder);

  // Setting this before the start-up steps pairs with the catch below, which resets it so that a
  // failed construction leaves no Instance().
  if (!GInstance)
    GInstance = this;
  try {
    // Legacy files are moved before the log opens, so old logs are already in the logs folder when
    // it is pruned. What was moved is logged once the log exists.
    const QStringList Moved = MoveLegacyFiles();
    FLog = std::make_unique<TSWLog>(GetLogsFolder());
    for (const QString &M : Moved)
      AddToLog(QStringLiteral("Moved from the earlier location: ") + M);
    FSWSession = std::make_unique<TSWSession>();
    FTM = std::make_unique<TCWTranslationEngine>();
    FTM->SetLogFunction([this](const QString &AText) { AddToLog(AText); });
    // The settings store must exist before GetTempPath is used, because GetTempPath reads from it.
    FReg = std::make_unique<TCWRegistryUnit>(OptionsFilename());
    FReg->LoadSettings();
    FActiveLanguage = FReg->GetString(QStringLiteral("ActiveLanguage"));
    FTM->LoadTranslation(GetLanguagePath() + QStringLiteral("native.xml"), FActiveLanguage);
    // This needs the translations loaded just above. Through GetTemplatePath it also installs the
    // templates when they are missing.
    CreateMP3ALabelingFile();
    // The search order is a "flac.exe" in the Encoders folder, then "flac" in that folder, then
    // "flac" on PATH.
    const QString Found = QStandardPaths::findExecutable(QStringLiteral("flac"), {GetEncoderPaths()});
    const QString OnPath = QStandardPaths::findExecutable(QStringLiteral("flac"));
    FSWSession->SetFLACPath(QFileInfo::exists(GetEncoderPaths() + QStringLiteral("flac.exe"))
                                ? GetEncoderPaths() + QStringLiteral("flac.exe")
                                : (!Found.isEmpty() ? Found : OnPath));
    // Working folders of runs that were killed; a running copy's folders stay.
    TSWCacheFolder::Sweep(GetTempPath());
  } catch (const std::exception &E) {
    if (GInstance == this)
      GInstance = nullptr;
    // Any std::exception raised during start-up leaves as ESWStartupError with the same message.
    throw ESWStartupError(E.what());
  }
}

TSWGlobal::~TSWGlobal() {
  // FLog is still alive here, because members are destroyed only after the destructor body has
  // run.
  if (FReg && !FReg->SaveSettings())
    AddToLog(QStringLiteral("The options file could not be written: ") + FReg->OptionsFilename());
  if (GInstance == this)
    GInstance = nullptr;
}

// Returns null before the first instance exists and after it has been destroyed.
TSWGlobal *TSWGlobal::Instance() { return GInstance; }

QString TSWGlobal::GetUserDataRoot() {
  return WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString TSWGlobal::GetUserConfigPath() {
  return WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + ProgramFolder;
}

QString TSWGlobal::GetUserStatePath() {
  // XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
  QString State = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative value is treated as unset, as the XDG base directory rules require.
  if (State.isEmpty() || QDir::isRelativePath(State))
    State = QDir::homePath() + QStringLiteral("/.local/state");
  return WithDelimiter(State) + ProgramFolder;
}

QString TSWGlobal::GetLegacyBasePath() { return GetUserDataRoot() + LegacyFolder; }

QString TSWGlobal::GetUserBasePath(bool ARootOnly) const {
  const QString Root = GetUserDataRoot();
  if (ARootOnly)
    return Root;
  const QString Base = Root + ProgramFolder;
  // Templates are reinstalled when either folder is missing. InstallTemplates skips files that
  // already exist, so the user's edited templates are kept.
  if (!QFileInfo::exists(Base) || !QFileInfo::exists(Base + TemplatesFolder))
    InstallTemplates(Base);
  QDir().mkpath(Base);
  return Base;
}

QStringList TSWGlobal::MoveLegacyFiles() {
  QStringList Moved;
  const QString Old = GetLegacyBasePath();
  const auto Move = [&Moved](const QString &AFrom, const QString &ATo) {
    // A move is skipped whenever the destination exists, so a current file is never overwritten by
    // its legacy copy.
    if (!QFileInfo::exists(AFrom) || QFileInfo::exists(ATo))
      return;
    // Only complete moves are listed; a partly moved folder keeps its remainder in the old place
    // and is not reported.
    if (MovePath(AFrom, ATo))
      Moved.append(AFrom + QStringLiteral(" -> ") + ATo);
  };
  const QString Config = GetUserConfigPath();
  for (const char *Name : {"Options.dat", "columns.dat", "Credentials.dat"})
    Move(Old + QLatin1String(Name), Config + QLatin1String(Name));
  Move(Old + TemplatesFolder, GetUserDataRoot() + ProgramFolder + TemplatesFolder);
  // Logs lay in the data folder itself and in the old logs folder.
  const QString Logs = GetUserStatePath() + QStringLiteral("logs/");
  // Old logs are matched by name directly in the data root, while the old logs folder is taken
  // whole, hidden files included.
  QFileInfoList OldLogs = QDir(GetUserDataRoot()).entryInfoList({LogPrefix + QStringLiteral("*.log")}, QDir::Files);
  OldLogs += QDir(Old + QStringLiteral("logs")).entryInfoList(QDir::Files | QDir::Hidden);
  for (const QFileInfo &F : OldLogs)
    Move(F.absoluteFilePath(), Logs + F.fileName());
  // Empty leftovers go; anything else the user keeps there stays.
  QDir().rmdir(Old + QStringLiteral("logs"));
  QDir().rmdir(Old);
  QDir().rmdir(GetUserDataRoot() + QStringLiteral("Pelmorak Software"));
  return Moved;
}

void TSWGlobal::InstallTemplates(const QString &ABase) const {
  const QString Source = GetCommonDataPath() + TemplatesFolder;
  QDirIterator It(Source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString From = It.next();
    // The path relative to the source keeps the subfolder layout under the user's templates
    // folder.
    const QString To = ABase + TemplatesFolder + QDir(Source).relativeFilePath(From);
    if (QFileInfo::exists(To))
      continue;
    QDir().mkpath(QFileInfo(To).absolutePath());
    // A failed copy is ignored, and the file is tried again on the next install.
    QFile::copy(From, To);
  }
}

QString TSWGlobal::GetLogsFolder() const {
  const QString Folder = GetUserStatePath() + QStringLiteral("logs/");
  QDir().mkpath(Folder);
  return Folder;
}

QString TSWGlobal::GetTemplatePath() const { return GetUserBasePath() + TemplatesFolder; }
QString TSWGlobal::ColumnsFilename() const { return GetUserConfigPath() + QStringLiteral("columns.dat"); }
QString TSWGlobal::OptionsFilename() const { return GetUserConfigPath() + QStringLiteral("Options.dat"); }
QString TSWGlobal::GetEncoderPaths() const { return FOptions.ProgramFolder + QStringLiteral("Encoders/"); }
QString TSWGlobal::GetLanguagePath() const { return FOptions.ProgramFolder + QStringLiteral("Languages/"); }
QString TSWGlobal::GetCommonDataPath() const { return FOptions.CommonDataFolder; }
QString TSWGlobal::GetManualFilename() const { return FOptions.ProgramFolder + QStringLiteral("Help/index.html"); }
// This reads the settings store, so it cannot be used until the constructor has created it.
QString TSWGlobal::GetTempPath() const { return FReg->GetString(QStringLiteral("SW_TempPath")); }

QString TSWGlobal::GetNewGUID() { return TPMKClassHelper::GetNewGUID(); }

QString TSWGlobal::GetUniqueID32Filename() const {
  // Every call draws a new GUID, so repeated calls give different names in the temporary folder.
  return WithDelimiter(GetTempPath()) + GetNewGUID() + QStringLiteral(".ID32");
}
QString TSWGlobal::GetUniqueID31Filename() const {
  return WithDelimiter(GetTempPath()) + GetNewGUID() + QStringLiteral(".ID31");
}
QString TSWGlobal::GetUniqueLyrics3Filename() const {
  return WithDelimiter(GetTempPath()) + GetNewGUID() + QStringLiteral(".L32");
}
QString TSWGlobal::GetUniquePictureFilename(const QString &AExt, const QString &APrefix) const {
  return WithDelimiter(GetTempPath()) + APrefix + GetNewGUID() + QLatin1Char('.') + AExt;
}

int TSWGlobal::CompareString(const QString &AString1, const QString &AString2) const {
  return TPMKClassHelper::CompareLogical(AString1, AString2);
}

bool TSWGlobal::ExecuteDocument(const QString &AFilename, const QString &AParams) const {
  Q_UNUSED(AParams); // documents open in their default application, which takes no parameters here
  // A function set through SetOpenFunction replaces xdg-open entirely.
  if (FOpen)
    return FOpen(AFilename);
  return QProcess::startDetached(QStringLiteral("xdg-open"), {AFilename});
}

bool TSWGlobal::ExploreFolder(const QString &AFolder) const { return ExecuteDocument(AFolder); }

void TSWGlobal::AddToLog(const QString &AText, bool ADetailedOnly) {
  // Every line is written, including detailed-only ones; only AddToLogLevelled honours the
  // detailed flag.
  Q_UNUSED(ADetailedOnly);
  if (FLog)
    FLog->Write(AText);
}

void TSWGlobal::AddToLogLevelled(int ALevel, const QString &AText, bool ADetailedOnly) {
  Q_UNUSED(ALevel);
  if (FLog && FLog->IsOpen() && (!ADetailedOnly || FSWSession->DetailedLogging()))
    FLog->Write(AText);
}

QString TSWGlobal::LogFilename() const { return FLog ? FLog->Filename() : QString(); }

void TSWGlobal::CreateMP3ALabelingFile() {
  QString Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QStringLiteral("UTF-8")) +
                 QStringLiteral("\r\n<xsl:stylesheet version=\"1.0\" "
                                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                                "xmlns:color=\"urn:pelmorak:splicewell:color\">\r\n");
  const QString Category = QStringLiteral("MP3AXSL");
  for (int I = 0, N = FTM->StringCount(Category); I < N; ++I)
    Text += QStringLiteral("<xsl:variable name=\"T_%1\">%2</xsl:variable>\r\n")
                .arg(I + 1, 3, 10, QLatin1Char('0'))
                .arg(FTM->GetStringByIndex(Category, I));
  Text += QStringLiteral("</xsl:stylesheet>\r\n");
  const QString Folder = GetTemplatePath();
  QDir().mkpath(Folder);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the previous stylesheet as it was.
  QSaveFile File(Folder + QStringLiteral("labeling.xsl"));
  if (!File.open(QIODevice::WriteOnly) || File.write(Text.toUtf8()) < 0 || !File.commit())
    AddToLog(QStringLiteral("The label stylesheet could not be written: ") + File.fileName());
}

QString TSWGlobal::VersionText() {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(SW_VERSION_MAJOR)
      .arg(SW_VERSION_MINOR)
      .arg(SW_VERSION_RELEASE)
      .arg(SW_VERSION_BUILD, 4, 10, QLatin1Char('0'));
}

QString TSWGlobal::GetBaseURL() const {
  QString Base = FReg->GetString(QStringLiteral("SW_BaseURL")).trimmed();
  // Every trailing slash is removed, so paths appended with a leading "/" never produce a doubled
  // slash.
  while (Base.endsWith(QLatin1Char('/')))
    Base.chop(1);
  return Base;
}

QString TSWGlobal::GetUpdatesURL() const {
  return GetBaseURL() + QStringLiteral("/application_check_updates.php?") + QStringLiteral("tkp_version=") +
         VersionText() + QStringLiteral("&custom_build_id=1") + QStringLiteral("&product_version_state_id=1") +
         QStringLiteral("&product_id=9");
}

QString TSWGlobal::GetAppSiteURL() const {
  return GetBaseURL() + QStringLiteral("/?utm_source=splicewell&utm_medium=software&utm_content=") + VersionText() +
         QStringLiteral("&utm_campaign=Splicewell");
}

QString TSWGlobal::GetDownloadURL() const { return GetBaseURL() + QStringLiteral("/splicewell/"); }

QString TSWGlobal::GetDiscountURL() const {
  return GetBaseURL() +
         QStringLiteral("/tunekeep/discount/?utm_source=splicewell&utm_medium=software&utm_content=%s"
                        "&utm_campaign=Splicewell");
}

QString TSWGlobal::GetContactURL() const { return GetBaseURL() + QStringLiteral("/contact/"); }

TFormDimensions TSWGlobal::ParseFormDimensions(const QString &AStored) {
  TFormDimensions Result;
  if (AStored.isEmpty())
    return Result;
  // For example, "800|600|1|" splits into four parts and gives width 800, height 600 and state 1.
  // "800|x" gives width 800, height -999 and no state.
  const QStringList Lines = AStored.split(QLatin1Char('|'));
  const auto Number = [&Lines](qsizetype AIndex) {
    bool Ok = false;
    const int V = AIndex < Lines.size() ? Lines[AIndex].trimmed().toInt(&Ok) : 0;
    return Ok ? V : -999;
  };
  Result.Width = Number(0);
  Result.Height = Number(1);
  // The state is only set when a third part exists and parses as a number.
  if (Lines.size() > 2 && Number(2) != -999)
    Result.State = Number(2);
  return Result;
}

QString TSWGlobal::FormatFormDimensions(const QString &APreviouslyStored, int AWidth, int AHeight, bool AMaximized) {
  if (AMaximized) {
    // The size to return to stays what was stored; a value that is not a number reads as -1.
    int W = 0, H = 0;
    if (!APreviouslyStored.isEmpty()) {
      const QStringList Lines = APreviouslyStored.split(QLatin1Char('|'));
      bool Ok = false;
      W = Lines.value(0).trimmed().toInt(&Ok);
      if (!Ok)
        W = -1;
      H = Lines.value(1).trimmed().toInt(&Ok);
      if (!Ok)
        H = -1;
    }
    // For example, a stored "800|600|0|" with the window maximised becomes "800|600|1|". An empty
    // stored value gives "0|0|1|".
    return QStringLiteral("%1|%2|1|").arg(W).arg(H);
  }
  return QStringLiteral("%1|%2|0|").arg(AWidth).arg(AHeight);
}

QString TSWGlobal::ExceptionMessage(const QString &AClassName, const QString &AMessage) const {
  return QString(QStringLiteral("An error has occured. ") + QStringLiteral("\r\n") + QStringLiteral("Please contact us at ") +
          GetContactURL() + QStringLiteral(" for further help.") + QStringLiteral("\r\n\r\n") +
          QStringLiteral("Detailed information:") + QStringLiteral("\r\n") + QStringLiteral("Class: %1 ") +
          QStringLiteral("\r\n") + QStringLiteral("Message: %2"))
      .arg(AClassName, AMessage);
}

QString TSWGlobal::WriteExceptionReport(const QString &APrefix, const QString &AText) {
  // One file per report: the name carries the seconds, and a counter when reports come faster
  // than that. The file is created new, never appended to another report.
  const QString Stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
  // The counter always appears in the name, starting at 1. NewOnly refuses an existing file, so a
  // clash moves on to the next number.
  for (int Counter = 1; Counter < 10000; ++Counter) {
    // Illegal characters are replaced across the whole name, prefix included.
    const QString Name = TPMKClassHelper::ReplaceIllegalChars(
        QStringLiteral("%1 %2 %3.txt").arg(APrefix, Stamp).arg(Counter), QStringLiteral("_"));
    const QString Path = GetLogsFolder() + Name;
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (File.exists())
        continue;
      // Any failure to open other than an existing file ends the search with an empty result.
      return {};
    }
    // On a failed write or flush the result is empty, but the partly written file stays in the
    // folder.
    if (File.write(AText.toUtf8()) < 0 || !File.flush())
      return {};
    AddToLog(QStringLiteral("Report written: ") + Path);
    return Path;
  }
  return {};
}
