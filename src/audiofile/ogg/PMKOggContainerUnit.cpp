#include "PMKContainerRowUnit.h"
#include "PMKOggFileUnit.h"

namespace {

constexpr const char *Extensions[] = {"OGG"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileOGGVorbisFile>(); }

// The first page is looked for behind an ID3v2 tag in front, which is not kept.
void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, AContext.SkipLeadingID3v2(false));
  if (!AContext.ReadOwnTags || !AContext.File->Exists())
    return;
  auto &Ogg = static_cast<TPMKAudioFileOGGVorbisFile &>(*AContext.File);
  TPMKAudioFileVorbisCommentTag &Tag = *AContext.Tags.Vorbis;
  if (!Ogg.ReadVorbisTag(Tag))
    return;
  // Comments that cannot be read mean the stream cannot be trusted either.
  if (Tag.IsErrorFile()) {
    Ogg.SetExists(false);
    return;
  }
  Ogg.SetProfileName(QString::fromUtf8(Tag.VendorName()));
  Tag.SetExists(true);
}

const TPMKTagWriterSlot Writer{.TagName = "Ogg Vorbis comment",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = nullptr,
                               .ClearOwnTag = nullptr,
                               .RefuseWhenInUse = false,
                               .FieldsFromCacheOnly = false,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = true};

} // namespace

extern const TPMKContainerRow OggVorbisContainer;
const TPMKContainerRow OggVorbisContainer{
    .Type = TPMKAudioFileFileTypes::aftOGG,
    .Name = "Ogg Vorbis",
    .Extensions = Extensions,
    .FormatIndex = 7,
    .Probe = &TPMKAudioFileOGGVorbisFile::IsOggVorbisContent,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    // Off: the Vorbis comments are not yet shown by the field access and the command line.
    .ReadsOwnTags = false,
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
