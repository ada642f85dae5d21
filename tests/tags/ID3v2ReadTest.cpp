/*
 * Exercises the ID3v2 reader on tags built byte by byte. It covers header validation and size,
 * frame sizes per major version, text encodings, BPM clean-up, comment and user-text layouts, and
 * repairs of damaged frame sequences. It also covers footers, version 2.2 and 2.3 frames mapped to
 * their 2.4 names, unsynchronisation, pictures, other frame kinds, fast decoding and extended
 * headers. Most tests go through Load from ID3v2TestBytes. The header, NORM and damage tests feed
 * a QBuffer straight to LoadFromStream so they can pass bytes that no helper builds.
 */
#include "ID3v2TestBytes.h"
#include "PMKAudioFileID3v2TagHelperUnit.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ID3v2Bytes;

TEST(ID3v2Header, SizesAndValidity) {
  TPMKAudioFileID3v2TagClass Good;
  const QByteArray T = Tag(3, Frame("TIT2", Latin1Text("Song")));
  ASSERT_TRUE(Load(Good, T));
  // Size equals every byte Tag built, header included.
  EXPECT_EQ(Good.Size(), T.size());
  EXPECT_EQ(Good.Version(), QStringLiteral("3.0"));

  struct TCase {
    const char *Name;
    QByteArray Bytes;
  };
  // Each header must fail to load: wrong signature, versions 5 and 1, a size of 0, a synchsafe
  // size of 16383 (0x7F 0x7F) that runs past the 10 bytes given, or fewer than 10 bytes.
  const TCase Invalid[] = {
      {"no signature", QByteArray("ID4\x03\x00\x00\x00\x00\x00\x10", 10)},
      {"version 5", QByteArray("ID3\x05\x00\x00\x00\x00\x00\x10", 10)},
      {"version 1", QByteArray("ID3\x01\x00\x00\x00\x00\x00\x10", 10)},
      {"size 0", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10)},
      {"size past the end", QByteArray("ID3\x03\x00\x00\x00\x00\x7F\x7F", 10)},
      {"short header", QByteArray("ID3\x03\x00", 5)},
  };
  for (const TCase &C : Invalid) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileID3v2TagClass Bad;
    QByteArray Data = C.Bytes;
    QBuffer B(&Data);
    B.open(QIODevice::ReadOnly);
    EXPECT_FALSE(Bad.LoadFromStream(B, QString(), 0, TSeekOrigin::soBeginning));
    // A failed load also leaves Exists() false and Size() 0.
    EXPECT_FALSE(Bad.Exists());
    EXPECT_EQ(Bad.Size(), 0);
  }
}

TEST(ID3v2Read, FrameSizesFollowTheMajorVersion) {
  // 0x0101 read synchsafe is 129; read plain it is 257.
  const QByteArray Body = Latin1Text("x") + QByteArray(127, 'y');
  // Four identifier bytes, size bytes 0x00000101 and two zero flag bytes, then the 129-byte body.
  const QByteArray F = QByteArray("TIT2") + QByteArray("\x00\x00\x01\x01\x00\x00", 6) + Body;
  TPMKAudioFileID3v2TagClass V24;
  // In version 2.4 the size covers exactly the body: the encoding byte, 'x' and 127 'y', giving
  // 128 characters. The tag is also marked tmTrueID3v24.
  ASSERT_TRUE(Load(V24, Tag(4, F + QByteArray(200, '\0'))));
  EXPECT_EQ(Text(V24, "TIT2").size(), 128);
  EXPECT_TRUE(V24.ID3v2TagModes().Contains(TID3v2TagMode::tmTrueID3v24));
  TPMKAudioFileID3v2TagClass V23;
  ASSERT_TRUE(Load(V23, Tag(3, F + QByteArray(200, '\0'))));
  EXPECT_FALSE(V23.ID3v2TagModes().Contains(TID3v2TagMode::tmTrueID3v24));
  // The plain size reads 257 bytes: the text swallows the zeros behind it, which are dropped.
  EXPECT_EQ(Text(V23, "TIT2").size(), 128);
  // The frame keeps the 257 it read, not the length of its trimmed text.
  EXPECT_EQ(V23.TextFrame("TIT2")->FrameSize(), 257);
}

TEST(ID3v2Read, TextEncodings) {
  struct TCase {
    const char *Name;
    QByteArray Body;
    QString Expected;
  };
  const QString Cyrillic = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
  // Each case is one TALB body: an encoding byte, then the text. In the Latin case, byte 0x80 is
  // expected as the euro sign, as Windows-1252 reads it. Encoding 1 picks its byte order from the
  // FF FE or FE FF mark; without a mark it reads little-endian and drops an odd last byte.
  // Encoding 2 is big-endian. An unknown encoding gives empty text, and Latin text is trimmed with
  // its inner zeros removed.
  const TCase Cases[] = {
      {"latin", Latin1Text("Caf\xE9 \x80"), QStringLiteral("Caf\u00E9 \u20AC")},
      {"utf-16 le", Utf16Text(Cyrillic), Cyrillic},
      {"utf-16 be with mark", QByteArray("\x01\xFE\xFF\x00\x41\x04\x1F", 7), QStringLiteral("A\u041F")},
      {"utf-16 be without mark", QByteArray("\x02\x04\x1F\x00\x42", 5), QStringLiteral("\u041FB")},
      {"utf-8", QByteArray("\x03") + Cyrillic.toUtf8(), Cyrillic},
      {"trimmed and zeros gone", QByteArray("\x00  a\x00" "b  \x00", 10), QStringLiteral("ab")},
      {"unknown encoding", QByteArray("\x07" "abc", 4), QString()},
      {"utf-16 without mark", QByteArray("\x01\x41\x00\x42\x00\xFB", 6), QStringLiteral("AB")},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileID3v2TagClass T;
    // The TIT2 frame after each TALB shows that reading goes on correctly after every encoding.
    ASSERT_TRUE(Load(T, Tag(3, Frame("TALB", C.Body) + Frame("TIT2", Latin1Text("end")))));
    EXPECT_EQ(Text(T, "TALB"), C.Expected);
    EXPECT_EQ(Text(T, "TIT2"), QStringLiteral("end"));
  }
}

TEST(ID3v2Read, BPMNormalisation) {
  const std::tuple<const char *, const char *, bool> Cases[] = {
      {"12000", "120", true}, {"120.5", "120", true}, {"abc", "000", false}, {"98", "98", true}};
  for (const auto &[In, Out, Exists] : Cases) {
    SCOPED_TRACE(In);
    TPMKAudioFileID3v2TagClass T;
    ASSERT_TRUE(Load(T, Tag(3, Frame("TBPM", Latin1Text(In)))));
    EXPECT_EQ(Text(T, "TBPM"), QString::fromLatin1(Out));
    EXPECT_EQ(T.TextFrame("TBPM")->GetExists(), Exists);
  }
}

TEST(ID3v2Read, CommentLayouts) {
  TPMKAudioFileID3v2TagClass T;
  // Encoding 0, language 'eng', then description and text split at a zero byte.
  const QByteArray Standard = QByteArray("\x00" "eng", 4) + "desc" + QByteArray(1, '\0') + "the text";
  // A zero stands where the language should start. The language then reads as empty, and 'only
  // text' is still the content.
  const QByteArray NoLanguage = QByteArray("\x00\x00", 2) + "only text" + QByteArray(1, '\0');
  // UTF-16 with marks: language 'XXX', description 'd', a two-byte terminator, then the text 'tx'
  // with its own mark.
  QByteArray Unicode("\x01XXX\xFF\xFE", 6);
  Unicode += QByteArray("d\0\0\0\xFF\xFE" "t\0x\0", 10);
  ASSERT_TRUE(Load(T, Tag(3, Frame("COMM", Standard) + Frame("COMM", NoLanguage) + Frame("COMM", Unicode))));
  TID3v2TagIterator *It = T.ID3v2Iterator();
  ASSERT_EQ(It->COMMCount(), 3);
  EXPECT_EQ(It->COMM(0)->Language(), QByteArray("eng"));
  EXPECT_EQ(It->COMM(0)->Description(), QStringLiteral("desc"));
  EXPECT_EQ(It->COMM(0)->Content(), QStringLiteral("the text"));
  EXPECT_EQ(It->COMM(1)->Language(), QByteArray());
  EXPECT_EQ(It->COMM(1)->Content(), QStringLiteral("only text"));
  EXPECT_EQ(It->COMM(2)->Description(), QStringLiteral("d"));
  EXPECT_EQ(It->COMM(2)->Content(), QStringLiteral("tx"));
  // The description lookup ignores letter case.
  EXPECT_EQ(It->FindCOMMFrame(QStringLiteral("DESC")), It->COMM(0));
}

TEST(ID3v2Read, UserTextAndRenames) {
  TPMKAudioFileID3v2TagClass T;
  const QByteArray Frames = Frame("TXXX", QByteArray("\x00" "AlbumArtist\x00" "Various", 20)) +
                            Frame("TXXX", QByteArray("\x00#Morvat2 Rating\x00" "4", 18)) +
                            Frame("TXXX", QByteArray("\x00MOOD\x00" "calm", 10)) +
                            Frame("WXXX", QByteArray("\x00home\x00http://x", 14));
  ASSERT_TRUE(Load(T, Tag(3, Frames)));
  TID3v2TagIterator *It = T.ID3v2Iterator();
  // The TXXX lookup ignores letter case.
  EXPECT_EQ(It->FindTXXXFrame(QStringLiteral("albumartist"))->Content(), QStringLiteral("Various"));
  // '#Morvat2 Rating' with value 4 is renamed to '#Morvat Rating', and its value becomes 204.
  EXPECT_EQ(It->FindTXXXFrame(QStringLiteral("#Morvat Rating"))->Content(), QStringLiteral("204"));
  EXPECT_EQ(It->FindTXXXFrame(QStringLiteral("MOOD")), nullptr);
  // A MOOD user text is moved into the TMOO text frame.
  EXPECT_EQ(Text(T, "TMOO"), QStringLiteral("calm"));
  ASSERT_EQ(It->WXXXCount(), 1);
  EXPECT_EQ(It->WXXX(0)->Content(), QStringLiteral("http://x"));
  // The library rating became a popularimeter.
  ASSERT_EQ(It->POPMCount(), 1);
  EXPECT_EQ(It->POPM(0)->Rating(), 204);
}

TEST(ID3v2Read, LoopRepairs) {
  struct TCase {
    const char *Name;
    QByteArray Frames;
    QString Title;
    QString Album;
  };
  const QByteArray Tit2 = Frame("TIT2", Latin1Text("Title"));
  const QByteArray Talb = Frame("TALB", Latin1Text("Album"));
  // A frame that claims one byte more than it has, so the next identifier lost its first letter.
  QByteArray LongFrame = Frame("TALB", Latin1Text("Album"));
  // Byte 7 is the last of the four size bytes in the frame header.
  LongFrame[7] = char(LongFrame[7] + 1);
  const QByteArray Pic = Frame("APIC", QByteArray("\x00image/png\x00\x03\x00", 13) + QByteArray(100, 'p'));
  // Expected results per case: garbage between frames is passed over; a run of zeros ends the
  // frames, so a TALB behind it is lost; a frame whose claimed data is the next frame, or that has
  // no size, is dropped and the next frame is read; a size past the tag ends reading after TIT2.
  const TCase Cases[] = {
      {"garbage between frames", Tit2 + "\x01\x02garbage" + Talb, QStringLiteral("Title"), QStringLiteral("Album")},
      {"padding stops", Tit2 + QByteArray(30, '\0') + Talb, QStringLiteral("Title"), QStringLiteral("<none>")},
      {"comment of size 2", Frame("COMM", QByteArray("\x00\x00", 2)) + Tit2, QStringLiteral("Title"), QStringLiteral("<none>")},
      {"frame data is the next frame", QByteArray("TPE1\x00\x00\x00\x05\x00\x00", 10) + Talb, QStringLiteral("<none>"),
       QStringLiteral("Album")},
      {"frame without size", QByteArray("TPE1") + Talb, QStringLiteral("<none>"), QStringLiteral("Album")},
      {"one byte too long before a picture", LongFrame + Pic + Tit2, QStringLiteral("Title"),
       QStringLiteral("Album")},
      {"size past the tag", Tit2 + QByteArray("TALB\x00\x00\x10\x00\x00\x00", 10) + "x", QStringLiteral("Title"),
       QStringLiteral("<none>")},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileID3v2TagClass T;
    ASSERT_TRUE(Load(T, Tag(3, C.Frames, 0, 16)));
    EXPECT_EQ(Text(T, "TIT2"), C.Title);
    const QString Album = Text(T, "TALB");
    // A repair may leave extra bytes on the album text, so only its first five characters are
    // compared. An expectation starting with '<' stands for an absent frame and is compared whole.
    EXPECT_EQ(Album.startsWith(QLatin1Char('<')) ? Album : Album.left(5), C.Album);
  }
  TPMKAudioFileID3v2TagClass WithPic;
  // Loaded again with the default Tag arguments, the picture behind the over-long frame must still
  // be kept.
  ASSERT_TRUE(Load(WithPic, Tag(3, LongFrame + Pic + Tit2)));
  EXPECT_EQ(WithPic.ID3v2Iterator()->APICCount(), 1);
}

// A NORM frame is passed over by its fixed length and a "COM " frame behind it is a comment:
// reading goes on after it, and the tag keeps the size its header gives.
TEST(ID3v2Read, NormFrameFollowedByAnOldStyleComment) {
  // Encoding 0, language 'eng', an empty description, then the text.
  const QByteArray Comment = QByteArray("\0eng\0the comment", 16);
  // NORM has a plain 4-byte size of 86, two flag bytes and 86 bytes of 0x11. The 'COM ' frame is
  // built the same way around the comment.
  const QByteArray Frames = Frame("TIT2", Latin1Text("Title")) + QByteArray("NORM") + BigEndian(86) +
                            QByteArray(2, '\0') + QByteArray(86, '\x11') + QByteArray("COM ") +
                            BigEndian(quint32(Comment.size())) + QByteArray(2, '\0') + Comment +
                            Frame("TALB", Latin1Text("Album"));
  const QByteArray Bytes = Tag(3, Frames, 0, 40);
  // Either filler bytes or audio bytes follow the tag, and both must give the same result.
  for (const QByteArray &After : {QByteArray(64, '\x55'), QByteArray(QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(60, '\0'))}) {
    QByteArray Data = Bytes + After;
    QBuffer B(&Data);
    B.open(QIODevice::ReadOnly);
    TPMKAudioFileID3v2TagClass T;
    ASSERT_TRUE(T.LoadFromStream(B, QString(), 0, TSeekOrigin::soBeginning));
    // The size comes from the header, not from where reading stopped.
    EXPECT_EQ(T.Size(), Bytes.size());
    const TPMKID3v2CommentField *C = T.ID3v2Iterator()->FindCOMMFrame(QString());
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->Content(), QStringLiteral("the comment"));
    EXPECT_EQ(Text(T, "TALB"), QStringLiteral("Album"));
  }
  // With the size too large, the tag ends where the zeros behind the last frame meet the audio.
  QByteArray Long = Tag(3, Frames, 0, 40) + QByteArray(8, '\0') + QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(400, '\x55');
  // The new header size claims 20 bytes more than the frames and the 40 bytes of padding, while
  // only 8 zeros come before the audio.
  const QByteArray Size = Synchsafe(quint32(Frames.size() + 40 + 20));
  // Bytes 6 to 9 are the header's synchsafe size.
  Long.replace(6, 4, Size);
  QBuffer B(&Long);
  B.open(QIODevice::ReadOnly);
  TPMKAudioFileID3v2TagClass T;
  ASSERT_TRUE(T.LoadFromStream(B, QString(), 0, TSeekOrigin::soBeginning));
  // The tag ends at the audio: the original tag length plus the 8 zeros.
  EXPECT_EQ(T.Size(), Bytes.size() + 8);
}

// A v2.4 footer is part of the tag when the header announces it and it is there.
TEST(ID3v2Read, FooterBelongsToTheTag) {
  struct TCase {
    const char *Name;
    int Major;
    quint8 Flags;
    bool FooterBytes;
    int Extra;
  };
  // Only a version 2.4 header with flag 0x10 and a real footer adds the footer's 10 bytes. An
  // announced but missing footer, an unannounced one, or one behind a 2.3 tag leaves the size
  // unchanged.
  const TCase Cases[] = {{"footer", 4, 0x10, true, 10},
                         {"announced but missing", 4, 0x10, false, 0},
                         {"footer bytes, not announced", 4, 0x00, true, 0},
                         {"version 2.3 has no footer", 3, 0x10, true, 0}};
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Head = Tag(C.Major, Frame("TIT2", Latin1Text("Title"), C.Major == 4), C.Flags);
    // The footer is the header with '3DI' in place of 'ID3'.
    QByteArray Footer = Head.left(10);
    Footer.replace(0, 3, "3DI");
    TPMKAudioFileID3v2TagClass T;
    ASSERT_TRUE(Load(T, Head + (C.FooterBytes ? Footer : QByteArray())));
    EXPECT_EQ(T.Size(), Head.size() + C.Extra);
    EXPECT_EQ(Text(T, "TIT2"), QStringLiteral("Title"));
  }
}

TEST(ID3v2Read, OldFramesBecomeNewOnes) {
  TPMKAudioFileID3v2TagClass Alone;
  // TYER and TORY become TDRC and TDOR, and the iterator then reports converted 2.3 frames.
  ASSERT_TRUE(Load(Alone, Tag(3, Frame("TYER", Latin1Text("1999")) + Frame("TORY", Latin1Text("1970")))));
  EXPECT_EQ(Text(Alone, "TDRC"), QStringLiteral("1999"));
  EXPECT_EQ(Text(Alone, "TDOR"), QStringLiteral("1970"));
  EXPECT_TRUE(Alone.ID3v2Iterator()->ContainsConvertedID3v23Tags());
  TPMKAudioFileID3v2TagClass Both;
  // When TDRC already exists, TYER neither adds a second TDRC nor changes the existing one.
  ASSERT_TRUE(Load(Both, Tag(4, Frame("TDRC", Latin1Text("2004-05-01"), true) + Frame("TYER", Latin1Text("1999"), true))));
  EXPECT_EQ(Text(Both, "TDRC"), QStringLiteral("2004-05-01"));
  int Dates = 0;
  for (const auto &F : Both.TagList())
    Dates += F->Key() == "TDRC";
  EXPECT_EQ(Dates, 1);
}

TEST(ID3v2Read, Version22) {
  // A version 2.2 PIC body: encoding 0, the three-letter format 'PNG', picture type 3, an empty
  // description, then 80 bytes of data.
  const QByteArray Pic = QByteArray("\x00PNG\x03\x00", 6) + QByteArray(80, 'p');
  // Frame22 builds frames with three-letter identifiers. TCP and the unknown XYZ are included
  // among the known ones.
  const QByteArray Frames = Frame22("TT2", Latin1Text("Title")) + Frame22("TYE", Latin1Text("2001")) +
                            Frame22("COM", QByteArray("\x00" "eng\x00note", 9)) + Frame22("PIC", Pic) +
                            Frame22("TCP", Latin1Text("1")) + Frame22("XYZ", "ignored");
  TPMKAudioFileID3v2TagClass T;
  ASSERT_TRUE(Load(T, Tag(2, Frames, 0, 10)));
  EXPECT_EQ(Text(T, "TIT2"), QStringLiteral("Title"));
  EXPECT_EQ(Text(T, "TDRC"), QStringLiteral("2001"));
  TID3v2TagIterator *It = T.ID3v2Iterator();
  ASSERT_EQ(It->COMMCount(), 1);
  EXPECT_EQ(It->COMM(0)->Content(), QStringLiteral("note"));
  ASSERT_EQ(It->APICCount(), 1);
  // The three-letter 'PNG' format becomes a MIME type.
  EXPECT_EQ(It->APIC(0)->MIMEType(), QByteArray("image/png"));
  EXPECT_EQ(It->APIC(0)->PictureType(), 3);
  EXPECT_EQ(It->APIC(0)->Data().size(), 80);
  // TCP '1' becomes a TXXX ReleaseType of '8'.
  ASSERT_NE(It->FindTXXXFrame(QStringLiteral("ReleaseType")), nullptr);
  EXPECT_EQ(It->FindTXXXFrame(QStringLiteral("ReleaseType"))->Content(), QStringLiteral("8"));
}

TEST(ID3v2Read, Unsynchronisation) {
  // v2.3: the whole tag is unsynchronised; v2.4: each frame carries its own flag.
  const QByteArray Utf16 = Utf16Text(QStringLiteral("\u00FFA"));
  // A zero byte is inserted after each 0xFF, as unsynchronisation does, and reading must remove it
  // again.
  const QByteArray Unsynced = QByteArray(Utf16).replace(QByteArray("\xFF", 1), QByteArray("\xFF\x00", 2));
  TPMKAudioFileID3v2TagClass V23;
  // The frame is built from the clean text and its body swapped afterwards, so the frame size
  // counts the bytes before unsynchronisation.
  ASSERT_TRUE(Load(V23, Tag(3, Frame("TIT2", Utf16).replace(Utf16, Unsynced), 0x80)));
  EXPECT_EQ(Text(V23, "TIT2"), QStringLiteral("\u00FFA"));
  TPMKAudioFileID3v2TagClass V24;
  // The frame flag 0x02 passed to Frame marks this single frame, and the header flag 0x80 is set
  // as well.
  ASSERT_TRUE(Load(V24, Tag(4, Frame("TIT2", Unsynced, true, 0x02), 0x80)));
  EXPECT_EQ(Text(V24, "TIT2"), QStringLiteral("\u00FFA"));
}

TEST(ID3v2Read, Pictures) {
  // The data starts with real PNG, JPEG and GIF signatures, so the format can be told from the
  // bytes.
  const QByteArray Png = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0DIHDR", 16) + QByteArray(80, 'p');
  const QByteArray Jpeg = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(80, 'j');
  const QByteArray Gif = QByteArray("GIF89a\x00\x01", 8) + QByteArray(80, 'g');
  struct TCase {
    const char *Name;
    QByteArray Body;
    int Count;
    QByteArray Mime;
    QString Description;
    QByteArray Data;
  };
  // A missing description followed directly by the data's signature is still read as image data. A
  // '-->' MIME type and 40 bytes of data are not kept. 'image/jpg' over GIF data becomes
  // 'image/gif'.
  const TCase Cases[] = {
      {"standard", QByteArray("\x00image/png\x00\x03" "cover\x00", 18) + Png, 1, "image/png", QStringLiteral("cover"), Png},
      {"no description before png", QByteArray("\x00image/png\x00\x03", 12) + Png, 1, "image/png", QString(), Png},
      {"no description before jpeg", QByteArray("\x00image/jpeg\x00\x03", 13) + Jpeg, 1, "image/jpeg", QString(), Jpeg},
      {"gif with description", QByteArray("\x00image/gif\x00\x03g\x00", 14) + Gif, 1, "image/gif", QStringLiteral("g"), Gif},
      {"utf-16 description", QByteArray("\x01image/png\x00\x04\xFF\xFEx\x00\x00\x00", 18) + Png, 1, "image/png",
       QStringLiteral("x"), Png},
      {"linked picture", QByteArray("\x00-->\x00\x03x\x00", 8) + QByteArray(80, 'u'), 0, {}, {}, {}},
      {"jpg that is a gif", QByteArray("\x00image/jpg\x00\x03\x00", 13) + Gif, 1, "image/gif", QString(), Gif},
      {"too small to keep", QByteArray("\x00image/png\x00\x03\x00", 13) + QByteArray(40, 'p'), 0, {}, {}, {}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileID3v2TagClass T;
    ASSERT_TRUE(Load(T, Tag(3, Frame("APIC", C.Body))));
    TID3v2TagIterator *It = T.ID3v2Iterator();
    ASSERT_EQ(It->APICCount(), C.Count);
    if (C.Count == 0)
      continue;
    EXPECT_EQ(It->APIC(0)->MIMEType(), C.Mime);
    EXPECT_EQ(It->APIC(0)->Description(), C.Description);
    EXPECT_EQ(It->APIC(0)->Data(), C.Data);
    // Every picture that is kept gets a non-empty ID.
    EXPECT_FALSE(It->APIC(0)->ID().isEmpty());
  }
}

TEST(ID3v2Read, OtherFrameKinds) {
  // POPM has owner 'tunekeep', rating 0xC8 (200) and counter 5. PCNT 0x0102 is 258. UFID has an
  // owner and an identifier. The X-prefixed and unknown identifiers check that other frames are
  // kept as fields.
  const QByteArray Frames =
      Frame("POPM", QByteArray("tunekeep\x00\xC8\x00\x00\x00\x05", 14)) + Frame("PCNT", QByteArray("\x00\x00\x01\x02", 4)) +
      Frame("UFID", QByteArray("http://mb\x00" "abc-123", 17)) + Frame("WOAR", "http://artist") +
      Frame("PRIV", QByteArray("owner\x00\x01\x02", 8)) + Frame("XABC", "experimental") +
      Frame("USLT", QByteArray("\x00" "eng\x00line1\nline2", 16)) + Frame("ABCD", "unknown");
  TPMKAudioFileID3v2TagClass T;
  ASSERT_TRUE(Load(T, Tag(3, Frames)));
  TID3v2TagIterator *It = T.ID3v2Iterator();
  ASSERT_EQ(It->POPMCount(), 1);
  // The owner email is replaced by 'Default'.
  EXPECT_EQ(It->POPM(0)->Email(), QByteArray("Default"));
  EXPECT_EQ(It->POPM(0)->Rating(), 229); // 200 moved onto the rating grid
  EXPECT_EQ(It->POPM(0)->Counter(), QByteArray("\x00\x00\x00\x05", 4));
  EXPECT_EQ(T.PCNTValue(), 258u);
  ASSERT_EQ(It->UFIDCount(), 1);
  // The owner lookup ignores letter case.
  EXPECT_EQ(It->FindUFIDFrame(QStringLiteral("HTTP://MB"))->Content(), QStringLiteral("abc-123"));
  EXPECT_EQ(static_cast<TPMKID3v2WebField *>(T.FieldByKey(QStringLiteral("WOAR")))->URL(), QByteArray("http://artist"));
  EXPECT_EQ(It->PRIVCount(), 1);
  ASSERT_EQ(It->USLTCount(), 1);
  // A bare LF in lyrics reads as CR LF.
  EXPECT_EQ(It->USLT(0)->Content(), QStringLiteral("line1\r\nline2"));
  EXPECT_NE(T.FieldByKey(QStringLiteral("XABC")), nullptr);
  EXPECT_NE(T.FieldByKey(QStringLiteral("ABCD")), nullptr);
}

TEST(ID3v2Read, FastDecodingPassesOverBinaryFrames) {
  const QByteArray Frames = Frame("PRIV", QByteArray("owner\x00\x01", 7)) + Frame("USLT", QByteArray("\x00" "eng\x00l", 6)) +
                            Frame("TIT2", Latin1Text("Title"));
  TPMKAudioFileID3v2TagClass T;
  // Fast decoding skips PRIV and USLT, so only TIT2 ends up in the tag list.
  T.SetFastDecoding(true);
  ASSERT_TRUE(Load(T, Tag(3, Frames)));
  EXPECT_EQ(T.TagList().size(), 1u);
  EXPECT_EQ(Text(T, "TIT2"), QStringLiteral("Title"));
}

TEST(ID3v2Read, ExtendedHeaderIsPassedOver) {
  // Version 2.3 extended header: a size of 6 that leaves out its own four size bytes, so 10 bytes
  // in all.
  const QByteArray Ext23 = QByteArray("\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00", 10);
  TPMKAudioFileID3v2TagClass V23;
  // Header flag 0x40 announces the extended header.
  ASSERT_TRUE(Load(V23, Tag(3, Ext23 + Frame("TIT2", Latin1Text("T3")), 0x40)));
  EXPECT_EQ(Text(V23, "TIT2"), QStringLiteral("T3"));
  // In version 2.4 the size of 6 counts itself: four size bytes, a flag-byte count of 1 and one
  // flag byte.
  const QByteArray Ext24 = QByteArray("\x00\x00\x00\x06\x01\x00", 6);
  TPMKAudioFileID3v2TagClass V24;
  ASSERT_TRUE(Load(V24, Tag(4, Ext24 + Frame("TIT2", Latin1Text("T4"), true), 0x40)));
  EXPECT_EQ(Text(V24, "TIT2"), QStringLiteral("T4"));
}

TEST(ID3v2Read, DamagedBytesNeverCrash) {
  // UTF-16 text, comment and TXXX frames with byte-order marks, a picture and a three-byte POPM,
  // so the damage reaches each of these readers.
  QByteArray Good = Tag(3, Frame("TIT2", Utf16Text(QStringLiteral("Title"))) +
                               Frame("COMM", QByteArray("\x01" "eng\xFF\xFE\x00\x00\xFF\xFEx\x00", 12)) +
                               Frame("APIC", QByteArray("\x00image/png\x00\x03\x00", 13) + QByteArray(100, 'p')) +
                               Frame("TXXX", QByteArray("\x01\xFF\xFE" "a\x00\x00\x00\xFF\xFE" "b\x00", 12)) +
                               Frame("POPM", QByteArray("a\x00\x01", 3)));
  // Every truncation and every single-byte change of a valid tag.
  for (qsizetype N = 0; N < Good.size(); ++N) {
    // For each N, the first N bytes are loaded, then byte N is set to 0x00, 0xFF and 0x7F in turn.
    // Every position thus meets both a truncation and a change.
    TPMKAudioFileID3v2TagClass T;
    QByteArray Cut = Good.left(N);
    QBuffer B(&Cut);
    B.open(QIODevice::ReadOnly);
    (void)T.LoadFromStream(B, QString(), 0, TSeekOrigin::soBeginning);
    for (const char V : {'\x00', '\xFF', '\x7F'}) {
      QByteArray Changed = Good;
      Changed[N] = V;
      TPMKAudioFileID3v2TagClass U;
      (void)Load(U, Changed);
    }
  }
  // Passing means reaching this line; the results of the loads are not checked.
  SUCCEED();
}
