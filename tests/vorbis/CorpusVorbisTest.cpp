/*
 * Checks our FLAC and Ogg Vorbis readers against reference JSONL that TagLib and mutagen produced
 * for a corpus directory, then checks that writing a tag back keeps comments, pictures, duration
 * and a stream the decoder accepts. Corpus() loads both reference files once. ReadOurs picks the
 * reader class by file extension. Both tests skip when the TagLib reference is absent.
 */
#include "PMKAudioFileFLACFileUnit.h"
#include "CorpusDir.h"
#include "PMKOggFileUnit.h"
#include "QtPrinters.h"
#include "VorbisFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace VorbisFiles;

// The FLAC, Ogg and .oga files of the peer corpus against what TagLib and mutagen read from them.
namespace {


// One JSON object per line, keyed by its "file" name, keeping only .flac, .ogg and .oga entries.
// Blank lines give an empty name and are dropped; a missing file gives an empty map.
std::map<QString, QJsonObject> LoadReference(const QString &AName) {
  std::map<QString, QJsonObject> Result;
  QFile F(CorpusDir() + QLatin1Char('/') + AName);
  if (!F.open(QIODevice::ReadOnly))
    return Result;
  for (const QByteArray &Line : F.readAll().split('\n')) {
    const QJsonObject O = QJsonDocument::fromJson(Line).object();
    const QString Name = O[QStringLiteral("file")].toString();
    if (Name.endsWith(QLatin1String(".flac")) || Name.endsWith(QLatin1String(".ogg")) || Name.endsWith(QLatin1String(".oga")))
      Result[Name] = O;
  }
  return Result;
}

struct TCorpus {
  std::map<QString, QJsonObject> TagLib = LoadReference(QStringLiteral("reference-taglib.jsonl"));
  std::map<QString, QJsonObject> Mutagen = LoadReference(QStringLiteral("reference-mutagen.jsonl"));
};

const TCorpus &Corpus() {
  static const TCorpus C;
  return C;
}

// What one of our classes makes of a file.
struct TOurs {
  bool Exists = false;
  bool FLAC = false;
  quint32 Rate = 0;
  int Channels = 0;
  // Seconds as samples over sample rate, e.g. 441000 at 44100 gives 10.0; a zero rate gives 0
  // instead of dividing by zero.
  double Duration = 0;
  int Pictures = 0;
  std::unique_ptr<TPMKAudioFileVorbisCommentTag> Tag = std::make_unique<TPMKAudioFileVorbisCommentTag>();
};

// A file that cannot be opened returns defaults with Exists false. Only ".flac" takes the FLAC
// path; ".ogg" and ".oga" both go to the Ogg Vorbis class.
TOurs ReadOurs(const QString &APath) {
  TOurs R;
  QFile F(APath);
  if (!F.open(QIODevice::ReadOnly))
    return R;
  R.FLAC = APath.endsWith(QLatin1String(".flac"));
  if (R.FLAC) {
    TPMKAudioFileFLACFile File;
    File.LoadFromStream(F, APath, 0);
    File.ReadVorbisTag(F, *R.Tag);
    R.Exists = File.Exists();
    R.Rate = File.SampleRate();
    R.Channels = File.Channels();
    R.Duration = File.SampleRate() ? double(File.Samples()) / File.SampleRate() : 0;
  } else {
    TPMKAudioFileOGGVorbisFile File;
    File.LoadFromStream(F, APath, 0);
    File.ReadVorbisTag(*R.Tag);
    R.Exists = File.Exists();
    R.Rate = File.SampleRate();
    R.Channels = File.Channels();
    R.Duration = File.SampleRate() ? double(File.Samples()) / File.SampleRate() : 0;
  }
  // Pictures are counted from the tag for both formats.
  R.Pictures = R.Tag->VorbisIterator()->APICCount();
  return R;
}

// Arrays are joined with ';', e.g. ["a","b"] gives "a;b"; other values go through toString.
QString Joined(const QJsonValue &AValue) {
  if (!AValue.isArray())
    return AValue.toString();
  QStringList Parts;
  for (const QJsonValue &V : AValue.toArray())
    Parts.append(V.toString());
  return Parts.join(QLatin1Char(';'));
}

// "KEY=value" for each present Vorbis comment field, in tag order, so the before/after comparison
// also checks order.
QStringList CommentsOf(const TPMKAudioFileVorbisCommentTag &ATag) {
  QStringList Out;
  for (const auto &F : ATag.TagList())
    if (const auto *C = dynamic_cast<const TPMKVorbisCommentField *>(F.get()); C && C->Exists())
      Out.append(QString::fromUtf8(C->Key()) + QLatin1Char('=') + C->Content());
  return Out;
}

} // namespace

TEST(CorpusVorbis, PropertiesAndCommentsAgreeWithThePeers) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // Where we side with one peer against the other, or with neither.
  const std::map<QString, const char *> Refused = {
      {QStringLiteral("mutagen/106-short-picture-block-size.flac"), "a block runs past the end of the file (as TagLib)"},
      {QStringLiteral("taglib/multiplex.ogg"), "the first stream is Theora (as TagLib 1.13)"},
      {QStringLiteral("taglib/empty_flac.oga"), "Ogg FLAC is not Ogg Vorbis"},
  };
  int Checked = 0;
  for (const auto &[Name, Ref] : Corpus().TagLib) {
    SCOPED_TRACE(Name.toStdString());
    // A file mutagen did not list gives an empty object, so it counts as unread by mutagen.
    const QJsonObject Mut = Corpus().Mutagen.count(Name) ? Corpus().Mutagen.at(Name) : QJsonObject();
    const TOurs Ours = ReadOurs(CorpusDir() + QLatin1Char('/') + Name);
    // A null "format" means that peer could not read the file.
    const bool TagLibReads = !Ref[QStringLiteral("format")].isNull();
    const bool MutagenReads = !Mut[QStringLiteral("format")].isNull();
    // Files both peers reject, or that are listed as refused, must be rejected by us too.
    if (Refused.count(Name) || (!TagLibReads && !MutagenReads)) {
      EXPECT_FALSE(Ours.Exists);
      continue;
    }
    ASSERT_TRUE(Ours.Exists);
    ++Checked;
    // Properties come from TagLib when it reads the file, otherwise from mutagen.
    const QJsonObject &Props = TagLibReads ? Ref : Mut;
    EXPECT_EQ(int(Ours.Rate), Props[QStringLiteral("sample_rate")].toInt());
    EXPECT_EQ(Ours.Channels, Props[QStringLiteral("channels")].toInt());
    EXPECT_NEAR(Ours.Duration, Props[QStringLiteral("duration")].toDouble(), 0.05);
    // Bitrates are not compared: ours is the file size over the whole seconds, TagLib's the
    // audio over the exact length, mutagen's the nominal rate of the header.
    if (Ours.FLAC) {
      EXPECT_EQ(Ours.Pictures, Props[QStringLiteral("detail")].toObject()[QStringLiteral("picture_blocks")].toInt());
    }

    const QJsonObject TagLibX = Ref[QStringLiteral("tags")].toObject()[QStringLiteral("xiph")].toObject();
    const QJsonObject MutX = Mut[QStringLiteral("tags")].toObject()[QStringLiteral("xiph")].toObject();
    // Each reference field name is paired with the Vorbis key it maps to; "year" is compared with
    // DATE.
    for (const auto &[Field, Key] : {std::pair{"title", "TITLE"}, std::pair{"artist", "ARTIST"}, std::pair{"album", "ALBUM"},
                                     std::pair{"genre", "GENRE"}, std::pair{"year", "DATE"}, std::pair{"track", "TRACKNUMBER"},
                                     std::pair{"comment", "COMMENT"}}) {
      const QString Mine = Ours.Tag->GetContentByKey(QLatin1String(Key));
      const QString A = Joined(MutX[QLatin1String(Field)]);
      const QJsonValue B = TagLibX[QLatin1String(Field)];
      // TagLib gives year and track as numbers, so 2001 is compared as "2001".
      const QString BText = B.isDouble() ? QString::number(B.toInt()) : B.toString();
      // Agreeing with either peer is enough.
      EXPECT_TRUE(Mine == A || Mine == BText)
          << Field << ": ours \"" << Mine.left(80).toStdString() << "\", mutagen \"" << A.left(80).toStdString()
          << "\", TagLib \"" << BText.left(80).toStdString() << "\"";
    }
  }
  // Keeps a corpus that is found but mostly unread from passing.
  EXPECT_GE(Checked, 20);
}

TEST(CorpusVorbis, WritingKeepsCommentsPicturesAndStream) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  QTemporaryDir Dir;
  int Written = 0;
  for (const auto &[Name, Ref] : Corpus().TagLib) {
    SCOPED_TRACE(Name.toStdString());
    const QString Source = CorpusDir() + QLatin1Char('/') + Name;
    TOurs Before = ReadOurs(Source);
    // Only files we read and that have a tag are rewritten.
    if (!Before.Exists || !Before.Tag->Exists())
      continue;
    const QString Copy = Dir.filePath(QFileInfo(Name).fileName());
    // QFile::copy does not overwrite, so any earlier copy with the same base name is removed
    // first.
    QFile::remove(Copy);
    ASSERT_TRUE(QFile::copy(Source, Copy));
    // The copy may keep the source's read-only mode, which would stop SaveTag.
    QFile::setPermissions(Copy, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList Comments = CommentsOf(*Before.Tag);
    // The tag just read is saved back unchanged.
    if (Before.FLAC)
      TPMKAudioFileFLACFile::SaveTag(Copy, Before.Tag.get(), false, false);
    else
      TPMKAudioFileOGGVorbisFile::SaveTag(Copy, *Before.Tag, false);
    ++Written;
    const TOurs After = ReadOurs(Copy);
    ASSERT_TRUE(After.Exists);
    EXPECT_EQ(CommentsOf(*After.Tag), Comments);
    EXPECT_EQ(After.Pictures, Before.Pictures);
    // Exact equality, since rewriting the tag must leave the audio untouched.
    EXPECT_EQ(After.Duration, Before.Duration);
    // A stream the decoder took before it still takes.
    const QString Tester = Before.FLAC ? QStringLiteral("flac") : QStringLiteral("ogginfo");
    const QStringList Args = Before.FLAC ? QStringList{QStringLiteral("-t"), QStringLiteral("-s")} : QStringList{};
    // The copy is checked only when the tool exists and accepts the original, so a stream the
    // decoder rejected before cannot fail the test; "-t -s" makes flac test quietly.
    if (Have(Tester) && RunTool(Tester, Args + QStringList{Source})) {
      QString Out;
      EXPECT_TRUE(RunTool(Tester, Args + QStringList{Copy}, &Out)) << Out.toStdString();
    }
  }
  EXPECT_GE(Written, 15);
}
