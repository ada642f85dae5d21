/*
 * Unit tests for the FLAC reader and tag writer. The first tests build FLAC byte streams in memory
 * from the fixture's block helpers. They load each stream through LoadFromStream and
 * ReadVorbisTag, rewrite it with WriteTaggedStream, and check the result block by block through
 * TFLACLayout. The FLACFiles fixture instead encodes a real file with the flac tool, so each test
 * there skips when flac or metaflac is missing. Those tests check that metaflac, flac -t and a
 * mutagen dump agree with what SaveTag writes and with what the tools wrote. The last test checks
 * that failed saves leave the original file untouched.
 */
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileFLACFileUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "QtPrinters.h"
#include "VorbisFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VorbisFiles;

namespace {

// STREAMINFO for 88200 samples at 44100 Hz, so the duration is 2 s; most streams below reuse it.
const QByteArray Info = StreamInfo(44100, 2, 16, 88200);
const QByteArray Frames = FakeFrames(3000);

// Every comment block built here carries the vendor "old vendor", which the rewrite test expects
// to survive a save.
QByteArray Comments(const QList<QByteArray> &AComments) { return CommentList("old vendor", AComments); }

// Both parts are heap-owned so a TLoaded can be returned by value from the helpers.
struct TLoaded {
  std::unique_ptr<TPMKAudioFileFLACFile> File = std::make_unique<TPMKAudioFileFLACFile>();
  std::unique_ptr<TPMKAudioFileVorbisCommentTag> Tag = std::make_unique<TPMKAudioFileVorbisCommentTag>();
};

// The buffer wraps a local copy of the bytes, so loading never touches the caller's array; AOffset
// tells the loader where the FLAC stream starts inside the buffer.
TLoaded LoadBytes(QByteArray ABytes, qint64 AOffset = 0) {
  TLoaded L;
  QBuffer B(&ABytes);
  B.open(QIODevice::ReadOnly);
  L.File->LoadFromStream(B, QStringLiteral("x.flac"), AOffset);
  L.File->ReadVorbisTag(B, *L.Tag);
  return L;
}

// The metadata blocks of written bytes as "type[,last]:length".
QStringList BlocksOf(QByteArray ABytes) {
  // Reads back a written stream with TFLACLayout over its whole size and formats each block, e.g.
  // "4,last:120" for a final comment block of 120 bytes.
  QBuffer B(&ABytes);
  B.open(QIODevice::ReadOnly);
  TFLACLayout L;
  if (!L.Read(B, 0, ABytes.size()))
    return {QStringLiteral("unreadable")};
  QStringList Out;
  for (const TFLACMetaBlock &M : L.Blocks)
    Out.append(QStringLiteral("%1%2:%3").arg(M.Type).arg(M.Last ? QStringLiteral(",last") : QString()).arg(M.Length));
  return Out;
}

// Marks the tag as FLAC before writing and collects the whole output in memory; AHasID3v1 is
// passed on so the writer may cut a trailing ID3v1 tag.
QByteArray Rewrite(QByteArray AIn, TPMKAudioFileVorbisCommentTag &ATag, bool AHasID3v1 = false) {
  QBuffer In(&AIn);
  In.open(QIODevice::ReadOnly);
  QByteArray Out;
  QBuffer OutBuf(&Out);
  OutBuf.open(QIODevice::WriteOnly);
  ATag.SetIsFLAC(true);
  TPMKAudioFileFLACFile::WriteTaggedStream(In, OutBuf, ATag, AHasID3v1, QStringLiteral("x.flac"));
  return Out;
}

std::unique_ptr<TPMKAudioFileVorbisCommentTag> TitleTag(const QString &ATitle) {
  auto T = std::make_unique<TPMKAudioFileVorbisCommentTag>();
  T->SetContentByKey(QStringLiteral("TITLE"), ATitle);
  return T;
}

} // namespace

TEST(FLACFile, LoadsPropertiesAndFindsTheBlocks) {
  // A picture block placed before STREAMINFO, to show that the blocks are found in any order.
  const QByteArray Png = QByteArray("\x89PNG") + QByteArray(60, 'p');
  const QByteArray PictureFirst =
      "fLaC" + Block(6, PictureBody(3, "image/png", "", Png)) + Block(0, Info) + Block(4, Comments({"TITLE=T"}), true) + Frames;
  {
    TLoaded L = LoadBytes(PictureFirst);
    ASSERT_TRUE(L.File->Exists());
    // 8 is the 4-byte "fLaC" marker plus the 4-byte block header, so the offset points at the
    // picture body.
    EXPECT_EQ(L.File->PictureOffsets(), (QList<qint64>{8}));
    EXPECT_EQ(L.File->SampleRate(), 44100u);
    EXPECT_EQ(L.File->Channels(), 2);
    EXPECT_EQ(L.File->BitsPerSample(), 16u);
    // 88200 samples / 44100 Hz = 2 s.
    EXPECT_EQ(L.File->Duration(), 2u);
    EXPECT_FALSE(L.File->PicturesAfterComments());
    // The raw audio starts right after the last metadata block, which is where Frames was
    // appended.
    EXPECT_EQ(L.File->RawDataStart(), PictureFirst.size() - Frames.size());
    EXPECT_EQ(L.Tag->GetContentByKey(QStringLiteral("TITLE")), QStringLiteral("T"));
    ASSERT_EQ(L.Tag->VorbisIterator()->APICCount(), 1);
    EXPECT_EQ(L.Tag->VorbisIterator()->APIC(0)->PictureData(), Png);
  }
  const QByteArray WithSeekTable = "fLaC" + Block(0, Info) + Block(4, Comments({"TITLE=T"})) + Block(3, QByteArray(18, 's')) +
                                   Block(1, QByteArray(100, '\0'), true) + Frames;
  {
    // 30 bytes of junk precede the stream, and the offset 30 tells the loader to skip them.
    TLoaded L = LoadBytes(QByteArray(30, 'i') + WithSeekTable, 30);
    ASSERT_TRUE(L.File->Exists());
    // Only the seek table (type 3) counts as unknown; padding is reported through HasPadding.
    EXPECT_EQ(L.File->NumberOfUnknownBlocks(), 1);
    EXPECT_TRUE(L.File->HasPadding());
    // 30 junk bytes + 4 for "fLaC" + 38 for STREAMINFO (4 header + 34 body) + 4 for the comment
    // block header gives the first byte of the comment data.
    EXPECT_EQ(L.File->VorbisCommentsOffset(), 30 + 4 + 38 + 4);
    EXPECT_FALSE(L.File->HasPictures());
    // The bitrate is taken over the whole buffer, junk included: total bytes * 8 / 2 s / 1000.
    EXPECT_EQ(L.File->Bitrate(), quint32((30 + WithSeekTable.size()) * 8 / 2 / 1000));
  }
  // All 36 bits of the sample count: 2^32 + 96000 samples at 192 kHz.
  TLoaded Long = LoadBytes("fLaC" + Block(0, StreamInfo(192000, 6, 24, (qint64(1) << 32) + 96000), true) + Frames);
  // The count needs more than 32 bits, so a 32-bit read would lose the top bits.
  EXPECT_EQ(Long.File->Samples(), (qint64(1) << 32) + 96000);
  // 4295063296 / 192000 truncates to 22370 s.
  EXPECT_EQ(Long.File->Duration(), quint32(((qint64(1) << 32) + 96000) / 192000));
  EXPECT_EQ(Long.File->Channels(), 6);
  EXPECT_EQ(Long.File->BitsPerSample(), 24u);
  // With no comment block the tag stays empty.
  EXPECT_FALSE(Long.Tag->Exists());
}

TEST(FLACFile, BitrateOfALargeFile) {
  // Checks that the bitrate is computed without 32-bit overflow on a file far larger than its
  // metadata.
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("big.flac"));
  QFile F(Name);
  ASSERT_TRUE(F.open(QIODevice::ReadWrite));
  F.write("fLaC" + Block(0, StreamInfo(44100, 2, 16, qint64(44100) * 4000), true) + Frames);
  // The resize extends the file to 700 MiB, and the bitrate is taken from the file's full size.
  ASSERT_TRUE(F.resize(700LL * 1024 * 1024)); // sparse: 700 MiB without writing them
  TPMKAudioFileFLACFile File;
  File.LoadFromStream(F, Name, 0);
  ASSERT_TRUE(File.Exists());
  EXPECT_EQ(File.Duration(), 4000u);
  // 700 MiB * 8 = 5872025600 bits, which is past 2^32; divided by 4000 s and 1000 that gives 1468
  // kbit/s.
  EXPECT_EQ(File.Bitrate(), quint32(700LL * 1024 * 1024 * 8 / 4000 / 1000));
}

TEST(FLACFile, DamagedMetadataIsNotFLAC) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
  };
  // Holds MaxBlocks empty application blocks after STREAMINFO, so the final padding block goes
  // past the limit.
  QByteArray ManyBlocks = "fLaC" + Block(0, Info);
  for (int I = 0; I < TFLACLayout::MaxBlocks; ++I)
    ManyBlocks += Block(2, {});
  const Case Cases[] = {
      {"no fLaC", "fLaX" + Block(0, Info, true) + Frames},
      {"block longer than the file", "fLaC" + Block(0, Info) + U32BE(0x04FFFFFF) + "abc"},
      {"no last block before the end", "fLaC" + Block(0, Info) + Block(4, Comments({}))},
      {"STREAMINFO too short", "fLaC" + Block(0, Info.left(10), true) + Frames},
      {"no STREAMINFO", "fLaC" + Block(4, Comments({}), true) + Frames},
      {"endless empty blocks", ManyBlocks + Block(1, {}, true)},
      {"only zeros", "fLaC" + QByteArray(100, '\0')},
  };
  // Each damaged stream must fail both ways: loading reports no file and no tag, and rewriting
  // throws rather than writing out a broken copy.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TLoaded L = LoadBytes(C.Bytes);
    EXPECT_FALSE(L.File->Exists());
    EXPECT_FALSE(L.Tag->Exists());
    EXPECT_THROW(Rewrite(C.Bytes, *TitleTag(QStringLiteral("x"))), EPMKAudioFile);
  }
}

TEST(FLACFile, WritesTheBlocksInTheirPlaces) {
  struct Case {
    const char *Name;
    QByteArray In;
    // Each entry has the form "type[,last]:length", as produced by BlocksOf.
    std::vector<const char *> Blocks; // "4:N" is the comment block with the tag's size
    int Pictures;
  };
  const QByteArray Seek = Block(3, QByteArray(18, 's'));
  const QByteArray App = Block(2, QByteArray("appl") + QByteArray(10, 'a'));
  const QByteArray Picture = Block(6, PictureBody(3, "image/png", "", "old"));
  // In the expected layouts the writer puts STREAMINFO first, then the comments, then any
  // pictures, then 2040 bytes of padding, then the remaining blocks. The last flag moves to
  // whatever block ends up final. Padding is added only where there are pictures or padding was
  // already present.
  const Case Cases[] = {
      {"seek table and padding", "fLaC" + Block(0, Info) + Block(4, Comments({"A=1"})) + Seek + Block(1, QByteArray(50, 0), true),
       {"0:34", "4:N", "1:2040", "3,last:18"}, 0},
      {"only comments", "fLaC" + Block(0, Info) + Block(4, Comments({"A=1"}), true), {"0:34", "4,last:N"}, 0},
      {"no comment block", "fLaC" + Block(0, Info, true), {"0:34", "4,last:N"}, 0},
      {"pictures bring padding", "fLaC" + Block(0, Info) + App + Picture + Block(1, {}, true),
       {"0:34", "4:N", "6:44", "1:2040", "2,last:14"}, 1},
      {"picture before STREAMINFO", "fLaC" + Picture + Block(0, Info) + Block(4, Comments({}), true),
       {"0:34", "4:N", "6:44", "1,last:2040"}, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TLoaded L = LoadBytes(C.In + Frames);
    ASSERT_TRUE(L.File->Exists());
    // Starts from the loaded tag, so pictures read from the file are written back.
    L.Tag->ClearVorbisTag(false);
    L.Tag->SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("New title"));
    const QByteArray Out = Rewrite(C.In + Frames, *L.Tag);
    QStringList Expected;
    for (const char *B : C.Blocks)
      Expected.append(QLatin1String(B));
    // The length of the comment block depends on the tag, so the "N" placeholder is replaced with
    // the tag's GetSize.
    Expected.replaceInStrings(QStringLiteral(":N"), QLatin1Char(':') + QString::number(L.Tag->GetSize()));
    EXPECT_EQ(BlocksOf(Out), Expected);
    EXPECT_TRUE(Out.endsWith(Frames));
    // Bytes 8..41 are the STREAMINFO body, just after "fLaC" and its 4-byte block header.
    EXPECT_EQ(Out.mid(8, 34), Info); // STREAMINFO with its MD5 as it was
    TLoaded Back = LoadBytes(Out);
    ASSERT_TRUE(Back.File->Exists());
    EXPECT_EQ(Back.Tag->GetContentByKey(QStringLiteral("TITLE")), QStringLiteral("New title"));
    // A comment block's vendor stays; a file without one gets the library's.
    EXPECT_EQ(Back.Tag->VendorName(),
              L.File->VorbisCommentsOffset() >= 0 ? QByteArray("old vendor") : QByteArray("reference libFLAC 1.1.0 20030126"));
    EXPECT_EQ(Back.Tag->VorbisIterator()->APICCount(), C.Pictures);
  }
}

TEST(FLACFile, TagsAroundTheStream) {
  const QByteArray Stream = "fLaC" + Block(0, Info) + Block(4, Comments({"A=1"}), true) + Frames;
  // An ID3v2 tag in front of the stream, which the writer must not copy.
  const QByteArray ID3v2 = QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, '\0');
  // A 128-byte block starting with "TAG" at the end of the file, which is the ID3v1 layout.
  const QByteArray ID3v1 = QByteArray("TAG") + QByteArray(125, 't');
  struct Case {
    const char *Name;
    QByteArray In;
    bool HasID3v1;
    QByteArray Tail;
  };
  const Case Cases[] = {
      {"leading ID3v2 is dropped", ID3v2 + Stream, false, Frames},
      {"trailing ID3v1 is cut when the caller says so", Stream + ID3v1, true, Frames},
      {"trailing ID3v1 stays otherwise", Stream + ID3v1, false, Frames + ID3v1},
      {"no cut without a TAG there", Stream + QByteArray(128, 'n'), true, Frames + QByteArray(128, 'n')},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Out = Rewrite(C.In, *TitleTag(QStringLiteral("x")), C.HasID3v1);
    EXPECT_TRUE(Out.startsWith("fLaC"));
    EXPECT_TRUE(Out.endsWith(C.Tail));
    // Frames must start exactly where the expected tail starts, so nothing is left between the
    // audio and a kept or cut trailer.
    EXPECT_EQ(Out.size() - C.Tail.size(), Out.indexOf(Frames));
  }
  TPMKAudioFileVorbisCommentTag Huge;
  // A 2^24-byte comment cannot fit the 24-bit length field of a FLAC metadata block, so the
  // rewrite must throw.
  Huge.SetContentByKey(QStringLiteral("BIG"), QString(0x1000000, QLatin1Char('b')));
  EXPECT_THROW(Rewrite(Stream, Huge), EPMKAudioFile);
}

// ---------------------------------------------------------------- real files

namespace {

class FLACFiles : public ::testing::Test {
protected:
  // Skips the test when the tools are missing, otherwise encodes a fresh song.flac into the
  // temporary directory.
  void SetUp() override {
    if (!Have(QStringLiteral("flac")) || !Have(QStringLiteral("metaflac")))
      GTEST_SKIP() << "flac and metaflac are not installed";
    FFile = FDir.filePath(QStringLiteral("song.flac"));
    ASSERT_TRUE(Encode(QStringLiteral("flac"), FFile));
  }
  TLoaded LoadFile(const QString &AName) {
    TLoaded L;
    QFile F(AName);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    L.File->LoadFromStream(F, AName, 0);
    L.File->ReadVorbisTag(F, *L.Tag);
    return L;
  }
  QString MetaflacList(const QString &AName) {
    QString Out;
    // The tool's output is attached to the failure message.
    EXPECT_TRUE(RunTool(QStringLiteral("metaflac"), {QStringLiteral("--list"), AName}, &Out)) << Out.toStdString();
    return Out;
  }
  // Returns the bytes from the first audio frame to the end of the file, so tests can compare them
  // before and after a save.
  QByteArray AudioOf(const QString &AName) {
    const QByteArray B = Read(AName);
    QByteArray Copy = B;
    QBuffer Buf(&Copy);
    Buf.open(QIODevice::ReadOnly);
    TFLACLayout L;
    return L.Read(Buf, 0, B.size()) ? B.mid(L.AudioStart) : QByteArray("<no layout>");
  }

  QTemporaryDir FDir;
  QString FFile;
};

} // namespace

TEST_F(FLACFiles, ThirdPartyToolsReadWhatWeWrite) {
  const QByteArray Audio = AudioOf(FFile);
  TLoaded L = LoadFile(FFile);
  ASSERT_TRUE(L.File->Exists());
  EXPECT_EQ(L.File->SampleRate(), 44100u);
  EXPECT_EQ(L.File->Samples(), 88200);
  // The fresh encoder output has padding and one seek table; both matter for where the new blocks
  // go.
  EXPECT_TRUE(L.File->HasPadding()); // flac writes padding
  EXPECT_EQ(L.File->NumberOfUnknownBlocks(), 1); // and a seek table
  // Read before the save, so the first SaveTag can be checked for keeping the modification time.
  const QDateTime Before = QFileInfo(FFile).lastModified();

  TPMKAudioFileVorbisCommentTag Tag;
  Tag.SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("Grüße aus Köln ♫"));
  Tag.SetContentByKey(QStringLiteral("ARTIST"), QStringLiteral("Дмитрий"));
  Tag.SetContentByKey(QStringLiteral("ALBUM"), QStringLiteral("日本語"));
  TPMKID3v2AttachedPictureField APIC;
  APIC.SetMIMEType("image/jpg");
  APIC.SetPictureType(3);
  APIC.SetDescription(QStringLiteral("Front ♫"));
  APIC.SetData(Cover(200 * 1024));
  Tag.AddPictureFromAPIC(APIC);
  // The fourth argument is false here and the time is then expected unchanged; the second save
  // passes true and gets a fresh time.
  TPMKAudioFileFLACFile::SaveTag(FFile, &Tag, false, false);

  QString Out;
  EXPECT_TRUE(RunTool(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), FFile}, &Out)) << Out.toStdString();
  const QString List = MetaflacList(FFile);
  EXPECT_TRUE(List.contains(QStringLiteral("comment[0]: TITLE=Grüße aus Köln ♫"))) << List.toStdString();
  EXPECT_TRUE(List.contains(QStringLiteral("comment[1]: ARTIST=Дмитрий")));
  // The tag was given "image/jpg", but metaflac lists "image/jpeg" after the save.
  EXPECT_TRUE(List.contains(QStringLiteral("MIME type: image/jpeg")));
  EXPECT_TRUE(List.contains(QStringLiteral("description: Front ♫")));
  EXPECT_TRUE(List.contains(QStringLiteral("width: 300")));
  // 200 * 1024 = 204800 bytes of picture data.
  EXPECT_TRUE(List.contains(QStringLiteral("data length: 204800")));
  EXPECT_TRUE(List.contains(QStringLiteral("vendor string: reference libFLAC 1.4.2"))); // the file's own stays
  // The audio frames must be byte-identical after the tag rewrite.
  EXPECT_EQ(AudioOf(FFile), Audio);
  EXPECT_EQ(QFileInfo(FFile).lastModified(), Before);

  // Cross-checks with mutagen through the fixture's JSON dump.
  const QJsonObject M = QJsonDocument::fromJson(MutagenDump(FFile).toUtf8()).object();
  EXPECT_EQ(M[QStringLiteral("title")].toArray().first().toString(), QStringLiteral("Grüße aus Köln ♫"));
  EXPECT_EQ(M[QStringLiteral("album")].toArray().first().toString(), QStringLiteral("日本語"));
  EXPECT_EQ(M[QStringLiteral("pictures")].toInt(), 1);
  EXPECT_EQ(M[QStringLiteral("rate")].toInt(), 44100);

  // Written again with the file time changed on purpose.
  TLoaded Again = LoadFile(FFile);
  EXPECT_EQ(Again.Tag->VorbisIterator()->APICCount(), 1);
  Again.Tag->SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("Second"));
  {
    QFile Touch(FFile);
    ASSERT_TRUE(Touch.open(QIODevice::ReadWrite));
    // Sets the time 3 days back, so a refresh by the next save can be detected.
    ASSERT_TRUE(Touch.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
  }
  TPMKAudioFileFLACFile::SaveTag(FFile, Again.Tag.get(), false, true);
  // Saving with true sets the file time to now, which is newer than one day ago.
  EXPECT_GT(QFileInfo(FFile).lastModified(), QDateTime::currentDateTime().addDays(-1));
  EXPECT_TRUE(MetaflacList(FFile).contains(QStringLiteral("comment[0]: TITLE=Second")));
  EXPECT_EQ(AudioOf(FFile), Audio);
}

TEST_F(FLACFiles, WeReadWhatThirdPartyToolsWrite) {
  const QString Picture = FDir.filePath(QStringLiteral("cover.jpg"));
  ASSERT_TRUE(Write(Picture, Cover(5000)));
  QString Out;
  ASSERT_TRUE(RunTool(QStringLiteral("metaflac"),
                  {QStringLiteral("--set-tag=TITLE=Ça va ♫"), QStringLiteral("--set-tag=ARTIST=One"),
                   QStringLiteral("--set-tag=ARTIST=Two"), QStringLiteral("--set-tag=TRACKNUMBER=4"),
                   QStringLiteral("--set-tag=TRACKTOTAL=9"), QStringLiteral("--import-picture-from=3||Front||") + Picture,
                   FFile},
                  &Out))
      << Out.toStdString();
  TLoaded L = LoadFile(FFile);
  ASSERT_TRUE(L.Tag->Exists());
  TPMKAudioFileAbstractPropertyGetter *P = L.Tag->PropertyGetter();
  EXPECT_EQ(P->GetTitle(), QStringLiteral("Ça va ♫"));
  // Two ARTIST comments are joined with ';' by GetArtist and are listed separately by
  // GetMultipleArtists.
  EXPECT_EQ(P->GetArtist(), QStringLiteral("One;Two"));
  EXPECT_EQ(P->GetMultipleArtists(), QStringLiteral("|One|,|Two|"));
  EXPECT_EQ(P->GetCurrentTrack(), 4);
  EXPECT_EQ(P->GetTotalTrack(), 9);
  ASSERT_EQ(L.Tag->VorbisIterator()->APICCount(), 1);
  const TFLACPicture *Pic = L.Tag->VorbisIterator()->APIC(0);
  EXPECT_EQ(Pic->PictureData(), Cover(5000));
  EXPECT_EQ(Pic->Description(), QStringLiteral("Front"));
  EXPECT_EQ(Pic->PictureType(), 3u);
  // The picture of type 3 is found at index 0.
  EXPECT_EQ(L.Tag->VorbisIterator()->FindAPICIndexForType(3), 0);
}

TEST_F(FLACFiles, FailedWritesLeaveTheOriginal) {
  const QByteArray Original = Read(FFile);
  auto Owned = TitleTag(QStringLiteral("new"));
  TPMKAudioFileVorbisCommentTag &Tag = *Owned;
  // A 300000-character comment makes the rewritten file larger than both the 64 KiB limit and the
  // 300 KiB volume used below.
  Tag.SetContentByKey(QStringLiteral("PADDING"), QString(300000, QLatin1Char('p')));
  // A null tag and a missing file must both throw EPMKAudioFile.
  EXPECT_THROW(TPMKAudioFileFLACFile::SaveTag(FFile, nullptr, false, false), EPMKAudioFile);
  EXPECT_THROW(TPMKAudioFileFLACFile::SaveTag(FDir.filePath(QStringLiteral("none.flac")), &Tag, false, false),
               EPMKAudioFile);

  // A file size limit fails the writes as a full volume would.
  const pid_t Child = ::fork();
  // In the child, SIGXFSZ is ignored so that writing past the limit fails with an error instead of
  // killing the process. The child exits 0 only when SaveTag throws EPMKAudioFile.
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit Limit {65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    try {
      TPMKAudioFileFLACFile::SaveTag(FFile, &Tag, false, false);
    } catch (const EPMKAudioFile &) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  // The original bytes must be intact, and no temporary or backup file may remain next to it.
  EXPECT_EQ(Read(FFile), Original);
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("song.flac")});

  // A full volume and a read-only one, where a small file system of our own can be mounted.
  const QString Mount = FDir.filePath(QStringLiteral("small"));
  QDir().mkpath(Mount);
  // A 300 KiB tmpfs holds the original file but not the enlarged copy; mounting usually needs
  // privileges, so the rest of the test is skipped when the mount fails.
  if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=300k"), QStringLiteral("tmpfs"), Mount}) != 0)
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const QString Small = Mount + QStringLiteral("/song.flac");
  EXPECT_TRUE(Write(Small, Original));
  EXPECT_THROW(TPMKAudioFileFLACFile::SaveTag(Small, &Tag, false, false), EPMKAudioFile);
  EXPECT_EQ(Read(Small), Original);
  EXPECT_EQ(QDir(Mount).entryList(QDir::Files), QStringList{QStringLiteral("song.flac")});
  // Once remounted read-only, even a small title cannot be saved, and the file must stay as it
  // was.
  EXPECT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), Mount}), 0);
  EXPECT_THROW(TPMKAudioFileFLACFile::SaveTag(Small, TitleTag(QStringLiteral("short")).get(), false, false), EPMKAudioFile);
  EXPECT_EQ(Read(Small), Original);
  QProcess::execute(QStringLiteral("umount"), {Mount});
}
