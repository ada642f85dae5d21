/*
 * Checks the static helpers for file-name tests, unique names, time and size text, file dates and
 * processes, and the XML string escaper, each against fixed expected strings. The file tests work
 * inside a QTemporaryDir, so results depend only on files the test itself creates. The process
 * test hides shell syntax inside a file name to show that arguments reach the program without a
 * shell reading them.
 */
#include "PMKClassHelperUnit.h"
#include "PMKXMLHelperUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates an empty file. An ASSERT in a void helper returns only from the helper, so a failed open
// does not by itself stop the calling test.
void Touch(const QString &APath) {
  QFile F(APath);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
}

// Matching ignores case and looks only at the last extension of the name: "song.mp3.bak" fails,
// and a dot in a folder name does not count.
TEST(ClassHelper, ExtensionTests) {
  struct Case {
    const char *Name;
    bool (*Test)(const QString &);
    bool Expected;
  } Cases[] = {
      {"song.Mp3", TPMKClassHelper::IsMPEGFile, true},
      {"song.mp3.bak", TPMKClassHelper::IsMPEGFile, false},
      {"/a.b/song", TPMKClassHelper::IsMPEGFile, false},
      {"x.MP+", TPMKClassHelper::IsMPEGPlusFile, true},
      {"x.m4b", TPMKClassHelper::IsM4AFile, true},
      {"x.fla", TPMKClassHelper::IsFLACFile, true},
      {"x.wave", TPMKClassHelper::IsLosslessFile, true},
      {"x.wvc", TPMKClassHelper::IsLosslessFile, true},
      {"x.ogg", TPMKClassHelper::IsLosslessFile, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Test(QString::fromUtf8(C.Name)), C.Expected);
  }
  // The second argument decides whether aac counts as audio; cda is refused either way.
  EXPECT_FALSE(TPMKClassHelper::ValidAudioFile(QStringLiteral("a.aac"), false));
  EXPECT_TRUE(TPMKClassHelper::ValidAudioFile(QStringLiteral("a.aac"), true));
  EXPECT_FALSE(TPMKClassHelper::ValidAudioFile(QStringLiteral("a.cda"), true));
}

TEST(ClassHelper, ReplaceIllegalChars) {
  EXPECT_EQ(TPMKClassHelper::ReplaceIllegalChars(QStringLiteral("Live: Part 1/2?"), QStringLiteral("_")),
            QStringLiteral("Live_ Part 1_2_"));
  EXPECT_EQ(TPMKClassHelper::ReplaceIllegalChars(QStringLiteral("a\\b*c\"d<e>f|g."), QStringLiteral("_")),
            QStringLiteral("a_b_c_d_e_f_g."));
}

TEST(ClassHelper, UniqueFilenames) {
  QTemporaryDir Dir;
  const QString D = Dir.path();
  EXPECT_EQ(TPMKClassHelper::GetUniqueFilename(D, QStringLiteral("a.jpg"), QStringLiteral(".jpg"), {}),
            D + QStringLiteral("/a.jpg"));
  Touch(D + QStringLiteral("/a.jpg"));
  // A taken name first becomes "Copy of a.jpg".
  EXPECT_EQ(TPMKClassHelper::GetUniqueFilename(D, QStringLiteral("a.jpg"), QStringLiteral(".jpg"), {}),
            D + QStringLiteral("/Copy of a.jpg"));
  Touch(D + QStringLiteral("/Copy of a.jpg"));
  // With that also taken, a number is added: "Copy (1) of a.jpg". A trailing slash on the folder
  // does not double in the result.
  EXPECT_EQ(TPMKClassHelper::GetUniqueFilename(D + QLatin1Char('/'), QStringLiteral("a.jpg"), QStringLiteral(".jpg"), {}),
            D + QStringLiteral("/Copy (1) of a.jpg"));
  // The illegal ':' becomes '_', the given extension replaces ".txt", and the prefix goes in
  // front, so "a:b.txt" gives "p_a_b.png".
  EXPECT_EQ(TPMKClassHelper::GetUniqueFilename(D, QStringLiteral("a:b.txt"), QStringLiteral(".png"), QStringLiteral("p_")),
            D + QStringLiteral("/p_a_b.png"));

  EXPECT_EQ(TPMKClassHelper::GetUniqueFilenameAppendNumber(D, QStringLiteral("Joined.mp3"), QStringLiteral(".mp3"), {}),
            D + QStringLiteral("/Joined.mp3"));
  Touch(D + QStringLiteral("/Joined.mp3"));
  Touch(D + QStringLiteral("/Joined (1).mp3"));
  // With "Joined.mp3" and "Joined (1).mp3" both taken, the first free number is 2.
  EXPECT_EQ(TPMKClassHelper::GetUniqueFilenameAppendNumber(D, QStringLiteral("Joined.mp3"), QStringLiteral(".mp3"), {}),
            D + QStringLiteral("/Joined (2).mp3"));
}

TEST(ClassHelper, FormatTimeAndSizes) {
  // Negative times clamp to zero.
  EXPECT_EQ(TPMKClassHelper::FormatTime(qint64(-5), false), QStringLiteral("00:00"));
  EXPECT_EQ(TPMKClassHelper::FormatTime(qint64(3599), false), QStringLiteral("59:59"));
  EXPECT_EQ(TPMKClassHelper::FormatTime(qint64(3599), true), QStringLiteral("00:59:59"));
  // Without the hours flag, minutes run past 59: 7384 s is 123 min 4 s.
  EXPECT_EQ(TPMKClassHelper::FormatTime(qint64(7384), false), QStringLiteral("123:04"));
  // 90061.9 s is 25 h 1 min 1.9 s, so the fraction is dropped and hours do not wrap at 24.
  EXPECT_EQ(TPMKClassHelper::FormatTime(90061.9, true), QStringLiteral("25:01:01"));

  // The C locale fixes '.' as the decimal point. 1073741824 bytes is exactly 1024 MiB and stays in
  // MB. One MiB more switches to GB as 1.00. 3617587 / 1048576 ≈ 3.44999, which rounds to "3.45".
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(TPMKClassHelper::FixSize(1073741824, 2), QStringLiteral("1024.00 MB"));
  EXPECT_EQ(TPMKClassHelper::FixSize(1074790400, 2), QStringLiteral("1.00 GB"));
  EXPECT_EQ(TPMKClassHelper::FixSize(3617587, 2), QStringLiteral("3.45 MB"));
  EXPECT_EQ(TPMKClassHelper::FixSize(5 * 1048576, 0), QStringLiteral("5 MB"));

  EXPECT_EQ(TPMKClassHelper::GetTitleString(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("R")),
            QStringLiteral("T [S] (R)"));
  // An empty middle part drops its brackets with it.
  EXPECT_EQ(TPMKClassHelper::GetTitleString(QStringLiteral("T"), {}, QStringLiteral("R")), QStringLiteral("T (R)"));
}

TEST(ClassHelper, FileDatesRoundTripInTwoSecondSteps) {
  QTemporaryDir Dir;
  const QString F = Dir.filePath(QStringLiteral("x.mp3"));
  // A file that does not exist reports 0.0.
  EXPECT_EQ(TPMKClassHelper::GetCreatedFileDate(F), 0.0);
  Touch(F);
  const QDateTime When(QDate(2021, 3, 4), QTime(10, 20, 31), Qt::LocalTime);
  ASSERT_TRUE(TPMKClassHelper::SetCreatedFileDate(F, TPMKClassHelper::DateTimeToValue(When)));
  // 10:20:31 comes back as 10:20:30, because the stored date keeps only even seconds.
  EXPECT_EQ(TPMKClassHelper::ValueToDateTime(TPMKClassHelper::GetCreatedFileDate(F)),
            QDateTime(QDate(2021, 3, 4), QTime(10, 20, 30), Qt::LocalTime));
  // The value counts whole days plus the fraction of a day: noon adds 0.5, and 1 January 1900
  // counts as day 2.
  EXPECT_NEAR(TPMKClassHelper::DateTimeToValue(QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::LocalTime)), 2.5, 1e-9);
}

TEST(ClassHelper, FileInUseAndSize) {
  QTemporaryDir Dir;
  const QString F = Dir.filePath(QStringLiteral("x.bin"));
  EXPECT_FALSE(TPMKClassHelper::IsFileInUse(F));
  EXPECT_EQ(TPMKClassHelper::GetFileSize(F), 0);
  QFile File(F);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write("12345");
  File.close();
  EXPECT_EQ(TPMKClassHelper::GetFileSize(F), 5);
  EXPECT_FALSE(TPMKClassHelper::IsFileInUse(F));
}

TEST(ClassHelper, ExecNewProcessNeverUsesAShell) {
  QTemporaryDir Dir;
  // If a shell read this name, the $(...) part would create a file named pwned in the working
  // folder or the temporary folder. The checks below look in both places.
  const QString Target = Dir.filePath(QStringLiteral("out $(touch pwned); 'q\".txt"));
  ASSERT_TRUE(TPMKClassHelper::ExecNewProcess(QStringLiteral("touch"), {Target}, true));
  EXPECT_TRUE(QFile::exists(Target));
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("pwned"))));
  // A quoted command line keeps its spaces inside one argument.
  const QString Second = Dir.filePath(QStringLiteral("two words.txt"));
  // This overload takes a single command line and splits it itself, keeping the quoted path with
  // its space as one argument.
  ASSERT_TRUE(TPMKClassHelper::ExecNewProcess(QStringLiteral("touch \"%1\"").arg(Second), true));
  EXPECT_TRUE(QFile::exists(Second));
  // A program that cannot be started gives false.
  EXPECT_FALSE(TPMKClassHelper::ExecNewProcess(QStringLiteral("/nonexistent/program"), {}, true));
}

TEST(XMLHelper, Escaping) {
  EXPECT_EQ(TPMKXMLHelper::PrepareXMLString(QStringLiteral("a<b & c@d")), QStringLiteral("a&lt;b &amp; c&#64;d"));
  // CR, LF and tab are dropped, while apostrophe and quote become named entities.
  EXPECT_EQ(TPMKXMLHelper::PrepareXMLString(QString::fromUtf8("R&B é\r\n\t'\"")),
            QStringLiteral("R&amp;B &#233;&apos;&quot;"));
  // With these flags, a backslash is doubled and a space becomes "&#32;".
  EXPECT_EQ(TPMKXMLHelper::PrepareXMLString(QString::fromUtf8("a\\b c"), true, false, true),
            QStringLiteral("a\\\\b&#32;c"));
  // A four-byte UTF-8 character becomes one numeric reference above 65535, not a pair.
  EXPECT_EQ(TPMKXMLHelper::PrepareXMLString(QString::fromUtf8("\xF0\x9F\x8E\xB5")), QStringLiteral("&#127925;"));
  // With the third flag set, the two Latin-1 characters are read as UTF-8 bytes and give a single
  // reference.
  EXPECT_EQ(TPMKXMLHelper::PrepareXMLString(QString::fromLatin1("\xC3\xA9"), false, true), QStringLiteral("&#233;"));
  // The line break becomes <br/> before escaping, so the tag itself ends up escaped.
  EXPECT_EQ(TPMKXMLHelper::PrepareXMLStringWithBR(QStringLiteral("a\r\nb<")), QStringLiteral("a&lt;br/&gt;b&lt;"));
}

TEST(XMLHelper, UnPrepareReversesLowCharacters) {
  // Only one level of escaping is undone ("&amp;amp;" becomes "&amp;"). Numeric references above
  // 255, such as "&#300;", stay as written, and a doubled backslash is halved.
  EXPECT_EQ(TPMKXMLHelper::UnPrepareXMLString(QStringLiteral("a&lt;b &amp;amp; c&#64;d &#233; &#300; x\\\\y")),
            QString::fromUtf8("a<b &amp; c@d é &#300; x\\y"));
}

} // namespace
