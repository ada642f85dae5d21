#include "ContainerTestSupport.h"
#include "PMKRiffUnit.h"
#include "PMKWAVFileUnit.h"
#include "PMKWavTagUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// What the WAVE writer writes, checked with programs nobody here wrote, and what they write,
// read by this library.
namespace {

using namespace ContainerTest;

bool ToolsThere() {
  for (const char *P : {"ffmpeg", "shntool", "exiftool", "mediainfo"})
    if (!HasProgram(QLatin1String(P)))
      return false;
  return true;
}

// The "data" chunk, header and body, as the file holds it.
QByteArray DataChunk(const QByteArray &AFile) {
  QByteArray Bytes = AFile;
  QBuffer B(&Bytes);
  B.open(QIODevice::ReadOnly);
  QByteArray Result;
  TPMKRiff::Walk(B, [&](const TPMKRiffChunk &C) {
    if (!C.IsId("data"))
      return true;
    Result = AFile.mid(C.Start, C.BodyEnd - C.Start);
    return false;
  });
  return Result;
}

// shntool's verdicts on a file: empty when it cannot handle the file.
QStringList ShntoolProblems(const QString &AFile) {
  const TRun R = RunProgram(QStringLiteral("shntool"), {QStringLiteral("info"), AFile});
  if (R.ExitCode != 0 || !R.Out.contains("Possible problems"))
    return {};
  QStringList Lines;
  for (const QByteArray &L : R.Out.split('\n')) {
    for (const char *K : {"Inconsistent header", "File probably truncated", "Junk appended", "Odd data size"}) {
      if (L.contains(K))
        Lines.append(QString::fromUtf8(L).simplified());
    }
  }
  return Lines;
}

const std::pair<const char *, QString> Values[] = {
    {"INAM", QStringLiteral("Tïtle ☃ 日本")}, {"IART", QStringLiteral("Ärtist & Co")}, {"IPRD", QStringLiteral("Albüm")},
    {"ICMT", QStringLiteral("Cömment\nsecond line")}, {"IGNR", QStringLiteral("Rock")}, {"ICRD", QStringLiteral("2024")},
    {"ITRK", QStringLiteral("3")}};

// Writes Values into AFile and checks it with every program.
void WriteAndCheck(const QString &AFile) {
  const QByteArray Before = Read(AFile);
  const QStringList ProblemsBefore = ShntoolProblems(AFile);
  TPMKWavTag Tag;
  for (const auto &[Key, Value] : Values)
    Tag.SetContentByKey(QLatin1String(Key), Value);
  TPMKWAVFile::SaveTag(AFile, Tag, false);
  const QByteArray After = Read(AFile);
  EXPECT_EQ(DataChunk(After), DataChunk(Before));
  QByteArray Errors;
  EXPECT_TRUE(FFmpegDecodesCleanly(AFile, &Errors)) << Errors.toStdString();
  // shntool finds no problem it did not find before (it does not read every format).
  if (!ProblemsBefore.isEmpty()) {
    const QStringList Problems = ShntoolProblems(AFile);
    for (const QString &P : Problems) {
      if (P.endsWith(QLatin1String(": yes"))) {
        EXPECT_TRUE(ProblemsBefore.contains(P)) << P.toStdString();
      }
    }
    EXPECT_TRUE(Problems.contains(QStringLiteral("Inconsistent header: no")));
  }
  // mutagen's RIFF reader: the items as written.
  const TRun M = Python(QStringLiteral("import sys, json, mutagen._riff as r\n"
                                       "f = r.RiffFile(open(sys.argv[1], 'rb'))\n"
                                       "items = {c.id: c.read().rstrip(b'\\0').decode('utf-8') for c in f['LIST'].subchunks()}\n"
                                       "print(json.dumps(items))\n"),
                        {AFile});
  const QJsonObject Mutagen = QJsonDocument::fromJson(M.Out).object();
  for (const auto &[Key, Value] : Values)
    EXPECT_EQ(Mutagen[QLatin1String(Key)].toString(), Value) << Key << " " << M.Err.toStdString();
  // exiftool, told that INFO texts are UTF-8.
  const TRun E = RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-charset"),
                                                         QStringLiteral("RIFF=utf8"), QStringLiteral("-RIFF:all"), AFile});
  const QJsonObject Exif = QJsonDocument::fromJson(E.Out).array().at(0).toObject();
  EXPECT_EQ(Exif[QStringLiteral("Title")].toString(), Values[0].second);
  EXPECT_EQ(Exif[QStringLiteral("Artist")].toString(), Values[1].second);
  EXPECT_EQ(Exif[QStringLiteral("Product")].toString(), Values[2].second);
  EXPECT_EQ(Exif[QStringLiteral("Genre")].toString(), Values[4].second);
  EXPECT_EQ(Exif[QStringLiteral("TrackNumber")].toInt(), 3);
  // And this library reads back what it wrote.
  QFile F(AFile);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  TPMKWAVFile W;
  W.LoadFromStream(F, AFile, 0);
  ASSERT_NE(W.LISTPosition, 0u);
  TPMKWavTag Back;
  Back.SetLISTSize(W.LISTSize);
  Back.LoadFromStream(F, AFile, W.LISTPosition, TSeekOrigin::soBeginning);
  for (const auto &[Key, Value] : Values)
    EXPECT_EQ(Back.GetContentByKey(QLatin1String(Key)), Value) << Key;
  // mediainfo reads INFO texts as Latin-1: its characters are the bytes written. It prefers an
  // "ID3 " chunk's values, which the writer leaves as they are.
  if (After.contains("ID3 ") || After.contains("id3 "))
    return;
  const QJsonObject Media = MediaInfoGeneral(AFile);
  auto Bytes = [&](const char *AKey) { return QString::fromUtf8(Media[QLatin1String(AKey)].toString().toLatin1()); };
  EXPECT_EQ(Bytes("Title"), Values[0].second);
  EXPECT_EQ(Bytes("Genre"), Values[4].second);
  EXPECT_EQ(Bytes("Recorded_Date"), Values[5].second);
}

} // namespace

TEST(WaveThirdParty, OurWritesReadEverywhere) {
  if (!ToolsThere())
    GTEST_SKIP() << "ffmpeg, shntool, exiftool or mediainfo missing";
  QTemporaryDir Dir;
  // A canonical 44-byte header, as the join writes its WAVE results.
  const QString Own = Dir.filePath(QStringLiteral("joined.wav"));
  ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                           QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-ac"),
                                           QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                           QStringLiteral("-bitexact"), Own})
                .ExitCode,
            0);
  {
    SCOPED_TRACE("own");
    WriteAndCheck(Own);
    // Written again over our own tag.
    WriteAndCheck(Own);
  }
  // Files of other programs, with "ID3 " chunks, an extensible format and odd chunks.
  for (const char *Name : {"mutagen/silence-2s-PCM-16000-08-ID3v23.wav", "mutagen/silence-2s-PCM-44100-16-ID3v23.wav",
                           "taglib/uint8we.wav", "taglib/alaw.wav", "taglib/float64.wav", "taglib/infloop.wav"}) {
    const QString Source = CorpusDir() + QLatin1Char('/') + QLatin1String(Name);
    if (!QFileInfo::exists(Source))
      continue;
    SCOPED_TRACE(Name);
    const QString Copy = Dir.filePath(QFileInfo(Source).fileName());
    ASSERT_TRUE(Write(Copy, Read(Source)));
    WriteAndCheck(Copy);
  }
}

TEST(WaveThirdParty, WeReadWhatFFmpegWrites) {
  if (!HasProgram(QStringLiteral("ffmpeg")))
    GTEST_SKIP() << "ffmpeg missing";
  QTemporaryDir Dir;
  const QString Name = Dir.filePath(QStringLiteral("tagged.wav"));
  ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"), QStringLiteral("-metadata"),
                 QStringLiteral("title=Tïtle ☃"), QStringLiteral("-metadata"), QStringLiteral("artist=Ärtist"),
                 QStringLiteral("-metadata"), QStringLiteral("album=Odd"), Name})
                .ExitCode,
            0);
  QFile F(Name);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  TPMKWAVFile W;
  W.LoadFromStream(F, Name, 0);
  EXPECT_EQ(W.SampleRate(), 44100u);
  ASSERT_NE(W.LISTPosition, 0u);
  TPMKWavTag Tag;
  Tag.SetLISTSize(W.LISTSize);
  Tag.LoadFromStream(F, Name, W.LISTPosition, TSeekOrigin::soBeginning);
  EXPECT_EQ(Tag.PropertyGetter()->GetTitle(), QStringLiteral("Tïtle ☃"));
  EXPECT_EQ(Tag.PropertyGetter()->GetArtist(), QStringLiteral("Ärtist"));
  EXPECT_EQ(Tag.PropertyGetter()->GetAlbum(), QStringLiteral("Odd"));
}
