// libFuzzer target: the MPEG frame checker on arbitrary file contents. Besides crashes and
// sanitizer reports it stops on an analysis document that is not well-formed XML.
#include "MPEGCheckerObjectUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  static const QString Path =
      QDir::tempPath() + QStringLiteral("/sw-mpeg-fuzz-%1.mp3").arg(QCoreApplication::applicationPid());
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    File.write(reinterpret_cast<const char *>(AData), qint64(ASize));
  }
  static TMPEGCheckerObject Checker({QStringLiteral("Good"), QStringLiteral("Medium"), QStringLiteral("Poor"),
                                     QStringLiteral("Bad")});
  try {
    TBitrateItem Histogram;
    Checker.CheckMPEG(Path, &Histogram, false);
  } catch (const std::exception &) {
    return 0;
  }
  QXmlStreamReader Reader(Checker.ExtractReport());
  while (!Reader.atEnd())
    Reader.readNext();
  if (Reader.hasError())
    std::abort();
  return 0;
}
