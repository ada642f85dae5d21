#include "PMKAudioFileMPCFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTrailingTagWriterUnit.h"
#include "PMKTrailingTagsUnit.h"

namespace {

constexpr const char *Extensions[] = {"MPC", "MP+"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileMPCFile>(); }

// The bitrate counts the audio alone: the tags around it are measured first.
void RecalculateBitrate(TPMKContainerRead &AContext) {
  auto &File = static_cast<TPMKAudioFileMPCFile &>(*AContext.File);
  if (!File.Exists())
    return;
  const TPMKTrailingTagLayout L = TPMKTrailingTags::Locate(AContext.Stream, false);
  File.RecalcualteBitrate(quint32(L.AudioStart), quint32(L.APEv2Size), L.ID3v1 ? TPMKID3v1Tag::TagSize : 0);
}

// The stream header is looked for behind an ID3v2 tag in front, which is not kept; a load of
// the properties alone looks at the start of the file.
void Read(TPMKContainerRead &AContext) {
  const qint64 Offset = AContext.PropertiesOnly ? 0 : AContext.SkipLeadingID3v2(false);
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, Offset);
  RecalculateBitrate(AContext);
}

// Musepack files show no field of an ID3v2 tag in front.
constexpr TPMKTagSource TextOrder[] = {TPMKTagSource::APEv2, TPMKTagSource::ID3v1};

} // namespace

extern const TPMKContainerRow MusepackContainer;
const TPMKContainerRow MusepackContainer{
    .Type = TPMKAudioFileFileTypes::aftMPEGPlus,
    .Name = "Musepack",
    .Extensions = Extensions,
    .FormatIndex = 6,
    .Probe = &TPMKAudioFileMPCFile::Probe,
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
    .TextOrder = TextOrder,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &APEv2TagWriter,
    .WriterWhenAPEv2Asked = nullptr,
};
