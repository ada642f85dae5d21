/*
 * Checks the WAVE reader and writer against the WAVE files of other projects' test suites, using
 * JSON-lines reference output of TagLib, TagLib 2.3.1 and mutagen. Corpus() loads the references
 * once, and WaveNames() takes the ".wav" names from the TagLib reference. Load() reads the audio
 * properties and, when a LIST position was found, reads the INFO tag from the same open file. Each
 * test skips when the TagLib reference is empty and ends by requiring a minimum count of files
 * compared or written, so a shrunken corpus cannot pass by comparing nothing.
 */
#include "ContainerTestSupport.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKWAVFileUnit.h"
#include "PMKWavTagUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

// The WAVE files of other projects' test suites, against what two other libraries read.
namespace {

using namespace ContainerTest;

struct TCorpus {
  std::map<QString, QJsonObject> TagLib = LoadReference(QStringLiteral("reference-taglib.jsonl"));
  std::map<QString, QJsonObject> TagLib2 = LoadReference(QStringLiteral("reference-taglib-2.3.1.jsonl"));
  std::map<QString, QJsonObject> Mutagen = LoadReference(QStringLiteral("reference-mutagen.jsonl"));
};

// A function-local static, so the reference files are read once, on first use, and shared by every
// test.
const TCorpus &Corpus() {
  static const TCorpus C;
  return C;
}

// Names come from the TagLib reference alone, in the map's sorted order. The other references are
// looked up with at(), which throws if a name is missing from them.
QStringList WaveNames() {
  QStringList Names;
  for (const auto &[Name, Ref] : Corpus().TagLib)
    if (Name.endsWith(QLatin1String(".wav")))
      Names.append(Name);
  return Names;
}

struct TLoaded {
  TPMKWAVFile File;
  TPMKWavTag Tag;
  bool HasTag = false;
};

// ASSERT_TRUE here returns only from Load, not from the calling test, which goes on with an
// unloaded TLoaded. A LISTPosition of 0 means no INFO list was found. The list size is set before
// reading, so the tag stops at the list's stated end.
void Load(const QString &AName, TLoaded &AOut) {
  QFile F(AName);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  AOut.File.LoadFromStream(F, AName, 0);
  if (AOut.File.LISTPosition != 0) {
    AOut.Tag.SetLISTSize(AOut.File.LISTSize);
    AOut.HasTag = AOut.Tag.LoadFromStream(F, AName, AOut.File.LISTPosition, TSeekOrigin::soBeginning);
  }
}

} // namespace

TEST(WaveCorpus, PropertiesAgree) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // Files the peers themselves read differently, and what this reader does with them.
  const std::map<QString, const char *> Differs = {
      {QStringLiteral("taglib/rf64.wav"), "RF64 is not read (older TagLib and mutagen agree)"},
      {QStringLiteral("taglib/zero-size-chunk.wav"), "RIFF size 8: no chunk inside the form (as TagLib)"},
  };
  int Checked = 0;
  for (const QString &Name : WaveNames()) {
    SCOPED_TRACE(Name.toStdString());
    TLoaded L;
    Load(CorpusDir() + QLatin1Char('/') + Name, L);
    const QJsonObject &Ref = Corpus().TagLib.at(Name);
    // RF64 is handled first because it is not loaded at all. The remaining Differs entry must
    // still load, but with no sample rate.
    if (Name == QLatin1String("taglib/rf64.wav")) {
      EXPECT_FALSE(L.File.Exists());
      continue;
    }
    ASSERT_TRUE(L.File.Exists());
    if (Differs.count(Name)) {
      EXPECT_EQ(L.File.SampleRate(), 0u);
      continue;
    }
    ++Checked;
    const QJsonObject Detail = Ref[QStringLiteral("detail")].toObject();
    EXPECT_EQ(int(L.File.SampleRate()), Ref[QStringLiteral("sample_rate")].toInt());
    // Channels are stored less one, as the MPEG channel modes count from 0.
    EXPECT_EQ(Ref[QStringLiteral("channels")].toInt() == 0 ? 0 : L.File.Channels() + 1,
              Ref[QStringLiteral("channels")].toInt());
    EXPECT_EQ(int(L.File.BitsPerSample()), Detail[QStringLiteral("bits_per_sample")].toInt());
    EXPECT_EQ(int(L.File.FormatCode()), Detail[QStringLiteral("format_tag")].toInt());
    // Duration and Bitrate are whole numbers (seconds and kbps), hence the tolerances of half a
    // second and one kbps.
    EXPECT_NEAR(double(L.File.Duration()), Ref[QStringLiteral("duration")].toDouble(), 0.5);
    EXPECT_NEAR(double(L.File.Bitrate()), Ref[QStringLiteral("bitrate_kbps")].toDouble(), 1);
  }
  EXPECT_GE(Checked, 10);
}

TEST(WaveCorpus, InfoItemsAgree) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  int Checked = 0;
  for (const QString &Name : WaveNames()) {
    SCOPED_TRACE(Name.toStdString());
    // Items come from the TagLib 2.3.1 reference. Every file is loaded even when it has none, so
    // reading each corpus file is still exercised.
    const QJsonObject Items = Corpus().TagLib2.at(Name)[QStringLiteral("tags")].toObject()[QStringLiteral("riff_info")]
                                  .toObject()[QStringLiteral("items")]
                                  .toObject();
    TLoaded L;
    Load(CorpusDir() + QLatin1Char('/') + Name, L);
    if (Items.isEmpty())
      continue;
    ++Checked;
    ASSERT_TRUE(L.HasTag);
    // Of two "INFO" lists the last one counts; TagLib takes the first.
    if (Name == QLatin1String("taglib/duplicate_tags.wav")) {
      EXPECT_EQ(L.Tag.GetContentByKey(QStringLiteral("INAM")), QStringLiteral("Title2"));
      continue;
    }
    // The tag must hold exactly as many items as the reference, each with the same text.
    EXPECT_EQ(L.Tag.TagList().size(), size_t(Items.size()));
    for (auto It = Items.begin(); It != Items.end(); ++It)
      EXPECT_EQ(L.Tag.GetContentByKey(It.key()), It.value().toString()) << It.key().toStdString();
  }
  EXPECT_GE(Checked, 4);
}

// Every corpus WAVE file that can be written takes a new tag with its audio unchanged, and reads
// it back; those that cannot are left as they were.
TEST(WaveCorpus, WritingKeepsTheAudio) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  QTemporaryDir Dir;
  int Written = 0;
  for (const QString &Name : WaveNames()) {
    SCOPED_TRACE(Name.toStdString());
    // The work is done on a copy in the temporary directory, so the corpus stays untouched.
    const QString Copy = Dir.filePath(QFileInfo(Name).fileName());
    const QByteArray Original = Read(CorpusDir() + QLatin1Char('/') + Name);
    ASSERT_TRUE(Write(Copy, Original));
    TLoaded Before;
    Load(Copy, Before);
    TPMKWavTag Tag;
    Tag.SetContentByKey(QStringLiteral("INAM"), QStringLiteral("Tïtle ☃"));
    try {
      TPMKWAVFile::SaveTag(Copy, Tag, false);
    } catch (const EPMKAudioFile &) {
      EXPECT_EQ(Read(Copy), Original);
      continue;
    }
    ++Written;
    TLoaded After;
    Load(Copy, After);
    ASSERT_TRUE(After.HasTag);
    EXPECT_EQ(After.Tag.GetContentByKey(QStringLiteral("INAM")), QStringLiteral("Tïtle ☃"));
    EXPECT_EQ(After.File.SampleRate(), Before.File.SampleRate());
    EXPECT_EQ(After.File.DataSize(), Before.File.DataSize());
    EXPECT_EQ(After.File.Duration(), Before.File.Duration());
    const QByteArray Now = Read(Copy);
    // Bytes behind the RIFF form stay, so the new length less those bytes is the new RIFF size
    // plus 8. For example, 1000 original bytes with RIFF size 980 leave 12 behind, and a 1100-byte
    // result must state 1080.
    EXPECT_EQ(qint64(After.File.RIFFSize()) + 8, Now.size() - (Original.size() - qint64(Before.File.RIFFSize()) - 8));
    // The data chunk, byte for byte.
    const qsizetype OldData = Original.indexOf("data");
    const qsizetype NewData = Now.indexOf("data");
    // Compares the 8-byte header and DataSize bytes that start at the first "data" in each file.
    EXPECT_EQ(Now.mid(NewData, 8 + Before.File.DataSize()), Original.mid(OldData, 8 + Before.File.DataSize()));
  }
  EXPECT_GE(Written, 8);
}
