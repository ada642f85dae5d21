#include "ContainerTestSupport.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKWavTagUnit.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// The WAVE tag as the audio file object reads it, and its writer, which rebuilds it from a tag
// cache's fields.
namespace {

using namespace ContainerTest;

QByteArray Chunk(const char *AId, const QByteArray &ABody) {
  QByteArray B = QByteArray(AId, 4) + U32LE(quint32(ABody.size())) + ABody;
  if (ABody.size() & 1)
    B.append('\0');
  return B;
}

QByteArray Form(const QByteArray &AChunks, const char *AId = "RIFF") {
  return QByteArray(AId, 4) + U32LE(quint32(AChunks.size() + 4)) + "WAVE" + AChunks;
}

const QByteArray Fmt =
    Chunk("fmt ", U16LE(1) + U16LE(2) + U32LE(44100) + U32LE(176400) + U16LE(4) + U16LE(16));
// An odd "data" chunk and an unknown chunk around the tag: both must keep every byte.
const QByteArray Data = Chunk("data", QByteArray(4001, '\x55'));
const QByteArray Bext = Chunk("bext", QByteArray("broadcast"));

QByteArray Info(std::initializer_list<std::pair<const char *, const char *>> AItems) {
  TPMKWavTag T;
  for (const auto &[Id, Text] : AItems)
    T.AddField(Id, QString::fromUtf8(Text));
  return T.ListChunk();
}

class WaveWriter : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString File = Dir.filePath(QStringLiteral("song.wav"));
  QString Cache = Dir.filePath(QStringLiteral("tags.ID32"));

  // The cache a join writes: the tag panel's fields in an ID3v2 tag.
  void WriteCache(const QString &ATitle, int ATrack) {
    TPMKAudioFile Fields;
    Fields.SetTitle(ATitle);
    Fields.SetCurrentTrack(ATrack);
    Fields.SaveID3v2CacheAsFile(Cache, true);
  }
  // The loaded WAVE tag, as the tag listing sees it.
  const TPMKAbstractTagClass *LoadTag(TPMKAudioFile &AFile) {
    EXPECT_TRUE(AFile.LoadFromFile(File));
    for (const TPMKAbstractTagClass *T : AFile.PresentTagObjects())
      if (dynamic_cast<const TPMKWavTag *>(T))
        return T;
    ADD_FAILURE() << "no WAVE tag";
    static const TPMKWavTag None;
    return &None;
  }
};

} // namespace

TEST_F(WaveWriter, FieldsAreReadFromTheInfoList) {
  ASSERT_TRUE(Write(File, Form(Fmt + Data + Info({{"INAM", "Sång"}, {"IART", "Artist"}, {"ITRK", "3/12"},
                                                   {"ICRD", "1999"}, {"IRTD", "196"}}))));
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  EXPECT_TRUE(F.GetTags().WAV);
  EXPECT_EQ(F.Title(), QStringLiteral("Sång"));
  EXPECT_EQ(F.Artist(), QStringLiteral("Artist"));
  EXPECT_EQ(F.CurrentTrack(), 3);
  EXPECT_EQ(F.TotalTrack(), 12);
  EXPECT_EQ(F.ReleaseDate().Year, 1999);
  EXPECT_EQ(F.Rating(), 204); // snapped to the rating levels
  // A load of the properties alone leaves the tag unread.
  TPMKAudioFile P;
  ASSERT_TRUE(P.LoadFilePropertiesFromFile(File));
  EXPECT_TRUE(P.Title().isEmpty());
}

// A join's write: the tag is rebuilt from the cache's fields. Of the file's items, those the
// fields have no place for stay; keeping the original fields keeps, instead, every item that no
// field is written to (the sub-tracks then come from the fields). Every other chunk keeps its
// bytes and place.
TEST_F(WaveWriter, TheTagIsRebuiltFromTheCache) {
  const QByteArray Old = Info({{"INAM", "Old"}, {"IART", "Old artist"}, {"ZZZZ", "unknown"}, {"SBTR", "sub"},
                               {"TDTG", "2001"}});
  for (const bool Copy : {false, true}) {
    SCOPED_TRACE(Copy);
    ASSERT_TRUE(Write(File, Form(Fmt + Bext + Old + Data)));
    WriteCache(QStringLiteral("Tïtle ☃"), 5);
    TPMKAudioFile Writer;
    Writer.WriteTagToWAVFileFromID3v2Tag(File, Cache, Copy);
    const QByteArray Now = Read(File);
    const QByteArray Head = QByteArray("RIFF") + U32LE(quint32(Now.size() - 8)) + "WAVE" + Fmt + Bext + "LIST";
    EXPECT_TRUE(Now.startsWith(Head));
    EXPECT_TRUE(Now.endsWith(Data));
    TPMKAudioFile F;
    const TPMKAbstractTagClass *T = LoadTag(F);
    EXPECT_EQ(F.Title(), QStringLiteral("Tïtle ☃"));
    EXPECT_EQ(F.CurrentTrack(), 5);
    EXPECT_TRUE(F.Artist().isEmpty());
    EXPECT_EQ(T->GetContentByKey(QStringLiteral("ZZZZ")), QStringLiteral("unknown"));
    EXPECT_EQ(T->GetContentByKey(QStringLiteral("SBTR")), Copy ? QString() : QStringLiteral("sub"));
    EXPECT_EQ(T->GetContentByKey(QStringLiteral("TDTG")), Copy ? QStringLiteral("2001") : QString());
  }
}

TEST_F(WaveWriter, AFileWithoutATagGetsOneAtTheEndAndAnEmptyTagLeavesNoList) {
  ASSERT_TRUE(Write(File, Form(Fmt + Data)));
  WriteCache(QStringLiteral("Song"), -1);
  TPMKAudioFile().WriteTagToWAVFileFromID3v2Tag(File, Cache, false);
  EXPECT_EQ(Read(File), Form(Fmt + Data + Info({{"INAM", "Song"}})));

  // Nothing to write: the list goes instead of staying as an empty one.
  ASSERT_TRUE(Write(File, Form(Fmt + Info({{"INAM", "Old"}}) + Data)));
  WriteCache(QString(), -1);
  TPMKAudioFile().WriteTagToWAVFileFromID3v2Tag(File, Cache, false);
  EXPECT_EQ(Read(File), Form(Fmt + Data));
}

TEST_F(WaveWriter, ClearingRemovesEveryInfoListAndNothingElse) {
  const QByteArray Other = Chunk("LIST", QByteArray("adtllabl") + U32LE(4) + "abcd");
  ASSERT_TRUE(Write(File, Form(Fmt + Info({{"INAM", "A"}}) + Other + Data + Info({{"INAM", "B"}}))));
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  F.ClearTags(File, F.GetTags(), false);
  EXPECT_EQ(Read(File), Form(Fmt + Other + Data));
  // Nothing to clear: the file is not written.
  const QDateTime Time = QFileInfo(File).lastModified();
  F.ClearTags(File, F.GetTags(), false);
  EXPECT_EQ(QFileInfo(File).lastModified(), Time);
}

// Files the writer cannot or must not change stay byte for byte, with the reason in the exception.
TEST_F(WaveWriter, RefusedWritesLeaveTheFile) {
  WriteCache(QStringLiteral("Song"), -1);
  const struct {
    const char *Why;
    QByteArray Bytes;
    bool ReadOnly;
  } Cases[] = {
      {"64-bit form", Form(Fmt + Data, "RF64"), false},
      {"streamed data size", Form(Fmt + QByteArray("data") + U32LE(0xFFFFFFFF) + QByteArray(100, 'x')), false},
      {"write protected", Form(Fmt + Data), true},
  };
  // The superuser writes whatever the mode says.
  const bool Root = geteuid() == 0;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Why);
    if (C.ReadOnly && Root)
      continue;
    QFile::remove(File);
    ASSERT_TRUE(Write(File, C.Bytes));
    if (C.ReadOnly)
      QFile::setPermissions(File, QFileDevice::ReadOwner);
    EXPECT_THROW(TPMKAudioFile().WriteTagToWAVFileFromID3v2Tag(File, Cache, false), EPMKAudioFile);
    EXPECT_TRUE(Read(File) == C.Bytes);
  }
}
