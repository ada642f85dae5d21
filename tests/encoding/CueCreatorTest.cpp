#include "CueCreatorUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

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
  Old.write("an older, longer sheet that must be replaced entirely\r\n\r\n\r\n");
  Old.close();

  const auto List = Items({{"One \"quoted\"", "Ärtist", 61.5}, {"", "", 30}, {"Three", "C", 0}});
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
  EXPECT_FALSE(QFile::exists(Cue + S("~")));
}

TEST(CueCreator, EmptyDiscFieldsAndFileTypes) {
  const auto List = Items({{"a", "b", 10}});
  const QStringList Lines =
      TCueCreator::CueLines(S("  "), S("Tester 1.0"), List, 0, 0, S("/x/y/joined.wv"), S(" "), S(""));
  ASSERT_EQ(Lines.size(), 6);
  EXPECT_EQ(Lines[0], S("REM Created with Tester 1.0"));
  EXPECT_EQ(Lines[1], S("FILE \"joined.wv\" WV"));
  EXPECT_EQ(TCueCreator::CueLines({}, {}, {}, 0, -5, S("r.wav"), {}, {}).last(), S("FILE \"r.wav\" WAV"));
  EXPECT_EQ(TCueCreator::CueLines({}, {}, {}, 0, 0, S("r.m4a"), {}, {}).last(), S("FILE \"r.m4a\" M4A"));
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

TEST(CueCreator, UnwritableTargetReportsFailure) {
  const auto List = Items({{"a", "b", 1}});
  EXPECT_FALSE(TCueCreator::CreateCueFile(S("/nonexistent-folder/x.cue"), {}, {}, List, 0, 0, S("x.mp3"), {}, {}));
}

} // namespace
