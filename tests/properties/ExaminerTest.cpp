/*
 * Tests the tag examiner, which turns an audio file into ordered groups of items. Each item has an
 * identifier, content, extended text and kind. Most tests write a file byte by byte into the
 * fixture's temporary folder, pass it to TTagExaminer::Examine and compare captions, identifier
 * lists and whole items. Identifiers and Find read one group, and Texts supplies the translation
 * engine every examiner is built with. The last tests call the per-container item builders,
 * SortItems and CopyText directly, so ordering and clipboard text are checked apart from reading
 * files.
 */
#include "../m4a/M4AFixtures.h"
#include "CWTranslationUnit.h"
#include "PMKAudioFileVorbisCommentTagUnit.h"
#include "PMKM4AChapterUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKWavTagUnit.h"
#include "PropertiesFixtures.h"
#include "QtPrinters.h"
#include "TagExaminerUnit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest uses this overload to print an item in a failed comparison as {identifier | content |
// extended | kind number} instead of a byte dump.
void PrintTo(const TExaminerItem &AItem, std::ostream *AOut) {
  *AOut << '{' << AItem.FrameIdentifier.toStdString() << " | " << AItem.Content.toStdString() << " | "
        << AItem.Extended.toStdString() << " | " << int(AItem.Kind) << '}';
}

namespace {

using K = TExaminerKind;
namespace PF = PropertiesFiles;

const TCWTranslationEngine &Texts() {
  static TCWTranslationEngine Engine;
  if (!Engine.Loaded())
    Engine.LoadTranslation(QCoreApplication::applicationDirPath() + QStringLiteral("/Languages/native.xml"), {});
  return Engine;
}

QStringList Identifiers(const TExaminerGroup &AGroup) {
  QStringList R;
  for (const TExaminerItem &I : AGroup.Items)
    R << I.FrameIdentifier;
  return R;
}

// Returns the first item with that identifier, or null. The pointer points into AGroup.Items, so
// it is valid only while that vector lives unchanged.
const TExaminerItem *Find(const TExaminerGroup &AGroup, const QString &AIdentifier) {
  for (const TExaminerItem &I : AGroup.Items)
    if (I.FrameIdentifier == AIdentifier)
      return &I;
  return nullptr;
}

QString S(const char *AText) { return QString::fromUtf8(AText); }

class Examiner : public ::testing::Test {
protected:
  // A failed write is reported through EXPECT_TRUE, but the path is still returned, so the test
  // goes on and fails again on what it reads.
  QString Make(const QString &AName, const QByteArray &ABytes) {
    const QString Name = FDir.filePath(AName);
    EXPECT_TRUE(PF::Write(Name, ABytes));
    return Name;
  }
  QTemporaryDir FDir;
};

// An MP3 file with ID3v1, ID3v2.3 and APEv2: four groups in the fixed order, every item as stored
// and each group in ascending identifier order.
TEST_F(Examiner, MP3WithThreeTagsListsEveryItemInOrder) {
  const QByteArray Front = PF::FakeJPEG(300);
  // ID3v1 is the third argument of PF::MP3, after APEv2, yet it is written last in the file. The
  // APEv2 cover is 200 bytes, against 300 in ID3v2, so the two cannot be confused.
  const QString File = Make(S("all.mp3"), PF::MP3(PF::ID3v23Tag(Front), PF::APETag(PF::FakeJPEG(200)), PF::ID3v1Tag()));
  const std::vector<TExaminerGroup> G = TTagExaminer(Texts()).Examine(File);
  // The file facts come first, then one group per tag in the examiner's order. That order is not
  // the order of the tags in the file.
  ASSERT_EQ(G.size(), 4u);
  EXPECT_EQ(G[0].Caption, S("File information"));
  EXPECT_EQ(G[1].Caption, S("ID3v1"));
  EXPECT_EQ(G[2].Caption, S("ID3v2.3.0"));
  EXPECT_EQ(G[3].Caption, S("APEv2"));

  // Identifiers are in ascending order. Each one carries the key that tells its frame apart, so
  // the two TXXX frames are ordered by their descriptions.
  EXPECT_EQ(Identifiers(G[2]),
            QStringList({S("APIC (Description: Front)"), S("COMM (Description: )"), S("PCNT"),
                         S("POPM (email: me@example.org)"), S("PRIV"), S("TIT2"), S("TPE1"),
                         S("TXXX (Description: REPLAYGAIN_ALBUM_GAIN)"), S("TXXX (Description: REPLAYGAIN_TRACK_GAIN)"),
                         S("TYER"), S("UFID (id: http://example.org/id)"), S("USLT (Description: )"), S("WOAR")}));
  // Worked sizes: the APIC row's 319 bytes are 1 encoding byte, 11 for "image/jpeg" and its zero,
  // 1 type byte, 6 for "Front" and its zero, and the 300 picture bytes. PRIV's 17 bytes are
  // "owner" with its zero (6) plus 11 data bytes.
  const struct {
    const char *Id, *Content, *Extended;
    K Kind;
  } ID3v2Rows[] = {
      // The reader keeps TYER as TDRC; a 2.3 tag shows it by its own name.
      {"TYER", "2019", "", K::ekText},
      {"COMM (Description: )", "Recorded live", "Language: eng", K::ekText},
      {"USLT (Description: )", "La la la", "Language: eng", K::ekText},
      // Encoding, "image/jpeg" and its zero, type, "Front" and its zero, then the data.
      {"APIC (Description: Front)", "319 bytes", "Picture format: image/jpeg, Picture type: Cover (front)", K::ekPicture},
      {"POPM (email: me@example.org)", "196", "", K::ekNumber},
      {"PCNT", "42", "", K::ekRaw},
      {"PRIV", "17 bytes", "", K::ekRaw},
      {"UFID (id: http://example.org/id)", "abc-123", "", K::ekText},
      {"WOAR", "https://lanterns.example/", "", K::ekText},
      {"TXXX (Description: REPLAYGAIN_TRACK_GAIN)", "-7.50 dB", "", K::ekText},
  };
  // SCOPED_TRACE labels a failure with the row. ASSERT_NE leaves the test on a missing row before
  // the null pointer is read.
  for (const auto &R : ID3v2Rows) {
    SCOPED_TRACE(R.Id);
    const TExaminerItem *I = Find(G[2], S(R.Id));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(*I, (TExaminerItem{S(R.Id), S(R.Content), S(R.Extended), R.Kind}));
  }

  // These items come from the fixed-width ID3v1 block: 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128
  // bytes.
  EXPECT_EQ(Identifiers(G[1]), QStringList({S("Album"), S("Artist"), S("Comment"), S("Genre"), S("Title"), S("Track"),
                                            S("Year")}));
  // Year is a number item here, while TYER in ID3v2 is text. The "v1" title shows the values come
  // from the ID3v1 block.
  EXPECT_EQ(*Find(G[1], S("Year")), (TExaminerItem{S("Year"), S("2019"), {}, K::ekNumber}));
  EXPECT_EQ(*Find(G[1], S("Title")), (TExaminerItem{S("Title"), S("Night Ferry v1"), {}, K::ekText}));

  // The cover's identifier carries the description stored before the zero in its binary value. The
  // content counts only the 200 picture bytes after that zero.
  EXPECT_EQ(Identifiers(G[3]), QStringList({S("Cover Art (Front) (Description: APE front)"), S("REPLAYGAIN_TRACK_GAIN"),
                                            S("Title")}));
  EXPECT_EQ(*Find(G[3], S("Cover Art (Front) (Description: APE front)")),
            (TExaminerItem{S("Cover Art (Front) (Description: APE front)"), S("200 bytes"),
                           S("Picture format: Image/jpg, Picture Type: Cover Art (Front)"), K::ekPicture}));

  // Stream facts such as Bitrate and Sample rate appear because the fixture's MPEG frames are
  // readable.
  const TExaminerGroup &Facts = G[0];
  EXPECT_EQ(Identifiers(Facts), QStringList({S("Bitrate"), S("File name"), S("File size"), S("Folder"), S("Format"),
                                             S("Length"), S("Profile"), S("Sample rate"), S("Variable bitrate")}));
  EXPECT_EQ(Find(Facts, S("Folder"))->Content, FDir.path() + QLatin1Char('/'));
  EXPECT_EQ(Find(Facts, S("File name"))->Content, S("all.mp3"));
  EXPECT_EQ(Find(Facts, S("Bitrate"))->Content, S("128 kbps"));
  EXPECT_EQ(Find(Facts, S("Sample rate"))->Content, S("44100 Hz"));
  EXPECT_EQ(Find(Facts, S("Variable bitrate"))->Content, S("No"));
  EXPECT_EQ(Find(Facts, S("Format"))->Content, S("MPEG 1 (Layer III)"));
  for (const TExaminerItem &I : Facts.Items)
    EXPECT_EQ(I.Kind, K::ekFileFact);
}

TEST_F(Examiner, VersionTwoFourKeepsItsOwnFrameNames) {
  using ID3v2Bytes::Frame;
  // A version 4 tag with a single TDRC frame. A 2.3 tag shows TDRC as TYER, but this one keeps the
  // frame's own name.
  const QByteArray Tag = ID3v2Bytes::Tag(4, Frame("TDRC", ID3v2Bytes::Latin1Text("2021-05-01"), true), 0, 16);
  const std::vector<TExaminerGroup> G = TTagExaminer(Texts()).Examine(Make(S("v24.mp3"), PF::MP3(Tag)));
  ASSERT_EQ(G.size(), 2u);
  EXPECT_EQ(G[1].Caption, S("ID3v2.4.0"));
  EXPECT_EQ(Identifiers(G[1]), QStringList({S("TDRC")}));
}

// Chapters: ID3v2 frames by their element identifiers with their times, MPEG-4 chapters in a
// group of their own.
TEST_F(Examiner, ChaptersWithTheirTimesAndTables) {
  // Worked times: 61'500 ms prints as 0:01:01.500, and 3'723'004 ms = 3'600'000 + 120'000 + 3'004
  // prints as 1:02:03.004. The second title checks that non-Latin text survives.
  const TPMKChapterList Chapters = {{0, TPMKChapter::FromMs(61'500), S("Vorwort")},
                                    {TPMKChapter::FromMs(61'500), TPMKChapter::FromMs(3'723'004), S("第二章")}};
  TPMKAudioFileID3v2TagClass Tag;
  Tag.SetChapters(Chapters);
  std::vector<TExaminerGroup> G = TTagExaminer(Texts()).Examine(Make(S("ch.mp3"), PF::MP3(Tag.SaveToBytes())));
  ASSERT_EQ(G.size(), 2u);
  // Items are compared in full and in order: one CHAP per chapter with its time range, then the
  // table of contents listing both element identifiers.
  EXPECT_EQ(G[1].Items, (std::vector<TExaminerItem>{
                            {S("CHAP (id: chp000)"), S("Vorwort"), S("0:00:00.000 - 0:01:01.500"), K::ekText},
                            {S("CHAP (id: chp001)"), S("第二章"), S("0:01:01.500 - 1:02:03.004"), K::ekText},
                            {S("CTOC (id: toc)"), S("chp000 chp001"), S("top level, ordered"), K::ekText}}));

  const QString Book = Make(S("ch.m4b"), M4AFiles::Build({}));
  QString Error;
  ASSERT_TRUE(TM4AChapters::Write(Book, Chapters, &Error)) << Error.toStdString();
  G = TTagExaminer(Texts()).Examine(Book);
  ASSERT_FALSE(G.empty());
  // The M4A chapters are the last group and are numbered from 001, not named by element
  // identifiers.
  EXPECT_EQ(G.back().Caption, S("M4A chapters"));
  EXPECT_EQ(G.back().Items, (std::vector<TExaminerItem>{
                                {S("chap 001"), S("Vorwort"), S("0:00:00.000 - 0:01:01.500"), K::ekText},
                                {S("chap 002"), S("第二章"), S("0:01:01.500 - 1:02:03.004"), K::ekText}}));
}

TEST_F(Examiner, Lyrics3GroupStandsBetweenID3v2AndAPEv2) {
  // In the file, the Lyrics3v2 block lies between APEv2 and ID3v1, but the examiner lists it
  // between ID3v2 and APEv2.
  const std::vector<TExaminerGroup> G = TTagExaminer(Texts()).Examine(
      Make(S("l3.mp3"), PF::MP3(PF::ID3v23Tag({}), PF::APETag({}), PF::ID3v1Tag(), PF::Lyrics3Tag())));
  QStringList Captions;
  for (const TExaminerGroup &Group : G)
    Captions << Group.Caption;
  ASSERT_EQ(Captions, QStringList({S("File information"), S("ID3v1"), S("ID3v2.3.0"), S("Lyrics3v2"), S("APEv2")}));
  EXPECT_EQ(*Find(G[3], S("ETT")), (TExaminerItem{S("ETT"), S("Night Ferry L3"), {}, K::ekText}));
}

// The attributes as the attribute manager reads them, with their data types.
TEST_F(Examiner, WMAAttributesByDataType) {
  const std::vector<TExaminerGroup> G =
      TTagExaminer(Texts()).Examine(Make(S("a.wma"), PF::WMA(PF::FakeJPEG(500))));
  ASSERT_EQ(G.size(), 2u);
  EXPECT_EQ(G[1].Caption, S("ASF/WMA"));
  const struct {
    const char *Id, *Content, *Extended;
    K Kind;
  } Rows[] = {{"WM/AlbumTitle", "Harbour", "", K::ekText},
              {"WM/IsCompilation", "Yes", "", K::ekNumber},
              {"Test/Count", "7", "", K::ekNumber},
              {"WM/EncodingTime", "123456789", "", K::ekNumber},
              {"WM/BeatsPerMinute", "120", "", K::ekNumber},
              {"WM/MCDI", "[binary data]", "", K::ekPicture},
              // Shown once, as a picture with its byte count.
              {"WM/Picture (Description: WMA front)", "[500 bytes binary data]",
               "Picture Format: image/jpeg, Picture Type: Cover (front)", K::ekPicture}};
  // Exactly one WM/Picture item means the picture attribute is not listed a second time as plain
  // binary.
  int Pictures = 0;
  for (const TExaminerItem &I : G[1].Items)
    Pictures += I.FrameIdentifier.startsWith(S("WM/Picture"));
  EXPECT_EQ(Pictures, 1);
  for (const auto &R : Rows) {
    SCOPED_TRACE(R.Id);
    const TExaminerItem *I = Find(G[1], S(R.Id));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(*I, (TExaminerItem{S(R.Id), S(R.Content), S(R.Extended), R.Kind}));
  }
}

// The tags the audio file object will carry for FLAC, Ogg, M4A and WAVE files, listed from the
// tag objects themselves.
TEST_F(Examiner, ContainerTagsFromTheirOwnTagObjects) {
  const TTagExaminer E(Texts());

  TPMKAudioFileVorbisCommentTag Vorbis;
  // A Vorbis comment list: the vendor length (5) and text, the comment count (2), then each
  // comment after its 32-bit little-endian length.
  QByteArray List = QByteArray("\x05\0\0\0vendr", 9) + PF::U32LE(2);
  for (const QByteArray &C : {QByteArray("TITLE=Night Ferry"), QByteArray("ARTIST=The Lanterns")})
    List += PF::U32LE(quint32(C.size())) + C;
  ASSERT_TRUE(Vorbis.LoadFromBytes(List));
  auto Picture = std::make_unique<TFLACPicture>();
  Picture->SetPictureType(3);
  Picture->SetMIME("image/png");
  Picture->SetDescription(S("Cover"));
  Picture->SetPictureData(PF::FakeJPEG(100));
  Picture->SetDimensions(300, 200, 24, 0);
  Vorbis.AddPicture(std::move(Picture));
  std::vector<TExaminerItem> V = E.VorbisItems(*Vorbis.TagIterator());
  TTagExaminer::SortItems(V);
  // Two comments plus the picture. The picture's 146 bytes are 32 + 9 for "image/png" + 5 for
  // "Cover" + 100 data bytes.
  ASSERT_EQ(V.size(), 3u);
  EXPECT_EQ(V[0], (TExaminerItem{S("ARTIST"), S("The Lanterns"), {}, K::ekText}));
  // The block body: 32 bytes of numbers, "image/png", "Cover" and the data.
  EXPECT_EQ(V[1], (TExaminerItem{S("PICTURE (Description: Cover)"), S("146 bytes"),
                                 S("Picture format: image/png, Picture type: Cover (front), 300 x 200 pixels, "
                                   "24 bits per pixel"),
                                 K::ekPicture}));
  EXPECT_EQ(V[2], (TExaminerItem{S("TITLE"), S("Night Ferry"), {}, K::ekText}));

  using namespace M4AFiles;
  TM4ATag M4A;
  // The second data atom holds only 'p' bytes yet lists as PNG, so the format shown follows the
  // data atom type (13 or 14), not the bytes.
  const QByteArray Covers = Atom("covr", DataAtom(13, PF::FakeJPEG(50)) + DataAtom(14, QByteArray(70, 'p')));
  ASSERT_TRUE(M4A.LoadFromBytes(MetaAtom(TextItem("\xA9nam", S("Night Ferry")) + PairItem("trkn", 3, 12) +
                                         IntItem("tmpo", U16(120)) + IntItem("cpil", QByteArray(1, '\1')) +
                                         FreeFormItem(S("com.apple.iTunes"), S("MOOD"), "calm") + Covers)));
  std::vector<TExaminerItem> M = E.M4AItems(*M4A.TagIterator());
  TTagExaminer::SortItems(M);
  // After sorting, the two covr items keep their stored order (50, then 70 bytes). The free-form
  // item is dropped.
  const std::vector<TExaminerItem> ExpectedM4A = {
      {S("covr"), S("50 bytes"), S("Picture format: JPEG"), K::ekPicture},
      {S("covr"), S("70 bytes"), S("Picture format: PNG"), K::ekPicture},
      {S("cpil"), S("Yes"), {}, K::ekNumber},
      {S("tmpo"), S("120"), {}, K::ekText},
      {S("trkn"), S("3/12"), {}, K::ekNumber},
      {S("\u00A9nam"), S("Night Ferry"), {}, K::ekText}}; // the free-form item is not listed
  EXPECT_EQ(M, ExpectedM4A);

  TPMKWavTag Wave;
  QByteArray Items = QByteArray("INAM") + PF::U32LE(12) + QByteArray("Night Ferry\0", 12) + QByteArray("IART") +
                     PF::U32LE(4) + QByteArray("Bob\0", 4);
  // Worked size: the items take 4 + 4 + 12 + 4 + 4 + 4 = 32 bytes, so the LIST size given is 36.
  Wave.SetLISTSize(quint32(Items.size() + 4));
  QBuffer B(&Items);
  B.open(QIODevice::ReadOnly);
  ASSERT_TRUE(Wave.LoadFromStream(B, {}, 0, TSeekOrigin::soBeginning));
  // These items are not sorted, so INAM stays before IART as stored.
  EXPECT_EQ(E.WAVEItems(*Wave.TagIterator()),
            (std::vector<TExaminerItem>{{S("INAM"), S("Night Ferry"), {}, K::ekText}, {S("IART"), S("Bob"), {}, K::ekText}}));
}

TEST_F(Examiner, MissingAndUnreadableFiles) {
  const TTagExaminer E(Texts());
  EXPECT_TRUE(E.Examine(FDir.filePath(S("gone.mp3"))).empty());
  // Not audio: what the file system says, nothing of a stream.
  const std::vector<TExaminerGroup> G = E.Examine(Make(S("text.mp3"), QByteArray(600, 'x')));
  ASSERT_EQ(G.size(), 1u);
  EXPECT_EQ(Identifiers(G[0]), QStringList({S("File name"), S("File size"), S("Folder")}));
}

// Ordered as the locale orders texts, letter case kept apart; equal identifiers keep their order.
TEST(ExaminerSort, ByLocaleStableAndCaseSensitive) {
  // In the UK English locale, lower-case "apic" collates just before "APIC". The C locale compares
  // code points, so every upper-case identifier precedes it.
  const struct {
    QLocale Locale;
    QStringList Expected;
  } Cases[] = {{QLocale(QLocale::English, QLocale::UnitedKingdom),
                {S("apic:b"), S("APIC:a"), S("COMM:c"), S("TXXX:1"), S("TXXX:2"), S("TXXX:3")}},
               {QLocale::c(), {S("APIC:a"), S("COMM:c"), S("TXXX:1"), S("TXXX:2"), S("TXXX:3"), S("apic:b")}}};
  // The default locale is restored at the end so that setDefault does not leak into later tests.
  const QLocale Saved;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Locale.name().toStdString());
    QLocale::setDefault(C.Locale);
    std::vector<TExaminerItem> Items;
    // The three TXXX items are pushed apart from each other; getting back 1, 2, 3 shows the sort
    // is stable.
    for (const auto &[Id, Content] : {std::pair{"TXXX", "1"}, {"APIC", "a"}, {"TXXX", "2"}, {"apic", "b"}, {"COMM", "c"},
                                      {"TXXX", "3"}})
      Items.push_back({S(Id), S(Content), {}, K::ekText});
    TTagExaminer::SortItems(Items);
    QStringList Order;
    for (const TExaminerItem &I : Items)
      Order << I.FrameIdentifier + QLatin1Char(':') + I.Content;
    EXPECT_EQ(Order, C.Expected);
  }
  QLocale::setDefault(Saved);
}

TEST(ExaminerCopy, ItemRowsEndWithTheirExtendedText) {
  // With no extended text, the copy still ends in CRLF. With one, the extended text comes last and
  // nothing trails it.
  EXPECT_EQ(TTagExaminer::CopyText({S("TIT2"), S("Night Ferry"), {}, K::ekText}), S("TIT2\r\nNight Ferry\r\n"));
  EXPECT_EQ(TTagExaminer::CopyText({S("COMM (Description: )"), S("x"), S("Language: eng"), K::ekText}),
            S("COMM (Description: )\r\nx\r\nLanguage: eng"));
}

} // namespace
