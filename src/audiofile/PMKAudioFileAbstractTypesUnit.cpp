/*
 * Fills in a file's name and last-write time, packing the time into the DOS date-and-time layout.
 * The time comes from the open stream when the stream can give it, and from a look-up by name
 * otherwise.
 */
#include "PMKAudioFileAbstractTypesUnit.h"

#include "SWSafeFileUnit.h"

#include <QDateTime>
#include <QFileDevice>
#include <QFileInfo>

#include <ctime>

namespace {

quint32 DosTime(const QDateTime &AModified) {
  const QDateTime T = AModified.toLocalTime();
  const QDate D = T.date();
  const QTime Tm = T.time();
  // Seven bits hold the years since 1980, so 1980 packs as 0 and 2107 as 127; other years and
  // invalid times give 0. Seconds are stored halved, so 59 is stored as 29.
  if (!T.isValid() || D.year() < 1980 || D.year() > 2107)
    return 0;
  return (quint32(D.year() - 1980) << 25) | (quint32(D.month()) << 21) | (quint32(D.day()) << 16) |
         (quint32(Tm.hour()) << 11) | (quint32(Tm.minute()) << 5) | quint32(Tm.second() / 2);
}

// The same from seconds since the epoch, without the time zone look-ups of QDateTime.
quint32 DosTime(std::time_t ASeconds) {
  std::tm T{};
  if (!localtime_r(&ASeconds, &T) || T.tm_year + 1900 < 1980 || T.tm_year + 1900 > 2107)
    return 0;
  return (quint32(T.tm_year + 1900 - 1980) << 25) | (quint32(T.tm_mon + 1) << 21) | (quint32(T.tm_mday) << 16) |
         (quint32(T.tm_hour) << 11) | (quint32(T.tm_min) << 5) | quint32(qMin(T.tm_sec, 59) / 2);
}

} // namespace

void TPMKAbstractFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64) {
  FFileName = AFilename;
  // The open file answers without another look-up by name.
  if (const auto *Read = dynamic_cast<const TSWReadFile *>(&AStream); Read && Read->Identity().Valid()) {
    FFileTime = DosTime(std::time_t(Read->Identity().ModifiedNs / 1000000000));
    return;
  }
  const auto *File = qobject_cast<const QFileDevice *>(&AStream);
  // A QFileDevice is used only when it was opened under this very name; otherwise the name is
  // looked up on disk.
  FFileTime = File && !AFilename.isEmpty() && File->fileName() == AFilename
                  ? DosTime(File->fileTime(QFileDevice::FileModificationTime))
                  : DosFileTime(AFilename);
}

quint32 TPMKAbstractFile::DosFileTime(const QString &AFilename) {
  const QFileInfo Info(AFilename);
  if (AFilename.isEmpty() || !Info.exists())
    return 0;
  return DosTime(Info.lastModified());
}
