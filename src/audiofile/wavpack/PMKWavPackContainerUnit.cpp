#include "PMKAudioFileWavePackUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTrailingTagWriterUnit.h"

namespace {

constexpr const char *Extensions[] = {"WV", "WVC"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileWavePackFile>(); }

// Files are found with an ID3v2 tag in front, which is read whole although the container does
// not carry one; the stream header follows it.
void Read(TPMKContainerRead &AContext) {
  AContext.ReadLeadingID3v2();
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, AContext.Tags.ID3v2->Size());
}

} // namespace

extern const TPMKContainerRow WavPackContainer;
const TPMKContainerRow WavPackContainer{
    .Type = TPMKAudioFileFileTypes::aftWavePack,
    .Name = "WavPack",
    .Extensions = Extensions,
    .FormatIndex = 13,
    .Probe = &TPMKAudioFileWavePackFile::Probe,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = true,
    .Carries = TPMKTagCarriers::APEv2AndID3v1,
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = TPMKTagCarriers::AroundTheAudio,
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::AroundTheAudio,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &APEv2TagWriter,
    .WriterWhenAPEv2Asked = nullptr,
};
