// libFuzzer target: any bytes as a RIFF WAVE file: the chunk walk of the file class, the "INFO"
// items it points at, and the writer's rewrite with a tag and without one. A rewrite that
// succeeds must give a file that is written again as it is.
#include "PMKAudioFileErrorUnit.h"
#include "PMKWAVFileUnit.h"
#include "PMKWavTagUnit.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

void Load(QByteArray &ABytes, TPMKWAVFile &AFile, TPMKWavTag &ATag) {
  QBuffer B(&ABytes);
  B.open(QIODevice::ReadOnly);
  AFile.LoadFromStream(B, QString(), 0);
  if (AFile.LISTPosition != 0) {
    ATag.SetLISTSize(AFile.LISTSize);
    ATag.LoadFromStream(B, QString(), AFile.LISTPosition, TSeekOrigin::soBeginning);
  }
}

bool Rewrite(QByteArray &AIn, QByteArray &AOut, const QByteArray *AList) {
  QBuffer In(&AIn);
  In.open(QIODevice::ReadOnly);
  QBuffer Out(&AOut);
  Out.open(QIODevice::ReadWrite | QIODevice::Truncate);
  try {
    TPMKWAVFile::RewriteInfoList(In, Out, AList, QString());
  } catch (const EPMKAudioFile &) {
    return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TPMKWAVFile File;
  TPMKWavTag Tag;
  Load(Bytes, File, Tag);
  (void)Tag.PropertyGetter()->GetCurrentTrack();
  (void)Tag.PropertyGetter()->GetReleaseDate();
  Tag.SetContentByKey(QStringLiteral("INAM"), QStringLiteral("Title"));
  const QByteArray List = Tag.ListChunk();
  for (const QByteArray *L : {&List, static_cast<const QByteArray *>(nullptr)}) {
    QByteArray Out;
    if (!Rewrite(Bytes, Out, L))
      continue;
    TPMKWAVFile Again;
    TPMKWavTag AgainTag;
    Load(Out, Again, AgainTag);
    if (!Again.Exists() || (L != nullptr) != (Again.LISTPosition != 0))
      std::abort();
    QByteArray Twice;
    if (!Rewrite(Out, Twice, L) || Twice != Out)
      std::abort();
  }
  return 0;
}
