/*
 * Tests TWMAWriter, which encodes PCM into WMA files. A writer is opened with OpenFile (rate,
 * channels, bitrate and path), fed with Write and finished with Close, and the tests decode the
 * file through the shared test helpers. The checks cover sample alignment after a round trip,
 * conversion of another input format, the size of a file at a high bitrate, and the formats and
 * rates that GetRates and OpenFile accept or refuse.
 */
#include "AudioTestUtil.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace AudioTest;

namespace {

QString OutPath(const QString &AName) {
  // mkpath also succeeds when the folder exists already, so every call can make it.
  QDir().mkpath(TempDir() + QStringLiteral("/wma"));
  return TempDir() + QStringLiteral("/wma/") + AName;
}

// Feeds APcm in 20000-byte pieces, with a shorter last piece; 50000 bytes go in as 20000, 20000
// and 10000. It returns false at the first Write that fails.
bool WriteAll(TWMAWriter &AWriter, const QByteArray &APcm) {
  for (qsizetype Pos = 0; Pos < APcm.size(); Pos += 20000)
    if (!AWriter.Write(APcm.constData() + Pos, std::min<qsizetype>(20000, APcm.size() - Pos)))
      return false;
  return true;
}

// A wmav2 round trip drops the stream's first frame; the writer's lead-in keeps every sample
// of the caller's audio in place.
TEST(WMAWriter, RoundTripKeepsEverySample) {
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  // The name holds a colon prefix, a space and a question mark, so the test also checks that the
  // writer treats the whole string as a plain file name.
  const QString Out = OutPath(QStringLiteral("pipe:round trip?.wma"));
  // Err starts as aeUnknown so that the aeOK check below proves OpenFile set it.
  TAudioError Err = TAudioError::aeUnknown;
  auto W = TWMAWriter::OpenFile(44100, 2, 128000, Out, &Err);
  ASSERT_TRUE(W);
  EXPECT_EQ(Err, TAudioError::aeOK);
  EXPECT_TRUE(WriteAll(*W, Ref));
  // A zero-length write succeeds and adds nothing.
  EXPECT_TRUE(W->Write(Ref.constData(), 0));
  EXPECT_TRUE(W->Close());
  // Closing a second time still returns true.
  EXPECT_TRUE(W->Close());
  EXPECT_FALSE(W->Write(Ref.constData(), 4));
  // After Close, Write fails and LastError reports aeHandle.
  EXPECT_EQ(W->LastError(), TAudioError::aeHandle);
  const TDecoded D = DecodeAll(Out);
  ASSERT_EQ(D.Error, TAudioError::aeOK);
  EXPECT_EQ(D.Length, D.Pcm.size());
  EXPECT_GE(D.Pcm.size(), KFrames * 4);
  // The decoded length may exceed the source by less than 2048 stereo frames of 4 bytes each, but
  // it may not be shorter.
  EXPECT_LT(D.Pcm.size(), (KFrames + 2048) * 4);
  // A best lag of 0 means the decoded audio lines up with the reference, with no shift.
  EXPECT_EQ(BestLag(Ref, D.Pcm, 2), 0);
}

// Sources in another format than the writer's are converted: a 22050 Hz mono source written
// into a 44100 Hz stereo file lasts as long as it did.
TEST(WMAWriter, OtherInputFormatIsConverted) {
  const QByteArray Mono = WavePcm(Fixture(QStringLiteral("mono")));
  ASSERT_EQ(Mono.size(), KFrames); // 1.5 s at 22050 Hz, one channel
  const QString Out = OutPath(QStringLiteral("converted.wma"));
  auto W = TWMAWriter::OpenFile(44100, 2, 128000, Out);
  ASSERT_TRUE(W);
  // The input format is set after OpenFile and before the first Write.
  EXPECT_TRUE(W->SetInputFormat(22050, 1));
  EXPECT_TRUE(WriteAll(*W, Mono));
  EXPECT_TRUE(W->Close());
  const TDecoded D = DecodeAll(Out);
  EXPECT_EQ(D.Rate, 44100);
  EXPECT_EQ(D.Channels, 2);
  // Together with the next line, this keeps the frame count between KFrames − 64 and KFrames +
  // 2112.
  EXPECT_NEAR(double(D.Pcm.size()) / 4.0, double(KFrames), 2048 + 64);
  EXPECT_GE(double(D.Pcm.size()) / 4.0, double(KFrames) - 64);
}

TEST(WMAWriter, HighBitrateStaysNearNominal) {
  QByteArray Pcm;
  // Eight copies make the file long enough for the container overhead to matter little in the
  // bitrate.
  for (int I = 0; I < 8; ++I)
    Pcm += WavePcm(Fixture(QStringLiteral("wav")));
  const QString Out = OutPath(QStringLiteral("192.wma"));
  auto W = TWMAWriter::OpenFile(44100, 2, 192000, Out);
  ASSERT_TRUE(W);
  EXPECT_TRUE(WriteAll(*W, Pcm));
  EXPECT_TRUE(W->Close());
  // 176400 bytes per second is 44100 Hz × 2 channels × 2 bytes.
  const double Seconds = double(Pcm.size()) / 176400.0;
  // Bits in the file divided by seconds and by 1000 give kbit/s. For 192000 the result must fall
  // between 180 and 210.
  const double Kbps = double(QFileInfo(Out).size()) * 8.0 / Seconds / 1000.0;
  EXPECT_GT(Kbps, 180.0);
  EXPECT_LT(Kbps, 210.0);
}

TEST(WMAWriter, RatesAreWhatTheEncoderAccepts) {
  const QList<int> Stereo = TWMAWriter::GetRates(44100, 2);
  ASSERT_FALSE(Stereo.isEmpty());
  EXPECT_TRUE(Stereo.contains(128000));
  EXPECT_TRUE(Stereo.contains(192000));
  // Reverse iterators read the list from its end, so this passes only when the rates run from
  // highest to lowest.
  EXPECT_TRUE(std::is_sorted(Stereo.rbegin(), Stereo.rend()));
  for (int R : Stereo) {
    EXPECT_GE(R, 24000);
    EXPECT_TRUE(TWMAWriter::OpenFile(44100, 2, R, OutPath(QStringLiteral("r.wma"))));
  }
  EXPECT_FALSE(TWMAWriter::GetRates(48000, 1).isEmpty());
  EXPECT_TRUE(TWMAWriter::GetRates(44100, 6).isEmpty());
  EXPECT_TRUE(TWMAWriter::GetRates(44100, 8).isEmpty());
  EXPECT_TRUE(TWMAWriter::GetRates(96000, 2).isEmpty());
  EXPECT_TRUE(TWMAWriter::GetRates(44100, 2, 0x10000).isEmpty()); // no VBR

  const struct {
    int Rate, Channels, Bitrate;
  } Refused[] = {{44100, 6, 128000}, {96000, 2, 128000}, {44100, 2, 16000}};
  for (const auto &C : Refused) {
    TAudioError Err = TAudioError::aeOK;
    EXPECT_FALSE(TWMAWriter::OpenFile(C.Rate, C.Channels, C.Bitrate, OutPath(QStringLiteral("x.wma")), &Err));
    EXPECT_EQ(Err, TAudioError::aeFormat);
  }
  TAudioError Err = TAudioError::aeOK;
  // A path in a folder that does not exist fails with aeCreate rather than aeFormat.
  EXPECT_FALSE(TWMAWriter::OpenFile(44100, 2, 128000, TempDir() + QStringLiteral("/no/dir/x.wma"), &Err));
  EXPECT_EQ(Err, TAudioError::aeCreate);
  // A quality value picks one of the constant rates.
  EXPECT_TRUE(TWMAWriter::OpenFile(44100, 2, 90, OutPath(QStringLiteral("q.wma")), &Err));
}

} // namespace
