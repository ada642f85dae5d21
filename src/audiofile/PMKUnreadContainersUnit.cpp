// The containers whose file classes and writers do not exist yet. They are chosen by name like
// any other; their streams go to the unknown-file class, and the tags around their audio are
// read. Each row moves into its container's folder when that container is read.
#include "PMKContainerRowUnit.h"

namespace {

// Each probe looks at the first bytes of the stream only and compares them case-sensitively; a
// head shorter than the signature fails.
bool IsMusepackContent(QByteArrayView AHead) { return AHead.startsWith("MPCK") || AHead.startsWith("MP+"); }
bool IsMonkeysAudioContent(QByteArrayView AHead) { return AHead.startsWith("MAC "); }
bool IsWavPackContent(QByteArrayView AHead) { return AHead.startsWith("wvpk"); }

bool IsASFContent(QByteArrayView AHead) {
  // The ASF header object's GUID.
  static constexpr char Header[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
  // The length is given because the signature holds zero bytes: read as a C string it would end at
  // the first of them.
  return AHead.startsWith(QByteArrayView(Header, 16));
}

bool IsWAVEContent(QByteArrayView AHead) {
  // The size test comes first because sliced(8, 4) needs bytes 8 to 11 to exist; both RIFF and
  // RF64 pass when those bytes read WAVE.
  return AHead.size() >= 12 && (AHead.startsWith("RIFF") || AHead.startsWith("RF64")) &&
         AHead.sliced(8, 4) == QByteArrayView("WAVE");
}

// ADTS frames start with twelve set bits and layer 0; their length is in the header.
qsizetype ADTSFrameLength(QByteArrayView AHead, qsizetype AAt) {
  // Returns 0 for any position that does not start a whole seven-byte header, which IsAACContent
  // reads as no frame.
  if (AHead.size() - AAt < 7)
    return 0;
  const auto B = [&](qsizetype I) { return quint32(quint8(AHead[AAt + I])); };
  // The mask 0xF6 keeps the four low sync bits and the two layer bits and ignores the version bit
  // and the protection bit, so frames of either version, with or without a checksum, pass.
  if (B(0) != 0xFF || (B(1) & 0xF6) != 0xF0)
    return 0;
  // The 13-bit frame length spans the low two bits of byte 3, all of byte 4 and the top three bits
  // of byte 5: bytes 0x01, 0x20, 0x00 give 2048 + 256 + 0 = 2304.
  return qsizetype(((B(3) & 3) << 11) | (B(4) << 3) | (B(5) >> 5));
}

bool IsAACContent(QByteArrayView AHead) {
  if (AHead.startsWith("ADIF"))
    return true;
  // One header alone is too weak a sign: the next frame must follow.
  const qsizetype Length = ADTSFrameLength(AHead, 0);
  // A length under 7 would put the next header inside the first, so it is refused; the head must
  // also reach 7 bytes past the first frame, or the second call returns 0.
  return Length >= 7 && ADTSFrameLength(AHead, Length) >= 7;
}

// The WMA row reports no tag as present, whatever the set holds.
quint8 NoPresentTags(const TPMKTagSet &) { return 0; }

// Monkey's Audio and WavPack files are found with an ID3v2 tag in front, which is read whole
// although neither container carries one.
void ReadLeadingID3v2(TPMKContainerRead &AContext) { AContext.ReadLeadingID3v2(); }

constexpr const char *MusepackExtensions[] = {"MPC", "MP+"};
constexpr const char *WMAExtensions[] = {"WMA"};
constexpr const char *MonkeysAudioExtensions[] = {"APE"};
constexpr const char *WAVEExtensions[] = {"WAV", "WAVE"};
constexpr const char *WavPackExtensions[] = {"WV", "WVC"};
constexpr const char *AACExtensions[] = {"AAC"};

// Musepack files show no field of an ID3v2 tag in front.
constexpr TPMKTagSource MusepackText[] = {TPMKTagSource::APEv2, TPMKTagSource::ID3v1};

// APEv2AndID3v1 is what these rows carry around the audio; AroundTheAudio names every kind the
// clearing cuts away, ID3v2 and Lyrics3v2 included.
constexpr TContainedTags APEv2AndID3v1 = {.ID3v1 = true, .APEv2 = true};
constexpr TContainedTags AroundTheAudio = {.ID3v2 = true, .ID3v1 = true, .APEv2 = true, .Lyrics3v2 = true};

// Write is null, so writing a WMA tag is refused under TagName; its fields would come from the
// ID3v2 cache alone, without loading the file.
const TPMKTagWriterSlot WMAWriter{.TagName = "ASF (WMA)",
                                  .Input = TPMKTagWriterInput::Fields,
                                  .Write = nullptr,
                                  .ClearOwnTag = nullptr,
                                  .RefuseWhenInUse = false,
                                  .FieldsFromCacheOnly = true,
                                  .LoadWithoutID3v1 = false,
                                  .DropID3v1 = false,
                                  .DropAPEv2 = false,
                                  .DropVorbisComments = false};

// WAVE fields would load the file and drop its VorbisComments before the cache goes over it,
// unless the original fields are kept; Write is null here too.
const TPMKTagWriterSlot WAVEWriter{.TagName = "WAVE",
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

extern const TPMKTagWriterSlot APEv2TagWriter;

// The extern declaration gives the const row external linkage, which a const object at namespace
// scope otherwise lacks, so other units can name it.
extern const TPMKContainerRow MusepackContainer;
// No file class and no read step: the stream goes to the unknown-file class; text fields come from
// APEv2, then ID3v1, while numbers and dates look at ID3v2 first.
const TPMKContainerRow MusepackContainer{
    .Type = TPMKAudioFileFileTypes::aftMPEGPlus,
    .Name = "Musepack",
    .Extensions = MusepackExtensions,
    .FormatIndex = 6,
    .Probe = &IsMusepackContent,
    .MakeFile = nullptr,
    .Read = nullptr,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = APEv2AndID3v1,
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = AroundTheAudio,
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = MusepackText,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &APEv2TagWriter,
    .WriterWhenAPEv2Asked = nullptr,
};

extern const TPMKContainerRow WMAContainer;
// WMA carries no tag around its audio, so ClearCuts is empty; its own tag and stream tag are both
// the WMA member, and the ASF order serves every field kind.
const TPMKContainerRow WMAContainer{
    .Type = TPMKAudioFileFileTypes::aftWMA,
    .Name = "WMA",
    .Extensions = WMAExtensions,
    .FormatIndex = 8,
    .Probe = &IsASFContent,
    .MakeFile = nullptr,
    .Read = nullptr,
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
    .Writer = &WMAWriter,
    .WriterWhenAPEv2Asked = nullptr,
};

extern const TPMKContainerRow MonkeysAudioContainer;
// Reads only the ID3v2 tag in front, through ReadLeadingID3v2; the row matches WavPack's but for
// type, name, extensions, probe and format index.
const TPMKContainerRow MonkeysAudioContainer{
    .Type = TPMKAudioFileFileTypes::aftMonkey,
    .Name = "Monkey's Audio",
    .Extensions = MonkeysAudioExtensions,
    .FormatIndex = 10,
    .Probe = &IsMonkeysAudioContent,
    .MakeFile = nullptr,
    .Read = &ReadLeadingID3v2,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = APEv2AndID3v1,
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = AroundTheAudio,
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::AroundTheAudio,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &APEv2TagWriter,
    .WriterWhenAPEv2Asked = nullptr,
};

extern const TPMKContainerRow WAVEContainer;
// WAVE, like WMA, carries nothing around its audio and takes texts, numbers and dates in its own
// WAVE order.
const TPMKContainerRow WAVEContainer{
    .Type = TPMKAudioFileFileTypes::aftWAVE,
    .Name = "WAVE",
    .Extensions = WAVEExtensions,
    .FormatIndex = 12,
    .Probe = &IsWAVEContent,
    .MakeFile = nullptr,
    .Read = nullptr,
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
    .Writer = &WAVEWriter,
    .WriterWhenAPEv2Asked = nullptr,
};

extern const TPMKContainerRow WavPackContainer;
const TPMKContainerRow WavPackContainer{
    .Type = TPMKAudioFileFileTypes::aftWavePack,
    .Name = "WavPack",
    .Extensions = WavPackExtensions,
    .FormatIndex = 13,
    .Probe = &IsWavPackContent,
    .MakeFile = nullptr,
    .Read = &ReadLeadingID3v2,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = APEv2AndID3v1,
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = AroundTheAudio,
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::AroundTheAudio,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &APEv2TagWriter,
    .WriterWhenAPEv2Asked = nullptr,
};

extern const TPMKContainerRow AACContainer;
// AAC has format index 0 and reads no leading ID3v2 tag; its probe needs an ADIF head or two ADTS
// frames in a row.
const TPMKContainerRow AACContainer{
    .Type = TPMKAudioFileFileTypes::aftAAC,
    .Name = "AAC",
    .Extensions = AACExtensions,
    .FormatIndex = 0,
    .Probe = &IsAACContent,
    .MakeFile = nullptr,
    .Read = nullptr,
    .HoldsAudio = true,
    .ReadsOwnTags = false,
    .Carries = APEv2AndID3v1,
    .OwnTag = nullptr,
    .OwnTagAlwaysCleared = false,
    .ClearCuts = AroundTheAudio,
    .StreamTag = nullptr,
    .PresentTags = nullptr,
    .TextOrder = TPMKTagOrders::AroundTheAudio,
    .NumberOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .DateOrder = TPMKTagOrders::ID3v2ThenAPEv2,
    .Writer = &APEv2TagWriter,
    .WriterWhenAPEv2Asked = nullptr,
};
