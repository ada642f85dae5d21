/*
 * Checks the frame conversions the ID3v2 tag class applies after reading and before writing. Tags
 * are either loaded from raw bytes built with the ID3v2Bytes helpers or assembled from fields and
 * saved. On reading, the class rewrites frames: split track and disc numbers, MusicMatch comments,
 * featured and multiple artists. tmNoFrameConversion turns this off. On writing, frames are
 * dropped or added according to the tag modes. The tests also check that edits leave the
 * iterator's per-kind sub-lists pointing only into the tag's own frame list, and they check the
 * track and disc records.
 */
#include "ID3v2TestBytes.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ID3v2Bytes;

TEST(ID3v2Conversion, MultipleArtistsAreSplit) {
  TPMKAudioFileID3v2TagClass T;
  // The body starts with encoding byte 3 (UTF-8 in ID3v2) and holds two zero-terminated values,
  // "A" and "B". Reading joins them with a comma into TPE1 and records each value between bars in
  // a TXXX frame.
  ASSERT_TRUE(Load(T, Tag(4, Frame("TPE1", QByteArray("\x03" "A\x00" "B\x00", 5), true))));
  EXPECT_EQ(Text(T, "TPE1"), QStringLiteral("A,B"));
  ASSERT_NE(T.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("#Morvat Multiple Artists")), nullptr);
  EXPECT_EQ(T.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("#Morvat Multiple Artists"))->Content(),
            QStringLiteral("|A|,|B|"));
  EXPECT_TRUE(T.HasConvertedMultipleArtists());
}

TEST(ID3v2Conversion, RatingSnap) {
  // Each pair is an input rating and its expected result. The expectations move a rating up to the
  // next step, never down: 1 becomes 25, 21 becomes 51, 123 and 128 become 153, and 200 becomes
  // 229, while 0 and 25 stay.
  const std::pair<int, int> Cases[] = {{200, 229}, {25, 25}, {0, 0}, {1, 25}, {21, 51}, {254, 255}, {128, 153}, {123, 153}};
  for (const auto &[In, Out] : Cases) {
    SCOPED_TRACE(In);
    EXPECT_EQ(TPMKAudioFileID3v2TagClass::SnapRating(In), Out);
  }
}

TEST(ID3v2Conversion, AfterReading) {
  // One case per conversion: a name for the trace, the frames of a version 2.3 tag, and the checks
  // run on the loaded tag.
  struct TCase {
    const char *Name;
    QByteArray Frames;
    std::function<void(TPMKAudioFileID3v2TagClass &)> Check;
  };
  const TCase Cases[] = {
      {"disc in the track frame", Frame("TRCK", Latin1Text("2-07")),
       [](TPMKAudioFileID3v2TagClass &T) {
         // '2-07' carries disc and track. The part before the dash moves to TPOS and only the
         // track stays in TRCK.
         EXPECT_EQ(Text(T, "TRCK"), QStringLiteral("07"));
         EXPECT_EQ(Text(T, "TPOS"), QStringLiteral("2"));
       }},
      {"MusicMatch preference", Frame("COMM", QByteArray("\x00" "eng" "MusicMatch_Preference\x00" "very good", 35)),
       [](TPMKAudioFileID3v2TagClass &T) {
         // A MusicMatch_Preference comment turns into exactly one popularimeter with the email
         // 'Default'; 'very good' gives rating 204.
         ASSERT_EQ(T.ID3v2Iterator()->POPMCount(), 1);
         EXPECT_EQ(T.ID3v2Iterator()->POPM(0)->Rating(), 204);
         EXPECT_EQ(T.ID3v2Iterator()->POPM(0)->Email(), QByteArray("Default"));
       }},
      {"featured artist", Frame("TPE1", Latin1Text("A")) + Frame("TXXX", QByteArray("\x00#Morvat Featured Artist\x00" "feat.|B", 32)),
       [](TPMKAudioFileID3v2TagClass &T) {
         // The TXXX command 'feat.' and the artist 'B' merge into TPE1 and the TXXX frame is
         // removed. The multiple-artists frame then records the lead artist, the command and the
         // guest, separated by bars.
         EXPECT_EQ(Text(T, "TPE1"), QStringLiteral("A feat. B"));
         EXPECT_EQ(T.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("#Morvat Featured Artist")), nullptr);
         EXPECT_EQ(T.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("#Morvat Multiple Artists"))->Content(),
                   QStringLiteral("|A|feat.|B"));
         EXPECT_TRUE(T.FeaturedArtistConverted());
       }},
      {"featured artist frame", Frame("TFEA", Latin1Text("feat.|C")),
       [](TPMKAudioFileID3v2TagClass &T) {
         // A TFEA frame's text is copied unchanged into the multiple-artists frame.
         EXPECT_EQ(T.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("#Morvat Multiple Artists"))->Content(),
                   QStringLiteral("feat.|C"));
       }},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileID3v2TagClass T;
    ASSERT_TRUE(Load(T, Tag(3, C.Frames)));
    C.Check(T);
  }
  // With tmNoFrameConversion, the same track text is kept unsplit.
  TPMKAudioFileID3v2TagClass Raw;
  Raw.SetID3v2TagModes({TID3v2TagMode::tmNoFrameConversion});
  ASSERT_TRUE(Load(Raw, Tag(3, Frame("TRCK", Latin1Text("2-07")))));
  EXPECT_EQ(Text(Raw, "TRCK"), QStringLiteral("2-07"));
}

TEST(ID3v2Conversion, BeforeWriting) {
  {
    SCOPED_TRACE("only differing sort orders");
    TPMKAudioFileID3v2TagClass T;
    // TSOP differs from TPE1 only in letter case, so it is left out; TSOT is still written.
    T.SetID3v2TagModes({TID3v2TagMode::tmSaveOnlyDifferingSO, TID3v2TagMode::tmSaveID3v24});
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TPE1", QStringLiteral("Band")));
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TSOP", QStringLiteral("band")));
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TSOT", QStringLiteral("Other")));
    const QByteArray B = T.SaveToBytes();
    EXPECT_FALSE(B.contains("TSOP"));
    EXPECT_TRUE(B.contains("TSOT"));
  }
  {
    SCOPED_TRACE("compilation flag");
    TPMKAudioFileID3v2TagClass T;
    // ReleaseType '8' makes saving add a TCMP frame. The checked bytes are the identifier, a size
    // of 2, two zero flag bytes, encoding 0 and the text '1'.
    T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("ReleaseType"), QStringLiteral("8")));
    EXPECT_TRUE(T.SaveToBytes().contains(QByteArray("TCMP\x00\x00\x00\x02\x00\x00\x00" "1", 12)));
    // After the release type changes to '2', the next save writes no TCMP, so the frame is derived
    // at each save.
    T.ID3v2Iterator()->FindTXXXFrame(QStringLiteral("ReleaseType"))->SetContent(QStringLiteral("2"));
    EXPECT_FALSE(T.SaveToBytes().contains("TCMP"));
  }
  {
    SCOPED_TRACE("version 2.3 downgrade");
    TPMKAudioFileID3v2TagClass T;
    // Without tmSaveID3v24 the tag is saved as version 2.3, so the 2.4 date frames go out under
    // their 2.3 names.
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TDRC", QStringLiteral("2001")));
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TSOP", QStringLiteral("x")));
    T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TDOR", QStringLiteral("1990")));
    const QByteArray B = T.SaveToBytes();
    EXPECT_TRUE(B.contains("TYER"));
    EXPECT_TRUE(B.contains("TORY"));
    EXPECT_FALSE(B.contains("TSOP"));
    EXPECT_FALSE(B.contains("TDRC"));
  }
  {
    SCOPED_TRACE("MusicMatch comments are never written");
    TPMKAudioFileID3v2TagClass T;
    // Even with tmSaveMMJBRating, the MusicMatch_Tempo comment is dropped while the popularimeter
    // is written.
    T.SetID3v2TagModes({TID3v2TagMode::tmSaveMMJBRating});
    T.AddTagItem(std::make_unique<TPMKID3v2POPMField>("Default", 204));
    T.AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", QStringLiteral("MusicMatch_Tempo"), QStringLiteral("fast")));
    const QByteArray B = T.SaveToBytes();
    EXPECT_FALSE(B.contains("MusicMatch"));
    EXPECT_TRUE(B.contains("POPM"));
  }
}

TEST(ID3v2Conversion, EditOperationsKeepTheLinksValid) {
  TPMKAudioFileID3v2TagClass T;
  // Each frame is one that a later edit removes or changes: two user texts, a private frame, a
  // described comment, a native comment, a picture with an empty description and an iTunes sort
  // frame.
  const QByteArray Frames = Frame("TXXX", QByteArray("\x00" "Comment\x00" "c", 10)) +
                            Frame("TXXX", QByteArray("\x00#Morvat Rating\x00" "3", 17)) +
                            Frame("PRIV", QByteArray("o\x00\x01", 3)) +
                            Frame("COMM", QByteArray("\x00" "eng" "Catalog Number\x00" "42", 21)) +
                            Frame("COMM", QByteArray("\x00" "eng\x00native", 11)) +
                            Frame("APIC", QByteArray("\x00image/png\x00\x03\x00", 13) + QByteArray(80, 'p')) +
                            Frame("TSO2", Latin1Text("sort"));
  ASSERT_TRUE(Load(T, Tag(3, Frames)));
  TID3v2TagIterator *It = T.ID3v2Iterator();
  // Only the COMM with an empty description counts as native.
  EXPECT_EQ(It->NumberOfNativeComments(), 1);
  EXPECT_EQ(T.iTunesTSO2(), QStringLiteral("sort"));
  // All edits run in turn on one tag, and the iterator pointer taken above is used after each of
  // them.
  T.DeleteMorvatComment();
  EXPECT_EQ(It->FindTXXXFrame(QStringLiteral("Comment")), nullptr);
  T.DeleteMorvatRatingTXXX();
  EXPECT_EQ(It->TXXXCount(), 0);
  T.ClearPRIV();
  EXPECT_EQ(It->PRIVCount(), 0);
  // With true, the 'Catalog Number' comment survives while the native comment goes.
  T.ClearComments(true);
  ASSERT_EQ(It->COMMCount(), 1);
  EXPECT_EQ(It->COMM(0)->Description(), QStringLiteral("Catalog Number"));
  // ConvertITunesTags gives the picture with the empty description the text 'No description'.
  T.ConvertITunesTags();
  EXPECT_EQ(It->APIC(0)->Description(), QStringLiteral("No description"));
  T.ClearPictures();
  EXPECT_EQ(It->APICCount(), 0);
  // Every frame the links point at is still in the list.
  for (int L = 0; L < ID3v2SubListCount; ++L)
    for (TPMKID3v2BaseTagField *F : It->SubList(TID3v2SubList(L)))
      EXPECT_TRUE(std::any_of(T.TagList().begin(), T.TagList().end(), [F](const auto &P) { return P.get() == F; }));
}

TEST(ID3v2Conversion, TrackAndDiscRecords) {
  TPMKAudioFileID3v2TagClass T;
  // TRCK '3/12' gives both current and total; TPOS '1' has no total, which reads as -1.
  ASSERT_TRUE(Load(T, Tag(3, Frame("TRCK", Latin1Text("3/12")) + Frame("TPOS", Latin1Text("1")))));
  EXPECT_EQ(T.GetTrack().Current, 3);
  EXPECT_EQ(T.GetTrack().Total, 12);
  EXPECT_EQ(T.GetCD().Current, 1);
  EXPECT_EQ(T.GetCD().Total, -1);
  TPMKAudioFileID3v2TagClass Empty;
  // A tag with no TRCK at all also reports -1.
  EXPECT_EQ(Empty.GetTrack().Current, -1);
}
