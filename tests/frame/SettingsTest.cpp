/*
 * Exercises TCWRegistryUnit against an options file in a fresh temporary folder. Each test builds
 * one or more stores on the same path, loads or sets values, and saves. It then checks either the
 * getters or the raw bytes on disk. A round trip is checked by letting one store finish its save
 * and then loading with a second store. The tests cover registered defaults, how stored text is
 * read as booleans and integers, the exact line format, recovery from broken files, the separate
 * secrets file and a save that fails.
 */
#include "CWRegistryUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads like an empty
// one.
QByteArray ReadAll(const QString &APath) {
  QFile F(APath);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// ASSERT_TRUE here returns only from this helper; the calling test goes on and fails at its own
// checks if nothing was written.
void WriteAll(const QString &APath, const QByteArray &AData) {
  QFile F(APath);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(AData);
}

class SettingsTest : public ::testing::Test {
protected:
  // Declared before Options because members are initialised in declaration order and Options is
  // built from Dir's path; each test gets a new empty folder.
  QTemporaryDir Dir;
  QString Options = Dir.filePath(QStringLiteral("Options.dat"));
};

// With no file, LoadSettings leaves the registered defaults in place: WMA_Frequency reads 44100
// although the caller's fallback is -1, while an unknown key gives the fallback 7 or an empty
// string.
TEST_F(SettingsTest, DefaultsWithoutAFile) {
  TCWRegistryUnit Reg(Options);
  Reg.LoadSettings();
  EXPECT_EQ(Reg.GetInteger(QStringLiteral("WMA_Frequency"), -1), 44100);
  EXPECT_FALSE(Reg.GetBoolean(QStringLiteral("MP3_VerboseGain")));
  EXPECT_FALSE(Reg.PropertyExists(QStringLiteral("MP3_VerboseGain")));
  EXPECT_TRUE(Reg.GetBoolean(QStringLiteral("GenerateCueFile")));
  EXPECT_EQ(Reg.GetInteger(QStringLiteral("Unknown"), 7), 7);
  EXPECT_EQ(Reg.GetString(QStringLiteral("Unknown")), QString());
  EXPECT_TRUE(Reg.GetString(QStringLiteral("SW_TempPath")).endsWith(QLatin1Char('/')));
  EXPECT_EQ(Reg.GetString(QStringLiteral("TW_CharCapitalization")), QStringLiteral("-) ./:([]\""));
  const QString Words = Reg.GetString(QStringLiteral("TW_WordCapitalization"));
  // Each word in the default list is followed by '|', so 40 separators mean 40 words, from ABBA to
  // vs.
  EXPECT_EQ(Words.count(QLatin1Char('|')), 40);
  EXPECT_TRUE(Words.startsWith(QStringLiteral("ABBA|")));
  EXPECT_TRUE(Words.endsWith(QStringLiteral("|vs|")));
  // Both maps hold every registered key with equal values.
  EXPECT_EQ(Reg.KeyList().size(), Reg.DefaultKeyList().size());
}

// Stored text is read as the getter asks: as a boolean, "-1", "12" and "true" read true while "0",
// "FALSE", "yes" and empty read false; as an integer only numeric text converts and everything
// else gives the caller's 99.
TEST_F(SettingsTest, ReadsTextAsTheCallerAsks) {
  TCWRegistryUnit Reg(Options);
  struct Case {
    const char *Text;
    bool Bool;
    int Int;
  } Cases[] = {{"-1", true, -1}, {"0", false, 0}, {"true", true, 99}, {"FALSE", false, 99},
               {"12", true, 12}, {"yes", false, 99}, {"", false, 99}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    // The same key is overwritten on each pass, so every case reads only its own text.
    Reg.SetString(QStringLiteral("K"), QString::fromLatin1(C.Text));
    EXPECT_EQ(Reg.GetBoolean(QStringLiteral("K")), C.Bool);
    EXPECT_EQ(Reg.GetInteger(QStringLiteral("K"), 99), C.Int);
  }
  // An invalid stored integer gives the caller's default, not the registered one.
  Reg.SetString(QStringLiteral("WMA_Frequency"), QStringLiteral("fast"));
  EXPECT_EQ(Reg.GetInteger(QStringLiteral("WMA_Frequency"), -1), -1);
}

TEST_F(SettingsTest, SaveWritesTheExactLineFormat) {
  {
    // The inner scope ends this store before the raw bytes are read and a second store loads them.
    TCWRegistryUnit Reg(Options);
    Reg.SetBoolean(QStringLiteral("PostAnalyse"), true);
    Reg.SetString(QStringLiteral("Band"), QString::fromUtf8("R&B <Ç>\r\n'x'\"@\U0001F3B5"));
    ASSERT_TRUE(Reg.SaveSettings());
  }
  const QByteArray Text = ReadAll(Options);
  // The header declares ISO-8859-1 and every line ends in CR LF, including the closing tag.
  EXPECT_TRUE(Text.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"));
  EXPECT_TRUE(Text.endsWith("</items>\r\n"));
  // Booleans are written as -1 with type 3, integers in decimal with type 2, and strings with type
  // 1; the CR LF on both sides shows the item has a line to itself.
  EXPECT_TRUE(Text.contains("\r\n<item name=\"PostAnalyse\" type=\"3\">-1</item>\r\n"));
  EXPECT_TRUE(Text.contains("<item name=\"WMA_Frequency\" type=\"2\">44100</item>"));
  // Markup characters become named entities, and Ç and the code point 127925 become decimal
  // references; '@' is written as &#64; and the CR LF inside the value is dropped.
  EXPECT_TRUE(Text.contains("<item name=\"Band\" type=\"1\">R&amp;B &lt;&#199;&gt;&apos;x&apos;&quot;&#64;&#127925;</item>"));
  // Every byte below 128 shows the file is plain ASCII, whatever the header declares.
  for (const char C : Text)
    EXPECT_LT(static_cast<unsigned char>(C), 128u);

  TCWRegistryUnit Reg(Options);
  Reg.LoadSettings();
  EXPECT_TRUE(Reg.GetBoolean(QStringLiteral("PostAnalyse")));
  // The line break is lost; everything else reads back.
  EXPECT_EQ(Reg.GetString(QStringLiteral("Band")), QString::fromUtf8("R&B <Ç>'x'\"@\U0001F3B5"));
}

// The registered type wins over the type in the file: MP3_CBRPreset, stored as a string, still
// reads as an integer and is saved back as type 2. An unregistered key keeps its type from the
// file, an unreadable type gives rtUndefined, and elements other than item are skipped.
TEST_F(SettingsTest, FileTypesAndUnknownKeys) {
  WriteAll(Options, "<?xml version=\"1.0\"?>\r\n<items>\r\n"
                    "<item name=\"MP3_CBRPreset\" type=\"1\">7</item>\r\n"
                    "<item name=\"FromTheFuture\" type=\"2\">5</item>\r\n"
                    "<item name=\"Broken\" type=\"x\">a</item>\r\n"
                    "<other>ignored</other>\r\n"
                    "</items>\r\n");
  TCWRegistryUnit Reg(Options);
  Reg.LoadSettings();
  EXPECT_EQ(Reg.GetInteger(QStringLiteral("MP3_CBRPreset"), -1), 7);
  EXPECT_EQ(Reg.KeyList().at(QStringLiteral("MP3_CBRPreset")).ValueType, TRegValueType::rtInteger);
  EXPECT_EQ(Reg.GetInteger(QStringLiteral("FromTheFuture"), -1), 5);
  EXPECT_EQ(Reg.KeyList().at(QStringLiteral("Broken")).ValueType, TRegValueType::rtUndefined);
  ASSERT_TRUE(Reg.SaveSettings());
  const QByteArray Text = ReadAll(Options);
  EXPECT_TRUE(Text.contains("<item name=\"MP3_CBRPreset\" type=\"2\">7</item>"));
  EXPECT_TRUE(Text.contains("<item name=\"FromTheFuture\" type=\"2\">5</item>"));
}

TEST_F(SettingsTest, MalformedFileKeepsDefaultsAndIsReplaced) {
  // An unclosed root, an empty file, non-text bytes, and a stray element after the root.
  const QByteArray Cases[] = {"<items><item name=\"WMA_Frequency\" type=\"2\">8000</item>", "", "\xff\xfe\x00garbage",
                              "<items><item name=\"WMA_Frequency\" type=\"2\">8000</item></items><extra/>"};
  // For each broken file the 8000 in it is not taken, the 44100 default stays, and the next save
  // replaces the file with a complete one.
  for (const QByteArray &Bad : Cases) {
    WriteAll(Options, Bad);
    TCWRegistryUnit Reg(Options);
    Reg.LoadSettings();
    EXPECT_EQ(Reg.GetInteger(QStringLiteral("WMA_Frequency"), -1), 44100);
    ASSERT_TRUE(Reg.SaveSettings());
    EXPECT_TRUE(ReadAll(Options).contains("WMA_Frequency"));
  }
}

// SaveSettings keeps ProxyPassword out of the options file and writes it to a separate secrets
// file; a later LoadSettings reads it back from there.
TEST_F(SettingsTest, ProxyPasswordStaysOutOfTheOptionsFile) {
  {
    TCWRegistryUnit Reg(Options);
    Reg.SetString(QStringLiteral("ProxyPassword"), QStringLiteral("s3cr&t"));
    ASSERT_TRUE(Reg.SaveSettings());
    EXPECT_FALSE(ReadAll(Options).contains("s3cr"));
    // The whole permission set is compared, so any group or other bit on the secrets file fails
    // the check.
    EXPECT_EQ(QFile::permissions(Reg.SecretsFilename()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
  }
  TCWRegistryUnit Reg(Options);
  Reg.LoadSettings();
  EXPECT_EQ(Reg.GetString(QStringLiteral("ProxyPassword")), QStringLiteral("s3cr&t"));
  // A password in an older options file is read and moves to the secrets file on the next save.
  QFile::remove(Reg.SecretsFilename());
  WriteAll(Options, "<items><item name=\"ProxyPassword\" type=\"1\">old</item></items>");
  TCWRegistryUnit Old(Options);
  Old.LoadSettings();
  EXPECT_EQ(Old.GetString(QStringLiteral("ProxyPassword")), QStringLiteral("old"));
  ASSERT_TRUE(Old.SaveSettings());
  EXPECT_FALSE(ReadAll(Options).contains(">old<"));
  EXPECT_TRUE(ReadAll(Old.SecretsFilename()).contains(">old<"));
}

TEST_F(SettingsTest, UnwritableLocationReportsFailure) {
  // A regular file where the folder should be: the save fails instead of claiming success.
  WriteAll(Dir.filePath(QStringLiteral("blocked")), "x");
  // The path runs through the regular file "blocked", so no folder can be made for Options.dat.
  TCWRegistryUnit Reg(Dir.filePath(QStringLiteral("blocked/Options.dat")));
  Reg.SetBoolean(QStringLiteral("PostAnalyse"), true);
  EXPECT_FALSE(Reg.SaveSettings());
  // The blocking file keeps its single byte, so the failed save left it untouched.
  EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("blocked"))), QByteArray("x"));
}

} // namespace
