/*
 * Checks the M4A item-list tag by building atoms in memory with the fixture helpers, or by filling
 * a fresh TM4ATag through its setters, and then comparing what the property getter reports and
 * what SaveToBytes produces. ItemListOf cuts the item list out of a saved tag, so that expected
 * items can be compared as hex. MetaDataSize is checked against the layout the tests measure: a
 * 12-byte meta header, a 34-byte handler, the 8-byte list header, the items, and padding that is
 * 2048 bytes unless padding was read. The cases cover layout on write, the rules for duplicate and
 * damaged input, the pass-through of items that are not understood, PrepareForSave, conversion
 * from common fields, and the XML and text dumps.
 */
#include "M4AFixtures.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKM4AFieldMapUnit.h"
#include "PMKM4ATagUnit.h"
#include "QtPrinters.h"
#include "genre_class.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace M4AFiles;

namespace {

// The literal is split after the escape because a hex escape runs on over hex digits; written as
// one literal, the A of ART would be swallowed into the escape.
const QByteArray Nam("\xA9" "nam");
const QByteArray Art("\xA9" "ART");
const QByteArray Gen("\xA9" "gen");

// The items of a freshly written tag, as bytes of its item list.
QByteArray ItemListOf(const TM4ATag &ATag) {
  const QByteArray Meta = ATag.SaveToBytes();
  // Takes the first "ilst" in the saved bytes, so it relies on that type not appearing earlier.
  // The four bytes before it are the list's big-endian size, which counts the 8-byte header, so
  // the body is Size - 8 bytes starting just after the type. A list holding one 32-byte track item
  // has Size 40 and yields those 32 bytes.
  const qsizetype At = Meta.indexOf("ilst");
  const quint32 Size = qFromBigEndian<quint32>(Meta.constData() + At - 4);
  return Meta.mid(At + 4, Size - 8);
}

// Wraps AItems in a meta atom with APadding bytes of padding and loads it. A failed load is
// recorded as a test failure, but the tag is still returned, so the test goes on.
std::unique_ptr<TM4ATag> Read(const QByteArray &AItems, quint32 APadding = 0) {
  auto T = std::make_unique<TM4ATag>();
  EXPECT_TRUE(T->LoadFromBytes(MetaAtom(AItems, APadding)));
  return T;
}

TPMKAudioFileAbstractPropertyGetter &Get(TM4ATag &ATag) { return *ATag.PropertyGetter(); }

} // namespace

TEST(M4AItems, LayoutsAsWritten) {
  // Each case fills a fresh tag and names the exact bytes its item list must hold.
  struct Case {
    const char *Name;
    std::function<void(TM4ATag &)> Fill;
    QByteArray Expected;
  };
  // The first case spells out a 32-byte item: an 8-byte header, then a 24-byte data atom. That
  // atom holds 8 header bytes, 8 zero bytes of type and locale, and 8 payload bytes: a 16-bit
  // zero, current 3, total 12 and a trailing zero.
  const Case Cases[] = {
      {"track 3 of 12", [](TM4ATag &T) { T.SetTrackContentByKey("trkn", {3, 12}); },
       QByteArray::fromHex("00000020") + "trkn" + QByteArray::fromHex("00000018") + "data" +
           QByteArray::fromHex("0000000000000000" "0000" "0003" "000C" "0000")},
      {"disc lacks the last two bytes", [](TM4ATag &T) { T.SetTrackContentByKey("disk", {1, 2}); },
       PairItem("disk", 1, 2)},
      {"negative current is written as 0", [](TM4ATag &T) { T.SetTrackContentByKey("trkn", {-1, 5}); },
       PairItem("trkn", 0, 5)},
      {"aART is text type 1", [](TM4ATag &T) { T.SetContentByKey("aART", QStringLiteral("A")); },
       Atom("aART", DataAtom(1, "A"))},
      {"soaa is type 0", [](TM4ATag &T) { T.SetContentByKey("soaa", QStringLiteral("A")); }, Atom("soaa", DataAtom(0, "A"))},
      {"©nam is type 1, UTF-8", [](TM4ATag &T) { T.SetContentByKey(Nam, QStringLiteral(u"Tïtle")); },
       Atom(Nam, DataAtom(1, QStringLiteral(u"Tïtle").toUtf8()))},
      {"tmpo is type 21", [](TM4ATag &T) { T.SetIntegerContentByKey("tmpo", 120); }, IntItem("tmpo", U16(120), 21)},
      {"rtyp is type 0", [](TM4ATag &T) { T.SetIntegerContentByKey("rtyp", 2); }, IntItem("rtyp", U16(2), 0)},
      {"cpil is type 21 and one byte", [](TM4ATag &T) { T.SetBooleanByKey("cpil", false); }, IntItem("cpil", QByteArray(1, '\0'), 21)},
      {"free-form", [](TM4ATag &T) { T.SetCustomContentByKey(QStringLiteral("MusicBrainz Album Id"), QStringLiteral("x")); },
       FreeFormItem(QStringLiteral("com.apple.iTunes"), QStringLiteral("MusicBrainz Album Id"), "x")},
      {"free-form items go last", [](TM4ATag &T) {
         // The items are set in the opposite order to the expected output, which shows that
         // free-form items are placed after the others whenever they were set.
         T.SetCustomContentByKey(QStringLiteral("N"), QStringLiteral("v"));
         T.SetContentByKey(Art, QStringLiteral("A"));
       },
       TextItem(Art, QStringLiteral("A")) + FreeFormItem(QStringLiteral("com.apple.iTunes"), QStringLiteral("N"), "v")},
      {"a tempo of 0 is written, a rating of 0 and an empty pair are not", [](TM4ATag &T) {
         // Only the tempo survives. A zero tempo is kept, but a zero rating, pairs with no
         // positive part and an empty title produce no item.
         T.SetIntegerContentByKey("tmpo", 0);
         T.SetIntegerContentByKey("rati", 0);
         T.SetTrackContentByKey("trkn", {-1, -1});
         T.SetTrackContentByKey("disk", {0, 0});
         T.SetContentByKey(Nam, QString());
       },
       IntItem("tmpo", U16(0), 21)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TM4ATag T;
    C.Fill(T);
    EXPECT_EQ(ItemListOf(T).toHex(), C.Expected.toHex());
    // 54 is the fixed part measured in the next test: 12 bytes of meta header, 34 of handler and 8
    // of list header. 2048 is the padding of a tag that read none. For the first case this makes
    // 54 + 32 + 2048 = 2134.
    EXPECT_EQ(T.MetaDataSize(), quint32(54 + C.Expected.size() + 2048));
    // MetaDataSize must equal the length that SaveToBytes actually produces.
    EXPECT_EQ(T.SaveToBytes().size(), qsizetype(T.MetaDataSize()));
  }
}

TEST(M4AItems, MetaAtomLayoutAndPadding) {
  TM4ATag Fresh;
  Fresh.SetContentByKey(Nam, QStringLiteral("T"));
  const QByteArray Meta = Fresh.SaveToBytes();
  const QByteArray Item = TextItem(Nam, QStringLiteral("T"));
  // The meta header is its total size, its type, and a zero version-and-flags word.
  EXPECT_EQ(Meta.left(12).toHex(), QByteArray(U32(54 + Item.size() + 2048) + "meta" + U32(0)).toHex());
  // The handler is a full atom of exactly 34 bytes, including its trailing zero bytes.
  EXPECT_EQ(Meta.mid(12, 34).toHex(), QByteArray(U32(34) + "hdlr" + U32(0) + U32(0) + "mdirappl" + U32(0) + U32(0) + QByteArray(2, '\0')).toHex());
  // After the 46 bytes of meta header and handler come the 8-byte list header and the item, and
  // then a free atom whose size of 2048 includes its own 8-byte header.
  EXPECT_EQ(Meta.mid(46 + 8 + Item.size(), 8).toHex(), QByteArray(U32(2048) + "free").toHex());

  // The padding read is the padding written.
  auto Padded = Read(Item, 300);
  // The 300 bytes of padding that were read are kept as FreeSize and replace the default 2048 in
  // MetaDataSize.
  EXPECT_EQ(Padded->FreeSize(), 300u);
  EXPECT_EQ(Padded->MetaDataSize(), quint32(54 + Item.size() + 300));
  auto Bare = Read(Item);
  // With no free atom FreeSize is 0, yet MetaDataSize still adds the default 2048, so a tag read
  // without padding gains padding when it is saved.
  EXPECT_EQ(Bare->FreeSize(), 0u);
  EXPECT_EQ(Bare->MetaDataSize(), quint32(54 + Item.size() + 2048));
}

TEST(M4AItems, ReadingRules) {
  // A JFIF header followed by filler. Because the test stores it with data type 0, the picture
  // must be recognised from its bytes.
  const QByteArray Jfif = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(50, 'j');
  const QByteArray Items =
      TextItem(Nam, QStringLiteral("First")) + TextItem(Nam, QStringLiteral("Second")) + TextItem(Art, QStringLiteral("Artist")) +
      IntItem("rati", U16(3), 0) + IntItem("gnre", U16(18), 0) + IntItem("tmpo", QByteArray::fromHex("0000007B"), 21) +
      PairItem("disk", 2, 3) + Atom("covr", DataAtom(0, Jfif) + Atom("name", "x") + DataAtom(14, "png")) +
      FreeFormItem(QStringLiteral("com.apple.iTunes"), QStringLiteral("musicbrainz album id"), "lower") +
      FreeFormItem(QStringLiteral("com.apple.iTunes"), QStringLiteral("MusicBrainz Artist Id"), "artist-id");
  auto T = Read(Items);
  auto &P = Get(*T);
  EXPECT_EQ(P.GetTitle(), QStringLiteral("First"));  // the second is passed over whole
  EXPECT_EQ(P.GetArtist(), QStringLiteral("Artist")); // and the item after it is read
  EXPECT_EQ(P.GetRating(), 153);                     // 3 of 5 on the popularimeter scale
  // The genre comes from the numeric gnre item with value 18.
  EXPECT_EQ(P.GetGenre(), TGenreObject::Instance().GetGenreiTunes(18));
  // The iTunes genre number is one above the index that GetGenre takes, so 18 names the same genre
  // as 17.
  EXPECT_EQ(TGenreObject::Instance().GetGenreiTunes(18), TGenreObject::Instance().GetGenre(17));
  // The genre is reported, yet no item can be looked up under the gnre key after reading.
  EXPECT_EQ(T->TagIterator()->GetIteratorItemByKey(QStringLiteral("gnre")), nullptr);
  EXPECT_EQ(P.GetBPM(), QStringLiteral("123")); // a 4-byte number is read whole
  EXPECT_EQ(P.GetCurrentCD(), 2);
  EXPECT_EQ(P.GetTotalCD(), 3);
  // With no trkn item the current track is -1, not 0.
  EXPECT_EQ(P.GetCurrentTrack(), -1);
  EXPECT_EQ(P.GetMusicBrainzAlbumID(), QString()); // the name's case counts
  EXPECT_EQ(P.GetMusicBrainzArtistID(), QStringLiteral("artist-id"));
  // The covr item holds two data atoms around a "name" sub-atom, and only the data atoms count as
  // pictures.
  ASSERT_EQ(T->M4AIterator()->APICCount(), 2); // the "name" atom is no picture
  EXPECT_EQ(T->M4AIterator()->APIC(0)->PictureType(), 13); // JFIF data typed 0 reads as JPEG
  EXPECT_EQ(T->M4AIterator()->APIC(1)->GetPictureTypeString(), QStringLiteral("PNG"));
  const QByteArray Written = ItemListOf(*T);
  // The picture is written back with type 13, the type it was recognised as, rather than the 0 it
  // was read with.
  EXPECT_TRUE(Written.contains(DataAtom(13, Jfif)));
  // The duplicate title that was passed over on reading is not written back.
  EXPECT_FALSE(Written.contains(TextItem(Nam, QStringLiteral("Second"))));
}

TEST(M4AItems, RatingsAndReleaseType) {
  struct Case {
    const char *Name;
    QByteArray Items;
    qint32 Rating;
    qint32 ReleaseType;
  };
  // The m2ra text takes precedence over the rati item, and an entry named Default sets the rating.
  // Without any rating item the rating is -1. A true cpil flag gives release type 8 unless an rtyp
  // item is present.
  const Case Cases[] = {
      {"Default wins", TextItem("m2ra", QStringLiteral("user@x=196;Default=255")) + IntItem("rati", U16(1), 0), 255, 0},
      {"a lone number", TextItem("m2ra", QStringLiteral("128")), 128, 0},
      {"a rating that is no number", TextItem("m2ra", QStringLiteral("a@b=high")), 0, 0},
      {"compilation flag, no rating at all", IntItem("cpil", QByteArray(1, '\1')), -1, 8},
      {"release type beats the flag", IntItem("cpil", QByteArray(1, '\1')) + IntItem("rtyp", U16(2), 0), -1, 2},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto T = Read(C.Items);
    EXPECT_EQ(Get(*T).GetRating(), C.Rating);
    EXPECT_EQ(Get(*T).GetReleaseType(), C.ReleaseType);
  }
  auto T = Read(TextItem("m2ra", QStringLiteral("user@x=196;Default=255")));
  // The m2ra text is split at ';' into address=value entries, giving two entries here.
  ASSERT_EQ(T->M4AIterator()->RatingCount(), 2);
  EXPECT_EQ(T->M4AIterator()->Rating(0).EMail, QStringLiteral("user@x"));
  EXPECT_EQ(T->M4AIterator()->Rating(0).Rating, 196);
  auto Lone = Read(TextItem("m2ra", QStringLiteral("128")));
  // A lone number gives a single entry with an empty address.
  ASSERT_EQ(Lone->M4AIterator()->RatingCount(), 1);
  EXPECT_EQ(Lone->M4AIterator()->Rating(0).EMail, QString());
}

TEST(M4AItems, WhatIsNotUnderstoodGoesBackUnchanged) {
  // A second value, a binary free-form item, an unknown item and a "keys" atom beside "ilst".
  const QByteArray TwoArtists = Atom(Art, DataAtom(1, "One") + DataAtom(1, "Two"));
  const QByteArray Binary = FreeFormItem(QStringLiteral("com.apple.iTunes"), QStringLiteral("Encoding Params"),
                                         QByteArray("vers\0\0\0\1", 8), 0);
  const QByteArray Unknown = Atom("stik", DataAtom(21, QByteArray(1, '\1')));
  const QByteArray Keys = FullAtom("keys", U32(0));
  // Builds a meta atom with 64 bytes of padding. It then drops the 8-byte header and rewraps the
  // rest with the keys atom appended, so the keys atom comes after the list and its padding.
  QByteArray Body = MetaAtom(TwoArtists + Unknown + Binary, 64);
  Body = Atom("meta", Body.mid(8) + Keys);
  TM4ATag T;
  ASSERT_TRUE(T.LoadFromBytes(Body));
  EXPECT_EQ(Get(T).GetArtist(), QStringLiteral("One"));
  const QByteArray Again = T.SaveToBytes();
  // The save must be byte-identical. The second artist value, the binary free-form item, the
  // unknown item, the 64 bytes of padding and the keys atom all come back in place.
  EXPECT_EQ(Again, Body);
}

TEST(M4AItems, MetaVariantsAndDamage) {
  const QByteArray Item = TextItem(Art, QStringLiteral("A"));
  const QByteArray Ilst = Atom("ilst", Item);
  const QByteArray Handler = FullAtom("hdlr", QByteArray(20, '\0'));
  struct Case {
    const char *Name;
    QByteArray Meta;
    bool Exists;
    QString Artist;
  };
  // Each case gives the expected result of LoadFromBytes and Exists, and the artist that can still
  // be read.
  const Case Cases[] = {
      {"QuickTime meta without version and flags", Atom("meta", Handler + Ilst), true, QStringLiteral("A")},
      {"no handler, 64-bit headers", Atom("meta", U32(0) + Atom("ilst", Item, true), true), true, QStringLiteral("A")},
      {"padding before the list", Atom("meta", U32(0) + Handler + Atom("free", U32(0)) + Ilst), true, QStringLiteral("A")},
      {"no item list", Atom("meta", U32(0) + Handler + Atom("free", U32(0))), false, QString()},
      {"item list cut short", Atom("meta", U32(0) + Handler + Ilst.left(Ilst.size() - 3)), true, QString()},
      {"item claims more than the list", Atom("meta", U32(0) + Handler + Atom("ilst", U32(5000) + Item.mid(4))), true,
       QStringLiteral("A")},
      {"size below the header", Atom("meta", U32(0) + Handler + Atom("ilst", U32(4) + Item.mid(4))), true, QString()},
      {"only a header", QByteArray("\0\0\0\x08meta", 8), false, QString()},
      {"nothing", QByteArray(), false, QString()},
  };
  // Every case, including the ones that fail to load, is also saved, so damaged input goes through
  // the write path as well.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TM4ATag T;
    EXPECT_EQ(T.LoadFromBytes(C.Meta), C.Exists);
    EXPECT_EQ(T.Exists(), C.Exists);
    EXPECT_EQ(Get(T).GetArtist(), C.Artist);
    (void)T.SaveToBytes();
  }
  // A picture sub-atom too short for its header ends the picture walk; the item after it is read.
  auto Covers = Read(Atom("covr", DataAtom(13, "abc") + U32(4) + "data" + QByteArray(20, 'x')) + Item);
  // The one picture before the short sub-atom is kept.
  EXPECT_EQ(Covers->M4AIterator()->APICCount(), 1);
  EXPECT_EQ(Get(*Covers).GetArtist(), QStringLiteral("A"));
}

TEST(M4AItems, PrepareForSaveRemovesEveryOldValue) {
  auto T = Read(TextItem(Nam, QStringLiteral("old")) + PairItem("trkn", 1, 2) + PairItem("trkn", 3, 4) +
                Atom("covr", DataAtom(13, "a")) + Atom("covr", DataAtom(13, "b")) + TextItem("soaa", QStringLiteral("s")) +
                TextItem("sutr", QStringLiteral("x")) + Atom("stik", DataAtom(21, QByteArray(1, '\1'))) +
                FreeFormItem(TM4ATag::ITunesNamespace(), QStringLiteral("MusicBrainz Album Id"), "old-id"));
  // PrepareForSave runs before any setter, in the order a writer uses it; the checks below show
  // which old items it removes.
  T->PrepareForSave();
  // All old pictures are gone, including both covr items.
  EXPECT_EQ(T->M4AIterator()->APICCount(), 0);
  T->SetTrackContentByKey("trkn", {5, 6});
  T->SetContentByKey(Nam, QStringLiteral("new"));
  EXPECT_EQ(Get(*T).GetCurrentTrack(), 5);
  EXPECT_EQ(Get(*T).GetTitle(), QStringLiteral("new"));
  // The old sort-order item is removed with no new value given.
  EXPECT_EQ(Get(*T).GetAlbumArtistSortOrder(), QString());
  // The subtracks item survives PrepareForSave and goes only when ClearSubtracks is called.
  EXPECT_EQ(Get(*T).GetSubtracks(), QStringLiteral("x"));
  T->ClearSubtracks();
  EXPECT_EQ(Get(*T).GetSubtracks(), QString());
  // The unknown stik item is still written after PrepareForSave.
  EXPECT_TRUE(ItemListOf(*T).contains("stik"));
  EXPECT_EQ(Get(*T).GetMusicBrainzAlbumID(), QStringLiteral("old-id")); // replaced only by a new value
}

TEST(M4AItems, CommonFieldsRoundTrip) {
  TPMKID3v2AttachedPictureField Front;
  Front.SetMIMEType("image/jpeg");
  Front.SetData(QByteArray(300, 'f'));
  TPMKID3v2AttachedPictureField Back;
  Back.SetMIMEType("image/png");
  Back.SetData(QByteArray(200, 'b'));
  TM4ACommonFields F;
  // Every mapped text field gets its own name plus a non-ASCII mark, so each getter's result shows
  // which field it came from and that UTF-8 survives.
  for (const TM4ATextFieldMapping &Row : M4AFieldMap())
    F.Text[Row.Field] = QString::fromLatin1(Row.Field) + QStringLiteral(u" ✓");
  F.BPM = QStringLiteral("128");
  F.Track = {3, 12};
  F.CD = {1, 2};
  // The rating is 0 here, yet 255 is read back, because the Default popularimeter entry supplies
  // the rating.
  F.Rating = 0;
  F.Obscure = 4;
  F.ReleaseType = 8;
  F.Quality = 3;
  F.RecordingDate = {2001, 5, 17};
  F.ReleaseDate = {2002};
  F.MusicBrainzAlbumID = QStringLiteral("album-id");
  F.AcoustIDFingerprint = QStringLiteral("fp");
  F.Popularimeters = {{QStringLiteral("a@b"), 196}, {QStringLiteral("Default"), 255}};
  F.Pictures = {&Front, &Back};

  // The old tag holds a stale MusicBrainz id, which the new value must replace, and a subtracks
  // item, which only ClearSubtracks removes.
  auto Old = Read(FreeFormItem(TM4ATag::ITunesNamespace(), QStringLiteral("MusicBrainz Album Id"), "stale") +
                  TextItem("sutr", QStringLiteral("kept")));
  for (const bool Copy : {false, true}) {
    SCOPED_TRACE(Copy ? "copying" : "not copying");
    TM4ATag T;
    // Each pass reloads the same saved bytes, so the two passes start from the same tag.
    ASSERT_TRUE(T.LoadFromBytes(Old->SaveToBytes()));
    T.PrepareForSave();
    // Only with Copy are the old subtracks cleared, so the field's value is written; without it,
    // the old "kept" value stays, as checked below.
    if (Copy)
      T.ClearSubtracks();
    // The fields are converted into the tag, which is then saved and read back into a second tag
    // so that what is checked is the saved form.
    ConvertFieldsToM4ATag(F, T, Copy);
    TM4ATag R;
    ASSERT_TRUE(R.LoadFromBytes(T.SaveToBytes()));
    auto &P = Get(R);
    EXPECT_EQ(P.GetTitle(), QStringLiteral(u"Title ✓"));
    EXPECT_EQ(P.GetFeaturedArtist(), QStringLiteral(u"FeaturedArtist ✓"));
    EXPECT_EQ(P.GetAlbumArtistSortOrder(), QStringLiteral(u"AlbumArtistSortOrder ✓"));
    EXPECT_EQ(P.GetCustomTagField5(), QStringLiteral(u"CustomTagField5 ✓"));
    EXPECT_EQ(P.GetPUID(), QStringLiteral(u"PUID ✓"));
    EXPECT_EQ(P.GetSubtracks(), Copy ? QStringLiteral(u"Subtracks ✓") : QStringLiteral("kept"));
    EXPECT_EQ(P.GetBPM(), QStringLiteral("128"));
    EXPECT_EQ(P.GetCurrentTrack(), 3);
    EXPECT_EQ(P.GetTotalTrack(), 12);
    EXPECT_EQ(P.GetTotalCD(), 2);
    EXPECT_EQ(P.GetRating(), 255); // from the popularimeter list
    EXPECT_EQ(P.GetObscure(), 4);
    EXPECT_EQ(P.GetReleaseType(), 8);
    EXPECT_EQ(P.GetQuality(), 3);
    EXPECT_EQ(P.GetRecordingDate().Day, 17);
    EXPECT_EQ(P.GetReleaseDate().Year, 2002);
    EXPECT_EQ(P.GetMusicBrainzAlbumID(), QStringLiteral("album-id"));
    EXPECT_EQ(P.GetAcoustIDFingerprint(), QStringLiteral("fp"));
    ASSERT_EQ(R.M4AIterator()->APICCount(), 2); // both pictures in the one "covr" item
    EXPECT_EQ(R.M4AIterator()->APIC(0)->PictureType(), 13);
    EXPECT_EQ(R.M4AIterator()->APIC(1)->Data(), Back.Data());
    // A release type of 8 shows up as a cpil item.
    EXPECT_TRUE(R.TagIterator()->ItemExists(QStringLiteral("cpil")));
  }
}

TEST(M4AItems, TextAndXML) {
  QTemporaryDir Dir;
  // ToXML writes picture data into this folder, and the folder is reset at the end so that later
  // code does not write into a removed directory.
  TPictureDataAtom::SetPictureFolder(Dir.path());
  auto T = Read(TextItem("sutr", QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>")) +
                TextItem("\xA9" "lyr", QStringLiteral("one\r\ntwo & three")) + PairItem("trkn", 3, 12) +
                IntItem("cpil", QByteArray(1, '\1')) + Atom("covr", DataAtom(14, "png-bytes")) + Atom("xxxx", "raw"));
  QStringList Lines;
  for (const auto &F : T->TagList())
    Lines.append(F->ToXML());
  // The XML content of the item is embedded as markup, without its XML declaration.
  EXPECT_EQ(Lines[0], QStringLiteral("  <TagField name=\"SUTR\" description=\"\"><a/></TagField>"));
  // The CR LF line break becomes an escaped break tag, and & is escaped like any other text.
  EXPECT_EQ(Lines[1], QStringLiteral(u"  <TagField name=\"©LYR\" language=\"\" description=\"\" content=\"one&lt;br/&gt;two &amp; three\"/>"));
  EXPECT_EQ(Lines[2], QStringLiteral("  <TagField name=\"TRKN\" content=\"3/12\"/>"));
  EXPECT_EQ(Lines[3], QStringLiteral("  <TagField name=\"CPIL\" content=\"1\"/>"));
  EXPECT_TRUE(Lines[4].startsWith(QStringLiteral("  <TagField name=\"COVR\" picture_type=\"Other\" mime_type=\"image/png\" "
                                                 "picture_type_byte=\"14\" description=\"iTunes image\"")))
      << Lines[4].toStdString();
  // The unknown atom produces an empty line.
  EXPECT_EQ(Lines[5], QString());
  const QStringList Saved = QDir(Dir.path()).entryList({QStringLiteral("*.png")});
  // Exactly one PNG file is saved, holding the picture's bytes unchanged.
  ASSERT_EQ(Saved.size(), 1);
  EXPECT_EQ(ReadFile(Dir.filePath(Saved[0])), "png-bytes");
  TPictureDataAtom::SetPictureFolder({});

  // The track item is 32 bytes, as in the first case of LayoutsAsWritten, and the unknown atom is
  // 11 bytes: an 8-byte header plus 3 bytes of content.
  EXPECT_EQ(T->TagList()[2]->ToString(), QStringLiteral("PMKM4ATrackNumber, Size: 32, c: 3, t: 12"));
  EXPECT_EQ(T->TagList()[5]->ToString(), QStringLiteral("PMKM4AUnknownAtom. Size: 11"));
  TM4ATag Fresh;
  Fresh.SetContentByKey(Nam, QStringLiteral("ab"));
  // 26 = 8 bytes of item header + 8 of data header + 8 of type and locale + 2 bytes of text.
  EXPECT_EQ(Fresh.TagList()[0]->ToString(), QStringLiteral(u"Key: ©nam, Content: ab, Exists: 1, Size: 26"));
  // DumpList puts the item's key in front of each ToString line.
  EXPECT_EQ(Fresh.DumpList({}), QStringList{QStringLiteral(u"©nam Key: ©nam, Content: ab, Exists: 1, Size: 26")});
}
