/*
 * Static helpers with no state kept between calls. The extension tests all go through
 * ExtractFileExt. Unique output names are built from ReplaceIllegalChars, ChangeFileExt and
 * existence checks. The rest covers file size, lock and time queries, time and size formatting,
 * and natural string ordering. Dates convert between QDateTime and day counts taken from DayZero,
 * and external programs start through QProcess. File times are cut to even seconds both when read
 * and when written.
 */
#include "PMKClassHelperUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each entry of AExts carries its full stop and is matched without case, so "song.Mp3" matches
// ".MP3".
bool HasExt(const QString &AFilename, std::initializer_list<const char *> AExts) {
  const QString Ext = TPMKClassHelper::ExtractFileExt(AFilename);
  if (Ext.isEmpty())
    return false;
  for (const char *E : AExts)
    if (Ext.compare(QLatin1String(E), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The DOS date-time form keeps even seconds only; file times pass through it.
QDateTime ToDosPrecision(const QDateTime &ALocal) {
  QDateTime Result = ALocal;
  // Clearing the lowest bit rounds the seconds down to even, 37 becomes 36. Building the QTime
  // from hour, minute and second also drops the milliseconds.
  Result.setTime(QTime(ALocal.time().hour(), ALocal.time().minute(), ALocal.time().second() & ~1));
  return Result;
}

const QDateTime &DayZero() {
  // Local midnight of 30 December 1899 is day 0 of TDateTimeValue. Both conversion directions
  // count from its date.
  static const QDateTime Zero(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
  return Zero;
}

} // namespace

bool TPMKClassHelper::IsMPEGFile(const QString &F) { return HasExt(F, {".MP3", ".MP2"}); }
bool TPMKClassHelper::IsMPEGPlusFile(const QString &F) { return HasExt(F, {".MPC", ".MP+"}); }
bool TPMKClassHelper::IsOggFile(const QString &F) { return HasExt(F, {".OGG"}); }
bool TPMKClassHelper::IsWMAFile(const QString &F) { return HasExt(F, {".WMA"}); }
bool TPMKClassHelper::IsM4AFile(const QString &F) { return HasExt(F, {".M4A", ".M4P", ".MP4", ".M4B"}); }
bool TPMKClassHelper::IsFLACFile(const QString &F) { return HasExt(F, {".FLAC", ".FLA"}); }
bool TPMKClassHelper::IsAPEFile(const QString &F) { return HasExt(F, {".APE"}); }
bool TPMKClassHelper::IsWAVEFile(const QString &F) { return HasExt(F, {".WAV", ".WAVE"}); }
bool TPMKClassHelper::IsWAVPackFile(const QString &F) { return HasExt(F, {".WV", ".WVC"}); }
bool TPMKClassHelper::IsAACFile(const QString &F) { return HasExt(F, {".AAC"}); }
bool TPMKClassHelper::IsCDAFile(const QString &F) { return HasExt(F, {".CDA"}); }

bool TPMKClassHelper::IsLosslessFile(const QString &F) {
  return IsFLACFile(F) || IsAPEFile(F) || IsWAVPackFile(F) || IsWAVEFile(F);
}

bool TPMKClassHelper::ValidAudioFile(const QString &F, bool AIncludeAAC) {
  return IsWAVEFile(F) || IsMPEGFile(F) || IsMPEGPlusFile(F) || IsOggFile(F) || IsWMAFile(F) ||
         IsM4AFile(F) || IsFLACFile(F) || IsAPEFile(F) || IsWAVPackFile(F) || (AIncludeAAC && IsAACFile(F));
}

QString TPMKClassHelper::ExtractFileExt(const QString &AFilename) {
  // A full stop before the last slash belongs to a folder, so "a.b/c" has no extension. A leading
  // full stop counts, so ".cfg" is its own extension.
  const qsizetype Dot = AFilename.lastIndexOf(QLatin1Char('.'));
  const qsizetype Slash = AFilename.lastIndexOf(QLatin1Char('/'));
  if (Dot < 0 || Dot < Slash)
    return {};
  return AFilename.mid(Dot);
}

QString TPMKClassHelper::ChangeFileExt(const QString &AFilename, const QString &AExt) {
  const QString Ext = ExtractFileExt(AFilename);
  // Cuts as many characters as the old extension has, so "a/x.wav" with ".mp3" becomes "a/x.mp3",
  // and "a/x" becomes "a/x.mp3".
  return AFilename.left(AFilename.size() - Ext.size()) + AExt;
}

QString TPMKClassHelper::IncludeTrailingPathDelimiter(const QString &APath) {
  return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
}

QString TPMKClassHelper::ReplaceIllegalChars(const QString &AString, const QString &AReplacement) {
  static const QString Illegal = QStringLiteral("\\/:*?\"<>|");
  QString Result;
  Result.reserve(AString.size());
  for (const QChar C : AString) {
    if (Illegal.contains(C))
      Result += AReplacement;
    else
      Result += C;
  }
  return Result;
}

QString TPMKClassHelper::GetUniqueFilename(const QString &ADirectory, const QString &AFilename,
                                           const QString &ADefaultExt, const QString &APrefix) {
  // APrefix goes in front of the name only; illegal characters are replaced in the name, never in
  // the directory or prefix.
  const QString D = IncludeTrailingPathDelimiter(ADirectory) + APrefix;
  const QString N = ReplaceIllegalChars(AFilename, QStringLiteral("_"));
  QString Candidate = ChangeFileExt(D + N, ADefaultExt);
  if (!QFileInfo::exists(Candidate))
    return Candidate;
  // Later tries are "Copy of N", then "Copy (1) of N", "Copy (2) of N" and so on, each with
  // ADefaultExt, until a name is free.
  Candidate = ChangeFileExt(D + QStringLiteral("Copy of ") + N, ADefaultExt);
  for (qint64 K = 1; QFileInfo::exists(Candidate); ++K)
    Candidate = ChangeFileExt(D + QStringLiteral("Copy (%1) of ").arg(K) + N, ADefaultExt);
  return Candidate;
}

QString TPMKClassHelper::GetUniqueFilenameAppendNumber(const QString &ADirectory, const QString &AFilename,
                                                       const QString &ADefaultExt, const QString &APrefix) {
  const QString D = IncludeTrailingPathDelimiter(ADirectory) + APrefix;
  QString Candidate = ChangeFileExt(D + ReplaceIllegalChars(AFilename, QStringLiteral("_")), ADefaultExt);
  // The base drops as many trailing characters as ADefaultExt has. "song.mp3" with ".mp3" gives
  // base "song" and then tries "song (1).mp3", "song (2).mp3".
  const QString B = ReplaceIllegalChars(AFilename.left(std::max<qsizetype>(0, AFilename.size() - ADefaultExt.size())),
                                        QStringLiteral("_"));
  for (qint64 K = 1; QFileInfo::exists(Candidate); ++K)
    Candidate = D + QStringLiteral("%1 (%2)%3").arg(B).arg(K).arg(ADefaultExt);
  return Candidate;
}

qint64 TPMKClassHelper::GetFileSize(const QString &AFilename) {
  QFile F(AFilename);
  // A file that cannot be opened reports size 0, the same as an empty file.
  if (!F.open(QIODevice::ReadOnly))
    return 0;
  return F.size();
}

bool TPMKClassHelper::IsFileInUse(const QString &AFilename) {
  const QByteArray Path = QFile::encodeName(AFilename);
  struct stat St {};
  // A path that cannot be stat-ed is reported as not in use.
  if (::stat(Path.constData(), &St) != 0)
    return false;
  const int Fd = ::open(Path.constData(), O_RDWR | O_CLOEXEC);
  // A file that exists but cannot be opened for reading and writing is taken as in use.
  if (Fd < 0)
    return true;
  // Another process holding an advisory lock is the nearest thing to a sharing violation.
  bool InUse = ::flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!InUse) {
    struct flock Lock {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET;
    // F_GETLK reports a conflicting POSIX write lock held by another process; l_type stays F_UNLCK
    // when there is none. Any flock taken just above is released by the close below.
    InUse = ::fcntl(Fd, F_GETLK, &Lock) == 0 && Lock.l_type != F_UNLCK;
  }
  ::close(Fd);
  return InUse;
}

TDateTimeValue TPMKClassHelper::GetCreatedFileDate(const QString &AFilename) {
  const QFileInfo Info(AFilename);
  if (!Info.exists())
    return 0;
  // Uses the last-modified time, because that is the time the setter below writes.
  return DateTimeToValue(ToDosPrecision(Info.lastModified().toLocalTime()));
}

bool TPMKClassHelper::SetCreatedFileDate(const QString &AFilename, TDateTimeValue ADate) {
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadWrite))
    return false;
  const QDateTime When = ToDosPrecision(ValueToDateTime(ADate));
  return F.setFileTime(When, QFileDevice::FileModificationTime);
}

QString TPMKClassHelper::MyMusicPath() {
  return IncludeTrailingPathDelimiter(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
}

QString TPMKClassHelper::GetNewGUID() {
  return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString TPMKClassHelper::FormatTime(qint64 ASeconds, bool AIncludeHour) {
  // Negative input shows as zero. 3725 seconds gives "01:02:05" with hours and "62:05" without,
  // because minutes then are not wrapped at 60.
  const qint64 S = std::max<qint64>(0, ASeconds);
  if (AIncludeHour)
    return QStringLiteral("%1:%2:%3")
        .arg(S / 3600, 2, 10, QLatin1Char('0'))
        .arg(S / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(S % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(S / 60, 2, 10, QLatin1Char('0')).arg(S % 60, 2, 10, QLatin1Char('0'));
}

QString TPMKClassHelper::FormatTime(double ASeconds, bool AIncludeHour) {
  if (!std::isfinite(ASeconds) || ASeconds < 0)
    return FormatTime(qint64(0), AIncludeHour);
  // NaN, infinity and negatives show as zero. The cap keeps the conversion to qint64 inside its
  // range, and the fraction is cut off.
  return FormatTime(qint64(std::min(ASeconds, 9.0e15)), AIncludeHour);
}

QString TPMKClassHelper::FixSize(qint64 ASize, int ANumDecimals) {
  const qint64 M = ASize / 1024 / 1024;
  // M counts whole MiB. Up to 1024 MiB the size is shown in MB, above that in GB, so 1536 MiB with
  // no decimals gives "1 GB".
  const bool InMB = M <= 1024;
  const QString Unit = InMB ? QStringLiteral(" MB") : QStringLiteral(" GB");
  if (ANumDecimals == 0)
    return QString::number(InMB ? M : M / 1024) + Unit;
  const double Value = double(ASize) / (InMB ? 1048576.0 : 1073741824.0);
  QLocale Locale = QLocale::system();
  Locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // The system locale picks the decimal sign, and with group separators off 1536.5 never shows as
  // "1,536.50".
  return Locale.toString(Value, 'f', 2) + Unit;
}

int TPMKClassHelper::CompareLogical(const QString &A, const QString &B) {
  qsizetype I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    if (A[I].isDigit() && B[J].isDigit()) {
      // Compare the digit runs by value: skip leading zeros, then longer is larger.
      qsizetype EndI = I, EndJ = J;
      while (EndI < A.size() && A[EndI].isDigit())
        ++EndI;
      while (EndJ < B.size() && B[EndJ].isDigit())
        ++EndJ;
      qsizetype SI = I, SJ = J;
      // The scan stops one short of the run's end, so a run of only zeros keeps one digit. "007"
      // and "7" then compare equal, and comparison goes on after them.
      while (SI < EndI - 1 && A[SI] == QLatin1Char('0'))
        ++SI;
      while (SJ < EndJ - 1 && B[SJ] == QLatin1Char('0'))
        ++SJ;
      // After leading zeros are dropped, the shorter run is the smaller number: "file9" sorts
      // before "file10".
      if (EndI - SI != EndJ - SJ)
        return EndI - SI < EndJ - SJ ? -1 : 1;
      for (; SI < EndI; ++SI, ++SJ)
        if (A[SI] != B[SJ])
          return A[SI] < B[SJ] ? -1 : 1;
      I = EndI;
      J = EndJ;
      continue;
    }
    const QChar CA = A[I].toCaseFolded(), CB = B[J].toCaseFolded();
    if (CA != CB)
      return CA < CB ? -1 : 1;
    ++I;
    ++J;
  }
  // When one string is the other's start, the shorter sorts first.
  if (I < A.size())
    return 1;
  if (J < B.size())
    return -1;
  return 0;
}

int TPMKClassHelper::CompareInt(qint64 I1, qint64 I2) { return I1 > I2 ? 1 : (I1 < I2 ? -1 : 0); }
int TPMKClassHelper::CompareFloat(double A, double B) { return A > B ? 1 : (A < B ? -1 : 0); }

QString TPMKClassHelper::GetTitleString(const QString &ATitle, const QString &ASubtitle, const QString &ARemix) {
  QString Result = GetAlbumString(ATitle, ASubtitle);
  if (!ARemix.isEmpty())
    Result += QStringLiteral(" (") + ARemix + QLatin1Char(')');
  return Result;
}

QString TPMKClassHelper::GetAlbumString(const QString &ATitle, const QString &ASubtitle) {
  if (ASubtitle.isEmpty())
    return ATitle;
  return ATitle + QStringLiteral(" [") + ASubtitle + QLatin1Char(']');
}

TDateTimeValue TPMKClassHelper::DateTimeToValue(const QDateTime &ADateTime) {
  const QDateTime Local = ADateTime.toLocalTime();
  const qint64 Days = DayZero().date().daysTo(Local.date());
  // Days plus the day's fraction: local 1 January 1900 at 12:00 gives 2 + 0.5 = 2.5.
  return double(Days) + double(Local.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime TPMKClassHelper::ValueToDateTime(TDateTimeValue AValue) {
  const double Days = std::floor(AValue);
  // floor keeps the fraction positive for negative values. For 2.5, Days is 2 and Ms is 43200000,
  // so the result is 1 January 1900 at 12:00 local time.
  const qint64 Ms = qint64(std::nearbyint((AValue - Days) * 86400000.0));
  return QDateTime(DayZero().date().addDays(qint64(Days)), QTime(0, 0), Qt::LocalTime).addMSecs(Ms);
}

bool TPMKClassHelper::ExecNewProcess(const QString &AProgram, const QStringList &AArguments, bool AWait,
                                     bool AShow) {
  Q_UNUSED(AShow);
  QProcess Process;
  Process.setProgram(AProgram);
  Process.setArguments(AArguments);
  // All three standard handles go to the null device, so the child never waits on input and its
  // output is discarded.
  Process.setStandardInputFile(QProcess::nullDevice());
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  // Its own process group, so a terminal's Ctrl-C reaches us and not the child twice.
  Process.setChildProcessModifier([] { ::setpgid(0, 0); });
  if (!AWait)
    return Process.startDetached();
  Process.start();
  // Waiting has no time limit. The result tells only whether the process started; the exit code is
  // not looked at.
  if (!Process.waitForStarted(-1))
    return false;
  Process.waitForFinished(-1);
  return true;
}

bool TPMKClassHelper::ExecNewProcess(const QString &ACommandLine, bool AWait, bool AShow) {
  // Quotes group arguments, so "tool \"a b\"" gives program "tool" and one argument "a b". An
  // empty or blank line starts nothing.
  QStringList Args = QProcess::splitCommand(ACommandLine);
  if (Args.isEmpty())
    return false;
  const QString Program = Args.takeFirst();
  return ExecNewProcess(Program, Args, AWait, AShow);
}
