#include "PMKContainerRowUnit.h"
#include "PMKM4AFileUnit.h"

namespace {

constexpr const char *Extensions[] = {"M4A", "M4P", "MP4", "M4B"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TM4AFile>(); }

void Read(TPMKContainerRead &AContext) {
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, 0);
  if (AContext.ReadOwnTags && AContext.File->Exists())
    static_cast<TM4AFile &>(*AContext.File).LoadTag(AContext.Stream, *AContext.Tags.M4A);
}

quint8 PresentTags(const TPMKTagSet &ATags) { return ATags.M4A->IsEmpty() ? 0 : 1; }

const TPMKTagWriterSlot Writer{.TagName = "M4A",
                               .Input = TPMKTagWriterInput::Fields,
                               .Write = nullptr,
                               .ClearOwnTag = nullptr,
                               // Another program holding the file open would see it change under its feet.
                               .RefuseWhenInUse = true,
                               .FieldsFromCacheOnly = true,
                               .LoadWithoutID3v1 = false,
                               .DropID3v1 = false,
                               .DropAPEv2 = false,
                               .DropVorbisComments = false};

} // namespace

extern const TPMKContainerRow M4AContainer;
const TPMKContainerRow M4AContainer{
    .Type = TPMKAudioFileFileTypes::aftM4A,
    .Name = "MPEG-4 audio",
    .Extensions = Extensions,
    .FormatIndex = 3,
    .Probe = &TM4AFile::IsM4AStream,
    .MakeFile = &MakeFile,
    .Read = &Read,
    .HoldsAudio = true,
    // Off: the M4A items are not yet shown by the field access and the command line.
    .ReadsOwnTags = false,
    .Carries = {},
    .OwnTag = &TContainedTags::M4A,
    .OwnTagAlwaysCleared = true,
    .ClearCuts = {},
    .StreamTag = &TContainedTags::M4A,
    .PresentTags = &PresentTags,
    .TextOrder = TPMKTagOrders::M4A,
    .NumberOrder = TPMKTagOrders::M4A,
    .DateOrder = TPMKTagOrders::M4A,
    .Writer = &Writer,
    .WriterWhenAPEv2Asked = nullptr,
};
