#include "QtPrinters.h"
#include "TagFileFixture.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace TagFiles;

namespace {

// Tags a file the way a join tags its result: fields into an empty object, cache files, writer.
struct TTagJob {
  QString Title;
  quint32 Padding = 0;
  bool WriteID3v1Cache = true;
  bool ClearID31 = false;
  QString Lyrics3Cache = {};
};

void ApplyTags(const QString &AFile, const TTagJob &AJob) {
  const QString Base = AFile + QStringLiteral(".cache");
  TPMKAudioFile Fields;
  Fields.SetTitle(AJob.Title);
  Fields.SetArtist(QStringLiteral("Artist"));
  Fields.SetPaddingSize(AJob.Padding);
  Fields.SaveID3v2CacheAsFile(Base + QStringLiteral(".ID32"), true);
  QString V1;
  if (AJob.WriteID3v1Cache) {
    V1 = Base + QStringLiteral(".ID31");
    Fields.SaveID3v1CacheAsFile(V1, true, false);
  }
  TPMKAudioFile Target;
  Target.SetOverrideReadOnly(true);
  ASSERT_TRUE(Target.LoadFromFile(AFile));
  Target.ApplyID3AndLyricsTagsToMPEGFile(AFile, Base + QStringLiteral(".ID32"), AJob.Lyrics3Cache, V1, AJob.ClearID31);
  QFile::remove(Base + QStringLiteral(".ID32"));
  QFile::remove(Base + QStringLiteral(".ID31"));
}

struct TLayout {
  qint64 AudioStart, AudioEnd;
  bool ID3v1, APE, Lyrics3;
  QString Title;
};

TLayout LayoutOf(const QString &AFile) {
  TPMKAudioFile F;
  F.LoadFromFile(AFile);
  return {F.AudioStartPosition(), F.AudioEndPosition(), F.ID3v1Tag()->Exists(), F.APEv2Tag()->Exists(),
          F.Lyrics3Tag()->Exists(), F.Title()};
}

QByteArray AudioOf(const QString &AFile) {
  const TLayout L = LayoutOf(AFile);
  return Read(AFile).mid(L.AudioStart, L.AudioEnd - L.AudioStart);
}

class MPEGWriter : public ::testing::Test {
protected:
  QString Make(const QByteArray &ABytes, const QString &AName = QStringLiteral("song.mp3")) {
    const QString Path = FDir.filePath(AName);
    EXPECT_TRUE(Write(Path, ABytes));
    // An old time, to see that writing keeps it.
    QFile F(Path);
    F.open(QIODevice::ReadWrite);
    F.setFileTime(FOld, QFileDevice::FileModificationTime);
    return Path;
  }
  QDateTime Modified(const QString &AFile) { return QFileInfo(AFile).lastModified(); }

  QTemporaryDir FDir;
  const QDateTime FOld = QDateTime::fromSecsSinceEpoch(1000000000);
};

} // namespace

// A tag of the old size keeps the audio where it was. The file is still replaced whole by a
// complete new one: writing into it in place could leave half a tag if the program were killed.
TEST_F(MPEGWriter, SameSizeKeepsTheAudioWhereItWas) {
  const QByteArray Old = ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }, 2000);
  const QByteArray Audio = TagFiles::Audio(50);
  const QString File = Make(Old + Audio + APEBlock({{"Album", "Ape album"}}));
  ApplyTags(File, {QStringLiteral("New title"), 2000, true});
  EXPECT_EQ(AudioOf(File), Audio);
  const TLayout L = LayoutOf(File);
  EXPECT_EQ(L.AudioStart, Old.size());
  EXPECT_EQ(L.Title, QStringLiteral("New title"));
  EXPECT_TRUE(L.APE);
  EXPECT_FALSE(L.ID3v1); // the empty ID3v1 cache of a join adds nothing
  EXPECT_EQ(Modified(File), FOld);
}

// An object that changes its own tag in memory (a cache saved from it, a longer title) and then
// writes the file it loaded still knows where that file's audio starts.
TEST_F(MPEGWriter, ChangesInMemoryDoNotMoveTheAudioOfTheLoadedFile) {
  const QByteArray Old = ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }, 0);
  const QByteArray Audio = TagFiles::Audio(50);
  const QString File = Make(Old + Audio);
  const QString Cache = FDir.filePath(QStringLiteral("c.ID32"));
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  F.SetTitle(QString(3000, QLatin1Char('t')));
  F.SetPaddingSize(700);
  F.SaveID3v2CacheAsFile(Cache, true);
  EXPECT_EQ(F.AudioStartPosition(), quint32(Old.size()));
  F.ApplyID3AndLyricsTagsToMPEGFile(File, Cache, {}, {}, false);
  EXPECT_EQ(AudioOf(File), Audio);
  EXPECT_EQ(LayoutOf(File).Title, QString(3000, QLatin1Char('t')));
}

TEST_F(MPEGWriter, GrowingTagRewritesThroughTemporaryFile) {
  struct Case {
    const char *Name;
    int Frames;
  };
  // 40 MiB goes past what is ever held in memory.
  const Case Cases[] = {{"small", 40}, {"large", 40 * 1024 * 1024 / 417}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Audio = TagFiles::Audio(C.Frames);
    const QString File =
        Make(ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }) + Audio + ID3v1Block(QStringLiteral("v1")));
    ApplyTags(File, {QString(3000, QLatin1Char('t')), 0, false});
    EXPECT_FALSE(QFileInfo::exists(File + QLatin1Char('~')));
    EXPECT_EQ(AudioOf(File), Audio);
    const TLayout L = LayoutOf(File);
    EXPECT_EQ(L.Title, QString(3000, QLatin1Char('t')));
    EXPECT_TRUE(L.ID3v1); // no ID3v1 cache given: the loaded tag stays
    EXPECT_EQ(Modified(File), FOld);
    QFile::remove(File);
  }
}

// A damaged trailing tag claims the audio as its own: writing the tags must not take the audio
// away with the "tag".
TEST_F(MPEGWriter, DamagedTrailingTagsKeepTheAudio) {
  const QByteArray Old = ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); });
  const QByteArray Audio = TagFiles::Audio(40);
  QByteArray Footer("APETAGEX");
  for (const quint32 V : {2000u, quint32(Audio.size() + 32), 0u, 0u, 0u, 0u}) {
    char B[4];
    qToLittleEndian(V, B);
    Footer += QByteArray(B, 4);
  }
  // The same with a Lyrics3v2 trailer whose size does not lead to its start marker.
  const QByteArray Trailer = QByteArray::number(Audio.size() - 100).rightJustified(6, '0') + "LYRICS200";
  for (const QByteArray &Damaged : {Footer, Trailer}) {
    const QString File = Make(Old + Audio + Damaged);
    ApplyTags(File, {QString(500, QLatin1Char('t')), 0, false});
    const TLayout L = LayoutOf(File);
    EXPECT_FALSE(L.APE);
    EXPECT_FALSE(L.Lyrics3);
    EXPECT_EQ(L.Title, QString(500, QLatin1Char('t')));
    EXPECT_EQ(Read(File).mid(L.AudioStart), Audio + Damaged);
    QFile::remove(File);
  }

  // An APE block said to begin inside the ID3v2 tag, where a readable item happens to stand.
  const QByteArray Item = QByteArray("\x01\0\0\0\0\0\0\0AB\0x", 12);
  const QByteArray Head = QByteArray("ID3\x03\0\0\0\0\0", 9) + char(Item.size() + 20) + Item + QByteArray(20, '\0');
  QByteArray Inside = Footer;
  char Size[4];
  qToLittleEndian(quint32(Item.size() + 20 + Audio.size() + 32), Size);
  Inside.replace(12, 4, Size, 4);
  {
    const QString File = Make(Head + Audio + Inside);
    ASSERT_EQ(LayoutOf(File).AudioStart, Head.size());
    ApplyTags(File, {QString(500, QLatin1Char('t')), 0, false});
    const TLayout L = LayoutOf(File);
    EXPECT_FALSE(L.APE);
    EXPECT_EQ(Read(File).mid(L.AudioStart), Audio + Inside);
  }
}

TEST_F(MPEGWriter, ID3v1RemovalRules) {
  struct Case {
    const char *Name;
    bool Cache;
    bool Clear;
    bool ID3v1After;
  };
  const Case Cases[] = {{"empty cache removes", true, false, false},
                        {"clear flag removes without cache", false, true, false},
                        {"no cache keeps", false, false, true}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Audio = TagFiles::Audio(30);
    const QString File = Make(Audio + ID3v1Block(QStringLiteral("v1")));
    TTagJob Job{QStringLiteral("T"), 0, C.Cache, C.Clear};
    ApplyTags(File, Job);
    EXPECT_EQ(LayoutOf(File).ID3v1, C.ID3v1After);
    EXPECT_EQ(AudioOf(File), Audio);
  }
}

TEST_F(MPEGWriter, Lyrics3CacheGoesBetweenAPEAndID3v1) {
  const QByteArray Audio = TagFiles::Audio(30);
  const QByteArray Ape = APEBlock({{"Album", "A"}});
  const QString File = Make(Audio + Ape + ID3v1Block(QStringLiteral("v1")));
  TPMKLyrics3v2Tag L3;
  L3.SetContentByKey(QStringLiteral("LYR"), QStringLiteral("la la"));
  const QString Cache = FDir.filePath(QStringLiteral("c.L3"));
  ASSERT_TRUE(Write(Cache, L3.SaveToBytes()));
  TTagJob Job{QStringLiteral("T"), 0, false};
  Job.Lyrics3Cache = Cache;
  ApplyTags(File, Job);
  const QByteArray B = Read(File);
  const QByteArray Tail = Ape + L3.SaveToBytes() + ID3v1Block(QStringLiteral("v1"));
  EXPECT_TRUE(B.endsWith(Tail));
  EXPECT_EQ(AudioOf(File), Audio);
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  EXPECT_EQ(F.Lyrics(), QStringLiteral("la la"));
}

TEST_F(MPEGWriter, BadCacheAndMissingCache) {
  const QByteArray Audio = TagFiles::Audio(10);
  const QByteArray Original = ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }) + Audio;
  const QString File = Make(Original);
  const QString Bad = FDir.filePath(QStringLiteral("bad.ID32"));
  ASSERT_TRUE(Write(Bad, "not a tag"));
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  EXPECT_THROW(F.ApplyID3AndLyricsTagsToMPEGFile(File, Bad, {}, {}, false), EPMKAudioFile);
  EXPECT_EQ(Read(File), Original);
  // A cache name whose file is not there removes the ID3v2 tag.
  F.ApplyID3AndLyricsTagsToMPEGFile(File, FDir.filePath(QStringLiteral("none.ID32")), {}, {}, false);
  EXPECT_EQ(Read(File), Audio);
}

TEST_F(MPEGWriter, DiscSpaceAnswers) {
  struct Handler : TPMKMessageHandler {
    std::vector<TPMKModalResult> Answers;
    void ShowError(const QString &) override {}
    TPMKModalResult ShowAbortRetryCancel(const QString &) override {
      const TPMKModalResult R = Answers.front();
      Answers.erase(Answers.begin());
      return R;
    }
  } H;
  TPMKAudioFileHelper::SetMessageHandler(&H);
  TPMKAudioFileHelper::SetFreeSpaceOverride(1024);
  const QByteArray Original = TagFiles::Audio(10);
  const QString File = Make(Original);
  H.Answers = {TPMKModalResult::mrRetry, TPMKModalResult::mrAbort};
  // Abort writes nothing, and the caller learns it.
  EXPECT_THROW(ApplyTags(File, {QStringLiteral("T"), 0, true}), EPMKAudioFile);
  EXPECT_EQ(Read(File), Original);
  EXPECT_TRUE(H.Answers.empty());
  H.Answers = {TPMKModalResult::mrCancel};
  ApplyTags(File, {QStringLiteral("T"), 0, true});
  EXPECT_EQ(LayoutOf(File).Title, QStringLiteral("T")); // Cancel goes on
  TPMKAudioFileHelper::SetFreeSpaceOverride(-1);
  TPMKAudioFileHelper::SetMessageHandler(nullptr);
}

namespace {

// A small file system of its own; needs the right to mount.
class TScratchMount {
public:
  explicit TScratchMount(const QString &ADir, const QString &AOptions) : FDir(ADir) {
    QDir().mkpath(ADir);
    FMounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                           AOptions, QStringLiteral("tmpfs"), ADir}) == 0;
  }
  ~TScratchMount() {
    if (FMounted)
      QProcess::execute(QStringLiteral("umount"), {FDir});
  }
  bool Mounted() const { return FMounted; }
  bool Remount(const QString &AOptions) {
    return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + AOptions, FDir}) == 0;
  }

private:
  QString FDir;
  bool FMounted = false;
};

struct TGoOn : TPMKMessageHandler {
  void ShowError(const QString &) override {}
  TPMKModalResult ShowAbortRetryCancel(const QString &) override { return TPMKModalResult::mrCancel; }
};

} // namespace

TEST_F(MPEGWriter, FullDiskLeavesTheOriginal) {
  TScratchMount Mount(FDir.filePath(QStringLiteral("small")), QStringLiteral("size=1m"));
  if (!Mount.Mounted())
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  TGoOn GoOn; // past the disc-space question, so the write itself meets the full disk
  TPMKAudioFileHelper::SetMessageHandler(&GoOn);
  const QByteArray Original =
      ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }) + TagFiles::Audio(600 * 1024 / 417);
  const QString File = FDir.filePath(QStringLiteral("small/song.mp3"));
  ASSERT_TRUE(Write(File, Original));
  EXPECT_THROW(ApplyTags(File, {QString(2000, QLatin1Char('t')), 0, false}), EPMKAudioFile);
  EXPECT_EQ(Read(File), Original);
  EXPECT_FALSE(QFileInfo::exists(File + QLatin1Char('~')));
  TPMKAudioFileHelper::SetMessageHandler(nullptr);
  // Without anyone to ask, too little space means nothing is written, and the caller is told.
  try {
    ApplyTags(File, {QString(2000, QLatin1Char('t')), 0, false});
    ADD_FAILURE() << "no failure reported";
  } catch (const EPMKAudioFile &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("not enough free disc space"))) << E.Message().toStdString();
  }
  EXPECT_EQ(Read(File), Original);
}

TEST_F(MPEGWriter, ReadOnlyFileSystemLeavesTheOriginal) {
  TScratchMount Mount(FDir.filePath(QStringLiteral("ro")), QStringLiteral("size=4m"));
  if (!Mount.Mounted())
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const QByteArray Original =
      ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }, 1000) + TagFiles::Audio(100);
  const QString File = FDir.filePath(QStringLiteral("ro/song.mp3"));
  ASSERT_TRUE(Write(File, Original));
  ASSERT_TRUE(Mount.Remount(QStringLiteral("ro")));
  TGoOn GoOn;
  TPMKAudioFileHelper::SetMessageHandler(&GoOn);
  struct Case {
    const char *Name;
    TTagJob Job;
  };
  const Case Cases[] = {{"rewrite", {QString(2000, QLatin1Char('t')), 0, false}},
                        {"in place", {QStringLiteral("same size"), 1000, false}}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFile Fields;
    Fields.SetTitle(C.Job.Title);
    Fields.SetPaddingSize(C.Job.Padding);
    const QString Cache = FDir.filePath(QStringLiteral("ro.ID32"));
    Fields.SaveID3v2CacheAsFile(Cache, true);
    TPMKAudioFile Target;
    ASSERT_TRUE(Target.LoadFromFile(File));
    EXPECT_THROW(Target.ApplyID3AndLyricsTagsToMPEGFile(File, Cache, {}, {}, false), EPMKAudioFile);
    EXPECT_EQ(Read(File), Original);
  }
  TPMKAudioFileHelper::SetMessageHandler(nullptr);
}

// The tags the writer keeps go back as the file held them: an APEv2 binary item, an external
// link and a read-only item keep type, flags and bytes; Lyrics3v2 text that is not UTF-8 stays.
TEST_F(MPEGWriter, KeptTagsKeepTheirBytes) {
  const QByteArray Audio = TagFiles::Audio(30);
  const QByteArray Tail = APETag(APEItem("Blob", QByteArray("\xFF\xFE\x80", 3), 2) +
                                     APEItem("Link", "http://example.org/x", 4) + APEItem("Locked", "keep", 1),
                                 3) +
                          Lyrics3Block({{"IND", "00000"}, {"EAL", QByteArray("caf\xE9", 4)}}) +
                          ID3v1Block(QStringLiteral("v1"));
  const QString File = Make(ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }) + Audio + Tail);
  ApplyTags(File, {QStringLiteral("New"), 0, false});
  EXPECT_TRUE(Read(File).endsWith(QByteArray(Audio + Tail)));
  EXPECT_EQ(LayoutOf(File).Title, QStringLiteral("New"));
}

// Positions read from a file that has changed since would cut the new one in the wrong places.
TEST_F(MPEGWriter, AFileChangedSinceItWasReadIsNotWritten) {
  const QString File = Make(ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }) + TagFiles::Audio(20));
  TPMKAudioFile Target;
  ASSERT_TRUE(Target.LoadFromFile(File));
  const QByteArray Changed = TagFiles::Audio(25);
  ASSERT_TRUE(Write(File, Changed));
  TPMKMPEGTagBlocks Blocks;
  Blocks.ID3v2 = ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("New")); });
  try {
    Target.WriteMPEGTagBlocks(File, Blocks);
    ADD_FAILURE() << "no failure reported";
  } catch (const EPMKAudioFile &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("changed since it was read"))) << E.Message().toStdString();
  }
  EXPECT_EQ(Read(File), Changed);
}

// Run as root, the writer runs again in a child process as an unprivileged user, who may
// replace files in its folder but may not make another user's read-only file writable.
TEST_F(MPEGWriter, AReadOnlyFlagThatCannotBeClearedFailsLoudly) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the file to another user";
  const uid_t Nobody = 65534;
  // A folder the unprivileged user owns, inside one it can reach.
  QByteArray Base = QFile::encodeName(QDir::tempPath()) + "/sw-ro-XXXXXX";
  ASSERT_NE(::mkdtemp(Base.data()), nullptr);
  const QString Folder = QFile::decodeName(Base);
  ::chmod(Base.constData(), 0755);
  ASSERT_EQ(::chown(Base.constData(), Nobody, Nobody), 0);
  const QByteArray Original =
      ID3v2Block([](TPMKAudioFile &F) { F.SetTitle(QStringLiteral("Old")); }) + TagFiles::Audio(20);
  const QString File = Folder + QStringLiteral("/song.mp3");
  ASSERT_TRUE(Write(File, Original));
  ::chmod(QFile::encodeName(File).constData(), 0444);
  const pid_t Child = ::fork();
  if (Child == 0) {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
      ::_exit(3);
    int Status = 2;
    try {
      ApplyTags(File, {QStringLiteral("New"), 0, false}); // the join's way: read-only flags overridden
      Status = 1;
    } catch (const EPMKAudioFile &E) {
      Status = E.Message().contains(QStringLiteral("write protected")) ? 0 : 2;
    }
    ::_exit(Status);
  }
  int Status = -1;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0) << "1: reported as written, 2: another failure, 3: no unprivileged user";
  EXPECT_EQ(Read(File), Original);
  QDir(Folder).removeRecursively();
}
