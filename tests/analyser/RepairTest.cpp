/*
 * Checks that the analyser detects several kinds of MPEG damage and that TMPEGRepair removes them.
 * Damaged copies are built from fixture files, analysed through TMP3AnalyzeThread::AnalyseFile or
 * TMPEGCheckerObject::CheckMPEG, repaired in place with RepairFile, and then checked with mp3val,
 * ffmpeg and a byte-for-byte comparison of the whole audio frames before and after. The helpers
 * run those external tools and pull frames out through TMPEGRepair::Locate and TMPEGFrameMap. The
 * remaining tests cover single repair kinds, header frames, damaged tag blocks, a failing repair,
 * backup naming and the Info frame builder.
 */
#include "AnalyserFixtures.h"
#include "MPEGAnalyserThreadUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "MPEGFrameMapUnit.h"
#include "MPEGRepairUnit.h"
#include "PMKMPEGInfoFrameUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Verdict texts from best to worst; the checker and the settings receive the same list, so the
// rating derived from a verdict text matches.
const QStringList Verdicts{QStringLiteral("Good"), QStringLiteral("Medium"), QStringLiteral("Poor"),
                           QStringLiteral("Bad")};

TAnalyserFixtures &Fx() { return TAnalyserFixtures::Instance(); }

QByteArray Read(const QString &APath) {
  QFile F(APath);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// What mp3val says of a file, less the notes every file without tags gets.
QStringList Mp3valWarnings(const QString &APath) {
  QProcess P;
  P.start(QStringLiteral("mp3val"), {APath});
  P.waitForFinished(60000);
  QStringList Result;
  for (const QString &Line : QString::fromUtf8(P.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (Line.startsWith(QLatin1String("WARNING")) && !Line.contains(QLatin1String("No supported tags")))
      Result.append(Line);
  return Result;
}

// ffmpeg's complaints while decoding the whole file.
QString FfmpegErrors(const QString &APath) {
  QProcess P;
  P.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), APath,
                                     QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  P.waitForFinished(120000);
  return QString::fromUtf8(P.readAllStandardError()).trimmed() +
         (P.exitCode() != 0 ? QStringLiteral(" (exit %1)").arg(P.exitCode()) : QString());
}

// The bytes of every whole audio frame of a file, in order.
std::vector<QByteArray> AudioFrames(const QString &APath) {
  QFile F(APath);
  std::vector<QByteArray> Result;
  if (!F.open(QIODevice::ReadOnly))
    return Result;
  TMPEGRepairPlace Place;
  if (!TMPEGRepair::Locate(APath, Place, nullptr))
    return Result;
  TMPEGFrameMap Map;
  const qint64 End = Place.BadTag && Place.BadTagStart >= 0 ? Place.BadTagStart : Place.AudioEnd;
  if (!Map.Build(F, Place.AudioStart, End))
    return Result;
  const QByteArray All = Read(APath);
  for (size_t I = size_t(Map.FirstAudioIndex()); I < Map.Frames.size(); ++I)
    Result.push_back(All.mid(Map.Frames[I].Offset, Map.Frames[I].Length));
  return Result;
}

QByteArray Pattern(int ACount) {
  QByteArray B(ACount, '\0');
  for (int I = 0; I < ACount; ++I)
    B[I] = char((I * 37 + 11) & 0xFF);
  return B;
}

// Joined here: QStringBuilder's lazy sums of temporaries confuse the compiler's checks.
QByteArray Cat(std::initializer_list<QByteArray> AParts) {
  QByteArray Out;
  for (const QByteArray &P : AParts)
    Out.append(P);
  return Out;
}

// A 128-byte ID3v1 block: the "TAG" marker followed by 125 spaces.
QByteArray ID3v1() {
  QByteArray T("TAG");
  T.append(QByteArray(125, ' '));
  return T;
}

// One kind of damage: Make turns the Source fixture's bytes into the damaged file named Name, and
// Finding is the kind the checker must report for it.
struct TDamage {
  const char *Name;
  const char *Source;
  std::function<QByteArray(const QByteArray &)> Make;
  TMPEGFindingKind Finding;
  const char *Text; // a part of the finding's text; empty: not checked
  bool Mp3valSees;  // mp3val reports this damage too
  bool Worse;       // the verdict is below good
};

std::vector<TDamage> Damages() {
  return {
      {"cut_info_60", "cbr_long.mp3", [](const QByteArray &A) { return A.left(A.size() * 6 / 10); },
       TMPEGFindingKind::fkTruncated, "File is truncated: ", true, true},
      {"cut_vbr_half", "vbr_long.mp3", [](const QByteArray &A) { return A.left(A.size() / 2); },
       TMPEGFindingKind::fkTruncated, "frames present", true, true},
      {"zeroed_4k", "vbr_long.mp3",
       [](const QByteArray &A) {
         QByteArray B = A;
         B.replace(A.size() / 2, 4096, QByteArray(4096, '\0'));
         return B;
       },
       TMPEGFindingKind::fkZeroStretch, "Zero-filled stretch of ", true, true},
      {"zeroed_4k_cbr", "cbr_notag_long.mp3",
       [](const QByteArray &A) {
         QByteArray B = A;
         B.replace(A.size() / 2, 4096, QByteArray(4096, '\0'));
         return B;
       },
       TMPEGFindingKind::fkZeroStretch, "Zero-filled stretch of ", true, true},
      {"garbage", "vbr_long.mp3",
       [](const QByteArray &A) {
         QByteArray B = A;
         B.insert(A.size() / 2, Pattern(3000));
         return B;
       },
       TMPEGFindingKind::fkGarbageStretch, "Garbage stretch of ", true, true},
      {"trailing_junk", "vbr.mp3",
       [](const QByteArray &A) {
         return Cat({A, QByteArray(700, '\x55')});
       },
       TMPEGFindingKind::fkTrailingJunk, "after the last frame", true, true},
      {"trailing_zeros_before_id3v1", "vbr.mp3",
       [](const QByteArray &A) {
         return Cat({A, QByteArray(500, '\0'), ID3v1()});
       },
       TMPEGFindingKind::fkTrailingJunk, "Junk of 500 bytes", true, true},
      {"wrong_vbr_frames", "vbr_long.mp3",
       [](const QByteArray &A) {
         QByteArray B = A;
         // Four bytes past "Xing" come the four flag bytes, so offset + 8 is the frame count
         // field, which is overwritten with 3000 as big-endian.
         qToBigEndian<quint32>(3000, B.data() + B.indexOf("Xing") + 8);
         return B;
       },
       TMPEGFindingKind::fkVBRFrameCount, "VBR header frame count 3000", true, true},
  };
}

class DamageTest : public ::testing::TestWithParam<TDamage> {
protected:
  void SetUp() override {
    // A missing fixture tool is a failure, while a missing checking tool only skips the test.
    ASSERT_TRUE(Fx().Ok()) << "lame, ffmpeg and flac are needed to make the fixtures";
    for (const char *Tool : {"mp3val", "ffmpeg"})
      if (QStandardPaths::findExecutable(QLatin1String(Tool)).isEmpty())
        GTEST_SKIP() << Tool << " is needed to check the repairs";
  }
};

// Each case follows the same path: analyse the damaged file, check the finding, the rating and the
// report's kind attribute, let mp3val confirm the damage, repair with a backup, then require
// mp3val and ffmpeg to be silent, the frames unchanged and a fresh analysis to find nothing.
TEST_P(DamageTest, FoundAsMp3valFindsItAndRepaired) {
  const TDamage &D = GetParam();
  const QByteArray Original = Fx().Bytes(QString::fromLatin1(D.Source));
  ASSERT_FALSE(Original.isEmpty());
  const QByteArray Damaged = D.Make(Original);
  const QString Path = Fx().Write(QString::fromLatin1(D.Name) + QStringLiteral(".mp3"), Damaged);

  TMPEGCheckerObject Checker(Verdicts);
  TBitrateList Histograms;
  TAnalyserSettings Settings;
  Settings.Verdicts = Verdicts;
  const auto Item = TMP3AnalyzeThread::AnalyseFile(Checker, Path, Settings, Histograms);
  const TMPEGNode &N = Item->Item;
  EXPECT_TRUE(Checker.HasFinding(D.Finding)) << N.Findings.join(QLatin1Char('\n')).toStdString();
  // An empty Text skips the text check, as the field's comment allows.
  if (*D.Text) {
    EXPECT_TRUE(N.Findings.join(QLatin1Char('\n')).contains(QLatin1String(D.Text)))
        << N.Findings.join(QLatin1Char('\n')).toStdString();
  }
  EXPECT_EQ(N.Quality != TQualityRating::qrGood, D.Worse) << N.Verdict.toStdString();
  // The XML report names each finding by its kind, so the kind name must appear as a kind
  // attribute.
  EXPECT_TRUE(N.Report.contains(QStringLiteral("kind=\"%1\"").arg(TMPEGFinding::KindName(D.Finding))));
  EXPECT_EQ(!Mp3valWarnings(Path).isEmpty(), D.Mp3valSees)
      << Mp3valWarnings(Path).join(QLatin1Char('\n')).toStdString();

  // Frames are taken before the repair so the comparison after it shows that no whole frame was
  // lost, changed or reordered.
  const std::vector<QByteArray> Kept = AudioFrames(Path);
  const TMPEGRepairSet Needed = TMPEGRepair::Needed(N);
  ASSERT_TRUE(Needed.Any());
  const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, Needed, true);
  ASSERT_TRUE(R.Ok) << R.Error.toStdString();
  ASSERT_FALSE(R.Done.isEmpty());
  EXPECT_EQ(Read(R.BackupName), Damaged);
  const QByteArray Repaired = Read(Path);
  // A repair may grow the file by at most one added header frame.
  EXPECT_LE(Repaired.size(), Damaged.size() + TPMKMPEGInfoFrame::MaxFrameLength);

  EXPECT_EQ(Mp3valWarnings(Path), QStringList()) << R.Done.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(FfmpegErrors(Path), QString());
  // Every whole frame of the damaged file is there, byte for byte, in its order.
  EXPECT_TRUE(AudioFrames(Path) == Kept);
  const auto Again = TMP3AnalyzeThread::AnalyseFile(Checker, Path, Settings, Histograms);
  // The same Checker is reused, so its Score and Findings now describe the repaired file.
  EXPECT_EQ(Again->Item.Quality, TQualityRating::qrGood)
      << Again->Item.Findings.join(QLatin1Char('\n')).toStdString() << " score " << Checker.Score();
  EXPECT_TRUE(Checker.Findings().empty());
  // The backup is removed here, so a later case writing the same file name gets a fresh ".bak"
  // name again.
  QFile::remove(R.BackupName);
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamageTest, ::testing::ValuesIn(Damages()),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// ---------------------------------------------------------------------------------------------
class RepairTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Fx().Ok()) << "lame, ffmpeg and flac are needed to make the fixtures"; }
  TMPEGCheckerObject Checker{Verdicts};
};

// Each clean fixture must rate "Good" with an empty Findings element and survive RepairTest's full
// repair set; GetsHeader marks the one stream that gains a header frame, which then sits in front
// of the unchanged original bytes.
TEST_F(RepairTest, CleanFilesHaveNoFindingsAndNothingToRepair) {
  // Every repair at once: a clean file stays byte for byte, except that a layer III stream
  // without a header frame gets one.
  for (const auto &[Name, GetsHeader] :
       {std::pair{"cbr.mp3", false}, std::pair{"vbr_long.mp3", false}, std::pair{"cbr_notag.mp3", true},
        std::pair{"mpeg2.mp3", false}, std::pair{"layer2.mp2", false}}) {
    SCOPED_TRACE(Name);
    const QByteArray Original = Fx().Bytes(QLatin1String(Name));
    const QString Path = Fx().Write(QStringLiteral("clean_") + QLatin1String(Name), Original);
    TBitrateItem H;
    EXPECT_EQ(Checker.CheckMPEG(Path, &H, false), QStringLiteral("Good"));
    EXPECT_TRUE(Checker.Findings().empty());
    EXPECT_TRUE(Checker.ExtractReport().contains(QStringLiteral("<Findings>\r\n</Findings>")));
    const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, TMPEGRepairSet::All(), false);
    EXPECT_TRUE(R.Ok) << R.Error.toStdString();
    EXPECT_EQ(R.Done.size(), GetsHeader ? 1 : 0) << R.Done.join(QLatin1Char('\n')).toStdString();
    const QByteArray After = Read(Path);
    EXPECT_TRUE(GetsHeader ? After.endsWith(Original) : After == Original);
  }
}

// An ID3v2 tag, 550 filler bytes, then the audio: the leading-junk repair alone must remove just
// the filler and keep the tag in front.
TEST_F(RepairTest, LeadingJunkBehindID3v2GoesAndTheTagStays) {
  const QByteArray Tag = TAnalyserFixtures::ID3v2Tag(90);
  const QByteArray Audio = Fx().Bytes(QStringLiteral("vbr.mp3"));
  const QString Path = Fx().Write(QStringLiteral("lead.mp3"), Cat({Tag, Pattern(550), Audio}));
  TBitrateItem H;
  Checker.CheckMPEG(Path, &H, false);
  ASSERT_TRUE(Checker.BadLeadingData());
  TMPEGRepairSet Set;
  Set.LeadingJunk = true;
  const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, Set, false);
  ASSERT_TRUE(R.Ok) << R.Error.toStdString();
  EXPECT_EQ(Read(Path), Cat({Tag, Audio}));
  EXPECT_EQ(Checker.CheckMPEG(Path, &H, false), QStringLiteral("Good"));
}

// A VBR stream without a header frame gets an Xing frame added in front of the untouched audio;
// the frame count it stores equals the number of audio frames in the fixture, so the added frame
// does not count itself.
TEST_F(RepairTest, AnInfoFrameIsAddedToAStreamWithoutOne) {
  const QByteArray Audio = Fx().Bytes(QStringLiteral("vbr_notag.mp3"));
  const QString Path = Fx().Write(QStringLiteral("noheader.mp3"), Audio);
  TMPEGRepairSet Set;
  Set.VBRHeader = true;
  const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, Set, false);
  ASSERT_TRUE(R.Ok) << R.Error.toStdString();
  const QByteArray Out = Read(Path);
  ASSERT_GT(Out.size(), Audio.size());
  EXPECT_LE(Out.size(), Audio.size() + TPMKMPEGInfoFrame::MaxFrameLength);
  EXPECT_EQ(Out.mid(Out.size() - Audio.size()), Audio);
  TBitrateItem H;
  EXPECT_EQ(Checker.CheckMPEG(Path, &H, false), QStringLiteral("Good"));
  EXPECT_TRUE(Checker.IsVBR());
  EXPECT_TRUE(Checker.FirstFrame().FIsXing);
  EXPECT_EQ(quint64(Checker.FirstFrame().FXingFrames), TAnalyserFixtures::FrameOffsets(Audio).size());
  if (!QStandardPaths::findExecutable(QStringLiteral("mp3val")).isEmpty()) {
    EXPECT_EQ(Mp3valWarnings(Path), QStringList());
  }
}

// A VBRI header is written over the first frame of a CBR file, claiming the full file's bytes and
// frame count, and the file is then cut at a frame boundary at 60 %. The repair must rewrite the
// header with the true byte count, frame count and seek table for what is left.
TEST_F(RepairTest, AVBRIHeaderGetsTheTrueCountsAndTable) {
  QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr_notag_long.mp3"));
  const auto Offsets = TAnalyserFixtures::FrameOffsets(Cbr);
  QByteArray V("VBRI", 4);
  // U16 and U32 append big-endian values to V.
  auto U16 = [&](quint16 A) { V.append(char(A >> 8)).append(char(A & 0xFF)); };
  auto U32 = [&](quint32 A) {
    U16(quint16(A >> 16));
    U16(quint16(A));
  };
  // Claims for the whole file, ten table entries of two bytes; the file is then cut to 60 %.
  U16(1), U16(0), U16(75), U32(quint32(Cbr.size())), U32(quint32(Offsets.size())), U16(10), U16(1), U16(2), U16(0);
  V.append(QByteArray(20, '\x01'));
  // The header goes 36 bytes into the first frame, four header bytes plus 32 more.
  Cbr.replace(36, V.size(), V);
  const QString Path = Fx().Write(QStringLiteral("vbri_cut.mp3"), Cbr.left(Offsets[Offsets.size() * 6 / 10]));
  TBitrateItem H;
  Checker.CheckMPEG(Path, &H, false);
  ASSERT_TRUE(Checker.FirstFrame().FIsVBRI);
  EXPECT_TRUE(Checker.Truncated());
  TMPEGRepairSet Set;
  Set.VBRHeader = true;
  const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, Set, false);
  ASSERT_TRUE(R.Ok) << R.Error.toStdString();
  EXPECT_EQ(Checker.CheckMPEG(Path, &H, false), QStringLiteral("Good"));
  const TMPEGFrame &F = Checker.FirstFrame();
  ASSERT_TRUE(F.FIsVBRI);
  // The kept frames are those before the cut index, and the first of them carries the VBRI header,
  // so one fewer is audio: with 1000 frames, 600 are kept and 599 are audio.
  const quint32 Audio = quint32(Offsets.size() * 6 / 10 - 1);
  EXPECT_EQ(F.FVBRIFrames, Audio + 1); // its own frame counts too
  EXPECT_EQ(F.FVBRIBytes, quint32(Offsets[Offsets.size() * 6 / 10]));
  // Frames per entry is the audio frame count over 10, rounded up: 599 audio frames give 60.
  EXPECT_EQ(F.FVBRIFramesPerEntry, int((Audio + 9) / 10));
  // Each entry: the bytes of its group of frames, 418 or 417 each.
  const QByteArray Out = Read(Path);
  // The first table entry lies 26 bytes after the "VBRI" marker, past the four marker bytes and
  // the fixed fields written above.
  const int Entry = qFromBigEndian<quint16>(Out.constData() + 36 + 26);
  // Each frame is 417 or 418 bytes, so an entry should be close to frames-per-entry times 417.5,
  // within one byte per frame.
  EXPECT_NEAR(Entry, F.FVBRIFramesPerEntry * 417.5, F.FVBRIFramesPerEntry);
  if (!QStandardPaths::findExecutable(QStringLiteral("mp3val")).isEmpty()) {
    EXPECT_EQ(Mp3valWarnings(Path), QStringList());
  }
}

// Each damaged block sits between the audio and an ID3v1 tag; after the bad-tags repair only the
// block must be gone, with the audio and the ID3v1 tag left as they were.
TEST_F(RepairTest, DamagedTagBlocksAreStripped) {
  const QByteArray Audio = Fx().Bytes(QStringLiteral("vbr.mp3"));
  // An APEv2 block whose footer promises a header that is not there.
  QByteArray Footer("APETAGEX", 8);
  Footer.append(QByteArray(24, '\0'));
  // Footer fields after "APETAGEX": version 2000, tag size 52 (footer plus 20 item bytes), one
  // item, and the top flag bit, which says a header precedes the items; the 32 'x' bytes where
  // that header would be are not one.
  qToLittleEndian<quint32>(2000, Footer.data() + 8);
  qToLittleEndian<quint32>(32 + 20, Footer.data() + 12);
  qToLittleEndian<quint32>(1, Footer.data() + 16);
  qToLittleEndian<quint32>(0x80000000u, Footer.data() + 20);
  const QByteArray BadAPE = Cat({QByteArray(32, 'x'), QByteArray(20, 'y'), Footer});
  // A Lyrics3v2 block whose size field does not lead to its start marker.
  const QByteArray BadLyrics = Cat({QByteArray("LYRICSBEGININD00003110ETT00004abcd"), QByteArray("000999LYRICS200")});
  struct {
    const char *Name;
    QByteArray Block;
    bool APE;
  } Cases[] = {{"ape", BadAPE, true}, {"lyrics", BadLyrics, false}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Path = Fx().Write(QStringLiteral("badtag.mp3"), Cat({Audio, C.Block, ID3v1()}));
    TBitrateList Histograms;
    TAnalyserSettings Settings;
    Settings.Verdicts = Verdicts;
    const auto Item = TMP3AnalyzeThread::AnalyseFile(Checker, Path, Settings, Histograms);
    // Exactly one of the two bad-tag flags must be set, matching the block that was written.
    EXPECT_EQ(Item->Item.BadAPE, C.APE);
    EXPECT_EQ(Item->Item.BadLyrics3, !C.APE);
    TMPEGRepairSet Set;
    Set.BadTags = true;
    const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, Set, false);
    ASSERT_TRUE(R.Ok) << R.Error.toStdString();
    EXPECT_EQ(Read(Path), Cat({Audio, ID3v1()}));
  }
}

// Each case puts 300 bytes of 0x55 right after the audio and the tags behind them, so the only
// finding is that junk, at the audio's length as offset; the full repair set must remove the junk
// and nothing else.
TEST_F(RepairTest, TagsTheAudioFileObjectDoesNotReadAreNoJunk) {
  // An APEv2 tag and an ID3v1 tag in front of an appended ID3v2 tag: the readers look for them at
  // the end of the file, so they lie in the audio range; junk in front of them goes, they stay.
  QByteArray Ape("APETAGEX", 8);
  Ape.append(QByteArray(24, '\0'));
  // An ID3v2.4 header with no flags and a 10-byte body, followed by that body.
  const QByteArray Appended = Cat({QByteArray("ID3\x04\x00\x00\x00\x00\x00\x0A", 10), QByteArray(10, 'x')});
  const QByteArray Audio = Fx().Bytes(QStringLiteral("vbr.mp3"));
  for (const QByteArray &Tags : {Cat({Ape, Appended}), Cat({ID3v1(), Appended})}) {
    const QString Path = Fx().Write(QStringLiteral("appended.mp3"), Cat({Audio, QByteArray(300, '\x55'), Tags}));
    TBitrateItem H;
    Checker.CheckMPEG(Path, &H, false);
    ASSERT_EQ(Checker.Findings().size(), 1u);
    EXPECT_EQ(Checker.Findings()[0].Text,
              QStringLiteral("Junk of 300 bytes after the last frame at offset %1").arg(Audio.size()));
    const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, TMPEGRepairSet::All(), false);
    ASSERT_TRUE(R.Ok) << R.Error.toStdString();
    EXPECT_TRUE(Read(Path) == Cat({Audio, Tags}));
    Checker.CheckMPEG(Path, &H, false);
    EXPECT_TRUE(Checker.Findings().empty());
  }
}

// 40000 zero bytes hold no frames, so RepairFile fails; the failure must write no backup and leave
// the file as it was, even with backups requested.
TEST_F(RepairTest, AFailedRepairLeavesTheFileAsItWas) {
  const QByteArray Zeros(40000, '\0');
  const QString Path = Fx().Write(QStringLiteral("noframes.mp3"), Zeros);
  const TMPEGRepairOutcome R = TMPEGRepair::RepairFile(Path, TMPEGRepairSet::All(), true);
  EXPECT_FALSE(R.Ok);
  EXPECT_FALSE(R.Error.isEmpty());
  EXPECT_TRUE(R.BackupName.isEmpty());
  EXPECT_EQ(Read(Path), Zeros);
  EXPECT_FALSE(QFileInfo::exists(Path + QStringLiteral(".bak")));
}

// BackupName adds ".bak" and, when that name exists, adds a number before it instead of
// overwriting.
TEST_F(RepairTest, BackupNamesDoNotOverwrite) {
  const QString Path = Fx().Write(QStringLiteral("named.mp3"), Fx().Bytes(QStringLiteral("vbr.mp3")));
  EXPECT_EQ(TMPEGRepair::BackupName(Path), Path + QStringLiteral(".bak"));
  Fx().Write(QStringLiteral("named.mp3.bak"), "old");
  EXPECT_EQ(TMPEGRepair::BackupName(Path), Path + QStringLiteral(".1.bak"));
}

TEST(InfoFrameTest, SeekTableAndChecksum) {
  // LAME's tag checksum: CRC-16/ARC of "123456789" is 0xBB3D.
  EXPECT_EQ(TPMKMPEGInfoFrame::CRC16(reinterpret_cast<const quint8 *>("123456789"), 9), 0xBB3D);
  std::vector<quint64> Offsets;
  for (quint64 I = 0; I < 1000; ++I)
    Offsets.push_back(100 + I * 400);
  // Frames every 400 bytes from offset 100; the table maps percentages of the stream to its bytes
  // on a 0 to 255 scale, so entry 0 is 0 and the midpoint entry is 128.
  const auto Table = TPMKMPEGInfoFrame::SeekTable(Offsets, 100 + 1000 * 400);
  EXPECT_EQ(Table[0], 0);
  EXPECT_EQ(Table[50], 128);
  EXPECT_TRUE(std::is_sorted(Table.begin(), Table.end()));
  // A frame that holds the fields at the stream's own bitrate keeps it; a small one grows.
  const quint8 MPEG1At128[4] = {0xFF, 0xFB, 0x90, 0x64};
  // With room for the fields at its own bitrate, the frame keeps that bitrate and is 417 bytes
  // long.
  EXPECT_EQ(TPMKMPEGInfoFrame::Build(MPEG1At128, 10, 4000, Table, false).size(), 417);
  const quint8 MPEG1At32[4] = {0xFF, 0xFB, 0x10, 0x64};
  const QByteArray Small = TPMKMPEGInfoFrame::Build(MPEG1At32, 10, 4000, Table, true);
  // A frame at the smaller bitrate must grow to hold at least 4 header bytes, the 32 bytes before
  // the tag and 116 bytes of fields, and the "Xing" marker sits right after the first 36.
  EXPECT_GE(Small.size(), 4 + 32 + 116);
  EXPECT_EQ(Small.mid(36, 4), QByteArray("Xing"));
  const quint8 LayerII[4] = {0xFF, 0xFD, 0x90, 0x64};
  // Only layer III streams get a header frame, so a layer II header yields an empty result.
  EXPECT_TRUE(TPMKMPEGInfoFrame::Build(LayerII, 10, 4000, Table, false).isEmpty());
}

} // namespace
