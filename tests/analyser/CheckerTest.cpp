/*
 * Runs TMPEGCheckerObject on fixture files, either as encoded or edited byte by byte: garbage or
 * zeros inserted before chosen frames, files cut short, Xing or VBRI fields rewritten. Each test
 * checks the verdict, score, counters, findings and the XML report. Check runs one analysis and
 * then extracts the report, so a report always belongs to the last CheckMPEG call on that checker.
 * Further tests cover TNumberItem percentages, a corpus and regression files that need only a
 * well-formed document, and the one rule TAnalyserSettings uses to decide which files are
 * analysed.
 */
#include "AnalyserFixtures.h"
#include "CorpusDir.h"
#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// These four verdict names are passed to every checker. In the tests below, a score of 0 gives
// Good, 1 gives Medium, 2 or 3 give Poor, and 8 or 100 give Bad.
const QStringList Verdicts{QStringLiteral("Good"), QStringLiteral("Medium"), QStringLiteral("Poor"),
                           QStringLiteral("Bad")};

TAnalyserFixtures &Fx() { return TAnalyserFixtures::Instance(); }

// The reader runs to the end, so an XML error anywhere in the document is found. AError, when
// given, receives the message with its line number.
bool WellFormed(const QString &AXml, QString *AError = nullptr) {
  QXmlStreamReader R(AXml);
  while (!R.atEnd())
    R.readNext();
  if (R.hasError() && AError)
    *AError = R.errorString() + QStringLiteral(" at line %1").arg(R.lineNumber());
  return !R.hasError();
}

struct TCheck {
  QString Verdict;
  QString Report;
  TBitrateItem Histogram;
};

// The last argument is false here. BadPicturesAddToTheScore shows that true adds 100 points and a
// BadAPIC entry.
TCheck Check(TMPEGCheckerObject &AChecker, const QString &APath) {
  TCheck C;
  C.Verdict = AChecker.CheckMPEG(APath, &C.Histogram, false);
  C.Report = AChecker.ExtractReport();
  return C;
}

// 0x55 is never 0xFF, so a run of it holds no frame sync.
QByteArray Garbage(int ACount) { return QByteArray(ACount, '\x55'); }

// Inserts AData in front of each frame whose index is in AFrames.
QByteArray InsertAtFrames(const QByteArray &AFile, const std::vector<int> &AFrames, const QByteArray &AData) {
  // Offsets come from the unchanged file. Inserting from the highest listed index downward keeps
  // the lower offsets valid, so AFrames must be ascending. An index past the last frame throws
  // from at().
  const auto Offsets = TAnalyserFixtures::FrameOffsets(AFile);
  QByteArray Out = AFile;
  for (auto It = AFrames.rbegin(); It != AFrames.rend(); ++It)
    Out.insert(Offsets.at(size_t(*It)), AData);
  return Out;
}

class CheckerTest : public ::testing::Test {
protected:
  // gtest builds a new fixture for each test, so every TEST_F starts with a fresh checker. Tests
  // that check several files reuse that checker.
  void SetUp() override { ASSERT_TRUE(Fx().Ok()) << "lame, ffmpeg and flac are needed to make the fixtures"; }
  TMPEGCheckerObject Checker{Verdicts};
};

// ---------------------------------------------------------------------------------------------
struct TCleanCase {
  const char *File;
  const char *Version;
  const char *Layer;
  const char *Channels;
  int Bitrate; // 0: varies
  bool VBRHeader;
};

class CleanFileTest : public CheckerTest, public ::testing::WithParamInterface<TCleanCase> {};

TEST_P(CleanFileTest, IsGoodWithOneFrameChain) {
  const TCleanCase &P = GetParam();
  const TCheck C = Check(Checker, Fx().Path(QString::fromLatin1(P.File)));
  EXPECT_EQ(C.Verdict, QStringLiteral("Good"));
  EXPECT_EQ(Checker.Score(), 0);
  EXPECT_EQ(Checker.SyncErrors(), 0);
  EXPECT_FALSE(Checker.NullFile());
  EXPECT_FALSE(Checker.BadLeadingData());
  EXPECT_EQ(Checker.IsVBR(), P.VBRHeader);
  EXPECT_TRUE(Checker.IsComplete());
  // The version and layer names come from the first frame's header IDs.
  EXPECT_EQ(TMPEGNames::Version(Checker.MPEGInfo().FFrame.VersionID), QString::fromLatin1(P.Version));
  EXPECT_EQ(TMPEGNames::Layer(Checker.MPEGInfo().FFrame.LayerID), QString::fromLatin1(P.Layer));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Channels value=\"%1\"/>").arg(QLatin1String(P.Channels))));
  // For CBR, one histogram bar must hold every frame, and the computed bitrate must equal the
  // nominal one.
  if (P.Bitrate) {
    EXPECT_EQ(Checker.CalculatedBitrate(), P.Bitrate);
    ASSERT_EQ(C.Histogram.NumberList.size(), 1u);
    EXPECT_EQ(C.Histogram.NumberList[0]->Number, P.Bitrate);
    EXPECT_TRUE(C.Report.contains(QStringLiteral("<Percent value=\"100.00\"/>")));
  } else {
    // vbr.mp3 must spread over more than three bitrates.
    EXPECT_GT(C.Histogram.NumberList.size(), 3u);
  }
  // The frame with the Xing/Info header counts among the syncs but not in the histogram.
  const int Histogram = int(Checker.BitrateList().size());
  EXPECT_EQ(Checker.SyncsRead(), Checker.FirstFrame().FIsXing ? Histogram + 1 : Histogram);
  // The sync count must match the independent walk of FrameOffsets, so the checker neither skips
  // nor invents frames.
  EXPECT_EQ(size_t(Checker.SyncsRead()), TAnalyserFixtures::FrameOffsets(Fx().Bytes(QString::fromLatin1(P.File))).size());
  QString Error;
  EXPECT_TRUE(WellFormed(C.Report, &Error)) << Error.toStdString();
}

// The cases cover CBR with and without the Info frame, VBR, MPEG 2 and 2.5 made by resampling,
// mono, and Layer II.
INSTANTIATE_TEST_SUITE_P(
    Encoded, CleanFileTest,
    ::testing::Values(TCleanCase{"cbr.mp3", "MPEG 1", "Layer III", "Joint Stereo", 128, false},
                      TCleanCase{"cbr_notag.mp3", "MPEG 1", "Layer III", "Joint Stereo", 128, false},
                      TCleanCase{"vbr.mp3", "MPEG 1", "Layer III", "Joint Stereo", 0, true},
                      TCleanCase{"mpeg2.mp3", "MPEG 2", "Layer III", "Joint Stereo", 64, false},
                      TCleanCase{"mpeg25.mp3", "MPEG 2.5", "Layer III", "Joint Stereo", 32, false},
                      TCleanCase{"mono.mp3", "MPEG 1", "Layer III", "Mono", 96, false},
                      TCleanCase{"layer2.mp2", "MPEG 1", "Layer II", "Stereo", 192, false}));

TEST_F(CheckerTest, LameHeadersOfTheFirstFrameReachTheDocument) {
  const TCheck C = Check(Checker, Fx().Path(QStringLiteral("vbr.mp3")));
  const TMPEGFrame &F = Checker.FirstFrame();
  EXPECT_TRUE(F.FIsXing);
  EXPECT_FALSE(F.FErrorInXingHeader);
  // 32 is the side-information size of MPEG 1 stereo, so the Xing text follows the 4-byte header
  // and those 32 bytes.
  EXPECT_EQ(F.FExpectedXingOffset, 32);
  EXPECT_TRUE(F.FIsLAME);
  EXPECT_TRUE(F.FXINGFlags.Frames && F.FXINGFlags.Bytes && F.FXINGFlags.TOC);
  // The Xing frame count leaves out the header frame itself.
  EXPECT_EQ(F.FXingFrames, Checker.SyncsRead() - 1);
  EXPECT_EQ(F.FLameVBRMethod, QStringLiteral("vbr mtrh"));
  EXPECT_EQ(F.FLameEncoderDelay, 576);
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<lame-tag>")));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<frames value=\"%1\"/>").arg(F.FXingFrames)));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Encoder value=\"LAME 3.10\"/>")));
  EXPECT_TRUE(C.Report.endsWith(QStringLiteral("</Summary>\r\n</Analysis>")));
}

TEST_F(CheckerTest, VaryingBitratesWithoutHeaderAreFlagged) {
  const TCheck C = Check(Checker, Fx().Path(QStringLiteral("vbr_notag.mp3")));
  // vbr_notag.mp3 has frames of varying bitrate but no Xing/Info frame.
  EXPECT_TRUE(Checker.IsVBRButNotDetected());
  EXPECT_FALSE(Checker.IsVBR());
  // More than three bitrates: 100 points.
  EXPECT_EQ(Checker.Score(), 100);
  EXPECT_EQ(C.Verdict, QStringLiteral("Bad"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<BadVBR value=\"1\"/>")));
}

TEST_F(CheckerTest, TwoBitratesWithoutHeaderCostNothing) {
  // Alternate frames of 128 and 160 kbps: VBR without a header, but only two bars.
  const QByteArray A = Fx().Bytes(QStringLiteral("cbr_notag.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(A);
  QByteArray Out;
  // The loop stops one offset early, which drops the final frame, so each frame's length is the
  // gap to the next offset.
  for (size_t I = 0; I + 1 < Offsets.size(); ++I) {
    QByteArray Frame = A.mid(Offsets[I], Offsets[I + 1] - Offsets[I]);
    if (I % 2) {
      // 160 kbps: index 10; pad the frame to the longer length with zeros.
      Frame[2] = char((quint8(Frame[2]) & 0x0F) | 0xA0);
      // 144*160000/44100 = 522, plus the padding bit. The original frame is 417 plus the same bit,
      // so 105 zero bytes are appended.
      const int Length = 144 * 160000 / 44100 + ((quint8(Frame[2]) >> 1) & 1);
      Frame.append(QByteArray(Length - Frame.size(), '\0'));
    }
    Out += Frame;
  }
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("alternate.mp3"), Out));
  EXPECT_TRUE(Checker.IsVBRButNotDetected());
  // The two bars are 128 and 160 kbps.
  EXPECT_EQ(C.Histogram.NumberList.size(), 2u);
  EXPECT_EQ(Checker.Score(), 0);
  EXPECT_EQ(Checker.SyncErrors(), 0);
}

// ---------------------------------------------------------------------------------------------
TEST_F(CheckerTest, GarbageRunsCountOnceEach) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  struct {
    std::vector<int> Frames;
    int Errors;
    const char *Verdict;
  } Cases[] = {{{40}, 1, "Medium"}, {{20, 40, 60}, 3, "Poor"}, {{10, 20, 30, 40, 50, 60, 70, 80}, 8, "Bad"}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Errors);
    const TCheck C =
        Check(Checker, Fx().Write(QStringLiteral("garbage.mp3"), InsertAtFrames(Cbr, Case.Frames, Garbage(333))));
    EXPECT_EQ(Checker.SyncErrors(), Case.Errors);
    EXPECT_EQ(Checker.Score(), Case.Errors);
    EXPECT_EQ(C.Verdict, QString::fromLatin1(Case.Verdict));
    EXPECT_EQ(C.Report.count(QStringLiteral("<MPEGSyncError ")), Case.Errors);
    // Only sync errors past the seventh carry score="high", so 8 errors give one such entry and
    // fewer give none.
    EXPECT_EQ(C.Report.count(QStringLiteral("score=\"high\"")), std::max(0, Case.Errors - 7));
  }
}

TEST_F(CheckerTest, ZeroRunsBetweenFramesAreStretches) {
  // The scan steps over zero bytes without a sync error; they are a finding with place and length.
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(Cbr);
  const TCheck C =
      Check(Checker, Fx().Write(QStringLiteral("zeros.mp3"), InsertAtFrames(Cbr, {50, 120}, QByteArray(1000, '\0'))));
  EXPECT_EQ(Checker.SyncErrors(), 0);
  ASSERT_EQ(Checker.DamagedStretches(), 2);
  EXPECT_EQ(Checker.Findings()[0].Kind, TMPEGFindingKind::fkZeroStretch);
  // The first finding sits at frame 50's original offset, since nothing was inserted before it.
  EXPECT_EQ(Checker.Findings()[0].Position, Offsets[50]);
  EXPECT_EQ(Checker.Findings()[0].Length, 1000);
  // The second finding is shifted by the 1000 bytes inserted at frame 50.
  EXPECT_EQ(Checker.Findings()[1].Position, Offsets[120] + 1000);
  EXPECT_EQ(Checker.Findings()[0].Text,
            QStringLiteral("Zero-filled stretch of 1000 bytes at offset %1").arg(Offsets[50]));
  // Each stretch costs one point, so two stretches give Poor.
  EXPECT_EQ(Checker.Score(), 2);
  EXPECT_EQ(C.Verdict, QStringLiteral("Poor"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<DamagedStretches value=\"2\"/>")));
}

TEST_F(CheckerTest, SyncErrorRecordsPositionFramesAndTime) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(Cbr);
  // 50 garbage bytes go in before frame 200, and all earlier frames keep their offsets.
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("one.mp3"), InsertAtFrames(Cbr, {200}, Garbage(50))));
  ASSERT_EQ(Checker.SyncErrors(), 1);
  // The error is met where frame 200 should have started; the position is past the four bytes read.
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Position>%1</Position>").arg(Offsets[200] + 4)));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<SyncNo>200</SyncNo>")));
  // About 5.2 s in at 128 kbps: shown as 00:05, playback from 3 s.
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Time>00:05</Time>")));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<TimeInSeconds>3</TimeInSeconds>")));
}

TEST_F(CheckerTest, TruncatedLastFrameIsAFindingButNoSyncError) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  // Removing 100 bytes from the end cuts into the last frame. That single finding costs one point,
  // which gives Medium.
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("cut.mp3"), Cbr.left(Cbr.size() - 100)));
  EXPECT_EQ(C.Verdict, QStringLiteral("Medium"));
  EXPECT_EQ(Checker.Score(), 1);
  EXPECT_EQ(Checker.SyncErrors(), 0);
  EXPECT_FALSE(Checker.IsComplete());
  EXPECT_TRUE(Checker.LastFrameCut());
  // One frame short of the Info header's count is no truncation of the stream.
  EXPECT_FALSE(Checker.Truncated());
  EXPECT_FALSE(Checker.VBRCountMismatch());
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<CompleteFile value=\"0\"/>")));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("kind=\"last-frame-cut\"")));
  const qsizetype Last = TAnalyserFixtures::FrameOffsets(Cbr).back();
  // Length is the whole last frame in the uncut file, and the finding reports Length - 100 of
  // Length bytes.
  const qsizetype Length = Cbr.size() - Last;
  ASSERT_EQ(Checker.Findings().size(), 1u);
  EXPECT_EQ(Checker.Findings()[0].Text,
            QStringLiteral("File is truncated: the last frame has %1 of %2 bytes").arg(Length - 100).arg(Length));
  EXPECT_EQ(Checker.Findings()[0].Position, Last);
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Truncated value=\"1\"/>")));
}

TEST_F(CheckerTest, TruncationAgainstTheInfoHeaderCount) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(Cbr);
  // Cut exactly behind frame 139: whole frames only, 138 audio frames of the header's 231.
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("cut60.mp3"), Cbr.left(Offsets[139])));
  // Cutting at Offsets[139] keeps frames 0 to 138, which is 139 frames, one of them the Info
  // frame.
  EXPECT_TRUE(Checker.Truncated());
  EXPECT_FALSE(Checker.LastFrameCut());
  EXPECT_TRUE(Checker.VBRCountMismatch());
  EXPECT_FALSE(Checker.IncorrectVBR()); // the old size estimate alone would have let it pass
  EXPECT_EQ(C.Verdict, QStringLiteral("Bad"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("File is truncated: 138 of 231 frames present")));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<BadVBRCount value=\"1\"/>")));
  // Two frames short is within what encoders leave out.
  Check(Checker, Fx().Write(QStringLiteral("cut2.mp3"), Cbr.left(Offsets[Offsets.size() - 2])));
  // Cutting at Offsets[size - 2] keeps every frame but the last two.
  EXPECT_FALSE(Checker.Truncated());
}

TEST_F(CheckerTest, TrailingGarbageCountsOnlyBeforeTheLastFourBytes) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
  // A tail of 4 garbage bytes gives no sync error, while 10 bytes give one.
  for (const auto &[Count, Errors] : {std::pair{4, 0}, std::pair{10, 1}}) {
    SCOPED_TRACE(Count);
    Check(Checker, Fx().Write(QStringLiteral("tail.mp3"), Cbr + Garbage(Count)));
    EXPECT_EQ(Checker.SyncErrors(), Errors);
  }
}

TEST_F(CheckerTest, LeadingData) {
  const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr_notag.mp3"));
  // 10 header bytes plus a 90-byte body make a 100-byte tag, hence size="100" and an MPEGStart of
  // 100.
  const QByteArray Tag = TAnalyserFixtures::ID3v2Tag(90);
  struct {
    const char *Name;
    QByteArray Lead;
    int Score;
    bool Bad;
  } Cases[] = {{"junk100", Garbage(100), 100, true},
               {"junk20000", Garbage(20000), 1, true},
               {"zeros", QByteArray(5000, '\0'), 0, false}};
  // 100 junk bytes cost 100 points, and 20000 cost only 1; both set BadLeadingData. Zero bytes are
  // skipped at no cost.
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TCheck C = Check(Checker, Fx().Write(QStringLiteral("lead.mp3"), Tag + Case.Lead + Cbr));
    EXPECT_EQ(Checker.Score(), Case.Score);
    EXPECT_EQ(Checker.BadLeadingData(), Case.Bad);
    EXPECT_EQ(Checker.SyncErrors(), 0);
    EXPECT_TRUE(C.Report.contains(QStringLiteral("<ID3v2 value=\"1\" size=\"100\"/>")));
    if (Case.Bad) {
      // With bad leading data, the stream start is reported at the end of the tag, and the junk is
      // counted in LeadingByteCount.
      EXPECT_EQ(Checker.MPEGStart(), 100);
      EXPECT_GE(Checker.LeadingByteCount(), Case.Lead.size());
    } else {
      // With zeros, the start moves past them to 100 + 5000 = 5100.
      EXPECT_EQ(Checker.MPEGStart(), 100 + Case.Lead.size());
      EXPECT_EQ(C.Verdict, QStringLiteral("Good"));
    }
  }
  Check(Checker, Fx().Write(QStringLiteral("lead.mp3"), Tag + Garbage(100) + Cbr));
  // With 100 junk bytes the count is exact; the EXPECT_GE above only bounds it.
  EXPECT_EQ(Checker.LeadingByteCount(), 100);
}

TEST_F(CheckerTest, LeadingWaveHeaderIsSkipped) {
  // 16 bytes of "RIFF", a zero size, "WAVE" and "fmt " are padded with 0x01 to 72 bytes, so the
  // MPEG stream must start at 72.
  QByteArray Riff("RIFF\0\0\0\0WAVEfmt ", 16);
  Riff.append(QByteArray(72 - Riff.size(), '\x01'));
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("riff.mp3"), Riff + Fx().Bytes(QStringLiteral("cbr.mp3"))));
  EXPECT_TRUE(Checker.HasLeadingWAVEHeader());
  EXPECT_FALSE(Checker.BadLeadingData());
  EXPECT_EQ(Checker.MPEGStart(), 72);
  EXPECT_EQ(C.Verdict, QStringLiteral("Good"));
}

// ---------------------------------------------------------------------------------------------
// Offset of the "Xing" text in the first frame of a LAME MPEG 1 stereo file.
qsizetype XingAt(const QByteArray &AFile) { return AFile.indexOf("Xing"); }

TEST_F(CheckerTest, XingBytesThatDisagreeWithTheFileSize) {
  QByteArray Vbr = Fx().Bytes(QStringLiteral("vbr_long.mp3"));
  const qsizetype X = XingAt(Vbr);
  // 36 is the 4-byte frame header plus 32 bytes of MPEG 1 stereo side information.
  ASSERT_EQ(X, 36);
  // The Xing layout is the tag, then 4 flag bytes, then the big-endian frame count at +8 and the
  // byte count at +12. The byte count is multiplied by 10.
  qToBigEndian<quint32>(qFromBigEndian<quint32>(Vbr.constData() + X + 12) * 10, Vbr.data() + X + 12);
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("badbytes.mp3"), Vbr));
  EXPECT_TRUE(Checker.IncorrectVBR());
  EXPECT_EQ(Checker.Score(), 100);
  EXPECT_EQ(C.Verdict, QStringLiteral("Bad"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<BadVBRHeader value=\"1\"/>")));
}

TEST_F(CheckerTest, XingFrameCountThatDisagreesWithTheStream) {
  QByteArray Vbr = Fx().Bytes(QStringLiteral("vbr_long.mp3"));
  const qsizetype X = XingAt(Vbr);
  // The frame count is read from +8 and written back multiplied by 3.
  const quint32 Frames = qFromBigEndian<quint32>(Vbr.constData() + X + 8);
  qToBigEndian<quint32>(Frames * 3, Vbr.data() + X + 8);
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("badcount.mp3"), Vbr));
  // The size estimate scales with the claimed length: only the counts show it.
  EXPECT_FALSE(Checker.IncorrectVBR());
  EXPECT_TRUE(Checker.VBRCountMismatch());
  // Its byte count fits the stream: the header is wrong, the file is whole.
  EXPECT_FALSE(Checker.Truncated());
  EXPECT_EQ(Checker.Score(), 100);
  EXPECT_EQ(C.Verdict, QStringLiteral("Bad"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<frames value=\"%1\"/>").arg(Frames * 3)));
  // NumberOfSyncs is the stream's frames plus the header frame.
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<NumberOfSyncs value=\"%1\"/>").arg(Frames + 1)));
  ASSERT_EQ(Checker.Findings().size(), 1u);
  EXPECT_EQ(Checker.Findings()[0].Text,
            QStringLiteral("VBR header frame count %1 differs from the stream's %2").arg(Frames * 3).arg(Frames));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("kind=\"vbr-frame-count\"")));
}

TEST_F(CheckerTest, XingAtAWrongOffsetIsBroken) {
  QByteArray Vbr = Fx().Bytes(QStringLiteral("vbr.mp3"));
  const qsizetype X = XingAt(Vbr);
  // Move the Xing/LAME block from 32 to 17 bytes after the header.
  const QByteArray Block = Vbr.mid(X, 160);
  Vbr.replace(X, 160, QByteArray(160, '\0'));
  Vbr.replace(4 + 17, 160, Block);
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("moved.mp3"), Vbr));
  EXPECT_TRUE(Checker.BrokenXINGHeader());
  EXPECT_EQ(Checker.XingExpectedOffset(), 32);
  EXPECT_GE(Checker.Score(), 100);
  EXPECT_EQ(C.Verdict, QStringLiteral("Bad"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<BrokenXING value=\"1\"/>")));

  // The next file starts afresh.
  const TCheck Null = Check(Checker, Fx().Write(QStringLiteral("zeros.mp3"), QByteArray(50000, '\0')));
  EXPECT_FALSE(Checker.BrokenXINGHeader());
  EXPECT_TRUE(Null.Report.contains(QStringLiteral("<BrokenXING value=\"0\"/>")));
}

TEST_F(CheckerTest, VBRIHeaderOfTheFirstFrame) {
  QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr_notag.mp3"));
  QByteArray V("VBRI", 4);
  // U16 and U32 append big-endian values to V.
  auto U16 = [&](quint16 A) { V.append(char(A >> 8)).append(char(A & 0xFF)); };
  auto U32 = [&](quint32 A) { U16(quint16(A >> 16)); U16(quint16(A)); };
  const int Frames = int(TAnalyserFixtures::FrameOffsets(Cbr).size());
  // The VBRI fields, in order: version 1, delay 1105, quality 75, byte count, frame count, 0 TOC
  // entries, scale 1, 2 bytes per entry, 1 frame per entry. With zero entries no table follows.
  U16(1); U16(1105); U16(75); U32(quint32(Cbr.size())); U32(quint32(Frames)); U16(0); U16(1); U16(2); U16(1);
  // The header is written at 36 (4-byte header plus 32 bytes of side information) in a file
  // without an Info frame.
  Cbr.replace(36, V.size(), V);
  const TCheck C = Check(Checker, Fx().Write(QStringLiteral("vbri.mp3"), Cbr));
  EXPECT_TRUE(Checker.FirstFrame().FIsVBRI);
  EXPECT_EQ(Checker.FirstFrame().FVBRIFrames, quint32(Frames));
  EXPECT_EQ(Checker.FirstFrame().FVBRIQuality, 75);
  EXPECT_TRUE(Checker.IsVBR());
  EXPECT_EQ(Checker.MPEGInfo().Encoder(), QStringLiteral("FhG"));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<vbri-tag>")));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Encoder value=\"FhG\"/>")));
  EXPECT_EQ(C.Verdict, QStringLiteral("Good"));
}

TEST_F(CheckerTest, FilesWithoutFrames) {
  QByteArray Noise(40000, '\0');
  // A fixed seed gives the same noise on every run.
  QRandomGenerator Random(7);
  for (char &C : Noise)
    C = char(Random.bounded(0, 0xF0)); // never a sync byte
  const QByteArray Zeros = TAnalyserFixtures::ID3v2Tag(200) + QByteArray(70000, 0);
  // Noise, a tag followed only by zeros, and an empty file must all count as null files.
  for (const QByteArray &Data : {Noise, Zeros, QByteArray()}) {
    const TCheck C = Check(Checker, Fx().Write(QStringLiteral("null.mp3"), Data));
    EXPECT_TRUE(Checker.NullFile());
    EXPECT_EQ(C.Verdict, QStringLiteral("Bad"));
    EXPECT_TRUE(C.Report.contains(QStringLiteral("<Version value=\"MPEG ?\"/>")));
    EXPECT_TRUE(C.Report.contains(QStringLiteral("<Channels value=\"Unknown\"/>")));
    EXPECT_TRUE(C.Report.contains(QStringLiteral("<Emphasis value=\"Unknown\"/>")));
    EXPECT_TRUE(WellFormed(C.Report));
  }
}

TEST_F(CheckerTest, WithoutHistogramOnlyTheScanSections) {
  // Without a histogram the verdict is empty, and the report leaves out the Overview and Summary
  // sections.
  EXPECT_EQ(Checker.CheckMPEG(Fx().Path(QStringLiteral("cbr.mp3")), nullptr, false), QString());
  const QString Report = Checker.ExtractReport();
  EXPECT_FALSE(Report.contains(QStringLiteral("<Overview>")));
  EXPECT_FALSE(Report.contains(QStringLiteral("<Summary>")));
  EXPECT_TRUE(Report.contains(QStringLiteral("<MPEGSyncErrors>")));
  EXPECT_TRUE(Report.contains(QStringLiteral("<MPEGHeader>")));
  EXPECT_TRUE(WellFormed(Report));
}

TEST_F(CheckerTest, BadPicturesAddToTheScore) {
  TBitrateItem Histogram;
  // A true last argument adds 100 points, so even the clean file becomes Bad.
  EXPECT_EQ(Checker.CheckMPEG(Fx().Path(QStringLiteral("cbr.mp3")), &Histogram, true), QStringLiteral("Bad"));
  EXPECT_EQ(Checker.Score(), 100);
  EXPECT_TRUE(Checker.ExtractReport().contains(QStringLiteral("<BadAPIC value=\"1\"/>")));
}

TEST_F(CheckerTest, TrailingID3v1TagIsNotAudio) {
  QByteArray Tagged = Fx().Bytes(QStringLiteral("cbr.mp3"));
  // An ID3v1 tag is 128 bytes: "TAG" followed by 125 bytes.
  Tagged += QByteArray("TAG") + QByteArray(125, 'a');
  const QString Path = Fx().Write(QStringLiteral("v1.mp3"), Tagged);
  // The audio file object reads ID3v1 tags: a file it no longer sees as tagged is a fault here,
  // not a reason to skip.
  TPMKAudioFile Probe;
  ASSERT_TRUE(Probe.LoadFromFile(Path));
  ASSERT_TRUE(Probe.GetTags().ID3v1);
  const TCheck C = Check(Checker, Path);
  EXPECT_EQ(C.Verdict, QStringLiteral("Good"));
  EXPECT_EQ(Checker.SyncErrors(), 0);
  EXPECT_TRUE(Checker.IsComplete());
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<ID3v1 value=\"1\" size=\"128\"/>")));
  // End is the end of the audio, just before the 128-byte tag.
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<End value=\"%1\"/>").arg(Tagged.size() - 128)));
}

TEST_F(CheckerTest, NamesAreEscapedIntoTheDocument) {
  const QString Path = Fx().Write(QStringLiteral("Rock & 'Roll' (Live) é.mp3"), Fx().Bytes(QStringLiteral("cbr.mp3")));
  const TCheck C = Check(Checker, Path);
  EXPECT_TRUE(WellFormed(C.Report));
  // é appears as the numeric reference &#233;. The second expected form also escapes quotes and
  // parentheses with backslashes.
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<Filename value=\"Rock &amp; &apos;Roll&apos; (Live) &#233;.mp3\"/>")));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("Rock &amp; \\'Roll\\' \\(Live\\) &#233;.mp3\"/>")));
}

TEST_F(CheckerTest, MissingFileThrows) {
  // A missing file throws, and the type caught is std::exception or one derived from it.
  EXPECT_THROW(Checker.CheckMPEG(Fx().Path(QStringLiteral("missing.mp3")), nullptr, false), std::exception);
}

TEST(NumberItemTest, Percentages) {
  // 25 of a total of 100 gives "25.00", and 25 of 50 gives 50.0. A total of 0 gives "0" and 0.0
  // instead of a division.
  const TNumberItem Item(128, 25);
  EXPECT_EQ(Item.PercentOf(100), QStringLiteral("25.00"));
  EXPECT_EQ(Item.PercentOf(0), QStringLiteral("0"));
  EXPECT_DOUBLE_EQ(Item.PercentOfAsDouble(50), 50.0);
  EXPECT_DOUBLE_EQ(Item.PercentOfAsDouble(0), 0.0);
}

// Real files from other projects: no crash, no sanitizer report, a readable document.
TEST(CorpusTest, EveryMPEGFileIsAnalysed) {
  SW_SKIP_WITHOUT_CORPUS();
  const QString Corpus = CorpusDir();
  // One checker is reused for every file, so state left over between files would show up here.
  TMPEGCheckerObject Checker(Verdicts);
  int Files = 0;
  QDirIterator It(Corpus, {QStringLiteral("*.mp3"), QStringLiteral("*.mp2"), QStringLiteral("*.MP3")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    SCOPED_TRACE(Path.toStdString());
    TBitrateItem Histogram;
    const QString Verdict = Checker.CheckMPEG(Path, &Histogram, false);
    EXPECT_TRUE(Verdicts.contains(Verdict));
    QString Error;
    EXPECT_TRUE(WellFormed(Checker.ExtractReport(), &Error)) << Error.toStdString();
    ++Files;
  }
  // More than 10 files are required, so an empty or wrong corpus path cannot pass unnoticed.
  EXPECT_GT(Files, 10);
}

} // namespace

// Inputs that once made the checker fail under the sanitizers (fuzzing): each must still give a
// well-formed document.
TEST(CheckerRegression, EveryFileGivesAWellFormedDocument) {
  const QDir Folder(QStringLiteral(SW_SOURCE_DIR "/tests/analyser/data/regression"));
  const QStringList Files = Folder.entryList(QDir::Files);
  // An empty folder fails here instead of passing with no checks.
  ASSERT_FALSE(Files.isEmpty());
  for (const QString &Name : Files) {
    SCOPED_TRACE(Name.toStdString());
    TMPEGCheckerObject Checker{Verdicts};
    const TCheck C = Check(Checker, Folder.filePath(Name));
    QString Error;
    EXPECT_TRUE(WellFormed(C.Report, &Error)) << Error.toStdString();
  }
}

// The size of a VBRI table is the product of two 16-bit counts, which passes what an int holds.
TEST(CheckerRegression, VBRITableSizeOfLargeCounts) {
  TMPEGCheckerObject Checker{Verdicts};
  const TCheck C =
      Check(Checker, QStringLiteral(SW_SOURCE_DIR "/tests/analyser/data/regression/vbri-toc-size-overflow.mp3"));
  const TMPEGFrame &F = Checker.FirstFrame();
  ASSERT_TRUE(F.FIsVBRI);
  // The product is computed in qint64, and the test expects it to pass INT_MAX.
  EXPECT_EQ(F.FVBRITOCSize, qint64(F.FVBRISizePerEntry) * F.FVBRITocEntries);
  EXPECT_GT(F.FVBRITOCSize, qint64(std::numeric_limits<int>::max()));
  EXPECT_TRUE(C.Report.contains(QStringLiteral("<toc-size value=\"%1\"/>").arg(F.FVBRITOCSize)));
}

// One rule decides what the analyser takes, for the analyser window, the analyse command and the
// join's analysis alike.
TEST(AnalyserSettings, OneRuleForWhatIsAnalysed) {
  QTemporaryDir Dir;
  // An empty file named "flac" is enough for the tester path; a missing path or a folder is not.
  const QString Tester = Dir.filePath(QStringLiteral("flac"));
  QFile T(Tester);
  ASSERT_TRUE(T.open(QIODevice::WriteOnly));
  T.close();
  const struct {
    const char *File;
    QString FLACPath;
    TAnalysable Expected;
  } Cases[] = {
      {"a.mp3", {}, TAnalysable::anMPEG},
      {"b.MP2", {}, TAnalysable::anMPEG},
      {"c.flac", Tester, TAnalysable::anFLAC},
      {"c.fla", Tester, TAnalysable::anFLAC},
      {"c.flac", {}, TAnalysable::anNoFLACTester},
      {"c.flac", Dir.filePath(QStringLiteral("missing-flac")), TAnalysable::anNoFLACTester},
      {"c.flac", Dir.path(), TAnalysable::anNoFLACTester},
      {"d.wav", Tester, TAnalysable::anOtherFormat},
      {"e.ogg", Tester, TAnalysable::anOtherFormat},
      {"f", Tester, TAnalysable::anOtherFormat},
  };
  // The cases expect extensions to be matched without regard to case (.MP2), and .fla to be taken
  // as FLAC. A FLAC file without a usable tester gives anNoFLACTester, and any other extension, or
  // none, gives anOtherFormat.
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::string(C.File) + " " + C.FLACPath.toStdString());
    TAnalyserSettings Settings;
    Settings.FLACPath = C.FLACPath;
    EXPECT_EQ(Settings.Analysable(QLatin1String(C.File)), C.Expected);
    // Only the MPEG and FLAC results are analysable, and exactly then the reason text is empty.
    const bool Taken = C.Expected == TAnalysable::anMPEG || C.Expected == TAnalysable::anFLAC;
    EXPECT_EQ(Settings.CanAnalyse(QLatin1String(C.File)), Taken);
    EXPECT_EQ(Settings.NotAnalysedReason(QLatin1String(C.File)).isEmpty(), Taken);
  }
}
