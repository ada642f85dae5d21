/*
 * Tests how TPMKAudioFileID3v2TagClass serializes its frames through SaveToBytes: the exact bytes
 * of a small tag, empty tags, padding, the version and text encoding chosen by the save modes, and
 * which frames are dropped. Most tests read the written bytes back with the Load helper and
 * compare frames, so reader and writer are checked together.
 */
#include "ID3v2TestBytes.h"
#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ID3v2Bytes;

namespace {
void AddText(TPMKAudioFileID3v2TagClass &ATag, const char *AKey, const QString &AText) {
  ATag.AddTagItem(std::make_unique<TPMKID3v2TextField>(AKey, AText));
}

// The fill byte makes each picture's data distinct, so a round trip can tell which picture ended
// up where.
std::unique_ptr<TPMKID3v2AttachedPictureField> Picture(int AType, const QString &ADescription, char AFill) {
  auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
  P->SetMIMEType("image/png");
  P->SetPictureType(quint8(AType));
  P->SetDescription(ADescription);
  P->SetData(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, AFill));
  return P;
}
} // namespace

TEST(ID3v2Write, ExactBytesOfASmallTag) {
  TPMKAudioFileID3v2TagClass T;
  AddText(T, "TIT2", QStringLiteral("Song"));
  T.AddTagItem(std::make_unique<TPMKID3v2CommentField>(QByteArray(), QString(), QStringLiteral("c")));
  // TIT2 body 5 is the encoding byte plus Song; COMM body 6 is the encoding byte, ENG written for
  // the empty language, the empty description's terminator and c; the header size 0x1F = 31 = 15 +
  // 16 covers both frames with their 10-byte headers.
  const QByteArray Expected = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x1F", 10) +
                              QByteArray("TIT2\x00\x00\x00\x05\x00\x00\x00Song", 15) +
                              QByteArray("COMM\x00\x00\x00\x06\x00\x00\x00" "ENG\x00" "c", 16);
  EXPECT_EQ(T.SaveToBytes(), Expected);
}

TEST(ID3v2Write, EmptyTagWritesNothing) {
  TPMKAudioFileID3v2TagClass T;
  EXPECT_TRUE(T.SaveToBytes().isEmpty());
  // Frames without content: no header that claims the room they would have taken.
  AddText(T, "TIT2", QString());
  AddText(T, "TPE1", QString());
  EXPECT_TRUE(T.SaveToBytes().isEmpty());
  EXPECT_TRUE(T.EmptyTagWritten());
  // With one frame that holds something, the header claims exactly what follows it.
  AddText(T, "TALB", QStringLiteral("A"));
  const QByteArray B = T.SaveToBytes();
  // Bytes 6 to 9 are the header's synchsafe size, which must equal everything after the 10-byte
  // header.
  EXPECT_EQ(qint64(TID3v2TagHelper::DecodeSynchsafe(QByteArrayView(B).sliced(6, 4))), B.size() - 10);
  EXPECT_FALSE(T.EmptyTagWritten());
}

TEST(ID3v2Write, Padding) {
  // The cases show that padding sets the body size instead of adding to it: 290 bytes of frames
  // are filled up to a 1024-byte body (1034 with the header), while padding 0 leaves the body at
  // 290.
  for (const auto &[Padding, Size, SizeValue] : {std::tuple{1024u, 1034, 1024}, std::tuple{0u, 300, 290}}) {
    SCOPED_TRACE(Padding);
    TPMKAudioFileID3v2TagClass T;
    AddText(T, "TIT2", QString(279, QLatin1Char('x'))); // 10 + 10 + 1 + 279 = 300
    T.SetPaddingSize(Padding);
    const QByteArray B = T.SaveToBytes();
    EXPECT_EQ(B.size(), Size);
    EXPECT_EQ(TID3v2TagHelper::DecodeSynchsafe(QByteArrayView(B).sliced(6, 4)), quint32(SizeValue));
  }
}

TEST(ID3v2Write, VersionFollowsTheSaveMode) {
  // 200 characters plus the encoding byte make a 201-byte body, above 127, so its synchsafe form
  // (00 00 01 49) differs from the big-endian one (00 00 00 C9).
  const QByteArray Source = Tag(4, Frame("TIT2", Latin1Text("") + QByteArray(200, 'a'), true));
  TPMKAudioFileID3v2TagClass T;
  ASSERT_TRUE(Load(T, Source));
  const QByteArray V23 = T.SaveToBytes();
  EXPECT_EQ(V23[3], '\x03');
  // Bytes 14 to 17 are the first frame's size, after the 10-byte tag header and the 4-byte ID; the
  // default save writes v2.3 whatever version was loaded.
  EXPECT_EQ(V23.mid(14, 4), BigEndian(201));
  T.SetID3v2TagModes({TID3v2TagMode::tmSaveID3v24});
  const QByteArray V24 = T.SaveToBytes();
  EXPECT_EQ(V24[3], '\x04');
  EXPECT_EQ(V24.mid(14, 4), Synchsafe(201));
}

TEST(ID3v2Write, EncodingOfWrittenText) {
  struct TCase {
    const char *Name;
    TID3v2TagModes Modes;
    QString Text;
    char Encoding;
  };
  // Café fits in 8-bit text and gets encoding 0; tmSaveUnicode forces encoding 1 even for plain
  // ASCII, and the two CJK characters have no 8-bit form, so they get 1 without the mode.
  const TCase Cases[] = {
      {"8-bit", {}, QStringLiteral("Caf\u00E9"), '\x00'},
      {"unicode mode", {TID3v2TagMode::tmSaveUnicode}, QStringLiteral("Cafe"), '\x01'},
      {"text without 8-bit form", {}, QStringLiteral("\u65E5\u672C"), '\x01'},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileID3v2TagClass T;
    T.SetID3v2TagModes(C.Modes);
    AddText(T, "TIT2", C.Text);
    T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("d"), C.Text));
    T.AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", QStringLiteral("d"), C.Text));
    T.AddTagItem(Picture(3, QStringLiteral("cover"), 'p'));
    const QByteArray B = T.SaveToBytes();
    TPMKAudioFileID3v2TagClass Back;
    ASSERT_TRUE(Load(Back, B));
    TID3v2TagIterator *It = Back.ID3v2Iterator();
    EXPECT_EQ(Back.TextFrame("TIT2")->TextEncoding(), C.Encoding);
    EXPECT_EQ(Text(Back, "TIT2"), C.Text);
    EXPECT_EQ(It->TXXX(0)->Content(), C.Text);
    EXPECT_EQ(It->COMM(0)->Content(), C.Text);
    if (C.Encoding == '\x01') {
      // A UTF-16 text body is 3 bytes (encoding and byte order mark) plus 2 per character, e.g. 11
      // for Cafe, and two zero flag bytes stand between the size and 01 FF FE.
      EXPECT_TRUE(B.contains(QByteArray(QByteArray("TIT2") + BigEndian(quint32(3 + 2 * C.Text.size())) +
                                        QByteArray("\x00\x00\x01\xFF\xFE", 5))));
    }
    // Picture descriptions stay 8-bit.
    EXPECT_EQ(It->APIC(0)->TextEncoding(), 0);
  }
}

TEST(ID3v2Write, RoundTripKeepsEveryFrame) {
  QByteArray Source;
  {
    TPMKAudioFileID3v2TagClass T;
    AddText(T, "TIT2", QStringLiteral("T\u00EFtle"));
    AddText(T, "TPE1", QStringLiteral("\u0410\u0411"));
    AddText(T, "TRCK", QStringLiteral("3/12"));
    AddText(T, "TDRC", QStringLiteral("2004"));
    T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("ReleaseType"), QStringLiteral("2")));
    T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("WXXX", QStringLiteral("home"), QStringLiteral("http://h")));
    T.AddTagItem(std::make_unique<TPMKID3v2CommentField>("deu", QStringLiteral("note"), QStringLiteral("text")));
    auto Lyrics = std::make_unique<TPMKID3v2USLTField>("USLT");
    Lyrics->SetContent(QStringLiteral("a\r\nb"));
    T.AddTagItem(std::move(Lyrics));
    T.AddTagItem(std::make_unique<TPMKID3v2POPMField>("Default", 153));
    T.SetPCNT(7);
    auto Url = std::make_unique<TPMKID3v2WebField>("WOAR");
    Url->SetURL("http://artist");
    T.AddTagItem(std::move(Url));
    auto Raw = std::make_unique<TPMKID3v2UndefinedField>("PRIV");
    Raw->SetData(QByteArray("own\x00\x01\x02", 6));
    T.AddTagItem(std::move(Raw));
    auto Ufid = std::make_unique<TPMKID3v2UFIDField>("UFID");
    Ufid->SetOwnerID(QStringLiteral("http://mb"));
    Ufid->SetContent(QStringLiteral("id-1"));
    T.AddTagItem(std::move(Ufid));
    T.AddTagItem(Picture(0, QStringLiteral("other"), 'o'));
    T.AddTagItem(Picture(3, QStringLiteral("front"), 'f'));
    Source = T.SaveToBytes();
  }
  for (const bool V24 : {false, true}) {
    SCOPED_TRACE(V24);
    TPMKAudioFileID3v2TagClass A;
    ASSERT_TRUE(Load(A, Source));
    A.SetID3v2TagModes(V24 ? TID3v2TagModes{TID3v2TagMode::tmSaveID3v24} : TID3v2TagModes{TID3v2TagMode::tmCompatible});
    const QByteArray Again = A.SaveToBytes();
    TPMKAudioFileID3v2TagClass B;
    ASSERT_TRUE(Load(B, Again));
    // Writing changes the frames in memory (v2.3 names), so compare with a fresh read.
    ASSERT_TRUE(Load(A, Source));
    ASSERT_EQ(A.TagList().size(), B.TagList().size());
    for (size_t I = 0; I < A.TagList().size(); ++I) {
      EXPECT_EQ(A.TagList()[I]->Key(), B.TagList()[I]->Key());
      EXPECT_EQ(A.TagList()[I]->ToString(), B.TagList()[I]->ToString());
    }
    TID3v2TagIterator *It = B.ID3v2Iterator();
    EXPECT_EQ(Text(B, "TIT2"), QStringLiteral("T\u00EFtle"));
    EXPECT_EQ(Text(B, "TPE1"), QStringLiteral("\u0410\u0411"));
    EXPECT_EQ(Text(B, "TDRC"), QStringLiteral("2004"));
    ASSERT_EQ(It->APICCount(), 2);
    // The front cover is written first.
    EXPECT_EQ(It->APIC(0)->PictureType(), 3);
    // The other picture, added first, is now second and is identified by its o fill.
    EXPECT_EQ(It->APIC(1)->Data(), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'o'));
    EXPECT_EQ(It->COMM(0)->Language(), QByteArray("deu"));
    EXPECT_EQ(It->USLT(0)->Content(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(It->POPM(0)->Rating(), 153);
    EXPECT_EQ(B.PCNTValue(), 7u);
    EXPECT_EQ(It->PRIVCount(), 1);
    EXPECT_EQ(It->FindUFIDFrame(QStringLiteral("http://mb"))->Content(), QStringLiteral("id-1"));
    // The description was saved as home, so the lookup by HOME is expected to match regardless of
    // case.
    EXPECT_EQ(It->FindWXXXFrame(QStringLiteral("HOME"))->Content(), QStringLiteral("http://h"));
  }
}

TEST(ID3v2Write, FramesThatDoNotExistAreLeftOut) {
  TPMKAudioFileID3v2TagClass T;
  T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("ReleaseType"), QStringLiteral("0")));
  T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("#Morvat2 AlbumID"), QStringLiteral("5")));
  AddText(T, "TBPM", QStringLiteral("000"));
  AddText(T, "TIT2", QStringLiteral("kept"));
  auto P = Picture(3, QString(), 'p');
  P->SetData(QByteArray(64, 'x'));
  T.AddTagItem(std::move(P));
  const QByteArray B = T.SaveToBytes();
  // Neither TXXX frame (ReleaseType 0, AlbumID 5), nor the BPM 000, nor the picture of 64 x bytes
  // with an empty description may appear; only TIT2 is written.
  EXPECT_FALSE(B.contains("TXXX"));
  EXPECT_FALSE(B.contains("TBPM"));
  EXPECT_FALSE(B.contains("APIC"));
  EXPECT_TRUE(B.contains("TIT2"));

  TPMKAudioFileID3v2TagClass Eight;
  Eight.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("ReleaseType"), QStringLiteral("8")));
  EXPECT_TRUE(Eight.SaveToBytes().contains("ReleaseType"));
}

TEST(ID3v2Write, PlayCounterIsBigEndian) {
  TPMKAudioFileID3v2TagClass T;
  T.SetPCNT(-1);
  // SetPCNT(-1) adds one to the current count: 0 becomes 1 here and 1 becomes 2 below.
  EXPECT_EQ(T.PCNTValue(), 1u);
  // The body is the count as four big-endian bytes, with frame size 4 and zero flag bytes.
  EXPECT_TRUE(T.SaveToBytes().contains(QByteArray("PCNT\x00\x00\x00\x04\x00\x00\x00\x00\x00\x01", 14)));
  T.SetPCNT(-1);
  EXPECT_EQ(T.PCNTValue(), 2u);
}

TEST(ID3v2Write, PCDJBPM) {
  TPMKAudioFileID3v2TagClass T;
  T.SetID3v2TagModes({TID3v2TagMode::tmSavePCDJBPM});
  AddText(T, "TBPM", QStringLiteral("120"));
  // With tmSavePCDJBPM the BPM 120 is written as 12000, a hundred times the value, after a zero
  // encoding byte.
  EXPECT_TRUE(T.SaveToBytes().contains(QByteArray("\x00" "12000", 6)));
}
