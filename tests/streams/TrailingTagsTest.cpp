/*
 * Checks the trailing-tag locator and saver on in-memory and on-disk files. Locate, reached
 * through LayoutOf, reports where the audio begins and ends and where the APEv2, Lyrics3v2 and
 * ID3v1 blocks sit. Save and SaveAPEv2Tag rewrite a file written by Make, and each result is
 * compared byte for byte with an expected concatenation of the same blocks. The last two tests
 * check that bad blocks, a missing file and a write cut off by a file size limit raise
 * EPMKAudioFile and leave only the original bytes behind.
 */
#include "ContainerTestSupport.h"
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKTrailingTagsUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ContainerTest;

// Complete APEv2 tag bytes with one Title item, as TPMKAPEv2Tag writes them; expected files are
// built by joining these.
QByteArray APE(const char *ATitle) {
  TPMKAPEv2Tag T;
  T.SetContentByKey(QStringLiteral("Title"), QString::fromUtf8(ATitle));
  return T.SaveToBytes();
}

QByteArray ID3v1(const char *ATitle) {
  TPMKID3v1Tag T;
  T.SetContentByKey(QStringLiteral("Title"), QString::fromUtf8(ATitle));
  return T.SaveToBytes();
}

// A Lyrics3v2 block with one IND field; the locator only takes it for a tag when told to look for
// one.
const QByteArray Lyrics = QByteArray("LYRICSBEGININD0000210") + "000021LYRICS200";
// A ten-byte ID3v2 header followed by 32 zero bytes, 42 bytes in all, used as the tag in front of
// the audio.
const QByteArray ID3v2 = QByteArray("ID3\x03\0\0\0\0\0\x20", 10) + QByteArray(32, '\0');
// Audio that happens to hold tag signatures of its own.
const QByteArray Audio = QByteArray("MAC ") + QByteArray(3000, '\x5a') + "APETAGEX" + QByteArray(1000, '\x33') + "TAG";

// Locate needs a QIODevice, and QBuffer needs a non-const array, so the bytes are copied;
// read-only mode keeps the copy unchanged.
TPMKTrailingTagLayout LayoutOf(const QByteArray &ABytes, bool ALyrics) {
  QByteArray Bytes = ABytes;
  QBuffer B(&Bytes);
  B.open(QIODevice::ReadOnly);
  return TPMKTrailingTags::Locate(B, ALyrics);
}

class TrailingTags : public ::testing::Test {
protected:
  // Every call writes the same song.ape, overwriting the previous case's file; EXPECT rather than
  // ASSERT lets the test go on after a failed write.
  QString Make(const QByteArray &ABytes) {
    const QString Name = FDir.filePath(QStringLiteral("song.ape"));
    EXPECT_TRUE(Write(Name, ABytes));
    return Name;
  }
  QTemporaryDir FDir;
};

} // namespace

TEST(TrailingTagLayout, FindsEachTagFromTheEnd) {
  const QByteArray OldAPE = APE("old");
  struct Case {
    const char *Name;
    QByteArray Bytes;
    bool Lyrics;
    qint64 AudioStart, AudioEnd, APEv2Offset, Lyrics3Offset;
    bool HasID3v1;
  };
  const qint64 A = Audio.size();
  const qint64 H = ID3v2.size();
  // A footer without header whose items would begin inside the ID3v2 tag, where an item sits.
  QByteArray ClaimingFooter = ID3v2 + QByteArray(100, 'a');
  // The 15 bytes at offset 24 form an item header and the Title key inside the ID3v2 tag, which
  // ends at 42.
  ClaimingFooter.replace(24, 15, QByteArray(U32LE(1) + U32LE(0) + QByteArray("Title\0x", 7)));
  // A footer with size 150 and no header flag: the file is 174 bytes, so its items would start at
  // 174 - 150 = 24, before the audio start at 42, and the case expects the block to be counted as
  // audio.
  ClaimingFooter += QByteArray("APETAGEX") + U32LE(2000) + U32LE(150) + U32LE(1) + U32LE(0) + QByteArray(8, '\0');
  // Offsets of -1 mean the block is absent. In the second Lyrics3v2 case the locator is not told
  // about Lyrics3v2, so the APEv2 tag is not right before the ID3v1 tag and both blocks end up in
  // the audio.
  const Case Cases[] = {
      {"audio alone", Audio, false, 0, A, -1, -1, false},
      {"APEv2", Audio + OldAPE, false, 0, A, A, -1, false},
      {"APEv2 and ID3v1", Audio + OldAPE + ID3v1("x"), false, 0, A, A, -1, true},
      {"ID3v2 in front", ID3v2 + Audio + OldAPE + ID3v1("x"), false, H, H + A, H + A, -1, true},
      {"Lyrics3v2 where the container has it", Audio + OldAPE + Lyrics + ID3v1("x"), true, 0, A, A, A + OldAPE.size(), true},
      {"Lyrics3v2 where it has not: audio", Audio + OldAPE + Lyrics + ID3v1("x"), false, 0, A + OldAPE.size() + Lyrics.size(),
       -1, -1, true},
      {"an APEv2 tag reaching into the ID3v2 tag", ClaimingFooter, false, H, ClaimingFooter.size(), -1, -1, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPMKTrailingTagLayout L = LayoutOf(C.Bytes, C.Lyrics);
    EXPECT_EQ(L.AudioStart, C.AudioStart);
    EXPECT_EQ(L.AudioEnd, C.AudioEnd);
    EXPECT_EQ(L.APEv2Offset, C.APEv2Offset);
    EXPECT_EQ(L.Lyrics3v2Offset, C.Lyrics3Offset);
    EXPECT_EQ(L.ID3v1, C.HasID3v1);
  }
}

TEST_F(TrailingTags, SavingKeepsTheStreamBetweenTheTags) {
  const QByteArray New = APE("Tïtle ☃");
  using A = TPMKTrailingTagSave::TID3v1;
  struct Case {
    const char *Name;
    QByteArray Before;
    A Action;
    bool Lyrics;
    QByteArray After;
  };
  // Keep leaves any existing ID3v1 tag, Replace writes Save.ID3v1 whether or not one was there,
  // and Remove drops it; the longer old title shows the file shrinking.
  const Case Cases[] = {
      {"APEv2 added", Audio, A::Keep, false, Audio + New},
      {"APEv2 replaced, ID3v1 kept", Audio + APE("a much longer old title") + ID3v1("v1"), A::Keep, false,
       Audio + New + ID3v1("v1")},
      {"ID3v1 replaced", Audio + APE("old") + ID3v1("v1"), A::Replace, false, Audio + New + ID3v1("new")},
      {"ID3v1 added", Audio + APE("old"), A::Replace, false, Audio + New + ID3v1("new")},
      {"ID3v1 removed", Audio + ID3v1("v1"), A::Remove, false, Audio + New},
      {"the leading ID3v2 tag stays", ID3v2 + Audio + APE("old") + ID3v1("v1"), A::Keep, false,
       ID3v2 + Audio + New + ID3v1("v1")},
      {"Lyrics3v2 stays between", Audio + APE("old") + Lyrics + ID3v1("v1"), A::Keep, true,
       Audio + New + Lyrics + ID3v1("v1")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Name = Make(C.Before);
    TPMKTrailingTagSave Save;
    Save.APEv2 = New;
    Save.ID3v1Action = C.Action;
    // Set in every case, but it only appears in the expected bytes where the action is Replace.
    Save.ID3v1 = ID3v1("new");
    // Lets Save keep a Lyrics3v2 block in place between the APEv2 and ID3v1 tags.
    Save.Lyrics3v2 = C.Lyrics;
    TPMKTrailingTags::Save(Name, Save);
    const QByteArray After = Read(Name);
    EXPECT_TRUE(After == C.After) << After.size() << " bytes, expected " << C.After.size() << "; tail "
                                  << After.right(200).toHex().toStdString();
  }
  // A tag without items leaves no APEv2 tag behind.
  const QString Name = Make(Audio + APE("old") + ID3v1("v1"));
  TPMKAPEv2Tag Empty;
  // An empty item list removes the old APEv2 tag and keeps the ID3v1 tag behind it.
  TPMKTrailingTags::SaveAPEv2Tag(Name, Empty);
  EXPECT_EQ(Read(Name), Audio + ID3v1("v1"));
  TPMKAPEv2Tag Full;
  Full.SetContentByKey(QStringLiteral("Title"), QStringLiteral("Tïtle ☃"));
  TPMKTrailingTags::SaveAPEv2Tag(Name, Full);
  // The tag goes back in front of the ID3v1 tag, with the same bytes that SaveToBytes gives for
  // this title.
  EXPECT_EQ(Read(Name), Audio + New + ID3v1("v1"));
}

TEST_F(TrailingTags, BlocksOfTheWrongFormatAreRefused) {
  const QByteArray Original = Audio + APE("old");
  const QString Name = Make(Original);
  TPMKTrailingTagSave NotAPE;
  // 48 bytes that begin with the signature but are not a valid tag.
  NotAPE.APEv2 = QByteArray("APETAGEX") + QByteArray(40, '\0');
  EXPECT_THROW(TPMKTrailingTags::Save(Name, NotAPE), EPMKAudioFile);
  TPMKTrailingTagSave ShortID3v1;
  ShortID3v1.ID3v1Action = TPMKTrailingTagSave::TID3v1::Replace;
  // An ID3v1 block is 128 bytes, so a 100-byte one is refused.
  ShortID3v1.ID3v1 = ID3v1("x").left(100);
  EXPECT_THROW(TPMKTrailingTags::Save(Name, ShortID3v1), EPMKAudioFile);
  // Neither refused save touched the file.
  EXPECT_EQ(Read(Name), Original);
  EXPECT_THROW(TPMKTrailingTags::Save(FDir.filePath(QStringLiteral("missing.ape")), TPMKTrailingTagSave()),
               EPMKAudioFile);
  EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("missing.ape"))));
}

TEST_F(TrailingTags, AFailedWriteLeavesTheOriginal) {
  const QByteArray Original = Audio.repeated(60) + APE("old");
  const QString Name = Make(Original);
  // The save runs in a child process, so the file size limit applies to the child alone.
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The file is Audio repeated 60 times, 4015 × 60 = 240900 bytes plus the tag, far past 65536,
    // so the rewrite cannot finish.
    const struct rlimit Limit {65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    TPMKTrailingTagSave Save;
    Save.APEv2 = APE("new");
    // Exit status 0 means Save threw and 1 that it returned. _exit skips destructors, so the
    // child's copy of the fixture does not delete the shared temporary directory.
    try {
      TPMKTrailingTags::Save(Name, Save);
    } catch (const EPMKAudioFile &) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  // Also fails if the child died from a signal, since WIFEXITED is then false.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Read(Name), Original);
  // Hidden files are listed too, so a leftover temporary copy of any name fails the test.
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.ape")});
}
