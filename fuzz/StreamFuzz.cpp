// libFuzzer targets for the stream readers of Musepack, Monkey's Audio, WavPack and raw AAC:
// any bytes as the stream, the first byte choosing the size of a leading ID3v2 tag. One source,
// compiled once per reader (SW_FUZZ_FILE_CLASS).
#include "PMKAACFileUnit.h"
#include "PMKAudioFileMPCFileUnit.h"
#include "PMKAudioFileMonkeyFileUnit.h"
#include "PMKAudioFileWavePackUnit.h"

#include <QBuffer>

#include <cstdint>

namespace {

template <typename T> void Recalculate(T &AFile, quint32 AOffset) {
  if constexpr (requires { AFile.RecalcualteBitrate(0u, 0u, 0u); }) {
    AFile.RecalcualteBitrate(AOffset, 32, 128);
    AFile.RecalcualteBitrate(0, 0, 0);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  if (ASize == 0)
    return 0;
  QByteArray Data(reinterpret_cast<const char *>(AData + 1), qsizetype(ASize - 1));
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  const qint64 Offset = qint64(AData[0]) * 4;
  B.seek(qMin<qint64>(Offset, Data.size()));
  SW_FUZZ_FILE_CLASS File;
  File.LoadFromStream(B, QString(), Offset);
  Recalculate(File, quint32(Offset));
  (void)File.Duration();
  (void)File.Bitrate();
  (void)SW_FUZZ_FILE_CLASS::Probe(QByteArrayView(Data).first(qMin<qsizetype>(Data.size(), 64)));
  return 0;
}
