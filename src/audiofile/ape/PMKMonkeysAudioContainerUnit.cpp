#include "PMKAudioFileMonkeyFileUnit.h"
#include "PMKContainerRowUnit.h"
#include "PMKTrailingTagWriterUnit.h"
#include "PMKTrailingTagsUnit.h"

namespace {

constexpr const char *Extensions[] = {"APE"};

std::unique_ptr<TPMKAbstractFile> MakeFile() { return std::make_unique<TPMKAudioFileMonkeyFile>(); }

// Files are found with an ID3v2 tag in front, which is read whole although the container does
// not carry one; the stream header follows it.
void Read(TPMKContainerRead &AContext) {
  AContext.ReadLeadingID3v2();
  AContext.File->LoadFromStream(AContext.Stream, AContext.Filename, AContext.Tags.ID3v2->Size());
}

// The bitrate counts the audio alone, once the tags around it are known.
void RecalculateBitrate(TPMKAbstractFile &AFile, const TPMKTagSet &ATags) {
  auto &File = static_cast<TPMKAudioFileMonkeyFile &>(AFile);
  File.RecalcualteBitrate(quint32(ATags.ID3v2->Size()), quint32(TPMKTrailingTags::BlockSize(*ATags.APEv2)),
                          ATags.ID3v1->Exists() ? TPMKID3v1Tag::TagSize : 0);
}

} // namespace

extern const TPMKContainerRow MonkeysAudioContainer;
const TPMKContainerRow MonkeysAudioContainer{
    .Type = TPMKAudioFileFileTypes::aftMonkey,
    .Name = "Monkey's Audio",
    .Extensions = Extensions,
    .FormatIndex = 10,
    .Probe = &TPMKAudioFileMonkeyFile::Probe,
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
    .AfterTagsAround = &RecalculateBitrate,
};
