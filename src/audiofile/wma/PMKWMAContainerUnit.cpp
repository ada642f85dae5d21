#include "PMKAudioFileWMAFileUnit.h"
#include "PMKContainerRowUnit.h"

namespace {

constexpr const char *Extensions[] = {"WMA"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileWMAFile>(); }

// The stream properties; the attributes are not shown as the ASF tag yet.
void Read(TPMKContainerRead &AContext) { AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, 0); }

quint8 NoPresentTags(const TPMKTagSet &) { return 0; }

const TPMKTagWriterSlot Writer{.TagName = "ASF (WMA)",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = nullptr,
                               .ClearOwnTag = nullptr,
                               .RefuseWhenInUse = false,
                               .FieldsFromCacheOnly = true,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = false};

} // namespace

extern const TPMKContainerRow WMAContainer;
const TPMKContainerRow WMAContainer{
    .Type = TPMKAudioFileFileTypes::aftWMA,
    .Name = "WMA",
    .Extensions = Extensions,
    .FormatIndex = 8,
    .Probe = &TPMKAudioFileWMAFile::IsWMAContent,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = {},
    .OwnTag = &TContainedTags::WMA,
    .OwnTagAlwaysCleared = true,
    .ClearCuts = {},
    .StreamTag = &TContainedTags::WMA,
    .PresentTags = &NoPresentTags,
    .TextOrder = TPMKTagOrders::ASF,
    .NumberOrder = TPMKTagOrders::ASF,
    .DateOrder = TPMKTagOrders::ASF,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
};
