// libFuzzer target: a FLAC file walked block by block, its comments and pictures read, and the
// file written again with them. What loads must be written whole: the same audio after it.
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileFLACFileUnit.h"

#include <QBuffer>

#include <cstdint>

namespace {

void Check(bool ACondition) {
  if (!ACondition)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer In(&Data);
  In.open(QIODevice::ReadOnly);
  TPMKAudioFileFLACFile File;
  File.LoadFromStream(In, QStringLiteral("f.flac"), 0);
  TPMKAudioFileVorbisCommentTag Tag;
  File.ReadVorbisTag(In, Tag);
  if (!File.Exists())
    return 0;
  Check(File.RawDataStart() <= Data.size());
  Tag.SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("fuzz"));
  QByteArray Out;
  QBuffer OutBuf(&Out);
  OutBuf.open(QIODevice::WriteOnly);
  Tag.SetIsFLAC(true);
  try {
    TPMKAudioFileFLACFile::WriteTaggedStream(In, OutBuf, Tag, false, QStringLiteral("f.flac"));
  } catch (const EPMKAudioFile &) {
    return 0; // a block too large to write again
  }
  OutBuf.close();
  QBuffer Again(&Out);
  Again.open(QIODevice::ReadOnly);
  TPMKAudioFileFLACFile Written;
  Written.LoadFromStream(Again, QStringLiteral("f.flac"), 0);
  Check(Written.Exists());
  Check(Out.mid(Written.RawDataStart()) == Data.mid(File.RawDataStart()));
  Check(Written.SampleRate() == File.SampleRate() && Written.Samples() == File.Samples());
  TPMKAudioFileVorbisCommentTag Back;
  Check(Written.ReadVorbisTag(Again, Back));
  Check(Back.GetContentByKey(QStringLiteral("TITLE")).startsWith(QStringLiteral("fuzz")));
  return 0;
}
