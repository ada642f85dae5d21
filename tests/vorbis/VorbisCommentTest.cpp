/*
 * Tests the Vorbis comment tag from both ends: comment lists built with the fixture's CommentList
 * are loaded, and the tag's fields are flattened back into KEY=value strings to compare with the
 * expected list. The cases cover key normalising, merging, renaming and derived ratings on
 * reading, and damaged length fields that must not be read past. They also check rating lists,
 * property getters that read several keys in a fixed order, the Ogg and FLAC output forms, and
 * clearing. The last tests cover FLAC PICTURE blocks with image header sniffing, and the field map
 * that writes a set of common fields into a tag.
 */
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileVorbisCommentPropertyGetterUnit.h"
#include "PMKAudioFileVorbisCommentTagUnit.h"
#include "PMKAudioFileVorbisFieldMapUnit.h"
#include "QtPrinters.h"
#include "VorbisFixture.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VorbisFiles;

namespace {

// Every comment as KEY=value in list order.
QStringList Comments(const TPMKAudioFileVorbisCommentTag &ATag) {
  QStringList Out;
  for (const auto &F : ATag.TagList())
    if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get()); C && C->Exists())
      Out.append(QString::fromUtf8(C->Key()) + QLatin1Char('=') + C->Content());
  return Out;
}

// Expected values are written as UTF-8 byte escapes; converting them here lets them compare with
// the QString contents the tag returns.
QStringList Utf8(const QList<QByteArray> &ATexts) {
  QStringList Out;
  for (const QByteArray &T : ATexts)
    Out.append(QString::fromUtf8(T));
  return Out;
}

// Builds the FLAC form, without an Ogg packet header or framing byte, so LoadFromBytes sees
// exactly the vendor, the count and the length-prefixed texts.
bool Load(TPMKAudioFileVorbisCommentTag &ATag, const QList<QByteArray> &AComments, const QByteArray &AVendor = "v") {
  return ATag.LoadFromBytes(CommentList(AVendor, AComments));
}

} // namespace

TEST(VorbisComment, ReadingRenamesMergesAndRates) {
  struct Case {
    const char *Name;
    QList<QByteArray> In;
    QList<QByteArray> Expected;
  };
  // The ratings follow 51 per star: RATING=4 adds M2_RATING=204 (4 x 51) and an old M2_RATING=3
  // becomes 153 (3 x 51); a RATING that is not a number yields no comment at all. Keys are trimmed
  // and upper-cased, but the value keeps its leading space. Merged repeats are joined with ';',
  // and only artists also get the M2_MULTIPLE_ARTISTS list.
  const Case Cases[] = {
      {"repeated artists merge and list the artists", {"ARTIST=A", "artist=B"}, {"ARTIST=A;B", "M2_MULTIPLE_ARTISTS=|A|,|B|"}},
      {"other repeated keys merge alone", {"GENRE=Rock", "GENRE=Pop"}, {"GENRE=Rock;Pop"}},
      {"key trimmed and upper-cased, value kept", {" title = x"}, {"TITLE= x"}},
      {"a text without = is no comment", {"no key here", "ALBUM=B"}, {"ALBUM=B"}},
      {"legacy keys are renamed", {"M2_BAND_ORCH=Orch", "M2_CD=2/3"}, {"ENSEMBLE=Orch", "DISCNUMBER=2/3"}},
      {"renamings never chain", {"M2_CONTENTGROUPDESCRIPTION=G"}, {"CONTENCTGROUPDESCRIPTION=G"}},
      {"RATING without M2_RATING", {"RATING=4"}, {"RATING=4", "M2_RATING=204"}},
      {"RATING that is no number", {"RATING=x"}, {}},
      {"old five-star M2_RATING", {"M2_RATING=3"}, {"M2_RATING=153"}},
      // Each value is a whole picture: joined they would be unreadable for everybody.
      {"pictures never merge", {"METADATA_BLOCK_PICTURE=AAA", "METADATA_BLOCK_PICTURE=BBB"},
       {"METADATA_BLOCK_PICTURE=AAA", "METADATA_BLOCK_PICTURE=BBB"}},
      {"UTF-8 values", {"TITLE=\xC3\xA9t\xC3\xA9 \xE2\x99\xAB"}, {"TITLE=\xC3\xA9t\xC3\xA9 \xE2\x99\xAB"}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh tag for each case, so no comment from an earlier case can leak into the next;
    // ASSERT_TRUE still ends the whole test at the first load that fails.
    TPMKAudioFileVorbisCommentTag Tag;
    ASSERT_TRUE(Load(Tag, C.In));
    EXPECT_EQ(Comments(Tag), Utf8(C.Expected));
  }
}

TEST(VorbisComment, DamagedListsNeverOverRead) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    bool Loads;
    bool ErrorFile;
    QList<QByteArray> Expected;
  };
  // Cutting one byte off Good truncates only the last comment, ARTIST=A, so the case below expects
  // TITLE=T alone.
  const QByteArray Good = CommentList("v", {"TITLE=T", "ARTIST=A"});
  // Failing before the count is read (empty, vendor past the end, count missing) fails without
  // marking an error file; a zero byte in the vendor or a count above 10000 fails and does mark
  // one. Once the header is whole, a bad comment length ends reading but the tag still loads with
  // what came before; with the 0xFFFFFFF0 length nothing is kept, although TITLE=T follows.
  const Case Cases[] = {
      {"empty", {}, false, false, {}},
      {"vendor length past the end", U32LE(1000) + "vend", false, false, {}},
      {"count missing", U32LE(1) + "v", false, false, {}},
      {"vendor with a zero byte", CommentList(QByteArray("v\0x", 3), {"TITLE=T"}), false, true, {}},
      {"too many comments", U32LE(1) + "v" + U32LE(10001), false, true, {}},
      {"comment length past the end", Good.left(Good.size() - 1), true, false, {"TITLE=T"}},
      {"count larger than the comments", U32LE(1) + "v" + U32LE(5) + U32LE(7) + "TITLE=T", true, false, {"TITLE=T"}},
      {"huge comment length", U32LE(1) + "v" + U32LE(2) + U32LE(0xFFFFFFF0) + "TITLE=T", true, false, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileVorbisCommentTag Tag;
    EXPECT_EQ(Tag.LoadFromBytes(C.Bytes), C.Loads);
    // Exists must follow the load result exactly, so a failed load leaves no half-filled tag
    // claiming to exist.
    EXPECT_EQ(Tag.Exists(), C.Loads);
    EXPECT_EQ(Tag.IsErrorFile(), C.ErrorFile);
    EXPECT_EQ(Comments(Tag), Utf8(C.Expected));
  }
}

TEST(VorbisComment, RatingsFollowM2Rating) {
  TPMKAudioFileVorbisCommentTag Tag;
  // One M2_RATING value holds several EMail=rating pairs split at ';'; Rating() is zero-based, so
  // index 1 is the second pair, x=51.
  ASSERT_TRUE(Load(Tag, {"M2_RATING=a@b.c=204;x=51"}));
  const TVorbisCommentTagIterator *It = Tag.VorbisIterator();
  ASSERT_EQ(It->RatingCount(), 2);
  EXPECT_EQ(It->Rating(1).EMail, QStringLiteral("x"));
  EXPECT_EQ(It->Rating(1).Rating, 51);
  // The e-mail is looked up in upper case and still found, so the lookup ignores case; GetRating
  // returns the first pair's 204.
  EXPECT_EQ(It->FindRating(QStringLiteral("A@B.C"))->Rating, 204);
  EXPECT_EQ(Tag.PropertyGetter()->GetRating(), 204);

  // Setting M2_RATING recomputes RATING: 229 reads back as RATING 4 under a lower-case key, while
  // 20 leaves no RATING, and the list then holds only M2_RATING.
  Tag.SetContentByKey(QStringLiteral("M2_RATING"), QStringLiteral("229"));
  EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("rating")), QStringLiteral("4"));
  EXPECT_EQ(Tag.PropertyGetter()->GetRating(), 229);
  Tag.SetContentByKey(QStringLiteral("M2_RATING"), QStringLiteral("20"));
  EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("RATING")), QString());
  EXPECT_EQ(Comments(Tag), (QStringList{QStringLiteral("M2_RATING=20")}));
}

TEST(VorbisComment, PropertiesComeFromTheirKeysInOrder) {
  struct Case {
    const char *Name;
    QList<QByteArray> In;
    qint32 Track, TotalTrack, CD, TotalCD, Obscure;
  };
  // A total written after a slash wins: TRACKNUMBER=3/10 gives total 10 even with TRACKTOTAL=12,
  // which is only used when no slash is present. DISCTOTAL=0 is passed over for CDCOUNT=4;
  // DISCNUMBER=/5 gives a total but no number, so CDNUMBER supplies 1. Obscure is -1 when its key
  // is missing or not a number.
  const Case Cases[] = {
      {"nothing", {}, 0, 0, 0, 0, -1},
      {"track with a separate total", {"TRACKNUMBER=3", "TRACKTOTAL=12"}, 3, 12, 0, 0, -1},
      {"track with its total", {"TRACKNUMBER=3/10", "TRACKTOTAL=12"}, 3, 10, 0, 0, -1},
      {"disc from DISC, total from CDCOUNT", {"DISC=2", "DISCTOTAL=0", "CDCOUNT=4", "OBSCURE=7"}, 0, 0, 2, 4, 7},
      {"disc number from CDNUMBER", {"DISCNUMBER=/5", "CDNUMBER=1"}, 0, 0, 1, 5, -1},
      {"popularity that is no number", {"M2_OBSCURE=many"}, 0, 0, 0, 0, -1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileVorbisCommentTag Tag;
    ASSERT_TRUE(Load(Tag, C.In));
    TPMKAudioFileAbstractPropertyGetter *P = Tag.PropertyGetter();
    EXPECT_EQ(P->GetCurrentTrack(), C.Track);
    EXPECT_EQ(P->GetTotalTrack(), C.TotalTrack);
    EXPECT_EQ(P->GetCurrentCD(), C.CD);
    EXPECT_EQ(P->GetTotalCD(), C.TotalCD);
    EXPECT_EQ(P->GetObscure(), C.Obscure);
  }

  TPMKAudioFileVorbisCommentTag Tag;
  // M2_ALBUM_ARTIST is present but empty, and no TITLE is present, so GetTitle must come back
  // empty rather than take any other text.
  ASSERT_TRUE(Load(Tag, {"WM/ALBUMARTIST=wm", "M2_ALBUM_ARTIST=", "ALBUMARTIST=plain", "DATE=2004-05-01",
                         "M2_ASO=aso", "MUSICIP_PUID=puid", "INVOLVEDPEOPLES=a\nb", "ENCODED BY=enc"}));
  TPMKAudioFileAbstractPropertyGetter *P = Tag.PropertyGetter();
  EXPECT_EQ(P->GetAlbumArtist(), QStringLiteral("plain")); // ALBUMARTIST comes before WM/ALBUMARTIST
  EXPECT_EQ(P->GetAlbumSortOrder(), QStringLiteral("aso")); // read under its new name
  EXPECT_EQ(P->GetPUID(), QStringLiteral("puid"));
  EXPECT_EQ(P->GetEncodedBy(), QStringLiteral("enc"));
  // DATE=2004-05-01 is split into its parts; the year and the day are checked, the day coming out
  // as 1 from "01".
  EXPECT_EQ(P->GetRecordingDate().Year, 2004);
  EXPECT_EQ(P->GetRecordingDate().Day, 1);
  EXPECT_EQ(P->GetTitle(), QString());
  // ContentListsXML is static: each entry names a property and lists the keys it is read from, in
  // the order the entry gives.
  const QString Xml = TPMKAudioFileVorbisCommentPropertyGetter::ContentListsXML();
  EXPECT_TRUE(Xml.startsWith(
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmldata id=\"Morvat Vorbis Definitions\"><entries>")));
  EXPECT_TRUE(Xml.contains(QStringLiteral("<entry name=\"Album Artist\"><field name=\"ALBUM ARTIST\"/><field "
                                          "name=\"ALBUMARTIST\"/><field name=\"M2_ALBUM_ARTIST\"/><field "
                                          "name=\"WM/ALBUMARTIST\"/></entry>")));
  EXPECT_TRUE(Xml.contains(QStringLiteral("<entry name=\"Rating\"><field name=\"M2_RATING\"/></entry>")));
  EXPECT_TRUE(Xml.endsWith(QStringLiteral("</entries></xmldata>")));
}

TEST(VorbisComment, WritesBothFormsAndReadsThemBack) {
  TPMKAudioFileVorbisCommentTag Tag;
  Tag.SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("Ünïcödé ♫"));
  // An empty ARTIST is not written, which is why both forms below count 2 comments; the lower-case
  // x-custom key comes back upper-cased.
  Tag.SetContentByKey(QStringLiteral("ARTIST"), QString());
  Tag.SetContentByKey(QStringLiteral("x-custom"), QStringLiteral("kept"));

  const QByteArray Ogg = Tag.SaveToBytes();
  // The Ogg form starts with packet type 3, "vorbis" and a vendor whose length field (29) matches
  // the vendor string.
  const QByteArray OggStart = QByteArray("\x03vorbis") + U32LE(29) + "Xiph.Org libVorbis I 20020717" + U32LE(2);
  EXPECT_TRUE(Ogg.startsWith(OggStart));
  EXPECT_FALSE(Ogg.endsWith('\x01')); // the container adds the framing byte

  Tag.SetIsFLAC(true);
  const QByteArray Flac = Tag.SaveToBytes();
  // The FLAC form has no packet header and uses a different vendor, 32 bytes long; GetSize must
  // predict the serialised length exactly.
  const QByteArray FlacStart = U32LE(32) + "reference libFLAC 1.1.0 20030126" + U32LE(2);
  EXPECT_TRUE(Flac.startsWith(FlacStart));
  EXPECT_EQ(Flac.size(), Tag.GetSize());

  TPMKAudioFileVorbisCommentTag Back;
  ASSERT_TRUE(Back.LoadFromBytes(Flac));
  EXPECT_EQ(Comments(Back), (QStringList{QStringLiteral("TITLE=Ünïcödé ♫"), QStringLiteral("X-CUSTOM=kept")}));
  EXPECT_EQ(Back.VendorName(), QByteArray("reference libFLAC 1.1.0 20030126"));
  // EndPosition is where reading stopped, so here it equals the full length of the FLAC form.
  EXPECT_EQ(Back.EndPosition(), Flac.size());
}

TEST(VorbisComment, ClearingKeepsWhatTheLibraryDoesNotWrite) {
  TPMKAudioFileVorbisCommentTag Tag;
  ASSERT_TRUE(Load(Tag, {"TITLE=t", "REPLAYGAIN_TRACK_GAIN=-3 dB", "MY_KEY=mine", "M2_SUBTRACKS=s"}));
  auto CopyNeeded = [&] {
    QStringList Out;
    for (const auto &F : Tag.TagList())
      if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get()); C && C->IsCopyNeeded())
        Out.append(QString::fromUtf8(C->Key()));
    return Out;
  };
  // TITLE is not marked for copying; replay gain, the unknown MY_KEY and M2_SUBTRACKS are.
  EXPECT_EQ(CopyNeeded(), (QStringList{QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("MY_KEY"),
                                       QStringLiteral("M2_SUBTRACKS")}));
  // ClearVorbisTag(false) drops TITLE and M2_SUBTRACKS but keeps replay gain and the unknown key.
  Tag.ClearVorbisTag(false);
  EXPECT_EQ(Comments(Tag), (QStringList{QStringLiteral("REPLAYGAIN_TRACK_GAIN=-3 dB"), QStringLiteral("MY_KEY=mine")}));
  Tag.Clear();
  EXPECT_TRUE(Comments(Tag).isEmpty());
  EXPECT_EQ(Tag.TagList().size(), 2u); // emptied, not removed
}

TEST(FLACPicture, BlocksAndImages) {
  TFLACPicture P;
  P.SetMIME("image/jpeg");
  P.SetPictureData(QByteArray(1000, 'x'));
  QByteArray Block;
  P.SaveToStream(Block);
  // The body is 1042 bytes: eight 4-byte fields (type, MIME length, description length, width,
  // height, depth, colours, data length) = 32, plus the 10-byte MIME, an empty description and
  // 1000 data bytes.
  EXPECT_EQ(Block.left(4), QByteArray("\x06\x00\x04\x12", 4)); // 1042 bytes, not the last block
  EXPECT_EQ(Block.size(), 4 + 1042);

  // Read back through a stream, and every length field cut off by the block end.
  QByteArray File = QByteArray(10, 'z') + Block;
  // Ten junk bytes come before the block, so 14 = 10 + 4 is where the body starts, and Offset must
  // report that same position.
  QBuffer Buf(&File);
  Buf.open(QIODevice::ReadOnly);
  TFLACPicture Back;
  ASSERT_TRUE(Back.LoadFromStream(Buf, 14));
  EXPECT_EQ(Back.PictureData(), QByteArray(1000, 'x'));
  EXPECT_EQ(Back.Offset(), 14u);
  // Each cut shortens the block and rewrites its header to the new body size, so only an inner
  // length field runs past the end: cut 1000 leaves the 42 fixed and MIME bytes with a data length
  // of 1000 and no data.
  for (const int Cut : {1, 12, 40, 1000}) {
    QByteArray Short = Block;
    Short.chop(Cut);
    Short.replace(0, 4, U32BE(0x06000000u | quint32(Short.size() - 4)));
    QBuffer B(&Short);
    B.open(QIODevice::ReadOnly);
    TFLACPicture Damaged;
    EXPECT_FALSE(Damaged.LoadFromStream(B, 4)) << Cut;
    EXPECT_FALSE(Damaged.Exists());
  }

  struct Image {
    const char *Name;
    QByteArray Data;
    quint32 Width, Height, Depth, Colours;
  };
  // A PNG signature and an IHDR chunk of length 13 for a 64 x 48 image. Below, bit depth 8 with
  // colour type 6 gives depth 32; depth 4 with a 30-byte PLTE gives 10 colours at 3 bytes each.
  // The BMP's height of -9 reads as 9, and its 8 bits with zero colours used give 256.
  const QByteArray PNGHead = QByteArray("\x89PNG\r\n\x1A\n", 8) + U32BE(13) + "IHDR" + U32BE(64) + U32BE(48);
  const Image Images[] = {
      {"JPEG", Cover(500), 300, 200, 24, 0},
      {"PNG RGBA", PNGHead + QByteArray("\x08\x06\0\0\0", 5) + U32BE(0), 64, 48, 32, 0},
      {"PNG palette", PNGHead + QByteArray("\x04\x03\0\0\0", 5) + U32BE(0) + U32BE(30) + "PLTE" + QByteArray(30, 0), 64,
       48, 4, 10},
      {"BMP", QByteArray("BM") + QByteArray(12, 0) + U32LE(40) + U32LE(16) + U32LE(quint32(-9)) + QByteArray("\x01\x00\x08\x00", 4) +
                  U32LE(0) + U32LE(0) + U32LE(0) + U32LE(0) + U32LE(0) + U32LE(0),
       16, 9, 8, 256},
      {"cut JPEG", Cover(500).left(8), 0, 0, 0, 0},
      {"not an image", QByteArray("GIF89a") + QByteArray(100, 0), 0, 0, 0, 0},
  };
  for (const Image &I : Images) {
    SCOPED_TRACE(I.Name);
    TPMKID3v2AttachedPictureField APIC;
    // Every case expects the nonstandard "image/jpg" to come out as "image/jpeg", and the
    // description "Front ♫" to be 9 bytes: 6 ASCII bytes plus 3 for the note in UTF-8.
    APIC.SetMIMEType("image/jpg");
    APIC.SetPictureType(3);
    APIC.SetDescription(QStringLiteral("Front ♫"));
    APIC.SetData(I.Data);
    TFLACPicture F;
    F.AssignFromAPIC(APIC);
    EXPECT_EQ(F.MIME(), QByteArray("image/jpeg"));
    EXPECT_EQ(F.PictureType(), 3u);
    EXPECT_EQ(F.DescriptionSize(), 9u);
    EXPECT_EQ(F.Width(), I.Width);
    EXPECT_EQ(F.Height(), I.Height);
    EXPECT_EQ(F.ColorDepth(), I.Depth);
    EXPECT_EQ(F.ColorsUsed(), I.Colours);
  }

  QTemporaryDir Dir;
  P.SetDescription(QStringLiteral("a/b:c"));
  // The '/' and ':' of the description become '_', and the extension follows the JPEG MIME type
  // set above.
  const QString Saved = P.SavePictureToFilename(Dir.path(), 0, true, false, QString());
  EXPECT_EQ(Saved, Dir.filePath(QStringLiteral("a_b_c.jpg")));
  EXPECT_EQ(Read(Saved), QByteArray(1000, 'x'));
}

TEST(VorbisFieldMap, WritesTheCommonFieldsUnderTheirKeys) {
  TVorbisCommonFields Fields;
  Fields.Texts[QStringLiteral("Title")] = QStringLiteral("T");
  Fields.Texts[QStringLiteral("AlbumArtist")] = QStringLiteral("AA");
  Fields.Texts[QStringLiteral("Subtracks")] = QStringLiteral("subs");
  Fields.Texts[QStringLiteral("CustomTagField2")] = QStringLiteral("c2");
  // A total of -1 writes TRACKNUMBER without a slash.
  Fields.Track = {3, -1};
  Fields.FeaturedArtist = {QStringLiteral("feat."), QStringLiteral("F")};
  Fields.ReleaseType = 8;
  Fields.RecordingDate = {2001, 2, 3};
  Fields.PopularimeterList = QStringLiteral("me=204");
  TPMKID3v2AttachedPictureField Cover1;
  Cover1.SetMIMEType("image/png");
  Cover1.SetData(QByteArray(100, 'p'));
  Fields.Pictures = {&Cover1};

  TPMKAudioFileVorbisCommentTag Tag;
  ASSERT_TRUE(Load(Tag, {"TRACKTOTAL=9", "M2_CUSTOM_1=old", "ARTISTSORTORDER=old", "KEEP=me"}));
  TVorbisFieldMap::Apply(Fields, Tag, false, true);
  // With copying off, the loaded TRACKTOTAL, M2_CUSTOM_1 and ARTISTSORTORDER are gone while KEEP
  // stays first. The album artist goes under two keys, and the featured artist is joined with '|'.
  // The popularimeter text is stored as M2_RATING word for word, and the date is written
  // zero-padded.
  EXPECT_EQ(Comments(Tag),
            (QStringList{QStringLiteral("KEEP=me"), QStringLiteral("TITLE=T"), QStringLiteral("ALBUM ARTIST=AA"),
                         QStringLiteral("ALBUMARTIST=AA"), QStringLiteral("CUSTOM_2=c2"),
                         QStringLiteral("M2_FEAT_ARTIST=feat.|F"), QStringLiteral("TRACKNUMBER=3"),
                         QStringLiteral("M2_RATING=me=204"), QStringLiteral("RELEASE_TYPE=8"),
                         QStringLiteral("DATE=2001-02-03")}));
  EXPECT_EQ(Tag.VorbisIterator()->APICCount(), 1);

  // With the original fields copied, the sub-tracks go too; a total track number fills
  // TRACKTOTAL only where the tag had one.
  TPMKAudioFileVorbisCommentTag Copied;
  // Copied starts empty, so it has no TRACKTOTAL to fill; the disc total is written to DISCTOTAL
  // as well as after the slash. This call, with the last argument false, leaves no picture.
  Fields.Track = {3, 12};
  Fields.CD = {1, 2};
  TVorbisFieldMap::Apply(Fields, Copied, true, false);
  EXPECT_EQ(Copied.GetContentByKey(QStringLiteral("M2_SUBTRACKS")), QStringLiteral("subs"));
  EXPECT_EQ(Copied.GetContentByKey(QStringLiteral("TRACKNUMBER")), QStringLiteral("3/12"));
  EXPECT_EQ(Copied.FieldByKey(QStringLiteral("TRACKTOTAL")), nullptr);
  EXPECT_EQ(Copied.GetContentByKey(QStringLiteral("DISCNUMBER")), QStringLiteral("1/2"));
  EXPECT_EQ(Copied.GetContentByKey(QStringLiteral("DISCTOTAL")), QStringLiteral("2"));
  EXPECT_EQ(Copied.VorbisIterator()->APICCount(), 0);
}
