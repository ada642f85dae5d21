#include "PMKAudioFileMPEGFileUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes as an MPEG audio stream; the first byte chooses the offset the search starts at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  if (ASize == 0)
    return 0;
  QByteArray Data(reinterpret_cast<const char *>(AData + 1), qsizetype(ASize - 1));
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  TPMKAudioFileMPEGFile File;
  File.LoadFromStream(B, QString(), qint64(AData[0]) * 16);
  return 0;
}
