// libFuzzer target: every repair of an MPEG audio file on arbitrary contents. Besides crashes and
// sanitizer reports it stops on a result longer than the input plus one header frame.
#include "MPEGRepairUnit.h"
#include "PMKMPEGInfoFrameUnit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  if (ASize < 1)
    return 0;
  static const QString Path =
      QDir::tempPath() + QStringLiteral("/sw-mpeg-repair-fuzz-%1.mp3").arg(QCoreApplication::applicationPid());
  // The first byte picks the repairs; the rest is the file.
  const quint8 Pick = AData[0];
  const QByteArray Input(reinterpret_cast<const char *>(AData + 1), qsizetype(ASize - 1));
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    File.write(Input);
  }
  TMPEGRepairPlace Place;
  if (!TMPEGRepair::Locate(Path, Place, nullptr))
    return 0;
  TMPEGRepairSet Set;
  Set.LeadingJunk = Pick & 1;
  Set.TrailingJunk = Pick & 2;
  Set.VBRHeader = Pick & 4;
  Set.DamagedFrames = Pick & 8;
  Set.BadTags = Pick & 16;
  QBuffer In;
  In.setData(Input);
  In.open(QIODevice::ReadOnly);
  QBuffer Out;
  Out.open(QIODevice::ReadWrite);
  QStringList Done;
  if (!TMPEGRepair::RepairStream(In, Out, Place, Set, Done, nullptr) || Done.isEmpty())
    return 0;
  if (Out.size() > In.size() + TPMKMPEGInfoFrame::MaxFrameLength)
    std::abort();
  return 0;
}
