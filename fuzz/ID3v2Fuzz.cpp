#include "PMKAudioFileID3v2TagUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes: read as a tag (full and fast decoding), write it, read the result again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  for (const bool Fast : {false, true}) {
    QBuffer B(&Data);
    B.open(QIODevice::ReadOnly);
    TPMKAudioFileID3v2TagClass Tag;
    Tag.SetFastDecoding(Fast);
    if (!Tag.LoadFromStream(B, QString(), 0, TSeekOrigin::soBeginning))
      continue;
    for (const auto &F : Tag.TagList()) {
      (void)F->ToString();
      (void)F->GetExists();
    }
    QByteArray Written = Tag.SaveToBytes();
    QBuffer Again(&Written);
    Again.open(QIODevice::ReadOnly);
    TPMKAudioFileID3v2TagClass Back;
    (void)Back.LoadFromStream(Again, QString(), 0, TSeekOrigin::soBeginning);
  }
  return 0;
}
