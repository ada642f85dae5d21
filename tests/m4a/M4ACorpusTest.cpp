/*
 * Checks the M4A reader against what peer libraries reported for a corpus of real files. Each
 * JSON-lines reference maps a corpus path to one peer's reading. Only the first reference (TagLib)
 * decides which files are tested, filtered to format "MP4"; the other references add more peer
 * readings for those names. A property passes when any one peer agrees with ours. Every test skips
 * when the first reference is empty, and the references are parsed once per process through a
 * function-local static.
 */
#include "PMKAudioFileUnit.h"
#include "CorpusDir.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// MPEG-4 files from other projects' test suites, against what two other libraries read.
namespace {


// Reads one JSON object per line from the corpus directory and keys it by its "file" member. A
// missing or unreadable file gives an empty map. Blank or unparsable lines give empty objects and
// are skipped. A later line for the same file replaces an earlier one.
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

struct TReferences {
  // The order matters: index 0 is the reference that MP4Names lists files from, and the one the
  // tests use to decide whether the corpus is present at all.
  std::vector<std::map<QString, QJsonObject>> All = {
      LoadReference(QStringLiteral("reference-taglib.jsonl")), LoadReference(QStringLiteral("reference-mutagen.jsonl")),
      LoadReference(QStringLiteral("reference-taglib-2.3.1.jsonl")), LoadReference(QStringLiteral("reference-mutagen-1.48.1.jsonl"))};
  // Every reference line of a file, those of the peers that read it.
  std::vector<QJsonObject> Of(const QString &AName) const {
    // A reference that lacks the name adds nothing, so the result holds between zero and four
    // objects.
    std::vector<QJsonObject> Out;
    for (const auto &R : All)
      if (R.count(AName))
        Out.push_back(R.at(AName));
    return Out;
  }
};

const TReferences &References() {
  // The four reference files are parsed on first use and then shared by all tests in the process.
  static const TReferences R;
  return R;
}

QStringList MP4Names() {
  QStringList Names;
  // The map is ordered, so the names come out sorted; files known only to the other references are
  // never tested.
  for (const auto &[Name, Ref] : References().All[0])
    if (Ref[QStringLiteral("format")].toString() == QStringLiteral("MP4"))
      Names.append(Name);
  return Names;
}

struct TOurs {
  // File is already constructed by its member initializer when this body runs. A failed open
  // counts as a test failure, but loading still goes ahead on the unopened file.
  explicit TOurs(const QString &AName) {
    QFile F(CorpusDir() + QLatin1Char('/') + AName);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    File->LoadFromStream(F, F.fileName(), 0);
    // HasTag is compared in ItemsAgree with whether each peer reported an "mp4" tag.
    HasTag = File->LoadTag(F, Tag);
  }
  std::unique_ptr<TM4AFile> File = std::make_unique<TM4AFile>();
  TM4ATag Tag;
  bool HasTag = false;
};

// The leading number of a reference value (TagLib gives numbers, mutagen texts like "6/16").
int LeadingNumber(const QJsonValue &AValue) {
  // Counts the leading digits: "6/16" gives 6, while "" or "x3" gives 0, so a missing key compares
  // equal to a value of 0.
  if (AValue.isDouble())
    return AValue.toInt();
  const QString S = AValue.toString();
  qsizetype N = 0;
  while (N < S.size() && S[N].isDigit())
    ++N;
  return N ? S.left(N).toInt() : 0;
}

QString TextOf(const QJsonValue &AValue) {
  // Multi-valued entries are joined with single spaces, e.g. ["Rock","Pop"] gives "Rock Pop"; a
  // missing key gives an empty string.
  if (AValue.isArray()) {
    QStringList Parts;
    for (const QJsonValue &V : AValue.toArray())
      Parts.append(V.toString());
    return Parts.join(QLatin1Char(' '));
  }
  return AValue.toString();
}

} // namespace

TEST(M4ACorpus, EveryFileLoadsWithoutCrashing) {
  if (References().All[0].empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  const QStringList Names = MP4Names();
  // The lower bound catches a corpus that is found but lists far fewer files than expected.
  EXPECT_GE(Names.size(), 25);
  for (const QString &Name : Names) {
    SCOPED_TRACE(Name.toStdString());
    TOurs O(Name);
    EXPECT_TRUE(O.File->Exists());
    // The results are thrown away; the test only checks that rendering and sizing each frame, and
    // serialising the tag, complete.
    for (const auto &F : O.Tag.TagList()) {
      (void)F->ToString();
      (void)F->GetFrameSize();
    }
    (void)O.Tag.SaveToBytes();
    // The same file also goes through the general TPMKAudioFile loader, which must not throw.
    TPMKAudioFile A;
    EXPECT_NO_THROW(A.LoadFromFile(CorpusDir() + QLatin1Char('/') + Name));
  }
}

TEST(M4ACorpus, StreamPropertiesAgree) {
  if (References().All[0].empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // The bitrate comes from the size of the media data; these test files were cut short, so the
  // peers' figure (from the decoder configuration) describes data that is not there.
  const std::map<QString, const char *> BitrateDiffers = {
      {QStringLiteral("taglib/ilst-is-last.m4a"), "no media data: the file ends behind the movie atom"},
      {QStringLiteral("taglib/infloop.m4a"), "no media data: the file ends behind the movie atom"},
      {QStringLiteral("mutagen/nero-chapters.m4b"), "8 bytes of media data for 47 hours"},
      {QStringLiteral("mutagen/truncated-64bit.mp4"), "the media data is cut short"},
      {QStringLiteral("taglib/blank_video.m4v"), "the media data holds a video track as well"},
  };
  for (const QString &Name : MP4Names()) {
    SCOPED_TRACE(Name.toStdString());
    TOurs O(Name);
    const TM4AFile &F = *O.File;
    bool Rate = false, Channels = false, Duration = false, Bitrate = false;
    for (const QJsonObject &R : References().Of(Name)) {
      // Each flag is ORed over the peers, so one agreeing peer is enough.
      Rate = Rate || int(F.SampleRate()) == R[QStringLiteral("sample_rate")].toInt();
      Channels = Channels || F.Channels() == R[QStringLiteral("channels")].toInt();
      // Durations are whole seconds.
      Duration = Duration || std::abs(F.Duration() - R[QStringLiteral("duration")].toDouble()) <= 0.5 + 0.001;
      const int RefBitrate = R[QStringLiteral("bitrate_kbps")].toInt();
      // The tolerance is 5% of the peer's figure, at least 2: for 128 kbit/s ours may be 122 to
      // 134, for 30 it may be 28 to 32.
      Bitrate = Bitrate || std::abs(int(F.Bitrate()) - RefBitrate) <= std::max(2, RefBitrate / 20);
    }
    EXPECT_TRUE(Rate) << F.SampleRate();
    EXPECT_TRUE(Channels) << int(F.Channels());
    EXPECT_TRUE(Duration) << F.Duration();
    // Files listed in BitrateDiffers still have their rate, channels and duration checked.
    if (!BitrateDiffers.count(Name)) {
      EXPECT_TRUE(Bitrate) << F.Bitrate();
    }
  }
}

TEST(M4ACorpus, ItemsAgree) {
  if (References().All[0].empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  int Compared = 0;
  for (const QString &Name : MP4Names()) {
    SCOPED_TRACE(Name.toStdString());
    TOurs O(Name);
    auto *P = O.Tag.PropertyGetter();
    // A value agrees when one of the peers that found the tag reads it so.
    bool AnyFound = false, Found = false, Title = false, Artist = false, Album = false, Genre = false, Comment = false,
         Year = false, Track = false, Pictures = false;
    for (const QJsonObject &R : References().Of(Name)) {
      // A peer that found no MP4 tag yields a non-object here.
      const QJsonValue Tag = R[QStringLiteral("tags")].toObject()[QStringLiteral("mp4")];
      AnyFound = AnyFound || Tag.isObject();
      // This holds when at least one peer agrees with us on whether a tag exists, peers without a
      // tag included.
      Found = Found || Tag.isObject() == O.HasTag;
      if (!Tag.isObject())
        continue;
      const QJsonObject T = Tag.toObject();
      Title = Title || TextOf(T[QStringLiteral("title")]) == P->GetTitle();
      Artist = Artist || TextOf(T[QStringLiteral("artist")]) == P->GetArtist();
      Album = Album || TextOf(T[QStringLiteral("album")]) == P->GetAlbum();
      Genre = Genre || TextOf(T[QStringLiteral("genre")]) == P->GetGenre();
      Comment = Comment || TextOf(T[QStringLiteral("comment")]) == P->GetComment();
      // Negative year and track values are clamped to 0, which meets LeadingNumber's 0 for a
      // missing entry.
      Year = Year || LeadingNumber(T[QStringLiteral("year")]) == std::max(0, P->GetRecordingDate().Year);
      Track = Track || LeadingNumber(T[QStringLiteral("track")]) == std::max(0, P->GetCurrentTrack());
      Pictures = Pictures || T[QStringLiteral("pictures")].toInt() == O.Tag.M4AIterator()->APICCount();
    }
    EXPECT_TRUE(Found) << "ours: " << O.HasTag;
    // Values are compared only when some peer found a tag and we did too.
    if (!AnyFound || !O.HasTag)
      continue;
    ++Compared;
    EXPECT_TRUE(Title) << P->GetTitle().toStdString();
    EXPECT_TRUE(Artist) << P->GetArtist().toStdString();
    EXPECT_TRUE(Album) << P->GetAlbum().toStdString();
    EXPECT_TRUE(Genre) << P->GetGenre().toStdString();
    EXPECT_TRUE(Comment) << P->GetComment().toStdString();
    EXPECT_TRUE(Year) << P->GetRecordingDate().Year;
    EXPECT_TRUE(Track) << P->GetCurrentTrack();
    EXPECT_TRUE(Pictures) << O.Tag.M4AIterator()->APICCount();
  }
  // At least 15 files must reach the value comparisons.
  EXPECT_GE(Compared, 15);
}
