/*
 * Turns analysis XML into HTML reports with TMPEGReportProducer and checks the pages, and also
 * covers the FLAC tester, single-file analysis and the analysing worker thread. The report fixture
 * copies the shipped stylesheet into a temporary folder next to a generated labels file, so pages
 * show numbered labels such as L001 that the tests can look for. The report tests look at
 * encoding, line ends, well-formedness, findings, failure handling and an extension element that
 * tries to write a file. The thread tests drive TMP3AnalyzeWaitThread through its per-file hook
 * and an event loop with a time limit.
 */
#include "AnalyserFixtures.h"
#include "FLACTesterUnit.h"
#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "MPEGReportProducerUnit.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QStringList Verdicts{QStringLiteral("Good"), QStringLiteral("Medium"), QStringLiteral("Poor"),
                           QStringLiteral("Bad")};

TAnalyserFixtures &Fx() { return TAnalyserFixtures::Instance(); }

QString ReadText(const QString &APath) {
  QFile F(APath);
  return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

// A templates folder with the shipped stylesheet and labels numbered like the language file's.
class ReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Fx().Ok());
    // The stylesheet is copied from the source tree, so these tests check the page it produces.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SW_SOURCE_DIR "/data/templates/mpega.xsl"), Folder.filePath(QStringLiteral("mpega.xsl"))));
    QString Labels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xsl:stylesheet version=\"1.0\" "
                                    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                                    "xmlns:color=\"urn:pelmorak:splicewell:color\">\r\n");
    // Labels T_001 to T_098 each hold their own number, L001 to L098, so the page shows which
    // labels the stylesheet picked without depending on a language.
    for (int I = 1; I <= 98; ++I)
      Labels += QStringLiteral("<xsl:variable name=\"T_%1\">L%1</xsl:variable>\r\n").arg(I, 3, 10, QLatin1Char('0'));
    Labels += QStringLiteral("</xsl:stylesheet>\r\n");
    QFile F(Folder.filePath(QStringLiteral("labeling.xsl")));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Labels.toUtf8());
  }
  // Runs the shared checker on a file and returns its XML report; each call replaces the checker's
  // previous result.
  QString Analyse(const QString &AName) {
    TBitrateItem Histogram;
    Checker.CheckMPEG(AName, &Histogram, false);
    return Checker.ExtractReport();
  }
  QTemporaryDir Folder;
  QTemporaryDir Out;
  TMPEGCheckerObject Checker{Verdicts};
};

TEST_F(ReportTest, PageIsWellFormedAndHoldsTheFindings) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(Cbr);
  QByteArray Damaged = Cbr;
  // 77 bytes of 0x55 are put in front of frame 100, which breaks the sync there and leaves a
  // garbage stretch at that offset.
  Damaged.insert(Offsets[100], QByteArray(77, '\x55'));
  const QString Document = Analyse(Fx().Write(QStringLiteral("damaged & co.mp3"), Damaged));
  TMPEGReportProducer Producer(Folder.path());
  const QString Target = Out.filePath(QStringLiteral("report.html"));
  ASSERT_EQ(Producer.CreateReport(Document, Target), Target);

  QFile F(Target);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  const QByteArray Bytes = F.readAll();
  // The written page starts with a UTF-8 byte order mark, and every line feed in it is part of a
  // CRLF pair.
  EXPECT_TRUE(Bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(Bytes.count("\n"), Bytes.count("\r\n"));
  const QString Page = QString::fromUtf8(Bytes.mid(3));
  // The page is read as XML, which also checks that the file name with its ampersand was escaped.
  QXmlStreamReader R(Page);
  int Rows = 0;
  while (!R.atEnd())
    if (R.readNext() == QXmlStreamReader::StartElement && R.name() == QLatin1String("tr"))
      ++Rows;
  EXPECT_FALSE(R.hasError()) << R.errorString().toStdString();
  EXPECT_GT(Rows, 20);
  // Labels by position, the file name, the sync error with its severity and position, the histogram.
  EXPECT_TRUE(Page.contains(QStringLiteral("<h1>L001</h1>")));
  EXPECT_TRUE(Page.contains(QStringLiteral("damaged &amp; co.mp3")));
  // L090 marks a page with problems and L089 one without, so exactly one of them may appear.
  EXPECT_TRUE(Page.contains(QStringLiteral("L090"))); // problems found
  EXPECT_FALSE(Page.contains(QStringLiteral("L089")));
  EXPECT_TRUE(Page.contains(QStringLiteral("L036"))); // severity low
  // The sync error's position, Offsets[100] + 4, must appear in the page.
  EXPECT_TRUE(Page.contains(QString::number(Offsets[100] + 4)));
  // With no frame bitrate changed, the histogram shows a single bitrate at 100.00 %.
  EXPECT_TRUE(Page.contains(QStringLiteral("100.00 %")));
  EXPECT_TRUE(Page.contains(QStringLiteral("#t=")));
  // The damage section names the stretch with its place.
  EXPECT_TRUE(Page.contains(QStringLiteral("L091")));
  EXPECT_TRUE(Page.contains(QStringLiteral("Garbage stretch of 77 bytes at offset %1").arg(Offsets[100])));
}

TEST_F(ReportTest, CleanFileSaysNoProblems) {
  TMPEGReportProducer Producer(Folder.path());
  const QString Page = Producer.TransformReport(Analyse(Fx().Path(QStringLiteral("vbr.mp3"))));
  EXPECT_TRUE(Page.contains(QStringLiteral("L089")));
  EXPECT_TRUE(Page.contains(QStringLiteral("L031"))); // no sync errors
  EXPECT_TRUE(Page.contains(QStringLiteral("L045"))); // LAME tag section
  EXPECT_TRUE(Page.contains(QStringLiteral("L065"))); // Xing section
  EXPECT_TRUE(Page.contains(QStringLiteral("L096"))); // no damage
}

// Each failure makes CreateReport return an empty string instead of the target path.
TEST_F(ReportTest, FailuresGiveTheEmptyResult) {
  const QString Document = Analyse(Fx().Path(QStringLiteral("cbr.mp3")));
  const QString Target = Out.filePath(QStringLiteral("r.html"));
  // Missing stylesheet, broken document, broken stylesheet, unwritable target.
  EXPECT_EQ(TMPEGReportProducer(Out.filePath(QStringLiteral("none"))).CreateReport(Document, Target), QString());
  TMPEGReportProducer Producer(Folder.path());
  EXPECT_EQ(Producer.CreateReport(QStringLiteral("<Analysis><unclosed>"), Target), QString());
  EXPECT_EQ(Producer.CreateReport(Document, Out.filePath(QStringLiteral("no/such/dir/r.html"))), QString());
  QFile Sheet(Folder.filePath(QStringLiteral("mpega.xsl")));
  ASSERT_TRUE(Sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
  Sheet.write("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:bogus/>");
  Sheet.close();
  EXPECT_EQ(Producer.CreateReport(Document, Target), QString());
  // None of the failing calls may leave a report file at the target.
  EXPECT_FALSE(QFile::exists(Target));
}

// The stylesheet uses the exsl:document extension to write a file outside the report; the
// transform must not create that file.
TEST_F(ReportTest, StylesheetCannotWriteFiles) {
  QFile Sheet(Folder.filePath(QStringLiteral("mpega.xsl")));
  ASSERT_TRUE(Sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
  const QString Escape = Out.filePath(QStringLiteral("escaped.txt"));
  Sheet.write(QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                             "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                             "<xsl:template match=\"/\"><exsl:document href=\"%1\">x</exsl:document><p/></xsl:template>"
                             "</xsl:stylesheet>")
                  .arg(Escape)
                  .toUtf8());
  Sheet.close();
  TMPEGReportProducer(Folder.path()).TransformReport(Analyse(Fx().Path(QStringLiteral("cbr.mp3"))));
  EXPECT_FALSE(QFile::exists(Escape));
}

// A FLAC report is built from the node alone; a failed decode gives a red table head with the
// error message and decoder state, a clean one a green head and no error row.
TEST_F(ReportTest, FLACReport) {
  TMPEGNode Node;
  Node.Filename = QStringLiteral("/music/a.flac");
  Node.HasFLACError = true;
  Node.FLACError = QStringLiteral("<Undefined>");
  Node.FLACState = QStringLiteral("FLAC__STREAM_DECODER_ABORTED");
  TMPEGReportProducer Producer(Folder.path());
  const QString Target = Out.filePath(QStringLiteral("f.html"));
  ASSERT_EQ(Producer.CreateFLACReport(Node, Target), Target);
  const QString Page = ReadText(Target);
  EXPECT_TRUE(Page.contains(QStringLiteral("<title>MPEG Analyser</title>")));
  EXPECT_TRUE(Page.contains(QStringLiteral("charset=utf-8")));
  EXPECT_TRUE(Page.contains(QStringLiteral("clsTableHeadRed")));
  // The message is stored as "<Undefined>" and must appear in the cell as "Undefined".
  EXPECT_TRUE(Page.contains(QStringLiteral("FLAC Error message: </td><td class=\"bcr\">Undefined</td>")));
  EXPECT_TRUE(Page.contains(QStringLiteral("FLAC__STREAM_DECODER_ABORTED")));
  Node.HasFLACError = false;
  ASSERT_EQ(Producer.CreateFLACReport(Node, Target), Target);
  EXPECT_TRUE(ReadText(Target).contains(QStringLiteral("clsTableHeadGreen")));
  EXPECT_FALSE(ReadText(Target).contains(QStringLiteral("FLAC Error message")));
  // A target in a missing folder gives an empty result.
  EXPECT_EQ(Producer.CreateFLACReport(Node, Out.filePath(QStringLiteral("x/y/z.html"))), QString());
}

// ---------------------------------------------------------------------------------------------
TEST(FLACTesterTest, CleanDamagedAndForeignFiles) {
  ASSERT_TRUE(Fx().Ok());
  TFLACTester Tester;
  EXPECT_TRUE(Tester.TestFile(QStringLiteral("flac"), Fx().Path(QStringLiteral("good.flac"))));
  EXPECT_TRUE(Tester.ErrorMessage().isEmpty());

  QByteArray Damaged = Fx().Bytes(QStringLiteral("good.flac"));
  // Every seventh byte in a 2000-byte run from the middle is XORed with 0x5A, so frames fail to
  // decode and both a message and a decoder state are set.
  for (qsizetype I = Damaged.size() / 2; I < Damaged.size() / 2 + 2000; I += 7)
    Damaged[I] = char(Damaged[I] ^ 0x5A);
  EXPECT_FALSE(Tester.TestFile(QStringLiteral("flac"), Fx().Write(QStringLiteral("bad.flac"), Damaged)));
  EXPECT_FALSE(Tester.ErrorMessage().isEmpty());
  EXPECT_FALSE(Tester.DecoderState().isEmpty());

  // Same stream, wrong signature: decodes, but the MD5 check fails.
  QByteArray Signed = Fx().Bytes(QStringLiteral("good.flac"));
  const qsizetype Md5 = 8 + 18; // "fLaC", block header, then the signature at the end of STREAMINFO
  Signed[Md5] = char(Signed[Md5] ^ 0xFF);
  EXPECT_FALSE(Tester.TestFile(QStringLiteral("flac"), Fx().Write(QStringLiteral("md5.flac"), Signed)));
  EXPECT_EQ(Tester.ErrorMessage(), QStringLiteral("MD5 signature mismatch"));

  EXPECT_FALSE(Tester.TestFile(QStringLiteral("flac"), Fx().Path(QStringLiteral("cbr.mp3"))));
  EXPECT_FALSE(Tester.TestFile(QStringLiteral("flac"), Fx().Path(QStringLiteral("missing.flac"))));
  EXPECT_FALSE(Tester.ErrorMessage().isEmpty());
}

// ---------------------------------------------------------------------------------------------
TAnalyserSettings Settings(bool AWithFLAC) {
  TAnalyserSettings S;
  S.Verdicts = Verdicts;
  if (AWithFLAC)
    S.FLACPath = QStringLiteral("/usr/bin/flac");
  return S;
}

// The histogram list grows only for MPEG files, and BRCIndex is each file's position in it: the
// first MP3 gets 0, the second 1, and the FLAC file adds none.
TEST(AnalyseFileTest, RatingsAndNodes) {
  ASSERT_TRUE(Fx().Ok());
  TMPEGCheckerObject Checker(Verdicts);
  TBitrateList Histograms;
  const auto Good = TMP3AnalyzeThread::AnalyseFile(Checker, Fx().Path(QStringLiteral("vbr.mp3")), Settings(true), Histograms);
  EXPECT_EQ(Good->Item.Quality, TQualityRating::qrGood);
  EXPECT_TRUE(Good->Item.VBRFile);
  EXPECT_FALSE(Good->Item.BadLastFrame);
  EXPECT_EQ(Good->Item.BRCIndex, 0);
  EXPECT_TRUE(Good->Item.Report.startsWith(QStringLiteral("<?xml")));

  const auto NoHeader =
      TMP3AnalyzeThread::AnalyseFile(Checker, Fx().Path(QStringLiteral("vbr_notag.mp3")), Settings(true), Histograms);
  EXPECT_EQ(NoHeader->Item.Quality, TQualityRating::qrBad);
  EXPECT_TRUE(NoHeader->Item.CBRButVBR);
  EXPECT_EQ(NoHeader->Item.BRCIndex, 1);
  EXPECT_EQ(Histograms.size(), 2u);

  const auto Flac = TMP3AnalyzeThread::AnalyseFile(Checker, Fx().Path(QStringLiteral("good.flac")), Settings(true), Histograms);
  EXPECT_EQ(Flac->Item.Quality, TQualityRating::qrGood);
  EXPECT_FALSE(Flac->Item.HasFLACError);
  EXPECT_EQ(Histograms.size(), 2u);

  const auto Skipped =
      TMP3AnalyzeThread::AnalyseFile(Checker, Fx().Path(QStringLiteral("good.flac")), Settings(false), Histograms);
  // Without a flac path the FLAC file is left unscanned.
  EXPECT_EQ(Skipped->Item.Quality, TQualityRating::qrNotScanned);
}

// Every third frame starting with the second is raised to 160 kbps and padded to its length; the
// last frame is dropped because its length would need the offset of the next.
TEST(AnalyseFileTest, TwoBitratesAloneMakeAGoodFileMedium) {
  // Two bitrates without a VBR header add no points, but the verdict drops from good to medium.
  const QByteArray A = Fx().Bytes(QStringLiteral("cbr_notag.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(A);
  QByteArray Out;
  for (size_t I = 0; I + 1 < Offsets.size(); ++I) {
    QByteArray Frame = A.mid(Offsets[I], Offsets[I + 1] - Offsets[I]);
    if (I % 3 == 1) { // every third frame at 160 kbps, padded out to its length
      Frame[2] = char((quint8(Frame[2]) & 0x0F) | 0xA0);
      // A 160 kbps frame at 44100 Hz is 144 * 160000 / 44100 = 522 bytes, plus one when the
      // header's padding bit is set; the zeros make up the difference from the frame's old length.
      Frame.append(QByteArray(144 * 160000 / 44100 + ((quint8(Frame[2]) >> 1) & 1) - Frame.size(), '\0'));
    }
    Out += Frame;
  }
  TMPEGCheckerObject Checker(Verdicts);
  TBitrateList Histograms;
  const auto Item = TMP3AnalyzeThread::AnalyseFile(Checker, Fx().Write(QStringLiteral("mixed.mp3"), Out), Settings(false), Histograms);
  EXPECT_TRUE(Item->Item.IsVBRButNotDetected);
  EXPECT_EQ(Checker.Score(), 0);
  EXPECT_EQ(Item->Item.Quality, TQualityRating::qrMedium);
}

// RatingOf looks the text up in the verdict list; an empty or unknown text gives qrNotScanned.
TEST(AnalyseFileTest, RatingComesFromTheVerdictText) {
  const TAnalyserSettings S = Settings(false);
  EXPECT_EQ(S.RatingOf(QStringLiteral("Good")), TQualityRating::qrGood);
  EXPECT_EQ(S.RatingOf(QStringLiteral("Bad")), TQualityRating::qrBad);
  EXPECT_EQ(S.RatingOf(QString()), TQualityRating::qrNotScanned);
  EXPECT_EQ(S.RatingOf(QStringLiteral("Splendid")), TQualityRating::qrNotScanned);
}

// The hook runs once per file before it is analysed, with ActiveFilename set; the missing third
// file ends the run, so the hook sees three files and only the first two leave results.
TEST(AnalyseThreadTest, WorkerRunsToTheEndOrStopsAtAFailure) {
  ASSERT_TRUE(Fx().Ok());
  TBitrateList Histograms;
  TAnalyzeResultList Results;
  const QStringList Files{Fx().Path(QStringLiteral("cbr.mp3")), Fx().Path(QStringLiteral("mono.mp3")),
                          Fx().Path(QStringLiteral("missing.mp3")), Fx().Path(QStringLiteral("vbr.mp3"))};
  TMP3AnalyzeWaitThread Wait(Files, &Histograms, &Results, Settings(false));
  EXPECT_EQ(Wait.IteratorMax(), 4);
  QStringList Seen;
  Wait.ThreadMethod = [&] { Seen.append(Wait.ActiveFilename()); };
  QEventLoop Loop;
  QObject::connect(&Wait, &QThread::finished, &Loop, &QEventLoop::quit);
  Wait.start();
  // The single shot quits the loop after 60 s if the thread never finishes, so the test cannot
  // hang.
  QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
  Loop.exec();
  ASSERT_TRUE(Wait.isFinished());
  // The missing file ends the run: the two before it keep their results.
  ASSERT_EQ(Results.size(), 2u);
  EXPECT_EQ(Results[0]->Item.Quality, TQualityRating::qrGood);
  EXPECT_EQ(Results[1]->Item.Filename, Files[1]);
  EXPECT_EQ(Seen, Files.mid(0, 3));
}

// TerminateThread is called from the hook when the iterator reaches 2; the run stops between
// files, so two results are expected, three if the file already under way still finishes.
TEST(AnalyseThreadTest, StopTakesEffectBetweenFiles) {
  ASSERT_TRUE(Fx().Ok());
  TBitrateList Histograms;
  TAnalyzeResultList Results;
  QStringList Files;
  for (int I = 0; I < 20; ++I)
    Files.append(Fx().Path(QStringLiteral("cbr.mp3")));
  TMP3AnalyzeWaitThread Wait(Files, &Histograms, &Results, Settings(false));
  // Stop from the progress hook before the third file: that file is not started.
  Wait.ThreadMethod = [&] {
    if (Wait.Iterator() == 2)
      Wait.TerminateThread();
  };
  QEventLoop Loop;
  QObject::connect(&Wait, &QThread::finished, &Loop, &QEventLoop::quit);
  Wait.start();
  QTimer::singleShot(60000, &Loop, &QEventLoop::quit);
  Loop.exec();
  EXPECT_GE(Results.size(), 2u);
  EXPECT_LE(Results.size(), 3u);
}

} // namespace
