/*
 * Each test builds a small MPEG-4 file in a per-test temporary directory with the fixture helpers,
 * runs the audio file object or the registry's M4A writer slot on it, then reads the result back.
 * The Items helper reads the tag directly through the M4A file and tag classes, so each check sees
 * the written items rather than the audio file object's own view of them. Tests that write also
 * compare MediaData before and after, so a tag change that moves or alters media bytes fails even
 * when the items look right.
 */
#include "M4AFixtures.h"
#include "PMKAudioFileUnit.h"
#include "PMKContainerRegistryUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// M4A files through the audio file object: the field getters read the items, the writer puts
// the fields of a tag cache into the file, clearing removes the tag, and a field edit changes
// only the items it names.
using namespace M4AFiles;

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

// 504 bytes in all: a four-byte header and 500 filler bytes, used both as an existing cover and as
// the base of the new picture file.
const QByteArray Jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(500, 'j');

// Wraps the bytes in a data atom of type 13 inside a covr atom, the form the reader reports as a
// picture container.
QByteArray CoverItem(const QByteArray &AData) { return Atom("covr", DataAtom(13, AData)); }

// The items as "key=value" lines, in no particular order.
QStringList Items(const QString &AFile) {
  // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that return
  // void, so a failed open is recorded and the helper goes on.
  QFile F(AFile);
  EXPECT_TRUE(F.open(QIODevice::ReadOnly));
  TM4AFile M;
  M.LoadFromStream(F, AFile, 0);
  TM4ATag T;
  M.LoadTag(F, T);
  QStringList Lines;
  // The casts are tried in order and the first match wins, so custom fields come out as
  // Key:Description=Content (for example ----:Other=kept). Keys are converted as Latin-1, which is
  // how the © in the expected lines matches the \251 byte in the item names. A kind of item not
  // listed becomes Key=? so it shows up in a mismatch instead of being dropped.
  for (const auto &I : T.TagList()) {
    const QString Key = QString::fromLatin1(I->Key());
    if (const auto *C = dynamic_cast<const TPMKM4ACustomField *>(I.get()))
      Lines << Key + QLatin1Char(':') + C->Description() + QLatin1Char('=') + C->Content();
    else if (const auto *X = dynamic_cast<const TPMKAbstractTextField *>(I.get()))
      Lines << Key + QLatin1Char('=') + X->Content();
    else if (const auto *P = dynamic_cast<const TPMKM4ATrackNumberField *>(I.get()))
      Lines << Key + QStringLiteral("=%1/%2").arg(P->Current()).arg(P->Total());
    else if (const auto *N = dynamic_cast<const TPMKAbstractValueField *>(I.get()))
      Lines << Key + QStringLiteral("=%1").arg(N->Content());
    else if (const auto *B = dynamic_cast<const TPMKM4ABooleanField *>(I.get()))
      Lines << Key + (B->Value() ? QStringLiteral("=true") : QStringLiteral("=false"));
    else if (const auto *V = dynamic_cast<const TPMKM4APictureContainerAtom *>(I.get()))
      Lines << Key + QStringLiteral("=%1 pictures").arg(V->PictureCount());
    else
      Lines << Key + QStringLiteral("=?");
  }
  // Sorting makes the comparison independent of the order in which the tag holds its items.
  Lines.sort();
  return Lines;
}

QStringList Sorted(QStringList AList) {
  AList.sort();
  return AList;
}

class M4AWiring : public ::testing::Test {
protected:
  // Every file gets MovieFirst and the given item bytes; reusing a name overwrites the earlier
  // file in the same directory.
  QString Make(const QByteArray &AItems, const QString &AName = S("song.m4a")) {
    TLayout L;
    L.MovieFirst = true;
    L.Items = AItems;
    const QString Name = FDir.filePath(AName);
    EXPECT_TRUE(WriteFile(Name, Build(L)));
    return Name;
  }
  // Each test gets its own directory, which QTemporaryDir removes when the fixture is destroyed.
  QTemporaryDir FDir;
};

// Dereferences the Writer of the M4A registry entry, so it relies on that entry having a writer.
const TPMKTagWriterSlot &M4AWriter() { return *TPMKContainerRegistry::ForType(TPMKAudioFileFileTypes::aftM4A).Writer; }

} // namespace

TEST_F(M4AWiring, TheFieldGettersReadTheItems) {
  // The .m4b name shows the file is read by its content, not its extension. The title has
  // surrounding spaces that the getter is expected to trim.
  const QString Tagged =
      Make(TextItem("\251nam", S("  Tïtle  ")) + TextItem("\251ART", S("Artist")) + TextItem("\251alb", S("Album")) +
               TextItem("\251gen", S("Ska")) + TextItem("\251day", S("2004-05-01")) + PairItem("trkn", 3, 12) +
               PairItem("disk", 1, 2) + TextItem("\251cmt", S("Comment")) + TextItem("aART", S("Various")) +
               IntItem("cpil", QByteArray(1, '\1')) + CoverItem(Jpeg) +
               FreeFormItem(S("com.apple.iTunes"), S("MusicBrainz Track Id"), "track-id"),
           S("tagged.m4b"));
  TLayout Bare;
  Bare.UserData = TUserData::None;
  const QString Untagged = FDir.filePath(S("untagged.mp4"));
  ASSERT_TRUE(WriteFile(Untagged, Build(Bare)));

  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(Tagged));
  EXPECT_EQ(F.Title(), S("Tïtle"));
  EXPECT_EQ(F.Artist(), S("Artist"));
  EXPECT_EQ(F.Album(), S("Album"));
  EXPECT_EQ(F.Genre(), S("Ska"));
  EXPECT_EQ(F.Comment(), S("Comment"));
  EXPECT_EQ(F.AlbumArtist(), S("Various"));
  // From ©day 2004-05-01 the year is 2004 and the day 1; disk 1/2 gives a total of 2 discs, and
  // cpil set to 1 is read back as release type 8.
  EXPECT_EQ(F.RecordingDate().Year, 2004);
  EXPECT_EQ(F.RecordingDate().Day, 1);
  EXPECT_EQ(F.CurrentTrack(), 3);
  EXPECT_EQ(F.TotalTrack(), 12);
  EXPECT_EQ(F.TotalCD(), 2);
  EXPECT_EQ(F.ReleaseType(), 8);
  EXPECT_EQ(F.MusicBrainzRecordingID(), S("track-id"));
  EXPECT_TRUE(F.HasPictures());
  EXPECT_TRUE(F.GetTags().M4A);
  ASSERT_EQ(F.PresentTagObjects().size(), 1u);
  EXPECT_EQ(F.PresentTagObjects().front(), F.M4ATag());

  // The same object on a file without a tag shows nothing of the first file.
  ASSERT_TRUE(F.LoadFromFile(Untagged));
  EXPECT_EQ(F.Title(), QString());
  // With no trkn item the track number reads as -1, not 0.
  EXPECT_EQ(F.CurrentTrack(), -1);
  EXPECT_FALSE(F.HasPictures());
  EXPECT_TRUE(F.PresentTagObjects().empty());
  // Nor on a file of that name that holds no MPEG-4 stream.
  ASSERT_TRUE(F.LoadFromFile(Tagged));
  const QString NotMP4 = FDir.filePath(S("text.m4a"));
  ASSERT_TRUE(WriteFile(NotMP4, QByteArray(4000, 'x')));
  ASSERT_TRUE(F.LoadFromFile(NotMP4));
  EXPECT_EQ(F.Title(), QString());
}

TEST_F(M4AWiring, TheWriterPutsTheCachedFieldsAndKeepsWhatItDoesNotMap) {
  const QString Picture = FDir.filePath(S("cover.jpg"));
  ASSERT_TRUE(WriteFile(Picture, Jpeg + "new"));
  TPMKAudioFile Fields;
  Fields.SetTitle(S("New ✓"));
  Fields.SetArtist(S("Artist"));
  Fields.SetGenre(S("Ska"));
  // Only the year is set, so the date is written as 2004 alone in both ©day and rely.
  Fields.SetRecordingDate({2004, 0, 0, 0, 0, 0});
  Fields.SetReleaseDate({2004, 0, 0, 0, 0, 0});
  Fields.SetCurrentTrack(3);
  Fields.SetReleaseType(8);
  Fields.AddAPICItemToID3v2List(3, S("front"), Picture);
  const QString Cache = FDir.filePath(S("tags.ID32"));
  Fields.SaveID3v2CacheAsFile(Cache, true);

  const QByteArray Old = TextItem("\251nam", S("Old")) + TextItem("\251too", S("Encoder")) + CoverItem(Jpeg) +
                         TextItem("sutr", S("old subtracks")) +
                         FreeFormItem(S("com.apple.iTunes"), S("iTunSMPB"), " 00000000 00000840") +
                         FreeFormItem(S("org.example"), S("Other"), "kept");
  // A fresh file is made on each pass, so the second pass does not see the first pass's output.
  for (const bool Copy : {false, true}) {
    SCOPED_TRACE(Copy ? "copying the original fields" : "not copying");
    const QString File = Make(Old);
    const QByteArray Media = MediaData(ReadFile(File));
    TPMKAudioFile Writer;
    ASSERT_NO_THROW(Writer.WriteM4ATagToFileFromID3v2Tag(File, Cache, Copy));
    // ©too and the old cover are gone in both passes. The release type of 8 comes back as
    // cpil=true, tmpo=0 is written although no tempo was set, and both free-form items survive.
    QStringList Expected = {S("©nam=New ✓"),
                            S("©ART=Artist"),
                            S("©gen=Ska"),
                            S("©day=2004"),
                            S("rely=2004"),
                            S("trkn=3/0"),
                            S("rtyp=8"),
                            S("cpil=true"),
                            S("tmpo=0"),
                            S("covr=1 pictures"),
                            S("----:iTunSMPB= 00000000 00000840"),
                            S("----:Other=kept")};
    // The sub-tracks are the cache's (none) only when the original fields are copied.
    if (!Copy)
      Expected << S("sutr=old subtracks");
    EXPECT_EQ(Items(File), Sorted(Expected));
    EXPECT_EQ(MediaData(ReadFile(File)), Media);
    TPMKAudioFile Back;
    ASSERT_TRUE(Back.LoadFromFile(File));
    EXPECT_EQ(Back.Title(), S("New ✓"));
    // The single picture must be the new file's bytes, so the old cover was replaced, not kept
    // alongside.
    EXPECT_EQ(Back.M4ATag()->M4AIterator()->APIC(0)->Data(), Jpeg + "new");
  }
}

TEST_F(M4AWiring, FilesTheWriterCannotProveSoundAreLeftAlone) {
  TPMKAudioFile Fields;
  Fields.SetTitle(S("Never"));
  const QString Cache = FDir.filePath(S("tags.ID32"));
  Fields.SaveID3v2CacheAsFile(Cache, true);
  TLayout L;
  L.MovieFirst = true;
  // A moof atom after the normal layout is what makes the file fragmented.
  const QByteArray Fragmented = Build(L) + Atom("moof", FullAtom("mfhd", U32(1))) + Atom("mdat", QByteArray(64, 'f'));
  const QString File = FDir.filePath(S("fragmented.mp4"));
  ASSERT_TRUE(WriteFile(File, Fragmented));
  TPMKAudioFile Writer;
  try {
    Writer.WriteM4ATagToFileFromID3v2Tag(File, Cache, false);
    ADD_FAILURE() << "a fragmented file was written";
  } catch (const EPMKAudioFile &E) {
    EXPECT_TRUE(E.Message().startsWith(S("Error writing M4A file: The file is fragmented")))
        << E.Message().toStdString();
  }
  // A byte-for-byte compare, so even a partial write before the exception would fail here.
  EXPECT_EQ(ReadFile(File), Fragmented);
}

TEST_F(M4AWiring, ClearingTurnsTheTagIntoPadding) {
  const QString File = Make(TextItem("\251nam", S("Title")) + CoverItem(Jpeg));
  const QByteArray Before = ReadFile(File);
  // The flags play no part for M4A.
  TPMKAudioFile().ClearTags(File, TContainedTags{}, true);
  const QByteArray After = ReadFile(File);
  // The same size and unchanged media data mean the tag's space is kept as padding rather than
  // removed.
  EXPECT_EQ(After.size(), Before.size());
  EXPECT_EQ(MediaData(After), MediaData(Before));
  TPMKAudioFile Back;
  ASSERT_TRUE(Back.LoadFromFile(File));
  EXPECT_FALSE(Back.M4ATag()->Exists());
  EXPECT_EQ(Back.Title(), QString());
  EXPECT_TRUE(Back.GetTags().M4A); // the stream is still there
}

TEST_F(M4AWiring, AFieldEditChangesOnlyTheNamedItems) {
  const QByteArray Common =
      TextItem("\251ART", S("Artist")) + CoverItem(Jpeg) + FreeFormItem(S("com.apple.iTunes"), S("Other"), "kept");
  const QStringList Kept = {S("©ART=Artist"), S("covr=1 pictures"), S("----:Other=kept")};
  TPMKTagEdit Title;
  Title.Title = S("New");
  TPMKTagEdit Genre;
  Genre.Genre = S("Ska");
  TPMKTagEdit Year;
  Year.Year = 2010;
  TPMKTagEdit NoYear;
  NoYear.Year = 0;
  TPMKTagEdit Track;
  Track.Track = 5;
  TPMKTagEdit Empty;
  Empty.Title = QString();
  TPMKTagEdit ClearAndTitle;
  ClearAndTitle.Clear = true;
  ClearAndTitle.Title = S("Only");
  struct Case {
    const char *Name;
    QByteArray Items;
    TPMKTagEdit Edit;
    QStringList Expected; // besides Kept, unless cleared
  };
  // Each case adds the Common items, so every edit must also leave those three items as they were.
  const Case Cases[] = {
      {"a title",
       TextItem("\251nam", S("Old")) + IntItem("gnre", U16(5), 0),
       Title,
       {S("©nam=New"), S("©gen=Disco")}}, // the genre number is read as its name
      {"a genre replaces the genre number",
       TextItem("\251gen", S("Old")) + IntItem("gnre", U16(5), 0),
       Genre,
       {S("©gen=Ska")}},
      {"a year is the recording and the release date",
       TextItem("\251day", S("1999-01-02")),
       Year,
       {S("©day=2010"), S("rely=2010")}},
      {"year 0 removes both", TextItem("\251day", S("1999")) + TextItem("rely", S("1999")), NoYear, {}},
      {"a track keeps the total", PairItem("trkn", 3, 12), Track, {S("trkn=5/12")}},
      {"an empty value removes the item", TextItem("\251nam", S("Old")), Empty, {}},
      {"clearing first", TextItem("\251nam", S("Old")), ClearAndTitle, {}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Make(C.Items + Common);
    const QByteArray Media = MediaData(ReadFile(File));
    ASSERT_NO_THROW(M4AWriter().EditFields(File, C.Edit));
    // A cleared edit ignores both Kept and the case's own expected list.
    EXPECT_EQ(Items(File), Sorted(C.Edit.Clear ? QStringList{S("©nam=Only")} : Kept + C.Expected));
    EXPECT_EQ(MediaData(ReadFile(File)), Media);
  }
  // Clearing alone leaves no tag.
  const QString File = Make(Common);
  TPMKTagEdit Clear;
  Clear.Clear = true;
  ASSERT_NO_THROW(M4AWriter().EditFields(File, Clear));
  EXPECT_EQ(Items(File), QStringList());
  // A file that is no MPEG-4 file is refused and left as it was.
  const QString NotMP4 = FDir.filePath(S("text.m4a"));
  ASSERT_TRUE(WriteFile(NotMP4, QByteArray(4000, 'x')));
  // The refusal must come as an EPMKAudioFile exception, and the file's bytes must be untouched
  // afterwards.
  EXPECT_THROW(M4AWriter().EditFields(NotMP4, Title), EPMKAudioFile);
  EXPECT_EQ(ReadFile(NotMP4), QByteArray(4000, 'x'));
}
