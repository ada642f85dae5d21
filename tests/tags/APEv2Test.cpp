/*
 * Tests TPMKAPEv2Tag reading, writing and item handling on tag bytes built by hand. U32, TextItem,
 * HeaderOrFooter and Tag assemble APEv2 blocks field by field, so each test sets sizes, counts,
 * flags and signatures exactly. Load feeds the bytes to LoadFromStream through a QBuffer,
 * measuring from the end. Round trips compare SaveToBytes with bytes from the same helpers, so any
 * change in layout, order or flags shows up.
 */
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Four bytes with the least significant first, as every APEv2 number is stored.
QByteArray U32(quint32 AValue) {
  QByteArray B(4, '\0');
  qToLittleEndian(AValue, B.data());
  return B;
}

// One item: value length, flags, key, a zero byte ending the key, then the value with no
// terminator.
QByteArray TextItem(const QByteArray &AKey, const QByteArray &AValue, quint32 AFlags = 0) {
  return U32(quint32(AValue.size())) + U32(AFlags) + AKey + '\0' + AValue;
}

// A 32-byte block: signature, version 2000, size, item count, flags and eight zero bytes.
QByteArray HeaderOrFooter(quint32 ASize, quint32 ACount, quint32 AFlags, const QByteArray &AMagic = "APETAGEX") {
  return AMagic + U32(2000) + U32(ASize) + U32(ACount) + U32(AFlags) + QByteArray(8, '\0');
}

// Header (when asked), items, footer.
QByteArray Tag(const QByteArray &AItems, quint32 ACount, bool AHeader = true, const QByteArray &AHeaderMagic = "APETAGEX") {
  // The size counts the items and the footer but not the header; with 10 bytes of items it is 42.
  const quint32 Size = quint32(AItems.size() + 32);
  // Bit 31, "has a header", goes into both blocks, and the header adds bit 29, so their flags read
  // 0xA0000000 and 0x80000000 as RoundTrip expects.
  const quint32 Flags = AHeader ? 0x80000000 : 0;
  return (AHeader ? HeaderOrFooter(Size, ACount, Flags | 0x20000000, AHeaderMagic) : QByteArray()) + AItems +
         HeaderOrFooter(Size, ACount, Flags);
}

// AFromEnd bytes at the end are skipped before the footer is sought, as for an ID3v1 tag behind
// the tag.
bool Load(TPMKAPEv2Tag &ATag, const QByteArray &AFile, qint64 AFromEnd = 0) {
  QByteArray Data = AFile;
  QBuffer Buf(&Data);
  Buf.open(QIODevice::ReadOnly);
  return ATag.LoadFromStream(Buf, {}, AFromEnd, TSeekOrigin::soEnd);
}

} // namespace

TEST(APEv2Tag, RoundTripWithHeaderAndFooter) {
  TPMKAPEv2Tag T;
  T.SetContentByKey(QStringLiteral("Title"), QStringLiteral("Über"));
  T.SetContentByKey(QStringLiteral("Track"), QStringLiteral("3/12"));
  T.SetContentByKey(QStringLiteral("Year"), QStringLiteral("1999"));
  const QByteArray Written = T.SaveToBytes();
  EXPECT_EQ(Written.left(8), QByteArray("APETAGEX"));
  // Flags sit 20 bytes into each block: at 20 in the header, and at size - 12 in the footer, which
  // is the last 32 bytes.
  EXPECT_EQ(qFromLittleEndian<quint32>(Written.constData() + 20), 0xA0000000u);
  EXPECT_EQ(qFromLittleEndian<quint32>(Written.constData() + Written.size() - 12), 0x80000000u);
  // The size counts items and footer, not the header.
  EXPECT_EQ(qFromLittleEndian<quint32>(Written.constData() + 12), quint32(Written.size() - 32));

  TPMKAPEv2Tag Back;
  ASSERT_TRUE(Load(Back, QByteArray(100, 'a') + Written));
  EXPECT_EQ(Back.OffsetInStream(), 100);
  EXPECT_EQ(Back.Size(), Written.size() - 32);
  // The key is looked up regardless of case.
  EXPECT_EQ(Back.GetContentByKey(QStringLiteral("title")), QStringLiteral("Über"));
  // Gives the number before the slash; the missing key Nope gives -1.
  EXPECT_EQ(Back.GetContentByKeyAsInteger(QStringLiteral("Track")), 3);
  EXPECT_EQ(Back.GetContentByKeyAsInteger(QStringLiteral("Year")), 1999);
  EXPECT_EQ(Back.GetContentByKeyAsInteger(QStringLiteral("Nope")), -1);
  EXPECT_EQ(Back.GetVersion(), QStringLiteral("2.0"));
  EXPECT_EQ(Back.PropertyGetter()->GetTotalTrack(), 12);
  // Reading and writing again gives the same bytes.
  EXPECT_EQ(Back.SaveToBytes(), Written);
}

TEST(APEv2Tag, ReadsBehindID3v1AndWithoutHeader) {
  const QByteArray Items = TextItem("Artist", "A");
  TPMKAPEv2Tag T;
  // A headerless tag between 10 filler bytes and 128 bytes standing where an ID3v1 tag would be.
  ASSERT_TRUE(Load(T, QByteArray(10, 'a') + Tag(Items, 1, false) + QByteArray(128, 'T'), 128));
  EXPECT_EQ(T.OffsetInStream(), 10);
  EXPECT_EQ(T.PropertyGetter()->GetArtist(), QStringLiteral("A"));
}

TEST(APEv2Tag, BrokenBlocksAreNotTags) {
  struct Case {
    const char *Name;
    QByteArray File;
    bool BadHeader;
  };
  const QByteArray Items = TextItem("Artist", "A");
  QByteArray HugeSize = Tag(Items, 1, false);
  // The footer's size field is 12 bytes into the last 32, hence size - 20: 0x7FFFFFF0 reaches past
  // the file's start, and 3 is smaller than a footer.
  HugeSize.replace(HugeSize.size() - 20, 4, U32(0x7FFFFFF0));
  QByteArray TinySize = Tag(Items, 1, false);
  TinySize.replace(TinySize.size() - 20, 4, U32(3));
  // A lone footer whose size takes in the MPEG frames in front of it.
  QByteArray Frames;
  for (int I = 0; I < 3; ++I)
    Frames += QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, char(I));
  const Case Cases[] = {
      {"no footer", QByteArray(200, 'x'), false},
      {"size over audio, no item count", Frames + HeaderOrFooter(quint32(Frames.size() + 32), 0, 0), false},
      {"size over audio, items claimed", Frames + HeaderOrFooter(quint32(Frames.size() + 32), 3, 0), false},
      {"shorter than a footer", QByteArray("APETAGEX"), false},
      {"size past the start", HugeSize, false},
      {"size below a footer", TinySize, false},
      {"bad header", Tag(Items, 1, true, "APEXXXXX"), true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAPEv2Tag T;
    EXPECT_FALSE(Load(T, C.File));
    EXPECT_FALSE(T.Exists());
    // Only the wrong header signature sets BadHeader; the other blocks are simply not tags.
    EXPECT_EQ(T.BadHeader(), C.BadHeader);
    EXPECT_EQ(T.TagList().size(), 0u);
  }
}

TEST(APEv2Tag, ItemsCutShortOrLyingKeepWhatWasRead) {
  // Item count far above what the block holds, a value length past the end, a one-letter key.
  QByteArray Items = TextItem("Title", "T") + TextItem("A", "x") + TextItem("Album", "B");
  TPMKAPEv2Tag T;
  ASSERT_TRUE(Load(T, Tag(Items, 1000000)));
  ASSERT_EQ(T.TagList().size(), 1u);
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("Title")), QStringLiteral("T"));

  // The second item claims a value length far past the end; the load still succeeds, keeping the
  // first item.
  QByteArray Lying = TextItem("Title", "T") + U32(0xFFFFFFF0) + U32(0) + "Album" + '\0' + "B";
  ASSERT_TRUE(Load(T, Tag(Lying, 2)));
  EXPECT_EQ(T.TagList().size(), 1u);
}

TEST(APEv2Tag, RatingsFromM2Rating) {
  TPMKAPEv2Tag T;
  ASSERT_TRUE(Load(T, Tag(TextItem("M2_Rating", "Default=204;someone@x=153;77"), 1)));
  auto *It = T.APEv2Iterator();
  ASSERT_EQ(It->RatingCount(), 3);
  EXPECT_EQ(It->Rating(1).EMail, QStringLiteral("someone@x"));
  EXPECT_EQ(It->Rating(2).Rating, 77);
  // The overall rating is the Default entry's.
  EXPECT_EQ(T.PropertyGetter()->GetRating(), 204);
}

TEST(APEv2Tag, ExistRulesDecideWhatIsWritten) {
  TPMKAPEv2Tag T;
  // ReleaseType 0 and an empty Artist are not written, while Album 0 is, so only Album reaches the
  // saved tag.
  T.SetContentByKey(QStringLiteral("ReleaseType"), QStringLiteral("0"));
  T.SetContentByKey(QStringLiteral("Artist"), QString());
  T.SetContentByKey(QStringLiteral("Album"), QStringLiteral("0"));
  TPMKAPEv2Tag Back;
  ASSERT_TRUE(Load(Back, T.SaveToBytes()));
  ASSERT_EQ(Back.TagList().size(), 1u);
  EXPECT_EQ(Back.TagList()[0]->Key(), QByteArray("Album"));
}

TEST(APEv2Tag, PictureItemsReadAndWriteBack) {
  const QByteArray Jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, 'j');
  const QByteArray Value = QByteArray("front") + '\0' + Jpeg;
  // Flags 2 marks a binary item whose value is a description ended by a zero byte, then the image
  // bytes.
  const QByteArray Items = TextItem("Cover Art (Front)", Value, 2) + TextItem("Title", "T");
  TPMKAPEv2Tag T;
  ASSERT_TRUE(Load(T, Tag(Items, 2)));
  ASSERT_EQ(T.APEv2Iterator()->APICCount(), 1);
  const TPMKAPE2ImageField *P = T.APEv2Iterator()->APIC(0);
  EXPECT_EQ(P->PictureType(), 3);
  EXPECT_EQ(P->ImageDescription(), QStringLiteral("front"));
  EXPECT_EQ(P->PictureData(), Jpeg);
  EXPECT_EQ(P->MIME(), QStringLiteral("Image/jpg"));
  // Written back with the binary flag; the tag comes out as it came in.
  EXPECT_EQ(T.SaveToBytes(), Tag(Items, 2));
  // A picture name with flags 0 is a text item.
  ASSERT_TRUE(Load(T, Tag(TextItem("Cover Art (Front)", "plain"), 1)));
  // With flags 0 the same key is read as text, and no picture is made.
  EXPECT_EQ(T.APEv2Iterator()->APICCount(), 0);
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("cover art (front)")), QStringLiteral("plain"));
}

TEST(APEv2Tag, CopyNeededKeys) {
  struct Case {
    const char *Key;
    bool Needed;
  };
  // Title and CatalogNumber are not copied; the gain keys, isbn, M2_Subtracks and a key the table
  // does not know are.
  const Case Cases[] = {{"Title", false},          {"REPLAYGAIN_TRACK_GAIN", true}, {"MP3GAIN_MINMAX", true},
                        {"isbn", true},            {"M2_Subtracks", true},          {"SomethingElse", true},
                        {"CatalogNumber", false}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Key);
    EXPECT_EQ(TPMKAPE2TextField(C.Key, QStringLiteral("v")).IsCopyNeeded(), C.Needed);
  }
}

TEST(APEv2Getter, FallbackKeysAndNumbers) {
  TPMKAPEv2Tag T;
  T.SetContentByKey(QStringLiteral("M2_AlbumArtist"), QStringLiteral("AA"));
  T.SetContentByKey(QStringLiteral("BPM"), QStringLiteral("120.5"));
  // The current disc comes from M2_CD because CD's is 0, while the total 2 still comes from CD.
  T.SetContentByKey(QStringLiteral("CD"), QStringLiteral("0/2"));
  T.SetContentByKey(QStringLiteral("M2_CD"), QStringLiteral("1/3"));
  T.SetContentByKey(QStringLiteral("Year"), QStringLiteral("2005-03-07"));
  // As with the disc, a release type of 0 falls back to M2_ReleaseType.
  T.SetContentByKey(QStringLiteral("ReleaseType"), QStringLiteral("0"));
  T.SetContentByKey(QStringLiteral("M2_ReleaseType"), QStringLiteral("2"));
  // Four characters with a zero byte between a and the line feed; the getter returns a\r\nb.
  T.SetContentByKey(QStringLiteral("M2_Subtracks"), QStringView(u"a\0\nb", 4).toString());
  auto *G = T.PropertyGetter();
  EXPECT_EQ(G->GetAlbumArtist(), QStringLiteral("AA"));
  // The BPM is cut to its whole part.
  EXPECT_EQ(G->GetBPM(), QStringLiteral("120"));
  EXPECT_EQ(G->GetCurrentCD(), 1);
  EXPECT_EQ(G->GetTotalCD(), 2);
  EXPECT_EQ(G->GetRecordingDate().Day, 7);
  EXPECT_EQ(G->GetReleaseType(), 2);
  EXPECT_EQ(G->GetSubtracks(), QStringLiteral("a\r\nb"));
  EXPECT_EQ(G->GetCurrentTrack(), -1);
}

// The audio file object answers from the reader's flag, so the analyser can report the damage.
TEST(APEv2Tag, TheAudioFileReportsABrokenHeader) {
  QTemporaryDir Dir;
  const QByteArray Audio = QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\x55');
  const QByteArray Items = TextItem("Title", "T");
  struct Case {
    const char *Name;
    QByteArray Tail;
    bool Bad;
  };
  const Case Cases[] = {{"sound tag", Tag(Items, 1), false},
                        {"broken header", Tag(Items, 1, true, "APEXXXXX"), true},
                        {"no tag", QByteArray(), false}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Dir.filePath(QStringLiteral("song.mp3"));
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Audio + Audio + C.Tail);
    F.close();
    TPMKAudioFile A;
    ASSERT_TRUE(A.LoadFromFile(File));
    // Only a tag with a wrong header signature sets the flag; a file with no tag does not.
    EXPECT_EQ(A.BadAPETag(), C.Bad);
  }
}

// Items keep their type, flags and bytes when the tag is written again; a changed item becomes
// text and keeps its read-only flag.
TEST(APEv2Tag, ItemsKeepTypeFlagsAndBytes) {
  // A binary item, an item with flags 4, and two text items with value 0; ReleaseType 0 is not
  // written when set, but a read one is kept.
  const QByteArray Kept = TextItem("Blob", QByteArray("\xFF\xFE\x80", 3), 2) + TextItem("Link", "http://x/", 4) +
                          TextItem("Zero", "0") + TextItem("ReleaseType", "0");
  TPMKAPEv2Tag T;
  ASSERT_TRUE(T.LoadFromBytes(Tag(TextItem("Title", "Old", 1) + Kept, 5)));
  EXPECT_EQ(T.SaveToBytes(), Tag(TextItem("Title", "Old", 1) + Kept, 5));
  T.SetContentByKey(QStringLiteral("Title"), QStringLiteral("New"));
  // The changed Title keeps flags 1 and its first place; the other items are written as read.
  EXPECT_EQ(T.SaveToBytes(), Tag(TextItem("Title", "New", 1) + Kept, 5));
}
