/*
 * Checks the audio file front end and the rewriter on files written into temporary folders. It
 * covers choosing a format class by extension, reading ID3v2 positions and fields, the fallback
 * class for files no class reads, ID3v2 cache files, and tag removal that rewrites the file beside
 * the original. TaggedMP3 builds the common input: a 125-byte ID3v2 tag followed by MPEG frames,
 * from which most expected audio starts and sizes follow. The rewriter tests exercise failures: a
 * blocked temporary name, an exception from the write callback, and a copy whose source is shorter
 * than the count.
 */
#include "../tags/ID3v2TestBytes.h"
#include "MPEGTestBytes.h"
#include "PMKAudioFileRewriteUnit.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed open still returns the path; the later load or read is what fails.
QString WriteFile(const QTemporaryDir &ADir, const QString &AName, const QByteArray &AData) {
  const QString Name = ADir.filePath(AName);
  QFile F(Name);
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
  return Name;
}

QByteArray ReadFile(const QString &AName) {
  QFile F(AName);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Tag size: 10-byte header + 15-byte TIT2 frame (10-byte frame header, one encoding byte, four
// text bytes) + 100 bytes of padding = 125, the audio start checked below.
QByteArray TaggedMP3() {
  return ID3v2Bytes::Tag(3, ID3v2Bytes::Frame("TIT2", ID3v2Bytes::Latin1Text("Song")), 0, 100) +
         MPEGBytes::Frames(MPEGBytes::Header128, 417, 30);
}

} // namespace

TEST(AudioFile, FormatByExtension) {
  using T = TPMKAudioFileFileTypes;
  // Extensions match regardless of case, and only the last path component counts, so a dotted
  // directory does not make /dir.mp3/song an MPEG file.
  const std::pair<const char *, T> Cases[] = {
      {"SONG.Mp3", T::aftMPEG},       {"a.mp2", T::aftMPEG},       {"song.flac", T::aftFLAC},
      {"song.fla", T::aftFLAC},       {"song.m4b", T::aftM4A},     {"song.wvc", T::aftWavePack},
      {"x.MP+", T::aftMPEGPlus},      {"x.mpc", T::aftMPEGPlus},   {"x.wma", T::aftWMA},
      {"x.ape", T::aftMonkey},        {"x.ogg", T::aftOGG},        {"x.ID32", T::aftID3v2Cache},
      {"x.l3", T::aftLyrics3Cache},   {"x.aac", T::aftAAC},        {"x.wave", T::aftWAVE},
      {"song.xyz", T::aftUnknown},    {"/dir.mp3/song", T::aftUnknown}, {"noext", T::aftUnknown},
  };
  for (const auto &[Name, Type] : Cases) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(TPMKAudioFile::FileTypeFromName(QString::fromLatin1(Name)), Type);
  }
}

TEST(AudioFile, MissingFileThrows) {
  TPMKAudioFile F;
  try {
    F.LoadFromFile(QStringLiteral("/nonexistent/x.mp3"));
    FAIL();
  } catch (const EPMKAudioFile &E) {
    // The message carries the path in parentheses.
    EXPECT_EQ(E.Message(), QStringLiteral("File not found (/nonexistent/x.mp3)"));
  }
}

TEST(AudioFile, MPEGWithID3v2) {
  QTemporaryDir Dir;
  const QByteArray Data = TaggedMP3();
  const QString Name = WriteFile(Dir, QStringLiteral("song.mp3"), Data);
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(Name));
  EXPECT_EQ(F.ActiveFileType(), TPMKAudioFileFileTypes::aftMPEG);
  EXPECT_EQ(F.ActiveFileClass()->FileType(), QStringLiteral("MPEG"));
  EXPECT_TRUE(F.GetTags().ID3v2);
  EXPECT_FALSE(F.GetTags().ID3v1);
  EXPECT_EQ(F.PresentTags(), 2);
  EXPECT_EQ(F.ID3v2Size(), 10 + 15 + 100);
  EXPECT_EQ(F.AudioStartPosition(), 125u);
  EXPECT_EQ(F.AudioEndPosition(), quint32(Data.size()));
  // The data size is the file size minus the 125-byte tag, with no tag at the end.
  EXPECT_EQ(F.AudioDataSize(), quint32(Data.size() - 125));
  EXPECT_EQ(F.ID3v2TagVersion(), QStringLiteral("3.0"));
  EXPECT_EQ(ID3v2Bytes::Text(*F.ID3v2Tag(), "TIT2"), QStringLiteral("Song"));
  EXPECT_FALSE(F.IsUnknownFile());
  qint64 Start = 0;
  qint64 End = 0;
  // The static reader returns the same bounds from the path alone.
  TPMKAudioFile::GetAudioStartAndEndPositionFromFile(Name, Start, End);
  EXPECT_EQ(Start, 125);
  EXPECT_EQ(End, Data.size());
}

TEST(AudioFile, UnknownFileClassTakesWhatNoClassReads) {
  QTemporaryDir Dir;
  // An unknown extension, an extension whose class does not read this data, and no extension all
  // fall back to the catch-all class.
  for (const char *Name : {"song.xyz", "mpeg-audio.ogg", "noext"}) {
    SCOPED_TRACE(Name);
    const QString Path = WriteFile(Dir, QString::fromLatin1(Name), TaggedMP3());
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(Path));
    EXPECT_TRUE(F.IsUnknownFile());
    EXPECT_EQ(F.ActiveFileClass()->FileType(), QStringLiteral("DB"));
    EXPECT_EQ(F.ActiveFileClass()->Version(), QStringLiteral("N/A"));
    // Its size is the whole file, tag included.
    EXPECT_EQ(F.ActiveFileClass()->FileSize(), quint32(TaggedMP3().size()));
    EXPECT_FALSE(F.GetTags().ID3v2); // only MPEG and cache files carry ID3v2 fields
  }
}

TEST(AudioFile, FLACWithLeadingID3v2ReadsNoFields) {
  QTemporaryDir Dir;
  const QString Path = WriteFile(Dir, QStringLiteral("song.flac"), TaggedMP3());
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(Path));
  EXPECT_TRUE(F.GetTags().ID3v2);
  // The tag is detected and skipped, but none of its frames is parsed for FLAC.
  EXPECT_EQ(F.ID3v2Tag()->TagList().size(), 0u);
  EXPECT_EQ(F.AudioStartPosition(), 125u);
}

TEST(AudioFile, ID3v2CacheFiles) {
  QTemporaryDir Dir;
  const QString Empty = Dir.filePath(QStringLiteral("empty.ID32"));
  TPMKAudioFile Builder;
  // A tag without fields writes no cache file.
  Builder.SaveID3v2CacheAsFile(Empty, false);
  EXPECT_FALSE(QFileInfo::exists(Empty));
  Builder.ID3v2Tag()->AddTagItem(std::make_unique<TPMKID3v2TextField>("TIT2", QStringLiteral("Cached")));
  const QString Cache = Dir.filePath(QStringLiteral("tag.ID32"));
  Builder.SaveID3v2CacheAsFile(Cache, false);
  ASSERT_TRUE(QFileInfo::exists(Cache));
  TPMKAudioFile Reader;
  ASSERT_TRUE(Reader.LoadFromFile(Cache));
  EXPECT_EQ(Reader.ActiveFileType(), TPMKAudioFileFileTypes::aftID3v2Cache);
  EXPECT_EQ(ID3v2Bytes::Text(*Reader.ID3v2Tag(), "TIT2"), QStringLiteral("Cached"));
}

TEST(AudioFile, ClearTagsRewritesBesideTheOriginal) {
  QTemporaryDir Dir;
  const QByteArray Data = TaggedMP3();
  const QString Name = WriteFile(Dir, QStringLiteral("song.mp3"), Data);
  // Three days back, so a rewrite that reset the time would show up.
  const QDateTime Old = QDateTime::currentDateTime().addDays(-3);
  {
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    F.setFileTime(Old, QFileDevice::FileModificationTime);
  }
  TPMKAudioFile F;
  // With every flag set, all tags go, leaving exactly the bytes after offset 125.
  F.ClearTags(Name, TContainedTags{true, true, true, true, true, true, true, true}, false);
  EXPECT_EQ(ReadFile(Name), Data.mid(125));
  EXPECT_FALSE(QFileInfo::exists(Name + QLatin1Char('~')));
  // Compared in whole seconds: the rewrite must keep the original modification time.
  EXPECT_EQ(QFileInfo(Name).lastModified().toSecsSinceEpoch(), Old.toSecsSinceEpoch());

  // Keeping the ID3v2 tag writes it again from the tag object.
  const QString Kept = WriteFile(Dir, QStringLiteral("kept.mp3"), Data);
  F.ClearTags(Kept, TContainedTags{false, true, true, true, true, true, true, true}, false);
  TPMKAudioFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Kept));
  EXPECT_EQ(ID3v2Bytes::Text(*Back.ID3v2Tag(), "TIT2"), QStringLiteral("Song"));
  // The rewritten tag may differ in size, so the audio is compared from the start position the
  // reload reports.
  EXPECT_EQ(ReadFile(Kept).mid(Back.AudioStartPosition()), Data.mid(125));
}

TEST(AudioFile, FailedRewriteLeavesTheFile) {
  QTemporaryDir Dir;
  const QByteArray Data = TaggedMP3();
  const QString Name = WriteFile(Dir, QStringLiteral("song.mp3"), Data);
  // Whatever sits at a guessable temporary name is neither used nor removed.
  ASSERT_TRUE(QDir().mkdir(Name + QLatin1Char('~')));
  TPMKAudioFile F;
  F.ClearTags(Name, TContainedTags{.ID3v2 = true}, false);
  // The tag is still removed, so the rewrite went through another temporary name.
  EXPECT_FALSE(ReadFile(Name).startsWith("ID3"));
  EXPECT_TRUE(QFileInfo(Name + QLatin1Char('~')).isDir());
  ASSERT_TRUE(QDir().rmdir(Name + QLatin1Char('~')));
  // Restores the tagged file for the next part.
  WriteFile(Dir, QStringLiteral("song.mp3"), Data);

  // A failure while writing removes the temporary file and keeps the original.
  EXPECT_THROW(TPMKFileRewriter::Rewrite(Name,
                                         [](QIODevice &AOut) {
                                           AOut.write("partial");
                                           throw EPMKAudioFile(QStringLiteral("stop"));
                                         }),
               EPMKAudioFile);
  EXPECT_EQ(ReadFile(Name), Data);
  // Hidden files are listed too, so a leftover temporary file of any name would show.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.mp3")});
}

// The copy between two files runs in the kernel; both devices must then stand where it ended,
// with bytes buffered before it in place, exactly as the block loop leaves them.
TEST(AudioFile, CopyBytesKeepsPositionsAndBytes) {
  QTemporaryDir Dir;
  QByteArray Data(300000, Qt::Uninitialized);
  // Each byte depends on its position, so a copy from a wrong offset would differ.
  for (int I = 0; I < Data.size(); ++I)
    Data[I] = char(I * 7 + I / 251);
  const QString Name = WriteFile(Dir, QStringLiteral("source.bin"), Data);

  QFile From(Name);
  ASSERT_TRUE(From.open(QIODevice::ReadOnly));
  QFile To(Dir.filePath(QStringLiteral("target.bin")));
  ASSERT_TRUE(To.open(QIODevice::WriteOnly));
  To.write("head");
  ASSERT_TRUE(From.seek(1000));
  // Copies 250000 bytes starting at offset 1000.
  ASSERT_TRUE(TPMKFileRewriter::CopyBytes(From, To, 250000));
  EXPECT_EQ(From.pos(), 251000);
  // 4 bytes of head plus the 250000 copied bytes.
  EXPECT_EQ(To.pos(), 250004);
  // Reading continues right after the copied range.
  EXPECT_EQ(From.read(5), Data.mid(251000, 5));
  To.write("tail");
  To.close();
  EXPECT_EQ(ReadFile(To.fileName()), "head" + Data.mid(1000, 250000) + "tail");

  // Into a device that is no file the blocks go through memory.
  QByteArray Memory;
  QBuffer Buffer(&Memory);
  ASSERT_TRUE(Buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(From.seek(7));
  // From offset 7 into memory, the result must equal those 100000 source bytes.
  ASSERT_TRUE(TPMKFileRewriter::CopyBytes(From, Buffer, 100000));
  EXPECT_EQ(Memory, Data.mid(7, 100000));

  // A source shorter than the count is a failure, not a short copy reported as done.
  QFile Short(Dir.filePath(QStringLiteral("short.bin")));
  ASSERT_TRUE(Short.open(QIODevice::WriteOnly));
  ASSERT_TRUE(From.seek(Data.size() - 10));
  // Only 10 bytes remain after seeking to size minus 10, short of the 20 requested.
  EXPECT_FALSE(TPMKFileRewriter::CopyBytes(From, Short, 20));
}
