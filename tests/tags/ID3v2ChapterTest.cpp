/*
 * Tests chapter lists stored as ID3v2 frames: the tag class writes a list, reads it back and
 * rewrites identical bytes, in both v2.3 and v2.4. When python3-mutagen is installed, it checks
 * our output and supplies frames with embedded frames of its own, which must survive a rewrite;
 * tests that need it skip otherwise. Damaged frames are fed in to check that bad chapters are
 * dropped while the rest of the tag loads. The last test goes through TPMKAudioFileChapters on an
 * MPEG file to write, replace and remove chapters, and checks that a FLAC path is refused.
 */
#include "../audiofile/MPEGTestBytes.h"
#include "MutagenRun.h"
#include "ID3v2TestBytes.h"
#include "PMKAudioFileChaptersUnit.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Chapter (CHAP) and table of contents (CTOC) frames: our own round trip, their bytes as another
// implementation (python3-mutagen) reads and writes them, and damaged frames.
namespace {

using MutagenRun::HaveMutagen;
using MutagenRun::RunPython;

using namespace ID3v2Bytes;

// Prints one JSON object: the tag's minor version, each CHAP's id, times, start offset and TIT2
// text, and each CTOC's flags and child ids.
const char *DumpChapters = R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
chaps = [{"id": f.element_id, "start": f.start_time, "end": f.end_time, "startOffset": f.start_offset,
          "title": str(f.sub_frames["TIT2"]) if "TIT2" in f.sub_frames else None}
         for f in t.getall("CHAP")]
tocs = [{"id": f.element_id, "flags": int(f.flags), "children": f.child_element_ids} for f in t.getall("CTOC")]
print(json.dumps({"version": t.version[1], "chapters": chaps, "tocs": tocs}))
)";

// Times are in milliseconds through FromMs, each chapter starts where the one before ends, and two
// titles hold characters beyond Latin-1.
const TPMKChapterList Sample = {
    {0, TPMKChapter::FromMs(61'500), QStringLiteral("Kapitel eins: Überfahrt")},
    {TPMKChapter::FromMs(61'500), TPMKChapter::FromMs(125'001), QStringLiteral("第二章 ☃")},
    {TPMKChapter::FromMs(125'001), TPMKChapter::FromMs(3'600'000), QStringLiteral("Plain")},
};

// Builds a tag holding a TIT2 and the chapters; without tmSaveID3v24 it is saved as v2.3.
QByteArray WithChapters(const TPMKChapterList &AChapters, bool AV24) {
  TPMKAudioFileID3v2TagClass Tag;
  Tag.EnsureTextFrame("TIT2")->SetContent(QStringLiteral("Book"));
  Tag.SetChapters(AChapters);
  TID3v2TagModes Modes;
  if (AV24)
    Modes.Include(TID3v2TagMode::tmSaveID3v24);
  Tag.SetID3v2TagModes(Modes);
  return Tag.SaveToBytes();
}

class ID3v2Chapters : public ::testing::TestWithParam<bool> {};

TEST_P(ID3v2Chapters, WrittenAndReadBackByUsAndByMutagen) {
  const bool V24 = GetParam();
  const QByteArray Bytes = WithChapters(Sample, V24);
  TPMKAudioFileID3v2TagClass Back;
  ASSERT_TRUE(Load(Back, Bytes));
  EXPECT_EQ(Back.MajorVersion(), V24 ? 4 : 3);
  EXPECT_EQ(Back.Chapters(), Sample);
  EXPECT_EQ(Text(Back, "TIT2"), QStringLiteral("Book"));
  // Written again as read: the same bytes.
  Back.SetID3v2TagModes(V24 ? TID3v2TagModes{TID3v2TagMode::tmSaveID3v24} : TID3v2TagModes{});
  EXPECT_EQ(Back.SaveToBytes(), Bytes);

  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  QTemporaryDir Dir;
  QFile F(Dir.filePath(QStringLiteral("t.mp3")));
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(Bytes + QByteArray(417, '\0'));
  F.close();
  const QJsonObject O = QJsonDocument::fromJson(RunPython(DumpChapters, {F.fileName()})).object();
  EXPECT_EQ(O.value(QStringLiteral("version")).toInt(), V24 ? 4 : 3);
  const QJsonArray Chaps = O.value(QStringLiteral("chapters")).toArray();
  ASSERT_EQ(Chaps.size(), 3);
  for (int I = 0; I < 3; ++I) {
    const QJsonObject C = Chaps[I].toObject();
    // Element ids are "chp" and a three-digit index in list order.
    EXPECT_EQ(C.value(QStringLiteral("id")).toString(), QStringLiteral("chp00%1").arg(I));
    EXPECT_EQ(C.value(QStringLiteral("start")).toInteger(), Sample[size_t(I)].StartMs());
    EXPECT_EQ(C.value(QStringLiteral("end")).toInteger(), Sample[size_t(I)].EndMs());
    // The byte offsets are written as 0xFFFFFFFF, the chapter frame format's value for an unused
    // offset.
    EXPECT_EQ(C.value(QStringLiteral("startOffset")).toInteger(), 0xFFFFFFFFll);
    EXPECT_EQ(C.value(QStringLiteral("title")).toString(), Sample[size_t(I)].Title);
  }
  const QJsonArray Tocs = O.value(QStringLiteral("tocs")).toArray();
  ASSERT_EQ(Tocs.size(), 1);
  EXPECT_EQ(Tocs[0].toObject().value(QStringLiteral("flags")).toInt(), 3); // top level, ordered
  EXPECT_EQ(Tocs[0].toObject().value(QStringLiteral("children")).toArray(),
            QJsonArray({QStringLiteral("chp000"), QStringLiteral("chp001"), QStringLiteral("chp002")}));
}

// Runs each test once with false (named v23) and once with true (named v24).
INSTANTIATE_TEST_SUITE_P(Versions, ID3v2Chapters, ::testing::Values(false, true),
                         [](const auto &AInfo) { return AInfo.param ? "v24" : "v23"; });

// Frames mutagen wrote, with embedded frames we have no chapter field for: kept on a rewrite.
TEST(ID3v2ChaptersFromMutagen, EmbeddedFramesSurviveARewrite) {
  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("m.mp3"));
  const char *Write = R"(
import sys
from mutagen.id3 import ID3, CHAP, CTOC, TIT2, TIT3, WXXX, CTOCFlags
t = ID3()
t.add(CHAP(element_id="intro", start_time=0, end_time=5000, start_offset=10, end_offset=20,
           sub_frames=[TIT2(encoding=3, text=["Intro \u2603"]), TIT3(encoding=1, text=["sub"]),
                       WXXX(encoding=0, desc="", url="http://example.org/")]))
t.add(CHAP(element_id="main", start_time=5000, end_time=9000, start_offset=0xFFFFFFFF, end_offset=0xFFFFFFFF,
           sub_frames=[TIT2(encoding=0, text=["Main"])]))
t.add(CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=["intro", "main"],
           sub_frames=[TIT2(encoding=0, text=["Contents"])]))
t.save(sys.argv[1], v2_version=int(sys.argv[2]))
)";
  // For each version mutagen writes the file, then it is loaded; only TIT2 sub-frames become
  // chapter titles, while TIT3 and WXXX stay inside the CHAP field.
  for (const int Version : {3, 4}) {
    QFile::remove(Name);
    RunPython(Write, {Name, QString::number(Version)});
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    TPMKAudioFileID3v2TagClass Tag;
    ASSERT_TRUE(Load(Tag, F.readAll()));
    F.close();
    const TPMKChapterList Expected = {{0, TPMKChapter::FromMs(5000), QStringLiteral("Intro ☃")},
                                      {TPMKChapter::FromMs(5000), TPMKChapter::FromMs(9000), QStringLiteral("Main")}};
    EXPECT_EQ(Tag.Chapters(), Expected) << "v2." << Version;
    const TPMKID3v2CHAPField *Intro = nullptr;
    const TPMKID3v2CTOCField *Toc = nullptr;
    for (const auto &Field : Tag.TagList()) {
      if (const auto *C = dynamic_cast<const TPMKID3v2CHAPField *>(Field.get()); C && C->ElementID() == "intro")
        Intro = C;
      if (const auto *T = dynamic_cast<const TPMKID3v2CTOCField *>(Field.get()))
        Toc = T;
    }
    ASSERT_TRUE(Intro && Toc);
    // The start offset of 10 that mutagen wrote is kept, not replaced by 0xFFFFFFFF.
    EXPECT_EQ(Intro->StartOffset(), 10u);
    EXPECT_EQ(Intro->SubFrames().Text("TIT3"), QStringLiteral("sub"));
    EXPECT_EQ(Intro->SubFrames().Frames().size(), 3u);
    EXPECT_EQ(Toc->Title(), QStringLiteral("Contents"));
    EXPECT_TRUE(Toc->TopLevel() && Toc->Ordered());

    // Written in the other version, read back by mutagen: the embedded frames are all there.
    Tag.SetID3v2TagModes(Version == 3 ? TID3v2TagModes{TID3v2TagMode::tmSaveID3v24} : TID3v2TagModes{});
    // The tag is written in the other version: a v2.3 source is saved as v2.4 and the reverse.
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Tag.SaveToBytes() + QByteArray(417, '\0'));
    F.close();
    // Prints the version mutagen read, the intro's TIT2, TIT3 and WXXX values, the table's
    // children and the start offset, so one line shows that all sub-frames survived.
    const char *Check = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
c = t["CHAP:intro"]
print(t.version[1], str(c.sub_frames["TIT2"]), str(c.sub_frames["TIT3"]), c.sub_frames.getall("WXXX")[0].url,
      t["CTOC:toc"].child_element_ids, c.start_offset)
)";
    EXPECT_EQ(QString::fromUtf8(RunPython(Check, {Name})).trimmed(),
              QStringLiteral("%1 Intro ☃ sub http://example.org/ ['intro', 'main'] 10").arg(Version == 3 ? 4 : 3));
  }
}

TEST(ID3v2ChaptersMany, MoreThanOneTableHoldsGoUnderTheTopTable) {
  TPMKChapterList Many;
  for (int I = 0; I < 300; ++I)
    Many.push_back({TPMKChapter::FromMs(I * 1000), TPMKChapter::FromMs(I * 1000 + 1000), QString::number(I)});
  TPMKAudioFileID3v2TagClass Back;
  ASSERT_TRUE(Load(Back, WithChapters(Many, true)));
  EXPECT_EQ(Back.Chapters(), Many);
  std::vector<const TPMKID3v2CTOCField *> Tocs;
  for (const auto &Field : Back.TagList())
    if (const auto *T = dynamic_cast<const TPMKID3v2CTOCField *>(Field.get()))
      Tocs.push_back(T);
  ASSERT_EQ(Tocs.size(), 3u);
  EXPECT_TRUE(Tocs[0]->TopLevel());
  // The top table holds no chapters itself, only the tables toc1 and toc2, which split 300 as 255
  // and 45.
  EXPECT_EQ(Tocs[0]->ChildIDs(), (std::vector<QByteArray>{"toc1", "toc2"}));
  EXPECT_FALSE(Tocs[1]->TopLevel());
  EXPECT_EQ(Tocs[1]->ChildIDs().size(), 255u);
  EXPECT_EQ(Tocs[2]->ChildIDs().size(), 45u);
  EXPECT_EQ(Tocs[2]->ChildIDs().back(), QByteArray("chp299"));
  // No chapters: no chapter frames at all.
  Back.SetChapters({});
  // With the chapters removed, only the TIT2 frame is left in the tag list.
  EXPECT_TRUE(Back.Chapters().empty());
  EXPECT_EQ(Back.TagList().size(), 1u);
}

TEST(ID3v2ChaptersDamaged, CutShortOrOverlongFramesAreDroppedOrCut) {
  // The TIT2 frame placed after the damaged ones shows that reading carries on past them.
  const QByteArray Title = Frame("TIT2", Latin1Text("Kept"));
  // Times cut short: no chapter.
  const QByteArray Short = Frame("CHAP", QByteArray("c1\0", 3) + BigEndian(0) + BigEndian(1000));
  // An embedded frame that claims more than the chapter holds: the chapter, without it.
  const QByteArray Overlong =
      Frame("CHAP", QByteArray("c2\0", 3) + BigEndian(1000) + BigEndian(2000) + BigEndian(0xFFFFFFFF) +
                        BigEndian(0xFFFFFFFF) + "TIT2" + BigEndian(5000) + QByteArray(2, '\0') + Latin1Text("x"));
  // A table whose count claims more entries than there are.
  const QByteArray Toc = Frame("CTOC", QByteArray("toc\0", 4) + char(3) + char(200) + QByteArray("c2\0", 3));
  // The first CHAP holds only an id and two times, no offsets, and is dropped; the second keeps
  // its times 1000 to 2000 but loses the embedded TIT2 that claims 5000 bytes, so its title is
  // empty; the table whose count of 200 exceeds its one entry adds no chapter.
  TPMKAudioFileID3v2TagClass Read;
  ASSERT_TRUE(Load(Read, Tag(3, Short + Overlong + Toc + Title)));
  const TPMKChapterList Expected = {{TPMKChapter::FromMs(1000), TPMKChapter::FromMs(2000), QString()}};
  EXPECT_EQ(Read.Chapters(), Expected);
  EXPECT_EQ(Text(Read, "TIT2"), QStringLiteral("Kept"));
}

// Through the MPEG writer: chapters put into a file's own tag beside its other frames, replaced,
// and taken out again with the tag they alone made up.
TEST(MPEGChapters, WrittenReplacedAndRemovedThroughTheFile) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("a.mp3"));
  const QByteArray Audio = MPEGBytes::Frames(MPEGBytes::Header128, 417, 20);
  // Runs once on a file whose tag already holds a TIT2 and once on bare audio.
  for (const bool Tagged : {true, false}) {
    SCOPED_TRACE(Tagged ? "tagged" : "untagged");
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write((Tagged ? Tag(3, Frame("TIT2", Latin1Text("Song"))) : QByteArray()) + Audio);
    F.close();
    QString Error;
    ASSERT_TRUE(TPMKAudioFileChapters::Write(Name, Sample, &Error)) << Error.toStdString();
    EXPECT_EQ(TPMKAudioFileChapters::Read(Name), Sample);
    const TPMKChapterList One = {{0, TPMKChapter::FromMs(500), QStringLiteral("Einzig")}};
    // Writing a second list replaces the first rather than adding to it.
    ASSERT_TRUE(TPMKAudioFileChapters::Write(Name, One, &Error)) << Error.toStdString();
    EXPECT_EQ(TPMKAudioFileChapters::Read(Name), One);
    TPMKAudioFile File;
    ASSERT_TRUE(File.LoadFromFile(Name));
    // The title frame written before the chapters is still there after two chapter writes.
    EXPECT_EQ(File.Title(), Tagged ? QStringLiteral("Song") : QString());
    ASSERT_TRUE(TPMKAudioFileChapters::Write(Name, {}, &Error)) << Error.toStdString();
    EXPECT_TRUE(TPMKAudioFileChapters::Read(Name).empty());
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray After = F.readAll();
    F.close();
    // The audio is untouched; a tag is left only where it held more than chapters.
    EXPECT_TRUE(After.endsWith(Audio));
    EXPECT_EQ(After.startsWith("ID3"), Tagged);
  }
  // Containers without chapters say so.
  QString Error;
  // A FLAC path is refused both by CanCarry and by Write, which also fills in an error text.
  EXPECT_FALSE(TPMKAudioFileChapters::CanCarry(Dir.filePath(QStringLiteral("a.flac"))));
  EXPECT_FALSE(TPMKAudioFileChapters::Write(Dir.filePath(QStringLiteral("a.flac")), Sample, &Error));
  EXPECT_FALSE(Error.isEmpty());
}

} // namespace
