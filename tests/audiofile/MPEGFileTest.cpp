/*
 * Tests the MPEG audio reader on hand-built byte streams. It first checks the static decoding of
 * single four-byte frame headers. It then loads whole streams through a QBuffer: constant bitrate,
 * Xing, VBRI and LAME headers, streams behind leading tags, zeros or garbage, and inputs that hold
 * no frame at all.
 */
#include "MPEGTestBytes.h"
#include "PMKAudioFileMPEGFileUnit.h"
#include "QtPrinters.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace MPEGBytes;

namespace {
// Takes the bytes by value so the QBuffer can point at a mutable copy; AOffset is passed on as the
// place where the reader starts, past any bytes the test puts in front as a tag.
void LoadBytes(TPMKAudioFileMPEGFile &AFile, QByteArray AData, qint64 AOffset = 0) {
  QBuffer B(&AData);
  B.open(QIODevice::ReadOnly);
  AFile.LoadFromStream(B, QString(), AOffset);
}

// Lets byte-string literals be passed where the reader takes unsigned bytes.
const quint8 *U(const char *A) { return reinterpret_cast<const quint8 *>(A); }
} // namespace

TEST(MPEGHeader, FrameQuantities) {
  struct TCase {
    const char *Name;
    QByteArray Header;
    quint32 Bitrate;
    quint32 Rate;
    quint32 Length;
  };
  // The expected lengths follow the layer III rule of 144 × bitrate / sample rate, cut down, plus
  // one padding byte: 144 × 128000 / 44100 ≈ 417.96 gives 417, and 418 when padded.
  const TCase Cases[] = {
      {"MPEG 1 layer III 128k", QByteArray("\xFF\xFB\x90\x00", 4), 128, 44100, 417},
      {"with padding", QByteArray("\xFF\xFB\x92\x00", 4), 128, 44100, 418},
      {"MPEG 2 layer III 64k 22050", QByteArray("\xFF\xF3\x80\x00", 4), 64, 22050, 208},
      {"MPEG 2.5 layer III 32k 8000", QByteArray("\xFF\xE3\x48\x00", 4), 32, 8000, 288},
      {"MPEG 1 layer II 192k 48000", QByteArray("\xFF\xFD\xA4\x00", 4), 192, 48000, 576},
      {"MPEG 1 layer I 384k 44100 padded", QByteArray("\xFF\xFF\xC2\x00", 4), 384, 44100, 421},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(TPMKAudioFileMPEGFile::IsFrameHeader(U(C.Header.constData())));
    const TMPEGFrameData F = TPMKAudioFileMPEGFile::DecodeHeader(U(C.Header.constData()));
    EXPECT_EQ(TPMKAudioFileMPEGFile::GetBitrate(F), C.Bitrate);
    EXPECT_EQ(TPMKAudioFileMPEGFile::GetSampleRate(F), C.Rate);
    EXPECT_EQ(TPMKAudioFileMPEGFile::GetFrameLength(F), C.Length);
  }
  // Each of these headers must be refused.
  for (const char *Bad : {"\xFF\xFB\x00\x00", "\xFF\xFB\xF0\x00", "\xFF\xFB\x9C\x00", "\xFF\xEB\x90\x00",
                          "\xFF\xF9\x90\x00", "\xFF\xFB\x90\x02", "\xFE\xFB\x90\x00", "\xFF\xDB\x90\x00"}) {
    SCOPED_TRACE(QByteArray(Bad, 4).toHex().toStdString());
    EXPECT_FALSE(TPMKAudioFileMPEGFile::IsFrameHeader(U(Bad)));
  }
}

TEST(MPEGFile, ConstantBitrate) {
  // 10 bytes of tag, then frames up to 1 000 000 bytes.
  QByteArray Data = QByteArray(10, 'T') + Frames(Header128, 417, 2398);
  Data += QByteArray(1000000 - Data.size(), '\x55');
  TPMKAudioFileMPEGFile F;
  LoadBytes(F, Data, 10);
  ASSERT_TRUE(F.Exists());
  // Position 0 puts the first frame right at the offset, so positions count from where the search
  // starts.
  EXPECT_EQ(F.Frame().Position, 0);
  // 2398 frames of 1152 samples at 44100 Hz last about 62.6 s, and the 999 990 bytes behind the
  // tag at 128 kbit/s last about 62.5 s; either way, whole seconds give 62.
  EXPECT_EQ(F.Duration(), 62u);
  EXPECT_EQ(F.Bitrate(), 128u);
  EXPECT_EQ(F.SampleRate(), 44100u);
  EXPECT_EQ(F.Version(), QStringLiteral("MPEG 1 (Layer III)"));
  EXPECT_EQ(F.Channels(), 0); // the channel mode index: stereo
  EXPECT_EQ(F.BitsPerSample(), 16u);
  // The size covers the whole stream, tag included.
  EXPECT_EQ(F.FileSize(), 1000000u);
  EXPECT_FALSE(F.IsVBR());
  EXPECT_EQ(F.FileType(), QStringLiteral("MPEG"));
}

TEST(MPEGFile, VariableBitrateHeaders) {
  struct TCase {
    const char *Name;
    QByteArray First;
    QString Profile;
    quint32 Bitrate;
    quint32 Duration;
  };
  const QByteArray Mono("\xFF\xFB\x90\xC0", 4);
  // The expected values fit the frame and byte counts passed in: 1000 frames last about 26.1 s,
  // and 417000 bytes over that time come to about 128 kbit/s; 2000 frames give 52 s at half that
  // rate, and 834000 bytes give 255 kbit/s.
  const TCase Cases[] = {
      {"LAME Xing", XingFrame(Header128, 417, 36, 1000, 417000, "LAME3.99r"), QStringLiteral("LAME 3.99"), 128, 26},
      {"Xing of another encoder", XingFrame(Header128, 417, 36, 1000, 417000, "abcdefgh"), QStringLiteral("Xing"), 128, 26},
      {"mono Xing", XingFrame(Mono, 417, 21, 2000, 417000, "LAME3.100"), QStringLiteral("LAME 3.10"), 64, 52},
      {"VBRI", VBRIFrame(Header128, 417, 36, 1000, 834000), QStringLiteral("FhG"), 255, 26},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPMKAudioFileMPEGFile F;
    // The following frames reuse the first frame's four-byte header, so the stream keeps one
    // format behind the VBR frame.
    LoadBytes(F, C.First + Frames(C.First.left(4), 417, 20));
    ASSERT_TRUE(F.Exists());
    EXPECT_TRUE(F.IsVBR());
    EXPECT_EQ(F.ProfileName(), C.Profile);
    EXPECT_EQ(F.Bitrate(), C.Bitrate);
    EXPECT_EQ(F.Duration(), C.Duration);
  }
}

TEST(MPEGFile, SearchStartsBehindLeadingZeros) {
  TPMKAudioFileMPEGFile F;
  // 20000 zeros lie between the 30-byte offset and the frames, and Position 0 means the search
  // start moves past them.
  LoadBytes(F, QByteArray(30, 'T') + QByteArray(20000, '\0') + Frames(Header128, 417, 40), 30);
  ASSERT_TRUE(F.Exists());
  EXPECT_EQ(F.Frame().Position, 0);
}

TEST(MPEGFile, FrameFoundAfterGarbage) {
  TPMKAudioFileMPEGFile F;
  // More garbage than one search buffer: the retries find the frames.
  LoadBytes(F, QByteArray(5000, '\x11') + Frames(Header128, 417, 40));
  ASSERT_TRUE(F.Exists());
  EXPECT_EQ(F.Bitrate(), 128u);
}

TEST(MPEGFile, LameIdentificationAtTheEnd) {
  QByteArray Data = Frames(Header128, 417, 20);
  // The nine bytes placed 200 bytes from the end land inside the last 417-byte frame; the vendor
  // ID keeps the first eight of them.
  Data.replace(Data.size() - 200, 9, "LAME3.98r");
  TPMKAudioFileMPEGFile F;
  LoadBytes(F, Data);
  ASSERT_TRUE(F.Exists());
  EXPECT_EQ(F.VendorID(), QStringLiteral("LAME3.98"));
  EXPECT_EQ(F.ProfileName(), QStringLiteral("LAME 3.98"));
}

TEST(MPEGFile, NoFrame) {
  // An empty stream, all 0xFF bytes, filler text, and a single frame header with no frame behind
  // it: none of these counts as audio.
  for (const QByteArray &Data : {QByteArray(), QByteArray(100, '\xFF'), QByteArray(50000, 'x'), QByteArray("\xFF\xFB\x90\x00", 4)}) {
    TPMKAudioFileMPEGFile F;
    LoadBytes(F, Data);
    EXPECT_FALSE(F.Exists());
  }
}
