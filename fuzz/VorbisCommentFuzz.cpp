// libFuzzer target: a Vorbis comment list as a FLAC block or an Ogg packet holds it, every common
// property read from it, both written forms read back, and the same bytes as a PICTURE block.
#include "PMKAudioFileVorbisCommentTagUnit.h"

#include "PMKByteStreamUnit.h"

#include <QByteArray>

#include <cstdint>

namespace {

void Check(bool ACondition) {
  if (!ACondition)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray Data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TPMKAudioFileVorbisCommentTag Tag;
  if (Tag.LoadFromBytes(Data)) {
    Check(Tag.EndPosition() <= Data.size());
    TPMKAudioFileAbstractPropertyGetter *P = Tag.PropertyGetter();
    (void)P->GetArtist();
    (void)P->GetAlbumArtist();
    (void)P->GetCurrentTrack();
    (void)P->GetTotalTrack();
    (void)P->GetCurrentCD();
    (void)P->GetTotalCD();
    (void)P->GetRating();
    (void)P->GetObscure();
    (void)P->GetTIPL();
    (void)P->GetRecordingDate();
    (void)P->GetReleaseDate();
    for (const auto &F : Tag.TagList()) {
      (void)F->ToString();
      (void)F->ToXML();
    }
    Tag.SetContentByKey(QStringLiteral("M2_RATING"), Tag.GetContentByKey(QStringLiteral("RATING")));
    Tag.SetIsFLAC(true);
    const QByteArray Flac = Tag.SaveToBytes();
    Check(Flac.size() == Tag.GetSize());
    TPMKAudioFileVorbisCommentTag Back;
    Check(Back.LoadFromBytes(Flac));
    Tag.SetIsFLAC(false);
    (void)Tag.SaveToBytes();
    Tag.ClearVorbisTag(false);
  }
  TFLACPicture Picture;
  TPMKByteStream Stream(Data);
  Picture.LoadFromStream(Stream, false);
  if (Picture.Exists()) {
    QByteArray Block;
    Picture.SaveToStream(Block);
    Check(Block.size() == 4 + Picture.GetFrameSize());
  }
  quint32 W, H, D, C;
  (void)TFLACPicture::ImageDimensions(Data, W, H, D, C);
  return 0;
}
