// Reading ASF headers: stream properties, the attribute list, the tag and its property getter,
// and headers whose sizes and counts lie.
#include "ASFFieldMapUnit.h"
#include "ASFTestSupport.h"
#include "PMKAudioFileASFInfoUnit.h"
#include "PMKAudioFileASFTagTypesUnit.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileFieldTableUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "PMKAudioFileWMAPropertyGetterUnit.h"
#include "QtPrinters.h"
#include "WMAManagerManagedUnit.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace ASFTest;

namespace {

// Copies the bytes because QBuffer takes a non-const QByteArray pointer; the copy and the buffer
// last only for the LoadFromStream call, so the returned reader holds whatever that call read.
TASFPropertyReader ReadProperties(const QByteArray &AFile) {
  QByteArray Data = AFile;
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  TASFPropertyReader R;
  R.LoadFromStream(B);
  return R;
}

// The path names no real file, yet FileSize in FileClassTakesVersionProfileAndVBRFromAttributes
// equals the byte count, so the class's figures come from the stream.
std::unique_ptr<TPMKAudioFileWMAFile> LoadWMA(const QByteArray &AFile) {
  QByteArray Data = AFile;
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  auto F = std::make_unique<TPMKAudioFileWMAFile>();
  F->LoadFromStream(B, QStringLiteral("/nonexistent/x.wma"), 0);
  return F;
}

// Same copy-and-buffer pattern as ReadProperties; the manager is heap-owned so TTag can keep it
// beside the tag loaded from it.
std::unique_ptr<TWMAManagerManaged> ReadAttributes(const QByteArray &AFile) {
  QByteArray Data = AFile;
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  auto M = std::make_unique<TWMAManagerManaged>();
  M->ReadStream(B);
  return M;
}

// A tag read from a file whose extended content description holds the descriptors.
struct TTag {
  // Declared before Tag, so members are destroyed in reverse order: the tag goes first and the
  // manager outlives it.
  std::unique_ptr<TWMAManagerManaged> Manager;
  TPMKAudioFileASFTag Tag;
  // Dereferenced with no null check; ASFTag.FieldsByType shows PropertyGetter also answers for a
  // tag that loaded nothing.
  TPMKAudioFileAbstractPropertyGetter &Get() { return *Tag.PropertyGetter(); }
};

// The objects go through Basic, so the file also carries file properties, a header extension, an
// audio stream and a codec list around the descriptors.
std::unique_ptr<TTag> TagOf(const std::vector<TDescriptor> &ADescriptors,
                            const std::vector<std::optional<QString>> &AContent = {}) {
  auto T = std::make_unique<TTag>();
  std::vector<QByteArray> Objects;
  // An empty AContent means no content description object at all, not one whose five fields are
  // absent.
  if (!AContent.empty())
    Objects.push_back(ContentDescription(AContent));
  Objects.push_back(ExtendedContentDescription(ADescriptors));
  T->Manager = ReadAttributes(File(Basic(Objects)));
  T->Tag.LoadFromManager(*T->Manager);
  return T;
}

} // namespace

// ---------------------------------------------------------------- stream properties

TEST(ASFProperties, DurationBitrateAndFormat) {
  // FP is given as {FileSize, Play, Preroll, Flags, MaxBitrate}; Play counts 100 ns units, Preroll
  // milliseconds, and the expected Duration is in seconds and Bitrate in kbps.
  struct Case {
    const char *Name;
    TFileProperties FP;
    QByteArray Stream;
    quint32 Duration;
    quint32 Bitrate;
    quint32 SampleRate;
    TWMAChannelMode Mode;
  };
  // 3.5 s becomes 4 and 2.5 s becomes 2: both round to the even second. Six channels have no named
  // mode.
  const Case Cases[] = {
      // Preroll is taken off the play duration: 245 s - 5 s.
      {"preroll", {0, 2450000000ULL, 5000, 2, 128000}, AudioStream(2, 44100, 0), 240, 128, 44100, TWMAChannelMode::wmacmStereo},
      // Halves round to even.
      {"2.5 s", {0, 25000000, 0, 2, 64000}, AudioStream(1, 22050, 0), 2, 64, 22050, TWMAChannelMode::wmacmMono},
      {"3.5 s", {0, 35000000, 0, 2, 64000}, AudioStream(6, 48000, 0), 4, 64, 48000, TWMAChannelMode::wmacmUndefined},
      // A preroll longer than the play time is no negative duration.
      {"preroll past the end", {0, 10000000, 3000, 2, 64000}, AudioStream(2, 44100, 0), 0, 64, 44100, TWMAChannelMode::wmacmStereo},
      // A VBR file's peak is not its bitrate: the stream's average is.
      {"VBR average", {0, 36840000, 0, 2, 576000}, AudioStream(2, 44100, 4800), 4, 38, 44100, TWMAChannelMode::wmacmStereo},
  };
  // Worked case: "VBR average" has 4800 bytes per second, 4800 × 8 = 38400 bps, read as 38; the
  // 576000 in the file properties is ignored. Its 36840000 units are 3.684 s, read as 4.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // No header extension and no attribute objects, so every expected value comes from these three
    // objects alone. The padded codec name must read back trimmed.
    const TASFPropertyReader R = ReadProperties(
        File({FileProperties(C.FP), C.Stream, CodecList({{2, QStringLiteral("  Codec  "), QString()}})}));
    EXPECT_TRUE(R.ValidFile());
    EXPECT_TRUE(R.ValidCodecObject());
    EXPECT_EQ(R.Duration(), C.Duration);
    EXPECT_EQ(R.Bitrate(), C.Bitrate);
    EXPECT_EQ(R.SampleRate(), C.SampleRate);
    EXPECT_EQ(R.WMAChannelMode(), C.Mode);
    EXPECT_EQ(R.CodecType(), TCodecType::ctAudio);
    EXPECT_EQ(R.CodecName(), QStringLiteral("Codec"));
    EXPECT_EQ(R.StreamType(), QStringLiteral("F8699E40-5B4D-11CF-A8FD-00805F5C442B"));
  }
}

TEST(ASFProperties, CodecDescriptionFillsWhatTheHeaderLeftEmpty) {
  // The codec list comes first here: the description must still give way to the objects after it.
  const QByteArray Described = File({CodecList({{2, QStringLiteral("WMA"), QStringLiteral("64 kbps, 44 kHz, stereo")}}),
                                     FileProperties({0, 50000000, 0, 2, 0}), AudioStream(0, 0, 0)});
  // The header's bitrate, rate and channels are all zero here, so each value must come from
  // parsing the codec description.
  TASFPropertyReader R = ReadProperties(Described);
  EXPECT_EQ(R.BitrateFull(), 64000u);
  EXPECT_EQ(R.SampleRate(), 44100u);
  EXPECT_EQ(R.WMAChannelMode(), TWMAChannelMode::wmacmStereo);
  EXPECT_EQ(R.CodecDescription(), QStringLiteral("64 kbps, 44 kHz, stereo"));

  // The header gives 96000, 32000 Hz and one channel; these win even though the codec list, with a
  // different description, is read after them.
  R = ReadProperties(File({FileProperties({0, 50000000, 0, 2, 96000}), AudioStream(1, 32000, 0),
                           CodecList({{2, QStringLiteral("WMA"), QStringLiteral("64 kbps, 44 kHz, stereo")}})}));
  EXPECT_EQ(R.BitrateFull(), 96000u);
  EXPECT_EQ(R.SampleRate(), 32000u);
  EXPECT_EQ(R.WMAChannelMode(), TWMAChannelMode::wmacmMono);

  // Neither "x kbps" nor "45 kHz" yields a number, so both stay 0, while "mono" is still taken.
  R = ReadProperties(File({FileProperties({0, 50000000, 0, 2, 0}), AudioStream(0, 0, 0),
                           CodecList({{2, QStringLiteral("WMA"), QStringLiteral("x kbps, 45 kHz, mono")}})}));
  EXPECT_EQ(R.BitrateFull(), 0u);
  EXPECT_EQ(R.SampleRate(), 0u);
  EXPECT_EQ(R.WMAChannelMode(), TWMAChannelMode::wmacmMono);
}

TEST(ASFProperties, OnlyOneAudioCodecMakesAValidFile) {
  struct Case {
    const char *Name;
    QByteArray File;
    bool Valid;
  };
  const TCodec Audio{2, QStringLiteral("Windows Media Audio 9.2"), QString()};
  const TCodec Video{1, QStringLiteral("Windows Media Video 9"), QString()};
  const Case Cases[] = {
      {"one audio codec", File(Basic({})), true},
      {"two codecs", File({FileProperties({}), AudioStream(2, 44100, 16000), CodecList({Video, Audio})}), false},
      {"one video codec", File({FileProperties({}), CodecList({Video})}), false},
      {"no codec list", File({FileProperties({}), AudioStream(2, 44100, 16000)}), false},
      {"not ASF", QByteArray("RIFF") + QByteArray(200, '\0'), false},
      {"empty", QByteArray(), false},
  };
  // Valid and Exists must agree in every case. A second codec, a video-only list or a missing list
  // each makes the file invalid.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto F = LoadWMA(C.File);
    EXPECT_EQ(F->Valid(), C.Valid);
    EXPECT_EQ(F->Exists(), C.Valid);
  }
  EXPECT_FALSE(ReadProperties(QByteArray("RIFF") + QByteArray(200, '\0')).ValidFile());
  // IsWMAContent needs the first 16 bytes, the header GUID. Fifteen bytes or sixteen zeros are
  // refused.
  EXPECT_TRUE(TPMKAudioFileWMAFile::IsWMAContent(File(Basic({})).left(16)));
  EXPECT_FALSE(TPMKAudioFileWMAFile::IsWMAContent(File(Basic({})).left(15)));
  EXPECT_FALSE(TPMKAudioFileWMAFile::IsWMAContent(QByteArray(16, '\0')));
}

TEST(ASFProperties, FileClassTakesVersionProfileAndVBRFromAttributes) {
  // Both the file properties' maximum bitrate and the stream's bytes per second are 0, so the
  // expected 96 kbps can only come from the "Bitrate" attribute. The empty codec name lets
  // "WM/Codec" supply the profile.
  const QByteArray WithAttributes =
      File({FileProperties({0, 50000000, 0, 2, 0}), AudioStream(2, 48000, 0),
            CodecList({{2, QString(), QString()}}),
            ExtendedContentDescription({Text(QStringLiteral("WMFSDKVersion"), QStringLiteral("12.0")),
                                        Text(QStringLiteral("WM/Codec"), QStringLiteral("From attribute")),
                                        {QStringLiteral("IsVBR"), 2, U32(1)},
                                        DWord(QStringLiteral("Bitrate"), 96000)})});
  auto F = LoadWMA(WithAttributes);
  ASSERT_TRUE(F->Exists());
  EXPECT_EQ(F->Version(), QStringLiteral("WMA (12.0)"));
  EXPECT_EQ(F->ProfileName(), QStringLiteral("From attribute"));
  EXPECT_TRUE(F->IsVBR());
  EXPECT_EQ(F->Bitrate(), 96u);
  // 50000000 units of 100 ns are 5 s, and with no preroll they give 5.
  EXPECT_EQ(F->Duration(), 5u);
  EXPECT_EQ(F->Channels(), 2);
  EXPECT_EQ(F->SampleRate(), 48000u);
  EXPECT_EQ(F->FileSize(), quint32(WithAttributes.size()));
  EXPECT_EQ(F->FileType(), QStringLiteral("WMA"));
  EXPECT_TRUE(F->AnyTags());

  // With no attributes, the version and profile fall back to fixed texts, and AnyTags is false.
  F = LoadWMA(File({FileProperties({}), AudioStream(2, 44100, 16000), CodecList({{2, QString(), QString()}})}));
  EXPECT_EQ(F->Version(), QStringLiteral("WMA (Unknown Version)"));
  EXPECT_EQ(F->ProfileName(), QStringLiteral("WMA (Unknown Profile)"));
  EXPECT_FALSE(F->IsVBR());
  EXPECT_FALSE(F->AnyTags());
}

// ---------------------------------------------------------------- the attribute list

TEST(ASFAttributes, EveryObjectAndTypeInReadingOrder) {
  // 70000 bytes cannot fit the 16-bit value length of an extended content descriptor. This picture
  // therefore goes in the metadata library, whose lengths are 32 bits.
  const QByteArray Big = JPEG(70000);
  // The metadata objects go as header-extension children. The library is placed first there and
  // the content description after the extended one, yet the expected order below differs, so the
  // reader orders objects by kind, not by file position.
  const QByteArray File_ = File(Basic(
      {ExtendedContentDescription({Text(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Älbum")),
                                   DWord(QStringLiteral("WM/TrackNumber"), 7),
                                   {QStringLiteral("IsVBR"), 2, U32(1)},
                                   {QStringLiteral("WM/EncodingTime"), 4, U64(0x100000005ULL)},
                                   {QStringLiteral("WM/Word"), 5, U16(65535)},
                                   DWord(QStringLiteral("PeakValue"), 0xFFFFFFFFu),
                                   {QStringLiteral("WM/Picture"), 1, Picture(3, QStringLiteral("image/jpeg"), QStringLiteral("front"), JPEG(300))},
                                   {QStringLiteral("WM/Text"), 1, Wide(QStringLiteral("Mood")) + Wide(QStringLiteral("calm"))},
                                   {QStringLiteral("WM/MCDI"), 1, QByteArray("\x01\x02\x03", 3)}}),
       ContentDescription({QStringLiteral("Tïtle"), QStringLiteral(" Author "), QString(), std::nullopt, std::nullopt})},
      MetadataObject(MetadataLibraryID, {{QStringLiteral("WM/MediaClassPrimaryID"), 6,
                                          GUID("D1607DBC-E323-4BE2-86A1-48A42A28441E")},
                                         {QStringLiteral("WM/Picture"), 1, Picture(4, QStringLiteral("image/jpeg"), QString(), Big), 0, 0},
                                         {QStringLiteral("WM/Lyrics"), 0, Wide(QStringLiteral("la la")), 0, 1}}) +
          MetadataObject(MetadataID, {{QStringLiteral("DeviceConformanceTemplate"), 0, Wide(QStringLiteral("L1")), 1},
                                      {QStringLiteral("IsVBR"), 2, U16(0), 1}})));
  const auto M = ReadAttributes(File_);
  ASSERT_FALSE(M->ErrorDuringLoad());
  // Number is only checked for Boolean, QWord, DWord and Word. Stream comes from the metadata
  // records; extended descriptors always read as stream 0.
  struct Want {
    const char *Name;
    quint32 Type;
    QString Text;
    qint64 Number;
    quint16 Stream;
  };
  // Content description first (its empty copyright is a value, its absent fields are not), then
  // the extended content description, the metadata object, the metadata library.
  const Want Wanted[] = {
      {"Title", TWMADataType::String, QStringLiteral("Tïtle"), 0, 0},
      {"Author", TWMADataType::String, QStringLiteral(" Author "), 0, 0},
      {"Copyright", TWMADataType::String, QString(), 0, 0},
      {"WM/AlbumTitle", TWMADataType::String, QStringLiteral("Älbum"), 0, 0},
      {"WM/TrackNumber", TWMADataType::String, QStringLiteral("7"), 0, 0},
      {"IsVBR", TWMADataType::Boolean, {}, 1, 0},
      {"WM/EncodingTime", TWMADataType::QWord, {}, 5, 0},
      {"WM/Word", TWMADataType::Word, {}, 65535, 0},
      {"PeakValue", TWMADataType::DWord, {}, -1, 0},
      {"WM/Picture", TWMADataType::Binary, {}, 0, 0},
      {"WM/Text", TWMADataType::Binary, {}, 0, 0},
      {"WM/MCDI", TWMADataType::Binary, {}, 0, 0},
      {"DeviceConformanceTemplate", TWMADataType::String, QStringLiteral("L1"), 0, 1},
      {"IsVBR", TWMADataType::Boolean, {}, 0, 1},
      {"WM/MediaClassPrimaryID", TWMADataType::GUID, QStringLiteral("D1607DBC-E323-4BE2-86A1-48A42A28441E"), 0, 0},
      {"WM/Picture", TWMADataType::Binary, {}, 0, 0},
      {"WM/Lyrics", TWMADataType::String, QStringLiteral("la la"), 0, 0},
  };
  // There are 17 attributes: three content-description fields, nine descriptors, two metadata
  // records and three library records. The two absent content fields add nothing.
  ASSERT_EQ(M->AttributeCount(), int(std::size(Wanted)));
  for (int I = 0; I < M->AttributeCount(); ++I) {
    SCOPED_TRACE(I);
    // Worked values: the DWORD track number 7 reads as the text "7"; 0xFFFFFFFF reads through
    // IntegerContent as -1; the Word 65535 stays 65535, not sign-extended.
    const TWMAAttributeInternal &A = *M->Attribute(I);
    const Want &W = Wanted[I];
    EXPECT_EQ(A.Name(), QLatin1String(W.Name));
    EXPECT_EQ(A.DataType(), W.Type);
    EXPECT_EQ(A.StringContent(), W.Text);
    EXPECT_EQ(A.Stream(), W.Stream);
    if (W.Type == TWMADataType::Boolean) {
      EXPECT_EQ(A.BooleanContent(), W.Number != 0);
    }
    if (W.Type == TWMADataType::QWord) {
      // 0x100000005 keeps only its low word, so the expected value is 5.
      EXPECT_EQ(A.QWordContent(), quint32(W.Number)); // the low 32 bits
    }
    if (W.Type == TWMADataType::DWord || W.Type == TWMADataType::Word) {
      EXPECT_EQ(A.IntegerContent(), qint32(W.Number));
    }
  }
  // Pictures sit at 9 (extended descriptor) and 15 (metadata library). The binary "WM/MCDI" at 11
  // is neither a picture nor a user text. -1 ends both walks.
  EXPECT_EQ(M->PictureCount(), 2);
  EXPECT_EQ(M->GetFirstPictureIndex(), 9);
  EXPECT_EQ(M->GetNextPictureIndex(9), 15);
  EXPECT_EQ(M->GetNextPictureIndex(15), -1);
  EXPECT_EQ(M->GetFirstTXXXIndex(), 10);
  EXPECT_EQ(M->GetNextTXXXIndex(10), -1);
  // The descriptor's bytes are type 3, the MIME type, the description "front" and the 300-byte
  // data; each part must come back through the APIC view.
  const TPMKID3v2AttachedPictureField &Front = *M->Attribute(9)->APIC();
  EXPECT_EQ(Front.MIMEType(), QByteArray("image/jpeg"));
  EXPECT_EQ(Front.Description(), QStringLiteral("front"));
  EXPECT_EQ(Front.PictureType(), 3);
  EXPECT_EQ(Front.Data(), JPEG(300));
  EXPECT_EQ(M->Attribute(15)->APIC()->Data(), Big);
  // A "WM/Text" value is two terminated wide strings: the first becomes the description, the
  // second the content.
  EXPECT_EQ(M->Attribute(10)->TXXX()->Description(), QStringLiteral("Mood"));
  EXPECT_EQ(M->Attribute(10)->TXXX()->Content(), QStringLiteral("calm"));
  // Names compare ignoring case and trimmed; the first match.
  EXPECT_EQ(M->GetAttributeByName(QStringLiteral("isvbr"))->Stream(), 0);
  // The lookup returns the stored attribute itself, so the pointer equals Attribute(1), the
  // content description's Author.
  EXPECT_EQ(M->GetAttributeByName(QStringLiteral("author")), M->Attribute(1));
  // The fourth content field was absent (length 0), so no attribute was made for it.
  EXPECT_FALSE(M->AttributeExists(QStringLiteral("Description")));
}

TEST(ASFAttributes, ListOperations) {
  auto M = ReadAttributes(File(Basic({ExtendedContentDescription(
      {Text(QStringLiteral("Author"), QStringLiteral("A")), DWord(QStringLiteral("WM/Year"), 2003),
       Text(QStringLiteral("author"), QStringLiteral("B")),
       {QStringLiteral("WM/Picture"), 1, Picture(3, QStringLiteral("image/png"), QString(), JPEG(100))}})})));
  // With false, every case-insensitive match is set, so both "Author" at 0 and "author" at 2
  // become "C".
  M->UpdateItem(QStringLiteral("AUTHOR"), QStringLiteral("C"), false);
  EXPECT_EQ(M->Attribute(0)->StringContent(), QStringLiteral("C"));
  EXPECT_EQ(M->Attribute(2)->StringContent(), QStringLiteral("C"));
  M->UpdateItem(QStringLiteral("Author"), QString(), true); // preserved: nothing changes
  EXPECT_EQ(M->Attribute(0)->StringContent(), QStringLiteral("C"));
  // A name not yet present is appended after the four read attributes, at index 4.
  M->UpdateItem(QStringLiteral("WM/Composer"), QStringLiteral("New"), true);
  EXPECT_EQ(M->Attribute(4)->Name(), QStringLiteral("WM/Composer"));
  // Setting a text on a number makes it a text attribute, so that a write carries it.
  M->AddStringAttribute(QStringLiteral("wm/year"), QStringLiteral("2004"));
  // The converted attribute keeps its place at index 1.
  EXPECT_EQ(M->Attribute(1)->DataType(), TWMADataType::String);
  EXPECT_EQ(M->Attribute(1)->StringContent(), QStringLiteral("2004"));
  // Every case-insensitive match is removed: five attributes become three, WM/Year, WM/Picture and
  // WM/Composer.
  M->RemoveAttribute(QStringLiteral("AUTHOR"));
  EXPECT_EQ(M->AttributeCount(), 3);
  TPMKID3v2AttachedPictureField P;
  P.SetMIMEType("image/jpeg");
  P.SetData(JPEG(500));
  // The added picture is appended with an empty name at index 3, beside the one read from the
  // file.
  M->AddPictureFromAPIC(P);
  EXPECT_EQ(M->PictureCount(), 2);
  EXPECT_TRUE(M->Attribute(3)->Name().isEmpty());
  // Only picture attributes go, so the count drops from four to two.
  M->ClearAPIC();
  EXPECT_EQ(M->PictureCount(), 0);
  EXPECT_EQ(M->AttributeCount(), 2);
  // One manager serves one read: a second read appends.
  M->ReadFile(QStringLiteral("/nonexistent/file.wma"));
  // The failed read sets the error flag but leaves the earlier attributes in place.
  EXPECT_TRUE(M->ErrorDuringLoad());
  EXPECT_EQ(M->AttributeCount(), 2);
}

// ---------------------------------------------------------------- damage

TEST(ASFDamage, SizesAndCountsAreNotTrusted) {
  // Three attributes when intact: the content description's title plus A and B. The content
  // description comes before the extended one in the file.
  const QByteArray Good = File(Basic({ContentDescription({QStringLiteral("T")}),
                                      ExtendedContentDescription({Text(QStringLiteral("A"), QStringLiteral("1")),
                                                                  Text(QStringLiteral("B"), QStringLiteral("2"))})}));
  // Each object holds a 16-byte GUID, then a 64-bit size at +16, then its body at +24. So ECD + 24
  // is the descriptor count, ECD + 26 the first name length, CD + 24 the title length, and HE + 42
  // the extension's 32-bit data size after its GUID and 16-bit field.
  const qsizetype ECD = Good.indexOf(GUID(ExtendedContentDescriptionID));
  const qsizetype CD = Good.indexOf(GUID(ContentDescriptionID));
  const qsizetype HE = Good.indexOf(GUID(HeaderExtensionID));
  // Overwrites the bytes in a copy, so every case starts from the same Good file.
  const auto Patched = [&](qsizetype AAt, const QByteArray &ABytes) { return QByteArray(Good).replace(AAt, ABytes.size(), ABytes); };
  struct Case {
    const char *Name;
    QByteArray File;
    bool ASF;
    int Attributes; // -1: not checked
  };
  // At offset 16 is the header's size and at 24 its object count. Cases show the reader stopping
  // at the real end of an object or of the file. A bad content-description size loses everything
  // from there on (0). A bad name length loses only that object's descriptors (1). Bad content
  // lengths lose only the title (2).
  const Case Cases[] = {
      {"intact", Good, true, 3},
      {"header count beyond its objects", Patched(24, U32(0xFFFFFFFFu)), true, 3},
      {"header size beyond the file", Patched(16, U64(~0ULL)), true, 3},
      {"header cut short", Good.left(200), true, -1},
      {"object size zero", Patched(CD + 16, U64(0)), true, 0},
      {"object size past the header", Patched(CD + 16, U64(1ULL << 40)), true, 0},
      {"descriptor count beyond the object", Patched(ECD + 24, U16(60000)), true, 3},
      {"descriptor name past the object", Patched(ECD + 26, U16(60000)), true, 1},
      {"content description lengths past the object", Patched(CD + 24, U16(60000)), true, 2},
      {"extension data size past the object", Patched(HE + 42, U32(0xFFFFFFF0u)), true, 3},
      {"only the GUID", Good.left(16), false, 0},
  };
  // The damaged bytes also go through the file class, the tag and its getter; the results are
  // discarded, so those calls only have to return.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto M = ReadAttributes(C.File);
    EXPECT_EQ(M->ErrorDuringLoad(), !C.ASF);
    if (C.Attributes >= 0) {
      EXPECT_EQ(M->AttributeCount(), C.Attributes);
    }
    (void)LoadWMA(C.File);
    TPMKAudioFileASFTag Tag;
    Tag.LoadFromManager(*M);
    (void)Tag.PropertyGetter()->GetTitle();
  }
}

TEST(ASFDamage, DamagedValuesAreSkippedOrLeftEmpty) {
  // Seven descriptors go in and five remain. The short DWORD (2 bytes) and short GUID (8 bytes)
  // are dropped. The broken pictures and text, the good text and the unknown type 77 are kept.
  const auto M = ReadAttributes(File(Basic({ExtendedContentDescription(
      {{QStringLiteral("Short DWORD"), 3, U16(1)},
       {QStringLiteral("Short GUID"), 6, QByteArray(8, 'g')},
       {QStringLiteral("WM/Picture"), 1, QByteArray(1, '\3') + U32(1000000) + Wide(QStringLiteral("image/jpeg")) + Wide(QString()) + JPEG(100)},
       {QStringLiteral("WM/Picture"), 1, QByteArray(1, '\3') + U32(10) + QByteArray("\x41\x00\x42", 3)},
       {QStringLiteral("WM/Text"), 1, QByteArray("\x41", 1)},
       Text(QStringLiteral("Odd"), QStringLiteral("ok")),
       {QStringLiteral("Unknown type"), 77, QByteArray("zz")}})})));
  ASSERT_EQ(M->AttributeCount(), 5);
  EXPECT_EQ(M->Attribute(0)->Name(), QStringLiteral("WM/Picture"));
  // The first picture claims 1000000 data bytes and the second has an unterminated MIME type; each
  // stays an attribute, but its picture does not exist.
  EXPECT_FALSE(M->Attribute(0)->APIC()->Exists());
  EXPECT_FALSE(M->Attribute(1)->APIC()->Exists());
  EXPECT_FALSE(M->Attribute(2)->TXXX()->Exists());
  EXPECT_EQ(M->Attribute(3)->StringContent(), QStringLiteral("ok"));
  EXPECT_EQ(M->Attribute(4)->DataType(), TWMADataType::Binary);
  // Pictures whose content did not parse are not counted.
  EXPECT_EQ(M->PictureCount(), 0);
}

// ---------------------------------------------------------------- the tag and its getter

TEST(ASFTag, FieldsByType) {
  // Nine descriptors: five become fields, while the MCDI, two pictures and the user text are
  // binary and go to the iterator.
  auto T = TagOf({Text(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Album")),
                  DWord(QStringLiteral("WM/SharedUserRating"), 0),
                  {QStringLiteral("Is_Protected"), 2, U32(1)},
                  {QStringLiteral("WM/EncodingTime"), 4, U64(0x100000009ULL)},
                  {QStringLiteral("WM/MediaClassPrimaryID"), 6, GUID("D1607DBC-E323-4BE2-86A1-48A42A28441E")},
                  {QStringLiteral("WM/MCDI"), 1, QByteArray("abc")},
                  {QStringLiteral("WM/Picture"), 1, Picture(4, QStringLiteral("image/jpeg"), QStringLiteral("back"), JPEG(200))},
                  {QStringLiteral("WM/Picture"), 1, Picture(3, QStringLiteral("image/png"), QString(), JPEG(200))},
                  {QStringLiteral("WM/Text"), 1, Wide(QStringLiteral("Mood")) + Wide(QStringLiteral("calm"))}});
  const TPMKAudioFileASFTag &Tag = T->Tag;
  EXPECT_TRUE(Tag.Exists());
  // IsProtected comes from the "Is_Protected" Boolean descriptor.
  EXPECT_TRUE(Tag.IsProtected());
  EXPECT_EQ(Tag.Version(), QStringLiteral("N/A"));
  EXPECT_EQ(Tag.Size(), -1);
  // Binary attributes are no fields: pictures and user texts go to the iterator.
  ASSERT_EQ(Tag.TagList().size(), 5u);
  const auto *Zero = dynamic_cast<const TPMKASFValueField *>(Tag.TagList()[1].get());
  ASSERT_NE(Zero, nullptr);
  EXPECT_TRUE(Zero->Exists()); // 0 is a value
  // Index 3 is the QWord 0x100000009, kept as its low word 9. Index 4 is the GUID, held as a text
  // field of its canonical form.
  EXPECT_EQ(dynamic_cast<const TPMKASFValueField *>(Tag.TagList()[3].get())->Content(), 9);
  EXPECT_EQ(dynamic_cast<const TPMKASFTextField *>(Tag.TagList()[4].get())->Content(),
            QStringLiteral("D1607DBC-E323-4BE2-86A1-48A42A28441E"));
  TWMATagIterator &It = *Tag.WMAIterator();
  ASSERT_EQ(It.APICCount(), 2);
  // APICs keep reading order: the type-4 "back" picture is 0 and the type-3 picture is 1.
  EXPECT_EQ(It.FindAPICIndexForType(3), 1);
  EXPECT_EQ(It.FindAPICIndexForType(5), -1);
  EXPECT_EQ(It.APIC(0)->Description(), QStringLiteral("back"));
  ASSERT_EQ(It.TXXXCount(), 1);
  // The lookup ignores case: "MOOD" finds the text described as "Mood".
  ASSERT_NE(It.FindTXXXFrame(QStringLiteral("MOOD")), nullptr);
  EXPECT_EQ(It.FindTXXXFrame(QStringLiteral("MOOD"))->Content(), QStringLiteral("calm"));
  EXPECT_EQ(T->Get().GetRating(), 0);

  TPMKAudioFileASFTag Empty;
  TWMAManagerManaged None;
  // A manager that read nothing loads no tag, yet the getter answers with -1 for numbers and an
  // empty string for texts.
  EXPECT_FALSE(Empty.LoadFromManager(None));
  EXPECT_EQ(Empty.PropertyGetter()->GetCurrentTrack(), -1);
  EXPECT_EQ(Empty.PropertyGetter()->GetTitle(), QString());
}

TEST(ASFTag, ArtistsTrackRatingBPMAndYear) {
  struct Case {
    const char *Name;
    std::vector<TDescriptor> Attributes;
    std::function<void(TPMKAudioFileAbstractPropertyGetter &)> Check;
  };
  using G = TPMKAudioFileAbstractPropertyGetter;
  // Each case builds a fresh file from its descriptors, and its lambda checks only the getter
  // values it is about.
  const Case Cases[] = {
      {"two authors",
       {Text(QStringLiteral("Author"), QStringLiteral("A")), Text(QStringLiteral("Author"), QStringLiteral("B"))},
       [](G &P) {
         // Two "Author" descriptors give the artist joined by " & " and the multiple-artists form
         // "|A|&|B|"; a single author leaves the latter empty.
         EXPECT_EQ(P.GetArtist(), QStringLiteral("A & B"));
         EXPECT_EQ(P.GetMultipleArtists(), QStringLiteral("|A|&|B|"));
       }},
      {"one author",
       {Text(QStringLiteral("Author"), QStringLiteral("A"))},
       [](G &P) {
         EXPECT_EQ(P.GetArtist(), QStringLiteral("A"));
         EXPECT_EQ(P.GetMultipleArtists(), QString());
       }},
      {"stored multiple artists win",
       {Text(QStringLiteral("Author"), QStringLiteral("A")), Text(QStringLiteral("Author"), QStringLiteral("B")),
        Text(QStringLiteral("M2/MultipleArtists"), QStringLiteral("|X|"))},
       [](G &P) { EXPECT_EQ(P.GetMultipleArtists(), QStringLiteral("|X|")); }},
      {"track as DWORD",
       {DWord(QStringLiteral("WM/TrackNumber"), 7)},
       [](G &P) {
         // A DWORD track carries no total, so GetTotalTrack is -1; the text "7/12" supplies both.
         EXPECT_EQ(P.GetCurrentTrack(), 7);
         EXPECT_EQ(P.GetTotalTrack(), -1);
       }},
      {"track and disc as text",
       {Text(QStringLiteral("WM/TrackNumber"), QStringLiteral("7/12")), Text(QStringLiteral("WM/PartOfSet"), QStringLiteral("2/3"))},
       [](G &P) {
         EXPECT_EQ(P.GetCurrentTrack(), 7);
         EXPECT_EQ(P.GetTotalTrack(), 12);
         EXPECT_EQ(P.GetCurrentCD(), 2);
         EXPECT_EQ(P.GetTotalCD(), 3);
       }},
      {"shared rating 75",
       {Text(QStringLiteral("M2/Rating"), QStringLiteral("0")), DWord(QStringLiteral("WM/SharedUserRating"), 75)},
       [](G &P) { EXPECT_EQ(P.GetRating(), 204); }},
      {"shared rating 60", {DWord(QStringLiteral("WM/SharedUserRating"), 60)}, [](G &P) { EXPECT_EQ(P.GetRating(), 0); }},
      {"own rating", {Text(QStringLiteral("M2/Rating"), QStringLiteral("42")), DWord(QStringLiteral("WM/SharedUserRating"), 99)},
       [](G &P) { EXPECT_EQ(P.GetRating(), 42); }},
      {"BPM text", {Text(QStringLiteral("WM/BeatsPerMinute"), QStringLiteral("120.50"))},
       [](G &P) { EXPECT_EQ(P.GetBPM(), QStringLiteral("120")); }},
      {"BPM from WM/BPM",
       {DWord(QStringLiteral("WM/BeatsPerMinute"), 0), Text(QStringLiteral("MM/BPM"), QString()),
        Text(QStringLiteral("WM/BPM"), QStringLiteral("98"))},
       [](G &P) { EXPECT_EQ(P.GetBPM(), QStringLiteral("98")); }},
      {"BPM number", {DWord(QStringLiteral("WM/BeatsPerMinute"), 133)}, [](G &P) { EXPECT_EQ(P.GetBPM(), QStringLiteral("133")); }},
      {"year 0 as DWORD", {DWord(QStringLiteral("WM/Year"), 0)}, [](G &P) { EXPECT_EQ(P.GetReleaseDate().Year, -1); }},
      {"year as text", {Text(QStringLiteral("WM/Year"), QStringLiteral("2003"))},
       [](G &P) { EXPECT_EQ(P.GetReleaseDate().Year, 2003); }},
      {"release year first",
       {Text(QStringLiteral("WM/Year"), QStringLiteral("2003")), Text(QStringLiteral("M2/ReleaseYear"), QStringLiteral("1999-05-02"))},
       [](G &P) {
         EXPECT_EQ(P.GetReleaseDate().Year, 1999);
         EXPECT_EQ(P.GetReleaseDate().Day, 2);
       }},
      {"album artist fallback and numbers as text",
       {Text(QStringLiteral("M2/AlbumArtist"), QStringLiteral("AA")), Text(QStringLiteral("M2/ReleaseType"), QStringLiteral("8")),
        Text(QStringLiteral("M2/Quality"), QStringLiteral("x"))},
       [](G &P) {
         // Texts holding numbers are parsed; "x" reads as 0, and an absent M2/Obscure is 0 too.
         EXPECT_EQ(P.GetAlbumArtist(), QStringLiteral("AA"));
         EXPECT_EQ(P.GetReleaseType(), 8);
         EXPECT_EQ(P.GetQuality(), 0);
         EXPECT_EQ(P.GetObscure(), 0);
       }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto T = TagOf(C.Attributes);
    C.Check(T->Get());
  }
}

TEST(ASFTag, ContentDescriptionFieldsReachTheGetter) {
  auto T = TagOf({Text(QStringLiteral("WM/Genre"), QStringLiteral("Jazz"))},
                 {QStringLiteral("Señor"), QStringLiteral("Kaizers"), QStringLiteral("(c)"), QStringLiteral("Nice"), QString()});
  EXPECT_EQ(T->Get().GetTitle(), QStringLiteral("Señor"));
  EXPECT_EQ(T->Get().GetArtist(), QStringLiteral("Kaizers"));
  EXPECT_EQ(T->Get().GetCopyright(), QStringLiteral("(c)"));
  EXPECT_EQ(T->Get().GetComment(), QStringLiteral("Nice"));
  EXPECT_EQ(T->Get().GetGenre(), QStringLiteral("Jazz"));
}

// ---------------------------------------------------------------- field mapping

TEST(ASFFieldMap, EveryRowNamesAFieldOfTheModel) {
  std::set<QByteArray> Fields;
// Each field name in the two X-macro lists is added as text, forming the set of model fields.
#define SW_TEST_FIELD(Name, ...) Fields.insert(#Name);
  SW_PMK_TEXT_FIELDS(SW_TEST_FIELD)
  SW_PMK_CUSTOM_FIELDS(SW_TEST_FIELD)
#undef SW_TEST_FIELD
  std::set<QString> Attributes;
  // Every row must name a model field, and no attribute may appear in two rows: a repeat makes
  // insert's second member false.
  for (const TASFAttributeRow &R : TASFFieldMap::TextRows()) {
    EXPECT_TRUE(Fields.count(R.Field)) << R.Field;
    EXPECT_TRUE(Attributes.insert(QLatin1String(R.Attribute)).second) << R.Attribute;
  }
  // An unknown field maps to an empty string.
  EXPECT_EQ(TASFFieldMap::AttributeOfField("Artist"), QStringLiteral("Author"));
  EXPECT_EQ(TASFFieldMap::AttributeOfField("Nothing"), QString());
}

TEST(ASFFieldMap, WriterRulesOnTheManager) {
  auto M = ReadAttributes(File(Basic({ExtendedContentDescription(
      {Text(QStringLiteral("M2/ReleaseType"), QStringLiteral("3")), Text(QStringLiteral("M2/Rating"), QStringLiteral("5")),
       Text(QStringLiteral("M2/ReleaseYear"), QStringLiteral("2001")), Text(QStringLiteral("MM/BPM"), QStringLiteral("90")),
       Text(QStringLiteral("MusicIP/PUID"), QStringLiteral("puid")), Text(QStringLiteral("WM/Genre"), QStringLiteral("Old")),
       {QStringLiteral("WM/Picture"), 1, Picture(3, QStringLiteral("image/jpeg"), QString(), JPEG(300))}})})));
  // Fill 'p' tells the new cover's data apart from the 'j' fill of the picture already in the
  // file.
  TPMKID3v2AttachedPictureField Cover;
  Cover.SetMIMEType("image/png");
  Cover.SetData(JPEG(400, 'p'));
  TASFFieldValues V;
  // "Genre" maps to "WM/Genre", which already holds "Old"; the empty value is written, not
  // skipped.
  V.Texts = {{"Title", QStringLiteral("T")}, {"BPM", QStringLiteral("120")}, {"Genre", QString()}};
  V.FeaturedArtist = {QStringLiteral("feat."), QStringLiteral("X")};
  // CD has no total (-1), so only "1" is written, while the track writes "3/12".
  V.Track = {3, 12};
  V.CD = {1, -1};
  // ReleaseType and Quality are left at their defaults. Together with Rating 0, they remove
  // "M2/ReleaseType" and "M2/Rating" and add no "M2/Quality".
  V.Rating = 0;
  V.Obscure = 2;
  V.ReleaseDate = {2004, 5, 6};
  V.Pictures = {&Cover};
  // Every value is written into the manager read above, whose existing attributes decide whether
  // the copies M2/ReleaseYear and MM/BPM are kept up to date.
  TASFFieldMap::ApplyToManager(V, *M);
  const auto Text = [&](const char *AName) {
    const TWMAAttributeInternal *A = M->GetAttributeByName(QLatin1String(AName));
    return A ? A->StringContent() : QStringLiteral("<none>");
  };
  EXPECT_EQ(Text("Title"), QStringLiteral("T"));
  EXPECT_EQ(Text("WM/Genre"), QString()); // emptied: the write removes it
  EXPECT_EQ(Text("MusicIP/PUID"), QStringLiteral("puid")); // kept: empty value
  EXPECT_EQ(Text("M2/FeaturedArtist"), QStringLiteral("feat.|X"));
  EXPECT_EQ(Text("WM/TrackNumber"), QStringLiteral("3/12"));
  EXPECT_EQ(Text("WM/PartOfSet"), QStringLiteral("1"));
  EXPECT_EQ(Text("M2/ReleaseType"), QStringLiteral("<none>")); // 0 removes
  EXPECT_EQ(Text("M2/Rating"), QStringLiteral("<none>"));
  EXPECT_EQ(Text("M2/Obscure"), QStringLiteral("2"));
  EXPECT_EQ(Text("M2/Quality"), QStringLiteral("<none>")); // 0 and absent: not added
  EXPECT_EQ(Text("WM/Year"), QStringLiteral("2004-05-06"));
  EXPECT_EQ(Text("M2/ReleaseYear"), QStringLiteral("2004-05-06")); // only because it existed
  EXPECT_EQ(Text("WM/BeatsPerMinute"), QStringLiteral("120"));
  EXPECT_EQ(Text("MM/BPM"), QStringLiteral("120"));
  EXPECT_EQ(Text("WM/BPM"), QStringLiteral("<none>"));
  // The file's one picture is replaced, not joined, by the single picture in V.
  ASSERT_EQ(M->PictureCount(), 1);
  EXPECT_EQ(M->Attribute(M->GetFirstPictureIndex())->APIC()->Data(), JPEG(400, 'p'));

  // The same values on a file without those attributes create neither copy.
  auto Fresh = ReadAttributes(File(Basic({})));
  TASFFieldMap::ApplyToManager(V, *Fresh);
  EXPECT_FALSE(Fresh->AttributeExists(QStringLiteral("M2/ReleaseYear")));
  EXPECT_FALSE(Fresh->AttributeExists(QStringLiteral("MM/BPM")));
}
