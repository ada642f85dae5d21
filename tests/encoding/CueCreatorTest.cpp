/*
 * Unit tests of the CUE sheet writer. They cover whole sheets written to disk with CRLF line ends,
 * line lists built from disc fields and items, and the conversion of seconds or sample frames to
 * MM:SS:FF times at 75 CUE frames per second. Items builds tracks from title, performer and length
 * in seconds, while the frame-based tests set StartFrame and PregapFrame directly.
 */
#include "CueCreatorUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

// Builds owned cue items, in order, from (title, performer, length in seconds) triples.
std::vector<std::unique_ptr<TCueItem>> Items(std::initializer_list<std::tuple<const char *, const char *, double>> AList) {
  std::vector<std::unique_ptr<TCueItem>> Result;
  for (const auto &[Title, Performer, Length] : AList) {
    auto Item = std::make_unique<TCueItem>();
    Item->Title = S(Title);
    Item->Performer = S(Performer);
    Item->Length = Length;
    Result.push_back(std::move(Item));
  }
  return Result;
}

TEST(CueCreator, FullSheetWithSilence) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Cue = Dir.filePath(S("joined.cue"));
  QFile Old(Cue);
  ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
  // The old sheet is longer than the new one, so leftover bytes would show if the file were not
  // fully replaced.
  Old.write("an older, longer sheet that must be replaced entirely\r\n\r\n\r\n");
  Old.close();

  const auto List = Items({{"One \"quoted\"", "Ärtist", 61.5}, {"", "", 30}, {"Three", "C", 0}});
  // With 2 s after each track, track 2 starts at 61.5 + 2 = 63.5 s, which is 01:03:37 because 0.5
  // × 75 = 37.5 is floored. Track 3 starts at 63.5 + 30 + 2 = 95.5 s, which is 01:35:37. The FILE
  // line keeps only the file name.
  ASSERT_TRUE(TCueCreator::CreateCueFile(Cue, S("Disc Artist"), {}, List, 2, 1999, S("/music/out/joined.mp3"),
                                         S("Rock"), S("Disc Title")));
  QFile In(Cue);
  ASSERT_TRUE(In.open(QIODevice::ReadOnly));
  const QByteArray Expected = "REM GENRE = \"Rock\"\r\n"
                              "REM DATE \"1999\"\r\n"
                              "REM Created with Splicewell - https://www.splicewell.app\r\n"
                              "PERFORMER \"Disc Artist\"\r\n"
                              "TITLE \"Disc Title\"\r\n"
                              "FILE \"joined.mp3\" MP3\r\n"
                              "  TRACK 01 AUDIO\r\n"
                              "    PERFORMER \"\xc3\x84rtist\"\r\n"
                              "    TITLE \"One \"quoted\"\"\r\n"
                              "    INDEX 01 00:00:00\r\n"
                              "  TRACK 02 AUDIO\r\n"
                              "    PERFORMER \"\"\r\n"
                              "    TITLE \"\"\r\n"
                              "    INDEX 01 01:03:37\r\n"
                              "  TRACK 03 AUDIO\r\n"
                              "    PERFORMER \"C\"\r\n"
                              "    TITLE \"Three\"\r\n"
                              "    INDEX 01 01:35:37\r\n";
  EXPECT_EQ(In.readAll(), Expected);
  // Only the sheet is left in the folder: no temporary or backup file remains.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{S("joined.cue")});
}

TEST(CueCreator, EmptyDiscFieldsAndFileTypes) {
  const auto List = Items({{"a", "b", 10}});
  // Whitespace-only disc fields and a zero year give no GENRE, DATE, PERFORMER or TITLE lines. The
  // six lines are Created with, FILE and the four lines of the one track.
  const QStringList Lines =
      TCueCreator::CueLines(S("  "), S("Tester 1.0"), List, 0, 0, S("/x/y/joined.wv"), S(" "), S(""));
  ASSERT_EQ(Lines.size(), 6);
  EXPECT_EQ(Lines[0], S("REM Created with Tester 1.0"));
  EXPECT_EQ(Lines[1], S("FILE \"joined.wv\" WAVE"));
  // Cue readers know MP3 and WAVE; WAVE stands for every format that is not MP3.
  const struct {
    const char *File, *Type;
  } Types[] = {{"r.mp3", "MP3"}, {"R.MP3", "MP3"}, {"r.wav", "WAVE"}, {"r.flac", "WAVE"}, {"r.ogg", "WAVE"},
               {"r.m4a", "WAVE"}, {"r.wma", "WAVE"}, {"r.mpc", "WAVE"}, {"r.aac", "WAVE"}};
  // With no items, FILE is the last line. The ".mp3" match ignores case, and a negative year is
  // left out just as zero is.
  for (const auto &T : Types)
    EXPECT_EQ(TCueCreator::CueLines({}, {}, {}, 0, -5, S(T.File), {}, {}).last(),
              S("FILE \"") + S(T.File) + S("\" ") + S(T.Type));
}

TEST(CueCreator, IndexTimes) {
  const struct {
    double Seconds;
    const char *Text;
  } Cases[] = {{0, "00:00:00"}, {63.5, "01:03:37"}, {59.9999, "00:59:74"}, {3600 * 2 + 1.5, "120:01:37"},
               {-3, "00:00:00"}};
  for (const auto &C : Cases)
    EXPECT_EQ(TCueCreator::IndexTime(C.Seconds), S(C.Text)) << C.Seconds;
}

TEST(CueCreator, IndexTimesOfSampleFrames) {
  const struct {
    qint64 Frame;
    int Rate;
    const char *Text;
  } Cases[] = {{0, 44100, "00:00:00"},           {2 * 44100 + 37 * 588, 44100, "00:02:37"},
               {63 * 44100 + 587, 44100, "01:03:00"}, {61 * 48000 + 74 * 640 + 639, 48000, "01:01:74"},
               {3600LL * 44100 * 2, 44100, "120:00:00"}, {-1, 44100, "00:00:00"}};
  for (const auto &C : Cases)
    EXPECT_EQ(TCueCreator::IndexTime(C.Frame, C.Rate), S(C.Text)) << C.Frame << " at " << C.Rate;
}

// Placed by what a join wrote: the silence in front of a track is its pregap (INDEX 00).
TEST(CueCreator, SheetPlacedBySampleFramesWithPregaps) {
  std::vector<std::unique_ptr<TCueItem>> List;
  // Pairs of start frame and pregap frame, where -1 means no pregap. Track 2's pregap at 1 s gives
  // INDEX 00 00:01:00 before its INDEX 01 at 3 s.
  const qint64 Starts[][2] = {{0, -1}, {44100 + 2 * 44100, 44100}, {5 * 44100 + 3 * 588, -1}};
  for (const auto &[Start, Pregap] : Starts) {
    auto Item = std::make_unique<TCueItem>();
    Item->Title = S("t");
    Item->StartFrame = Start;
    Item->PregapFrame = Pregap;
    List.push_back(std::move(Item));
  }
  TCueDisc Disc;
  Disc.SourceFilename = S("/out/joined.flac");
  // A disc with only a file name gives no disc PERFORMER or TITLE lines, yet each track still
  // writes empty PERFORMER and TITLE lines.
  const QStringList Lines = TCueCreator::CueLines(Disc, List, 44100);
  const QStringList Expected = {S("REM Created with Splicewell - https://www.splicewell.app"),
                                S("FILE \"joined.flac\" WAVE"),
                                S("  TRACK 01 AUDIO"),
                                S("    PERFORMER \"\""),
                                S("    TITLE \"t\""),
                                S("    INDEX 01 00:00:00"),
                                S("  TRACK 02 AUDIO"),
                                S("    PERFORMER \"\""),
                                S("    TITLE \"t\""),
                                S("    INDEX 00 00:01:00"),
                                S("    INDEX 01 00:03:00"),
                                S("  TRACK 03 AUDIO"),
                                S("    PERFORMER \"\""),
                                S("    TITLE \"t\""),
                                S("    INDEX 01 00:05:03")};
  EXPECT_EQ(Lines, Expected);
}

TEST(CueCreator, MoreTracksThanTheFormatHoldsAreWrittenWithAWarning) {
  QTemporaryDir Dir;
  std::vector<std::unique_ptr<TCueItem>> List;
  // 120 tracks, one per second, which is more than the 99 the format holds. The sheet is still
  // written in full with three-digit track numbers, and the last track starts at 119 s, or
  // 01:59:00.
  for (int I = 0; I < 120; ++I) {
    List.push_back(std::make_unique<TCueItem>());
    List.back()->StartFrame = I * 44100;
  }
  TCueDisc Disc;
  Disc.SourceFilename = S("many.mp3");
  QString Error, Warning;
  ASSERT_TRUE(TCueCreator::WriteCueFile(Dir.filePath(S("many.cue")), Disc, List, 44100, &Error, &Warning));
  EXPECT_TRUE(Warning.contains(S("120 tracks"))) << Warning.toStdString();
  EXPECT_TRUE(Warning.contains(S("holds 99"))) << Warning.toStdString();
  QFile In(Dir.filePath(S("many.cue")));
  ASSERT_TRUE(In.open(QIODevice::ReadOnly));
  const QByteArray Text = In.readAll();
  EXPECT_TRUE(Text.contains("  TRACK 120 AUDIO\r\n    PERFORMER \"\"\r\n    TITLE \"\"\r\n    INDEX 01 01:59:00\r\n"));
  // At exactly 99 tracks the earlier warning comes back empty, so a successful write clears it.
  List.resize(99);
  ASSERT_TRUE(TCueCreator::WriteCueFile(Dir.filePath(S("many.cue")), Disc, List, 44100, &Error, &Warning));
  EXPECT_EQ(Warning, QString());
}

TEST(CueCreator, UnwritableSheetSaysWhy) {
  QTemporaryDir Dir;
  std::vector<std::unique_ptr<TCueItem>> List;
  List.push_back(std::make_unique<TCueItem>());
  TCueDisc Disc;
  Disc.SourceFilename = S("x.mp3");
  const QString Folder = Dir.filePath(S("x.cue"));
  // A folder standing where the sheet should go makes the open fail, just as a missing parent
  // folder does. Either way the error must name the target's folder.
  ASSERT_TRUE(QDir().mkpath(Folder));
  for (const QString &Target : {S("/nonexistent-folder/x.cue"), Folder}) {
    QString Error;
    EXPECT_FALSE(TCueCreator::WriteCueFile(Target, Disc, List, 44100, &Error));
    EXPECT_TRUE(Error.contains(QFileInfo(Target).absolutePath())) << Error.toStdString();
  }
}

TEST(CueCreator, UnwritableTargetReportsFailure) {
  const auto List = Items({{"a", "b", 1}});
  // The older interface reports the same failure only through its bool result.
  EXPECT_FALSE(TCueCreator::CreateCueFile(S("/nonexistent-folder/x.cue"), {}, {}, List, 0, 0, S("x.mp3"), {}, {}));
}

} // namespace
