/*
 * Tests reading and writing the 128-byte ID3v1 block, and the genre and media name tables used
 * with it. Load wraps the bytes in a QBuffer and asks the tag to find its block from the end of
 * the stream, so test files are filler bytes with a Block at the tail. The cases cover the 1.0 and
 * 1.1 layouts, streams without a tag, genre byte rules, the cutting of fields on write, and what
 * Clear leaves behind.
 */
#include "PMKAudioFileID3v1TagUnit.h"
#include "QtPrinters.h"
#include "genre_class.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// 128 bytes: "TAG", three 30-byte texts, a 4-digit year, the comment area and the genre byte.
QByteArray Block(const QByteArray &ATitle, const QByteArray &AYear, const QByteArray &AComment, quint8 AGenre) {
  // Everything not set stays zero: title at 3, year at 93, comment from 97, genre at 127.
  QByteArray B(128, '\0');
  B.replace(0, 3, "TAG");
  B.replace(3, ATitle.size(), ATitle);
  B.replace(93, AYear.size(), AYear);
  B.replace(97, AComment.size(), AComment);
  B[127] = char(AGenre);
  return B;
}

bool Load(TPMKID3v1Tag &ATag, const QByteArray &AFile) {
  QByteArray Data = AFile;
  QBuffer Buf(&Data);
  Buf.open(QIODevice::ReadOnly);
  // Offset 0 from soEnd: the tag is looked for at the end of the stream.
  return ATag.LoadFromStream(Buf, {}, 0, TSeekOrigin::soEnd);
}

} // namespace

TEST(GenreList, NamesIndexesAndLimits) {
  const TGenreObject &G = TGenreObject::Instance();
  // The table ends at index 147; 148 has no name.
  EXPECT_EQ(G.GetGenre(0), QStringLiteral("Blues"));
  EXPECT_EQ(G.GetGenre(17), QStringLiteral("Rock"));
  EXPECT_EQ(G.GetGenre(40), QStringLiteral("Alt. Rock"));
  EXPECT_EQ(G.GetGenre(147), QStringLiteral("Synthpop"));
  EXPECT_EQ(G.GetGenre(148), QString());
  // Name lookup ignores case; an unknown or empty name gives 255.
  EXPECT_EQ(G.GetIndex(QStringLiteral("rock")), 17);
  EXPECT_EQ(G.GetIndex(QStringLiteral("Rythmic Soul")), 118);
  EXPECT_EQ(G.GetIndex(QStringLiteral("Nope")), 255);
  EXPECT_EQ(G.GetIndex(QString()), 255);
  // The iTunes number is one above the table index, so 18 gives Rock (index 17); 0 and 400 fall to
  // the first and last names.
  EXPECT_EQ(G.GetGenreiTunes(18), QStringLiteral("Rock"));
  EXPECT_EQ(G.GetGenreiTunes(0), QStringLiteral("Blues"));
  EXPECT_EQ(G.GetGenreiTunes(400), QStringLiteral("Synthpop"));
}

TEST(MediaList, CodesAndLongNames) {
  const TMediaObject &M = TMediaObject::Instance();
  EXPECT_EQ(M.GetMedia(0), QStringLiteral("DIG"));
  EXPECT_EQ(M.GetMedia(66), QString());
  // GetIndex ignores case; an unknown code gives -1.
  EXPECT_EQ(M.GetIndex(QStringLiteral("tt/45")), 13);
  EXPECT_EQ(M.GetIndex(QStringLiteral("XX")), -1);
  EXPECT_EQ(M.GetShortMedia(QStringLiteral("Television (PAL)")), QStringLiteral("TV/PAL"));
  // No code starts with "(", so no text finds a long name.
  EXPECT_EQ(M.GetFullMedia(QStringLiteral("CD")), QString());
  EXPECT_EQ(M.GetFullMedia(QStringLiteral("(CD)")), QString());
}

TEST(ID3v1Tag, ReadsVersion10And11) {
  struct Case {
    const char *Name;
    QByteArray Block;
    QString Comment;
    int Track;
    QString Version;
  };
  QByteArray V11 = Block("Song", "1999", "A comment", 17);
  // A zero at byte 125 followed by a track byte at 126 marks version 1.1.
  V11[126] = 7;
  // A comment that fills all 30 bytes leaves no room for a track, so the block reads as 1.0 with
  // track -1.
  QByteArray V10 = Block("Song", "1999", QByteArray(30, 'c'), 17);
  QByteArray NoTrack = Block("Song", "1999", "x", 17);
  // A track byte of 255 reads as no track, yet the layout is still 1.1.
  NoTrack[126] = char(255);
  const Case Cases[] = {
      {"1.1 with track", V11, QStringLiteral("A comment"), 7, QStringLiteral("1.1")},
      {"1.0 full comment", V10, QString(30, QLatin1Char('c')), -1, QStringLiteral("1.0")},
      {"1.1 track 255 is none", NoTrack, QStringLiteral("x"), -1, QStringLiteral("1.1")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKID3v1Tag Tag;
    // The 500 filler bytes before the block give an offset in the stream of 500.
    ASSERT_TRUE(Load(Tag, QByteArray(500, 'a') + C.Block));
    EXPECT_EQ(Tag.OffsetInStream(), 500);
    EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("title")), QStringLiteral("Song"));
    EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("Comment")), C.Comment);
    EXPECT_EQ(Tag.GetContentByKeyAsInteger(QStringLiteral("Track")), C.Track);
    EXPECT_EQ(Tag.GetContentByKeyAsInteger(QStringLiteral("Year")), 1999);
    EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("Genre")), QStringLiteral("Rock"));
    EXPECT_EQ(Tag.GetVersion(), C.Version);
    EXPECT_EQ(Tag.Size(), 128);
  }
}

TEST(ID3v1Tag, NoTagAndShortFiles) {
  // A stream without "TAG", one of only three bytes, and an empty one: each load fails and leaves
  // the tag empty.
  for (const QByteArray &File : {QByteArray(300, 'x'), QByteArray("TAG"), QByteArray()}) {
    TPMKID3v1Tag Tag;
    EXPECT_FALSE(Load(Tag, File));
    EXPECT_FALSE(Tag.Exists());
    EXPECT_EQ(Tag.Size(), 0);
    EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("Title")), QString());
    EXPECT_EQ(Tag.TagList().size(), 0u);
  }
}

TEST(ID3v1Tag, GenreByteRules) {
  TPMKID3v1Tag Tag;
  ASSERT_TRUE(Load(Tag, Block("T", "", "", 255)));
  // Genre byte 255 means no genre field exists.
  EXPECT_FALSE(Tag.GenreField()->Exists());
  ASSERT_TRUE(Load(Tag, Block("T", "", "", 150)));
  EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("Genre")), QString());
  // Index 150 has no name, so the genre reads empty, yet the byte is written back unchanged.
  EXPECT_EQ(quint8(Tag.SaveToBytes()[127]), 150); // an unknown index survives a rewrite
  Tag.SetContentByKey(QStringLiteral("genre"), QStringLiteral("rock"));
  EXPECT_EQ(Tag.GenreField()->GenreIndex(), 17);
  Tag.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("Not a genre"));
  EXPECT_EQ(Tag.GenreField()->GenreIndex(), 255);
}

TEST(ID3v1Tag, WritesCutFieldsAndTrack) {
  TPMKID3v1Tag Tag;
  // The 40-character title is cut to the 30 bytes of its field.
  Tag.SetContentByKey(QStringLiteral("Title"), QString(40, QLatin1Char('t')));
  // The comment is cut to 28 bytes, since byte 125 stays zero and byte 126 holds the track.
  Tag.SetContentByKey(QStringLiteral("Comment"), QString(30, QLatin1Char('c')));
  Tag.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("Techno"));
  // Only the first four digits of 20051 fit the year field, giving "2005".
  Tag.SetContentByKeyAsInteger(QStringLiteral("Year"), 20051);
  Tag.SetContentByKeyAsInteger(QStringLiteral("Track"), 9);
  // Before a tag was read, keys are exact.
  Tag.SetContentByKey(QStringLiteral("artist"), QStringLiteral("ignored"));
  const QByteArray B = Tag.SaveToBytes();
  ASSERT_EQ(B.size(), 128);
  EXPECT_EQ(B.mid(3, 30), QByteArray(30, 't'));
  // The artist area stays zero because the lower-case key was ignored.
  EXPECT_EQ(B.mid(33, 30), QByteArray(30, '\0'));
  EXPECT_EQ(B.mid(93, 4), QByteArray("2005"));
  EXPECT_EQ(B.mid(97, 28), QByteArray(28, 'c'));
  EXPECT_EQ(B[125], '\0');
  EXPECT_EQ(B[126], char(9));
  // Techno is genre index 18.
  EXPECT_EQ(B[127], char(18));

  TPMKID3v1Tag Back;
  ASSERT_TRUE(Load(Back, B));
  EXPECT_EQ(Back.GetContentByKey(QStringLiteral("Title")), QString(30, QLatin1Char('t')));
  EXPECT_EQ(Back.GetContentByKeyAsInteger(QStringLiteral("Track")), 9);
}

TEST(ID3v1Tag, EmptyTagIsEmptyAndClearKeepsTheList) {
  TPMKID3v1Tag Tag;
  EXPECT_TRUE(Tag.TagIsEmpty());
  const QByteArray B = Tag.SaveToBytes();
  EXPECT_EQ(B.mid(3, 124), QByteArray(124, '\0'));
  // A new tag saves as zeros throughout, with genre byte 255 for no genre.
  EXPECT_EQ(quint8(B[127]), 255);
  ASSERT_TRUE(Load(Tag, Block("Song", "2001", "", 3)));
  EXPECT_FALSE(Tag.TagIsEmpty());
  Tag.Clear();
  EXPECT_TRUE(Tag.TagIsEmpty());
  // Clear empties the values but keeps the fields, so the year reads back as "-1".
  EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("Year")), QStringLiteral("-1"));
}
