#include "PMKAudioFileMPCFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTrailingTagWriterUnit.h"
#include "PMKTrailingTagsUnit.h"

namespace {

constexpr const char *Extensions[] = {"MPC", "MP+"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileMPCFile>(); }

// The stream header is looked for behind an ID3v2 tag in front, which is not kept; a load of
// the properties alone must find it there too, or the join list would call the file invalid.
void Read(TPMKContainerRead &AContext) {
  const qint64 Offset = AContext.SkipLeadingID3v2(false);
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, Offset);
}

// Musepack files show no field of an ID3v2 tag in front.
constexpr TPMKTagSource TextOrder[] = {TPMKTagSource::APEv2, TPMKTagSource::ID3v1};

// The bitrate counts the audio alone, once the tags around it are known.
void RecalculateBitrate(TPMKAbstractFile &AFile, const TPMKTagSet &ATags) {
  auto &File = static_cast<TPMKAudioFileMPCFile &>(AFile);
  File.RecalcualteBitrate(quint32(File.StreamOffset()), quint32(TPMKTrailingTags::BlockSize(*ATags.APEv2)),
                          ATags.ID3v1->Exists() ? TPMKID3v1Tag::TagSize : 0);
}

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
    .AfterTagsAround = &RecalculateBitrate,
};
