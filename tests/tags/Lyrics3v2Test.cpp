/*
 * Tests TPMKLyrics3v2Tag writing and reading: SaveToBytes must produce the exact LYRICSBEGIN to
 * LYRICS200 block with its IND field and sizes, and LoadFromStream must find a block that ends a
 * given distance before the end of the stream, here in front of an ID3v1 tag, and decide which
 * damaged trailers still count as a tag.
 */
#include "PMKAudioFileLyrics3v2TagUnit.h"
#include "QtPrinters.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

bool Load(TPMKLyrics3v2Tag &ATag, const QByteArray &AFile, qint64 AFromEnd = 0) {
  QByteArray Data = AFile;
  QBuffer Buf(&Data);
  Buf.open(QIODevice::ReadOnly);
  // The position is counted from the stream's end, so an AFromEnd of 128 steps over a 128-byte
  // ID3v1 tag.
  return ATag.LoadFromStream(Buf, {}, AFromEnd, TSeekOrigin::soEnd);
}

} // namespace

TEST(Lyrics3v2Tag, WritesIndicationsAndSizes) {
  struct Case {
    const char *Name;
    QString Lyrics;
    QByteArray Expected;
  };
  const Case Cases[] = {
      {"plain lyrics", QStringLiteral("Hello"), "LYRICSBEGININD00003100LYR00005Hello000035LYRICS200"},
      {"time stamps", QStringLiteral("x\n[00:12]y"), "LYRICSBEGININD00003110LYR00010x\n[00:12]y000040LYRICS200"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKLyrics3v2Tag T;
    T.SetContentByKey(QStringLiteral("LYR"), C.Lyrics);
    EXPECT_EQ(T.SaveToBytes(), C.Expected);
  }
}

TEST(Lyrics3v2Tag, ImageLines) {
  TPMKLyrics3v2Tag T;
  auto Image = std::make_unique<TPMKLyrics3v2ImageField>();
  Image->AddItem({"cover.jpg", "Front", "[00:00]"});
  Image->AddItem({"back.jpg", "", ""});
  Image->AddItem({"", "dropped", ""});
  Image->AddItem({"late.jpg", "Late", "[01:30]"});
  T.Fields().push_back(std::move(Image));
  // Items are joined by CRLF and their parts by ||; the item without a filename is dropped, the
  // empty and the [00:00] time stamps are left out, and the IMG size 53 plus 11 + 11 + 8 gives the
  // trailer's 83.
  EXPECT_EQ(T.SaveToBytes(), QByteArray("LYRICSBEGININD00003000IMG00053cover.jpg||Front\r\nback.jpg||\r\nlate.jpg||Late||[01:30]"
                                        "000083LYRICS200"));
  // Setting IMG on a tag without an image field makes a text field of the same bytes.
  TPMKLyrics3v2Tag Text;
  Text.SetContentByKey(QStringLiteral("IMG"), QStringLiteral("a.jpg||b"));
  EXPECT_EQ(Text.SaveToBytes(), QByteArray("LYRICSBEGININD00003000IMG00008a.jpg||b000038LYRICS200"));
}

TEST(Lyrics3v2Tag, LongLyricsAreCut) {
  TPMKLyrics3v2Tag T;
  T.SetContentByKey(QStringLiteral("LYR"), QString(100500, QLatin1Char('l')));
  const QByteArray B = T.SaveToBytes();
  EXPECT_EQ(B.mid(22, 8), QByteArray("LYR99999"));
  // 11 for LYRICSBEGIN, 11 for the IND field, 8 for LYR and its five-digit size, the 99999 bytes
  // that size can express, and 15 for the six-digit size plus LYRICS200.
  EXPECT_EQ(B.size(), 11 + 11 + 8 + 99999 + 15);
  // A multi-byte character is never split.
  T.SetContentByKey(QStringLiteral("LYR"), QString(99998, QLatin1Char('l')) + QStringLiteral("é"));
  // é takes two bytes in UTF-8, so the text needs 100000 bytes; a cut at 99999 would split é, so
  // it is cut to 99998.
  EXPECT_EQ(T.SaveToBytes().mid(22, 8), QByteArray("LYR99998"));
}

TEST(Lyrics3v2Tag, ReadsInFrontOfID3v1) {
  TPMKLyrics3v2Tag W;
  W.SetContentByKey(QStringLiteral("ETT"), QStringLiteral("Title é"));
  W.SetContentByKey(QStringLiteral("LYR"), QStringLiteral("la la"));
  auto Image = std::make_unique<TPMKLyrics3v2ImageField>();
  Image->SetContent(QStringLiteral("a.jpg||A||[01:00]\r\nb.jpg"));
  W.Fields().push_back(std::move(Image));
  W.Fields().push_back(std::make_unique<TPMKLyrics3v2TextField>("XYZ", QStringLiteral("skipped")));
  const QByteArray Block = W.SaveToBytes();
  // ID3v1 text that looks like a field must not be read as one.
  QByteArray ID3v1 = QByteArray("TAGINF00003abc");
  ID3v1.append(128 - ID3v1.size(), '\0');

  TPMKLyrics3v2Tag T;
  ASSERT_TRUE(Load(T, QByteArray(50, 'a') + Block + ID3v1, 128));
  EXPECT_EQ(T.OffsetInStream(), 50);
  EXPECT_EQ(T.Size(), Block.size());
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("ett")), QStringLiteral("Title é"));
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("LYR")), QStringLiteral("la la"));
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("INF")), QString());
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("IMG")), QString());
  ASSERT_EQ(T.TagList().size(), 4u); // IND, ETT, LYR, IMG; XYZ is not kept
  const auto *Img = dynamic_cast<const TPMKLyrics3v2ImageField *>(T.TagList()[3].get());
  ASSERT_NE(Img, nullptr);
  ASSERT_EQ(Img->Count(), 2);
  EXPECT_EQ(Img->Item(0).TimeStamp, QByteArray("[01:00]"));
  EXPECT_EQ(Img->Item(1).Filename, QByteArray("b.jpg"));
  const QByteArray Again = T.SaveToBytes();
  EXPECT_FALSE(Again.contains("XYZ"));
  // The XYZ field in Block took 3 + 5 + 7 = 15 bytes; reading does not keep it, so the rewrite is
  // 15 bytes shorter.
  EXPECT_EQ(Again.size(), Block.size() - 15);
}

TEST(Lyrics3v2Tag, DamagedTrailers) {
  struct Case {
    const char *Name;
    QByteArray File;
    bool Exists;
  };
  const Case Cases[] = {
      {"no marker", QByteArray(100, 'x'), false},
      {"too short", QByteArray("LYRICS200"), false},
      {"size past the start", QByteArray("LYRICSBEGIN") + "999999LYRICS200", false},
      {"size not a number", QByteArray("LYRICSBEGINLYR00001a") + "00x020LYRICS200", true},
      {"field size past the tag", QByteArray("LYRICSBEGINLYR99999ab") + "000021LYRICS200", true},
      {"size not leading to the start marker", QByteArray(200, '\x55') + "000100LYRICS200", false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKLyrics3v2Tag T;
    EXPECT_EQ(Load(T, C.File), C.Exists);
    EXPECT_EQ(T.Exists(), C.Exists);
  }
  TPMKLyrics3v2Tag T;
  ASSERT_TRUE(Load(T, QByteArray("LYRICSBEGINLYR00001a") + "00x020LYRICS200"));
  // With a trailer size that is not a number the tag still counts as existing, but with size 0 and
  // no fields.
  EXPECT_EQ(T.Size(), 0);
  EXPECT_TRUE(T.TagList().empty());
  ASSERT_TRUE(Load(T, QByteArray("LYRICSBEGINLYR99999ab") + "000021LYRICS200"));
  // The LYR field claims 99999 bytes, but only ab remains before the trailer of this 11 + 10 =
  // 21-byte tag, so its content is cut to those two bytes.
  EXPECT_EQ(T.GetContentByKey(QStringLiteral("LYR")), QStringLiteral("ab"));
}
