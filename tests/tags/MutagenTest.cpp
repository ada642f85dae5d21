/*
 * Checks our tag writing and reading against mutagen in both directions. Python scripts run
 * through MutagenRun either print what mutagen sees as JSON or write a tag with mutagen, and the
 * tests compare that with what TPMKAudioFile writes or reads. Each test is skipped when mutagen
 * cannot be imported. DumpScript reports ID3v2, ID3v1 and APEv2 separately and leaves out any
 * block mutagen cannot read, so a missing block shows up as empty values in the assertions.
 */
#include "QtPrinters.h"
#include "MutagenRun.h"
#include "TagFileFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace TagFiles;

// Cross-checks with another tag library (python3-mutagen, run by Debian's python).
namespace {

using MutagenRun::HaveMutagen;

// Empty output, as after a timeout, or output that is not a JSON object gives an empty object, so
// every value looked up in it compares as an empty string instead of stopping the test.
QJsonObject RunPython(const char *AScript, const QStringList &AArgs) {
  return QJsonDocument::fromJson(MutagenRun::RunPython(AScript, AArgs)).object();
}

// Every tag block of a file as mutagen reads it.
const char *DumpScript = R"(
import sys, json
from mutagen.id3 import ID3, ParseID3v1
from mutagen.apev2 import APEv2
name = sys.argv[1]
out = {}
try:
    t = ID3(name)
    out["id3v2"] = {"version": "%d.%d" % t.version[:2]}
    for k, f in t.items():
        out["id3v2"][k] = str(f)
except Exception as e:
    pass
data = open(name, "rb").read()
v1 = ParseID3v1(data[-128:]) if len(data) >= 128 else None
if v1:
    out["id3v1"] = {k: str(f) for k, f in v1.items()}
try:
    out["ape"] = {k: str(v) for k, v in APEv2(name).items()}
except Exception:
    pass
print(json.dumps(out))
)";

// The cover value is its description, a zero byte, then 4 + 100 = 104 picture bytes; the reading
// test expects exactly that split.
const char *ApeScript = R"PY(
import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
t = APEv2()
t["Title"] = "Ti\u0163le"
t["Artist"] = "\u0410\u0440\u0442"
t["Track"] = "3/12"
t["Year"] = "1999"
t["Cover Art (Front)"] = APEValue(b"front\x00" + b"\x89PNG" + b"p" * 100, BINARY)
t.save(sys.argv[1])
)PY";

} // namespace

TEST(Mutagen, ReadsWhatTheMPEGWriterWrites) {
  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  QTemporaryDir Dir;
  for (const bool V24 : {false, true}) {
    SCOPED_TRACE(V24 ? "2.4" : "2.3");
    // Both passes use the same path, and Write truncates, so each version starts from the same
    // audio, APE block and ID3v1 block.
    const QString File = Dir.filePath(QStringLiteral("w.mp3"));
    ASSERT_TRUE(Write(File, Audio(20) + APEBlock({{"Album", "Äpe album"}, {"Track", "3/12"}}) + ID3v1Block(QStringLiteral("old"))));
    // Only the third argument changes with the loop; the version check on mutagen's output ties it
    // to the ID3v2 version that gets written.
    TPMKAudioFile Fields(false, false, V24);
    Fields.SetTitle(QStringLiteral("Tïtle ☃"));
    Fields.SetArtist(QStringLiteral("Àrtist"));
    Fields.SetGenre(QStringLiteral("Rock"));
    Fields.SetComment(QStringLiteral("A comment"));
    Fields.SetCurrentTrack(7);
    Fields.SetRecordingDate({2004, 0, 0, 0, 0, 0});
    Fields.SetReleaseDate({2004, 0, 0, 0, 0, 0});
    const QString V2 = Dir.filePath(QStringLiteral("c.ID32"));
    const QString V1 = Dir.filePath(QStringLiteral("c.ID31"));
    // The ID3v2 cache is written as a file of its own and loaded back, and the ID3v1 cache is
    // derived from that loaded copy, so the ID3v1 block comes from the ID3v2 fields.
    Fields.SaveID3v2CacheAsFile(V2, true);
    TPMKAudioFile Cache;
    ASSERT_TRUE(Cache.LoadFromFile(V2));
    Cache.CopyID3v2ToID3v1(true);
    Cache.SaveID3v1CacheAsFile(V1, true, false);
    TPMKAudioFile Target;
    ASSERT_TRUE(Target.LoadFromFile(File));
    // The two cache files are merged into the MPEG file; the APE block written earlier must
    // survive this, as the last checks show.
    Target.ApplyID3AndLyricsTagsToMPEGFile(File, V2, {}, V1, false);

    const QJsonObject M = RunPython(DumpScript, {File});
    const QJsonObject I2 = M.value(QStringLiteral("id3v2")).toObject();
    EXPECT_EQ(I2.value(QStringLiteral("version")).toString(), V24 ? QStringLiteral("2.4") : QStringLiteral("2.3"));
    EXPECT_EQ(I2.value(QStringLiteral("TIT2")).toString(), QStringLiteral("Tïtle ☃"));
    EXPECT_EQ(I2.value(QStringLiteral("TPE1")).toString(), QStringLiteral("Àrtist"));
    EXPECT_EQ(I2.value(QStringLiteral("TCON")).toString(), QStringLiteral("Rock"));
    EXPECT_EQ(I2.value(QStringLiteral("TRCK")).toString(), QStringLiteral("7"));
    EXPECT_EQ(I2.value(QStringLiteral("TXXX:Comment")).toString(), QStringLiteral("A comment"));
    const QJsonObject I1 = M.value(QStringLiteral("id3v1")).toObject();
    // ID3v1 holds only Latin-1, so the ï survives but the snowman becomes a question mark.
    EXPECT_EQ(I1.value(QStringLiteral("TIT2")).toString(), QStringLiteral("Tïtle ?"));
    EXPECT_EQ(I1.value(QStringLiteral("TPE1")).toString(), QStringLiteral("Àrtist"));
    EXPECT_EQ(I1.value(QStringLiteral("TRCK")).toString(), QStringLiteral("7"));
    EXPECT_EQ(I1.value(QStringLiteral("TCON")).toString(), QStringLiteral("17")); // mutagen keeps the number: Rock
    EXPECT_EQ(I1.value(QStringLiteral("TDRC")).toString(), QStringLiteral("2004"));
    const QJsonObject Ape = M.value(QStringLiteral("ape")).toObject();
    EXPECT_EQ(Ape.value(QStringLiteral("Album")).toString(), QStringLiteral("Äpe album"));
    EXPECT_EQ(Ape.value(QStringLiteral("Track")).toString(), QStringLiteral("3/12"));
  }
}

TEST(Mutagen, WeReadWhatMutagenWritesAndBack) {
  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("m.mp3"));
  ASSERT_TRUE(Write(File, Audio(20)));
  // The script's output is unused; a failing script still records a test failure inside RunPython.
  RunPython(ApeScript, {File});
  TPMKAudioFile F;
  ASSERT_TRUE(F.LoadFromFile(File));
  ASSERT_TRUE(F.APEv2Tag()->Exists());
  EXPECT_EQ(F.Title(), QStringLiteral("Tiţle"));
  EXPECT_EQ(F.Artist(), QStringLiteral("Арт"));
  // The single APE value "3/12" is split into the current and the total track.
  EXPECT_EQ(F.CurrentTrack(), 3);
  EXPECT_EQ(F.TotalTrack(), 12);
  EXPECT_EQ(F.RecordingDate().Year, 1999);
  ASSERT_EQ(F.APEv2Tag()->APEv2Iterator()->APICCount(), 1);
  EXPECT_EQ(F.APEv2Tag()->APEv2Iterator()->APIC(0)->ImageDescription(), QStringLiteral("front"));
  EXPECT_EQ(F.APEv2Tag()->APEv2Iterator()->APIC(0)->PictureSize(), 104u);
  // Written back by us, mutagen reads the same items.
  const QByteArray Again = F.APEv2Tag()->SaveToBytes();
  // The file now holds only audio and our own APE bytes, so mutagen sees nothing of the tag it
  // wrote itself.
  ASSERT_TRUE(Write(File, Audio(20) + Again));
  const QJsonObject Ape = RunPython(DumpScript, {File}).value(QStringLiteral("ape")).toObject();
  EXPECT_EQ(Ape.value(QStringLiteral("Title")).toString(), QStringLiteral("Tiţle"));
  EXPECT_EQ(Ape.value(QStringLiteral("Artist")).toString(), QStringLiteral("Арт"));
  EXPECT_EQ(Ape.value(QStringLiteral("Track")).toString(), QStringLiteral("3/12"));
  // The binary cover is checked only by its key, not by its value.
  EXPECT_TRUE(Ape.contains(QStringLiteral("Cover Art (Front)")));
}
