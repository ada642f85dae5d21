#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileFLACFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTagWriteGuardUnit.h"
#include "PMKVorbisTagBuildUnit.h"
#include "SWSafeFileUnit.h"

#include <QFileInfo>

namespace {

constexpr const char *Extensions[] = {"FLAC", "FLA"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileFLACFile>(); }

// An ID3v2 tag in front is kept as existing, but none of its frames is read.
void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, AContext.SkipLeadingID3v2(true));
  if (!AContext.ReadOwnTags || !AContext.File->Exists())
    return;
  auto &FLAC = static_cast<TPMKAudioFileFLACFile &>(*AContext.File);
  if (FLAC.ReadVorbisTag(AContext.Stream, *AContext.Tags.Vorbis))
    FLAC.SetProfileName(QString::fromUtf8(AContext.Tags.Vorbis->VendorName()));
}

// The file's own tag, read under the lock its rewrite holds too.
void ReadOwnTag(const QString &AFilename, TSWFileLock &ALock, TPMKAudioFileVorbisCommentTag &ATag) {
  QString Error;
  if (!ALock.Acquire(AFilename, &Error))
    throw EPMKAudioFile(Error);
  if (!TPMKAudioFileFLACFile::ReadFileTag(AFilename, ATag))
    throw EPMKAudioFile(QStringLiteral("File %1 does not contain a valid FLAC header").arg(AFilename));
}

// The comments and pictures go in front of the audio; a leading ID3v2 tag is dropped, a
// trailing ID3v1 tag stays, and the file keeps its last-write time.
void Save(const QString &AFilename, TPMKAudioFileVorbisCommentTag &ATag, bool AOverrideReadOnly) {
  qint64 Needed = QFileInfo(AFilename).size() + ATag.Size();
  for (int I = 0; I < ATag.VorbisIterator()->APICCount(); ++I)
    Needed += ATag.VorbisIterator()->APIC(I)->GetFrameSize();
  const TPMKTagWriteGuard Guard(AFilename, AOverrideReadOnly, Needed);
  TPMKAudioFileFLACFile::SaveTag(AFilename, &ATag, false, false);
}

void Write(const TPMKTagWriteRequest &ARequest) {
  TSWFileLock Lock;
  TPMKAudioFileVorbisCommentTag Existing;
  ReadOwnTag(ARequest.Filename, Lock, Existing);
  TPMKAudioFileVorbisCommentTag Tag;
  TPMKVorbisTagBuild::Build(ARequest, &Existing, true, Tag);
  Save(ARequest.Filename, Tag, ARequest.Options.OverrideReadOnly);
}

// The comments the program writes go; replay gain, unknown comments and pictures stay.
void ClearOwnTag(const QString &AFilename, bool APreserveReplayGain) {
  TSWFileLock Lock;
  TPMKAudioFileVorbisCommentTag Tag;
  ReadOwnTag(AFilename, Lock, Tag);
  Tag.ClearVorbisTag(APreserveReplayGain);
  Save(AFilename, Tag, false);
}

const TPMKTagWriterSlot Writer{.TagName = "FLAC Vorbis comment",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = &Write,
                               .ClearOwnTag = &ClearOwnTag,
                               .RefuseWhenInUse = false,
                               .FieldsFromCacheOnly = false,
                               .LoadWithoutID3v1 = true,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = true};

} // namespace

extern const TPMKContainerRow FLACContainer;
const TPMKContainerRow FLACContainer{
    .Type = TPMKAudioFileFileTypes::aftFLAC,
    .Name = "FLAC",
    .Extensions = Extensions,
    .FormatIndex = 2,
    .Probe = &TPMKAudioFileFLACFile::IsFLACContent,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = true,
    .Carries = {.ID3v1 = true},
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
