/*
 * Builds and writes the text of CUE sheets for a joined audio file. Both CueLines overloads feed
 * one shared line builder, which writes the disc header and one TRACK block per non-null item.
 * They differ only in the callback that supplies each track's INDEX lines: one places tracks by
 * sample frames, the other by running lengths plus silence. Save encodes the lines with CRLF
 * endings and replaces the target through TSWSafeReplace. WriteCueFile also warns when the tracks
 * exceed MaxTracks.
 */
#include "CueCreatorUnit.h"

#include "PMKClassHelperUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QStringList>

#include <cmath>
#include <functional>

namespace {

const char CreatedWithDefault[] = "Splicewell - https://www.splicewell.app";

QString Quoted(const QString &AText) { return QLatin1Char('"') + AText + QLatin1Char('"'); }

// The lines of a sheet; APlace gives each track's INDEX lines.
QStringList Lines(const TCueDisc &ADisc, const std::vector<std::unique_ptr<TCueItem>> &AList,
                  const std::function<QStringList(const TCueItem &)> &APlace) {
  // Only the part after the last '/' goes into the FILE line, so the sheet names the audio file by
  // its bare name.
  const QString FileName = ADisc.SourceFilename.mid(ADisc.SourceFilename.lastIndexOf(QLatin1Char('/')) + 1);
  QStringList Result;
  if (!ADisc.Genre.trimmed().isEmpty())
    Result << QStringLiteral("REM GENRE = ") + Quoted(ADisc.Genre);
  if (ADisc.Year > 0)
    Result << QStringLiteral("REM DATE \"%1\"").arg(ADisc.Year);
  Result << QStringLiteral("REM Created with ") +
                (ADisc.CreateApp.isEmpty() ? QString::fromLatin1(CreatedWithDefault) : ADisc.CreateApp);
  if (!ADisc.Performer.trimmed().isEmpty())
    Result << QStringLiteral("PERFORMER ") + Quoted(ADisc.Performer);
  if (!ADisc.Title.trimmed().isEmpty())
    Result << QStringLiteral("TITLE ") + Quoted(ADisc.Title);
  Result << QStringLiteral("FILE ") + Quoted(FileName) + QLatin1Char(' ') + TCueCreator::FileType(FileName);
  // Tracks are numbered from 1 over non-null items only, so a null entry leaves no gap. Past 99
  // the number simply takes three digits.
  int N = 1;
  for (const auto &Item : AList) {
    if (!Item)
      continue;
    Result << QStringLiteral("  TRACK %1 AUDIO").arg(N, 2, 10, QLatin1Char('0'));
    Result << QStringLiteral("    PERFORMER ") + Quoted(Item->Performer);
    Result << QStringLiteral("    TITLE ") + Quoted(Item->Title);
    // APlace is called once per written track, in list order; the length-based callback relies on
    // this to keep its running start.
    Result << APlace(*Item);
    ++N;
  }
  return Result;
}

TCueDisc Disc(const QString &APerformer, const QString &ACreateApp, int AYear, const QString &ASourceFilename,
              const QString &AGenre, const QString &ATitle) {
  return TCueDisc{APerformer, ACreateApp, AYear, ASourceFilename, AGenre, ATitle};
}

// Replaces AFilename through a temporary file beside it. The locale's encoding, no byte order
// mark; unrepresentable characters become its replacement character. A file name that is not
// in the locale's encoding goes in as the bytes it is, so that the sheet names the file.
bool Save(const QString &AFilename, const QStringList &ALines, QString *AError) {
  QStringEncoder Encoder(QStringConverter::System);
  QByteArray Data;
  for (const QString &L : ALines)
    Data += TSWFileNames::HasRawBytes(L) ? TSWFileNames::Encode(L + QStringLiteral("\r\n"))
                                         : QByteArray(Encoder.encode(L + QStringLiteral("\r\n")));
  TSWSafeReplace Sheet(AFilename);
  Sheet.SetKeepModificationTime(false);
  QString Error;
  // Commit runs only when every byte was written; after a short write or a failed Open, Commit is
  // never reached.
  if (Sheet.Open(&Error) && Sheet.File().write(Data) == Data.size() && Sheet.Commit(&Error))
    return true;
  if (AError)
    *AError = Error.isEmpty() ? QStringLiteral("Error writing file (%1)").arg(TSWFileNames::Shown(AFilename)) : Error;
  return false;
}

} // namespace

QString TCueCreator::FileType(const QString &AFilename) {
  // Only a ".mp3" extension, in any letter case, gives MP3. Every other extension, or none, gives
  // WAVE.
  return TPMKClassHelper::ExtractFileExt(AFilename).compare(QLatin1String(".mp3"), Qt::CaseInsensitive) == 0
             ? QStringLiteral("MP3")
             : QStringLiteral("WAVE");
}

QString TCueCreator::IndexTime(double ASeconds) {
  if (!std::isfinite(ASeconds) || ASeconds < 0)
    ASeconds = 0;
  const double Whole = std::floor(ASeconds);
  // Frames are 1/75 s; the fraction is cut, never rounded up to a whole second.
  const int Frames = std::clamp(int(std::floor((ASeconds - Whole) * 75.0)), 0, 74);
  return QStringLiteral("%1:%2")
      .arg(TPMKClassHelper::FormatTime(qint64(std::min(Whole, 9.0e15)), false))
      .arg(Frames, 2, 10, QLatin1Char('0'));
}

QString TCueCreator::IndexTime(qint64 AFrame, int ASampleRate) {
  // A non-positive rate or a negative frame falls back to the zero time instead of dividing by
  // zero.
  if (ASampleRate <= 0 || AFrame < 0)
    return IndexTime(0.0);
  // Integer arithmetic only. At 44100 Hz, frame 100000 is 2 seconds with a remainder of 11800, and
  // 11800 × 75 / 44100 truncates to 20 CD frames.
  const qint64 Seconds = AFrame / ASampleRate;
  const qint64 Frames = (AFrame % ASampleRate) * 75 / ASampleRate;
  return QStringLiteral("%1:%2").arg(TPMKClassHelper::FormatTime(Seconds, false)).arg(Frames, 2, 10, QLatin1Char('0'));
}

QStringList TCueCreator::CueLines(const TCueDisc &ADisc, const std::vector<std::unique_ptr<TCueItem>> &AList,
                                  int ASampleRate) {
  return Lines(ADisc, AList, [ASampleRate](const TCueItem &AItem) {
    QStringList Index;
    // INDEX 00 is written only when a pregap is set and lies before the track start. A pregap of
    // -1, or one at or after the start, gives INDEX 01 alone.
    if (AItem.PregapFrame >= 0 && AItem.PregapFrame < AItem.StartFrame)
      Index << QStringLiteral("    INDEX 00 ") + IndexTime(AItem.PregapFrame, ASampleRate);
    Index << QStringLiteral("    INDEX 01 ") + IndexTime(AItem.StartFrame, ASampleRate);
    return Index;
  });
}

QStringList TCueCreator::CueLines(const QString &APerformer, const QString &ACreateApp,
                                  const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                                  const QString &ASourceFilename, const QString &AGenre, const QString &ATitle) {
  // Start is captured by reference and advanced on each call, so each INDEX 01 is the sum of the
  // earlier lengths plus ASilence after each. Lengths 200.5 and 180 with a silence of 2 give
  // starts of 0, 202.5 and 384.5 seconds.
  double Start = 0;
  return Lines(Disc(APerformer, ACreateApp, AYear, ASourceFilename, AGenre, ATitle), AList,
               [&Start, ASilence](const TCueItem &AItem) {
                 const QString Index = QStringLiteral("    INDEX 01 ") + IndexTime(Start);
                 Start += AItem.Length + ASilence;
                 return QStringList{Index};
               });
}

bool TCueCreator::WriteCueFile(const QString &AFilename, const TCueDisc &ADisc,
                               const std::vector<std::unique_ptr<TCueItem>> &AList, int ASampleRate, QString *AError,
                               QString *AWarning) {
  if (!Save(AFilename, CueLines(ADisc, AList, ASampleRate), AError))
    return false;
  qsizetype Tracks = 0;
  for (const auto &Item : AList)
    Tracks += Item ? 1 : 0;
  // When the count is within the limit, the warning is set to empty so a caller's old text does
  // not remain. It is set only after a successful save.
  if (AWarning)
    *AWarning = Tracks > MaxTracks ? QStringLiteral("The CUE sheet lists %1 tracks, but the CUE format holds %2: "
                                                    "players and burners may show only the first %2.")
                                         .arg(Tracks)
                                         .arg(MaxTracks)
                                   : QString();
  return true;
}

bool TCueCreator::CreateCueFile(const QString &AFilename, const QString &APerformer, const QString &ACreateApp,
                                const std::vector<std::unique_ptr<TCueItem>> &AList, int ASilence, int AYear,
                                const QString &ASourceFilename, const QString &AGenre, const QString &ATitle) {
  return Save(AFilename, CueLines(APerformer, ACreateApp, AList, ASilence, AYear, ASourceFilename, AGenre, ATitle),
              nullptr);
}
