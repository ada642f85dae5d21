/*
 * Tests TM4AEditList::Write on files built by the fixtures, reading the results back with the
 * fixtures' own atom reader. Written builds the layout Write accepts: movie last and no user data.
 * Field and Entries decode version-0 or version-1 fields of the result. The tests check several
 * things. The entries land in order, the movie and track durations become their sum, and chunk
 * offsets and media data stay where they were. Refused files come back byte for byte unchanged,
 * with an error naming the reason.
 */
#include "M4AFixtures.h"
#include "PMKM4AEditListUnit.h"
#include "QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace M4AFiles;

namespace {

// A file as a stream writer leaves it: media data first, the movie behind it, one sound track
// whose media counts in the movie's time scale (44100).
QByteArray Written(TLayout ALayout = {}) {
  // These two settings are forced whatever the caller's TLayout holds.
  ALayout.MovieFirst = false;
  ALayout.UserData = TUserData::None;
  QByteArray File = Build(ALayout);
  for (const TAtom &A : Atoms(File))
    if (A.Name == "mdhd")
      File.replace(A.Offset + A.Header + 12, 4, U32(44100));
  return File;
}

// The version byte at the start of the body picks the 32-bit field at AOffsetV0 or the 64-bit one
// at AOffsetV1; a missing atom gives 0. mvhd keeps its duration at 16 or 24, after version/flags,
// creation, modification and time scale. tkhd keeps it at 20 or 28, with a track ID and a reserved
// word coming first.
quint64 Field(const QByteArray &AFile, const char *APath, int AOffsetV0, int AOffsetV1) {
  const std::vector<TAtom> List = Atoms(AFile);
  const TAtom *A = Find(List, APath);
  if (!A)
    return 0;
  const qint64 Body = A->Offset + A->Header;
  return AFile[Body] == 0 ? qFromBigEndian<quint32>(AFile.constData() + Body + AOffsetV0)
                          : qFromBigEndian<quint64>(AFile.constData() + Body + AOffsetV1);
}

// The entries of the sound track's edit list: duration and media time.
std::vector<std::pair<quint64, qint64>> Entries(const QByteArray &AFile) {
  std::vector<std::pair<quint64, qint64>> Out;
  const std::vector<TAtom> List = Atoms(AFile);
  const TAtom *A = Find(List, "moov/trak/edts/elst");
  if (!A)
    return Out;
  const char *Body = AFile.constData() + A->Offset + A->Header;
  // Version 1 entries are 20 bytes (64-bit duration, 64-bit media time, rate) and version 0
  // entries 12 bytes (32-bit each, plus rate). The count follows the version/flags word, and the
  // rate is not read.
  const bool Wide = Body[0] == 1;
  const quint32 Count = qFromBigEndian<quint32>(Body + 4);
  for (quint32 I = 0; I < Count; ++I) {
    const char *E = Body + 8 + I * (Wide ? 20 : 12);
    Out.push_back(Wide ? std::pair<quint64, qint64>(qFromBigEndian<quint64>(E), qFromBigEndian<qint64>(E + 8))
                       : std::pair<quint64, qint64>(qFromBigEndian<quint32>(E), qFromBigEndian<qint32>(E + 4)));
  }
  return Out;
}

TEST(M4AEditList, OneEntryPerEditBehindTheTrackHeaderAndTheirSumAsTheDurations) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("joined.m4a"));
  const QByteArray Before = Written();
  ASSERT_TRUE(WriteFile(Name, Before));
  QString Error;
  // Edits are given as media time then duration; the list stores them the other way round, as the
  // expectation below shows.
  ASSERT_TRUE(TM4AEditList::Write(Name, {{1024, 88200}, {89224, 58368}, {148616, 30870}}, &Error))
      << Error.toStdString();
  QByteArray After = ReadFile(Name);
  using TEntry = std::pair<quint64, qint64>;
  EXPECT_EQ(Entries(After), (std::vector<TEntry>{{88200, 1024}, {58368, 89224}, {30870, 148616}}));
  // 88200 + 58368 + 30870 = 177438 in the time scale of 44100, just over 4 s.
  EXPECT_EQ(Field(After, "moov/mvhd", 16, 24), 177438u);
  EXPECT_EQ(Field(After, "moov/trak/tkhd", 20, 28), 177438u);
  // The edit list sits right behind the track header; the media data did not move.
  const std::vector<TAtom> List = Atoms(After);
  EXPECT_EQ(Find(List, "moov/trak/edts")->Offset,
            Find(List, "moov/trak/tkhd")->Offset + Find(List, "moov/trak/tkhd")->Size);
  // With the movie behind the data, a larger movie shifts nothing that chunk offsets point at.
  EXPECT_EQ(ChunkOffsets(After), ChunkOffsets(Before));
  EXPECT_EQ(MediaData(After), MediaData(Before));

  // Written again with fewer entries: the old list is replaced and the file ends with the movie.
  ASSERT_TRUE(TM4AEditList::Write(Name, {{0, 1000}}, &Error)) << Error.toStdString();
  After = ReadFile(Name);
  EXPECT_EQ(Entries(After), (std::vector<TEntry>{{1000, 0}}));
  const std::vector<TAtom> Again = Atoms(After);
  // The movie ends exactly at the end of the file, so the shorter list leaves no stale bytes
  // behind it.
  EXPECT_EQ(Find(Again, "moov")->Offset + Find(Again, "moov")->Size, After.size());
  EXPECT_EQ(Field(After, "moov/mvhd", 16, 24), 1000u);
}

TEST(M4AEditList, TimesBeyond32BitsTurnTheListAndTheHeadersIntoVersion1) {
  // 30 hours at 44.1 kHz: the movie's duration needs 64 bits, the last media time 32 unsigned.
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("long.m4b"));
  ASSERT_TRUE(WriteFile(Name, Written()));
  // 15 h = 15 * 3600 * 44100 = 2,381,400,000 units, which fits in 32 unsigned bits. 2 * Half =
  // 4,762,800,000 does not fit, and Half + 2048 passes the signed 32-bit limit of 2,147,483,647.
  const quint64 Half = 15ull * 3600 * 44100;
  QString Error;
  ASSERT_TRUE(TM4AEditList::Write(Name, {{1024, Half}, {qint64(Half) + 2048, Half}}, &Error)) << Error.toStdString();
  const QByteArray After = ReadFile(Name);
  using TEntry = std::pair<quint64, qint64>;
  EXPECT_EQ(Entries(After), (std::vector<TEntry>{{Half, 1024}, {Half, qint64(Half) + 2048}}));
  const std::vector<TAtom> List = Atoms(After);
  for (const char *Header : {"moov/mvhd", "moov/trak/tkhd"}) {
    const TAtom *A = Find(List, Header);
    ASSERT_TRUE(A);
    // The first byte of the body is the version.
    EXPECT_EQ(After[A->Offset + A->Header], 1) << Header;
  }
  EXPECT_EQ(Field(After, "moov/mvhd", 16, 24), 2 * Half);
  EXPECT_EQ(Field(After, "moov/trak/tkhd", 20, 28), 2 * Half);
  // The time scale keeps its place in the longer layout.
  const TAtom *Header = Find(List, "moov/mvhd");
  // In version 1 the version/flags word and two 8-byte times put the time scale at body offset 20,
  // against 12 in version 0.
  EXPECT_EQ(qFromBigEndian<quint32>(After.constData() + Header->Offset + Header->Header + 20), 44100u);
}

TEST(M4AEditList, FilesNotLaidOutAsAStreamWriterLeavesThemAreRefusedAndLeftAsTheyWere) {
  struct TCase {
    const char *Name;
    QByteArray File;
    std::vector<TM4AEdit> Edits;
    const char *Expected;
  };
  // Build's default layout puts the movie before the media data.
  QByteArray MovieFirst = Build(TLayout{});
  TLayout TwoTracks;
  TwoTracks.Tracks = 2;
  QByteArray OtherScale = Written();
  // Offset + 20 is mdhd's time scale: the 8-byte header, then version/flags, creation and
  // modification. 48000 differs from the movie's 44100.
  OtherScale.replace(Find(Atoms(OtherScale), "moov/trak/mdia/mdhd")->Offset + 20, 4, U32(48000));
  // A free atom after the movie means the movie is no longer the last atom.
  QByteArray Behind = Written() + Atom("free", QByteArray(8, '\0'));
  const TCase Cases[] = {
      {"movie first", MovieFirst, {{0, 10}}, "last atom"},
      {"an atom behind the movie", Behind, {{0, 10}}, "last atom"},
      {"two tracks", Written(TwoTracks), {{0, 10}}, "exactly one sound track"},
      {"another time scale", OtherScale, {{0, 10}}, "time scale"},
      {"no edits", Written(), {}, "No edit list"},
      {"an empty edit", Written(), {{0, 0}}, "out of range"},
      {"a negative media time", Written(), {{-1, 10}}, "out of range"},
      {"not an MPEG-4 file", QByteArray(64, 'x'), {{0, 10}}, "Not an MPEG-4 file"},
  };
  QTemporaryDir Dir;
  // All cases reuse one path; WriteFile truncates it each round.
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Name = Dir.filePath(QStringLiteral("x.m4a"));
    ASSERT_TRUE(WriteFile(Name, C.File));
    QString Error;
    EXPECT_FALSE(TM4AEditList::Write(Name, C.Edits, &Error));
    // Expected is only a fragment that the error message must contain.
    EXPECT_TRUE(Error.contains(QString::fromUtf8(C.Expected))) << Error.toStdString();
    EXPECT_EQ(ReadFile(Name), C.File);
  }
}

} // namespace
