/*
 * Registers Ogg Vorbis in the container table: a row that pairs the content probe and the file
 * object with the read, write and clear routines. Reading loads the stream behind any leading
 * ID3v2 tag and, when own tags are asked for, fills the Vorbis comment tag from the comment
 * packet. Writing and clearing both first read the file's current comments under a file lock held
 * until they return, which throws when no valid stream is found. They then rewrite through the Ogg
 * file class while a write guard is in scope.
 */
#include "PMKAudioFileDeleteOggVorbisTagsHelperUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKOggFileUnit.h"
#include "PMKTagWriteGuardUnit.h"
#include "PMKVorbisTagBuildUnit.h"
#include "SWSafeFileUnit.h"

#include <QFileInfo>

namespace {

constexpr const char *Extensions[] = {"OGG", "OGA"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileOGGVorbisFile>(); }

// The first page is looked for behind an ID3v2 tag in front, which is not kept.
void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, AContext.SkipLeadingID3v2(false));
  // Without own tags to read, or when no Vorbis stream was found, the tag is left alone.
  if (!AContext.ReadOwnTags || !AContext.File->Exists())
    return;
  auto &Ogg = static_cast<TPMKAudioFileOGGVorbisFile &>(*AContext.File);
  TPMKAudioFileVorbisCommentTag &Tag = *AContext.Tags.Vorbis;
  // False when the stream has no comment packet; the tag was reset and no profile name is set.
  if (!Ogg.ReadVorbisTag(Tag))
    return;
  // Comments that cannot be read mean the stream cannot be trusted either.
  if (Tag.IsErrorFile()) {
    // The whole file is reported as missing, not only its tag.
    Ogg.SetExists(false);
    return;
  }
  // The vendor string of the comment packet becomes the profile name.
  Ogg.SetProfileName(QString::fromUtf8(Tag.VendorName()));
  Tag.SetExists(true);
}

// The file's own tag, read under the lock its rewrite holds too.
void ReadOwnTag(const QString &AFilename, TSWFileLock &ALock, TPMKAudioFileVorbisCommentTag &ATag) {
  QString Error;
  // The lock lives in the caller's scope, so it is still held while the caller rewrites the file.
  if (!ALock.Acquire(AFilename, &Error))
    throw EPMKAudioFile(Error);
  if (!TPMKAudioFileOGGVorbisFile::ReadFileTag(AFilename, ATag))
    throw EPMKAudioFile(QStringLiteral("File %1 does not contain a valid Ogg Vorbis stream").arg(AFilename));
}

void Write(const TPMKTagWriteRequest &ARequest) {
  const QString &Name = ARequest.Filename;
  TSWFileLock Lock;
  TPMKAudioFileVorbisCommentTag Existing;
  ReadOwnTag(Name, Lock, Existing);
  TPMKAudioFileVorbisCommentTag Tag;
  // Build gets the comments already in the file along with the request, so it can merge with what
  // stands there.
  TPMKVorbisTagBuild::Build(ARequest, &Existing, false, Tag);
  // The guard is given the current file size plus the size of the new tag.
  const TPMKTagWriteGuard Guard(Name, ARequest.Options.OverrideReadOnly, QFileInfo(Name).size() + Tag.Size());
  // False keeps the file's modification time, because SaveTag passes its negation to the replacer.
  TPMKAudioFileOGGVorbisFile::SaveTag(Name, Tag, false);
}

// Every comment goes; with APreserveReplayGain the replay gain comments stay, as they do in FLAC.
void ClearOwnTag(const QString &AFilename, bool APreserveReplayGain) {
  TSWFileLock Lock;
  TPMKAudioFileVorbisCommentTag Tag;
  ReadOwnTag(AFilename, Lock, Tag);
  // No read-only override here, unlike Write, and the size asked for is the current file size.
  const TPMKTagWriteGuard Guard(AFilename, false, QFileInfo(AFilename).size());
  if (!APreserveReplayGain) {
    // The helper reports failure only through its result, so it is turned into the exception used
    // everywhere else.
    if (!TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(AFilename))
      throw EPMKAudioFile(QStringLiteral("Error writing OGG file (%1)").arg(AFilename));
    return;
  }
  // A fresh tag receives only the replay gain fields, copied by key; every other field is dropped.
  TPMKAudioFileVorbisCommentTag Kept;
  for (const auto &F : Tag.TagList())
    if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get()); C && C->IsReplayGainField())
      Kept.SetContentByKey(QString::fromUtf8(C->Key()), C->Content());
  // True here lets the rewrite update the modification time.
  TPMKAudioFileOGGVorbisFile::SaveTag(AFilename, Kept, true);
}

const TPMKTagWriterSlot Writer{.TagName = "Ogg Vorbis comment",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = &Write,
                               .ClearOwnTag = &ClearOwnTag,
                               .RefuseWhenInUse = false,
                               .FieldsFromCacheOnly = false,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = true};

} // namespace

extern const TPMKContainerRow OggVorbisContainer;
// The row the table uses for this format; the probe decides by content, and clearing removes ID3v2
// and ID3v1 tags as well.
const TPMKContainerRow OggVorbisContainer{
    .Type = TPMKAudioFileFileTypes::aftOGG,
    .Name = "Ogg Vorbis",
    .Extensions = Extensions,
    .FormatIndex = 7,
    .Probe = &TPMKAudioFileOGGVorbisFile::IsOggVorbisContent,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = true,
    .Carries = {},
    .OwnTag = &TContainedTags::VorbisComments,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = {.ID3v2 = true, .ID3v1 = true},
    .StreamTag = nullptr,
    .PresentTags = &TPMKTagSet::VorbisPresence,
    .TextOrder = TPMKTagOrders::Vorbis,
    .NumberOrder = TPMKTagOrders::Vorbis,
    .DateOrder = TPMKTagOrders::Vorbis,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
};
