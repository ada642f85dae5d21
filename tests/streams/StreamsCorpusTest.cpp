#include "ContainerTestSupport.h"
#include "PMKAudioFileUnit.h"
#include "PMKAudioFileWavePackUnit.h"
#include "QtPrinters.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

// The Musepack, Monkey's Audio, WavPack and raw AAC files of other projects' test suites,
// against what two other libraries read.
namespace {

using namespace ContainerTest;

struct TCorpus {
  std::map<QString, QJsonObject> TagLib = LoadReference(QStringLiteral("reference-taglib.jsonl"));
  std::map<QString, QJsonObject> TagLib2 = LoadReference(QStringLiteral("reference-taglib-2.3.1.jsonl"));
  std::map<QString, QJsonObject> Mutagen = LoadReference(QStringLiteral("reference-mutagen.jsonl"));
};

const TCorpus &Corpus() {
  static const TCorpus C;
  return C;
}

bool IsStreamName(const QString &AName) {
  for (const char *E : {".mpc", ".ape", ".wv", ".aac"})
    if (AName.endsWith(QLatin1String(E)))
      return true;
  return false;
}

struct TRefValue {
  double TagLib;
  double Other; // mutagen, or TagLib 2 where mutagen has nothing
  bool Near(double AOurs, double ATolerance) const {
    return std::abs(AOurs - TagLib) <= ATolerance || std::abs(AOurs - Other) <= ATolerance;
  }
};

} // namespace

TEST(StreamsCorpus, PropertiesAgree) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // Damaged files (fuzzer output): the peers read nonsense or nothing from them.
  const std::map<QString, const char *> Unread = {
      {QStringLiteral("mutagen/almostempty.mpc"), "17 bytes: shorter than a header"},
      {QStringLiteral("taglib/infloop.mpc"), "fuzzed: no stream version"},
      {QStringLiteral("taglib/segfault.mpc"), "fuzzed: no stream version"},
      {QStringLiteral("taglib/segfault2.mpc"), "fuzzed: no stream version"},
      {QStringLiteral("taglib/infloop.wv"), "fuzzed: a block without a sample rate"},
      {QStringLiteral("taglib/longloop.ape"), "fuzzed: nonsense header values"},
      {QStringLiteral("taglib/zerodiv.ape"), "fuzzed: no sample rate"},
  };
  int Checked = 0;
  for (const auto &[Name, Ref] : Corpus().TagLib) {
    if (!IsStreamName(Name))
      continue;
    SCOPED_TRACE(Name.toStdString());
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(CorpusDir() + QLatin1Char('/') + Name));
    TPMKAbstractFile *C = F.ActiveFileClass();
    if (Unread.count(Name))
      continue; // loaded without failing is all that is asked
    ASSERT_TRUE(C->Exists());
    ASSERT_NE(C->FileType(), QStringLiteral("DB"));
    const QJsonObject Mut = Corpus().Mutagen.count(Name) ? Corpus().Mutagen.at(Name) : QJsonObject();
    const QJsonObject New = Corpus().TagLib2.count(Name) ? Corpus().TagLib2.at(Name) : QJsonObject();
    const QJsonObject &Other = Mut[QStringLiteral("format")].isString() ? Mut : New;
    auto Value = [&](const char *AKey) {
      const QString K = QLatin1String(AKey);
      const double T = Ref[K].isDouble() ? Ref[K].toDouble() : New[K].toDouble();
      return TRefValue{T, Other[K].isDouble() ? Other[K].toDouble() : T};
    };
    ++Checked;
    EXPECT_TRUE(Value("sample_rate").Near(C->SampleRate(), 0)) << C->SampleRate();
    EXPECT_TRUE(Value("channels").Near(C->Channels(), 0)) << int(C->Channels());
    // Durations are whole seconds.
    EXPECT_TRUE(Value("duration").Near(C->Duration(), 0.5 + 0.03)) << C->Duration();
    const auto *W = dynamic_cast<const TPMKAudioFileWavePackFile *>(C);
    // A lossless WavPack file reports the bitrate of its PCM source. Musepack version 7 counts
    // whole frames of 1152 samples, which for a stream of three frames is half of what it holds.
    if ((!W || W->Hybrid()) && !Name.endsWith(QLatin1String("click.mpc"))) {
      EXPECT_TRUE(Value("bitrate_kbps").Near(C->Bitrate(), 2)) << C->Bitrate();
    }
  }
  EXPECT_GE(Checked, 20);
}

TEST(StreamsCorpus, APEv2ItemsAgree) {
  if (Corpus().TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  int Checked = 0;
  for (const auto &[Name, Ref] : Corpus().TagLib) {
    if (!IsStreamName(Name))
      continue;
    SCOPED_TRACE(Name.toStdString());
    const QJsonObject TagLibTag = Ref[QStringLiteral("tags")].toObject()[QStringLiteral("ape")].toObject();
    const QJsonObject Mut = Corpus().Mutagen.count(Name) ? Corpus().Mutagen.at(Name) : QJsonObject();
    const QJsonObject MutagenTag = Mut[QStringLiteral("tags")].toObject()[QStringLiteral("ape")].toObject();
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(CorpusDir() + QLatin1Char('/') + Name));
    if (MutagenTag.isEmpty() || TagLibTag.isEmpty())
      continue;
    ++Checked;
    ASSERT_TRUE(F.APEv2Tag()->Exists());
    for (const char *Key : {"title", "artist", "album"}) {
      // Several values are kept apart by zero bytes; TagLib joins them with blanks.
      const QString Ours = F.APEv2Tag()->GetContentByKey(QLatin1String(Key)).replace(QChar(0), QLatin1Char(' '));
      const QString R = TagLibTag[QLatin1String(Key)].toString();
      EXPECT_EQ(Ours, R) << Key;
    }
    EXPECT_EQ(qMax(0, F.APEv2Tag()->GetTrack().Current), TagLibTag[QStringLiteral("track")].toInt());
  }
  EXPECT_GE(Checked, 2);
}
