/*
 * Tests TPMKTagEditor::ApplyToMPEGFile on MP3 files built from raw blocks. A TPMKTagEdit names the
 * fields to change, and the editor rewrites the ID3v2 tag and updates any ID3v1, APEv2 and
 * Lyrics3v2 blocks, returning a list of notes. The fixture writes each file to one path in a
 * temporary folder, applies an edit through a fresh load, and splits the result into the bytes
 * before the audio and the audio itself. The tests check byte for byte that frames and items not
 * named keep their bytes, that the audio does not change, and that nothing of an old tag stays
 * behind.
 */
#include "EditFixture.h"
#include "PMKAudioFileID3v2RawTagUnit.h"
#include "PMKAudioFileTagEditUnit.h"
#include "QtPrinters.h"
#include "TagFileFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TagFiles;
using ID3v2Bytes::Frame;
using ID3v2Bytes::Latin1Text;
using namespace EditFixture;

namespace {

// A tag that fails to parse is recorded as a test failure; the frames are returned either way.
std::vector<TID3v2RawTag::TFrame> FramesOf(const QByteArray &ATag) {
  TID3v2RawTag Raw;
  EXPECT_TRUE(Raw.Parse(ATag));
  return Raw.Frames();
}

// Order matters and the lengths must match, because the four-iterator std::equal returns false on
// different sizes; only Id and Bytes of each frame are compared.
bool SameFrames(const std::vector<TID3v2RawTag::TFrame> &A, const std::vector<TID3v2RawTag::TFrame> &B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](const auto &X, const auto &Y) { return X.Id == Y.Id && X.Bytes == Y.Bytes; });
}

class TagEdit : public ::testing::Test {
protected:
  QString Make(const QByteArray &ABytes) {
    const QString Path = FDir.filePath(QStringLiteral("song.mp3"));
    EXPECT_TRUE(Write(Path, ABytes));
    return Path;
  }
  // Loads the file and applies the edit; the notes are returned.
  QStringList Apply(const QString &AFile, const TPMKTagEdit &AEdit, bool *AWritten = nullptr) {
    TPMKAudioFile F;
    EXPECT_TRUE(F.LoadFromFile(AFile));
    return TPMKTagEditor::ApplyToMPEGFile(F, AEdit, AWritten);
  }
  struct TLoaded {
    QByteArray ID3v2, Audio;
  };
  // ID3v2 is every byte before the audio start, padding or footer included; Audio is exactly
  // AudioDataSize bytes from there, so any tags after the audio are left out.
  TLoaded Split(const QString &AFile) {
    TPMKAudioFile F;
    EXPECT_TRUE(F.LoadFromFile(AFile));
    const QByteArray B = Read(AFile);
    return {B.left(F.AudioStartPosition()), B.mid(F.AudioStartPosition(), F.AudioDataSize())};
  }
  QTemporaryDir FDir;
  const QByteArray FAudio = TagFiles::Audio(40);
};

} // namespace

TEST_F(TagEdit, EveryFrameNotNamedKeepsItsBytes) {
  for (const bool V24 : {false, true}) {
    SCOPED_TRACE(V24 ? "v2.4" : "v2.3");
    const QByteArray Kept = KeptFrames(V24);
    const QByteArray Old = ID3v2Bytes::Tag(V24 ? 4 : 3, NamedFrames(V24) + Kept, 0, 200);
    const QString File = Make(Old + FAudio);
    TPMKTagEdit Edit;
    Edit.Title = QStringLiteral("New title");
    Edit.Artist = QStringLiteral("New artist");
    Edit.Comment = QStringLiteral("New comment");
    // An empty list means the editor raised no notes for these well-formed tags.
    EXPECT_EQ(Apply(File, Edit), QStringList());

    const TLoaded After = Split(File);
    EXPECT_EQ(After.Audio, FAudio);
    // The version stays; the tag keeps its room, so the audio stays where it was.
    EXPECT_EQ(After.ID3v2[3], V24 ? '\x04' : '\x03');
    // The equal size shows that the new frames fit in the old tag's room and that the tag was
    // rewritten in place.
    EXPECT_EQ(After.ID3v2.size(), Old.size());
    auto Frames = FramesOf(After.ID3v2);
    const auto KeptBefore = FramesOf(ID3v2Bytes::Tag(V24 ? 4 : 3, Kept));
    ASSERT_GE(Frames.size(), KeptBefore.size());
    // The kept frames come first, in their old order, byte for byte.
    EXPECT_TRUE(SameFrames({Frames.begin(), Frames.begin() + qsizetype(KeptBefore.size())}, KeptBefore));
    // Every old frame of a named field went: one artist, one standard comment.
    std::vector<QByteArray> NewIds;
    for (auto It = Frames.begin() + qsizetype(KeptBefore.size()); It != Frames.end(); ++It)
      NewIds.push_back(It->Id);
    // With only title, artist and comment named, the comment accounts for both the TXXX and the
    // COMM frame, just as mutagen reports TXXX:Comment in the cross-check.
    EXPECT_EQ(NewIds, (std::vector<QByteArray>{"TIT2", "TPE1", "TXXX", "COMM"}));

    TPMKAudioFile Back;
    ASSERT_TRUE(Back.LoadFromFile(File));
    EXPECT_EQ(Back.Title(), QStringLiteral("New title"));
    EXPECT_EQ(Back.Artist(), QStringLiteral("New artist"));
    EXPECT_EQ(Back.Comment(), QStringLiteral("New comment"));
    // An empty description selects the standard comment frame, which the edit fills with the
    // language eng.
    const TPMKID3v2CommentField *Standard = Back.ID3v2Iterator()->FindCOMMFrame(QString());
    ASSERT_NE(Standard, nullptr);
    EXPECT_EQ(Standard->Content(), QStringLiteral("New comment"));
    EXPECT_EQ(Standard->Language(), QByteArray("eng"));
    QFile::remove(File);
  }
}

TEST_F(TagEdit, NothingNamedWritesNothing) {
  const QByteArray Original = ID3v2Bytes::Tag(3, Frame("TIT2", Latin1Text("Same")), 0, 20) + FAudio;
  const QString File = Make(Original);
  const quint64 Before = Inode(File);
  // Starting at true proves that the editor itself reports that nothing was written.
  bool Written = true;
  Apply(File, {}, &Written);
  EXPECT_FALSE(Written);
  // The same inode means the file was not replaced by a new one.
  EXPECT_EQ(Inode(File), Before);
  EXPECT_EQ(Read(File), Original);
}

TEST_F(TagEdit, TheOtherTagsFollowTheNamedFieldsAndKeepTheRest) {
  // The flags follow the APEItem layout: 2 makes Blob binary, 4 makes Link an external link and 1
  // makes Locked read-only.
  const QByteArray ApeKept = APEItem("Blob", QByteArray("\xFF\xFE\x80", 3), 2) +
                             APEItem("Link", "http://example.org/x", 4) + APEItem("Locked", "keep", 1);
  const QByteArray Ape = APETag(APEItem("Title", "Old") + ApeKept, 4);
  const QByteArray Lyrics = Lyrics3Block({{"IND", "00110"}, {"ETT", "Old"}, {"EAR", "Old artist"}, {"LYR", "la la"}});
  QByteArray V1 = TagFiles::ID3v1Block(QStringLiteral("Old"), 5);
  // ID3v1 offsets: the artist field starts at 33 and the comment at 97, and the last byte, 127, is
  // the genre, here 13.
  V1.replace(33, 10, "Old artist");
  V1.replace(97, 3, "v1c");
  V1[127] = char(13);
  const QByteArray Head = ID3v2Bytes::Tag(4, Frame("TCON", Latin1Text("13"), true) + Frame("TIT2", Latin1Text("Old"), true));
  const QString File = Make(Head + FAudio + Ape + Lyrics + V1);
  {
    TPMKAudioFile Before;
    ASSERT_TRUE(Before.LoadFromFile(File));
    // A bare number in a v2.4 TCON names a genre of the list.
    EXPECT_EQ(Before.Genre(), QStringLiteral("Pop"));
  }

  TPMKTagEdit Edit;
  Edit.Title = QStringLiteral("New");
  Apply(File, Edit);
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  const TPMKMPEGTagBlocks B = F.ReadMPEGTagBlocks();
  // ID3v1: the title's bytes and nothing else; the genre byte stays 13.
  QByteArray ExpectedV1 = V1;
  // Only the 30-byte title field at offsets 3 to 32 changes, with the new title padded by zero
  // bytes.
  ExpectedV1.replace(3, 30, QByteArray("New").leftJustified(30, '\0'));
  EXPECT_EQ(B.ID3v1, ExpectedV1);
  // Lyrics3v2: the title field holds the new title; the others keep their bytes.
  EXPECT_EQ(B.Lyrics3v2, Lyrics3Block({{"IND", "00110"}, {"ETT", "New"}, {"EAR", "Old artist"}, {"LYR", "la la"}}));
  // APEv2: the title item holds the new title; binary, link and read-only items are untouched.
  EXPECT_TRUE(B.APEv2.contains(APEItem("Title", "New")));
  // ApeKept is searched as one run, so the three kept items must stay next to each other and in
  // their old order.
  EXPECT_TRUE(B.APEv2.contains(ApeKept));
  EXPECT_EQ(F.Title(), QStringLiteral("New"));
  EXPECT_EQ(F.Lyrics3Tag()->GetContentByKey(QStringLiteral("ETT")), QStringLiteral("New"));
  EXPECT_EQ(F.APEv2Tag()->GetContentByKey(QStringLiteral("Title")), QStringLiteral("New"));
  EXPECT_EQ(Read(File).mid(F.AudioStartPosition(), F.AudioDataSize()), FAudio);

  // A genre named by its number reaches the ID3v1 genre byte as that number.
  struct Case {
    const char *Genre;
    quint8 Byte;
  };
  // A genre name maps to its list number, a bare or bracketed number is taken as that number, and
  // an unknown name gives 255; each case edits the same file in turn.
  for (const Case &C : {Case{"Jazz", 8}, Case{"13", 13}, Case{"(17)", 17}, Case{"No such genre", 255}}) {
    SCOPED_TRACE(C.Genre);
    TPMKTagEdit G;
    G.Genre = QString::fromLatin1(C.Genre);
    Apply(File, G);
    // ID3v1 ends the file, so its last byte is the genre byte.
    EXPECT_EQ(quint8(Read(File).back()), C.Byte);
  }
}

TEST_F(TagEdit, ClearRemovesEveryTagKind) {
  const QByteArray All = ID3v2Bytes::Tag(3, Frame("TIT2", Latin1Text("T"))) + FAudio + APETag(APEItem("Title", "T"), 1) +
                         Lyrics3Block({{"IND", "00000"}, {"ETT", "T"}}) + TagFiles::ID3v1Block(QStringLiteral("T"));
  const QString File = Make(All);
  TPMKTagEdit Clear;
  Clear.Clear = true;
  Apply(File, Clear);
  // With Clear alone the file is only the audio: the ID3v2 tag in front and the APEv2, Lyrics3v2
  // and ID3v1 blocks behind it are all gone.
  EXPECT_EQ(Read(File), FAudio);

  // The first edit stripped every tag, so the file is rebuilt before Clear is combined with a
  // field.
  ASSERT_TRUE(Write(File, All));
  Clear.Artist = QStringLiteral("Only");
  Apply(File, Clear);
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  const TContainedTags Tags = F.GetTags();
  EXPECT_TRUE(Tags.ID3v2);
  EXPECT_FALSE(Tags.ID3v1 || Tags.APEv2 || Tags.Lyrics3v2);
  EXPECT_EQ(F.Artist(), QStringLiteral("Only"));
  // Clear drops the old title, so only the named artist remains, and only in a new ID3v2 tag.
  EXPECT_EQ(F.Title(), QString());
  // Nothing follows the audio any more.
  EXPECT_EQ(Read(File).mid(F.AudioStartPosition()), FAudio);
}

// Tags the frame walk cannot keep as they are are read with the reader's repairs and written
// again; either way nothing of the old tag may stay in front of the audio.
TEST_F(TagEdit, RebuiltTagsLeaveNoOldBytesBeforeTheAudio) {
  struct Case {
    const char *Name;
    QByteArray Tag;
  };
  // COMM layout: encoding byte 0, language eng, an empty description ended by a zero, then the
  // text, 1 + 3 + 1 + 11 = 16 bytes.
  const QByteArray Comment = QByteArray("\0eng\0the comment", 16);
  // A v2.3 frame header: a four-byte id, the 32-bit big-endian size 86 and two flag bytes,
  // followed by 86 bytes of data.
  const QByteArray Norm = QByteArray("NORM") + ID3v2Bytes::BigEndian(86) + QByteArray(2, '\0') + QByteArray(86, '\x11');
  // A comment frame under the three-letter v2.2 id padded with a space, placed inside a v2.3 tag.
  const QByteArray OldStyleComment = QByteArray("COM ") + ID3v2Bytes::BigEndian(quint32(Comment.size())) +
                                     QByteArray(2, '\0') + Comment;
  const Case Cases[] = {
      {"NORM then a COM frame",
       ID3v2Bytes::Tag(3, Frame("TIT2", Latin1Text("Old")) + Norm + OldStyleComment + Frame("TALB", Latin1Text("Album")),
                       0, 64)},
      {"version 2.2", ID3v2Bytes::Tag(2, ID3v2Bytes::Frame22("TT2", Latin1Text("Old")) +
                                             ID3v2Bytes::Frame22("TAL", Latin1Text("Album")) +
                                             ID3v2Bytes::Frame22("COM", Comment))},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Make(C.Tag + FAudio);
    TPMKTagEdit Edit;
    Edit.Title = QStringLiteral("New");
    // Each of these tags yields exactly one note from the editor.
    EXPECT_EQ(Apply(File, Edit).size(), 1);
    const TLoaded After = Split(File);
    EXPECT_EQ(After.Audio, FAudio);
    // The file is exactly the new tag followed by the audio, so no byte of the old tag sits
    // between them.
    EXPECT_EQ(Read(File), After.ID3v2 + FAudio);
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(File));
    EXPECT_EQ(F.Title(), QStringLiteral("New"));
    // Album and comment come only from the old tag, so its frames were carried into the rebuilt
    // one.
    EXPECT_EQ(F.Album(), QStringLiteral("Album"));
    EXPECT_EQ(F.Comment(), QStringLiteral("the comment"));
    QFile::remove(File);
  }
}

TEST_F(TagEdit, AFooterGoesWithItsTag) {
  const QByteArray Frames = Frame("TIT2", Latin1Text("Old"), true);
  // Flag 0x10 in a v2.4 header marks a footer; the footer copies the header's first ten bytes with
  // the identifier reversed to 3DI.
  QByteArray Head = ID3v2Bytes::Tag(4, Frames, 0x10);
  QByteArray Footer = Head.left(10);
  Footer.replace(0, 3, "3DI");
  const QString File = Make(Head + Footer + FAudio);
  // Before the edit, the footer already counts as part of the tag and not of the audio.
  ASSERT_EQ(Split(File).Audio, FAudio);
  TPMKTagEdit Edit;
  // A title longer than the old one, so the title frame cannot keep its old size.
  Edit.Title = QStringLiteral("A longer new title than before");
  Apply(File, Edit);
  const TLoaded After = Split(File);
  EXPECT_EQ(Read(File), After.ID3v2 + FAudio);
  // No footer remains anywhere in the file, neither the old one nor a stray copy.
  EXPECT_FALSE(Read(File).contains("3DI"));
}
