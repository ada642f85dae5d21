// Real WMA files from other projects' test suites, against what TagLib and mutagen read from
// them; and every file of the corpus, whatever its format, through the ASF readers.
#include "ASFTestSupport.h"
#include "CorpusDir.h"
#include "PMKAudioFileASFInfoUnit.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "QtPrinters.h"
#include "WMAManagerManagedUnit.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace ASFTest;

namespace {


// Reads a JSON Lines reference from the corpus directory and keeps only objects whose "format" is
// "ASF", keyed by their "file" value; a later line for the same file replaces an earlier one, and
// a line that is not a JSON object yields an empty object and is dropped.
std::map<QString, QJsonObject> LoadReference(const QString &AName) {
  std::map<QString, QJsonObject> Result;
  QFile F(CorpusDir() + QLatin1Char('/') + AName);
  // A missing reference gives an empty map, which the first test takes as a missing corpus.
  if (!F.open(QIODevice::ReadOnly))
    return Result;
  for (const QByteArray &Line : F.readAll().split('\n')) {
    const QJsonObject O = QJsonDocument::fromJson(Line).object();
    if (O[QStringLiteral("format")].toString() == QLatin1String("ASF"))
      Result[O[QStringLiteral("file")].toString()] = O;
  }
  return Result;
}

} // namespace

TEST(ASFCorpus, PropertiesAndAttributesAgreeWithTheReferences) {
  const auto TagLib = LoadReference(QStringLiteral("reference-taglib.jsonl"));
  const auto Mutagen = LoadReference(QStringLiteral("reference-mutagen.jsonl"));
  // Only the TagLib reference decides the skip; every file it names must also be in the mutagen
  // reference, since at() throws otherwise.
  if (TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  for (const auto &[Name, T] : TagLib) {
    SCOPED_TRACE(Name.toStdString());
    const QJsonObject M = Mutagen.at(Name);
    const QString Path = CorpusDir() + QLatin1Char('/') + Name;
    QFile Stream(Path);
    ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
    TPMKAudioFileWMAFile F;
    // The same stream is then read by the tag, which seeks back to the beginning itself.
    F.LoadFromStream(Stream, Path, 0);
    ASSERT_TRUE(F.Exists());
    // Whole seconds here; both peers agree on the rest.
    EXPECT_EQ(F.Duration(), quint32(std::nearbyint(T[QStringLiteral("duration")].toDouble())));
    EXPECT_EQ(F.Bitrate(), quint32(T[QStringLiteral("bitrate_kbps")].toInt()));
    EXPECT_EQ(F.SampleRate(), quint32(T[QStringLiteral("sample_rate")].toInt()));
    EXPECT_EQ(F.Channels(), T[QStringLiteral("channels")].toInt());
    EXPECT_EQ(F.ProfileName(), T[QStringLiteral("detail")].toObject()[QStringLiteral("codec")].toString());

    TPMKAudioFileASFTag Tag;
    Tag.LoadFromStream(Stream, Path, 0, TSeekOrigin::soBeginning);
    TPMKAudioFileAbstractPropertyGetter &G = *Tag.PropertyGetter();
    const QJsonObject TagLibASF = T[QStringLiteral("tags")].toObject()[QStringLiteral("asf")].toObject();
    const QJsonObject MutagenASF = M[QStringLiteral("tags")].toObject()[QStringLiteral("asf")].toObject();
    // null and an empty value read the same.
    EXPECT_EQ(G.GetTitle(), TagLibASF[QStringLiteral("title")].toString());
    EXPECT_EQ(G.GetArtist(), TagLibASF[QStringLiteral("artist")].toString());
    EXPECT_EQ(G.GetAlbum(), TagLibASF[QStringLiteral("album")].toString());
    EXPECT_EQ(G.GetGenre(), TagLibASF[QStringLiteral("genre")].toString());
    EXPECT_EQ(G.GetComment(), TagLibASF[QStringLiteral("comment")].toString());
    // An explicit JSON null year or track stands for none, which the getter gives as -1; a key
    // left out would be read as 0 instead.
    EXPECT_EQ(G.GetReleaseDate().Year, TagLibASF[QStringLiteral("year")].isNull() ? -1 : TagLibASF[QStringLiteral("year")].toInt());
    EXPECT_EQ(G.GetCurrentTrack(), TagLibASF[QStringLiteral("track")].isNull() ? -1 : TagLibASF[QStringLiteral("track")].toInt());
    // mutagen gives the stored track text, total included.
    const QString Track = MutagenASF[QStringLiteral("track")].toString();
    // Only a stored text with a total is checked: "3/12" gives section 1, "12", so 12 is expected.
    if (Track.contains(QLatin1Char('/'))) {
      EXPECT_EQ(G.GetTotalTrack(), Track.section(QLatin1Char('/'), 1).toInt());
    }
    EXPECT_EQ(Tag.WMAIterator()->APICCount(), TagLibASF[QStringLiteral("pictures")].toInt());
  }
}

TEST(ASFCorpus, EveryCorpusFileThroughTheReaders) {
  SW_SKIP_WITHOUT_CORPUS();
  int WMA = 0;
  QDirIterator It(CorpusDir(), QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Name = It.next();
    SCOPED_TRACE(Name.toStdString());
    QFile Stream(Name);
    ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
    TPMKAudioFileWMAFile F;
    F.LoadFromStream(Stream, Name, 0);
    // Every file is fed to the reader, whatever its format; exactly the names ending in ".wma"
    // (case-sensitive) must be recognised.
    EXPECT_EQ(F.Exists(), Name.endsWith(QLatin1String(".wma")));
    WMA += F.Exists() ? 1 : 0;
    TPMKAudioFileASFTag Tag;
    // The tag is read through the file object's manager, not the stream, so files the reader
    // rejected go through it too.
    Tag.LoadFromManager(F.WMAManager());
    (void)Tag.PropertyGetter()->GetMultipleArtists();
    (void)Tag.PropertyGetter()->GetReleaseDate();
  }
  // At least seven of the corpus files must be recognised as WMA.
  EXPECT_GE(WMA, 7);
}
