#include "PMKTrailingTagWriterUnit.h"

#include "PMKAudioFileAPEv2FieldMapUnit.h"
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileRewriteUnit.h"
#include "PMKTagWriteGuardUnit.h"
#include "PMKTrailingTagEditUnit.h"
#include "PMKTrailingTagsUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The file's APEv2 tag as it stands, with where its audio ends; no tag when it has none.
TPMKTrailingTagLayout ReadOwnTag(const QString &AFilename, bool ALyrics3v2, TPMKAPEv2Tag &ATag) {
  QByteArray Block, ID3v1;
  const TPMKTrailingTagLayout L = TPMKTrailingTags::ReadBlocks(AFilename, ALyrics3v2, Block, ID3v1);
  if (!Block.isEmpty())
    ATag.LoadFromBytes(Block);
  return L;
}

// What becomes of the ID3v1 tag: the cache's block, none when the cache holds a blank one, and
// the file's own when there is no cache.
void TakeID3v1Cache(const QString &ACache, TPMKTrailingTagSave &ASave) {
  if (ACache.isEmpty() || !QFileInfo::exists(ACache))
    return;
  QFile F(ACache);
  if (!F.open(QIODevice::ReadOnly))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(ACache));
  const QByteArray Block = F.read(TPMKID3v1Tag::TagSize + 1);
  if (Block.size() != TPMKID3v1Tag::TagSize || !Block.startsWith("TAG"))
    throw EPMKAudioFile(QStringLiteral("Invalid ID3v1 cache file (%1)").arg(ACache));
  if (TPMKTrailingTags::IsBlankID3v1(Block)) {
    ASave.ID3v1Action = TPMKTrailingTagSave::TID3v1::Remove;
  } else {
    ASave.ID3v1Action = TPMKTrailingTagSave::TID3v1::Replace;
    ASave.ID3v1 = Block;
  }
}

// The APEv2 tag is rebuilt from the fields: of the file's own items only those the fields have
// no place for stay (all of them when the original fields are kept); every ID3v2 picture is
// added. The stream and a leading ID3v2 tag keep their bytes.
void WriteAPEv2(const TPMKTagWriteRequest &ARequest, bool ALyrics3v2) {
  const QString &Filename = ARequest.Filename;
  if (!ARequest.Fields)
    throw EPMKAudioFile(QStringLiteral("Error writing tags to %1: no fields to write").arg(Filename));
  TSWFileLock Lock;
  QString Why;
  if (!Lock.Acquire(Filename, &Why))
    throw EPMKAudioFile(Why);

  TPMKAPEv2Tag Old;
  const TPMKTrailingTagLayout Layout = ReadOwnTag(Filename, ALyrics3v2, Old);
  TPMKAPEv2Tag New;
  for (auto &F : Old.Fields()) {
    const auto *Text = dynamic_cast<const TPMKAPE2TextField *>(F.get());
    const bool CopyNeeded = !Text || Text->IsCopyNeeded(); // pictures are always carried
    if (ARequest.Options.CopyOriginalFields || CopyNeeded)
      New.AddField(std::move(F));
  }
  Old.Fields().clear();
  TPMKAPEv2FieldMap::Apply(ARequest.Fields->Common(), New, ARequest.Options.CopyOriginalFields);
  for (const TPMKID3v2AttachedPictureField *P : ARequest.Fields->Pictures)
    New.AddPictureFromAPIC(*P);

  TPMKTrailingTagSave Save;
  Save.Lyrics3v2 = ALyrics3v2;
  Save.APEv2 = TPMKTrailingTags::BlockToWrite(New);
  TakeID3v1Cache(ARequest.Caches.ID3v1, Save);
  const TPMKTagWriteGuard Guard(Filename, ARequest.Options.OverrideReadOnly,
                               Layout.StreamSize + Save.APEv2.size() + TPMKID3v1Tag::TagSize);
  TPMKTrailingTags::Save(Filename, Save);
}

void Write(const TPMKTagWriteRequest &ARequest) { WriteAPEv2(ARequest, false); }
// Only what is named changes: an item no field reads (ISRC, a key of another program) stays.
QStringList EditFields(const QString &AFilename, const TPMKTagEdit &AEdit) {
  return TPMKTrailingTagEdit::EditOwnAPEv2File(AFilename, AEdit);
}
void WriteKeepingLyrics3v2(const TPMKTagWriteRequest &ARequest) { WriteAPEv2(ARequest, true); }

} // namespace

const TPMKTagWriterSlot APEv2TagWriter{.TagName = "APEv2",
                                       .Input = TPMKTagWriterInput::Fields,
                                       .Write = &Write,
                                       .ClearOwnTag = nullptr,
                                       .RefuseWhenInUse = false,
                                       .FieldsFromCacheOnly = false,
                                       .LoadWithoutID3v1 = false,
                                       .DropID3v1 = true,
                                       .DropAPEv2 = true,
                                       .DropVorbisComments = false,
                                       .EditFields = &EditFields};

const TPMKTagWriterSlot APEv2TagWriterForMPEG{.TagName = "APEv2",
                                              .Input = TPMKTagWriterInput::Fields,
                                              .Write = &WriteKeepingLyrics3v2,
                                              .ClearOwnTag = nullptr,
                                              .RefuseWhenInUse = false,
                                              .FieldsFromCacheOnly = false,
                                              .LoadWithoutID3v1 = false,
                                              .DropID3v1 = true,
                                              .DropAPEv2 = true,
                                              .DropVorbisComments = false};
