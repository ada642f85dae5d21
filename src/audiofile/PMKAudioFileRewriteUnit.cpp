#include "PMKAudioFileRewriteUnit.h"

#include "PMKAudioFileErrorUnit.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

void TPMKFileRewriter::Rewrite(const QString &AFilename, const std::function<void(QIODevice &AOut)> &AWrite) {
  const QFileInfo Info(AFilename);
  const QDateTime Modified = Info.lastModified();
  const QFileDevice::Permissions Permissions = QFile::permissions(AFilename);
  const QString Temp = AFilename + QLatin1Char('~');
  QFile Out(Temp);
  if (!Out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
  try {
    AWrite(Out);
    if (!Out.flush() || Out.error() != QFileDevice::NoError)
      throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
    Out.close();
  } catch (...) {
    Out.close();
    QFile::remove(Temp);
    throw;
  }
  QFile::setPermissions(Temp, Permissions);
  // rename(2) replaces the original in one step.
  if (std::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(AFilename).constData()) != 0) {
    QFile::remove(Temp);
    throw EPMKAudioFile(QStringLiteral("Error writing file (%1)").arg(AFilename));
  }
  QFile Done(AFilename);
  if (Done.open(QIODevice::ReadWrite))
    Done.setFileTime(Modified, QFileDevice::FileModificationTime);
}

bool TPMKFileRewriter::CopyBytes(QIODevice &AFrom, QIODevice &ATo, qint64 ACount) {
  QByteArray Block(1 << 16, Qt::Uninitialized);
  while (ACount > 0) {
    const qint64 N = AFrom.read(Block.data(), qMin<qint64>(ACount, Block.size()));
    if (N <= 0 || ATo.write(Block.constData(), N) != N)
      return false;
    ACount -= N;
  }
  return true;
}
