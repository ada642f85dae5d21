/*
 * Checks the base form class with real Qt widgets. A test form names its children to match a
 * minimal native language file. The tests then check the translated texts, the window size stored
 * under the form's name, and the report written when an exception reaches the event loop. SetUp
 * points the XDG data, config and state folders into a temporary home and writes the language file
 * into a temporary program folder. It then builds the global object from that folder and registers
 * the widget adapter. TearDown undoes these steps in reverse order, and main supplies the
 * application object the widgets need.
 */
#include "SWApplicationUnit.h"
#include "SWGlobalUnit.h"
#include "SWWidgetAdapterUnit.h"
#include "UIBaseFormUnit.h"
#include "QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Gives KindCombo three items and VST two column titles, which replace what the form builds at
// design time.
const QByteArray Native = R"(<?xml version="1.0" encoding="UTF-8"?>
<language><metadata><name>English</name><author>A</author><language>English</language><modified>x</modified></metadata>
<forms>
  <form name="OptionsForm" caption="Options" hint="">
    <objects>
      <object name="WarnCheckBox"><attributes><Caption>Warn when mixing lossless and lossy files</Caption>
        <Hint>Asks before a join</Hint></attributes></object>
      <object name="KindCombo"><attributes><items><i>One</i><i>Two</i><i>Three</i></items></attributes></object>
      <object name="VST"><attributes><columns><c>#</c><c>Filename</c></columns></attributes></object>
    </objects>
  </form>
</forms>
<categories/></language>)";

class TTestOptionsForm : public TUIBaseForm {
public:
  // The children are created and named before FinishCreate, which comes last; the tests expect
  // translated texts as soon as the constructor returns.
  TTestOptionsForm() : TUIBaseForm(QStringLiteral("OptionsForm")) {
    auto *Layout = new QVBoxLayout(ClientArea());
    Check = new QCheckBox(QStringLiteral("design"), ClientArea());
    Check->setObjectName(QStringLiteral("WarnCheckBox"));
    Combo = new QComboBox(ClientArea());
    Combo->setObjectName(QStringLiteral("KindCombo"));
    // Two design items, which translation must replace with the three from the file.
    Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    Tree = new QTreeView(ClientArea());
    Tree->setObjectName(QStringLiteral("VST"));
    // Two columns, so the translated title for column 1 has a section to go to.
    Model = new QStandardItemModel(0, 2, Tree);
    Tree->setModel(Model);
    Layout->addWidget(Check);
    Layout->addWidget(Combo);
    Layout->addWidget(Tree);
    FinishCreate();
  }
  QCheckBox *Check;
  QComboBox *Combo;
  QTreeView *Tree;
  QStandardItemModel *Model;
};

class FormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Per-user files go into the temporary home, so the settings and logs the tests write never
    // touch the real user's folders.
    qputenv("XDG_DATA_HOME", Home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_STATE_HOME", (Home.path() + QStringLiteral("/state")).toUtf8());
    QDir().mkpath(Program.filePath(QStringLiteral("Languages")));
    QFile F(Program.filePath(QStringLiteral("Languages/native.xml")));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Native);
    F.close();
    Global = std::make_unique<TSWGlobal>(TSWGlobal::TOptions{Program.path(), {}});
    // Registered after Global exists and cleared before Global is destroyed.
    TCWTranslationEngine::SetWidgetAdapter(&Adapter);
  }
  void TearDown() override {
    TCWTranslationEngine::SetWidgetAdapter(nullptr);
    Global.reset();
  }
  // Home and Program are declared before Global, so they outlive it when the members are destroyed
  // in reverse order.
  QTemporaryDir Home;
  QTemporaryDir Program;
  std::unique_ptr<TSWGlobal> Global;
  TSWWidgetAdapter Adapter;
};

TEST_F(FormsTest, WindowsAreTranslatedByComponentName) {
  TTestOptionsForm Form;
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(Form.ToolNameLabel()->text(), QStringLiteral("Options"));
  EXPECT_EQ(Form.Check->text(), QStringLiteral("Warn when mixing lossless and lossy files"));
  EXPECT_EQ(Form.Check->toolTip(), QStringLiteral("Asks before a join"));
  ASSERT_EQ(Form.Combo->count(), 3);
  EXPECT_EQ(Form.Combo->itemText(2), QStringLiteral("Three"));
  EXPECT_EQ(Form.Model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Filename"));
}

// The stored value holds the width, the height and a maximised flag, each followed by '|'.
TEST_F(FormsTest, StoredSizeIsRestoredAndKeptWhenMaximised) {
  Global->Reg().SetString(QStringLiteral("OptionsForm"), QStringLiteral("800|600|1|"));
  {
    TTestOptionsForm Form;
    Form.show();
    // The maximised flag is applied when the form is shown, whatever the stored size.
    EXPECT_TRUE(Form.windowState() & Qt::WindowMaximized);
  }
  // Closing a maximised form keeps the stored normal size, 800×600, rather than the maximised one.
  EXPECT_EQ(Global->Reg().GetString(QStringLiteral("OptionsForm")), QStringLiteral("800|600|1|"));

  Global->Reg().SetString(QStringLiteral("OptionsForm"), QStringLiteral("640|480|0|"));
  {
    TTestOptionsForm Form;
    EXPECT_EQ(Form.size(), QSize(640, 480));
    Form.resize(700, 500);
  }
  // A normal window's last size is written back when the form is destroyed.
  EXPECT_EQ(Global->Reg().GetString(QStringLiteral("OptionsForm")), QStringLiteral("700|500|0|"));
}

class TThrower : public QObject {
public:
  // Throws only for QEvent::User, so every other event is handled as usual.
  bool event(QEvent *AEvent) override {
    if (AEvent->type() == QEvent::User)
      throw std::runtime_error("boom in an event");
    return QObject::event(AEvent);
  }
};

TEST_F(FormsTest, ExceptionsReachingTheEventLoopAreReportedAndSurvived) {
  // Turns off the error box so that nothing waits for a user during the test.
  TSWApplication::SetShowErrorBox(false);
  TThrower Thrower;
  QCoreApplication::postEvent(&Thrower, new QEvent(QEvent::User));
  // The throw happens inside processEvents, so the test reaches the next line only if the
  // application caught it.
  QCoreApplication::processEvents();
  const QStringList Reports =
      QDir(Global->GetLogsFolder()).entryList({QStringLiteral("exception *.txt")}, QDir::Files);
  // Exactly one report is expected; the folder string must end in a separator for the
  // concatenation below.
  ASSERT_EQ(Reports.size(), 1);
  QFile Report(Global->GetLogsFolder() + Reports.first());
  ASSERT_TRUE(Report.open(QIODevice::ReadOnly));
  const QByteArray Text = Report.readAll();
  EXPECT_TRUE(Text.contains("Message: boom in an event"));
  EXPECT_TRUE(Text.contains("Class: std::runtime_error"));
}

} // namespace

int main(int argc, char **argv) {
  // Test discovery runs the binary without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application object must exist before any test builds a widget.
  TSWApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
