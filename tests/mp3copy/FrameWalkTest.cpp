// The frame walk of a join without re-encoding, on streams made here byte by byte.
#include "MP3FrameCopyUnit.h"
#include "PMKMPEGInfoFrameUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using TMPEG = TPMKAudioFileMPEGFile;

// MPEG 1 layer III, 44100 Hz, joint stereo, 128 kbit/s (417 bytes, no CRC).
TMP3CopyFormat Format128() {
  const quint8 H[4] = {0xFF, 0xFB, 0x90, 0x64};
  TMP3CopyFormat F;
  F.Header = TMPEG::DecodeHeader(H);
  F.SampleRate = 44100;
  F.Channels = 2;
  F.SamplesPerFrame = 1152;
  return F;
}

// A frame whose main data begins AMainDataBegin bytes back; its payload bytes are AFill.
QByteArray Frame(int AMainDataBegin, char AFill = '\x11') {
  QByteArray F = TMP3FrameWriter::SilentFrame(Format128(), 9);
  auto *B = reinterpret_cast<quint8 *>(F.data());
  B[4] = quint8(AMainDataBegin >> 1);
  B[5] = quint8((AMainDataBegin & 1) << 7);
  std::fill(F.begin() + 4 + 32, F.end(), AFill);
  return F;
}

// A LAME Info frame carrying ADelay and APadding.
QByteArray InfoFrame(int ADelay, int APadding) {
  QByteArray F = TMP3FrameWriter::SilentFrame(Format128(), 9);
  auto *X = reinterpret_cast<quint8 *>(F.data()) + 4 + 32;
  std::memcpy(X, "Info", 4);
  qToBigEndian<quint32>(0x0F, X + 4);
  std::memcpy(X + 120, "LAME3.100", 9);
  X[120 + 21] = quint8(ADelay >> 4);
  X[120 + 22] = quint8(((ADelay & 15) << 4) | (APadding >> 8));
  X[120 + 23] = quint8(APadding & 0xFF);
  return F;
}

class FrameWalk : public ::testing::Test {
protected:
  QString Write(const char *AName, const QByteArray &AData) {
    const QString Path = Dir.filePath(QString::fromLatin1(AName));
    QFile F(Path);
    EXPECT_TRUE(F.open(QIODevice::WriteOnly) && F.write(AData) == AData.size());
    return Path;
  }
  QTemporaryDir Dir;
};

TEST_F(FrameWalk, TagsJunkAndTheSourcesOwnInfoFrameAreLeftOut) {
  QByteArray Id3("ID3\x04\x00\x00\x00\x00\x00\x0A", 10);
  Id3 += QByteArray(10, '\0');
  const QByteArray Stream = Id3 + InfoFrame(576, 1500) + Frame(0) + Frame(100) + QByteArray("junk!") + Frame(50) +
                            Frame(0) + QByteArray(128, 'T').replace(0, 3, "TAG");
  const QString Path = Write("s.mp3", Stream);
  TMP3CopyFormat F;
  ASSERT_TRUE(TMP3FrameCopy::ReadFormat(Path, F, nullptr));
  EXPECT_EQ(F.SampleRate, 44100);
  EXPECT_EQ(F.Channels, 2);
  TMP3CopySource S;
  ASSERT_TRUE(TMP3FrameCopy::ScanSource(Path, F, S, nullptr));
  ASSERT_EQ(S.Frames.size(), 4u);
  EXPECT_EQ(S.JunkBytes, 5);
  EXPECT_TRUE(S.HasDelays);
  EXPECT_EQ(S.EncoderDelay, 576);
  EXPECT_EQ(S.EndPadding, 1500);
  EXPECT_EQ(S.SilencedFrames, 0);
  // Padding beyond the decoder's delay: (1500 - 529) / 1152 whole frames.
  EXPECT_EQ(TMP3FrameCopy::DroppableTail(S, 1152), 0);
  S.EndPadding = 529 + 2 * 1152 + 7;
  EXPECT_EQ(TMP3FrameCopy::DroppableTail(S, 1152), 2);

  // The joined stream: the new Info frame, the frames, three silent ones; nothing else.
  const QString Out = Dir.filePath(QStringLiteral("j.mp3"));
  TMP3FrameWriter W(F);
  ASSERT_TRUE(W.Open(Out, nullptr));
  ASSERT_TRUE(W.AppendSource(Path, S, 0, int(S.Frames.size()) - 1, {}, nullptr));
  ASSERT_TRUE(W.AppendSilence(3, nullptr));
  ASSERT_TRUE(W.Finish(true, 576, 900, S.LAMETag, 0, nullptr));
  QFile J(Out);
  ASSERT_TRUE(J.open(QIODevice::ReadOnly));
  const QByteArray Joined = J.readAll();
  ASSERT_EQ(Joined.size(), 417 * 7);
  const auto *B = reinterpret_cast<const quint8 *>(Joined.constData());
  const quint8 *X = B + 4 + 32;
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(X), 4), QByteArray("Info"));
  EXPECT_EQ(qFromBigEndian<quint32>(X + 8), 6u);        // frames
  EXPECT_EQ(qFromBigEndian<quint32>(X + 12), 417u * 7); // bytes
  const quint8 *L = X + 120;
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(L), 9), QByteArray("LAME3.100"));
  EXPECT_EQ((L[21] << 4) | (L[22] >> 4), 576);
  EXPECT_EQ(((L[22] & 15) << 8) | L[23], 900);
  EXPECT_EQ(qFromBigEndian<quint16>(L + 34), TPMKMPEGInfoFrame::CRC16(B, (L + 34) - B));
  EXPECT_EQ(qFromBigEndian<quint16>(L + 32), TPMKMPEGInfoFrame::CRC16(B + 417, 417 * 6));
  // The seek table rises with the frames: entry 50 lies half way through them.
  EXPECT_EQ(X[16], 256 * 417 / (417 * 7));
  EXPECT_EQ(X[16 + 50], 256 * (417 * 4) / (417 * 7));
}

TEST_F(FrameWalk, FramesReachingBeforeTheSourceAreSilencedKeepingWhatTheNextNeeds) {
  // 381 bytes of main data a frame. The first frame reaches 300 bytes back into bytes that are
  // not there; the second reaches only into the first.
  const QString Path = Write("cut.mp3", Frame(300) + Frame(200) + Frame(500) + Frame(10));
  TMP3CopyFormat F;
  ASSERT_TRUE(TMP3FrameCopy::ReadFormat(Path, F, nullptr));
  TMP3CopySource S;
  ASSERT_TRUE(TMP3FrameCopy::ScanSource(Path, F, S, nullptr));
  ASSERT_EQ(S.Frames.size(), 4u);
  EXPECT_EQ(S.SilencedFrames, 1);
  EXPECT_TRUE(S.Frames[0].Silenced);
  EXPECT_FALSE(S.Frames[1].Silenced);
  EXPECT_EQ(S.Frames[0].MainDataBegin, 0);

  // Here the second frame reaches before the source too: both are silenced, and the second
  // keeps the 500 - 381 bytes of the first that the third starts in.
  const QString Deep = Write("deep.mp3", Frame(300) + Frame(400) + Frame(500) + Frame(10));
  TMP3CopySource D;
  ASSERT_TRUE(TMP3FrameCopy::ScanSource(Deep, F, D, nullptr));
  EXPECT_EQ(D.SilencedFrames, 2);
  EXPECT_EQ(D.Frames[1].MainDataBegin, 500 - 381);
  EXPECT_EQ(D.Frames[0].MainDataBegin, 0);
  EXPECT_FALSE(D.Frames[2].Silenced);

  // Written out: the silenced frames carry no granule data and their new main_data_begin; the
  // bytes after their side information stay, for the frames after them.
  const QString Out = Dir.filePath(QStringLiteral("j.mp3"));
  TMP3FrameWriter W(F);
  ASSERT_TRUE(W.Open(Out, nullptr));
  ASSERT_TRUE(W.AppendSource(Deep, D, 0, int(D.Frames.size()), {}, nullptr));
  ASSERT_TRUE(W.Finish(false, 0, 0, {}, 0, nullptr));
  QFile J(Out);
  ASSERT_TRUE(J.open(QIODevice::ReadOnly));
  const QByteArray Joined = J.readAll();
  const auto *B = reinterpret_cast<const quint8 *>(Joined.constData()) + 417;
  EXPECT_EQ(TMPEG::GetMainDataBegin(B, TMPEG::DecodeHeader(B)), 0);
  EXPECT_EQ(TMPEG::GetMainDataBegin(B + 417, TMPEG::DecodeHeader(B + 417)), 500 - 381);
  EXPECT_EQ(TMPEG::GetMainDataBegin(B + 834, TMPEG::DecodeHeader(B + 834)), 500);
  for (int I = 6; I < 36; ++I)
    EXPECT_EQ(B[417 + I], 0) << I;
  EXPECT_EQ(B[417 + 36], 0x11);
  // A tag that carries no delays names no encoder, so decoders trim nothing.
  EXPECT_EQ(Joined.mid(4 + 32 + 120, 9), QByteArray(9, '\0'));
}

TEST_F(FrameWalk, WhatIsNotAStreamOfFramesIsRefused) {
  struct TCase {
    const char *Name;
    QByteArray Data;
  };
  const QByteArray One = Frame(0);
  const TCase Cases[] = {
      {"empty", {}},
      {"text", QByteArray(4000, 'x')},
      {"lone header", One.left(4) + QByteArray(600, '\x7f')},
      {"half a frame", One.left(200)},
      {"free format", QByteArray("\xFF\xFB\x04\x64", 4) + QByteArray(800, '\0')},
  };
  for (const TCase &C : Cases) {
    const QString Path = Write(C.Name, C.Data);
    TMP3CopyFormat F;
    QString Why;
    EXPECT_FALSE(TMP3FrameCopy::ReadFormat(Path, F, &Why)) << C.Name;
    EXPECT_FALSE(Why.isEmpty()) << C.Name;
    TMP3CopySource S;
    EXPECT_FALSE(TMP3FrameCopy::ScanSource(Path, Format128(), S, &Why)) << C.Name;
  }
  // A frame cut off at the end is left out; the whole ones before it stay.
  const QString Cut = Write("cut-end.mp3", One + One + One.left(300));
  TMP3CopySource S;
  ASSERT_TRUE(TMP3FrameCopy::ScanSource(Cut, Format128(), S, nullptr));
  EXPECT_EQ(S.Frames.size(), 2u);
  EXPECT_EQ(TMP3FrameCopy::CheckSources({Cut, Dir.filePath(QStringLiteral("text"))}),
            Dir.filePath(QStringLiteral("text")) + QStringLiteral(" is not MPEG audio."));
}

TEST(MP3FrameCopy, TheLAMETagChecksumIsCrc16Arc) {
  // The check value of CRC-16/ARC, in one piece and in pieces of every length.
  const QByteArray Text("123456789123456789");
  const auto *B = reinterpret_cast<const quint8 *>(Text.constData());
  EXPECT_EQ(TPMKMPEGInfoFrame::CRC16(B, 9), 0xBB3D);
  const quint16 Whole = TPMKMPEGInfoFrame::CRC16(B, Text.size());
  for (int Split = 0; Split <= Text.size(); ++Split)
    EXPECT_EQ(TPMKMPEGInfoFrame::CRC16(B + Split, Text.size() - Split, TPMKMPEGInfoFrame::CRC16(B, Split)), Whole);

  // Long runs take the 16-bytes-a-step path: the same as bit by bit, for every tail length,
  // start value and alignment.
  QByteArray Data(5000, 0);
  quint32 Seed = 12345;
  for (char &C : Data)
    C = char((Seed = Seed * 1103515245u + 12345u) >> 24);
  const auto *D = reinterpret_cast<const quint8 *>(Data.constData());
  const auto BitByBit = [](const quint8 *AData, qsizetype ALength, quint16 ACRC) {
    for (qsizetype I = 0; I < ALength; ++I) {
      ACRC ^= AData[I];
      for (int Bit = 0; Bit < 8; ++Bit)
        ACRC = (ACRC & 1) ? quint16((ACRC >> 1) ^ 0xA001) : quint16(ACRC >> 1);
    }
    return ACRC;
  };
  for (qsizetype Length : {63, 64, 65, 79, 80, 127, 128, 129, 1000, 4093, 4999 - 3})
    for (quint16 Start : {quint16(0), quint16(0xFFFF), quint16(0x1234)})
      EXPECT_EQ(TPMKMPEGInfoFrame::CRC16(D + 3, Length, Start), BitByBit(D + 3, Length, Start)) << Length;
}

} // namespace
