#include "AudioTestUtil.h"
#include "QtPrinters.h"

#include <QFile>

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
