#include "CliRun.h"
#include "EditFixture.h"
#include "PMKAudioFileID3v2RawTagUnit.h"
#include "QtPrinters.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace TagFiles;
using namespace EditFixture;

namespace {

// Every frame, APEv2 item and ID3v1 field as mutagen sees them, with their encodings and kinds.
const char *DumpScript = R"PY(
import sys, json
from mutagen.id3 import ID3, ParseID3v1
from mutagen.apev2 import APEv2
name = sys.argv[1]
out = {}
try:
    t = ID3(name, load_v1=False)
    out["version"] = "%d.%d" % t.version[:2]
    for k in t.keys():
        out["id3:" + k] = [repr(f) for f in t.getall(k)]
except Exception as e:
    out["id3-error"] = str(e)
try:
    for k, v in APEv2(name).items():
        out["ape:" + k] = [v.kind, bytes(v).hex()]
except Exception:
    pass
data = open(name, "rb").read()
v1 = ParseID3v1(data[-128:]) if len(data) >= 128 else None
if v1:
    for k, f in v1.items():
        out["v1:" + k] = str(f)
print(json.dumps(out, sort_keys=True))
)PY";

QJsonObject Dump(const QString &AFile) {
  const CliRun::TResult R = CliRun::Python(DumpScript, {AFile});
  EXPECT_EQ(R.Status, 0) << R.Errors.toStdString();
  return QJsonDocument::fromJson(R.Out).object();
}

class CliTagFiles : public ::testing::Test {
protected:
  QString Make(const QByteArray &ABytes, const QString &AName = QStringLiteral("song.mp3")) {
    const QString Path = FDir.filePath(AName);
    EXPECT_TRUE(Write(Path, ABytes));
    return Path;
  }
  CliRun::TResult Tag(const QString &AFile, const QStringList &AArgs) {
    return CliRun::Cli(QStringList{QStringLiteral("tag"), AFile} + AArgs);
  }
  QByteArray AudioOf(const QString &AFile) {
    TPMKAudioFile F;
    EXPECT_TRUE(F.LoadFromFile(AFile));
    return Read(AFile).mid(F.AudioStartPosition(), F.AudioDataSize());
  }
  QByteArray TagOf(const QString &AFile) {
    TPMKAudioFile F;
    EXPECT_TRUE(F.LoadFromFile(AFile));
    return Read(AFile).left(F.AudioStartPosition());
  }
  QTemporaryDir FDir;
  const QByteArray FAudio = TagFiles::Audio(40);
};

} // namespace

// "tag" promises that nothing it is not told to change is lost: every other frame keeps its bytes
// (pictures in UTF-16 BE, UTF-8 descriptions, "Über", a genre list, TCMP, a rating of 200, dates
// as they were written), APEv2 binary items keep their kind, the ID3v1 genre stays.
TEST_F(CliTagFiles, OnlyTheNamedFieldsChange) {
  QByteArray V1 = ID3v1Block(QStringLiteral("Old title"));
  V1[127] = char(13);
  const QByteArray Original = ID3v2Bytes::Tag(4, NamedFrames(true) + KeptFrames(true), 0, 100) + FAudio + APETag(APEItem("Blob", QByteArray("\xFF\xFE\x80", 3), 2), 1) + V1;
  const QString File = Make(Original);
  const bool Mutagen = CliRun::HaveMutagen();
  QJsonObject Before = Mutagen ? Dump(File) : QJsonObject();

  const CliRun::TResult R = Tag(File, {QStringLiteral("--title"), QStringLiteral("New title"), QStringLiteral("--artist"),
                                       QStringLiteral("New artist"), QStringLiteral("--comment"), QStringLiteral("New comment")});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  EXPECT_EQ(AudioOf(File), FAudio);

  // Byte for byte: the frames of other fields, in their order.
  TID3v2RawTag Old, New;
  ASSERT_TRUE(Old.Parse(ID3v2Bytes::Tag(4, KeptFrames(true))));
  ASSERT_TRUE(New.Parse(TagOf(File)));
  ASSERT_GE(New.Frames().size(), Old.Frames().size());
  for (size_t I = 0; I < Old.Frames().size(); ++I) {
    SCOPED_TRACE(Old.Frames()[I].Id.toStdString());
    EXPECT_EQ(New.Frames()[I].Bytes, Old.Frames()[I].Bytes);
  }
  // ID3v1: only the named fields' bytes changed (the genre byte stays 13).
  QByteArray ExpectedV1 = V1;
  ExpectedV1.replace(3, 30, QByteArray("New title").leftJustified(30, '\0'));
  ExpectedV1.replace(33, 30, QByteArray("New artist").leftJustified(30, '\0'));
  ExpectedV1.replace(97, 30, QByteArray("New comment").leftJustified(30, '\0'));
  EXPECT_TRUE(Read(File).endsWith(ExpectedV1));

  if (!Mutagen) {
    GTEST_SKIP() << "python3-mutagen is not installed: the cross-check with another reader is left out";
  }
  QJsonObject After = Dump(File);
  EXPECT_EQ(After.value(QStringLiteral("id3:TPE1")).toArray().size(), 1); // both old artists replaced
  EXPECT_TRUE(After.value(QStringLiteral("id3:TPE1")).toArray().at(0).toString().contains(QStringLiteral("'New artist'")));
  EXPECT_TRUE(After.value(QStringLiteral("id3:TIT2")).toArray().at(0).toString().contains(QStringLiteral("'New title'")));
  // The comment other programs show is the new one.
  EXPECT_TRUE(After.value(QStringLiteral("id3:COMM::eng")).toArray().at(0).toString().contains(QStringLiteral("'New comment'")))
      << QJsonDocument(After).toJson().toStdString();
  EXPECT_EQ(After.value(QStringLiteral("v1:TIT2")).toString(), QStringLiteral("New title"));
  for (const char *Named : {"id3:TIT2", "id3:TPE1", "id3:COMM::eng", "id3:TXXX:Comment", "v1:TIT2", "v1:TPE1", "v1:COMM"}) {
    Before.remove(QLatin1String(Named));
    After.remove(QLatin1String(Named));
  }
  EXPECT_EQ(After, Before) << QJsonDocument(After).toJson().toStdString() << QJsonDocument(Before).toJson().toStdString();
}

// The ID3v1 genre byte is a number of the genre list; a number given for the genre is that number.
TEST_F(CliTagFiles, GenreByNumberReachesTheID3v1Tag) {
  struct Case {
    const char *Genre;
    quint8 Byte;
  };
  const QString File = Make(ID3v2Bytes::Tag(4, Frame("TCON", Latin1Text("13"), true)) + FAudio +
                            ID3v1Block(QStringLiteral("Title")));
  for (const Case &C : {Case{"13", 13}, Case{"Jazz", 8}, Case{"(17)", 17}}) {
    SCOPED_TRACE(C.Genre);
    const CliRun::TResult R = Tag(File, {QStringLiteral("--genre"), QString::fromLatin1(C.Genre)});
    ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
    EXPECT_EQ(quint8(Read(File).back()), C.Byte);
  }
}

// Readers show Lyrics3v2's extended fields before ID3v1: they follow the fields that are set, and
// the rest of that tag keeps its bytes.
TEST_F(CliTagFiles, Lyrics3FieldsFollowTheNamedFields) {
  const QString File =
      Make(FAudio + Lyrics3Block({{"IND", "00110"}, {"ETT", "Old"}, {"EAR", "Old artist"}, {"EAL", "Old album"},
                                  {"LYR", QByteArray("caf\xE9", 4)}}) +
           ID3v1Block(QStringLiteral("Old")));
  const CliRun::TResult R =
      Tag(File, {QStringLiteral("--title"), QStringLiteral("New"), QStringLiteral("--artist"), QString()});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  EXPECT_EQ(F.ReadMPEGTagBlocks().Lyrics3v2,
            Lyrics3Block({{"IND", "00110"}, {"ETT", "New"}, {"EAL", "Old album"}, {"LYR", QByteArray("caf\xE9", 4)}}));
  EXPECT_EQ(F.Title(), QStringLiteral("New"));
  EXPECT_EQ(F.Artist(), QString());
  EXPECT_EQ(AudioOf(File), FAudio);
}

TEST_F(CliTagFiles, ClearRemovesEveryTagKind) {
  const QByteArray All = ID3v2Bytes::Tag(3, Frame("TIT2", Latin1Text("T"))) + FAudio + APETag(APEItem("Title", "T"), 1) +
                         Lyrics3Block({{"IND", "00000"}, {"ETT", "T"}}) + ID3v1Block(QStringLiteral("T"));
  const QString File = Make(All);
  const CliRun::TResult R = Tag(File, {QStringLiteral("--clear")});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  EXPECT_EQ(Read(File), FAudio);
  const CliRun::TResult Shown = CliRun::Cli({QStringLiteral("tags"), File});
  EXPECT_FALSE(Shown.Out.contains("\"T\"")) << Shown.Out.toStdString();
}

// Tags the reader has to repair (a NORM frame before an old-style comment, a v2.4 footer) are
// written again whole: no byte of the old tag stays between the new tag and the audio.
TEST_F(CliTagFiles, NoOldTagBytesStayBeforeTheAudio) {
  const QByteArray Comment = QByteArray("\0eng\0the comment", 16);
  const QByteArray Norm = QByteArray("NORM") + ID3v2Bytes::BigEndian(86) + QByteArray(2, '\0') + QByteArray(86, '\x11');
  const QByteArray OldStyle =
      QByteArray("COM ") + ID3v2Bytes::BigEndian(quint32(Comment.size())) + QByteArray(2, '\0') + Comment;
  QByteArray WithFooter = ID3v2Bytes::Tag(4, Frame("TIT2", Latin1Text("Old"), true), 0x10);
  QByteArray Footer = WithFooter.left(10);
  Footer.replace(0, 3, "3DI");
  WithFooter += Footer;
  struct Case {
    const char *Name;
    QByteArray Tag;
  };
  const Case Cases[] = {
      {"NORM and COM", ID3v2Bytes::Tag(3, Frame("TIT2", Latin1Text("Old")) + Norm + OldStyle +
                                              Frame("TALB", Latin1Text("Album")), 0, 30)},
      {"v2.4 footer", WithFooter},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Make(C.Tag + FAudio);
    // Untouched, the file's audio starts right behind its tag.
    EXPECT_EQ(AudioOf(File), FAudio);
    const CliRun::TResult R = Tag(File, {QStringLiteral("--title"), QStringLiteral("New")});
    ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
    EXPECT_EQ(Read(File), TagOf(File) + FAudio);
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(File));
    EXPECT_EQ(F.Title(), QStringLiteral("New"));
    const CliRun::TResult Check = CliRun::Run(QStringLiteral("mp3val"), {File});
    if (Check.Status >= 0) {
      EXPECT_FALSE(Check.Out.contains("WARNING")) << Check.Out.toStdString();
    }
  }
}
