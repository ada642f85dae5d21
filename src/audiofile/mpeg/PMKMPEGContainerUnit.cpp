/*
 * Describes MPEG audio (MP3 and MP2 files) as one row of the container table. The row holds the
 * content probe, a factory for the MPEG file reader, the read step and the ID3v2 block writer. The
 * probe picks the row, MakeFile creates the reader, and Read starts the reader behind the leading
 * ID3v2 tag. Tag writes go through TPMKMPEGTagWriter, or through a separate writer when APEv2 is
 * asked for.
 */
#include "PMKAudioFileMPEGFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKMPEGTagWriterUnit.h"
#include "PMKTrailingTagWriterUnit.h"

namespace {

constexpr const char *Extensions[] = {"MP3", "MP2"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileMPEGFile>(); }

// The ID3v2 tag in front has been read: the frames are looked for behind it.
void Read(TPMKContainerRead &AContext) {
  // The ID3v2 tag's size is the offset, so the reader's frame search starts where that tag ends.
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, AContext.Tags.ID3v2->Size());
}

const TPMKTagWriterSlot Writer{.TagName = "ID3v2",
                               .Input = TPMKTagWriterInput::Blocks,
                               .Write = &TPMKMPEGTagWriter::Write,
                               .ClearOwnTag = nullptr,
                               .RefuseWhenInUse = false,
                               .FieldsFromCacheOnly = false,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = false};

} // namespace

// The extern declaration gives the const row external linkage so other units can refer to it; a
// const object at namespace scope would otherwise be internal.
extern const TPMKContainerRow MPEGContainer;
const TPMKContainerRow MPEGContainer{
    .Type = TPMKAudioFileFileTypes::aftMPEG,
    .Name = "MPEG audio",
    .Extensions = Extensions,
    .FormatIndex = 1,
    .Probe = &TPMKAudioFileMPEGFile::IsMPEGContent,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    .ReadsOwnTags = true,
    .Carries = TPMKTagCarriers::AroundTheAudio,
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = TPMKTagCarriers::AroundTheAudio,
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::AroundTheAudio,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = &APEv2TagWriterForMPEG,
    .Chapters = TPMKChapterForm::ID3v2Frames,
};
