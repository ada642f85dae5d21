/*
 * Parses and formats the track and date texts tags store, splits and joins featured-artist texts,
 * and checks a file before a write: write permission, free disc space and size. Missing or
 * unparsable parts come back as -1, and values of 0 or below count as absent. Messages go through
 * an installed TPMKMessageHandler; the handler and a test override for free space are kept in
 * process-wide atomics that any thread may set.
 */
#include "PMKAudioFileHelperUnit.h"

#include "PMKTagTextUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>

namespace {

std::atomic<TPMKMessageHandler *> GMessageHandler{nullptr};
// -1 means no override; any value of 0 or more replaces the volume's free bytes.
std::atomic<qint64> GFreeSpaceOverride{-1};

// AFrom counts from 1: PartOf("1234-05", 6, 2) takes "05" and gives 5; text that is not a number,
// or lies past the end, gives -1.
int PartOf(const QString &AText, int AFrom, int ACount) {
  return TPMKTagText::StrToIntDef(AText.mid(AFrom - 1, ACount), -1);
}

} // namespace

void TPMKAudioFileHelper::SetMessageHandler(TPMKMessageHandler *AHandler) { GMessageHandler = AHandler; }
TPMKMessageHandler *TPMKAudioFileHelper::MessageHandler() { return GMessageHandler; }
void TPMKAudioFileHelper::SetFreeSpaceOverride(qint64 ABytes) { GFreeSpaceOverride = ABytes; }

// "3/12" gives 3 and 12, "3" gives 3 and -1, "/12" gives -1 and 12; only the first slash splits.
TPMKAudioFileTrackRecord TPMKAudioFileHelper::SplitTrackIntoParts(const QString &ATrack) {
  TPMKAudioFileTrackRecord R;
  if (ATrack.isEmpty())
    return R;
  const qsizetype Slash = ATrack.indexOf(QLatin1Char('/'));
  if (Slash < 0) {
    R.Current = TPMKTagText::StrToIntDef(ATrack, -1);
    return R;
  }
  R.Current = TPMKTagText::StrToIntDef(ATrack.left(Slash), -1);
  R.Total = TPMKTagText::StrToIntDef(ATrack.mid(Slash + 1), -1);
  return R;
}

QString TPMKAudioFileHelper::TrackItemToString(const TPMKAudioFileTrackRecord &ATrack) {
  if (GetIsTrackEmpty(ATrack))
    return {};
  // A missing current number is written as -1 so a total can still follow: {0, 12} gives "-1/12",
  // while {3, 0} gives "3".
  QString S = ATrack.Current > 0 ? QString::number(ATrack.Current) : QStringLiteral("-1");
  if (ATrack.Total > 0)
    S += QLatin1Char('/') + QString::number(ATrack.Total);
  return S;
}

bool TPMKAudioFileHelper::GetIsTrackEmpty(const TPMKAudioFileTrackRecord &ATrack) {
  return ATrack.Current <= 0 && ATrack.Total <= 0;
}

TPMKAudioFileDateRecord TPMKAudioFileHelper::GetDateItem(const QString &AString) {
  TPMKAudioFileDateRecord R;
  // Only the length picks the layout; the separator characters are never checked, and lengths
  // below 4, of 6 or above 20 leave every part -1.
  const int L = int(AString.size());
  // Positions are fixed by the text's length: YYYY, MM-DD, YYYY-MM, YYYY-MM-DD[THH[:MM[:SS]]].
  if (L == 4) {
    R.Year = PartOf(AString, 1, 4);
  } else if (L == 5) {
    R.Month = PartOf(AString, 1, 2);
    R.Day = PartOf(AString, 4, 2);
  } else if (L >= 7 && L <= 20) {
    // Tracing "1234-05-06T07:08:09" (length 19): year 1234, month 5, day 6, hours 7, minutes 8,
    // seconds 9; at length 10 only year, month and day are set.
    R.Year = PartOf(AString, 1, 4);
    R.Month = PartOf(AString, 6, 2);
    if (L >= 10)
      R.Day = PartOf(AString, 9, 2);
    if (L >= 13)
      R.Hours = PartOf(AString, 12, 2);
    if (L >= 16)
      R.Minutes = PartOf(AString, 15, 2);
    if (L >= 19)
      R.Seconds = PartOf(AString, 18, 2);
  }
  return R;
}

QString TPMKAudioFileHelper::GetDateTimeStringForSave(const TPMKAudioFileDateRecord &ADate, bool) {
  if (ADate.Year <= 0)
    return {};
  QString S = QStringLiteral("%1").arg(ADate.Year, 4, 10, QLatin1Char('0'));
  // Month and day are written only together, else the year stands alone; the time follows only
  // when hours are above 0, with absent minutes and seconds as 00, so {1234, 5, 6, 7, -1, -1}
  // gives "1234-05-06T07:00:00" and {1234, 5, -1} gives "1234".
  if (ADate.Month > 0 && ADate.Day > 0) {
    S += QStringLiteral("-%1-%2").arg(ADate.Month, 2, 10, QLatin1Char('0')).arg(ADate.Day, 2, 10, QLatin1Char('0'));
    if (ADate.Hours > 0)
      S += QStringLiteral("T%1:%2:%3")
               .arg(ADate.Hours, 2, 10, QLatin1Char('0'))
               .arg(qMax(0, ADate.Minutes), 2, 10, QLatin1Char('0'))
               .arg(qMax(0, ADate.Seconds), 2, 10, QLatin1Char('0'));
  }
  return S;
}

bool TPMKAudioFileHelper::GetDateIsEmpty(const TPMKAudioFileDateRecord &ADate) {
  // Time parts are ignored here; GetDateTimeIsEmpty adds them.
  return ADate.Year <= 0 && ADate.Month <= 0 && ADate.Day <= 0;
}

bool TPMKAudioFileHelper::GetDateTimeIsEmpty(const TPMKAudioFileDateRecord &ADate) {
  return GetDateIsEmpty(ADate) && !GetDateContainsTime(ADate);
}

bool TPMKAudioFileHelper::GetDateContainsTime(const TPMKAudioFileDateRecord &ADate) {
  return ADate.Hours > 0 || ADate.Minutes > 0 || ADate.Seconds > 0;
}

bool TPMKAudioFileHelper::GetDateContainsMonthOrDay(const TPMKAudioFileDateRecord &ADate) {
  return ADate.Month > 0 || ADate.Day > 0;
}

// Splits at the first bar: "feat.|Name" gives command "feat." and artist "Name"; text without a
// bar becomes the artist under "feat."; an empty artist clears the command, so "" and "x|" give
// two empty texts.
void TPMKAudioFileHelper::SpiltFeaturedArtistString(const QString &AString, QString &ACommand, QString &AArtist) {
  const qsizetype Bar = AString.indexOf(QLatin1Char('|'));
  if (Bar < 0) {
    ACommand = QStringLiteral("feat.");
    AArtist = AString;
  } else {
    ACommand = AString.left(Bar);
    AArtist = AString.mid(Bar + 1);
  }
  if (AArtist.isEmpty())
    ACommand.clear();
}

QString TPMKAudioFileHelper::CompactFeaturedArtistString(const TPMKFeaturedArtistRecord &AArtist) {
  // Inverse of the split: an empty artist writes nothing even when a command is set.
  return AArtist.Artist.isEmpty() ? QString() : AArtist.Command + QLatin1Char('|') + AArtist.Artist;
}

bool TPMKAudioFileHelper::RemoveReadOnlyAttribute(const QString &AFilename, bool &AChangedAttribute,
                                                  bool &AHiddenAttributeChanged) {
  AChangedAttribute = false;
  AHiddenAttributeChanged = false;
  const QFile::Permissions P = QFile::permissions(AFilename);
  if (P & QFile::WriteOwner)
    return true;
  if (!QFile::setPermissions(AFilename, P | QFile::WriteOwner | QFile::WriteUser)) {
    if (TPMKMessageHandler *H = MessageHandler())
      H->ShowError(QStringLiteral("Couldn't save file:\r\r%1\r\rThie file is write protected.\r\rPossible reasons "
                                  "for this is that the file might be placed on an CD-ROM")
                       .arg(AFilename));
    return false;
  }
  // Tells the caller that permissions were changed and RestoreReadOnlyAttribute applies after the
  // write.
  AChangedAttribute = true;
  return true;
}

void TPMKAudioFileHelper::RestoreReadOnlyAttribute(const QString &AFilename, bool) {
  const QFile::Permissions P = QFile::permissions(AFilename);
  // Clears all four write bits, not only those RemoveReadOnlyAttribute added.
  QFile::setPermissions(AFilename, P & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
}

TPMKModalResult TPMKAudioFileHelper::CheckDiscSpace(const QString &AFilename, qint64 ASize) {
  const QFileInfo Info(AFilename);
  qint64 Free = GFreeSpaceOverride;
  QString Volume;
  // With an override set, the volume is not asked and the file's directory stands in as the volume
  // name.
  if (Free < 0) {
    const QStorageInfo Storage(Info.absolutePath());
    // A path whose volume cannot be asked passes, as network paths do.
    if (!Storage.isValid() || !Storage.isReady())
      return TPMKModalResult::mrOk;
    Free = Storage.bytesAvailable();
    Volume = Storage.rootPath();
  } else {
    Volume = Info.absolutePath();
  }
  // Both limits are tested apart: ASize must be below the free bytes, and at least MinFreeSpace
  // (0xA00000, 10,485,760 bytes) must be free; 20,000,000 free with ASize 15,000,000 passes.
  if (Free > ASize && Free >= MinFreeSpace)
    return TPMKModalResult::mrOk;
  const QString Text =
      QStringLiteral("There is to few bytes free available on Volume %1\r\rThe drive has %2 bytes free,\rand at "
                     "least %3 bytes was required.\r\rMorvat also needs at least 10Mb of free\rdisc space to work "
                     "with.\r\rThe current work could not be saved.")
          .arg(Volume)
          .arg(Free)
          .arg(ASize);
  TPMKMessageHandler *H = MessageHandler();
  // Without a handler no question can be asked, so the answer is Abort.
  return H ? H->ShowAbortRetryCancel(Text) : TPMKModalResult::mrAbort;
}

quint32 TPMKAudioFileHelper::GetFileSize(const QString &AFileName) {
  const qint64 S = QFileInfo(AFileName).size();
  // A size below 0 gives 0, and files of 4 GiB or more report 0xFFFFFFFF.
  return S < 0 ? 0 : quint32(qMin<qint64>(S, 0xFFFFFFFF));
}
