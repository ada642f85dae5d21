#include "ContainerTestSupport.h"
#include "PMKAudioFileAPEv2TagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v1TagUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKTrailingTagsUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The APEv2 writer of Musepack, Monkey's Audio, WavPack and raw AAC files: the tag is rebuilt
// from a tag cache's fields and put behind the audio, which keeps every byte.
namespace {

using namespace ContainerTest;

const QByteArray ID3v2 = QByteArray("ID3\x03\0\0\0\0\0\x20", 10) + QByteArray(32, '\0');
// Audio that happens to hold tag signatures of its own.
const QByteArray Audio = QByteArray(3000, '\x5a') + "APETAGEX" + QByteArray(1000, '\x33') + "TAG";

QByteArray ID3v1(const char *ATitle) {
  TPMKID3v1Tag T;
  T.SetContentByKey(QStringLiteral("Title"), QString::fromUtf8(ATitle));
  return T.SaveToBytes();
}

QByteArray OldAPE() {
  TPMKAPEv2Tag T;
  for (const auto &[Key, Value] : {std::pair{"Title", "Old"}, std::pair{"Album", "Old album"},
                                   std::pair{"ISRC", "XX0000000001"}, std::pair{"REPLAYGAIN_TRACK_GAIN", "-3.5 dB"},
                                   std::pair{"MyKey", "mine"}})
    T.SetContentByKey(QLatin1String(Key), QLatin1String(Value));
  return T.SaveToBytes();
}

struct TWritten {
  QByteArray Bytes;
  TPMKTrailingTagLayout Layout;
  TPMKAPEv2Tag Tag;
};

void ReadBack(const QString &AFile, TWritten &W) {
  W.Bytes = Read(AFile);
  QBuffer B(&W.Bytes);
  B.open(QIODevice::ReadOnly);
  W.Layout = TPMKTrailingTags::Locate(B, false);
  if (W.Layout.APEv2Offset >= 0)
    W.Tag.LoadFromBytes(W.Bytes.mid(W.Layout.APEv2Offset, W.Layout.APEv2Size));
}

class APEv2Writer : public ::testing::TestWithParam<const char *> {
protected:
  QTemporaryDir Dir;
  QString File = Dir.filePath(QStringLiteral("song.") + QLatin1String(GetParam()));
  QString Cache = Dir.filePath(QStringLiteral("tags.ID32"));
  QString ID3v1Cache = Dir.filePath(QStringLiteral("tags.ID31"));

  void WriteCache(const QString &ATitle, int ATrack = -1) {
    TPMKAudioFile Fields;
    Fields.SetTitle(ATitle);
    if (ATrack >= 0)
      Fields.SetCurrentTrack(ATrack);
    Fields.SaveID3v2CacheAsFile(Cache, true);
  }
  void Apply(bool ACopyOriginal, const QString &AID3v1Cache = {}) {
    TPMKAudioFile().WriteAPETagToFileFromID3v2Tag(File, AID3v1Cache, Cache,
                                                   Dir.filePath(QStringLiteral("tags.ape2")), ACopyOriginal);
  }
};

} // namespace

// A join writes into a fresh file; the tag command keeps the original fields. Either way the
// replay gain and keys nobody maps stay; known keys no field is written to stay only with the
// original fields. No zero numbers are written. The leading ID3v2 tag and the audio keep their bytes.
TEST_P(APEv2Writer, TheTagIsRebuiltBehindTheUnchangedAudio) {
  for (const bool Copy : {false, true}) {
    SCOPED_TRACE(Copy);
    ASSERT_TRUE(Write(File, ID3v2 + Audio + OldAPE() + ID3v1("Old")));
    WriteCache(QStringLiteral("Tïtle ☃"), 4);
    Apply(Copy);
    TWritten W;
    ReadBack(File, W);
    EXPECT_TRUE(W.Bytes.startsWith(QByteArray(ID3v2 + Audio)));
    EXPECT_EQ(W.Layout.AudioEnd, ID3v2.size() + Audio.size());
    EXPECT_TRUE(W.Bytes.endsWith(ID3v1("Old")));
    EXPECT_EQ(W.Tag.GetContentByKey(QStringLiteral("Title")), QStringLiteral("Tïtle ☃"));
    EXPECT_EQ(W.Tag.GetContentByKey(QStringLiteral("Track")), QStringLiteral("4"));
    EXPECT_EQ(W.Tag.GetContentByKey(QStringLiteral("REPLAYGAIN_TRACK_GAIN")), QStringLiteral("-3.5 dB"));
    EXPECT_EQ(W.Tag.GetContentByKey(QStringLiteral("MyKey")), QStringLiteral("mine"));
    EXPECT_EQ(W.Tag.FieldByKey(QStringLiteral("Obscure")), nullptr);
    EXPECT_EQ(W.Tag.GetContentByKey(QStringLiteral("ISRC")), Copy ? QStringLiteral("XX0000000001") : QString());
    // A field the cache lacks is read from the file's tag when that is kept.
    EXPECT_EQ(W.Tag.GetContentByKey(QStringLiteral("Album")), Copy ? QStringLiteral("Old album") : QString());
    // What the audio file object then reads.
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(File));
    EXPECT_EQ(F.Title(), QStringLiteral("Tïtle ☃"));
    EXPECT_EQ(F.CurrentTrack(), 4);
  }
}

// The ID3v1 cache decides the ID3v1 tag: its block, none for a blank one, the file's own without
// a cache. With no field left the APEv2 tag goes too.
TEST_P(APEv2Writer, TheID3v1CacheAndAnEmptyTag) {
  const struct {
    const char *Case;
    QByteArray CacheBlock; // empty: no cache file
    QByteArray ID3v1After;
  } Cases[] = {
      {"no cache", {}, ID3v1("Old")},
      {"blank cache", TPMKID3v1Tag().SaveToBytes(), {}},
      {"cache", ID3v1("New"), ID3v1("New")},
  };
  ASSERT_TRUE(TPMKTrailingTags::IsBlankID3v1(TPMKID3v1Tag().SaveToBytes()));
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Case);
    ASSERT_TRUE(Write(File, Audio + OldAPE() + ID3v1("Old")));
    QFile::remove(ID3v1Cache);
    if (!C.CacheBlock.isEmpty()) {
      ASSERT_TRUE(Write(ID3v1Cache, C.CacheBlock));
    }
    WriteCache(QString());
    Apply(false, ID3v1Cache);
    TWritten W;
    ReadBack(File, W);
    // Only the replay gain and the unknown key are left of the tag.
    EXPECT_EQ(W.Tag.TagList().size(), 2u);
    EXPECT_TRUE(W.Bytes == Audio + W.Bytes.mid(Audio.size(), W.Layout.APEv2Size) + C.ID3v1After);
  }
  ASSERT_TRUE(Write(File, Audio + ID3v1("Old")));
  WriteCache(QString());
  Apply(false);
  EXPECT_TRUE(Read(File) == Audio + ID3v1("Old"));
}

TEST_P(APEv2Writer, AFailedWriteLeavesTheFile) {
  const QByteArray Original = Audio + OldAPE();
  ASSERT_TRUE(Write(File, Original));
  WriteCache(QStringLiteral("New"));
  // No room left on the volume: nothing is written.
  TPMKAudioFileHelper::SetFreeSpaceOverride(1024);
  EXPECT_THROW(Apply(false), EPMKAudioFile);
  TPMKAudioFileHelper::SetFreeSpaceOverride(-1);
  // An ID3v1 cache that holds no ID3v1 tag.
  ASSERT_TRUE(Write(ID3v1Cache, QByteArray(128, 'x')));
  EXPECT_THROW(Apply(false, ID3v1Cache), EPMKAudioFile);
  EXPECT_TRUE(Read(File) == Original);
}

INSTANTIATE_TEST_SUITE_P(Containers, APEv2Writer, ::testing::Values("mpc", "ape", "wv", "aac"));

// A picture of the APEv2 tag that cannot come across into the fields is said, not dropped
// quietly.
TEST(APEv2Pictures, OneThatCannotBeCarriedOverIsSaid) {
  struct TRecorder : TPMKMessageHandler {
    QStringList Errors;
    void ShowError(const QString &AText) override { Errors << AText; }
    TPMKModalResult ShowAbortRetryCancel(const QString &) override { return TPMKModalResult::mrCancel; }
  } Recorder;
  TPMKAudioFileHelper::SetMessageHandler(&Recorder);
  struct TUnset {
    ~TUnset() { TPMKAudioFileHelper::SetMessageHandler(nullptr); }
  } Unset;
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("song.wv"));
  TPMKAPEv2Tag Tag;
  for (const QByteArray &Data : {QByteArray(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 0)), QByteArray(64, 0x11)}) {
    TPMKID3v2AttachedPictureField Picture;
    Picture.SetPictureType(Data.startsWith("\x89PNG") ? 3 : 4);
    Picture.SetDescription(QStringLiteral("d"));
    Picture.SetData(Data);
    Tag.AddPictureFromAPIC(Picture);
  }
  ASSERT_TRUE(Write(File, Audio + Tag.SaveToBytes()));
  TPMKAudioFile A;
  A.LoadFromFile(File);
  A.RemapAPEPicturesToID3v2();
  ASSERT_EQ(Recorder.Errors.size(), 1) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Recorder.Errors[0].contains(QStringLiteral("neither a JPEG nor a PNG"))) << Recorder.Errors[0].toStdString();
  EXPECT_EQ(A.ID3v2Iterator()->APICCount(), 1);
}
