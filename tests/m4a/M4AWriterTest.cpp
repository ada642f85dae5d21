/*
 * Tests the M4A tag writer on files that the fixtures build byte by byte: each test writes a
 * layout into a temporary directory, runs UpdateTag, WriteTag or ClearTag on it, then reads the
 * bytes and the tag back. ExpectSound holds the checks every successful rewrite must pass, and
 * each test adds the sizes it expects. The failure tests require the file to stay byte for byte as
 * it was, with no other file left in the directory. Some tests limit file size in a forked child
 * or mount a small tmpfs, and the mount tests skip where mounting is refused.
 */
#include "M4AFixtures.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKM4ATagWriterUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace M4AFiles;

namespace {

const QByteArray Nam("\xA9" "nam");
// The literals are split so that each hex escape ends after A9; written as one literal, "\xA9cmt"
// would take the c as part of the escape.
const QByteArray Cmt("\xA9" "cmt");
// Items of exactly 200 and 1000 bytes.
const QString Title200(176, QLatin1Char('t'));
// Each item adds 24 bytes of atom headers to its text, so 176 + 24 = 200 and 976 + 24 = 1000.
const QString Comment1000(976, QLatin1Char('c'));

// A 16-byte header is the 64-bit form, whose size sits at offset 8 after the 32-bit field and the
// type; otherwise the size is the first 32 bits. The stored value is returned as is, so a size of
// 0 stays 0.
quint64 SizeAt(const QByteArray &AFile, const TAtom &AAtom) {
  return AAtom.Header == 16 ? qFromBigEndian<quint64>(AFile.constData() + AAtom.Offset + 8)
                            : qFromBigEndian<quint32>(AFile.constData() + AAtom.Offset);
}

// What every rewrite must keep: a tree whose sizes add up, the same media data, each chunk
// offset pointing at the same chunk as before (moved by AShift), and the header forms.
void ExpectSound(const QByteArray &ABefore, const QByteArray &AAfter, qint64 AShift) {
  // Only atoms whose path has no '/' are top level, and their sizes must sum to the file's length.
  const std::vector<TAtom> Atoms = M4AFiles::Atoms(AAfter);
  qint64 TopLevel = 0;
  for (const TAtom &A : Atoms)
    if (!A.Path.contains('/'))
      TopLevel += A.Size;
  EXPECT_EQ(TopLevel, AAfter.size());
  EXPECT_EQ(MediaData(AAfter), MediaData(ABefore));
  const auto Old = ChunkOffsets(ABefore);
  const auto New = ChunkOffsets(AAfter);
  ASSERT_EQ(New.size(), Old.size());
  for (size_t T = 0; T < Old.size(); ++T) {
    ASSERT_EQ(New[T].size(), Old[T].size());
    for (size_t I = 0; I < Old[T].size(); ++I) {
      // Every chunk offset must move by exactly AShift, neither more nor less.
      EXPECT_EQ(qint64(New[T][I]) - qint64(Old[T][I]), AShift);
      // ChunkSize bytes at the new offset must equal those at the old one, so each offset still
      // points at its own chunk.
      EXPECT_EQ(AAfter.mid(qsizetype(New[T][I]), ChunkSize), ABefore.mid(qsizetype(Old[T][I]), ChunkSize));
    }
  }
  const std::vector<TAtom> BeforeAtoms = M4AFiles::Atoms(ABefore);
  // A 64-bit header must stay 64-bit, and a stored size of 0 must stay 0, for the movie, the media
  // data and the user data.
  for (const QByteArray &Path : {QByteArray("moov"), QByteArray("mdat"), QByteArray("moov/udta")}) {
    const TAtom *B = Find(BeforeAtoms, Path);
    const TAtom *A = Find(Atoms, Path);
    // An atom missing on either side is skipped, as udta is when a tag is first created.
    if (B && A) {
      EXPECT_EQ(A->Header, B->Header) << Path.constData();
      EXPECT_EQ(SizeAt(AAfter, *A) == 0, SizeAt(ABefore, *B) == 0) << Path.constData();
    }
  }
}

class M4AWriter : public ::testing::Test {
protected:
  // The default name is the one the failure tests expect to be the directory's only entry.
  QString Make(const QByteArray &ABytes, const QString &AName = QStringLiteral("song.m4a")) {
    const QString Name = FDir.filePath(AName);
    EXPECT_TRUE(WriteFile(Name, ABytes));
    return Name;
  }
  // The structure must be loaded from the stream before LoadTag reads the tag from it; a failed
  // open is only recorded, not fatal.
  std::unique_ptr<TM4ATag> ReadTag(const QString &AName) {
    QFile F(AName);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    TM4AFile M;
    M.LoadFromStream(F, AName, 0);
    auto T = std::make_unique<TM4ATag>();
    M.LoadTag(F, *T);
    return T;
  }
  QTemporaryDir FDir;
};

} // namespace

TEST_F(M4AWriter, SizesAndChunkOffsetsFollowTheTag) {
  enum class TChange { Grow, Shrink };
  struct Case {
    const char *Name;
    TLayout Layout;
    TChange Change;
  };
  auto With = [](auto AEdit) {
    TLayout L;
    L.Items = TextItem(Nam, Title200);
    AEdit(L);
    return L;
  };
  const Case Cases[] = {
      {"movie first, grows", With([](TLayout &) {}), TChange::Grow},
      {"movie first, shrinks", With([](TLayout &) {}), TChange::Shrink},
      {"media data first, grows", With([](TLayout &L) { L.MovieFirst = false; }), TChange::Grow},
      {"media data first, shrinks", With([](TLayout &L) { L.MovieFirst = false; }), TChange::Shrink},
      {"three tracks", With([](TLayout &L) { L.Tracks = 3; }), TChange::Grow},
      {"64-bit chunk offsets", With([](TLayout &L) { L.Co64 = true; }), TChange::Grow},
      {"64-bit sizes, grows", With([](TLayout &L) { L.LargeHeaders = true; }), TChange::Grow},
      {"64-bit sizes, shrinks", With([](TLayout &L) { L.LargeHeaders = true; }), TChange::Shrink},
      {"media data to the end", With([](TLayout &L) { L.DataToEnd = true; }), TChange::Grow},
      {"all of it, media data first", With([](TLayout &L) {
         L.MovieFirst = false;
         L.Co64 = L.LargeHeaders = true;
         L.Tracks = 2;
       }),
       TChange::Shrink},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Before = Build(C.Layout);
    const QString File = Make(Before);
    QString Error;
    ASSERT_TRUE(TM4ATagWriter::UpdateTag(
        File,
        [&](TM4ATag &T) {
          // Grow adds the 1000-byte comment item; the other branch expects the 200-byte title to
          // be gone once saved (see the deltas and the title check below).
          if (C.Change == TChange::Grow) {
            T.SetContentByKey(Cmt, Comment1000);
          } else {
            T.PrepareForSave();
          }
        },
        &Error))
        << Error.toStdString();
    const QByteArray After = ReadFile(File);
    // Growing adds the comment item's 1000 bytes; shrinking loses the title item's 200.
    const qint64 Delta = C.Change == TChange::Grow ? 1000 : -200;
    ASSERT_EQ(After.size(), Before.size() + Delta);
    // Media data moves by Delta only when the movie lies before it; with media data first the
    // chunks stay where they were.
    ExpectSound(Before, After, C.Layout.MovieFirst ? Delta : 0);
    const std::vector<TAtom> A = Atoms(After);
    const std::vector<TAtom> B = Atoms(Before);
    // The size change must reach every enclosing atom, both moov and moov/udta.
    EXPECT_EQ(qint64(SizeAt(After, *Find(A, "moov"))), qint64(SizeAt(Before, *Find(B, "moov"))) + Delta);
    EXPECT_EQ(qint64(SizeAt(After, *Find(A, "moov/udta"))), qint64(SizeAt(Before, *Find(B, "moov/udta"))) + Delta);
    auto T = ReadTag(File);
    EXPECT_EQ(T->PropertyGetter()->GetTitle(), C.Change == TChange::Grow ? Title200 : QString());
    EXPECT_EQ(T->PropertyGetter()->GetComment(), C.Change == TChange::Grow ? Comment1000 : QString());
    // The padding keeps its size, so the change is taken up by resizing the atoms, not by using
    // padding.
    EXPECT_EQ(T->FreeSize(), C.Layout.Padding);
  }
}

TEST_F(M4AWriter, AMissingTagIsCreatedInTheMovie) {
  struct Case {
    const char *Name;
    TUserData UserData;
    bool MovieFirst;
    // 8 is a new udta header; an existing empty udta costs nothing; -600 is the padding that the
    // new meta replaces.
    qint64 Extra; // bytes besides the new "meta" atom
  };
  const Case Cases[] = {
      {"no udta, movie first", TUserData::None, true, 8},
      {"no udta, media data first", TUserData::None, false, 8},
      {"empty udta", TUserData::Empty, true, 0},
      {"udta holding only padding: the tag takes its place", TUserData::FreeOnly, true, -600},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TLayout L;
    L.UserData = C.UserData;
    L.MovieFirst = C.MovieFirst;
    L.Tracks = 2;
    const QByteArray Before = Build(L);
    const QString File = Make(Before);
    TM4ATag Tag;
    Tag.SetContentByKey(Nam, QStringLiteral("New"));
    QString Error;
    ASSERT_TRUE(TM4ATagWriter::WriteTag(File, Tag, &Error)) << Error.toStdString();
    const QByteArray After = ReadFile(File);
    // For example, in the last case Delta is the meta size minus 600, and the file shrinks if the
    // tag is under 600 bytes.
    const qint64 Delta = qint64(Tag.MetaDataSize()) + C.Extra;
    ASSERT_EQ(After.size(), Before.size() + Delta);
    ExpectSound(Before, After, C.MovieFirst ? Delta : 0);
    const std::vector<TAtom> AfterAtoms = Atoms(After);
    const TAtom *Meta = Find(AfterAtoms, "moov/udta/meta");
    ASSERT_NE(Meta, nullptr);
    EXPECT_EQ(After.mid(Meta->Offset, Meta->Size), Tag.SaveToBytes());
    EXPECT_EQ(ReadTag(File)->PropertyGetter()->GetTitle(), QStringLiteral("New"));
  }
}

TEST_F(M4AWriter, FilesWhoseOffsetsCannotBeAccountedForAreLeftAlone) {
  TLayout Plain;
  Plain.Items = TextItem(Nam, QStringLiteral("x"));
  const QByteArray Good = Build(Plain);
  auto Patched = [&](const char *AFind, const QByteArray &AWith, int AAt = 0) {
    QByteArray B = Good;
    B.replace(B.indexOf(AFind) + AAt, AWith.size(), AWith);
    return B;
  };
  TLayout TwoTracks = Plain;
  TwoTracks.Tracks = 2;
  QByteArray Untracked = Build(TwoTracks);
  // Renaming the last stco leaves the second of the two tracks without a chunk offset table.
  Untracked.replace(Untracked.lastIndexOf("stco"), 4, "stcX");
  // The atom begins with its 4-byte size, just before the type that indexOf finds.
  const qsizetype Meta = Good.indexOf("meta") - 4;
  struct Case {
    const char *Name;
    QByteArray File;
  };
  const Case Cases[] = {
      {"fragmented", Good + Atom("moof", Atom("mfhd", U32(0) + U32(1)))},
      {"cut short", Good.left(Good.size() - 3)},
      {"a chunk offset that would pass 4 GiB", Patched("stco", U32(0xFFFFFFF0), 12)},
      {"a chunk offset into the tag", Patched("stco", U32(quint32(Meta + 10)), 12)},
      {"a track without chunk offsets", Untracked},
      {"auxiliary sample offsets", Patched("stsz", QByteArray("saio"))},
      {"not an MPEG-4 file", QByteArray("ID3\x03\0\0\0\0\0\0", 10) + Good},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Make(C.File);
    TM4ATag Tag;
    // A 500-character title makes the tag grow, so each file would need its offsets moved.
    Tag.SetContentByKey(Nam, QString(500, QLatin1Char('n')));
    QString Error;
    EXPECT_FALSE(TM4ATagWriter::WriteTag(File, Tag, &Error));
    // A refusal must name the file, leave its bytes untouched and leave no extra or hidden file
    // behind.
    EXPECT_TRUE(Error.contains(File)) << Error.toStdString();
    EXPECT_EQ(ReadFile(File), C.File);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.m4a")});
  }
}

TEST_F(M4AWriter, ClearingTurnsTheTagIntoPadding) {
  TLayout L;
  L.Items = TextItem(Nam, QStringLiteral("x"));
  const QByteArray Before = Build(L);
  const QString File = Make(Before);
  QString Error;
  ASSERT_TRUE(TM4ATagWriter::ClearTag(File, &Error)) << Error.toStdString();
  const QByteArray After = ReadFile(File);
  ASSERT_EQ(After.size(), Before.size());
  const std::vector<TAtom> BeforeAtoms = Atoms(Before);
  const TAtom *Meta = Find(BeforeAtoms, "moov/udta/meta");
  // The meta atom keeps its offset and size but becomes "free" with every payload byte zero, so
  // the file length is unchanged.
  EXPECT_EQ(After.mid(Meta->Offset + 4, 4), "free");
  EXPECT_EQ(After.mid(Meta->Offset + 8, Meta->Size - 8), QByteArray(Meta->Size - 8, '\0'));
  EXPECT_TRUE(ReadTag(File)->TagList().empty());
  // Nothing to clear is no failure, and nothing is written.
  ASSERT_TRUE(TM4ATagWriter::ClearTag(File, &Error));
  EXPECT_EQ(ReadFile(File), After);
  const QString Other = Make("not an MPEG-4 file", QStringLiteral("x.m4a"));
  EXPECT_FALSE(TM4ATagWriter::ClearTag(Other, &Error));
  // The next write puts the tag where the padding is.
  TM4ATag Tag;
  Tag.SetContentByKey(Nam, QStringLiteral("again"));
  ASSERT_TRUE(TM4ATagWriter::WriteTag(File, Tag, &Error)) << Error.toStdString();
  // The new tag takes the padding's place, so chunks move by the new meta size minus the old meta
  // atom's size.
  ExpectSound(Before, ReadFile(File), qint64(Tag.MetaDataSize()) - Meta->Size);
  EXPECT_EQ(ReadTag(File)->PropertyGetter()->GetTitle(), QStringLiteral("again"));
}

namespace {

// A small file system of its own; needs the right to mount.
class TScratchMount {
public:
  // The mount counts as done only if mount exits with 0, and only then does the destructor
  // unmount.
  TScratchMount(const QString &ADir, const QString &AOptions) : FDir(ADir) {
    QDir().mkpath(ADir);
    FMounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), AOptions,
                                                           QStringLiteral("tmpfs"), ADir}) == 0;
  }
  ~TScratchMount() {
    if (FMounted)
      QProcess::execute(QStringLiteral("umount"), {FDir});
  }
  bool Mounted() const { return FMounted; }
  // Options go in as "remount,<options>" on the existing mount point.
  bool Remount(const QString &AOptions) {
    return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + AOptions, FDir}) == 0;
  }

private:
  QString FDir;
  bool FMounted = false;
};

QByteArray BigFile() {
  TLayout L;
  L.Items = TextItem(Nam, QStringLiteral("old"));
  QByteArray B = Build(L);
  // 600 kB of media data behind the movie.
  const qsizetype Mdat = B.lastIndexOf("mdat") - 4;
  B.append(QByteArray(600 * 1024, 'm'));
  // The size is rewritten to cover everything from the atom's start to the end of the file,
  // appended bytes included.
  B.replace(Mdat, 4, U32(quint32(B.size() - Mdat)));
  return B;
}

std::unique_ptr<TM4ATag> NewTag() {
  auto T = std::make_unique<TM4ATag>();
  // A 3000-character title makes the tag grow by thousands of bytes, so it cannot fit into the
  // room the small old tag leaves.
  T->SetContentByKey(Nam, QString(3000, QLatin1Char('n')));
  return T;
}

} // namespace

TEST_F(M4AWriter, AFailedWriteLeavesTheOriginal) {
  const QByteArray Original = BigFile();
  const QString File = Make(Original);
  // A file size limit makes the writes fail as a full volume would.
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB is far below the file's 600-plus kB, so any write that goes past that limit fails.
    const struct rlimit Limit {64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    QString Error;
    const bool Ok = TM4ATagWriter::WriteTag(File, *NewTag(), &Error);
    ::_exit(!Ok && !Error.isEmpty() ? 0 : 1);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  // The parent checks the child's verdict, then checks that the original is intact and no
  // temporary file remains.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(ReadFile(File), Original);
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.m4a")});
}

TEST_F(M4AWriter, AFullVolumeLeavesTheOriginal) {
  // 1 MiB holds the original of over 600 kB but not a second whole copy beside it.
  TScratchMount Mount(FDir.filePath(QStringLiteral("small")), QStringLiteral("size=1m"));
  if (!Mount.Mounted())
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const QByteArray Original = BigFile();
  const QString File = FDir.filePath(QStringLiteral("small/song.m4a"));
  ASSERT_TRUE(WriteFile(File, Original));
  QString Error;
  EXPECT_FALSE(TM4ATagWriter::WriteTag(File, *NewTag(), &Error));
  EXPECT_FALSE(Error.isEmpty());
  EXPECT_EQ(ReadFile(File), Original);
  EXPECT_EQ(QDir(FDir.filePath(QStringLiteral("small"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.m4a")});
}

TEST_F(M4AWriter, AReadOnlyVolumeLeavesTheOriginal) {
  TScratchMount Mount(FDir.filePath(QStringLiteral("ro")), QStringLiteral("size=4m"));
  if (!Mount.Mounted())
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const QByteArray Original = BigFile();
  const QString File = FDir.filePath(QStringLiteral("ro/song.m4a"));
  ASSERT_TRUE(WriteFile(File, Original));
  // The original is written first; only then is the volume made read-only.
  ASSERT_TRUE(Mount.Remount(QStringLiteral("ro")));
  QString Error;
  EXPECT_FALSE(TM4ATagWriter::WriteTag(File, *NewTag(), &Error));
  EXPECT_FALSE(Error.isEmpty());
  // Clearing must be refused too, since it would also need to write to the file.
  EXPECT_FALSE(TM4ATagWriter::ClearTag(File, &Error));
  EXPECT_EQ(ReadFile(File), Original);
}
