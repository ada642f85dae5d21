/*
 * Tests how TPMKAudioFile chooses each field's value among its ID3v2, APEv2 and ID3v1 tags, and
 * how its setters turn values into ID3v2 frames. The reading tests build files from byte blocks
 * (ID3v2Block, Audio, APEBlock, ID3v1Block), write them into the fixture's temporary directory and
 * load them, so the answer depends on the container and on the APEv2 priority option. The setter
 * tests use objects without a file and look at the frames through ID3v2Tag() and ID3v2Iterator(),
 * since the text getters of such an object return empty strings. Replay gain parsing and
 * conversion, copies between ID3v1 and ID3v2 through a cache file, and picture and comment queries
 * close the file.
 */
#include "QtPrinters.h"
#include "TagFileFixture.h"

#include <gtest/gtest.h>

using namespace TagFiles;

namespace {

// Gives each test its own temporary directory, which QTemporaryDir removes with the fixture, so
// files from one test never reach another.
class FieldAccess : public ::testing::Test {
protected:
  // A failed write is only recorded with EXPECT and the path is still returned, so the test stops
  // at the LoadFromFile assertion that follows.
  QString Make(const QString &AName, const QByteArray &ABytes) {
    const QString Path = FDir.filePath(AName);
    EXPECT_TRUE(Write(Path, ABytes));
    return Path;
  }
  QTemporaryDir FDir;
};

} // namespace

TEST_F(FieldAccess, TextPriorityAmongTags) {
  // One row per priority case: the ID3v2 title (empty for none), the APEv2 title, the priority
  // option and the title Title() must return.
  struct Case {
    const char *Name;
    QByteArray ID3v2Title;
    const char *APETitle;
    bool APEPriority;
    QString Expected;
  };
  // An empty ID3v2 title falls through to APEv2 whatever the option; with both titles present the
  // option decides; with both empty the ID3v1 title "B" is used.
  const Case Cases[] = {
      {"ID3v2 empty, APEv2 wins", QByteArray(), "A", false, QStringLiteral("A")},
      {"APEv2 first by option", QByteArray(), "A", true, QStringLiteral("A")},
      {"ID3v2 before APEv2", "V2", "A", false, QStringLiteral("V2")},
      {"APEv2 before ID3v2 by option", "V2", "A", true, QStringLiteral("A")},
      {"ID3v1 last", QByteArray(), "", false, QStringLiteral("B")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray V2 = ID3v2Block([&](TPMKAudioFile &F) {
      F.SetTitle(QString::fromLatin1(C.ID3v2Title));
      F.SetAlbum(QStringLiteral("x"));
    });
    // The blocks are laid out ID3v2 at the front, 20 audio bytes, then APEv2 and the ID3v1 block
    // at the end of the file.
    const QString Path =
        Make(QStringLiteral("p.mp3"), V2 + Audio(20) + APEBlock({{"Title", C.APETitle}}) + ID3v1Block(QStringLiteral("B")));
    // The constructor argument is the APEv2 priority option the cases vary.
    TPMKAudioFile F(C.APEPriority);
    ASSERT_TRUE(F.LoadFromFile(Path));
    EXPECT_EQ(F.Title(), C.Expected);
  }
}

TEST_F(FieldAccess, ContainerRules) {
  const QByteArray V2 = ID3v2Block([](TPMKAudioFile &F) {
    F.SetTitle(QStringLiteral("  V2 title  "));
    F.SetCurrentTrack(4);
  });
  // Musepack files never answer from ID3v2.
  const QString Mpc = Make(QStringLiteral("a.mpc"), V2 + Audio(5) + APEBlock({{"Artist", "Ape"}}) + ID3v1Block(QStringLiteral("B")));
  // The Musepack file holds an ID3v2 title, no APEv2 title and ID3v1 title "B", so Title() gives
  // "B"; the artist comes from APEv2.
  TPMKAudioFile M;
  ASSERT_TRUE(M.LoadFromFile(Mpc));
  EXPECT_EQ(M.Title(), QStringLiteral("B"));
  EXPECT_EQ(M.Artist(), QStringLiteral("Ape"));

  // The second ID3v1Block argument is the track, 9 here, which loses to the ID3v2 track 4 in an
  // MP3.
  const QString Mp3 = Make(QStringLiteral("a.mp3"), V2 + Audio(5) + ID3v1Block(QStringLiteral("B"), 9));
  TPMKAudioFile P;
  ASSERT_TRUE(P.LoadFromFile(Mp3));
  EXPECT_EQ(P.Title(), QStringLiteral("V2 title")); // trimmed
  EXPECT_EQ(P.CurrentTrack(), 4);

  // Nothing loaded: texts are empty, numbers still come from the ID3v2 object.
  TPMKAudioFile Empty;
  Empty.SetTitle(QStringLiteral("T"));
  Empty.SetCurrentTrack(7);
  EXPECT_EQ(Empty.Title(), QString());
  EXPECT_EQ(Empty.CurrentTrack(), 7);
}

// Without an ID3v2 tag the track and date come from the ID3v1 block alone.
TEST_F(FieldAccess, TrackFallsBackToID3v1AndDateToID3v1Year) {
  QByteArray V1 = ID3v1Block(QStringLiteral("B"), 9);
  // The year field starts at offset 93: three tag bytes plus three 30-byte texts.
  V1.replace(93, 4, "1987");
  const QString Mp3 = Make(QStringLiteral("b.mp3"), Audio(5) + V1);
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(Mp3));
  EXPECT_EQ(F.CurrentTrack(), 9);
  // ID3v1 holds no total, so TotalTrack stays -1, and its year feeds only the release date, never
  // the recording date.
  EXPECT_EQ(F.TotalTrack(), -1);
  EXPECT_EQ(F.ReleaseDate().Year, 1987);
  EXPECT_EQ(F.RecordingDate().Year, -1);
}

TEST(FieldSetters, TrackDiscAndIntegerFrames) {
  TPMKAudioFile F;
  // With no current track yet, TRCK holds "-1/12"; setting the current track later fills in the
  // part before the slash and keeps the total.
  F.SetTotalTrack(12);
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TRCK")->Content(), QStringLiteral("-1/12"));
  F.SetCurrentTrack(3);
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TRCK")->Content(), QStringLiteral("3/12"));
  F.SetCurrentTrack(5);
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TRCK")->Content(), QStringLiteral("5/12"));
  TPMKAudioFile G;
  G.SetCurrentTrack(5);
  // Without a total the frame holds the bare number, with no slash.
  EXPECT_EQ(G.ID3v2Tag()->TextFrame("TRCK")->Content(), QStringLiteral("5"));
  G.SetCurrentTrack(-1); // an absent track empties the frame, never "-1"
  EXPECT_EQ(G.ID3v2Tag()->TextFrame("TRCK")->Content(), QString());
  G.SetCurrentCD(2);
  EXPECT_EQ(G.ID3v2Tag()->TextFrame("TPOS")->Content(), QStringLiteral("2"));

  G.SetReleaseType(8);
  EXPECT_EQ(G.ReleaseType(), 8);
  // Release type 0 removes the "ReleaseType" TXXX frame instead of writing a zero.
  G.SetReleaseType(0);
  EXPECT_EQ(G.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("ReleaseType")), nullptr);
  G.SetQuality(3);
  // Quality is kept as the text of a COMM frame described "Songs-DB_Preference", and 3 reads back
  // from that text.
  EXPECT_EQ(G.ID3v2Iterator()->FindCOMMFrame(QStringLiteral("Songs-DB_Preference"))->Content(), QStringLiteral("Good copy"));
  EXPECT_EQ(G.Quality(), 3);
  G.SetRecordingDate({2005, 3, 7, 0, 0, 0});
  // The date is written zero-padded as year-month-day: {2005, 3, 7} gives "2005-03-07".
  EXPECT_EQ(G.ID3v2Tag()->TextFrame("TDRC")->Content(), QStringLiteral("2005-03-07"));
  G.SetTIPL(QStringLiteral("a\r\nb"));
  // A CR LF line break becomes the NUL that separates TIPL entries, so "a\r\nb" is stored as the
  // three characters a, NUL, b.
  EXPECT_EQ(G.ID3v2Tag()->TextFrame("TIPL")->Content(), QStringView(u"a\0b", 3).toString());
  EXPECT_EQ(G.TIPL(), QString()); // text fields of an object without a file are empty
  G.SetMusicBrainzRecordingID(QStringLiteral("id"));
  EXPECT_EQ(G.ID3v2Tag()->PropertyGetter()->GetMusicBrainzRecordingID(), QStringLiteral("id"));
  G.SetCustomTagField2(QStringLiteral("c2"));
  EXPECT_EQ(G.CustomTagField2(), QStringLiteral("c2"));
}

// A field that is set leaves no other frame with its old value: a second artist frame goes, and
// the comment stands in the program's frame and in the standard comment frame.
TEST(FieldSetters, SetFieldsReplaceEveryOldValue) {
  // Two TPE1 frames and a "deu" comment stand in for values another tagger left behind.
  TPMKAudioFile F;
  F.ID3v2Tag()->AddTagItem(std::make_unique<TPMKID3v2TextField>("TPE1", QStringLiteral("Old one")));
  F.ID3v2Tag()->AddTagItem(std::make_unique<TPMKID3v2TextField>("TPE1", QStringLiteral("Old two")));
  F.ID3v2Tag()->AddTagItem(std::make_unique<TPMKID3v2CommentField>("deu", QString(), QStringLiteral("old")));
  F.SetArtist(QStringLiteral("New"));
  F.SetComment(QStringLiteral("Note"));
  // Counts every TPE1 frame in the whole tag list, not only the first one found.
  int Artists = 0;
  for (const auto &Frame : F.ID3v2Tag()->TagList())
    Artists += Frame->Key() == "TPE1" ? 1 : 0;
  EXPECT_EQ(Artists, 1);
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TPE1")->Content(), QStringLiteral("New"));
  // The "deu" comment is replaced, not kept beside the new one: exactly one COMM remains, in
  // "eng".
  ASSERT_EQ(F.ID3v2Iterator()->COMMCount(), 1);
  EXPECT_EQ(F.ID3v2Iterator()->COMM(0)->Content(), QStringLiteral("Note"));
  EXPECT_EQ(F.ID3v2Iterator()->COMM(0)->Language(), QByteArray("eng"));
  EXPECT_EQ(F.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("Comment"))->Content(), QStringLiteral("Note"));
}

TEST(FieldSetters, RatingLevels) {
  struct Case {
    int Stored;
    int Read;
  };
  // Each row pairs the byte given to SetRating with the level Rating() returns: 200 reads as 229,
  // 199 as 204, 1 as 25 and 128 as 153, while 0, 25 and 255 read back unchanged.
  const Case Cases[] = {{200, 229}, {199, 204}, {1, 25}, {25, 25}, {255, 255}, {128, 153}, {0, 0}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Stored);
    TPMKAudioFile F;
    F.SetRating(C.Stored);
    EXPECT_EQ(F.Rating(), C.Read);
  }
  TPMKAudioFile F;
  F.SetRating(300); // clamped into the byte
  EXPECT_EQ(F.Rating(), 255);
  // A rating of 0 still leaves one POPM frame, holding 0, rather than removing it.
  F.SetRating(0);
  EXPECT_EQ(F.ID3v2Iterator()->POPMCount(), 1);
  EXPECT_EQ(F.ID3v2Iterator()->POPM(0)->Rating(), 0);
}

TEST(ReplayGain, ValuesAndConversion) {
  struct Case {
    const char *Text;
    double Value;
  };
  // A unit suffix is ignored ("-6.5 dB" gives -6.5); text that is no number and the value 150 both
  // give 1.0; no frame at all gives 0.0.
  const Case Cases[] = {{"-6.5 dB", -6.5}, {"abc", 1.0}, {"150", 1.0}, {"", 0.0}, {"0.98", 0.98}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    TPMKAudioFile F;
    F.SetHasID3v2();
    // The empty case adds no TXXX frame, which is what makes it read as 0.0.
    if (*C.Text)
      F.AddTXXXItemToID3v2List(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QString::fromLatin1(C.Text));
    EXPECT_DOUBLE_EQ(F.ReplayTrackGain(), C.Value);
  }
  TPMKAudioFile F;
  F.SetHasID3v2();
  F.AddTXXXItemToID3v2List(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-6.5 dB"));
  // With the only replay gain frame deleted, there is nothing to convert and the call returns
  // false.
  F.ID3v2Tag()->DeleteTXXXFrame(QStringLiteral("REPLAYGAIN_TRACK_GAIN"));
  EXPECT_FALSE(F.ConvertReplayGainToID3v2(false));
  // A value held by the APE tag is added to ID3v2 in lower case, and as iTunes normalisation.
  TPMKAudioFile G;
  // The APEv2 tag is marked as existing by hand, since this object loaded no file.
  G.APEv2Tag()->SetContentByKey(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), QStringLiteral("-6.5 dB"));
  G.APEv2Tag()->SetExists(true);
  EXPECT_TRUE(G.ConvertReplayGainToID3v2(true));
  const TPMKID3v2TXXXWXXXField *T = G.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("replaygain_track_gain"));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->Description(), QStringLiteral("replaygain_track_gain"));
  EXPECT_EQ(T->Content(), QStringLiteral("-6.5"));
  const TPMKID3v2CommentField *N = G.ID3v2Iterator()->FindCOMMFrame(QStringLiteral("iTunNORM"));
  ASSERT_NE(N, nullptr);
  // The iTunes normalisation comment holds ten hexadecimal fields computed from -6.5 dB, each
  // value given twice in a row.
  EXPECT_EQ(N->Content(), QStringLiteral(" 00001173 00001173 00002B9F 00002B9F 00024CA8 00024CA8 00007FFF 00007FFF 00024CA8 00024CA8"));
  G.MapReplayGain();
  // The raw text goes over, into the frame of that name whatever its case.
  EXPECT_EQ(G.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("REPLAYGAIN_TRACK_GAIN"))->Content(), QStringLiteral("-6.5 dB"));
}

TEST(Copies, ID3v1AndID3v2BothWays) {
  TPMKAudioFile F;
  F.SetHasID3v2();
  TPMKID3v1Tag V1;
  V1.SetContentByKey(QStringLiteral("Title"), QStringLiteral(" From v1 "));
  V1.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("Rock"));
  V1.SetContentByKeyAsInteger(QStringLiteral("Year"), 1999);
  V1.SetContentByKeyAsInteger(QStringLiteral("Track"), 4);
  // The title loses its surrounding spaces, the genre goes over as its name, and the ID3v1 year
  // goes into TDRL, the release date.
  F.CopyID3v1ToID3v2(true, &V1);
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TIT2")->Content(), QStringLiteral("From v1"));
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TCON")->Content(), QStringLiteral("Rock"));
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TDRL")->Content(), QStringLiteral("1999"));
  EXPECT_EQ(F.ID3v2Tag()->TextFrame("TRCK")->Content(), QStringLiteral("4"));

  // Texts are read by the container's rule: from a cache file, not from an object without a file.
  QTemporaryDir Dir;
  // The cache file lets G read its texts the way a loaded file does, which an object without a
  // file cannot.
  const QString Cache = Dir.filePath(QStringLiteral("t.ID32"));
  F.SaveID3v2CacheAsFile(Cache, true);
  TPMKAudioFile G;
  ASSERT_TRUE(G.LoadFromFile(Cache));
  G.CopyID3v2ToID3v1(true);
  const QByteArray B = G.ID3v1Tag()->SaveToBytes();
  // The ID3v1 title field at offset 3 is zero-padded after "From v1"; byte 126 holds the track and
  // byte 127 the genre index, 17 for Rock.
  EXPECT_EQ(B.mid(3, 8), QByteArray("From v1\0", 8));
  EXPECT_EQ(B.mid(93, 4), QByteArray("1999"));
  EXPECT_EQ(B[126], char(4));
  EXPECT_EQ(B[127], char(17));
  // Without overwrite, only empty ID3v1 fields are filled.
  G.ID3v1Tag()->SetContentByKey(QStringLiteral("Title"), QStringLiteral("kept"));
  // With overwrite off, the title already set to "kept" stays; only empty ID3v1 fields would take
  // ID3v2 values.
  G.CopyID3v2ToID3v1(false);
  EXPECT_EQ(G.ID3v1Tag()->SaveToBytes().mid(3, 5), QByteArray("kept\0", 5));
}

TEST(PictureAndComment, DerivedQueries) {
  TPMKAudioFile F;
  EXPECT_FALSE(F.HasPictures());
  // With no picture, GetOptimalArtistPictureID gives -1; after one picture is added it gives 0,
  // that picture's index.
  EXPECT_EQ(F.GetOptimalArtistPictureID(), -1);
  auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
  P->SetPictureType(9);
  P->SetMIMEType("image/png");
  P->SetData(QByteArray(100, 'p'));
  F.ID3v2Tag()->AddTagItem(std::move(P));
  EXPECT_TRUE(F.HasPictures());
  EXPECT_EQ(F.GetOptimalArtistPictureID(), 0);
  F.AddCOMMItemToID3v2List(QString(), QStringLiteral("line 1\r\nline 2"));
  EXPECT_TRUE(F.HasMultipleComments());
  // GetFirstNativeComment joins the lines of the comment with a single space in place of the CR
  // LF.
  EXPECT_EQ(F.GetFirstNativeComment(), QStringLiteral("line 1 line 2"));
  // GetOptimalDigitText gives an empty string for 0.
  EXPECT_EQ(TPMKAudioFile::GetOptimalDigitText(0), QString());
}
