/*
 * Exercises the application-wide object. On construction it works out the user, config, log,
 * language and template folders, copies the program's templates, builds a label stylesheet from
 * the native language file, opens a log and loads stored settings. On destruction it saves
 * settings and clears the single registered instance. Each fixture test points the XDG variables
 * at a temporary home and fills a temporary program folder, so paths can be compared exactly.
 * Further tests cover moving data from an earlier location, log-folder limits, unique temporary
 * names, natural string order, web and error texts, and the stored window-size format.
 */
#include "SWGlobalUnit.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates missing parent folders first, so callers can write nested paths such as
// "templates/sub/deep.txt" in one call.
void WriteAll(const QString &APath, const QByteArray &AData) {
  QDir().mkpath(QFileInfo(APath).absolutePath());
  QFile F(APath);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(AData);
}

QByteArray ReadAll(const QString &APath) {
  QFile F(APath);
  // A missing or unreadable file reads as empty, so the contains and startsWith checks fail
  // instead of erroring.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Minimal native language file. Its "MP3AXSL" category supplies the two strings that the label
// stylesheet and the malformed-language test expect.
const QByteArray Native = R"(<?xml version="1.0" encoding="UTF-8"?>
<language><metadata><name>English</name><author>A</author><language>English</language><modified>x</modified></metadata>
<forms/><categories><category name="MP3AXSL"><s index="1">Frames</s><s index="2">Sync &amp; errors</s></category></categories>
</language>)";

// Each test gets its own user folder and program folder.
class GlobalTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The environment must be set before any TSWGlobal is built, because the folders are worked
    // out in its constructor.
    qputenv("XDG_DATA_HOME", Home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_STATE_HOME", (Home.path() + QStringLiteral("/state")).toUtf8());
    // The native language file is required at start-up. The templates tree is copied into the user
    // folder when the user has none.
    WriteAll(Program.filePath(QStringLiteral("Languages/native.xml")), Native);
    WriteAll(Program.filePath(QStringLiteral("templates/mpega.xsl")), "<stylesheet/>");
    WriteAll(Program.filePath(QStringLiteral("templates/sub/deep.txt")), "deep");
  }
  // The program folder, with the second field left empty.
  TSWGlobal::TOptions Options() const { return {Program.path(), {}}; }
  QString Base() const { return Home.path() + QStringLiteral("/splicewell/"); }
  QString Config() const { return Home.path() + QStringLiteral("/config/splicewell/"); }
  QString Logs() const { return Home.path() + QStringLiteral("/state/splicewell/logs/"); }
  QString Legacy() const { return Home.path() + QStringLiteral("/Pelmorak Software/Splicewell/"); }
  QTemporaryDir Home;
  QTemporaryDir Program;
};

TEST_F(GlobalTest, StartUpPreparesTheUserFolder) {
  {
    TSWGlobal Global(Options());
    EXPECT_EQ(TSWGlobal::Instance(), &Global);
    EXPECT_EQ(Global.GetUserBasePath(), Base());
    // With true, the application's own subfolder is left off the path.
    EXPECT_EQ(Global.GetUserBasePath(true), Home.path() + QStringLiteral("/"));
    EXPECT_EQ(Global.OptionsFilename(), Config() + QStringLiteral("Options.dat"));
    EXPECT_EQ(Global.ColumnsFilename(), Config() + QStringLiteral("columns.dat"));
    EXPECT_EQ(Global.GetLogsFolder(), Logs());
    EXPECT_EQ(Global.GetLanguagePath(), Program.path() + QStringLiteral("/Languages/"));
    EXPECT_EQ(Global.GetEncoderPaths(), Program.path() + QStringLiteral("/Encoders/"));
    EXPECT_TRUE(QFileInfo(Global.GetLogsFolder()).isDir());
    // The templates tree, nested folders included, was copied from the program folder.
    EXPECT_EQ(ReadAll(Base() + QStringLiteral("templates/sub/deep.txt")), QByteArray("deep"));

    const QByteArray Labels = ReadAll(Global.GetTemplatePath() + QStringLiteral("labeling.xsl"));
    // Each string of the category becomes a variable named T_ plus its index padded to three
    // digits, with CRLF line ends. The "&amp;" of the XML source comes out as a bare "&".
    EXPECT_TRUE(Labels.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xsl:stylesheet version=\"1.0\""));
    EXPECT_TRUE(Labels.contains("<xsl:variable name=\"T_001\">Frames</xsl:variable>\r\n"
                                "<xsl:variable name=\"T_002\">Sync & errors</xsl:variable>\r\n</xsl:stylesheet>"));
    EXPECT_TRUE(QFileInfo(Global.LogFilename()).fileName().startsWith(QStringLiteral("spw-log")));
    EXPECT_EQ(QFileInfo(Global.LogFilename()).absolutePath() + QLatin1Char('/'), Logs());
    Global.AddToLog(QStringLiteral("hello log"));
    EXPECT_TRUE(ReadAll(Global.LogFilename()).contains("hello log"));
    // Set while the object lives and written out only when it is destroyed at the end of this
    // block.
    Global.Reg().SetInteger(QStringLiteral("InsertSilenceSeconds"), 3);
  }
  EXPECT_EQ(TSWGlobal::Instance(), nullptr);
  const QByteArray Stored = ReadAll(Config() + QStringLiteral("Options.dat"));
  // An integer setting is stored with type 2.
  EXPECT_TRUE(Stored.contains("<item name=\"InsertSilenceSeconds\" type=\"2\">3</item>"));
  // Nothing stored points into the program's own folder (a build tree, or an installed copy).
  EXPECT_FALSE(Stored.contains(Program.path().toUtf8()));
  // A fresh instance reads the saved file back.
  TSWGlobal Again(Options());
  EXPECT_EQ(Again.Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0), 3);
}

TEST_F(GlobalTest, ExistingTemplatesFolderIsLeftAlone) {
  // An existing templates folder, even an empty one, means nothing is copied.
  QDir().mkpath(Base() + QStringLiteral("templates"));
  TSWGlobal Global(Options());
  EXPECT_FALSE(QFile::exists(Base() + QStringLiteral("templates/mpega.xsl")));
}

TEST_F(GlobalTest, MissingNativeFileStopsStartUp) {
  QFile::remove(Program.filePath(QStringLiteral("Languages/native.xml")));
  // The constructor throws when the native file is missing; FAIL is reached only if it returned.
  try {
    TSWGlobal Global(Options());
    FAIL() << "start-up went on";
  } catch (const ESWStartupError &E) {
    EXPECT_EQ(QString::fromUtf8(E.what()), QStringLiteral("File not found: ") + Program.path() +
                                               QStringLiteral("/Languages/native.xml"));
  }
  // A constructor that threw leaves no instance registered.
  EXPECT_EQ(TSWGlobal::Instance(), nullptr);
}

TEST_F(GlobalTest, MalformedOptionsAndLanguageFilesKeepDefaults) {
  // The stored settings name a language file that breaks off mid-element.
  WriteAll(Config() + QStringLiteral("Options.dat"),
           "<items><item name=\"ActiveLanguage\" type=\"1\">" + Program.filePath(QStringLiteral("bad.xml")).toUtf8() +
               "</item></items>");
  WriteAll(Program.filePath(QStringLiteral("bad.xml")), "<language><metadata>");
  TSWGlobal Global(Options());
  // The stored name is still reported as the active language, but texts come from the native file.
  // Index 0 reads the string marked index="1".
  EXPECT_EQ(Global.ActiveLanguage(), Program.filePath(QStringLiteral("bad.xml")));
  EXPECT_EQ(Global.TM().GetStringByIndex(QStringLiteral("MP3AXSL"), 0), QStringLiteral("Frames"));
}

TEST_F(GlobalTest, SettingsTemplatesAndLogsFromTheEarlierLocationMoveOnce) {
  // Files at the earlier location (settings, column layout, a user template, a report), plus an
  // old log lying directly in the home folder.
  WriteAll(Legacy() + QStringLiteral("Options.dat"),
           "<items><item name=\"InsertSilenceSeconds\" type=\"2\">7</item></items>");
  WriteAll(Legacy() + QStringLiteral("columns.dat"), "cols");
  WriteAll(Legacy() + QStringLiteral("templates/mine.xsl"), "mine");
  WriteAll(Legacy() + QStringLiteral("logs/exception 1.txt"), "old report");
  WriteAll(Home.filePath(QStringLiteral("spw-log 2020-01-01 10-00-00.log")), "old log");
  {
    TSWGlobal Global(Options());
    EXPECT_EQ(Global.Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0), 7);
    // The move is recorded in the new log.
    EXPECT_TRUE(ReadAll(Global.LogFilename()).contains("Moved from the earlier location"));
    Global.Reg().SetInteger(QStringLiteral("InsertSilenceSeconds"), 8);
  }
  EXPECT_EQ(ReadAll(Config() + QStringLiteral("columns.dat")), QByteArray("cols"));
  EXPECT_EQ(ReadAll(Base() + QStringLiteral("templates/mine.xsl")), QByteArray("mine"));
  EXPECT_EQ(ReadAll(Logs() + QStringLiteral("exception 1.txt")), QByteArray("old report"));
  EXPECT_EQ(ReadAll(Logs() + QStringLiteral("spw-log 2020-01-01 10-00-00.log")), QByteArray("old log"));
  // The earlier folder and the loose log are both gone after the move.
  EXPECT_FALSE(QFileInfo::exists(Home.filePath(QStringLiteral("Pelmorak Software"))));
  EXPECT_FALSE(QFileInfo::exists(Home.filePath(QStringLiteral("spw-log 2020-01-01 10-00-00.log"))));

  // A second start finds nothing to move, and settings found later never replace the current ones.
  WriteAll(Legacy() + QStringLiteral("Options.dat"),
           "<items><item name=\"InsertSilenceSeconds\" type=\"2\">1</item></items>");
  TSWGlobal Again(Options());
  // The value set in the first run survives. The rewritten earlier Options.dat is neither read nor
  // moved.
  EXPECT_EQ(Again.Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0), 8);
  EXPECT_TRUE(QFileInfo::exists(Legacy() + QStringLiteral("Options.dat")));
}

TEST_F(GlobalTest, LogsFolderKeepsTheNewestFilesWithinItsSizeLimit) {
  // 25 old logs, a recent one large: after start-up 20 files remain (the open log among them),
  // the large one gone for its size and the oldest for their number.
  const QDateTime Old = QDateTime::currentDateTime().addDays(-30);
  for (int I = 0; I < 25; ++I) {
    // Two-digit numbers make the names sort in age order. Modification times step one minute
    // apart, with I = 0 oldest, and file 22 alone is as large as the whole folder limit.
    const QString Name = Logs() + QStringLiteral("spw-log old %1.log").arg(I, 2, 10, QLatin1Char('0'));
    WriteAll(Name, I == 22 ? QByteArray(TSWLog::KMaxFolderBytes, 'x') : QByteArray("line\n"));
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    F.setFileTime(Old.addSecs(I * 60), QFileDevice::FileModificationTime);
  }
  TSWGlobal Global(Options());
  const QStringList Left = QDir(Logs()).entryList(QDir::Files);
  // Files 05 to 24 are 20, minus 22 leaves 19, and the new open log brings the count to KMaxFiles.
  EXPECT_EQ(Left.size(), TSWLog::KMaxFiles);
  EXPECT_TRUE(Left.contains(QFileInfo(Global.LogFilename()).fileName()));
  EXPECT_TRUE(Left.contains(QStringLiteral("spw-log old 24.log")));
  EXPECT_FALSE(Left.contains(QStringLiteral("spw-log old 22.log"))); // over the size limit
  EXPECT_TRUE(Left.contains(QStringLiteral("spw-log old 05.log")));
  EXPECT_FALSE(Left.contains(QStringLiteral("spw-log old 04.log")));

  // A log that outgrows its limit goes on in a new file; the folder stays within its limit.
  const QString First = Global.LogFilename();
  const QString Line(1000, QLatin1Char('y'));
  // Enough 1000-character lines to pass KMaxFileBytes by about ten lines, which forces the log
  // into a new file.
  for (qint64 I = 0; I < TSWLog::KMaxFileBytes / 1000 + 10; ++I)
    Global.AddToLog(Line);
  EXPECT_NE(Global.LogFilename(), First);
  EXPECT_LE(QFileInfo(First).size(), TSWLog::KMaxFileBytes);
  qint64 Total = 0;
  for (const QFileInfo &F : QDir(Logs()).entryInfoList(QDir::Files))
    Total += F.size();
  // The 2000-byte margin allows roughly two lines past the folder limit.
  EXPECT_LE(Total, TSWLog::KMaxFolderBytes + 2000);
}

TEST_F(GlobalTest, UniqueNamesStayInTheTempFolder) {
  TSWGlobal Global(Options());
  Global.Reg().SetString(QStringLiteral("SW_TempPath"), QStringLiteral("/var/tmp/sw"));
  const QString Name = Global.GetUniqueID32Filename();
  EXPECT_TRUE(Name.startsWith(QStringLiteral("/var/tmp/sw/{")));
  EXPECT_TRUE(Name.endsWith(QStringLiteral("}.ID32")));
  // 38 characters for the braced identifier and 5 for ".ID32".
  EXPECT_EQ(Name.size(), QStringLiteral("/var/tmp/sw/").size() + 38 + 5);
  EXPECT_TRUE(Global.GetUniqueLyrics3Filename().endsWith(QStringLiteral(".L32")));
  EXPECT_TRUE(Global.GetUniquePictureFilename(QStringLiteral("jpg"), QStringLiteral("pic_")).startsWith(QStringLiteral("/var/tmp/sw/pic_{")));
  // Two calls in a row give different names.
  EXPECT_NE(Global.GetUniqueID31Filename(), Global.GetUniqueID31Filename());
}

TEST_F(GlobalTest, NaturalCompare) {
  TSWGlobal Global(Options());
  // Case is ignored and digit runs compare by value, so 2 sorts before 10 although '1' < '2'.
  EXPECT_LT(Global.CompareString(QStringLiteral("Track 2.mp3"), QStringLiteral("track 10.mp3")), 0);
  EXPECT_GT(Global.CompareString(QStringLiteral("b"), QStringLiteral("A")), 0);
  EXPECT_EQ(Global.CompareString(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
  // 9 and 009 are equal in value, so the order falls to b < c.
  EXPECT_LT(Global.CompareString(QStringLiteral("a9b"), QStringLiteral("a009c")), 0);
  // A string that is a prefix of the other sorts first.
  EXPECT_LT(Global.CompareString(QStringLiteral("x"), QStringLiteral("x1")), 0);
  // Both numbers are beyond the 64-bit range and still compare by value.
  EXPECT_LT(Global.CompareString(QStringLiteral("99999999999999999999"), QStringLiteral("100000000000000000000")), 0);
}

TEST_F(GlobalTest, WebAddressesAndErrorReports) {
  TSWGlobal Global(Options());
  Global.Reg().SetString(QStringLiteral("SW_BaseURL"), QStringLiteral("https://example.test/"));
  // The update address is the base address plus a fixed query carrying the version text.
  EXPECT_EQ(Global.GetUpdatesURL(), QStringLiteral("https://example.test/application_check_updates.php?tkp_version=") +
                                        TSWGlobal::VersionText() +
                                        QStringLiteral("&custom_build_id=1&product_version_state_id=1&product_id=9"));
  EXPECT_TRUE(Global.GetDiscountURL().contains(QStringLiteral("utm_content=%s")));
  // The fourth dotted section of the version text has four characters.
  EXPECT_EQ(TSWGlobal::VersionText().section(QLatin1Char('.'), 3).size(), 4);

  const QString Box = Global.ExceptionMessage(QStringLiteral("EAccessViolation"), QStringLiteral("boom"));
  // The contact address in the message is built from the same base address.
  EXPECT_EQ(Box, QStringLiteral("An error has occured. \r\nPlease contact us at https://example.test/contact/ for "
                                "further help.\r\n\r\nDetailed information:\r\nClass: EAccessViolation \r\nMessage: boom"));
  const QString Report = Global.WriteExceptionReport(QStringLiteral("exception"), QStringLiteral("stack"));
  EXPECT_TRUE(QFileInfo(Report).fileName().startsWith(QStringLiteral("exception ")));
  // Report names hold no colon; the time in them is written with dots.
  EXPECT_FALSE(QFileInfo(Report).fileName().contains(QLatin1Char(':')));
  EXPECT_EQ(ReadAll(Report), QByteArray("stack"));

  // Reports written within one second each get their own file, none appended to another.
  QStringList Names;
  for (int I = 0; I < 3; ++I)
    Names << Global.WriteExceptionReport(QStringLiteral("tagexception"), QStringLiteral("report %1").arg(I));
  // Three reports in quick succession give three distinct files, each holding only its own text.
  EXPECT_EQ(QSet<QString>(Names.begin(), Names.end()).size(), 3);
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(ReadAll(Names[I]), QStringLiteral("report %1").arg(I).toUtf8());
  // The seconds are part of the name.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^tagexception \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d \\d+\\.txt$"))
                  .match(QFileInfo(Names[0]).fileName())
                  .hasMatch())
      << Names[0].toStdString();
}

TEST(FormDimensions, ParseAndFormat) {
  struct Case {
    const char *Stored;
    int Width, Height, State;
  } Cases[] = {{"800|600|1|", 800, 600, 1}, {"800|600|0|", 800, 600, 0}, {"x|600|", -999, 600, -1},
               {"", -999, -999, -1},        {"640|480", 640, 480, -1}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Stored);
    // The stored form is width|height|state|. An unreadable number gives -999, and a missing state
    // field gives no state, shown here as -1.
    const TFormDimensions D = TSWGlobal::ParseFormDimensions(QString::fromLatin1(C.Stored));
    EXPECT_EQ(D.Width, C.Width);
    EXPECT_EQ(D.Height, C.Height);
    EXPECT_EQ(D.State.value_or(-1), C.State);
  }
  // When maximized, the stored width and height are kept and the state becomes 1. An empty stored
  // value gives 0|0, and an unreadable width is written as -1, not -999.
  EXPECT_EQ(TSWGlobal::FormatFormDimensions({}, 1000, 700, true), QStringLiteral("0|0|1|"));
  EXPECT_EQ(TSWGlobal::FormatFormDimensions(QStringLiteral("800|600|0|"), 1920, 1080, true), QStringLiteral("800|600|1|"));
  EXPECT_EQ(TSWGlobal::FormatFormDimensions(QStringLiteral("a|600|0|"), 1920, 1080, true), QStringLiteral("-1|600|1|"));
  // When not maximized, the current size replaces the stored one and the state becomes 0.
  EXPECT_EQ(TSWGlobal::FormatFormDimensions(QStringLiteral("800|600|1|"), 900, 500, false), QStringLiteral("900|500|0|"));
}

} // namespace
