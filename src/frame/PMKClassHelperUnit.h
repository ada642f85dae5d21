#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Days since 30 December 1899 with the time of day as fraction: the date form that settings
// and tag writers exchange.
using TDateTimeValue = double;

// Shared file-name, file-type, time, size and process helpers. Stateless; safe on any thread.
class TPMKClassHelper {
public:
  TPMKClassHelper() = delete;

  // Extension tests look at the text from the last full stop of the name only.
  static bool IsMPEGFile(const QString &AFilename);
  static bool IsMPEGPlusFile(const QString &AFilename);
  static bool IsOggFile(const QString &AFilename);
  static bool IsWMAFile(const QString &AFilename);
  static bool IsM4AFile(const QString &AFilename);
  static bool IsFLACFile(const QString &AFilename);
  static bool IsAPEFile(const QString &AFilename);
  static bool IsWAVEFile(const QString &AFilename);
  static bool IsWAVPackFile(const QString &AFilename);
  static bool IsAACFile(const QString &AFilename);
  static bool IsCDAFile(const QString &AFilename);
  static bool IsLosslessFile(const QString &AFilename);
  static bool ValidAudioFile(const QString &AFilename, bool AIncludeAAC);
  // ".MP3" for "a/b/song.mp3"; empty when the name part has no full stop.
  static QString ExtractFileExt(const QString &AFilename);
  // The name with its extension replaced by AExt (which carries its full stop, or is empty).
  static QString ChangeFileExt(const QString &AFilename, const QString &AExt);
  static QString IncludeTrailingPathDelimiter(const QString &APath);

  static QString ReplaceIllegalChars(const QString &AString, const QString &AReplacement);
  static QString GetUniqueFilename(const QString &ADirectory, const QString &AFilename,
                                   const QString &ADefaultExt, const QString &APrefix);
  static QString GetUniqueFilenameAppendNumber(const QString &ADirectory, const QString &AFilename,
                                               const QString &ADefaultExt, const QString &APrefix);
  // There are no short names here: command-line tools take every path as it is.
  static QString GetShortFilename(const QString &AFilename) { return AFilename; }
  static qint64 GetFileSize(const QString &AFilename);
  static bool IsFileInUse(const QString &AFilename);
  // Last-write time in local time, in two-second steps; 0 when the file is missing.
  static TDateTimeValue GetCreatedFileDate(const QString &AFilename);
  static bool SetCreatedFileDate(const QString &AFilename, TDateTimeValue ADate);
  static QString MyMusicPath();
  static QString GetNewGUID();

  static QString FormatTime(qint64 ASeconds, bool AIncludeHour);
  static QString FormatTime(double ASeconds, bool AIncludeHour);
  static QString FixSize(qint64 ASize, int ANumDecimals);
  // Natural order as file managers sort: runs of digits by value, letters without case.
  static int CompareLogical(const QString &AString1, const QString &AString2);
  static int CompareInt(qint64 I1, qint64 I2);
  static int CompareFloat(double A, double B);
  static QString GetTitleString(const QString &ATitle, const QString &ASubtitle, const QString &ARemix);
  static QString GetAlbumString(const QString &ATitle, const QString &ASubtitle);

  static TDateTimeValue DateTimeToValue(const QDateTime &ADateTime);
  static QDateTime ValueToDateTime(TDateTimeValue AValue);

  // Starts AProgram with AArguments directly, never through a shell, in its own process group
  // with no standard handles. With AWait it blocks until the process ends. AShow has no
  // meaning for console programs here. False when the program could not be started.
  static bool ExecNewProcess(const QString &AProgram, const QStringList &AArguments, bool AWait,
                             bool AShow = false);
  // The same for a whole command line, split into arguments with quotes respected.
  static bool ExecNewProcess(const QString &ACommandLine, bool AWait, bool AShow = false);
};
