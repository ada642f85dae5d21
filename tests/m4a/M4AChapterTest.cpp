/*
 * Tests chapter writing and reading for M4A files on synthetic MPEG-4 files built by fixtures
 * (Build from a TLayout, plus Atom, FullAtom, U32 and U64). A write must add a "chpl" list under
 * moov/udta and a chapter track referenced through "tref". It must also keep every media chunk's
 * bytes at the offset its track's table gives and keep the top-level atoms adding up to the file
 * size. Writing again must not grow the file, and writing an empty list removes the chapters.
 * Fragmented, damaged and non-MPEG-4 files must be refused with an error and left byte for byte as
 * they were. The write test runs over five layouts: the movie atom first or last, 64-bit offsets
 * with large headers, no or empty user data, and two tracks.
 */
#include "M4AFixtures.h"
#include "PMKM4AChapterUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKM4ATagWriterUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace M4AFiles;

namespace {

// The chapters end at 10,000 ms, which matches the movie length of the fixture. The second title
// is non-Latin text, and the third title is empty.
const TPMKChapterList Chapters = {
    {0, TPMKChapter::FromMs(2'500), QStringLiteral("Erstes Kapitel")},
    {TPMKChapter::FromMs(2'500), TPMKChapter::FromMs(6'000), QStringLiteral("第二章 ☃")},
    {TPMKChapter::FromMs(6'000), TPMKChapter::FromMs(10'000), QString()},
};

QByteArray ReadAll(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

bool WriteAll(const QString &AName, const QByteArray &AData) {
  QFile F(AName);
  return F.open(QIODevice::WriteOnly) && F.write(AData) == AData.size();
}

// Every chunk of the file it was made from is where its track's table says, in the new file.
void ExpectChunksInPlace(const QByteArray &ABefore, const QByteArray &AAfter) {
  // The new file may gain a track (the chapter track), but each original track keeps its chunk
  // count. Every ChunkSize bytes at a new offset must equal the bytes at the matching old offset.
  const auto Old = ChunkOffsets(ABefore);
  const auto New = ChunkOffsets(AAfter);
  ASSERT_GE(New.size(), Old.size());
  for (size_t T = 0; T < Old.size(); ++T) {
    ASSERT_EQ(New[T].size(), Old[T].size());
    for (size_t I = 0; I < Old[T].size(); ++I)
      EXPECT_EQ(AAfter.mid(qsizetype(New[T][I]), ChunkSize), ABefore.mid(qsizetype(Old[T][I]), ChunkSize));
  }
  qint64 TopLevel = 0;
  // Paths without "/" are top-level atoms, and their sizes must add up to exactly the file length,
  // leaving no gap or trailing bytes.
  for (const TAtom &A : Atoms(AAfter))
    if (!A.Path.contains('/'))
      TopLevel += A.Size;
  EXPECT_EQ(TopLevel, AAfter.size());
}

void ExpectChapters(const TPMKChapterList &AGot, const TPMKChapterList &AWanted) {
  ASSERT_EQ(AGot.size(), AWanted.size());
  for (size_t I = 0; I < AGot.size(); ++I) {
    EXPECT_EQ(AGot[I].StartMs(), AWanted[I].StartMs()) << I;
    EXPECT_EQ(AGot[I].EndMs(), AWanted[I].EndMs()) << I;
    EXPECT_EQ(AGot[I].Title, AWanted[I].Title) << I;
  }
}

struct TCase {
  const char *Name;
  TLayout Layout;
};

class M4AChapterWrite : public ::testing::TestWithParam<TCase> {};

TEST_P(M4AChapterWrite, ChaptersInTheirAtomsAndEveryChunkWhereItWas) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("book.m4b"));
  const QByteArray Before = Build(GetParam().Layout);
  ASSERT_TRUE(WriteAll(Name, Before));
  QString Error;
  ASSERT_TRUE(TM4AChapters::Write(Name, Chapters, &Error)) << Error.toStdString();
  const QByteArray After = ReadAll(Name);
  ExpectChunksInPlace(Before, After);
  ExpectChapters(TM4AChapters::Read(Name), Chapters);
  const std::vector<TAtom> List = Atoms(After);
  EXPECT_TRUE(Find(List, "moov/udta/chpl"));
  EXPECT_TRUE(Find(List, "moov/trak/tref"));
  // The titles' samples are in the file, where the chapter track's table says.
  const auto Tables = ChunkOffsets(After);
  // Exactly one new offset table, the chapter track's, is added.
  ASSERT_EQ(Tables.size(), Before.isEmpty() ? 0 : ChunkOffsets(Before).size() + 1);
  // The chapter track's first sample holds a 2-byte length and then the title, so the 14 bytes
  // after that length read "Erstes Kapitel".
  EXPECT_EQ(After.mid(qsizetype(Tables.back().front()) + 2, 14), QByteArray("Erstes Kapitel"));

  // Written again: the old titles go, the file does not grow.
  ASSERT_TRUE(TM4AChapters::Write(Name, Chapters, &Error)) << Error.toStdString();
  EXPECT_EQ(ReadAll(Name).size(), After.size());
  ExpectChunksInPlace(Before, ReadAll(Name));

  // A tag write moves the chapter track's titles with everything else.
  ASSERT_TRUE(TM4ATagWriter::UpdateTag(
      Name,
      [](TM4ATag &ATag) {
        // A 900-character title grows the metadata, so the tag writer has to move data. The
        // chapters and chunks must survive that move.
        ATag.SetContentByKey("\xA9"
                             "nam",
                             QString(900, QLatin1Char('n')));
      },
      &Error))
      << Error.toStdString();
  ExpectChapters(TM4AChapters::Read(Name), Chapters);
  ExpectChunksInPlace(Before, ReadAll(Name));

  // None: the atoms of the chapters go.
  ASSERT_TRUE(TM4AChapters::Write(Name, {}, &Error)) << Error.toStdString();
  const std::vector<TAtom> Without = Atoms(ReadAll(Name));
  EXPECT_FALSE(Find(Without, "moov/udta/chpl"));
  EXPECT_FALSE(Find(Without, "moov/trak/tref"));
  // Removing the chapters also removes the chapter track's table, leaving the original track
  // count.
  EXPECT_EQ(ChunkOffsets(ReadAll(Name)).size(), ChunkOffsets(Before).size());
  EXPECT_TRUE(TM4AChapters::Read(Name).empty());
  ExpectChunksInPlace(Before, ReadAll(Name));
}

// ATracks defaults to a single track.
TLayout Layout(bool AMovieFirst, bool ACo64, bool ALarge, TUserData AUserData, int ATracks = 1) {
  TLayout L;
  L.MovieFirst = AMovieFirst;
  L.Co64 = ACo64;
  L.LargeHeaders = ALarge;
  L.UserData = AUserData;
  L.Tracks = ATracks;
  return L;
}

INSTANTIATE_TEST_SUITE_P(Layouts, M4AChapterWrite,
                         ::testing::Values(TCase{"MovieFirst", Layout(true, false, false, TUserData::Meta)},
                                           TCase{"MovieLast", Layout(false, false, false, TUserData::Meta)},
                                           TCase{"NoUserData", Layout(true, false, false, TUserData::None)},
                                           TCase{"Co64AndLargeHeaders", Layout(true, true, true, TUserData::Meta)},
                                           TCase{"TwoTracksMovieLast",
                                                 Layout(false, false, false, TUserData::Empty, 2)}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(M4AChapterRefusal, FragmentedDamagedAndNotMPEG4FilesStayAsTheyWere) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("x.m4a"));
  QByteArray Fragmented = Build(Layout(true, false, false, TUserData::Meta));
  // An appended "moof" atom makes the file fragmented.
  Fragmented += Atom("moof", Atom("mfhd", U32(0) + U32(1)));
  QByteArray Damaged = Build(Layout(true, false, false, TUserData::Meta));
  // An atom's 4-byte size sits just before its type, so this overwrites the "stco" size with 4000.
  Damaged.replace(Damaged.indexOf("stco") - 4, 4, U32(4000)); // a table past its track
  for (const QByteArray &Bytes : {Fragmented, Damaged, QByteArray("not an MPEG-4 file at all")}) {
    ASSERT_TRUE(WriteAll(Name, Bytes));
    QString Error;
    EXPECT_FALSE(TM4AChapters::Write(Name, Chapters, &Error));
    EXPECT_FALSE(Error.isEmpty());
    // The refused file must still be identical, byte for byte.
    EXPECT_EQ(ReadAll(Name), Bytes);
  }
}

TEST(M4AChapterList, ReadWhenThereIsNoChapterTrack) {
  // A list as other programs write it (version 1) and one of version 0, in "udta".
  const auto Entry = [](quint64 AStart, const QByteArray &ATitle) -> QByteArray {
    // Each entry is a 64-bit start time, a one-byte title length and the title bytes.
    return U64(AStart) + QByteArray(1, char(ATitle.size())) + ATitle;
  };
  const QByteArray V1 =
      FullAtom("chpl", U32(0) + QByteArray(1, 2) + Entry(0, "One") + Entry(30'000'000, "Two"), 0x01000000);
  const QByteArray V0 = FullAtom("chpl", QByteArray(1, 1) + Entry(5'000'000, "Only"));
  for (const auto &[List, Expected] :
       {std::pair{V1, TPMKChapterList{{0, 30'000'000, QStringLiteral("One")},
                                      {30'000'000, 100'000'000, QStringLiteral("Two")}}},
        std::pair{V0, TPMKChapterList{{5'000'000, 100'000'000, QStringLiteral("Only")}}}}) {
    QByteArray File = Build(Layout(false, false, false, TUserData::Empty));
    const qsizetype UserData = File.indexOf("udta") - 4;
    // The list goes right after udta's 8-byte header. Then udta's size and the enclosing moov's
    // size both grow by its length, so the atom tree stays consistent.
    File.insert(UserData + 8, List);
    File.replace(UserData, 4, U32(quint32(8 + List.size())));
    const qsizetype Movie = File.indexOf("moov") - 4;
    File.replace(Movie, 4, U32(qFromBigEndian<quint32>(File.constData() + Movie) + quint32(List.size())));
    // Reads through the QIODevice overload, from memory, without a file.
    QBuffer B(&File);
    B.open(QIODevice::ReadOnly);
    // The movie lasts 10 s (its header), which ends the last chapter.
    EXPECT_EQ(TM4AChapters::Read(B), Expected);
  }
}

} // namespace
