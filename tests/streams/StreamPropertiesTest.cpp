/*
 * Builds Musepack, Monkey's Audio, WavPack and ADTS/ADIF AAC streams byte by byte in memory, loads
 * each into its file class through Load and checks the properties the class reports. Each
 * container has helpers that assemble its headers, blocks or packets. The tests cover version and
 * profile tables, lengths and bitrates, input that must make Exists false, and a leading ID3v2 tag
 * skipped by passing its size as the offset. The last test checks that each class's static Probe
 * accepts only its own first bytes.
 */
#include "ContainerTestSupport.h"
#include "PMKAACFileUnit.h"
#include "PMKAudioFileMPCFileUnit.h"
#include "PMKAudioFileMonkeyFileUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKAudioFileWavePackUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using ContainerTest::U16LE;
using ContainerTest::U32LE;

// Loads ABytes into a new file class as the audio file object does: the stream positioned at
// AOffset, the size of a leading ID3v2 tag.
template <typename T> std::unique_ptr<T> Load(const QByteArray &ABytes, qint64 AOffset = 0) {
  // The array is copied because QBuffer needs a mutable QByteArray. The buffer and the copy are
  // destroyed on return, so a test only sees what LoadFromStream read while they lived.
  auto F = std::make_unique<T>();
  QByteArray Bytes = ABytes;
  QBuffer B(&Bytes);
  B.open(QIODevice::ReadOnly);
  // Seeking before the load and passing AOffset as well matches how the audio file object starts a
  // class behind an ID3v2 tag of that size.
  B.seek(AOffset);
  F->LoadFromStream(B, QString(), AOffset);
  return F;
}

QByteArray Bytes(std::initializer_list<int> AValues) {
  QByteArray B;
  // Each int is cut to its low byte, so 0x85 becomes one byte and is not sign-checked.
  for (int V : AValues)
    B.append(char(V));
  return B;
}

// ------------------------------------------------------------------ Musepack

QByteArray SV7Header(quint32 ADword0, quint32 AFrames, quint8 AByte10, quint8 AByte11, quint8 AEncoder) {
  // The result is always 32 bytes: dword0, the frame count, then 24 zeros with bytes 10, 11 and 27
  // set. The cases below pair byte 10 with a rate and profile and byte 11 with the channels, for
  // example 0x40 for two and 0x00 for one.
  QByteArray H = U32LE(ADword0) + U32LE(AFrames) + QByteArray(24, '\0');
  H[10] = char(AByte10);
  H[11] = char(AByte11);
  H[27] = char(AEncoder);
  return H;
}

// A packet of stream version 8: key, size (counting itself) and body.
QByteArray Packet(const char *AKey, const QByteArray &ABody) {
  // Size counts the two key bytes, one size byte and the body. At 0x80 or more the size needs two
  // bytes, so one is added and the value is split into 7-bit groups, with 0x80 marking the first.
  // Example: a 997-byte body gives Size 1000, then 1001, which is written as 0x87 and 0x69 for a
  // packet of 1001 bytes.
  const int Size = 2 + 1 + ABody.size();
  if (Size < 0x80)
    return QByteArray(AKey, 2) + char(Size) + ABody;
  return QByteArray(AKey, 2) + char(0x80 | ((Size + 1) >> 7)) + char((Size + 1) & 0x7F) + ABody;
}

QByteArray StreamHeader(quint8 ASamples, quint8 AByte1, quint8 AByte2) {
  // ASamples is written as a one-byte number, so it must stay below 0x80. The test with 88200
  // samples writes a three-byte count by hand.
  return Packet("SH", QByteArray(4, '\0') + char(8) + char(ASamples) + char(0) + char(AByte1) + char(AByte2));
}

} // namespace

TEST(Musepack, StreamVersion7Headers) {
  struct Case {
    const char *Name;
    QByteArray Header;
    const char *Version, *Profile, *Encoder;
    quint32 Rate, Duration;
    quint8 Channels;
  };
  const Case Cases[] = {
      {"SV7 standard", SV7Header(0x072B504D, 1000, 0xA0, 0x40, 120), "MPC/MusePack SV7", "Standard", "1.2 Release", 44100, 26,
       2},
      {"SV7.1 mono", SV7Header(0x172B504D, 1000, 0xA0, 0x00, 116), "MPC/MusePack SV71", "Standard", "1.16 Beta", 44100, 26,
       1},
      {"48 kHz extreme", SV7Header(0x072B504D, 1000, 0xB1, 0x40, 115), "MPC/MusePack SV7", "Xtreme", "1.15 --Alpha--", 48000,
       24, 2},
      {"quality 10, no encoder", SV7Header(0x072B504D, 0, 0xF3, 0x40, 0), "MPC/MusePack SV7", "--quality 10", "", 32000, 0, 2},
      {"telephone", SV7Header(0x072B504D, 10, 0x70, 0x40, 0), "MPC/MusePack SV7", "Telephone", "", 44100, 0, 2},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // 32 header bytes plus 100 filler bytes make the 132 that FileSize must report.
    const auto F = Load<TPMKAudioFileMPCFile>(C.Header + QByteArray(100, '\x11'));
    ASSERT_TRUE(F->Exists());
    EXPECT_FALSE(F->IsSV8());
    EXPECT_EQ(F->Version(), QLatin1String(C.Version));
    EXPECT_EQ(F->ProfileName(), QLatin1String(C.Profile));
    EXPECT_EQ(F->Encoder(), QLatin1String(C.Encoder));
    EXPECT_EQ(F->SampleRate(), C.Rate);
    // Duration is frames times 1152 over the rate, rounded down. Example: 1000 frames at 44100
    // give 26.1, so 26, and at 48000 give 24.
    EXPECT_EQ(F->Duration(), C.Duration);
    EXPECT_EQ(F->Channels(), C.Channels);
    EXPECT_EQ(F->FileSize(), 132u);
    // No RecalcualteBitrate call has run yet, so the bitrate is still 0.
    EXPECT_EQ(F->Bitrate(), 0u);
  }
}

TEST(Musepack, OlderVersionsAndFailures) {
  // Versions 4 to 6 are known by bits of byte 1; they have neither signature nor sample rate.
  QByteArray SV4 = QByteArray(32, '\0');
  SV4.replace(0, 4, U32LE(0x40010600)); // bitrate 128 in the top bits, byte 1: 3 << 1, byte 2: 1
  // SV4 keeps its frame count in the high half of the second dword, so 1000 shifted by 16 reads
  // back as 1000. The SV6 case below writes a plain 500.
  SV4.replace(4, 4, U32LE(1000u << 16));
  const auto F4 = Load<TPMKAudioFileMPCFile>(SV4);
  ASSERT_TRUE(F4->Exists());
  EXPECT_EQ(F4->Version(), QStringLiteral("MPC/MusePack SV4"));
  EXPECT_EQ(F4->FrameCount(), 1000u);
  EXPECT_EQ(F4->Bitrate(), 128u);
  EXPECT_EQ(F4->SampleRate(), 44100u);
  EXPECT_EQ(F4->Channels(), 2);
  EXPECT_EQ(F4->ProfileName(), QStringLiteral("Unknown"));
  F4->RecalcualteBitrate(0, 0, 0); // a bitrate of the header stays
  EXPECT_EQ(F4->Bitrate(), 128u);
  QByteArray SV6 = QByteArray(40, '\0');
  SV6[1] = char(11 << 1);
  SV6.replace(4, 4, U32LE(500));
  const auto F6 = Load<TPMKAudioFileMPCFile>(SV6);
  EXPECT_EQ(F6->Version(), QStringLiteral("MPC/MusePack SV6"));
  EXPECT_EQ(F6->FrameCount(), 500u);
  EXPECT_EQ(F6->Channels(), 1);

  // Three rejects: an empty stream, an SV7 header one byte short of 32, and 64 zero bytes with no
  // version bits.
  for (const QByteArray &Bad : {QByteArray(), SV7Header(0x072B504D, 1, 0, 0, 0).left(31), QByteArray(64, '\0')}) {
    SCOPED_TRACE(Bad.size());
    EXPECT_FALSE(Load<TPMKAudioFileMPCFile>(Bad)->Exists());
  }
  // Behind a leading ID3v2 tag.
  const QByteArray Tag = QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, '\0');
  // The tag header's last size byte is 0x10, so the tag takes 10 + 16 = 26 bytes. That is the
  // offset given, and the header behind it still yields 1000 frames and 26 seconds.
  const auto Behind = Load<TPMKAudioFileMPCFile>(Tag + SV7Header(0x072B504D, 1000, 0xA0, 0x40, 0) + QByteArray(64, 'a'), 26);
  EXPECT_TRUE(Behind->Exists());
  EXPECT_EQ(Behind->Duration(), 26u);
}

// The audio file object finds the header behind a leading ID3v2 tag in both of its loads: the
// join list's quick one (the properties alone) and the full one.
TEST(Musepack, BehindAnID3v2TagThroughTheAudioFile) {
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("lead.mpc"));
  const QByteArray Tag = QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, '\0');
  ASSERT_TRUE(ContainerTest::Write(Name, Tag + SV7Header(0x072B504D, 1000, 0xA0, 0x40, 0) + QByteArray(64, 'a')));
  // Both loads must find the header: the quick one the join list uses and the full one.
  for (const bool PropertiesOnly : {true, false}) {
    SCOPED_TRACE(PropertiesOnly);
    TPMKAudioFile A;
    ASSERT_TRUE(PropertiesOnly ? A.LoadFilePropertiesFromFile(Name) : A.LoadFromFile(Name));
    ASSERT_NE(A.ActiveFileClass(), nullptr);
    EXPECT_TRUE(A.ActiveFileClass()->Exists());
    EXPECT_EQ(A.ActiveFileClass()->Duration(), 26u);
  }
}

TEST(Musepack, Version7BitrateFromTheAudioSize) {
  const auto F = Load<TPMKAudioFileMPCFile>(SV7Header(0x072B504D, 100, 0xA0, 0x40, 0) + QByteArray(30000 - 32, 'a'));
  // The three arguments are subtracted from the 30000-byte size, leaving 28372 bytes. Then 28372 *
  // 8 * 44.1 / 100 / 1152 is 86.9, which rounds to 87.
  F->RecalcualteBitrate(1000, 500, 128);
  // (30000 - 1628) bytes * 8 * 44.1 / 100 frames / 1152
  EXPECT_EQ(F->Bitrate(), 87u);
}

TEST(Musepack, StreamVersion8Packets) {
  // The body of 997 bytes makes a packet of 1001 bytes, so three audio packets hold 3003 bytes.
  const QByteArray AudioPacket = Packet("AP", QByteArray(997, 'x'));
  struct Case {
    const char *Name;
    QByteArray Stream;
    quint32 Rate, Duration, Bitrate, Samples;
    quint8 Channels;
  };
  const QByteArray Audio3 = AudioPacket + AudioPacket + AudioPacket;
  // Bitrates come from the audio packets' bytes over the stream's time, cut to an integer.
  // Example: 3003 * 8 bits over 127 samples at 44100 is 8342.2 kbit/s, giving 8342, and 100
  // samples at 48000 give 11531.5, giving 11531. If the walk stops before any AP packet, the
  // bitrate stays 0.
  const Case Cases[] = {
      {"44.1 kHz stereo", StreamHeader(0x7F, 0x1F, 0x1B) + Packet("RG", QByteArray(8, 0)) + Packet("EI", QByteArray(4, 0)) +
                              Packet("SO", QByteArray(1, 0)) + Audio3 + Packet("ST", QByteArray(10, 0)) + Packet("SE", {}),
       44100, 0, 8342, 127, 2},
      {"48 kHz", StreamHeader(100, 0x3F, 0x1B) + Audio3 + Packet("SE", {}), 48000, 0, 11531, 100, 2},
      {"an unknown key ends the walk", StreamHeader(100, 0x1F, 0x0B) + Packet("XX", QByteArray(10, 0)) + Audio3, 44100, 0, 0,
       100, 1},
      {"no stream header", Audio3 + Packet("SE", {}), 44100, 0, 0, 0, 0},
      {"a packet of size 0", StreamHeader(100, 0x1F, 0x1B) + QByteArray("AP\0", 3) + Audio3, 44100, 0, 0, 100, 2},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto F = Load<TPMKAudioFileMPCFile>(QByteArray("MPCK") + C.Stream);
    ASSERT_TRUE(F->Exists());
    EXPECT_TRUE(F->IsSV8());
    EXPECT_EQ(F->Version(), QStringLiteral("MPC/MusePack SV8"));
    EXPECT_EQ(F->SampleRate(), C.Rate);
    EXPECT_EQ(F->Channels(), C.Channels);
    EXPECT_EQ(F->FrameCount(), C.Samples);
    EXPECT_EQ(F->Duration(), C.Duration);
    F->RecalcualteBitrate(0, 0, 0);
    EXPECT_EQ(F->Bitrate(), C.Bitrate);
  }
  // The audio packets' bytes per second; 88200 samples as a number of three bytes.
  const auto Two = Load<TPMKAudioFileMPCFile>(QByteArray("MPCK") + Packet("SH", QByteArray(4, '\0') + char(8) +
                                                                                  Bytes({0x85, 0xB1, 0x08}) + char(0) +
                                                                                  Bytes({0x1F, 0x1B})) +
                                              AudioPacket + AudioPacket + Packet("SE", {}));
  // The bytes 0x85, 0xB1, 0x08 hold 7 bits each: 5 * 16384 + 49 * 128 + 8 is 88200, which is two
  // seconds at 44100.
  EXPECT_EQ(Two->FrameCount(), 88200u);
  EXPECT_EQ(Two->Duration(), 2u);
  // APStart and APEnd span exactly the two audio packets and leave out SH and SE.
  EXPECT_EQ(Two->APEnd() - Two->APStart(), 2 * AudioPacket.size());
  Two->RecalcualteBitrate(0, 0, 0);
  EXPECT_EQ(Two->Bitrate(), quint32(2 * AudioPacket.size() * 8 / 2 / 1000));
}

// ------------------------------------------------------------------ Monkey's Audio

namespace {

QByteArray OldMonkey(quint16 AVersion, quint16 ACompression, quint16 AFlags, quint32 AFrames, quint32 AFinal,
                     quint32 APeak = 0) {
  // Layout: the signature, then version, compression, flags and two channels as 16-bit words, then
  // the rate, two dwords, the frame count, the blocks of the final frame and the peak level.
  return QByteArray("MAC ") + U16LE(AVersion) + U16LE(ACompression) + U16LE(AFlags) + U16LE(2) + U32LE(44100) + U32LE(44) +
         U32LE(0) + U32LE(AFrames) + U32LE(AFinal) + U32LE(APeak);
}

QByteArray NewMonkey(quint16 ACompression, quint32 ABlocksPerFrame, quint32 AFrames, quint32 AFinal,
                     quint32 ADescriptorLength = 52) {
  // The header follows the descriptor at ADescriptorLength, not at a fixed place. Passing 60 moves
  // it eight bytes on, and the Insane case shows the reader follows the stated length.
  // ADescriptorLength must be at least 16 for the zero fill.
  const QByteArray Descriptor = QByteArray("MAC ") + U16LE(3990) + U16LE(0) + U32LE(ADescriptorLength) + U32LE(24) +
                                QByteArray(ADescriptorLength - 16, '\0');
  return Descriptor + U16LE(ACompression) + U16LE(0) + U32LE(ABlocksPerFrame) + U32LE(AFinal) + U32LE(AFrames) + U16LE(16) +
         U16LE(2) + U32LE(44100);
}

} // namespace

TEST(MonkeysAudio, OldHeaders) {
  struct Case {
    quint16 Version, Compression;
    qint64 BlocksPerFrame;
  };
  for (const Case &C : {Case{3850, 4000, 73728}, Case{3850, 3000, 9216}, Case{3930, 1000, 73728}, Case{3950, 2000, 294912},
                        Case{3700, 4000, 9216}}) {
    SCOPED_TRACE(C.Version * 10000 + C.Compression);
    // Eleven frames give ten full frames plus a final frame of 1000 blocks. Example: version 3850
    // with compression 4000 gives 10 * 73728 + 1000 = 738280 samples, which is 16.7 s and rounds
    // to 17.
    const auto F = Load<TPMKAudioFileMonkeyFile>(OldMonkey(C.Version, C.Compression, 0, 11, 1000) + QByteArray(5000, 'a'));
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->TotalSamples(), 10 * C.BlocksPerFrame + 1000);
    EXPECT_EQ(F->Bits(), 16);
    EXPECT_EQ(F->Duration(), quint32(qRound(double(F->TotalSamples()) / 44100)));
  }
  // With these three flags the header reports 8 bits, a peak level and seek elements. Flag 0x08
  // alone gives 24 bits, as the next check shows.
  const auto Flags = Load<TPMKAudioFileMonkeyFile>(OldMonkey(3800, 2000, 0x01 | 0x20 | 0x04, 2, 10, 64));
  EXPECT_EQ(Flags->Bits(), 8);
  EXPECT_TRUE(Flags->HasPeakLevel());
  EXPECT_TRUE(Flags->HasSeekElements());
  EXPECT_DOUBLE_EQ(Flags->PeakLevelRatio(), 12.5);
  EXPECT_EQ(Flags->ProfileName(), QStringLiteral("Normal"));
  EXPECT_EQ(Load<TPMKAudioFileMonkeyFile>(OldMonkey(3800, 2000, 0x08, 2, 10))->Bits(), 24);
  // No frames: no samples, so not valid.
  EXPECT_FALSE(Load<TPMKAudioFileMonkeyFile>(OldMonkey(3950, 2000, 0, 0, 10))->Exists());
}

TEST(MonkeysAudio, NewHeaders) {
  struct Case {
    QByteArray Bytes;
    qint64 Offset;
    const char *Profile;
  };
  // The tag's size byte is 0x20, so the tag takes 42 bytes, which become the offset of the last
  // case.
  const QByteArray ID3 = QByteArray("ID3\x03\0\0\0\0\0\x20", 10) + QByteArray(32, '\0');
  const Case Cases[] = {{NewMonkey(2000, 73728, 3, 100), 0, "Normal"},
                        {NewMonkey(2500, 73728, 3, 100), 0, "2500"},
                        {NewMonkey(5000, 73728, 3, 100, 60), 0, "Insane"},
                        {ID3 + NewMonkey(1000, 73728, 3, 100), ID3.size(), "Fast"}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Profile);
    const auto F = Load<TPMKAudioFileMonkeyFile>(C.Bytes + QByteArray(100000, 'a'), C.Offset);
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->Version(), QStringLiteral("Monkey Audio (v. 3.99)"));
    EXPECT_EQ(F->ProfileName(), QLatin1String(C.Profile));
    // (3 - 1) * 73728 + 100 = 147556 samples, which is 3.35 s, so Duration gives 3.
    EXPECT_EQ(F->TotalSamples(), 2 * 73728 + 100);
    EXPECT_EQ(F->Duration(), 3u);
    EXPECT_EQ(F->Channels(), 2);
    EXPECT_EQ(F->SampleRate(), 44100u);
    F->RecalcualteBitrate(quint32(C.Offset), 0, 0);
    // The bitrate is the bytes after the offset times 8 over the playing time. Example: for
    // Normal, 76 header bytes plus 100000 give 800608 bits over 3.346 s, which is about 239
    // kbit/s.
    EXPECT_EQ(F->Bitrate(), quint32(qRound((C.Bytes.size() + 100000 - C.Offset) * 8 / (147556 / 44100.0) / 1000)));
  }
  // The three rejects are a bare signature, a wrong signature, and a stream cut inside the 24
  // bytes after a 52-byte descriptor.
  const QByteArray BadMonkeys[] = {QByteArray("MAC "), QByteArray("MAX ") + NewMonkey(2000, 1, 3, 1).mid(4),
                                   NewMonkey(2000, 73728, 3, 100).left(60)};
  for (const QByteArray &Bad : BadMonkeys) {
    SCOPED_TRACE(Bad.size());
    EXPECT_FALSE(Load<TPMKAudioFileMonkeyFile>(Bad)->Exists());
  }
  EXPECT_TRUE(Load<TPMKAudioFileMonkeyFile>(QByteArray("mac ") + NewMonkey(2000, 1, 3, 1).mid(4))->Exists());
  // Found by fuzzing: counts whose product passes the signed 64-bit range.
  const auto Huge = Load<TPMKAudioFileMonkeyFile>(NewMonkey(2000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
  EXPECT_EQ(Huge->TotalSamples(), std::numeric_limits<qint64>::max());
  EXPECT_EQ(Huge->Duration(), 0xFFFFFFFFu);
}

// ------------------------------------------------------------------ WavPack

namespace {

QByteArray SubBlock(quint8 AId, const QByteArray &AData) {
  QByteArray Data = AData;
  // Sizes count 16-bit words, so odd data gets a zero pad and the id gets 0x40 to mark it.
  // Example: "wav" becomes four bytes under id 0x68.
  if (Data.size() & 1)
    Data.append('\0');
  const quint8 Id = (AData.size() & 1) ? (AId | 0x40) : AId;
  // More than 255 words switches to the long form: flag 0x80 and a three-byte size. Example: the
  // 44-byte RIFF header is 22 words, short form, while the header with the 30000-byte junk chunk
  // is 15026 words, long form.
  if (Data.size() / 2 > 255)
    return QByteArray(1, char(Id | 0x80)) + U32LE(quint32(Data.size() / 2)).left(3) + Data;
  return QByteArray(1, char(Id)) + char(Data.size() / 2) + Data;
}

QByteArray Block(quint32 AFlags, quint32 ATotalSamples, const QByteArray &ASubBlocks, quint32 ABlockIndex = 0,
                 quint32 ABlockSamples = 0) {
  // The block size field counts the body, which is everything after the first eight bytes. The
  // version word 0x410 is what the reader shows as profile 1040.
  const QByteArray Body = U16LE(0x410) + char(0) + char(0) + U32LE(ATotalSamples) + U32LE(ABlockIndex) +
                          U32LE(ABlockSamples) + U32LE(AFlags) + U32LE(0) + ASubBlocks;
  return QByteArray("wvpk") + U32LE(quint32(Body.size())) + Body;
}

QByteArray RiffHeader(quint16 AChannels, quint32 ARate, quint16 ABits) {
  // Example: 2 channels at 16 bits give a 4-byte block align and 176400 bytes per second. Both the
  // RIFF and data sizes are left at 0.
  const quint16 Align = quint16(AChannels * ABits / 8);
  return QByteArray("RIFF") + U32LE(0) + "WAVE" + "fmt " + U32LE(16) + U16LE(1) + U16LE(AChannels) + U32LE(ARate) +
         U32LE(ARate * Align) + U16LE(Align) + U16LE(ABits) + "data" + U32LE(0);
}

// The rate index sits from bit 23 of the flags. Index 10 gives 48000 in the cases below, and 15
// makes the reader take the rate from a 0x27 sub-block.
constexpr quint32 Rate44100 = 9u << 23;

} // namespace

TEST(WavPack, StreamProperties) {
  struct Case {
    const char *Name;
    QByteArray Stream;
    quint8 Channels;
    quint32 Rate, Bits, Duration, Bitrate;
  };
  const QByteArray Audio(200000, 'w');
  const QByteArray Stored = SubBlock(0x21, RiffHeader(2, 44100, 16));
  // With a stored header the bitrate is the PCM rate, channels * rate * bits, rounded. Example: 2
  // * 44100 * 16 is 1411.2, giving 1411, and six channels give 4233.6, giving 4234. The hybrid
  // flag 8 makes it the blocks' bytes over the length instead: about 200000 bytes over 20 s is 80.
  // The low flag bits give bytes per sample: 1 for 16 bits, 2 for 24.
  const Case Cases[] = {
      {"stored header, stereo", Block(Rate44100 | 1, 441000, Stored + SubBlock(0x0A, Audio)), 2, 44100, 16, 10, 1411},
      {"mono flag, whatever the bytes-per-sample bits", Block(Rate44100 | 3 | 4, 441000, Stored), 1, 44100, 16, 10, 1411},
      {"a newer encoder's extension block first", Block(Rate44100 | 1, 441000, SubBlock(0x28, "wav") + Stored), 2, 44100, 16,
       10, 1411},
      {"hybrid: the bitrate of the blocks", Block(Rate44100 | 1 | 8, 441000 * 2, Stored + SubBlock(0x0A, Audio)), 2, 44100, 16,
       20, 80},
      {"no stored header", Block((10u << 23) | 2, 96000, SubBlock(0x0A, Audio)), 2, 48000, 24, 2, 2304},
      {"a rate of its own and four channels", Block((15u << 23) | 1, 10000, SubBlock(0x27, U32LE(1000).left(3)) +
                                                                            SubBlock(0x0D, Bytes({4, 0x33}))),
       4, 1000, 16, 10, 64},
      {"a stored header larger than the first read",
       Block(Rate44100 | 1, 441000,
             SubBlock(0x21, QByteArray(RiffHeader(2, 44100, 16)).insert(12, QByteArray("junk") + U32LE(30000) +
                                                                                QByteArray(30000, 'j'))) +
                 SubBlock(0x0A, Audio)),
       2, 44100, 16, 10, 1411},
      {"six channels in the stored header", Block(Rate44100 | 1 | 4, 441000, SubBlock(0x21, RiffHeader(6, 44100, 16))), 6,
       44100, 16, 10, 4234},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto F = Load<TPMKAudioFileWavePackFile>(C.Stream);
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->Version(), QStringLiteral("WavePack (v. 4)"));
    EXPECT_EQ(F->ProfileName(), QStringLiteral("1040"));
    EXPECT_EQ(F->Channels(), C.Channels);
    EXPECT_EQ(F->SampleRate(), C.Rate);
    EXPECT_EQ(F->BitsPerSample(), C.Bits);
    EXPECT_EQ(F->Duration(), C.Duration);
    EXPECT_EQ(F->Bitrate(), C.Bitrate);
    EXPECT_EQ(F->FileType(), QStringLiteral("APE"));
  }
}

TEST(WavPack, LengthAndFailures) {
  // A stream that does not state its length: the end of its last block.
  const QByteArray Stored = SubBlock(0x21, RiffHeader(2, 44100, 16));
  QByteArray Stream;
  for (quint32 I = 0; I < 5; ++I)
    Stream += Block(Rate44100 | 1, 0xFFFFFFFF, I == 0 ? Stored : QByteArray(), I * 44100, 44100);
  const QByteArray ID3 = QByteArray("ID3\x03\0\0\0\0\0\x08", 10) + QByteArray(8, '\0');
  const auto F = Load<TPMKAudioFileWavePackFile>(ID3 + Stream + QByteArray("APETAGEX"), ID3.size());
  ASSERT_TRUE(F->Exists());
  EXPECT_EQ(F->TotalSamples(), 5 * 44100);
  EXPECT_EQ(F->Duration(), 5u);
  // The rejects are an empty stream, a bare signature, a wrong signature, rate index 15 with no
  // rate sub-block, and a block size of 0x7FFFFFFF that runs past the data.
  const QByteArray BadBlocks[] = {QByteArray(), QByteArray("wvpk"), Block(0, 100, Stored).replace(0, 4, "wvpq"),
                                  Block(15u << 23, 100, QByteArray()),
                                  QByteArray("wvpk") + U32LE(0x7FFFFFFF) + QByteArray(24, 0)};
  for (const QByteArray &Bad : BadBlocks) {
    SCOPED_TRACE(Bad.size());
    EXPECT_FALSE(Load<TPMKAudioFileWavePackFile>(Bad)->Exists());
  }
}

// ------------------------------------------------------------------ AAC

namespace {

// An ADTS frame header of ALength bytes (the body zeros): MPEG-4 unless AMPEG2, AAC LC,
// sampling index 4 (44100), two channels; buffer fullness 7FF hex marks a variable rate.
QByteArray ADTSFrame(int ALength, bool AVBR, bool AMPEG2 = false) {
  const quint64 Fullness = AVBR ? 0x7FF : 0x100;
  // The 56-bit header is assembled in a 64-bit value and its low seven bytes are written most
  // significant first: a 12-bit sync, ID, no-CRC bit, profile, rate index, channels, a 13-bit
  // frame length and an 11-bit fullness. ALength must be at least 7.
  quint64 H = 0xFFFull << 44;
  H |= quint64(AMPEG2) << 43;
  H |= 1ull << 40;            // no CRC
  H |= 1ull << 38;            // profile: LC (object type 2 - 1)
  H |= 4ull << 34;            // 44100 Hz
  H |= 2ull << 30;            // channel configuration
  H |= quint64(ALength) << 13; // frame length
  H |= Fullness << 2;
  QByteArray B;
  for (int I = 6; I >= 0; --I)
    B.append(char((H >> (8 * I)) & 0xFF));
  return B + QByteArray(ALength - 7, '\0');
}

} // namespace

TEST(RawAAC, ADTS) {
  QByteArray VBR;
  for (int I = 0; I < 50; ++I)
    VBR += ADTSFrame(300 + (I % 3) * 100, true);
  QByteArray Many;
  for (int I = 0; I < 1200; ++I)
    Many += ADTSFrame(200, true);
  struct Case {
    const char *Name;
    QByteArray Stream;
    quint32 Frames;
    quint32 BitRate; // bit/s
    bool IsVBR;
  };
  // BitRate is mean frame bytes * 8 * 44100 / 1024. Example: a CBR stream counts only its 400-byte
  // first frame, giving 137812.5. The VBR stream has 17 frames of 300, 17 of 400 and 16 of 500
  // bytes, a mean of 398 and 137123. The 200-byte frames give 68906.
  const Case Cases[] = {
      {"CBR counts one frame", ADTSFrame(400, false) + ADTSFrame(200, false) + ADTSFrame(200, false), 1, 137813, false},
      {"VBR walks every frame at its own offset", VBR, 50, 137123, true},
      {"at most 1000 frames", Many, 1000, 68906, true},
      {"a broken frame ends the walk", VBR.left(1000) + QByteArray(500, 'x'), 3, 137813, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto F = Load<TPMKAACFile>(C.Stream);
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->HeaderTypeID(), TPMKAACFile::HeaderADTS);
    EXPECT_EQ(F->Version(), QStringLiteral("MPEG-4"));
    EXPECT_EQ(F->ProfileName(), QStringLiteral("AAC LC"));
    EXPECT_EQ(F->SampleRate(), 44100u);
    EXPECT_EQ(F->Channels(), 2);
    EXPECT_EQ(F->TotalFrames(), C.Frames);
    EXPECT_NEAR(double(F->BitRate()), C.BitRate, 1);
    EXPECT_EQ(F->IsVBR(), C.IsVBR);
    EXPECT_EQ(F->Bitrate(), quint32(qRound(C.BitRate / 1000.0)));
    // Duration is the whole stream's bits over BitRate, rounded.
    EXPECT_EQ(F->Duration(), quint32(qRound(C.Stream.size() * 8.0 / F->BitRate())));
  }
  EXPECT_EQ(Load<TPMKAACFile>(ADTSFrame(300, true, true))->Version(), QStringLiteral("MPEG-2"));
  // An ID3v2 tag in front of the stream.
  const QByteArray ID3 = QByteArray("ID3\x04\0\0\0\0\0\x10", 10) + QByteArray(16, '\0');
  // The tag of 10 + 16 bytes is skipped without an offset from Load, so the reader finds it by
  // itself.
  EXPECT_EQ(Load<TPMKAACFile>(ID3 + VBR)->TotalFrames(), 50u);
}

TEST(RawAAC, ADIFAndNoStream) {
  auto Bits = [](std::initializer_list<std::pair<quint32, int>> AFields) {
    // Fields are packed most significant bit first. A last partial byte is shifted up and padded
    // with zero bits.
    QByteArray Out;
    quint64 Acc = 0;
    int Count = 0;
    for (const auto &[Value, Width] : AFields)
      for (int I = Width - 1; I >= 0; --I) {
        Acc = (Acc << 1) | ((Value >> I) & 1);
        if (++Count == 8) {
          Out.append(char(Acc));
          Acc = Count = 0;
        }
      }
    if (Count)
      Out.append(char(Acc << (8 - Count)));
    return Out;
  };
  // "ADIF", no copyright id, constant rate of 128000, no PCE count, buffer fullness, a PCE of
  // AAC LC at 48000 with one channel pair in front, one single channel at the back and an LFE.
  const QByteArray CBR = QByteArray("ADIF") + Bits({{0, 1}, {0, 1}, {0, 1}, {0, 1}, {128000, 23}, {0, 4}, {0, 20},
                                                    {0, 4}, {1, 2}, {3, 4}, {1, 4}, {0, 4}, {1, 4}, {1, 2}, {0, 3},
                                                    {0, 4}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 4}, {0, 1}, {0, 4}}) +
                          QByteArray(2000, '\0');
  const auto F = Load<TPMKAACFile>(CBR);
  EXPECT_EQ(F->HeaderTypeID(), TPMKAACFile::HeaderADIF);
  EXPECT_EQ(F->Version(), QStringLiteral("MPEG-4"));
  EXPECT_EQ(F->ProfileName(), QStringLiteral("AAC LC"));
  EXPECT_EQ(F->SampleRate(), 48000u);
  // Four channels: two from the front pair, one from the back single channel and one from the LFE.
  EXPECT_EQ(F->Channels(), 4);
  EXPECT_EQ(F->BitRate(), 128000u);
  EXPECT_FALSE(F->IsVBR());
  // A copyright identifier moves everything 72 bits on; a variable rate has no buffer fullness.
  const QByteArray VBR = QByteArray("ADIF") + Bits({{1, 1}, {0, 24}, {0, 24}, {0, 24}, {0, 1}, {0, 1}, {1, 1}, {96000, 23},
                                                    {0, 4}, {0, 4}, {0, 2}, {4, 4}, {1, 4}, {0, 4}, {0, 4}, {0, 2}}) +
                          QByteArray(2000, '\0');
  const auto V = Load<TPMKAACFile>(VBR);
  EXPECT_TRUE(V->IsVBR());
  EXPECT_EQ(V->BitRate(), 96000u);
  EXPECT_EQ(V->ProfileName(), QStringLiteral("AAC Main"));
  EXPECT_EQ(V->SampleRate(), 44100u);
  EXPECT_EQ(V->Channels(), 1);

  // Bytes that match no header still make Exists true, with the values left Unknown and 0. An
  // empty stream does the same.
  const auto None = Load<TPMKAACFile>(QByteArray("not an AAC stream at all"));
  EXPECT_TRUE(None->Exists());
  EXPECT_EQ(None->Version(), QStringLiteral("Unknown"));
  EXPECT_EQ(None->ProfileName(), QStringLiteral("Unknown"));
  EXPECT_EQ(None->Bitrate(), 0u);
  EXPECT_EQ(None->Duration(), 0u);
  EXPECT_TRUE(Load<TPMKAACFile>(QByteArray())->Exists());
}

TEST(Probes, TellTheContainersApart) {
  struct Case {
    const char *Name;
    QByteArray Head;
    bool MPC, Monkey, WavPack, AAC;
  };
  // Each head must be accepted by one Probe at most. An MPEG layer III frame sync and a bare RIFF
  // signature must be refused by every one, and "MPCKSH" shows six bytes are enough for SV8.
  const Case Cases[] = {
      {"Musepack 7", SV7Header(0x072B504D, 1, 0, 0, 0), true, false, false, false},
      {"Musepack 8", QByteArray("MPCKSH"), true, false, false, false},
      {"Monkey's Audio", NewMonkey(2000, 1, 1, 1), false, true, false, false},
      {"WavPack", Block(0, 1, QByteArray()), false, false, true, false},
      {"ADTS", ADTSFrame(100, true), false, false, false, true},
      {"ADIF", QByteArray("ADIF\0\0\0\0", 8), false, false, false, true},
      {"MPEG audio layer III", Bytes({0xFF, 0xFB, 0x90, 0x64}), false, false, false, false},
      {"nothing", QByteArray("RIFF"), false, false, false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TPMKAudioFileMPCFile::Probe(C.Head), C.MPC);
    EXPECT_EQ(TPMKAudioFileMonkeyFile::Probe(C.Head), C.Monkey);
    EXPECT_EQ(TPMKAudioFileWavePackFile::Probe(C.Head), C.WavPack);
    EXPECT_EQ(TPMKAACFile::Probe(C.Head), C.AAC);
  }
}
