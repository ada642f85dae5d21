// Joins of sources of another sample rate or channel count, converted on request.
#include "AudioFixtures.h"
#include "JoinRun.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

class ConvertJoin : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Home.isValid() && Work.isValid() && Temp.isValid());
    ASSERT_TRUE(WriteWave(Work.filePath(S("a.wav")), 1.0, 44100, 2));
    ASSERT_TRUE(WriteWave(Work.filePath(S("m48.wav")), 0.5, 48000, 1));
  }

  int Join(const QStringList &AArgs, QString *AErr) {
    const JoinRun::TRun R = JoinRun::Join(Home.path(), Work.path(), Temp.path(), AArgs);
    *AErr = R.Err;
    return R.Exit;
  }

  QTemporaryDir Home, Work, Temp;
};

TEST_F(ConvertJoin, AMonoSourceAt48kHzIsConvertedWithItsLengthAndPitch) {
  QString Err;
  ASSERT_EQ(
      Join({S("--convert"), S("-o"), S("all.wav"), S("a.wav"), S("m48.wav"), S("a.wav"), S("--"), S("a.wav")}, &Err), 0)
      << Err.toStdString();
  // The same path twice is one source: a, then m48; but a third entry needs another name.
  const TDecoded D = Decode(Work.filePath(S("all.wav")), true);
  ASSERT_EQ(D.Rate, 44100);
  ASSERT_EQ(D.Channels, 2);
  const qint64 Frames = D.Length / 4;
  EXPECT_NEAR(double(Frames) / 44100, 1.5, 0.010);

  const auto *Pcm = reinterpret_cast<const qint16 *>(D.Data.constData());
  int Peak = 0;
  for (qint64 I = 0; I < Frames * 2; ++I)
    Peak = std::max(Peak, std::abs(int(Pcm[I])));
  // Mono goes to both sides at its own level: no clipping, no 3 dB loss.
  EXPECT_NEAR(Peak, 8000, 200);
  // The tone keeps its pitch: 440 Hz, counted by zero crossings of the left channel inside
  // the converted stretch.
  const qint64 From = qint64(1.05 * 44100), To = qint64(1.45 * 44100);
  int Crossings = 0;
  double LeftPeak = 0, RightPeak = 0;
  for (qint64 F = From + 1; F < To; ++F) {
    if ((Pcm[F * 2] < 0) != (Pcm[(F - 1) * 2] < 0))
      ++Crossings;
    LeftPeak = std::max(LeftPeak, double(std::abs(Pcm[F * 2])));
    RightPeak = std::max(RightPeak, double(std::abs(Pcm[F * 2 + 1])));
  }
  EXPECT_NEAR(Crossings / (2 * 0.4), 440.0, 440.0 * 0.01);
  EXPECT_NEAR(LeftPeak, 8000, 200);
  EXPECT_NEAR(RightPeak, 8000, 200);
}

TEST_F(ConvertJoin, WithoutTheOptionTheSourceIsNamedBeforeAndLeftOut) {
  QString Err;
  EXPECT_EQ(Join({S("-o"), S("all.wav"), S("a.wav"), S("m48.wav")}, &Err), 1);
  EXPECT_TRUE(Err.contains(S("will be left out (--convert converts it): ") + Work.filePath(S("m48.wav")) +
                           S(": 48000 Hz, 1 channel(s); the result has 44100 Hz, 2 channel(s)")))
      << Err.toStdString();
  EXPECT_TRUE(Err.contains(Work.filePath(S("m48.wav")) + S(": left out: another sample rate"))) << Err.toStdString();
  EXPECT_EQ(Decode(Work.filePath(S("all.wav"))).Length, qint64(176400));

  // Stored in the settings, the option needs no switch.
  EXPECT_EQ(Join({S("--set"), S("ConvertSources=1"), S("-o"), S("on.wav"), S("a.wav"), S("m48.wav")}, &Err), 0)
      << Err.toStdString();
}

} // namespace
