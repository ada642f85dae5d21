// libFuzzer target: an Ogg Vorbis file read page by page (identification header, comment packet,
// last granule), then written again with new comments. What is written must read back as the
// same stream with the new comments.
#include "PMKAudioFileErrorUnit.h"
#include "PMKOggFileUnit.h"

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
  TPMKAudioFileOGGVorbisFile File;
  File.LoadFromStream(In, QStringLiteral("f.ogg"), 0);
  TPMKAudioFileVorbisCommentTag Tag;
  File.ReadVorbisTag(Tag);
  if (!File.Exists())
    return 0;
  // The comments grow past one page when the input ends with a byte 1.
  Tag.SetContentByKey(QStringLiteral("TITLE"), QString(Data.back() == 1 ? 70000 : 5, QLatin1Char('t')));
  Tag.SetIsFLAC(false);
  QByteArray Out;
  QBuffer OutBuf(&Out);
  OutBuf.open(QIODevice::WriteOnly);
  try {
    TPMKAudioFileOGGVorbisFile::WriteWithCommentList(In, OutBuf, Tag.SaveToBytes(), QStringLiteral("f.ogg"));
  } catch (const EPMKAudioFile &) {
    return 0; // no whole set of header packets, or several streams
  }
  OutBuf.close();
  QBuffer Again(&Out);
  Again.open(QIODevice::ReadOnly);
  TPMKAudioFileOGGVorbisFile Written;
  Written.LoadFromStream(Again, QStringLiteral("f.ogg"), 0);
  Check(Written.Exists());
  Check(Written.SampleRate() == File.SampleRate() && Written.Channels() == File.Channels());
  TPMKAudioFileVorbisCommentTag Back;
  Check(Written.ReadVorbisTag(Back));
  Check(Back.GetContentByKey(QStringLiteral("TITLE")) == Tag.GetContentByKey(QStringLiteral("TITLE")));
  return 0;
}
