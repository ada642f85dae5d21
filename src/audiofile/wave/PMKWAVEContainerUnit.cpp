#include "PMKContainerRowUnit.h"
#include "PMKWAVFileUnit.h"

namespace {

constexpr const char *Extensions[] = {"WAV", "WAVE"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKWAVFile>(); }

// The stream properties; the INFO items are not read yet, so the WAVE tag stays empty.
void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, 0);
  AContext.Tags.WAV->Clear();
}

const TPMKTagWriterSlot Writer{.TagName = "WAVE",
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

extern const TPMKContainerRow WAVEContainer;
const TPMKContainerRow WAVEContainer{
    .Type = TPMKAudioFileFileTypes::aftWAVE,
    .Name = "WAVE",
    .Extensions = Extensions,
    .FormatIndex = 12,
    .Probe = &TPMKWAVFile::Probe,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = {},
    .OwnTag = &TContainedTags::WAV,
    .OwnTagAlwaysCleared = true,
    .ClearCuts = {},
    .StreamTag = &TContainedTags::WAV,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::WAVE,
    .NumberOrder = TPMKTagOrders::WAVE,
    .DateOrder = TPMKTagOrders::WAVE,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
};
