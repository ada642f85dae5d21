#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKWMATagWriterUnit.h"

namespace {

constexpr const char *Extensions[] = {"WMA"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileWMAFile>(); }

// The header is read once: the file class keeps the attributes it read with the properties,
// and the ASF tag is made from those. A file that is no valid WMA file is a WMA read error.
void Read(TPMKContainerRead &AContext) {
  auto &WMA = static_cast<TPMKAudioFileWMAFile &>(*AContext.File);
  WMA.LoadFromStream(AContext.Stream, AContext.Filename, 0);
  if (!WMA.Exists())
    AContext.Failed = true;
  if (AContext.ReadOwnTags)
    AContext.Tags.ASF->LoadFromManager(WMA.WMAManager());
}

// Bit 0: the file has attributes.
quint8 PresentTags(const TPMKTagSet &ATags) { return ATags.ASF->Exists() ? 1 : 0; }

const TPMKTagWriterSlot Writer{.TagName = "ASF (WMA)",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = &TPMKWMATagWriter::Write,
                               .ClearOwnTag = &TPMKWMATagWriter::ClearOwnTag,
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
    .ReadsOwnTags = true,
    .Carries = {},
    .OwnTag = &TContainedTags::WMA,
    .OwnTagAlwaysCleared = true,
    .ClearCuts = {},
    .StreamTag = &TContainedTags::WMA,
    .PresentTags = &PresentTags,
    .TextOrder = TPMKTagOrders::ASF,
    .NumberOrder = TPMKTagOrders::ASF,
    .DateOrder = TPMKTagOrders::ASF,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
};
