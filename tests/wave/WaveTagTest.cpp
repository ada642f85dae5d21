/*
 * Tests TPMKWavTag, the RIFF INFO tag: how items are laid out with their pad bytes, where reading
 * stops, which item identifiers feed the property getter, and how items are set, cleared, copied
 * and shown as XML. TRead wraps item bytes in a LIST INFO header and reads them from offset 12
 * with a given list size. The later tests check the WAVE and APEv2 key tables. CheckRoundTrip sets
 * a value under each row's key and reads it back through the getter for that row's field. The
 * Apply tests rebuild a tag of each format from one set of common field values.
 */
#include "ContainerTestSupport.h"
#include "PMKAudioFileAPEv2FieldMapUnit.h"
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileFieldTableUnit.h"
#include "PMKWavFieldMapUnit.h"
#include "PMKWavTagUnit.h"
#include "QtPrinters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using ContainerTest::U32LE;

// Callers pass the text with its terminating NUL, so "Song" is 5 bytes, 13 with the header and 14
// with the pad.
QByteArray Item(const char *AId, const QByteArray &AData, bool APad = true) {
  QByteArray B = QByteArray(AId, 4) + U32LE(quint32(AData.size())) + AData;
  if (APad && (AData.size() & 1))
    B.append('\0');
  return B;
}

// Reads AItems as the body of an "INFO" list (behind the type) that states AListSize.
struct TRead {
  TPMKWavTag Tag;
  // The size in the bytes is 0, and reading starts past it at 12, the first item. SetLISTSize
  // gives the size instead, by default the items plus 4 for "INFO".
  explicit TRead(const QByteArray &AItems, qint64 AListSize = -1, const QByteArray &AAfter = {}) {
    QByteArray Bytes = QByteArray("LIST") + U32LE(0) + QByteArray("INFO") + AItems + AAfter;
    QBuffer B(&Bytes);
    B.open(QIODevice::ReadOnly);
    Tag.SetLISTSize(quint32(AListSize < 0 ? AItems.size() + 4 : AListSize));
    Tag.LoadFromStream(B, QString(), 12, TSeekOrigin::soBeginning);
  }
  // Each field as KEY=text in tag order; every field is taken to be a text field.
  QStringList Items() const {
    QStringList L;
    for (const auto &F : Tag.TagList())
      L.append(QString::fromLatin1(F->Key()) + QLatin1Char('=') + static_cast<const TPMKAbstractTextField *>(F.get())->Content());
    return L;
  }
};

} // namespace

// The text is written as UTF-8 with a NUL, and the size counts both. "Song" states 5 and takes a
// pad byte; "Songs" states 6 and needs none; "é" is 2 bytes plus NUL, 3, and 12 in all. Size() is
// the whole item with header and pad, while GetSize and the list size add 4 for "INFO".
TEST(WaveTag, ItemsAreLaidOutWithTheirPadByte) {
  struct Case {
    QString Text;
    QByteArray Bytes;
  };
  const Case Cases[] = {
      {QStringLiteral("Song"), QByteArray("INAM\x05\0\0\0Song\0\0", 14)},
      {QStringLiteral("Songs"), QByteArray("INAM\x06\0\0\0Songs\0", 14)},
      {QStringLiteral("\u00e9"), QByteArray("INAM\x03\0\0\0\xc3\xa9\0\0", 12)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text.toStdString());
    TPMKWavTag Tag;
    Tag.SetContentByKey(QStringLiteral("INAM"), C.Text);
    EXPECT_EQ(Tag.SaveToBytes(), C.Bytes);
    EXPECT_EQ(static_cast<const TPMKWAVCommentField *>(Tag.TagList()[0].get())->Size(), quint32(C.Bytes.size()));
    EXPECT_EQ(Tag.GetSize(), 4 + C.Bytes.size());
    const QByteArray List = Tag.ListChunk();
    EXPECT_EQ(List, QByteArray("LIST") + U32LE(quint32(4 + C.Bytes.size())) + "INFO" + C.Bytes);
    EXPECT_EQ(TRead(C.Bytes).Items(), QStringList{QStringLiteral("INAM=") + C.Text});
  }
}

// IRTD at "0" and the empty IART are left out, but ICMT "0" is written as text, 10 bytes. Once
// IRTD holds 196, the rating getter reads it.
TEST(WaveTag, NumericItemsHoldingZeroAreAbsent) {
  TPMKWavTag Tag;
  Tag.SetContentByKey(QStringLiteral("IRTD"), QStringLiteral("0"));
  Tag.SetContentByKey(QStringLiteral("ICMT"), QStringLiteral("0"));
  Tag.SetContentByKey(QStringLiteral("IART"), QString());
  EXPECT_EQ(Tag.SaveToBytes(), Item("ICMT", QByteArray("0", 2)));
  EXPECT_EQ(Tag.GetSize(), 4 + 10);
  Tag.SetContentByKey(QStringLiteral("IRTD"), QStringLiteral("196"));
  EXPECT_EQ(Tag.PropertyGetter()->GetRating(), 196);
}

// End is EndPosition less the 12 bytes in front of the first item. Reading stops at the list's
// stated end or at the stream's end. A LIST or cue chunk stops it where that chunk begins, while
// after a smpl chunk End is the list's end, 14 + 44 + 14 = 72. Items without pad bytes are still
// read, 13 + 13 = 26.
TEST(WaveTag, ReadingStopsWhereTheListDoes) {
  const QByteArray Title = Item("INAM", QByteArray("Song", 5));
  const QByteArray Artist = Item("IART", QByteArray("Band", 5));
  struct Case {
    const char *Name;
    QByteArray Items;
    qint64 ListSize; // -1: the items and the type
    QStringList Expected;
    qint64 End; // where reading ended, from the first item
  };
  // An item claiming 1000000 bytes keeps the 3 bytes left in the list, ending at 14 + 8 + 3.
  // Blanks and the NUL around a text are trimmed. An item with an empty identifier is skipped, but
  // its 10 bytes are passed over. Text that is not valid UTF-8 is taken one byte per character, so
  // 0xF6 reads as the same ö as the UTF-8 pair C3 B6.
  const Case Cases[] = {
      {"pad bytes", Title + Artist, -1, {QStringLiteral("INAM=Song"), QStringLiteral("IART=Band")}, 28},
      {"no pad bytes", Item("INAM", QByteArray("Song", 5), false) + Item("IART", QByteArray("Band", 5), false), -1,
       {QStringLiteral("INAM=Song"), QStringLiteral("IART=Band")}, 26},
      {"a smpl chunk inside the stated size ends at the list's end", Title + Item("smpl", QByteArray(36, '\1')) + Artist,
       -1, {QStringLiteral("INAM=Song")}, 14 + 44 + 14},
      {"a LIST chunk ends the items", Title + Item("LIST", QByteArray("adtlxxxx")) + Artist, -1,
       {QStringLiteral("INAM=Song")}, 14},
      {"a cue chunk ends the items", Title + Item("cue ", QByteArray(4, '\0')), -1, {QStringLiteral("INAM=Song")}, 14},
      {"an item claiming more than the list is cut at its end", Title + QByteArray("ICMT") + U32LE(1000000) + "abc", -1,
       {QStringLiteral("INAM=Song"), QStringLiteral("ICMT=abc")}, 14 + 11},
      {"the stated size ends the list", Title + Artist, 4 + 14, {QStringLiteral("INAM=Song")}, 14},
      {"a size past the stream ends at the stream", Title, 5000, {QStringLiteral("INAM=Song")}, 14},
      {"blanks around a text go", Item("IGNR", QByteArray("  Rock \0", 8)), -1, {QStringLiteral("IGNR=Rock")}, 16},
      {"an empty identifier is dropped", Item("\0\0\0\0", QByteArray("x", 2)) + Title, -1, {QStringLiteral("INAM=Song")},
       10 + 14},
      {"8-bit text that is not UTF-8", Item("IART", QByteArray("Mot\xf6rhead", 10)), -1,
       {QStringLiteral("IART=Mot\u00f6rhead")}, 18},
      {"UTF-8 text", Item("IART", QByteArray("Mot\xc3\xb6rhead", 11)), -1, {QStringLiteral("IART=Mot\u00f6rhead")}, 20},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TRead R(C.Items, C.ListSize);
    EXPECT_EQ(R.Items(), C.Expected);
    EXPECT_EQ(R.Tag.EndPosition(), 12 + C.End);
  }
}

// The current track 3 comes from ITRK and the total 12 from TRKN "0/12". Unparsable OBSC reads -1
// and RELT 0, and an absent rating is -1. TIPL's NUL-separated parts are joined with CRLF, and the
// lowercase "iart" is read as the artist. An empty tag gives -1 and empty text.
TEST(WaveTag, PropertiesComeFromTheirIdentifiers) {
  TRead R(Item("TRKN", QByteArray("0/12", 5)) + Item("ITRK", QByteArray("3", 2)) + Item("DISC", QByteArray("1/2", 4)) +
          Item("OBSC", QByteArray("x", 2)) + Item("RELT", QByteArray("x", 2)) + Item("ICRD", QByteArray("2004-05-06", 11)) +
          Item("TIPL", QByteArray("a\0b", 4)) + Item("iart", QByteArray("lower", 6)));
  TPMKAudioFileAbstractPropertyGetter &G = *R.Tag.PropertyGetter();
  EXPECT_EQ(G.GetCurrentTrack(), 3);
  EXPECT_EQ(G.GetTotalTrack(), 12);
  EXPECT_EQ(G.GetCurrentCD(), 1);
  EXPECT_EQ(G.GetTotalCD(), 2);
  EXPECT_EQ(G.GetObscure(), -1);
  EXPECT_EQ(G.GetReleaseType(), 0);
  EXPECT_EQ(G.GetQuality(), 0);
  EXPECT_EQ(G.GetRating(), -1);
  EXPECT_EQ(G.GetReleaseDate().Year, 2004);
  EXPECT_EQ(G.GetReleaseDate().Day, 6);
  EXPECT_EQ(G.GetTIPL(), QStringLiteral("a\r\nb"));
  EXPECT_EQ(G.GetArtist(), QStringLiteral("lower"));
  EXPECT_EQ(G.GetMusicBrainzArtistID(), QString());
  TPMKWavTag Empty;
  EXPECT_EQ(Empty.PropertyGetter()->GetCurrentTrack(), -1);
  EXPECT_EQ(Empty.PropertyGetter()->GetTitle(), QString());
}

TEST(WaveTag, SettingAndClearing) {
  TRead R(Item("INAM", QByteArray("Old", 4)) + Item("ICRD", QByteArray("1999", 5)) + Item("TRKN", QByteArray("1", 2)) +
          Item("ICRD", QByteArray("2000", 5)) + Item("XTRA", QByteArray("keep", 5)));
  // Keys match without regard to case: "inam" replaces the INAM item where it stands and keeps its
  // name, while a new key is appended.
  R.Tag.SetContentByKey(QStringLiteral("inam"), QStringLiteral("New"));
  R.Tag.SetContentByKey(QStringLiteral("IART"), QStringLiteral("Added"));
  EXPECT_EQ(R.Items(), (QStringList{QStringLiteral("INAM=New"), QStringLiteral("ICRD=1999"), QStringLiteral("TRKN=1"),
                                    QStringLiteral("ICRD=2000"), QStringLiteral("XTRA=keep"), QStringLiteral("IART=Added")}));
  // With two ICRD items, the first one is read.
  EXPECT_EQ(R.Tag.GetContentByKey(QStringLiteral("icrd")), QStringLiteral("1999"));
  EXPECT_EQ(R.Tag.GetContentByKeyAsInteger(QStringLiteral("ICRD")), 1999);
  EXPECT_EQ(R.Tag.GetContentByKeyAsInteger(QStringLiteral("INAM")), -1);
  // TRKN and the first ICRD are removed, while the second ICRD and the text items stay.
  R.Tag.ClearIntegerTags();
  EXPECT_EQ(R.Items(), (QStringList{QStringLiteral("INAM=New"), QStringLiteral("ICRD=2000"), QStringLiteral("XTRA=keep"),
                                    QStringLiteral("IART=Added")}));
  R.Tag.Clear();
  EXPECT_TRUE(R.Tag.TagList().empty());
}

TEST(WaveTag, CopyNeededAndXML) {
  struct Case {
    const char *Key;
    bool CopyNeeded;
  };
  // IsCopyNeeded depends on the key's case: "INAM" is false but "inam" is true.
  for (const Case &C : {Case{"SBTR", true}, Case{"sbtr", true}, Case{"INAM", false}, Case{"inam", true}, Case{"XTRA", true},
                        Case{"ITRK", true}, Case{"TMCL", false}}) {
    SCOPED_TRACE(C.Key);
    EXPECT_EQ(TPMKWAVCommentField(C.Key, QStringLiteral("x")).IsCopyNeeded(), C.CopyNeeded);
  }
  // SBTR content is embedded as XML without its declaration. Other text goes into an escaped
  // content attribute, with CRLF as an escaped <br/>. An empty field gives no XML, and a lowercase
  // key is written in capitals.
  EXPECT_EQ(TPMKWAVCommentField("SBTR", QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t/>")).ToXML(),
            QStringLiteral("  <TagField name=\"SBTR\" description=\"\"><t/></TagField>"));
  EXPECT_EQ(TPMKWAVCommentField("LYRI", QStringLiteral("a&b\r\nc")).ToXML(),
            QStringLiteral("  <TagField name=\"LYRI\" language=\"\" description=\"\" content=\"a&amp;b&lt;br/&gt;c\"/>"));
  EXPECT_EQ(TPMKWAVCommentField("LYRI", QString()).ToXML(), QString());
  EXPECT_EQ(TPMKWAVCommentField("inam", QStringLiteral("T")).ToXML(), QStringLiteral("  <TagField name=\"INAM\" content=\"T\"/>"));
}

// The key tables name fields the audio file object has, and every key a table writes is the
// key the same format's property getter reads the field from.
namespace {

using TGetter = TPMKAudioFileAbstractPropertyGetter;

// Maps each field name from the shared field lists to its getter on the abstract property getter,
// grouped by the kind of value returned. Two further names are added by hand.
struct TFieldGetters {
  std::map<std::string, QString (TGetter::*)()> Text;
  std::map<std::string, qint32 (TGetter::*)()> Number;
  std::map<std::string, TPMKAudioFileDateRecord (TGetter::*)()> Date;
  TFieldGetters() {
#define SW_TEXT(Name, Getter, ...) Text[#Name] = &TGetter::Getter;
#define SW_NUMBER(Name, Getter, ...) Number[#Name] = &TGetter::Getter;
#define SW_DATE(Name, Getter, ...) Date[#Name] = &TGetter::Getter;
    SW_PMK_TEXT_FIELDS(SW_TEXT)
    SW_PMK_CUSTOM_FIELDS(SW_TEXT)
    SW_PMK_NUMBER_FIELDS(SW_NUMBER)
    SW_PMK_DATE_FIELDS(SW_DATE)
#undef SW_TEXT
#undef SW_NUMBER
#undef SW_DATE
    Text[TPMKFieldSource::FeaturedArtist] = &TGetter::GetFeaturedArtist;
    Number[TPMKFieldSource::Popularimeters] = &TGetter::GetRating;
  }
};

// Every row must name a field that has a getter, and a second field, when given, must be numeric.
// Rows with frOnlyWhenPresent are not round-tripped. Otherwise a fresh tag gets a value under the
// row's key, and the getter for the field must return it: "3/12" as track text gives 3 for the
// field and 12 for the second field, and a popularimeter entry rated 80 gives 80.
template <typename ATag> void CheckRoundTrip(TPMKFieldKeyTable ARows) {
  const TFieldGetters G;
  for (const TPMKFieldKeyRow &R : ARows) {
    SCOPED_TRACE(std::string(R.Field) + " as " + R.Key);
    ASSERT_TRUE(G.Text.count(R.Field) || G.Number.count(R.Field) || G.Date.count(R.Field));
    if (R.Field2) {
      ASSERT_TRUE(G.Number.count(R.Field2));
    }
    if (R.Flags & frOnlyWhenPresent)
      continue; // an extra copy of a field some players read
    ATag Tag;
    const QString Key = QLatin1String(R.Key);
    TGetter &Get = *Tag.PropertyGetter();
    switch (R.Conversion) {
    case TPMKFieldConversion::Text:
    case TPMKFieldConversion::FeaturedArtist:
      Tag.SetContentByKey(Key, QStringLiteral("value of ") + Key);
      EXPECT_EQ((Get.*G.Text.at(R.Field))(), QStringLiteral("value of ") + Key);
      break;
    case TPMKFieldConversion::TrackText:
      Tag.SetContentByKey(Key, QStringLiteral("3/12"));
      EXPECT_EQ((Get.*G.Number.at(R.Field))(), 3);
      EXPECT_EQ((Get.*G.Number.at(R.Field2))(), 12);
      break;
    case TPMKFieldConversion::Decimal:
    case TPMKFieldConversion::DecimalWhenPositive:
      Tag.SetContentByKey(Key, QStringLiteral("5"));
      EXPECT_EQ((Get.*G.Number.at(R.Field))(), 5);
      break;
    case TPMKFieldConversion::DateText:
      Tag.SetContentByKey(Key, QStringLiteral("2004-05-06"));
      EXPECT_EQ((Get.*G.Date.at(R.Field))().Year, 2004);
      break;
    case TPMKFieldConversion::Popularimeters:
      Tag.SetContentByKey(Key, QStringLiteral("someone@example.org=80"));
      if constexpr (std::is_same_v<ATag, TPMKAPEv2Tag>) {
        Tag.LoadFromBytes(Tag.SaveToBytes()); // ratings are taken apart when the tag is read
      }
      EXPECT_EQ((Get.*G.Number.at(R.Field))(), 80);
      break;
    }
  }
}

} // namespace

TEST(WaveTag, KeyTableAgreesWithThePropertyGetter) {
  CheckRoundTrip<TPMKWavTag>(TPMKWavFieldMap::Rows());
  // A field with a key maps to it; a field with none gives an empty QByteArray.
  EXPECT_EQ(TPMKWavFieldMap::KeyOfField("Title"), QByteArray("INAM"));
  EXPECT_EQ(TPMKWavFieldMap::KeyOfField("AcoustID_ID"), QByteArray());
}

TEST(APEv2KeyTable, AgreesWithThePropertyGetter) {
  CheckRoundTrip<TPMKAPEv2Tag>(TPMKAPEv2FieldMap::Rows());
  // Studio is written as "Record Location", and ISRC has no key in this table.
  EXPECT_EQ(TPMKAPEv2FieldMap::KeyOfField("Studio"), QByteArray("Record Location"));
  EXPECT_EQ(TPMKAPEv2FieldMap::KeyOfField("ISRC"), QByteArray());
}

// Rebuilding a tag from the common model: what each format receives.
namespace {

// Rating 0 and date parts of -1 are what the rebuild tests below expect to leave no rating and a
// date alone.
TPMKCommonFieldValues SomeValues() {
  TPMKCommonFieldValues V;
  V.Texts[QStringLiteral("Title")] = QStringLiteral("Tïtle");
  V.Texts[QStringLiteral("BPM")] = QStringLiteral("120");
  V.Texts[QStringLiteral("Subtracks")] = QStringLiteral("sub");
  V.Texts[QStringLiteral("MusicBrainzArtistID")] = QStringLiteral("mb-artist");
  V.Numbers[QStringLiteral("CurrentTrack")] = 3;
  V.Numbers[QStringLiteral("TotalTrack")] = 12;
  V.Numbers[QStringLiteral("CurrentCD")] = 1;
  V.Numbers[QStringLiteral("Rating")] = 0;
  V.Numbers[QStringLiteral("ReleaseType")] = 5;
  V.Dates[QStringLiteral("RecordingDate")] = {2004, 5, 6, -1, -1, -1};
  V.FeaturedArtist = {QStringLiteral("feat."), QStringLiteral("Guest")};
  V.PopularimeterList = QStringLiteral("a@b=80;c@d=20");
  return V;
}

// Only fields whose Exists() is true, so items emptied by a rebuild but still in the list are left
// out.
template <typename ATag> QStringList ExistingItems(const ATag &ATagIn) {
  QStringList L;
  for (const auto &F : ATagIn.TagList())
    if (F->Exists())
      L.append(QString::fromLatin1(F->Key()) + QLatin1Char('=') +
               static_cast<const TPMKAbstractTextField *>(F.get())->Content());
  return L;
}

} // namespace

// Runs without and with copying, and SBTR is written only when copying. The existing TRKN stays
// first, rewritten as 3/12. IART and IRTD are emptied, as the values have no artist and a rating
// of 0, and MusicBrainzArtistID is not written.
TEST(WaveTag, RebuiltFromTheCommonFields) {
  for (const bool Copy : {false, true}) {
    SCOPED_TRACE(Copy);
    TPMKWavTag Tag;
    Tag.SetContentByKey(QStringLiteral("TRKN"), QStringLiteral("9"));
    Tag.SetContentByKey(QStringLiteral("IRTD"), QStringLiteral("200"));
    Tag.SetContentByKey(QStringLiteral("IART"), QStringLiteral("Old artist"));
    TPMKWavFieldMap::Apply(SomeValues(), Tag, Copy);
    QStringList Expected = {QStringLiteral("TRKN=3/12"), QStringLiteral("INAM=Tïtle"), QStringLiteral("FTAR=feat.|Guest"),
                            QStringLiteral("IBPM=120"), QStringLiteral("ITRK=3"), QStringLiteral("DISC=1"),
                            QStringLiteral("RELT=5"), QStringLiteral("RECY=2004-05-06")};
    if (Copy)
      Expected.insert(4, QStringLiteral("SBTR=sub"));
    EXPECT_EQ(ExistingItems(Tag), Expected); // the artist and the rating emptied, nothing added empty
  }
}

// The old MM/BPM item is rewritten in place and the value is also written under "BPM". M2_Lyrics,
// absent from the values, is emptied. Ratings go in as the whole popularimeter list, and the
// recording date goes in as "Year".
TEST(APEv2KeyTable, RebuiltFromTheCommonFields) {
  TPMKAPEv2Tag Tag;
  Tag.SetContentByKey(QStringLiteral("M2_Lyrics"), QStringLiteral("old lyrics"));
  Tag.SetContentByKey(QStringLiteral("MM/BPM"), QStringLiteral("99"));
  TPMKAPEv2FieldMap::Apply(SomeValues(), Tag, false);
  EXPECT_EQ(ExistingItems(Tag),
            (QStringList{QStringLiteral("MM/BPM=120"), QStringLiteral("Title=Tïtle"), QStringLiteral("M2_FeaturedArtist=feat.|Guest"),
                         QStringLiteral("BPM=120"), QStringLiteral("Track=3/12"), QStringLiteral("CD=1"),
                         QStringLiteral("M2_Rating=a@b=80;c@d=20"), QStringLiteral("ReleaseType=5"),
                         QStringLiteral("Year=2004-05-06"),
                         QStringLiteral("Musicbrainz_Artistid=mb-artist")}));
}
