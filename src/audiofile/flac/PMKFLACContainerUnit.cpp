#include "PMKAudioFileFLACFileUnit.h"
#include "PMKContainerRowUnit.h"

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

const TPMKTagWriterSlot Writer{.TagName = "FLAC Vorbis comment",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = nullptr,
                               .ClearOwnTag = nullptr,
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
    // Off: the Vorbis comments are not yet shown by the field access and the command line.
    .ReadsOwnTags = false,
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
