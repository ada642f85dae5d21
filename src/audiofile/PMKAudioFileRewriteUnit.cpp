#include "PMKAudioFileRewriteUnit.h"

#include "PMKAudioFileErrorUnit.h"

#include "SWSafeFileUnit.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

void TPMKFileRewriter::Rewrite(const QString &AFilename, const std::function<void(QIODevice &AOut)> &AWrite) {
  TSWSafeReplace Replace(AFilename);
  QString Error;
  if (!Replace.Open(&Error))
    throw EPMKAudioFile(Error);
  AWrite(Replace.File()); // an exception leaves the target alone: the temporary file goes
  if (!Replace.Commit(&Error))
    throw EPMKAudioFile(Error);
}

bool TPMKFileRewriter::CopyBytes(QIODevice &AFrom, QIODevice &ATo, qint64 ACount) {
#ifdef Q_OS_LINUX
  // Between two open files the kernel copies directly, without passing every byte through this
  // process. Where it cannot (another file system on an old kernel, a device), the block loop
  // below takes over from where it stopped.
  auto *From = qobject_cast<QFileDevice *>(&AFrom);
  auto *To = qobject_cast<QFileDevice *>(&ATo);
  if (ACount > 0 && From && To && From->handle() >= 0 && To->handle() >= 0 && To->flush()) {
    off_t In = off_t(From->pos());
    off_t Out = off_t(To->pos());
    while (ACount > 0) {
      const ssize_t N = ::copy_file_range(From->handle(), &In, To->handle(), &Out,
                                          size_t(qMin<qint64>(ACount, 1 << 30)), 0);
      if (N <= 0)
        break;
      ACount -= N;
    }
    // The offsets above were explicit: the devices' own positions move to where the copy ended.
    if (!From->seek(qint64(In)) || !To->seek(qint64(Out)))
      return false;
    if (ACount == 0)
      return true;
  }
#endif
  QByteArray Block(1 << 16, Qt::Uninitialized);
  while (ACount > 0) {
    const qint64 N = AFrom.read(Block.data(), qMin<qint64>(ACount, Block.size()));
    if (N <= 0 || ATo.write(Block.constData(), N) != N)
      return false;
    ACount -= N;
  }
  return true;
}
