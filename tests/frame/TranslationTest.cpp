/*
 * Drives the translation engine with two small XML language files that are rewritten into a
 * temporary folder before each test. One is a native file, and the other is a language file whose
 * entries take precedence over it. Small QObject classes play the windows and controls. The engine
 * sets their captions and hints through Qt properties and passes item and column lists to the
 * adapter registered in SetUp. Tests cover string lookups with fallback, missing and broken files,
 * translating a window tree by object name, and reading a file's language name. A last test loads
 * the native file shipped in the source tree.
 */
#include "CWTranslationUnit.h"
#include "QtPrinters.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The text and toolTip properties are backed directly by members, so the engine can set them by
// property name. FText starts as "design", so a caption that was never translated shows in a
// check.
class TFakeControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text MEMBER FText)
  Q_PROPERTY(QString toolTip MEMBER FToolTip)
public:
  using QObject::QObject;
  QString FText = QStringLiteral("design");
  QString FToolTip;
  // Filled only through TFakeAdapter, which is how item and column lists reach a control.
  QStringList FItems;
  QStringList FColumns;
};

class TFakeWindow : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString windowTitle MEMBER FTitle)
public:
  using QObject::QObject;
  QString FTitle;
};

// Both methods return false for any object that is not a TFakeControl, such as the window itself;
// otherwise they store the list on the control and return true.
class TFakeAdapter : public ITranslationWidgetAdapter {
public:
  bool SetStrings(QObject *AComponent, const QStringList &AStrings) override {
    auto *C = qobject_cast<TFakeControl *>(AComponent);
    if (!C)
      return false;
    C->FItems = AStrings;
    return true;
  }
  bool SetColumns(QObject *AComponent, const QStringList &ATitles) override {
    auto *C = qobject_cast<TFakeControl *>(AComponent);
    if (!C)
      return false;
    C->FColumns = ATitles;
    return true;
  }
};

// Holds MiscStrings 9 and 10 and MPEGA 1 and 2, a caption and hint for OptionsForm, a caption for
// WarnCheckBox, and items and columns for Combo.
const char *NativeXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<language>
  <metadata><name>English</name><author>A</author><language>English</language><modified>x</modified></metadata>
  <forms>
    <form name="OptionsForm" caption="Options" hint="Configure">
      <objects>
        <object name="WarnCheckBox"><attributes><Caption>Warn when mixing</Caption></attributes></object>
        <object name="Combo"><attributes><items><i>a</i><i>b</i><i>c</i></items>
          <columns><c>One</c><c>Two</c></columns></attributes></object>
      </objects>
    </form>
  </forms>
  <categories>
    <category name="MiscStrings"><s index="9">Native nine</s><s index="10">Native ten</s></category>
    <category name="MPEGA"><s index="1">Frame</s><s index="2">Sync</s></category>
  </categories>
</language>)";

// Uses upper-case and mixed-case tag and attribute names, which the tests expect to be read like
// lower case. It also has an escaped ampersand in the language name and no MPEGA category. One
// string has a non-numeric index. Its OptionsForm description names neither WarnCheckBox nor
// Combo.
const char *GermanXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<LANGUAGE>
  <METADATA><NAME>Deutsch</NAME><AUTHOR>B</AUTHOR><LANGUAGE>German &amp; more</LANGUAGE><MODIFIED>y</MODIFIED></METADATA>
  <Forms>
    <form NAME="OptionsForm" caption="Optionen" hint="">
      <objects>
        <object name="Other"><attributes><CaptionW>Andere</CaptionW></attributes></object>
        <object name="Extra"><attributes><CaptionW>Wide</CaptionW><Hint>Tipp</Hint></attributes></object>
      </objects>
    </form>
  </Forms>
  <categories>
    <category name="MiscStrings"><s index="10">Zehn</s><s index="x">bad index</s></category>
  </categories>
</LANGUAGE>)";

class TranslationTest : public ::testing::Test {
protected:
  // Rewriting both files before every test lets a test overwrite German freely.
  void SetUp() override {
    Write(Native, NativeXml);
    Write(German, GermanXml);
    // The adapter is process-wide state, so TearDown clears it and no later test can reach this
    // fixture's destroyed member.
    TCWTranslationEngine::SetWidgetAdapter(&Adapter);
  }
  void TearDown() override { TCWTranslationEngine::SetWidgetAdapter(nullptr); }
  static void Write(const QString &APath, const char *AText) {
    QFile F(APath);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(AText);
  }
  // Declared before the paths, which are built from it during member initialisation.
  QTemporaryDir Dir;
  QString Native = Dir.filePath(QStringLiteral("native.xml"));
  QString German = Dir.filePath(QStringLiteral("german.xml"));
  TFakeAdapter Adapter;
};

TEST_F(TranslationTest, StringsFallBackToTheNativeFile) {
  TCWTranslationEngine Engine;
  Engine.LoadTranslation(Native, German);
  // Index 10 is in both files and the language file wins; index 9 is only in the native file and
  // falls back to it.
  EXPECT_EQ(Engine.MiscString(10), QStringLiteral("Zehn"));
  EXPECT_EQ(Engine.MiscString(9), QStringLiteral("Native nine"));
  // A missing index in a known category and a missing category give different texts, and the
  // second names both the category and the id.
  EXPECT_EQ(Engine.MiscString(11), QStringLiteral("<not found>"));
  EXPECT_EQ(Engine.MPEGAString(2), QStringLiteral("Sync"));
  EXPECT_EQ(Engine.PropString(3), QStringLiteral("Missing category:Properties id: 3"));
  // MPEGA counts 2 although the language file lacks it, so counts fall back to native as well; a
  // category found in neither file gives -1.
  EXPECT_EQ(Engine.StringCount(QStringLiteral("MiscStrings")), 2);
  EXPECT_EQ(Engine.StringCount(QStringLiteral("MPEGA")), 2);
  EXPECT_EQ(Engine.StringCount(QStringLiteral("Formats")), -1);
  // GetStringByIndex counts by position, not by the index attribute. Position 1 is the second
  // string of the language's MiscStrings, the one whose index is "x". Position 2 is past the end
  // and gives an empty string.
  EXPECT_EQ(Engine.GetStringByIndex(QStringLiteral("MiscStrings"), 1), QStringLiteral("bad index"));
  EXPECT_EQ(Engine.GetStringByIndex(QStringLiteral("MiscStrings"), 2), QString());
  // Metadata comes from the language file, with &amp; decoded.
  EXPECT_EQ(Engine.LanguageManager().Language, QStringLiteral("German & more"));
}

TEST_F(TranslationTest, MissingFiles) {
  TCWTranslationEngine Engine;
  // A missing native file throws std::runtime_error even when the language file exists.
  EXPECT_THROW(Engine.LoadTranslation(Dir.filePath(QStringLiteral("none.xml")), German), std::runtime_error);
  try {
    Engine.LoadTranslation(QStringLiteral("/no/native.xml"), {});
  } catch (const std::runtime_error &E) {
    EXPECT_STREQ(E.what(), "File not found: /no/native.xml");
  }
  // A missing language file is not an error, and lookups then come from the native file alone.
  Engine.LoadTranslation(Native, Dir.filePath(QStringLiteral("missing.xml")));
  EXPECT_EQ(Engine.MiscString(10), QStringLiteral("Native ten"));
}

TEST_F(TranslationTest, BrokenLanguageFilesNeverCrash) {
  // An empty file, an unclosed root, empty metadata, another root after a UTF-8 byte order mark,
  // and a nameless category holding an empty string.
  const char *Cases[] = {"", "<language>", "<language><metadata/></language>", "\xef\xbb\xbf<a><b/></a>",
                         "<language><metadata/><categories><category><s index='1'/></category></categories></language>"};
  // Whatever the engine makes of each broken file, the native strings stay reachable.
  for (const char *Bad : Cases) {
    Write(German, Bad);
    TCWTranslationEngine Engine;
    Engine.LoadTranslation(Native, German);
    EXPECT_EQ(Engine.MiscString(9), QStringLiteral("Native nine"));
  }
}

// The form is found by the window's object name and each object by a child's name; the caption
// sets windowTitle, and items and columns go through the adapter.
TEST_F(TranslationTest, TranslatesWindowsByComponentName) {
  TCWTranslationEngine Engine;
  Engine.LoadTranslation(Native, {});
  TFakeWindow Window;
  Window.setObjectName(QStringLiteral("OptionsForm"));
  auto *Check = new TFakeControl(&Window);
  Check->setObjectName(QStringLiteral("WarnCheckBox"));
  auto *Combo = new TFakeControl(Check); // nested components are found too
  Combo->setObjectName(QStringLiteral("Combo"));
  Engine.Translate(&Window);
  EXPECT_EQ(Window.FTitle, QStringLiteral("Options"));
  EXPECT_EQ(Check->FText, QStringLiteral("Warn when mixing"));
  EXPECT_EQ(Combo->FItems, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(Combo->FColumns, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));

  // Clearing the columns first shows that TranslateColumnsByName writes them again by itself.
  Combo->FColumns.clear();
  Engine.TranslateColumnsByName(&Window, QStringLiteral("OptionsForm"));
  EXPECT_EQ(Combo->FColumns.size(), 2);
}

// When the language file describes a form, only that description is used for its objects, so names
// missing from it are not looked up in the native file.
TEST_F(TranslationTest, LanguageFormDescriptionIsUsedWhole) {
  TCWTranslationEngine Engine;
  Engine.LoadTranslation(Native, German);
  TFakeWindow Window;
  Window.setObjectName(QStringLiteral("OptionsForm"));
  auto *Check = new TFakeControl(&Window);
  Check->setObjectName(QStringLiteral("WarnCheckBox"));
  auto *Extra = new TFakeControl(&Window);
  Extra->setObjectName(QStringLiteral("Extra"));
  Engine.Translate(&Window);
  EXPECT_EQ(Window.FTitle, QStringLiteral("Optionen"));
  EXPECT_EQ(Check->FText, QStringLiteral("design")); // not looked up in the native description
  EXPECT_EQ(Extra->FText, QStringLiteral("Wide"));   // "CaptionW" sets the caption
  EXPECT_EQ(Extra->FToolTip, QStringLiteral("Tipp"));
}

// LanguageNameOfFile is static and reads only the metadata; a file that is not XML gives an empty
// name rather than an exception.
TEST_F(TranslationTest, LanguageNameOfFile) {
  EXPECT_EQ(TCWTranslationEngine::LanguageNameOfFile(German), QStringLiteral("German & more"));
  Write(German, "not xml");
  EXPECT_EQ(TCWTranslationEngine::LanguageNameOfFile(German), QString());
}

} // namespace


namespace {

// The shipped English file must parse and hold every category the program asks for.
TEST(NativeLanguageFile, ParsesWithEveryCategory) {
  // SW_SOURCE_DIR is a string literal joined to the relative path at compile time, so the file in
  // the source tree is read.
  TRTTranslationManager Manager;
  ASSERT_TRUE(Manager.LoadFromFile(QStringLiteral(SW_SOURCE_DIR "/data/Languages/native.xml")));
  EXPECT_EQ(Manager.Language, QStringLiteral("English"));
  // Every listed category must exist, hold at least one string, and carry only non-negative
  // indices.
  for (const char *Category : {"MiscStrings", "MPEGA", "Properties", "Formats", "MP3AXSL"}) {
    SCOPED_TRACE(Category);
    const TRTStringCategory *C = Manager.StringsCollection.FindCategory(QString::fromLatin1(Category));
    ASSERT_NE(C, nullptr);
    EXPECT_FALSE(C->Strings.empty());
    for (const TRTStringProperty &S : C->Strings)
      EXPECT_GE(S.Index, 0) << S.Value.toStdString();
  }
  EXPECT_NE(Manager.FormCollection.FindForm(QStringLiteral("SPWMainForm")), nullptr);
  // The language list reads the name as the third child of the first child of the root.
  EXPECT_EQ(TCWTranslationEngine::LanguageNameOfFile(QStringLiteral(SW_SOURCE_DIR "/data/Languages/native.xml")),
            QStringLiteral("English"));
}

} // namespace

#include "TranslationTest.moc"
