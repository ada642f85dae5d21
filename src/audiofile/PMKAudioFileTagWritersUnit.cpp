/*
 * Implements the write side of TPMKAudioFile, along two paths. The block path copies the loaded
 * file's tag blocks byte for byte, swaps in blocks read from cache files, and hands them to a
 * block writer together with the layout and options of the last load. The converting path loads a
 * file, or only the caches, into a fresh object, reads every field through the field getters, and
 * hands those fields to the writer slot that the container registry holds for a type. Layout()
 * describes the last load, so a load must come before any block write. After a block write the
 * stored identity is emptied.
 */
#include "PMKAudioFileUnit.h"

#include "PMKContainerRegistryUnit.h"
#include "PMKMPEGTagWriterUnit.h"

#include <QFileInfo>

namespace {

// The one place where a container without a writer says so: never taken for a write. Not
// inlined, so that a failure report names this frame with its scope.
[[noreturn, gnu::noinline]] void NotAvailable(const char *ATagFormat, const QString &AFilename) {
  throw EPMKAudioFileNotSupported(
      QStringLiteral("Writing %1 tags is not supported yet (%2)").arg(QLatin1String(ATagFormat), AFilename));
}

} // namespace

// Only the read-only override is taken from the object; every other option is left as a
// default-constructed TPMKTagWriteOptions has it.
TPMKTagWriteOptions TPMKAudioFile::WriteOptions() const {
  TPMKTagWriteOptions O;
  O.OverrideReadOnly = FOverrideReadOnly;
  return O;
}

// Every position comes from the last Load. A Lyrics3v2 or APEv2 tag that is absent gets -1, so an
// offset of 0 still means a real tag.
TPMKTagLayout TPMKAudioFile::Layout() const {
  TPMKTagLayout L;
  L.AudioStart = AudioStartPosition();
  L.AudioEnd = AudioEndPosition();
  L.HasID3v2 = FTags.ID3v2->Exists();
  L.HasID3v1 = FTags.ID3v1->Exists();
  L.Lyrics3v2Start = FTags.Lyrics3->Exists() ? FTags.Lyrics3->OffsetInStream() : -1;
  L.APEv2Start = FTags.APEv2->Exists() ? FTags.APEv2->OffsetInStream() : -1;
  L.Identity = FLoadedIdentity;
  return L;
}

// Reads from FActiveFilename, the file of the last load, not from any name a caller passes to a
// write.
TPMKMPEGTagBlocks TPMKAudioFile::ReadMPEGTagBlocks() const {
  return TPMKMPEGTagWriter::ReadBlocks(FActiveFilename, Layout());
}

// The layout and identity are those of the loaded file even when AFilename names another path.
void TPMKAudioFile::WriteMPEGTagBlocks(const QString &AFilename, const TPMKMPEGTagBlocks &ABlocks) {
  TPMKTagWriteRequest Request;
  Request.Filename = AFilename;
  Request.Blocks = ABlocks;
  Request.Layout = Layout();
  Request.Options = WriteOptions();
  TPMKMPEGTagWriter::Write(Request);
  // The positions describe the old file now.
  FLoadedIdentity = TSWFileIdentity();
}

void TPMKAudioFile::ApplyID3AndLyricsTagsToMPEGFile(const QString &AFilename, const QString &AID3v2Cache,
                                                    const QString &ALyrics3Cache, const QString &AID3v1Cache,
                                                    bool AClearID31) {
  // A name without a known extension lands here too; an ID3v2 block put in front of some other
  // container would damage it.
  const TPMKTagWriterSlot *Writer = FActiveRow->Writer;
  // The writer is taken from the loaded file's row, so the object must hold AFilename loaded.
  // Input must be Blocks because this path hands the writer blocks, not fields.
  if (!Writer || Writer->Input != TPMKTagWriterInput::Blocks || !Writer->Write)
    throw EPMKAudioFileNotSupported(
        QStringLiteral("Writing tags is not supported for this type of file (%1)").arg(AFilename));
  TPMKTagWriteRequest Request;
  Request.Filename = AFilename;
  // The caches go in the order ID3v2, ID3v1, Lyrics3v2, APEv2, which differs from the order of the
  // arguments. Because the APEv2 slot is empty, no APEv2 cache takes part here.
  Request.Caches = {AID3v2Cache, AID3v1Cache, ALyrics3Cache, QString()};
  // Starts from the blocks the file holds now, so a kind whose cache name is empty keeps its
  // bytes.
  Request.Blocks = TPMKMPEGTagWriter::BlocksFromCaches(ReadMPEGTagBlocks(), Request.Caches, AClearID31);
  Request.Layout = Layout();
  Request.Options = WriteOptions();
  // Goes through the row's writer slot, whereas WriteMPEGTagBlocks calls TPMKMPEGTagWriter::Write
  // directly.
  Writer->Write(Request);
  FLoadedIdentity = TSWFileIdentity();
}

void TPMKAudioFile::WriteFieldsFromCache(const TPMKTagWriterSlot &AWriter, const QString &AFilename,
                                         const TPMKTagCaches &ACaches, const TPMKTagWriteOptions &AOptions) {
  // A slot without Write throws before any file is opened.
  if (!AWriter.Write)
    NotAvailable(AWriter.TagName, AFilename);
  // A fresh object, so this object's own loaded tags never reach the writer; only Source's fields
  // do.
  TPMKAudioFile Source;
  // With FieldsFromCacheOnly the target file is never read, and every field comes from the ID3v2
  // cache.
  if (!AWriter.FieldsFromCacheOnly) {
    if (!Source.LoadFromFile(AFilename, AWriter.LoadWithoutID3v1))
      throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(AFilename));
    // Without CopyOriginalFields the tags the writer names are cleared, so they supply no fields;
    // Lyrics3v2 and ID3v2 are not cleared here.
    if (!AOptions.CopyOriginalFields)
      Source.InvalidateTags(AWriter.DropID3v1, false, AWriter.DropAPEv2, AWriter.DropVorbisComments, false);
  }
  // The cache's fields come first; a field it lacks may still come from the file's own tags.
  if (!ACaches.ID3v2.isEmpty() && QFileInfo::exists(ACaches.ID3v2) && !Source.LoadFromFile(ACaches.ID3v2))
    throw EPMKAudioFile(QStringLiteral("Error reading file (%1)").arg(ACaches.ID3v2));
  // The request holds only the address of Fields, a local, so the writer must not keep it past
  // this call.
  const TPMKTagFieldValues Fields = Source.FieldValues();
  TPMKTagWriteRequest Request;
  Request.Filename = AFilename;
  Request.Fields = &Fields;
  Request.Caches = ACaches;
  Request.Options = AOptions;
  AWriter.Write(Request);
}

namespace {

// TempFolder defaults to empty; of the callers below only the WMA writer passes one.
TPMKTagWriteOptions Options(bool AOverrideReadOnly, bool ACopyOriginalFields, const QString &ATempFolder = {}) {
  TPMKTagWriteOptions O;
  O.OverrideReadOnly = AOverrideReadOnly;
  O.CopyOriginalFields = ACopyOriginalFields;
  O.TempFolder = ATempFolder;
  return O;
}

// The slot of the registry row for AType; WriteFieldsFromCache then checks whether that slot can
// write.
const TPMKTagWriterSlot &WriterOf(TPMKAudioFileFileTypes AType) {
  return *TPMKContainerRegistry::ForType(AType).Writer;
}

} // namespace

void TPMKAudioFile::WriteAPETagToFileFromID3v2Tag(const QString &AFilename, const QString &AID3v1CacheName,
                                                  const QString &AID3v2CacheName, const QString &AApeCacheName,
                                                  bool ACopyOriginalFields) {
  // The only converting writer that passes ID3v1 and APEv2 caches; the Lyrics3v2 slot stays empty.
  WriteFieldsFromCache(WriterOf(TPMKAudioFileFileTypes::aftMonkey), AFilename,
                       {AID3v2CacheName, AID3v1CacheName, QString(), AApeCacheName},
                       Options(FOverrideReadOnly, ACopyOriginalFields));
}

void TPMKAudioFile::WriteVorbisTagToFLACFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                                         bool ACopyOriginalFields) {
  WriteFieldsFromCache(WriterOf(TPMKAudioFileFileTypes::aftFLAC), AFilename, {AID3v2CacheName, {}, {}, {}},
                       Options(FOverrideReadOnly, ACopyOriginalFields));
}

void TPMKAudioFile::WriteVorbisTagToOGGFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                                        bool ACopyOriginalFields) {
  WriteFieldsFromCache(WriterOf(TPMKAudioFileFileTypes::aftOGG), AFilename, {AID3v2CacheName, {}, {}, {}},
                       Options(FOverrideReadOnly, ACopyOriginalFields));
}

void TPMKAudioFile::WriteTagToWAVFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                                  bool ACopyOriginalFields) {
  WriteFieldsFromCache(WriterOf(TPMKAudioFileFileTypes::aftWAVE), AFilename, {AID3v2CacheName, {}, {}, {}},
                       Options(FOverrideReadOnly, ACopyOriginalFields));
}

// CopyOriginalFields is always false for WMA, and ATempPath travels as the options' temporary
// folder.
void TPMKAudioFile::WriteASFTagToWMAFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                                     const QString &ATempPath) {
  WriteFieldsFromCache(WriterOf(TPMKAudioFileFileTypes::aftWMA), AFilename, {AID3v2CacheName, {}, {}, {}},
                       Options(FOverrideReadOnly, false, ATempPath));
}

void TPMKAudioFile::WriteM4ATagToFileFromID3v2Tag(const QString &AFilename, const QString &AID3v2CacheName,
                                                  bool ACopyOriginalFields) {
  WriteFieldsFromCache(WriterOf(TPMKAudioFileFileTypes::aftM4A), AFilename, {AID3v2CacheName, {}, {}, {}},
                       Options(FOverrideReadOnly, ACopyOriginalFields));
}
