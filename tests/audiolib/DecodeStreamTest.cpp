#include "CorpusDir.h"
#include "AudioTestUtil.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include <gtest/gtest.h>

using namespace AudioTest;

namespace {

struct TLengthCase {
  const char *Key;
  qint64 Frames;   // expected decoded frames
  bool Lossless;   // bit-exact against the reference
  bool CheckLag;   // the encoder delay is removed: no lag against the reference
};

// What each source format decodes to for the 66150-frame reference. Formats that record the
// encoder's delay and padding give exactly the reference; the others give what their frames
// hold, as no field says how much of it is padding.
const TLengthCase KLengthCases[] = {
    {"wav", KFrames, true, true},
    {"flac", KFrames, true, true},
    {"wv", KFrames, true, true},
    {"ape", KFrames, true, true},
    {"alac", KFrames, true, true},
    {"mp3", KFrames, false, true},  // LAME gapless record
    {"ogg", KFrames, false, true},  // granule positions
    {"mpc", KFrames, false, true},  // header sample count and leading silence
    {"m4a", KFrames, false, true},  // edit list and sample count
    {"mp2", 58 * 1152 - 481, false, true},   // filter bank delay dropped
    {"aac", 66 * 1024 - 1024, false, true},  // priming frame dropped
    {"wma", 32 * 2048, false, false},
};

class DecodedLength : public ::testing::TestWithParam<TLengthCase> {};

TEST_P(DecodedLength, LengthKnownBeforeDecodingAndExact) {
  const TLengthCase &C = GetParam();
  const QString Path = Fixture(QLatin1String(C.Key));
  ASSERT_TRUE(QFile::exists(Path)) << C.Key;
  const TDecoded D = DecodeAll(Path);
  ASSERT_EQ(D.Error, TAudioError::aeOK);
  EXPECT_EQ(D.Rate, 44100);
  EXPECT_EQ(D.Channels, 2);
  EXPECT_EQ(D.Length, D.Pcm.size()) << "length reported before decoding";
  EXPECT_EQ(D.Pcm.size(), C.Frames * 4);
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  ASSERT_EQ(Ref.size(), KFrames * 4);
  if (C.Lossless) {
    EXPECT_TRUE(D.Pcm == Ref);
  }
  if (C.CheckLag) {
    EXPECT_EQ(BestLag(Ref, D.Pcm, 2), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedLength, ::testing::ValuesIn(KLengthCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Key); });

TEST(DecodeStream, PositionsSecondsAndOddBlocks) {
  // Blocks that are no multiple of the frame size still deliver whole frames.
  const TDecoded D = DecodeAll(Fixture(QStringLiteral("flac")), 20001);
  EXPECT_EQ(D.Pcm.size(), KFrames * 4);
  auto S = TDecodeStream::CreateFile(Fixture(QStringLiteral("mono")));
  ASSERT_TRUE(S);
  EXPECT_EQ(S->Channels(), 1);
  EXPECT_EQ(S->SampleRate(), 22050);
  EXPECT_DOUBLE_EQ(S->BytesToSeconds(S->Length()), 1.5);
  char Buf[1000];
  EXPECT_EQ(S->GetData(Buf, 1000), 1000);
  EXPECT_EQ(S->Position(), 1000);
  EXPECT_TRUE(S->IsActive());
  while (S->GetData(Buf, 1000) > 0) {
  }
  EXPECT_FALSE(S->IsActive());
  EXPECT_EQ(S->Position(), S->Length());
  EXPECT_EQ(S->GetData(Buf, 1000), -1);
}

// Musepack behind an ID3v2 tag still goes through the Musepack decoder and keeps its exact
// length (FFmpeg would leave the SV8 leading silence in).
TEST(DecodeStream, MusepackBehindID3v2) {
  QFile Src(Fixture(QStringLiteral("mpc")));
  ASSERT_TRUE(Src.open(QIODevice::ReadOnly));
  const QByteArray Tag = QByteArrayLiteral("ID3\x03\x00\x00\x00\x00\x01\x02") + QByteArray(130, '\0');
  QFile Out(TempDir() + QStringLiteral("/id3.mpc"));
  ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
  Out.write(Tag + Src.readAll());
  Out.close();
  const TDecoded D = DecodeAll(Out.fileName());
  EXPECT_EQ(D.Error, TAudioError::aeOK);
  EXPECT_EQ(D.Length, KFrames * 4);
  EXPECT_EQ(D.Pcm.size(), KFrames * 4);
}

// Damage in the middle of a file loses the frames it hits, not the rest of the file. (Not Ogg:
// a page with a bad checksum is dropped whole, and one page here holds most of the audio.)
TEST(DecodeStream, DamagedFramesAreSkipped) {
  for (const char *Key : {"mp3", "flac", "m4a", "wv", "mpc", "wma", "aac", "mp2"}) {
    SCOPED_TRACE(Key);
    QFile Src(Fixture(QLatin1String(Key)));
    ASSERT_TRUE(Src.open(QIODevice::ReadOnly));
    QByteArray Data = Src.readAll();
    // Three quarters in: past the headers (Vorbis keeps its codebooks in the first pages).
    const qsizetype Mid = Data.size() * 3 / 4;
    for (qsizetype I = Mid; I < Mid + 300 && I < Data.size(); ++I)
      Data[I] = char((I * 37) & 0xFF);
    QFile Out(TempDir() + QStringLiteral("/damaged.") + QFileInfo(Src.fileName()).suffix());
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(Data);
    Out.close();
    const TDecoded D = DecodeAll(Out.fileName());
    ASSERT_EQ(D.Error, TAudioError::aeOK);
    EXPECT_GT(D.Pcm.size(), KFrames * 4 * 3 / 4);
    EXPECT_LE(D.Pcm.size(), D.Length + 4096 * 4);
  }
}

TEST(DecodeStream, FailuresGiveTheirCodes) {
  const QString Dir = TempDir();
  auto Write = [&](const QString &AName, const QByteArray &AData) {
    QFile F(Dir + QLatin1Char('/') + AName);
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(AData);
    return F.fileName();
  };
  // A WAVE file whose format tag names no known codec.
  QByteArray UnknownCodec = QFile(Fixture(QStringLiteral("wav"))).open(QIODevice::ReadOnly)
                                ? QByteArray() : QByteArray();
  {
    QFile F(Fixture(QStringLiteral("wav")));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    UnknownCodec = F.read(4096);
    UnknownCodec[20] = char(0x77);
    UnknownCodec[21] = char(0x77);
  }
  QByteArray Truncated;
  {
    QFile F(Fixture(QStringLiteral("flac")));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    Truncated = F.read(10);
  }
  const struct {
    QString Path;
    TAudioError Expected;
  } Cases[] = {
      {Dir + QStringLiteral("/missing.mp3"), TAudioError::aeFileOpen},
      {Dir, TAudioError::aeFileOpen},
      {Write(QStringLiteral("empty.mp3"), QByteArray()), TAudioError::aeFileForm},
      {Write(QStringLiteral("text.wav"), QByteArray(3000, 'x')), TAudioError::aeFileForm},
      {Write(QStringLiteral("zeros.mp3"), QByteArray(50000, '\0')), TAudioError::aeFileForm},
      {Write(QStringLiteral("cut.flac"), Truncated), TAudioError::aeFileForm},
      {Write(QStringLiteral("codec.wav"), UnknownCodec), TAudioError::aeCodec},
      {Write(QStringLiteral("bad.mpc"), QByteArrayLiteral("MPCK") + QByteArray(100, '\x5a')),
       TAudioError::aeFileForm},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Path.toStdString());
    TAudioError E = TAudioError::aeOK;
    EXPECT_FALSE(TDecodeStream::CreateFile(C.Path, &E));
    EXPECT_EQ(E, C.Expected);
  }
}

TEST(DecodeStream, ErrorTexts) {
  EXPECT_EQ(AudioErrorText(TAudioError::aeFileOpen), QStringLiteral("The file could not be opened."));
  EXPECT_EQ(AudioErrorText(TAudioError::aeFileForm),
            QStringLiteral("The file's format is not recognised/supported."));
  EXPECT_EQ(AudioErrorText(TAudioError::aeCodec),
            QStringLiteral("The file uses a codec that's not available/supported."));
  EXPECT_EQ(AudioErrorText(-1), QStringLiteral("Some other mystery problem!"));
  EXPECT_EQ(AudioErrorText(1), QStringLiteral("There is insufficient memory."));
  EXPECT_TRUE(AudioErrorText(TAudioError::aeStart).isEmpty());
  EXPECT_TRUE(AudioErrorText(3).isEmpty());
}

} // namespace

namespace {

// Other projects' samples, damaged ones included: each opens and decodes to its end or is
// refused, and never hangs or crashes. The files that once hung or crashed other readers are
// named with what they give here.
TEST(DecodeStream, PeerCorpusDecodesOrIsRefused) {
  SW_SKIP_WITHOUT_CORPUS();
  const QString Corpus = CorpusDir();
  const struct {
    const char *File;
    TAudioError Expected;
    qint64 Frames; // -1: not checked
  } Named[] = {
      {"taglib/infloop.mpc", TAudioError::aeFileForm, -1},
      {"taglib/segfault.mpc", TAudioError::aeFileForm, -1},
      {"taglib/segfault2.mpc", TAudioError::aeFileForm, -1},
      {"taglib/zerodiv.mpc", TAudioError::aeFileForm, -1},
      {"taglib/zerodiv.ape", TAudioError::aeFileForm, -1},
      {"taglib/longloop.ape", TAudioError::aeFileForm, -1},
      {"taglib/infloop.wv", TAudioError::aeFileForm, -1},
      {"taglib/click.mpc", TAudioError::aeOK, 2717},      // SV7
      {"taglib/sv8_header.mpc", TAudioError::aeOK, 66014}, // SV8
      {"taglib/mac-399.ape", TAudioError::aeOK, 156556},
      {"mutagen/silence-2.wma", TAudioError::aeOK, 162496},
  };
  for (const auto &N : Named) {
    SCOPED_TRACE(N.File);
    const TDecoded D = DecodeAll(Corpus + QLatin1Char('/') + QLatin1String(N.File));
    EXPECT_EQ(D.Error, N.Expected);
    if (N.Frames >= 0) {
      EXPECT_EQ(D.Length, N.Frames * 4);
      EXPECT_EQ(D.Pcm.size(), N.Frames * 4);
    }
  }
  const QStringList Exts{QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("mpc"),
                         QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("wma"),
                         QStringLiteral("flac"), QStringLiteral("ape"), QStringLiteral("m4a"),
                         QStringLiteral("m4b"), QStringLiteral("mp4"), QStringLiteral("3g2"),
                         QStringLiteral("wav"), QStringLiteral("wv"), QStringLiteral("aac")};
  int Decoded = 0;
  for (const QString &Sub : {QStringLiteral("taglib"), QStringLiteral("mutagen")}) {
    const QDir Dir(Corpus + QLatin1Char('/') + Sub);
    for (const QString &Name : Dir.entryList(QDir::Files, QDir::Name)) {
      if (!Exts.contains(QFileInfo(Name).suffix().toLower()))
        continue;
      SCOPED_TRACE(Name.toStdString());
      const TDecoded D = DecodeAll(Dir.filePath(Name));
      if (D.Error == TAudioError::aeOK) {
        ++Decoded;
        EXPECT_GT(D.Rate, 0);
        EXPECT_GT(D.Channels, 0);
        EXPECT_EQ(D.Pcm.size() % (2 * D.Channels), 0);
      }
    }
  }
  EXPECT_GT(Decoded, 100);
}

} // namespace

namespace {

QString WriteWaveFile(const QString &AName, const QByteArray &APcm, int ARate, int AChannels) {
  QByteArray H("RIFF");
  const auto U32 = [&H](quint32 V) { H.append(reinterpret_cast<const char *>(&V), 4); };
  const auto U16 = [&H](quint16 V) { H.append(reinterpret_cast<const char *>(&V), 2); };
  U32(quint32(36 + APcm.size()));
  H.append("WAVEfmt ");
  U32(16);
  U16(1);
  U16(quint16(AChannels));
  U32(quint32(ARate));
  U32(quint32(ARate * AChannels * 2));
  U16(quint16(AChannels * 2));
  U16(16);
  H.append("data");
  U32(quint32(APcm.size()));
  const QString Path = TempDir() + QLatin1Char('/') + AName;
  QFile F(Path);
  EXPECT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(H + APcm);
  return Path;
}

} // namespace

// Ogg Vorbis ends at its last granule position: every sample, for any length and quality (the
// FFmpeg decoder dropped up to a block at the end of some files, so a join took them as cut).
TEST(DecodeStream, OggVorbisGivesEverySampleOfItsLength) {
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  const struct {
    qint64 Frames;
    const char *Quality;
  } Cases[] = {{44100, "3"}, {44100, "-1"}, {12345, "6"}, {1000, "3"}, {66150, "10"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(C.Frames) + " q" + C.Quality);
    const QString Wave = WriteWaveFile(QStringLiteral("v.wav"), Ref.left(C.Frames * 4), 44100, 2);
    const QString Ogg = TempDir() + QStringLiteral("/v.ogg");
    ASSERT_TRUE(AudioTest::Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"), QLatin1String(C.Quality),
                                                QStringLiteral("-o"), Ogg, Wave}));
    const TDecoded D = DecodeAll(Ogg);
    ASSERT_EQ(D.Error, TAudioError::aeOK);
    EXPECT_EQ(D.Length, C.Frames * 4);
    EXPECT_EQ(D.Pcm.size(), C.Frames * 4);
    if (C.Frames > 10000) {
      EXPECT_EQ(BestLag(Ref.left(C.Frames * 4), D.Pcm, 2, 600), 0);
    }
  }
  // Six channels come back in WAVE order (Vorbis keeps its own).
  QByteArray Six;
  for (int F = 0; F < 20000; ++F)
    for (int Ch = 0; Ch < 6; ++Ch) {
      const qint16 V = qint16((Ch + 1) * 3000 * ((F / 4000) % 2 ? 1 : -1));
      Six.append(reinterpret_cast<const char *>(&V), 2);
    }
  const QString Wave = WriteWaveFile(QStringLiteral("six.wav"), Six, 44100, 6);
  const QString Ogg = TempDir() + QStringLiteral("/six.ogg");
  ASSERT_TRUE(AudioTest::Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("8"),
                                              QStringLiteral("-o"), Ogg, Wave}));
  const TDecoded D = DecodeAll(Ogg);
  ASSERT_EQ(D.Channels, 6);
  ASSERT_EQ(D.Pcm.size(), Six.size());
  const auto *P = reinterpret_cast<const qint16 *>(D.Pcm.constData());
  for (int Ch = 0; Ch < 6; ++Ch) {
    double Sum = 0;
    for (int F = 4500; F < 7500; ++F)
      Sum += std::abs(double(P[F * 6 + Ch]));
    EXPECT_NEAR(Sum / 3000, (Ch + 1) * 3000, 600) << "channel " << Ch;
  }
}
