/*
 * Tests the encoder side of the audio library. A TDecodeStream is made for a fixture and a
 * TAudioEncoder is started on it, as a WAVE writer, an AAC writer or an external command fed on
 * stdin. Pump then pulls blocks from the stream, and the stream hands each block on to the
 * attached encoder. Stop ends the encoder and gives back a status: 0 for success and a process's
 * exit code, or -1 when it was killed. The results are decoded again and checked against the
 * reference with DecodeAll, WavePcm and BestLag. SetPaused, SetChannel and Write let one encoder
 * outlive and join several streams.
 */
#include "AudioTestUtil.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QElapsedTimer>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace AudioTest;

namespace {

// mkpath also makes missing parents and succeeds when the folder already exists; its result is not
// checked.
QString MakeDir(const QString &AName) {
  const QString Path = TempDir() + QLatin1Char('/') + AName;
  QDir().mkpath(Path);
  return Path;
}

// Pulls every block of AStream as the join does; false when the encoder was found not running.
bool Pump(TDecodeStream &AStream, qint64 ABlock = 20000) {
  // The encoder state is checked after every block, so a refused or dead encoder shows up on the
  // first block rather than at the end.
  QByteArray Buf(ABlock, '\0');
  while (AStream.IsActive()) {
    if (AStream.GetData(Buf.data(), ABlock) < 0)
      return false;
    if (AStream.EncoderState() != TEncodeState::esRunning)
      return false;
  }
  return true;
}

// One external encoder: a command line in Windows form that the translator must turn into a local
// program, and how its output is judged.
struct TCommandCase {
  const char *Name;
  const char *Windows; // as the encoder settings write it: %1 the encoder folder, %2 the output
  const char *Ext;
  // True compares bytes with the reference; false checks only that the decoded audio is aligned
  // with it.
  bool Lossless;
};

// Each line reads the audio from stdin through the lone "-". The two lines with doubled spaces
// check that empty fields between arguments are dropped.
const TCommandCase KCommandCases[] = {
    {"lame", "%1/lame.exe -h -b 128 - \"%2\"", ".mp3", false},
    {"flac", "%1/flac.exe -5 -f -o \"%2\" -", ".flac", true},
    {"oggenc", "%1/oggenc2.exe -q 4 -o \"%2\" -", ".ogg", false},
    {"mpcenc", "%1/mpcenc.exe --standard -  \"%2\"", ".mpc", false},
    {"wavpack", "%1/wavpack.exe -i -h -  \"%2\"", ".wv", true},
};

class CommandEncoder : public ::testing::TestWithParam<TCommandCase> {};

// The encoder folder path has spaces and is unquoted, as the Windows command lines write it;
// the output path has every character a shell would act on. The result must decode back to
// exactly the source, and nothing but the encoder may run.
TEST_P(CommandEncoder, StdinEncodingDecodesBackExactly) {
  const TCommandCase &C = GetParam();
  // The encoder folder has a space in it and sits unquoted in the command, so the translator must
  // not split the line there.
  const QString Encoders = MakeDir(QStringLiteral("enc folder"));
  const QString OutDir =
      MakeDir(QStringLiteral("out ♫ Ünï 'q' \"dq\" $HOME ; touch pwned1 & `touch pwned2` $(touch pwned3)"));
  const QString Out = OutDir + QStringLiteral("/file:result; rm -rf x $PATH 'a' \"b\"") +
                      QLatin1String(C.Ext);
  // The multi-argument arg replaces %1 and %2 in one pass, so the '%' and '$' in the paths are
  // never read as further placeholders.
  const QString Line = QString::fromLatin1(C.Windows).arg(Encoders, Out);
  const QString OldCwd = QDir::currentPath();
  QDir::setCurrent(TempDir());

  // The output path is passed separately; the test then requires it to come through as one whole
  // argument, quotes and spaces included.
  const TTranslatedCommand Cmd = TCommandLineTranslator::Translate(Line, Encoders, {Out});
  ASSERT_TRUE(Cmd.Found()) << Line.toStdString();
  EXPECT_EQ(Cmd.Name, QLatin1String(C.Name));
  EXPECT_TRUE(Cmd.Arguments.contains(Out));
  auto Source = TDecodeStream::CreateFile(Fixture(QStringLiteral("wav")));
  ASSERT_TRUE(Source);
  // Starts at aeUnknown, so the later check for aeOK proves StartCommand wrote the code.
  TAudioError Err = TAudioError::aeUnknown;
  TAudioEncoder::TOptions Opt;
  Opt.LogFile = TempDir() + QStringLiteral("/encoder.log");
  auto Enc = TAudioEncoder::StartCommand(*Source, Cmd, Opt, &Err);
  ASSERT_TRUE(Enc);
  EXPECT_EQ(Err, TAudioError::aeOK);
  EXPECT_TRUE(Pump(*Source));
  // 0 means the encoder exited with code 0 after stdin closed.
  EXPECT_EQ(Enc->Stop(), 0);
  EXPECT_FALSE(Enc->ProcessDied());
  QDir::setCurrent(OldCwd);

  for (const char *P : {"pwned1", "pwned2", "pwned3"})
    EXPECT_FALSE(QFile::exists(TempDir() + QLatin1Char('/') + QLatin1String(P))) << P;
  ASSERT_TRUE(QFile::exists(Out));
  const TDecoded D = DecodeAll(Out);
  EXPECT_EQ(D.Error, TAudioError::aeOK);
  // Even the lossy encoders must decode to exactly 66150 frames, since these formats record delay
  // and padding.
  EXPECT_EQ(D.Length, KFrames * 4);
  EXPECT_EQ(D.Pcm.size(), KFrames * 4);
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  if (C.Lossless) {
    EXPECT_TRUE(D.Pcm == Ref);
  } else {
    EXPECT_EQ(BestLag(Ref, D.Pcm, 2), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, CommandEncoder, ::testing::ValuesIn(KCommandCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(WaveWriter, JoinsStreamsWithSilenceExactly) {
  // Two streams are joined into one file: the first starts the encoder, and the second is attached
  // with SetChannel and unpaused.
  const QString Out = MakeDir(QStringLiteral("wave")) + QStringLiteral("/joined.wav");
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  // 176000 bytes is 44000 stereo 16-bit frames, just under one second.
  const QByteArray Silence(176000, '\0');
  std::unique_ptr<TAudioEncoder> Enc;
  for (const char *Key : {"wav", "flac"}) {
    auto S = TDecodeStream::CreateFile(Fixture(QLatin1String(Key)));
    ASSERT_TRUE(S);
    if (!Enc) {
      Enc = TAudioEncoder::StartWave(*S, Out);
      ASSERT_TRUE(Enc);
    } else {
      EXPECT_TRUE(Enc->SetChannel(*S));
      Enc->SetPaused(false);
    }
    EXPECT_EQ(S->EncoderState(), TEncodeState::esRunning);
    EXPECT_TRUE(Pump(*S, 20000));
    // Pausing before the stream is freed keeps the encoder alive between streams, and the silence
    // is written directly while no stream feeds it.
    Enc->SetPaused(true);
    S.reset(); // freeing the stream leaves the encoder running
    EXPECT_EQ(Enc->State(), TEncodeState::esPaused);
    if (QLatin1String(Key) == QLatin1String("wav")) {
      EXPECT_TRUE(Enc->Write(Silence.constData(), Silence.size()));
    }
  }
  EXPECT_EQ(Enc->Stop(), 0);
  EXPECT_EQ(Enc->State(), TEncodeState::esStopped);

  QFile F(Out);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  const QByteArray All = F.readAll();
  const QByteArray Expected = Ref + Silence + Ref;
  // RIFF, a JUNK chunk that keeps room for RF64's ds64, fmt, data.
  ASSERT_EQ(All.size(), 80 + Expected.size());
  // Header layout: RIFF at 0 (12 bytes); JUNK at 12 (8 plus 28, the size of a ds64 body: 8+8+8+4);
  // fmt at 48 (8+16); data at 72 (8). That is 80 bytes, and the RIFF size is the file size minus
  // 8, so 72 plus the data.
  const char *H = All.constData();
  EXPECT_EQ(All.left(4), QByteArrayLiteral("RIFF"));
  EXPECT_EQ(qFromLittleEndian<quint32>(H + 4), quint32(72 + Expected.size()));
  EXPECT_EQ(All.mid(8, 8), QByteArrayLiteral("WAVEJUNK"));
  EXPECT_EQ(qFromLittleEndian<quint32>(H + 16), 28u);
  EXPECT_EQ(All.mid(48, 4), QByteArrayLiteral("fmt "));
  // Moving H by 36 lines the fields up as in a plain 44-byte header: H+16 is the fmt size at 52,
  // H+40 is the data size at 76.
  H += 36;
  EXPECT_EQ(qFromLittleEndian<quint32>(H + 16), 16u);
  EXPECT_EQ(qFromLittleEndian<quint16>(H + 20), 1u);
  EXPECT_EQ(qFromLittleEndian<quint16>(H + 22), 2u);
  EXPECT_EQ(qFromLittleEndian<quint32>(H + 24), 44100u);
  // Byte rate is 44100 × 2 channels × 2 bytes = 176400, and block align is 4.
  EXPECT_EQ(qFromLittleEndian<quint32>(H + 28), 176400u);
  EXPECT_EQ(qFromLittleEndian<quint16>(H + 32), 4u);
  EXPECT_EQ(qFromLittleEndian<quint16>(H + 34), 16u);
  EXPECT_EQ(All.mid(72, 4), QByteArrayLiteral("data"));
  EXPECT_EQ(qFromLittleEndian<quint32>(H + 40), quint32(Expected.size()));
  EXPECT_TRUE(All.mid(80) == Expected);
}

// Data past what 32-bit RIFF sizes hold makes the file RF64; the limit is lowered here so that
// no 4 GiB file is needed. ffprobe must read every sample of both kinds.
TEST(WaveWriter, DataPastTheRIFFLimitIsWrittenAsRF64) {
  const QString Dir = MakeDir(QStringLiteral("rf64"));
  // One second: 44100 frames of 4 bytes. The fill value only has to be constant.
  const QByteArray Block(4 * 44100, '\x21'); // one second
  const struct {
    const char *Name;
    quint64 Limit;
    const char *Magic;
  } Cases[] = {{"plain.wav", 0xFFFFFFFFu, "RIFF"}, {"big.wav", 3 * 44100 * 4, "RF64"}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Out = Dir + QLatin1Char('/') + QLatin1String(C.Name);
    auto Enc = TAudioEncoder::StartWave(44100, 2, Out, nullptr, C.Limit);
    ASSERT_TRUE(Enc);
    for (int I = 0; I < 5; ++I)
      ASSERT_TRUE(Enc->Write(Block.constData(), Block.size()));
    ASSERT_EQ(Enc->Stop(), 0);
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray All = F.readAll();
    const char *H = All.constData();
    const qint64 Data = 5 * Block.size();
    EXPECT_EQ(All.left(4), QByteArray(C.Magic));
    if (QByteArray(C.Magic) == "RF64") {
      // In RF64 the 32-bit RIFF and data sizes hold 0xFFFFFFFF, and the real values sit in ds64:
      // file size minus 8, data size and a sample count of 5 × 44100.
      EXPECT_EQ(qFromLittleEndian<quint32>(H + 4), 0xFFFFFFFFu);
      EXPECT_EQ(All.mid(12, 4), QByteArrayLiteral("ds64"));
      EXPECT_EQ(qFromLittleEndian<quint64>(H + 20), quint64(72 + Data));
      EXPECT_EQ(qFromLittleEndian<quint64>(H + 28), quint64(Data));
      EXPECT_EQ(qFromLittleEndian<quint64>(H + 36), quint64(5 * 44100));
      EXPECT_EQ(qFromLittleEndian<quint32>(H + 76), 0xFFFFFFFFu);
    }
    QProcess Probe;
    Probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                                            QStringLiteral("-show_entries"), QStringLiteral("stream=duration_ts,codec_name"),
                                            QStringLiteral("-of"), QStringLiteral("default=nw=1"), Out});
    ASSERT_TRUE(Probe.waitForFinished(30000));
    const QString Seen = QString::fromUtf8(Probe.readAllStandardOutput());
    EXPECT_TRUE(Seen.contains(QStringLiteral("codec_name=pcm_s16le"))) << Seen.toStdString();
    // 220500 is 5 s at 44100 Hz, so every sample written must be seen in both files.
    EXPECT_TRUE(Seen.contains(QStringLiteral("duration_ts=220500"))) << Seen.toStdString();
  }
}

TEST(WaveWriter, UnwritablePathFails) {
  TAudioError Err = TAudioError::aeOK;
  // The missing parent folder makes creation fail; no folder is made for it.
  EXPECT_FALSE(TAudioEncoder::StartWave(44100, 2, TempDir() + QStringLiteral("/no/such/dir/x.wav"), &Err));
  EXPECT_EQ(Err, TAudioError::aeCreate);
}

// Pausing stops the stream's data reaching the encoder within one block; explicit writes still
// go through; resuming continues with the next block.
TEST(AudioEncoder, PauseSkipsStreamDataButTakesWrites) {
  const QString Out = MakeDir(QStringLiteral("pause")) + QStringLiteral("/p.wav");
  auto S = TDecodeStream::CreateFile(Fixture(QStringLiteral("wav")));
  ASSERT_TRUE(S);
  auto Enc = TAudioEncoder::StartWave(*S, Out);
  ASSERT_TRUE(Enc);
  QByteArray Buf(20000, '\0');
  // 20000 bytes is 5000 frames. This first block reaches the encoder.
  ASSERT_EQ(S->GetData(Buf.data(), 20000), 20000);
  Enc->SetPaused(true);
  EXPECT_EQ(S->EncoderState(), TEncodeState::esPaused);
  // While paused the stream still returns its data to the caller but does not pass it on, so bytes
  // 20000 to 40000 are missing from the output.
  ASSERT_EQ(S->GetData(Buf.data(), 20000), 20000); // not passed on
  const QByteArray Marker(4000, '\x11');
  EXPECT_TRUE(Enc->Write(Marker.constData(), Marker.size()));
  Enc->SetPaused(false);
  EXPECT_TRUE(Pump(*S));
  EXPECT_EQ(Enc->Stop(), 0);
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  // Expected: the first block, then the 4000-byte marker written during the pause, then the
  // reference from byte 40000 on.
  EXPECT_TRUE(WavePcm(Out) == Ref.left(20000) + Marker + Ref.mid(40000));
}

// The encoder takes the first stream's format; a stream with another rate or channel count is
// refused and finds no encoder running, while a matching stream after it is accepted.
TEST(AudioEncoder, MoveToOtherFormatRefused) {
  const QString Out = MakeDir(QStringLiteral("move")) + QStringLiteral("/m.wav");
  auto First = TDecodeStream::CreateFile(Fixture(QStringLiteral("wav")));
  auto Enc = TAudioEncoder::StartWave(*First, Out);
  ASSERT_TRUE(Enc);
  EXPECT_TRUE(Pump(*First));
  First.reset();
  // "wav48" differs in rate and "mono" in both rate and channel count; each refused stream is left
  // stopped, so Pump fails on its first block.
  for (const char *Key : {"wav48", "mono"}) {
    auto Other = TDecodeStream::CreateFile(Fixture(QLatin1String(Key)));
    ASSERT_TRUE(Other);
    EXPECT_FALSE(Enc->SetChannel(*Other)) << Key;
    EXPECT_EQ(Other->EncoderState(), TEncodeState::esStopped);
    EXPECT_FALSE(Pump(*Other));
  }
  // The mp3 fixture decodes to exactly 66150 stereo frames at 44100 Hz, so it matches and doubles
  // the output to two full references.
  auto Again = TDecodeStream::CreateFile(Fixture(QStringLiteral("mp3")));
  EXPECT_TRUE(Enc->SetChannel(*Again));
  EXPECT_TRUE(Pump(*Again));
  EXPECT_EQ(Enc->Stop(), 0);
  EXPECT_EQ(WavePcm(Out).size(), 2 * KFrames * 4);
}

TEST(AudioEncoder, KilledProcessIsReported) {
  auto S = TDecodeStream::CreateFile(Fixture(QStringLiteral("wav")));
  const QString Out = MakeDir(QStringLiteral("kill")) + QStringLiteral("/k.mp3");
  auto Enc = TAudioEncoder::StartCommand(
      *S, TCommandLineTranslator::Translate(QStringLiteral("lame -h - \"%1\"").arg(Out), QString()));
  ASSERT_TRUE(Enc);
  QByteArray Buf(20000, '\0');
  ASSERT_GT(S->GetData(Buf.data(), 20000), 0);
  EXPECT_EQ(S->EncoderState(), TEncodeState::esRunning);
  // Kill ends the process without going through Stop; the stopped state is seen only when later
  // data fails to get through.
  Enc->Kill();
  // Later data finds the pipe closed (no SIGPIPE for us) and the encoder stopped.
  bool Stopped = false;
  // Feeds the stream while it has data and direct writes after that, up to 500 rounds, until the
  // state turns stopped.
  for (int I = 0; I < 500 && !Stopped; ++I) {
    if (S->IsActive())
      S->GetData(Buf.data(), 20000);
    else
      Enc->Write(Buf.constData(), Buf.size());
    Stopped = S->EncoderState() == TEncodeState::esStopped;
  }
  EXPECT_TRUE(Stopped);
  EXPECT_TRUE(Enc->ProcessDied());
  EXPECT_FALSE(Enc->Write(Buf.constData(), 4));
  // -1 is the status of a killed process.
  EXPECT_EQ(Enc->Stop(), -1);
}

// Cancel: a worker blocked on a full pipe (the encoder reads nothing) is released when
// another thread kills the encoder.
TEST(AudioEncoder, KillReleasesAWriterBlockedOnAFullPipe) {
  auto Enc = TAudioEncoder::StartCommand(
      44100, 2, TCommandLineTranslator::Translate(QStringLiteral("sleep 60"), QString()), {});
  ASSERT_TRUE(Enc);
  std::atomic<int> Result{-1};
  QElapsedTimer Timer;
  Timer.start();
  std::thread Worker([&] {
    // 16 writes of 1 MiB is far more than a pipe holds, so the worker blocks instead of finishing.
    const QByteArray Block(1 << 20, '\0');
    bool Ok = true;
    for (int I = 0; I < 16 && Ok; ++I)
      Ok = Enc->Write(Block.constData(), Block.size());
    Result = Ok ? 1 : 0;
  });
  // After 300 ms the worker must still be blocked; the test then relies on Kill from this thread
  // to release it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Result.load(), -1); // still blocked
  Enc->Kill();
  Worker.join();
  EXPECT_EQ(Result.load(), 0);
  // Well under sleep's 60 s, so the worker was released by Kill and did not wait for the process
  // to end.
  EXPECT_LT(Timer.elapsed(), 10000);
  EXPECT_TRUE(Enc->ProcessDied());
  EXPECT_EQ(Enc->Stop(), -1);
}

TEST(AudioEncoder, LogGetsTheEncoderOutputAndABadLogPathIsHarmless) {
  const QString Log = MakeDir(QStringLiteral("log")) + QStringLiteral("/enc.log");
  TAudioEncoder::TOptions Opt;
  Opt.LogFile = Log;
  // No WAVE header is sent, and ls reads nothing from stdin anyway.
  Opt.WaveHeader = false;
  // ls writes the listed file to stdout and the missing one to stderr.
  const QString Dir = MakeDir(QStringLiteral("log"));
  auto Lister = TAudioEncoder::StartCommand(
      44100, 2,
      TCommandLineTranslator::Translate(QStringLiteral("ls \"%1\" \"%2/missing\"").arg(Log, Dir), QString()),
      Opt);
  ASSERT_TRUE(Lister);
  // 2 is ls's exit status when a listed file cannot be reached, so Stop gives back the process's
  // own exit code.
  EXPECT_EQ(Lister->Stop(), 2);
  QFile F(Log);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  const QByteArray Text = F.readAll();
  // Both stdout (the listed path) and stderr (the complaint about "missing") must end up in the
  // log.
  EXPECT_TRUE(Text.contains(QByteArray(QFile::encodeName(Log) + '\n')));
  EXPECT_TRUE(Text.contains("missing"));
  // A log in a folder that does not exist must neither stop the encoder from starting nor make its
  // writes fail.
  Opt.LogFile = TempDir() + QStringLiteral("/no/such/dir/enc.log");
  auto Cat = TAudioEncoder::StartCommand(
      44100, 2, TCommandLineTranslator::Translate(QStringLiteral("cat"), QString()), Opt);
  ASSERT_TRUE(Cat);
  EXPECT_TRUE(Cat->Write("abcd", 4));
  EXPECT_EQ(Cat->Stop(), 0);
}

TEST(AudioEncoder, ProcessThatQuitsEarlyOrIsMissing) {
  auto Quits = TAudioEncoder::StartCommand(
      44100, 2, TCommandLineTranslator::Translate(QStringLiteral("false"), QString()), {});
  ASSERT_TRUE(Quits);
  const QByteArray Block(1 << 20, '\0');
  bool Failed = false;
  for (int I = 0; I < 50 && !Failed; ++I)
    Failed = !Quits->Write(Block.constData(), Block.size());
  EXPECT_TRUE(Failed);
  EXPECT_TRUE(Quits->ProcessDied());
  EXPECT_EQ(Quits->State(), TEncodeState::esStopped);
  EXPECT_EQ(Quits->Stop(), 1);

  TAudioError Err = TAudioError::aeOK;
  const TTranslatedCommand Missing =
      TCommandLineTranslator::Translate(QStringLiteral("C:\\Enc\\nosuchencoder.exe -"), QString());
  EXPECT_FALSE(Missing.Found());
  EXPECT_FALSE(TAudioEncoder::StartCommand(44100, 2, Missing, {}, &Err));
  EXPECT_EQ(Err, TAudioError::aeStart);
}

TEST(AACWriter, ContainerAndADTSDecodeBack) {
  const QByteArray Ref = WavePcm(Fixture(QStringLiteral("wav")));
  for (const char *Ext : {".m4a", ".mp4", ".aac"}) {
    SCOPED_TRACE(Ext);
    // A colon would otherwise be read as a protocol name.
    const QString Out = MakeDir(QStringLiteral("aac")) + QStringLiteral("/http:out ?#%") + QLatin1String(Ext);
    auto S = TDecodeStream::CreateFile(Fixture(QStringLiteral("wav")));
    auto Enc = TAudioEncoder::StartAAC(*S, Out, 128000);
    ASSERT_TRUE(Enc);
    EXPECT_TRUE(Pump(*S, 20000));
    EXPECT_EQ(Enc->Stop(), 0);
    const TDecoded D = DecodeAll(Out);
    ASSERT_EQ(D.Error, TAudioError::aeOK);
    EXPECT_EQ(D.Length, D.Pcm.size());
    if (QLatin1String(Ext) == QLatin1String(".aac")) {
      // ADTS cannot say where the last frame's padding starts.
      EXPECT_GE(D.Pcm.size(), KFrames * 4);
      // The padding of the last frame is at most one AAC frame of 1024 frames, so the length lies
      // between 66150 and 67174 frames.
      EXPECT_LT(D.Pcm.size(), (KFrames + 1024) * 4);
    } else {
      EXPECT_EQ(D.Pcm.size(), KFrames * 4);
    }
    EXPECT_EQ(BestLag(Ref, D.Pcm, 2), 0);
  }
}

} // namespace
