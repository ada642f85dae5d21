/*
 * Registers raw AAC as a container with its own file class, which probes the head, reads the
 * stream and reads its own tags, while the tags around the audio are written by the APEv2 writer.
 */
#include "PMKAACFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTrailingTagWriterUnit.h"

namespace {

constexpr const char *Extensions[] = {"AAC"};

// Each call hands back a fresh file object that the caller owns.
std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAACFile>(); }

// The file class skips an ID3v2 tag in front by itself.
void Read(TPMKContainerRead &AContext) { AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, 0); }

} // namespace

extern const TPMKContainerRow AACContainer;
const TPMKContainerRow AACContainer{
    .Type = TPMKAudioFileFileTypes::aftAAC,
    .Name = "AAC",
    .Extensions = Extensions,
    // The type filter's fixed text "AAC".
    .FormatIndex = 0,
    .Probe = &TPMKAACFile::Probe,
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
