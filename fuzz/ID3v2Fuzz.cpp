#include "PMKAudioFileID3v2RawTagUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes: read as a tag (full and fast decoding), write it, read the result again; then walked
// frame by frame as an edit does, a frame replaced and the tag built again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TID3v2RawTag Raw;
  if (Raw.Parse(Data)) {
    for (const TID3v2RawTag::TFrame &F : Raw.Frames()) {
      (void)Raw.Body(F);
      (void)Raw.Description(F);
    }
    Raw.RemoveIf([](const TID3v2RawTag::TFrame &F) { return F.Id == "TIT2"; });
    Raw.Append("TIT2", QByteArray("TIT2\0\0\0\x02\0\0\0x", 12));
    TID3v2RawTag Again;
    (void)Again.Parse(Raw.Build(Data.size()));
  }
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
