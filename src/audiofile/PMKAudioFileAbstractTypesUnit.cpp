#include "PMKAudioFileAbstractTypesUnit.h"

#include <QDateTime>
#include <QFileInfo>

void TPMKAbstractFile::LoadFromStream(QIODevice &, const QString &AFilename, qint64) {
  FFileName = AFilename;
  FFileTime = DosFileTime(AFilename);
}

quint32 TPMKAbstractFile::DosFileTime(const QString &AFilename) {
  const QFileInfo Info(AFilename);
  if (AFilename.isEmpty() || !Info.exists())
    return 0;
  const QDateTime T = Info.lastModified().toLocalTime();
  const QDate D = T.date();
  const QTime Tm = T.time();
  if (D.year() < 1980 || D.year() > 2107)
    return 0;
  return (quint32(D.year() - 1980) << 25) | (quint32(D.month()) << 21) | (quint32(D.day()) << 16) |
         (quint32(Tm.hour()) << 11) | (quint32(Tm.minute()) << 5) | quint32(Tm.second() / 2);
}
