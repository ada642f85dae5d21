#include "PMKAudioFileUnit.h"
#include "CorpusDir.h"
#include "PMKTagTextUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QList<QJsonObject> Reference(const QString &AName) {
  QList<QJsonObject> Lines;
  QFile F(CorpusDir() + QStringLiteral("/") + AName);
  if (!F.open(QIODevice::ReadOnly))
    return Lines;
  for (const QByteArray &L : F.readAll().split('\n'))
    if (!L.trimmed().isEmpty())
      Lines.append(QJsonDocument::fromJson(L).object());
  return Lines;
}

// The peers give null for an absent text; we give the empty string.
QString Text(const QJsonObject &AObject, const char *AKey) {
  return TPMKTagText::Trim(AObject.value(QLatin1String(AKey)).toString());
}

// TagLib gives numbers with 0 as absent; mutagen the stored text.
int Number(const QJsonObject &AObject, const char *AKey) {
  const QJsonValue V = AObject.value(QLatin1String(AKey));
  if (V.isDouble())
    return V.toInt();
  return TPMKTagText::StrToIntDef(V.toString().section(QLatin1Char('/'), 0, 0), 0);
}

} // namespace

// Every MP3 of the corpus: each tag block we read agrees with what TagLib 2 read from that block,
// and the resolved fields agree with TagLib's merged view (same priority: ID3v2, APEv2, ID3v1).
TEST(CorpusFields, MP3TagsAgreeWithTagLib) {
  const QList<QJsonObject> Lines = Reference(QStringLiteral("reference-taglib-2.3.1.jsonl"));
  if (Lines.isEmpty())
    GTEST_SKIP() << "no corpus";
  int Files = 0;
  for (const QJsonObject &Ref : Lines) {
    const QString Name = Ref.value(QStringLiteral("file")).toString();
    if (!Name.endsWith(QLatin1String(".mp3")) || Ref.value(QStringLiteral("format")).toString() != QLatin1String("MPEG"))
      continue;
    SCOPED_TRACE(Name.toStdString());
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(CorpusDir() + QStringLiteral("/") + Name));
    ++Files;
    const QJsonObject Tags = Ref.value(QStringLiteral("tags")).toObject();
    EXPECT_EQ(F.ID3v1Tag()->Exists(), Tags.contains(QStringLiteral("id3v1")));
    // TagLib does not look for an APE tag in front of a Lyrics3v2 tag; we do.
    if (!F.Lyrics3Tag()->Exists()) {
      EXPECT_EQ(F.APEv2Tag()->Exists(), Tags.contains(QStringLiteral("ape")));
    }
    if (Tags.contains(QStringLiteral("id3v1"))) {
      const QJsonObject V1 = Tags.value(QStringLiteral("id3v1")).toObject();
      const TPMKID3v1Tag &T = *F.ID3v1Tag();
      EXPECT_EQ(TPMKTagText::Trim(T.GetContentByKey(QStringLiteral("Title"))), Text(V1, "title"));
      EXPECT_EQ(TPMKTagText::Trim(T.GetContentByKey(QStringLiteral("Artist"))), Text(V1, "artist"));
      EXPECT_EQ(TPMKTagText::Trim(T.GetContentByKey(QStringLiteral("Album"))), Text(V1, "album"));
      EXPECT_EQ(TPMKTagText::Trim(T.GetContentByKey(QStringLiteral("Comment"))), Text(V1, "comment"));
      EXPECT_EQ(T.GetContentByKey(QStringLiteral("Genre")), Text(V1, "genre"));
      EXPECT_EQ(qMax(0, T.GetContentByKeyAsInteger(QStringLiteral("Year"))), Number(V1, "year"));
      EXPECT_EQ(qMax(0, T.GetContentByKeyAsInteger(QStringLiteral("Track"))), Number(V1, "track"));
    }
    if (Tags.contains(QStringLiteral("ape"))) {
      const QJsonObject Ape = Tags.value(QStringLiteral("ape")).toObject();
      TPMKAudioFileAbstractPropertyGetter *G = F.APEv2Tag()->PropertyGetter();
      EXPECT_EQ(G->GetTitle(), Text(Ape, "title"));
      EXPECT_EQ(G->GetArtist(), Text(Ape, "artist"));
      EXPECT_EQ(G->GetAlbum(), Text(Ape, "album"));
      EXPECT_EQ(G->GetGenre(), Text(Ape, "genre"));
      EXPECT_EQ(qMax(0, G->GetCurrentTrack()), Number(Ape, "track"));
      EXPECT_EQ(Ape.value(QStringLiteral("pictures")).toInt(), F.APEv2Tag()->APEv2Iterator()->APICCount());
    }
    // The merged view is compared where both read the same blocks: TagLib reads no Lyrics3v2, and
    // where the ID3v2 blocks differ the ID3v2 comparisons elsewhere say why.
    if (F.Lyrics3Tag()->Exists() || F.ID3v2Tag()->Exists() != Tags.contains(QStringLiteral("id3v2")) ||
        F.IsUnknownFile())
      continue;
    EXPECT_EQ(F.Title(), Text(Ref, "title"));
    EXPECT_EQ(F.Artist(), Text(Ref, "artist"));
    EXPECT_EQ(F.Album(), Text(Ref, "album"));
    EXPECT_EQ(qMax(0, F.CurrentTrack()), Number(Ref, "track"));
  }
  EXPECT_GT(Files, 20);
}
