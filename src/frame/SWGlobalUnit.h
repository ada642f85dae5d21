#pragma once

#include "CWRegistryUnit.h"
#include "CWTranslationUnit.h"
#include "SWSessionUnit.h"

#include <QFile>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// Start-up failures that stop the program (a missing native language file).
class ESWStartupError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Stored window size: width, height and the maximised flag; -999 marks a value that was not a
// number.
struct TFormDimensions {
  int Width = -999;
  int Height = -999;
  std::optional<int> State; // present when a third value was stored
};

// The program log: one text file per run, one line per event with a timestamp. The logs folder
// keeps the newest KMaxFiles files and at most KMaxFolderBytes; a log that grows past
// KMaxFileBytes goes on in a new file.
class TSWLog {
public:
  static constexpr int KMaxFiles = 20;
  static constexpr qint64 KMaxFileBytes = 1024 * 1024;
  static constexpr qint64 KMaxFolderBytes = 4 * 1024 * 1024;

  // Opens "spw-log <date> <time>.log" in AFolder (created when missing) and prunes the folder.
  explicit TSWLog(const QString &AFolder);
  void Write(const QString &AText);
  QString Filename() const;
  bool IsOpen() const { return FFile.isOpen(); }
  // Deletes the oldest files of AFolder until at most AMaxFiles remain and together they take
  // at most AMaxBytes; AKeep (the open log) is never deleted.
  static void Prune(const QString &AFolder, const QString &AKeep, int AMaxFiles = KMaxFiles,
                    qint64 AMaxBytes = KMaxFolderBytes);

private:
  void OpenNew();
  QString FFolder;
  mutable QMutex FLock;
  QFile FFile;
};

// The one global context: owns the session options, the translation engine and the settings
// store, answers every question about where things live, names temporary files and writes the
// log. Created before the first window and destroyed after the last; destroying it saves the
// settings. No lock: workers only read while the main thread waits behind a modal window.
class TSWGlobal {
public:
  struct TOptions {
    QString ProgramFolder;   // where Languages/, Encoders/ and templates/ sit; empty: the program's folder
    QString CommonDataFolder; // the all-users data folder holding templates/; empty: ProgramFolder
  };

  // Runs the start-up steps in order; throws ESWStartupError when the native language file is
  // missing. The first instance becomes Instance().
  explicit TSWGlobal(const TOptions &AOptions = {});
  ~TSWGlobal();
  TSWGlobal(const TSWGlobal &) = delete;
  TSWGlobal &operator=(const TSWGlobal &) = delete;

  static TSWGlobal *Instance();

  TSWSession &Session() { return *FSWSession; }
  const TSWSession &Session() const { return *FSWSession; }
  TCWTranslationEngine &TM() { return *FTM; }
  const TCWTranslationEngine &TM() const { return *FTM; }
  TCWRegistryUnit &Reg() { return *FReg; }
  const TCWRegistryUnit &Reg() const { return *FReg; }
  bool NeedsRestart() const { return FNeedsRestart; }
  void SetNeedsRestart(bool AValue) { FNeedsRestart = AValue; }
  const QString &ActiveLanguage() const { return FActiveLanguage; }

  // Folders; every result ends with "/" except GetTempPath, which is the setting as stored.
  // The desktop's folders for the user: data (XDG_DATA_HOME), settings (XDG_CONFIG_HOME) and
  // state (XDG_STATE_HOME), each with a "splicewell" folder of the program's own.
  static QString GetUserDataRoot(); // the user's data folder itself
  static QString GetUserConfigPath();
  static QString GetUserStatePath();
  // Where earlier versions kept settings, templates and logs.
  static QString GetLegacyBasePath();
  QString GetUserBasePath(bool ARootOnly = false) const;
  QString GetLogsFolder() const;
  QString GetTemplatePath() const;
  QString ColumnsFilename() const;
  QString OptionsFilename() const;
  QString GetEncoderPaths() const;
  QString GetLanguagePath() const;
  QString GetTempPath() const;
  QString GetCommonDataPath() const;
  // The manual that ships with the program: an HTML page in the program's "Help" folder.
  QString GetManualFilename() const;

  // Moves settings, templates and logs found at the earlier location into the current folders,
  // never over a file that exists there. Returns what was moved (for the log).
  static QStringList MoveLegacyFiles();

  static QString GetNewGUID();
  QString GetUniqueID32Filename() const;
  QString GetUniqueID31Filename() const;
  QString GetUniqueLyrics3Filename() const;
  QString GetUniquePictureFilename(const QString &AExt, const QString &APrefix) const;

  // Natural order: digits by value, letters without regard to case.
  int CompareString(const QString &AString1, const QString &AString2) const;

  // Opens a document, folder or web address in the desktop's default application.
  bool ExecuteDocument(const QString &AFilename, const QString &AParams = {}) const;
  bool ExploreFolder(const QString &AFolder) const;
  // The widget layer may route these through the desktop services; the default runs xdg-open.
  using TOpenFunction = std::function<bool(const QString &ATarget)>;
  void SetOpenFunction(TOpenFunction AFunction) { FOpen = std::move(AFunction); }

  void AddToLog(const QString &AText, bool ADetailedOnly = false);
  // The tag writer's entry point: detailed-only lines are written only with detailed logging on.
  void AddToLogLevelled(int ALevel, const QString &AText, bool ADetailedOnly);
  QString LogFilename() const;

  void CreateMP3ALabelingFile();

  QString GetBaseURL() const;
  QString GetUpdatesURL() const;
  QString GetAppSiteURL() const;
  QString GetDownloadURL() const;
  QString GetDiscountURL() const;
  QString GetContactURL() const;
  static QString VersionText(); // "major.minor.release.build" with the build in four digits

  // Window sizes stored under the window's component name: "width|height|state|".
  static TFormDimensions ParseFormDimensions(const QString &AStored);
  static QString FormatFormDimensions(const QString &APreviouslyStored, int AWidth, int AHeight,
                                      bool AMaximized);

  // The last-resort error box text and the crash report file for an exception.
  QString ExceptionMessage(const QString &AClassName, const QString &AMessage) const;
  QString WriteExceptionReport(const QString &APrefix, const QString &AText);

private:
  void InstallTemplates(const QString &ABase) const;

  QString FActiveLanguage;
  std::unique_ptr<TSWSession> FSWSession;
  std::unique_ptr<TCWTranslationEngine> FTM;
  std::unique_ptr<TCWRegistryUnit> FReg;
  std::unique_ptr<TSWLog> FLog;
  bool FNeedsRestart = false;
  TOptions FOptions;
  TOpenFunction FOpen;
};
