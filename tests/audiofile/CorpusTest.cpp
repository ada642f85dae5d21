/*
 * Loads every file of a corpus of real audio files with this library's readers and compares what
 * they read with reference JSONL files written by TagLib and mutagen. The references are read once
 * into shared maps keyed by each file's path relative to the corpus, and each test skips when the
 * TagLib reference is absent. Known differences are listed by file together with the reason. Each
 * test asserts a minimum number of files actually compared, so a thinned corpus cannot pass
 * unnoticed.
 */
#include "CorpusDir.h"
#include "PMKAudioFileMPEGFileUnit.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Real files from other projects' test suites, against what two other libraries read from them.
namespace {

// Reads one JSON object per line and keys it by its "file" member; blank or unparsable lines give
// empty objects and are skipped, and an unreadable file gives an empty map.
std::map<QString, QJsonObject> LoadReference(const QString &AName) {
  std::map<QString, QJsonObject> Result;
  QFile F(CorpusDir() + QLatin1Char('/') + AName);
  if (!F.open(QIODevice::ReadOnly))
    return Result;
  for (const QByteArray &Line : F.readAll().split('\n')) {
    const QJsonObject O = QJsonDocument::fromJson(Line).object();
    if (!O.isEmpty())
      Result[O[QStringLiteral("file")].toString()] = O;
  }
  return Result;
}

// .id3 files count as MPEG names here, so their ID3v2 tags are compared too.
bool IsMPEGName(const QString &AName) {
  return AName.endsWith(QLatin1String(".mp3")) || AName.endsWith(QLatin1String(".mp2")) ||
         AName.endsWith(QLatin1String(".id3"));
}

// Joins array values with ',' so that a multi-valued reference field can be compared with our
// single text.
QString ReferenceText(const QJsonValue &AValue) {
  if (AValue.isArray()) {
    QStringList Parts;
    for (const QJsonValue &V : AValue.toArray())
      Parts.append(V.toString());
    return Parts.join(QLatin1Char(','));
  }
  return AValue.toString();
}

// An absent frame gives an empty string, which matches a reference that has no such field.
QString OurText(const TPMKAudioFileID3v2TagClass &ATag, const char *AKey) {
  const TPMKID3v2TextField *T = ATag.TextFrame(AKey);
  return T ? T->Content() : QString();
}

struct TCorpus {
  std::map<QString, QJsonObject> TagLib = LoadReference(QStringLiteral("reference-taglib.jsonl"));
  std::map<QString, QJsonObject> Mutagen = LoadReference(QStringLiteral("reference-mutagen.jsonl"));
};

// Function-local static: both references are read on first use and shared by all tests in the run.
const TCorpus &Corpus() {
  static const TCorpus C;
  return C;
}

} // namespace

TEST(Corpus, EveryFileLoadsWithoutCrashing) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  int Count = 0;
  // Walks every regular file below the corpus directory, the reference files included, so
  // non-audio input gets loaded too.
  QDirIterator It(CorpusDir(), QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Name = It.next();
    SCOPED_TRACE(Name.toStdString());
    // Each file is loaded once with the second constructor flag off and once with it on.
    for (const bool Fast : {false, true}) {
      TPMKAudioFile F(false, Fast, false);
      EXPECT_NO_THROW(F.LoadFromFile(Name));
      EXPECT_NE(F.ActiveFileClass(), nullptr);
      // The audio start must not lie beyond the end of the file.
      EXPECT_LE(F.AudioStartPosition(), F.ActiveFileClass()->FileSize() + 0u);
    }
    ++Count;
  }
  EXPECT_GT(Count, 100);
}

TEST(Corpus, MPEGStreamPropertiesAgree) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // Truncated copies of long files: the libraries take the length from the LAME "Info" header
  // of the original, which this reader does not consult; it measures the bytes that are there.
  const std::map<QString, const char *> Differs = {
      {QStringLiteral("mutagen/apev2-lyricsv2.mp3"), "Info header, 50 kB of a 211 s file"},
      {QStringLiteral("taglib/garbage.mp3"), "Info header, 8 kB of a 1887 s file"},
      {QStringLiteral("taglib/lame_cbr.mp3"), "Info header, 4 kB of a 1887 s file"},
      {QStringLiteral("taglib/toc_many_children.mp3"), "Info header, 2 kB of audio of a 13 s file"},
  };
  int Checked = 0;
  for (const auto &[Name, Ref] : Corpus().TagLib) {
    // Only .mp3 and .mp2 files; .id3 files are left to the tag test.
    if (!Name.endsWith(QLatin1String(".mp3")) && !Name.endsWith(QLatin1String(".mp2")))
      continue;
    SCOPED_TRACE(Name.toStdString());
    const QJsonObject Mut = Corpus().Mutagen.count(Name) ? Corpus().Mutagen.at(Name) : QJsonObject();
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(CorpusDir() + QLatin1Char('/') + Name));
    const TPMKAudioFileMPEGFile *M = F.MPEGObject();
    const int RefRate = Ref[QStringLiteral("sample_rate")].toInt();
    if (RefRate == 0) {
      // Neither library found audio: a tag-only file.
      continue;
    }
    // The listed files are skipped only after the tag-only check, and they are not counted either.
    if (Differs.count(Name))
      continue;
    ++Checked;
    ASSERT_TRUE(M->Exists());
    EXPECT_EQ(int(M->SampleRate()), RefRate);
    // Channels() is the channel mode index; index 3 counts as one channel and any other index as
    // two.
    EXPECT_EQ(M->Channels() == 3 ? 1 : 2, Ref[QStringLiteral("channels")].toInt());
    // GetCoefficient times 8, over the sample rate, is taken as one frame's duration; for a
    // coefficient of 144 at 44100 Hz that is 1152 / 44100 ≈ 0.026 s, which gives a tolerance of
    // about 0.553 s.
    const double FrameSeconds = 8.0 * TPMKAudioFileMPEGFile::GetCoefficient(M->Frame()) / RefRate;
    // Durations are whole seconds (rounded), so half a second on top of two frames.
    const double Tolerance = 0.5 + 2 * FrameSeconds + 0.001;
    const double RefDuration = Ref[QStringLiteral("duration")].toDouble();
    // When mutagen has no duration, TagLib's is used as the default, so the second comparison
    // repeats the first.
    const double MutDuration = Mut[QStringLiteral("duration")].toDouble(RefDuration);
    EXPECT_TRUE(std::abs(M->Duration() - RefDuration) <= Tolerance || std::abs(M->Duration() - MutDuration) <= Tolerance)
        << "ours " << M->Duration() << " s, references " << RefDuration << " and " << MutDuration;
    const int RefBitrate = Ref[QStringLiteral("bitrate_kbps")].toInt();
    const int MutBitrate = Mut[QStringLiteral("bitrate_kbps")].toInt(RefBitrate);
    // The bitrate must be within 1 kbit/s of either reference.
    EXPECT_TRUE(std::abs(int(M->Bitrate()) - RefBitrate) <= 1 || std::abs(int(M->Bitrate()) - MutBitrate) <= 1)
        << "ours " << M->Bitrate() << " kbit/s, references " << RefBitrate << " and " << MutBitrate;
  }
  EXPECT_GT(Checked, 25);
}

TEST(Corpus, ID3v2FramesAgree) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // A tag whose declared size runs past the end of the file is damaged and not read; a tag is
  // looked for at the start of the file only.
  const std::map<QString, const char *> Differs = {
      {QStringLiteral("taglib/compressed_id3_frame.mp3"), "tag size past the end of the file"},
      {QStringLiteral("taglib/compressed_id3_frame_invalid.mp3"), "tag size past the end of the file"},
      {QStringLiteral("taglib/excessive_alloc.mp3"), "tag size past the end of the file"},
      {QStringLiteral("taglib/w000.mp3"), "tag size past the end of the file"},
      {QStringLiteral("taglib/garbage.mp3"), "the tag starts at byte 2047, behind garbage"},
  };
  int Checked = 0;
  for (const auto &[Name, Ref] : Corpus().TagLib) {
    if (!IsMPEGName(Name))
      continue;
    SCOPED_TRACE(Name.toStdString());
    const QJsonObject TagLibTag = Ref[QStringLiteral("tags")].toObject()[QStringLiteral("id3v2")].toObject();
    const QJsonObject Mut = Corpus().Mutagen.count(Name) ? Corpus().Mutagen.at(Name) : QJsonObject();
    const QJsonObject MutagenTag = Mut[QStringLiteral("tags")].toObject()[QStringLiteral("id3v2")].toObject();
    QFile File(CorpusDir() + QLatin1Char('/') + Name);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    TPMKAudioFileID3v2TagClass Tag;
    Tag.SetID3v2TagModes({TID3v2TagMode::tmNoFrameConversion});
    const bool Loaded = Tag.LoadFromStream(File, Name, 0, TSeekOrigin::soBeginning);
    if (Differs.count(Name)) {
      EXPECT_FALSE(Loaded);
      continue;
    }
    // Neither peer found a tag, so ours must not load one either.
    if (TagLibTag.isEmpty() && MutagenTag.isEmpty()) {
      EXPECT_FALSE(Loaded);
      continue;
    }
    ++Checked;
    EXPECT_TRUE(Loaded);
    if (!Loaded)
      continue;
    // The version is checked against TagLib when it read a tag, otherwise against mutagen; for
    // example, a Version() of "3" is compared as "2.3".
    const QJsonObject &R = TagLibTag.isEmpty() ? MutagenTag : TagLibTag;
    EXPECT_EQ(QStringLiteral("2.") + Tag.Version(), R[QStringLiteral("version")].toString());
    for (const auto &[Field, Key] : {std::pair{"title", "TIT2"}, std::pair{"artist", "TPE1"}, std::pair{"album", "TALB"}}) {
      const QString Ours = OurText(Tag, Key);
      const QString A = ReferenceText(TagLibTag[QLatin1String(Field)]);
      const QString B = ReferenceText(MutagenTag[QLatin1String(Field)]);
      // Each of title, artist and album must match a reference either as it stands or trimmed of
      // surrounding whitespace.
      EXPECT_TRUE(Ours == A || Ours == B || Ours == A.trimmed() || Ours == B.trimmed())
          << Field << ": ours \"" << Ours.toStdString() << "\", references \"" << A.toStdString() << "\" and \""
          << B.toStdString() << "\"";
    }
    // The picture count must equal the larger of the two references' counts; a reference without
    // the member counts as 0.
    EXPECT_EQ(Tag.ID3v2Iterator()->APICCount(), qMax(TagLibTag[QStringLiteral("pictures")].toInt(), MutagenTag[QStringLiteral("pictures")].toInt()));
  }
  EXPECT_GT(Checked, 20);
}
