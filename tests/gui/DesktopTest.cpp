// The main window as a Linux desktop user expects it: a menu bar with mnemonics and keys, a
// manual on F1, an About window with the libraries' licences, commands that are disabled when they
// cannot work, a folder scan that leaves the window running, and a list that tells the truth.
#include "AboutFormUnit.h"
#include "AddFolderFormUnit.h"
#include "FilePropertiesFormUnit.h"
#include "GuiTestSupport.h"
#include "JoinFinisherUnit.h"
#include "HelpFormUnit.h"
#include "JoinListModelUnit.h"
#include "PMKSpinEditXPUnit.h"
#include "PropertiesFixtures.h"
#include "QtPrinters.h"
#include "SPWMainFormUnit.h"
#include "SWFormatUnit.h"
#include "SWProgramHooksUnit.h"
#include "SWSummaryFormUnit.h"
#include "TestWave.h"

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QProgressBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>

namespace {

// Extends the shared GUI fixture. SetUp saves the static main-form hooks and TearDown restores
// them, so a test may replace any hook without affecting the next. TearDown also deletes an open
// help window, so each test starts without one.
class Desktop : public TGuiFixture {
protected:
  void SetUp() override {
    TGuiFixture::SetUp();
    FSaved = TSPWMainForm::Hooks();
  }
  void TearDown() override {
    if (THelpForm *Help = THelpForm::Current())
      delete Help;
    TSPWMainForm::Hooks() = FSaved;
    TGuiFixture::TearDown();
  }
  // Fails through ASSERT_TRUE only inside this helper if the form is still loading when WaitFor
  // gives up.
  static void WaitForLoad(const TSPWMainForm &AForm) { ASSERT_TRUE(WaitFor([&] { return !AForm.IsLoading(); })); }
  // Reduces each row to its folder and file name, so that /tmp/x/Music/Box/CD 9/Track 12.wav
  // becomes CD 9/Track 12.wav for comparison with the expected order.
  static QStringList Names(const TSPWMainForm &AForm) {
    QStringList R;
    for (const TJoinListRow &Row : AForm.Model->Rows())
      R.append(QDir(QFileInfo(Row.FileName).path()).dirName() + QLatin1Char('/') + QFileInfo(Row.FileName).fileName());
    return R;
  }
  // The hooks as they were before the test changed any.
  TSPWMainForm::THooks FSaved;
};

// The letter after a single "&", lower case; none for a text without one.
QChar Mnemonic(const QString &AText) {
  // The condition I + 1 < size means a trailing '&' never counts. In "Save && &Quit", the doubled
  // '&' at 5 and 6 is skipped and 'q' is returned; "&File" gives 'f'.
  for (qsizetype I = 0; I + 1 < AText.size(); ++I) {
    if (AText[I] != QLatin1Char('&'))
      continue;
    if (AText[I + 1] != QLatin1Char('&'))
      return AText[I + 1].toLower();
    ++I;
  }
  return {};
}

// Separators are left out and every '&' is removed, so the lists below compare visible captions.
QStringList MenuTexts(const QMenu *AMenu) {
  QStringList Texts;
  for (const QAction *A : AMenu->actions())
    if (!A->isSeparator())
      Texts.append(A->text().remove(QLatin1Char('&')));
  return Texts;
}

TEST_F(Desktop, MenuBarWithMnemonicsAndKeys) {
  TSPWMainForm Form;
  Form.show();
  QMenuBar *Bar = Form.menuBar();
  QStringList Titles;
  for (const QAction *A : Bar->actions())
    Titles.append(A->text());
  // The titles keep their '&' marks, so this also fixes each menu's letter.
  EXPECT_EQ(Titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Tools"),
                                 QStringLiteral("&Help")}));
  EXPECT_EQ(MenuTexts(Form.FileMenu), (QStringList{QStringLiteral("Add Files..."), QStringLiteral("Add Folders..."),
                                                   QStringLiteral("Join files..."), QStringLiteral("Quit")}));
  EXPECT_EQ(MenuTexts(Form.EditMenu),
            (QStringList{QStringLiteral("Undo Sort"), QStringLiteral("Remove"), QStringLiteral("Select all"),
                         QStringLiteral("Clear selection"), QStringLiteral("Move up"), QStringLiteral("Move down"),
                         QStringLiteral("Options...")}));
  EXPECT_EQ(MenuTexts(Form.ToolsMenu), (QStringList{QStringLiteral("Analyse"), QStringLiteral("Properties...")}));
  EXPECT_EQ(MenuTexts(Form.HelpMenu), (QStringList{QStringLiteral("Manual"), QStringLiteral("Website"),
                                                   QStringLiteral("About Splicewell")}));
  // The usual desktop keys: Ctrl+Q quits, F1 opens the manual and Ctrl+Z undoes a sort.
  EXPECT_EQ(Form.QuitAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(Form.ManualAction->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(Form.UndoSortAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

  // Every menu item has a letter, none twice in one menu (the pop-up menu of the list included).
  for (const QMenu *Menu : {Form.FileMenu, Form.EditMenu, Form.ToolsMenu, Form.HelpMenu, Form.PopupMenu}) {
    // The menu's object name labels any failure from this loop.
    SCOPED_TRACE(Menu->objectName().toStdString());
    QString Letters;
    for (const QAction *A : Menu->actions()) {
      if (A->isSeparator())
        continue;
      const QChar M = Mnemonic(A->text());
      EXPECT_FALSE(M.isNull()) << A->text().toStdString();
      EXPECT_FALSE(Letters.contains(M)) << A->text().toStdString();
      Letters += M;
    }
  }
  // The menu bar and the labels and boxes of the window share the Alt keys: no letter twice, and
  // every label reaches its field.
  QString Letters;
  // The four menu-bar letters come first, since the window's labels and check boxes use the same
  // Alt keys.
  for (const QAction *A : Bar->actions())
    Letters += Mnemonic(A->text());
  int Labels = 0;
  for (const QWidget *W : Form.centralWidget()->findChildren<QWidget *>()) {
    QString Text;
    // Only a label with a buddy counts, because without one its letter has no field to reach; a
    // check box counts on its own.
    if (auto *L = qobject_cast<const QLabel *>(W); L && L->buddy()) {
      Text = L->text();
      ++Labels;
    } else if (auto *C = qobject_cast<const QCheckBox *>(W)) {
      Text = C->text();
    }
    const QChar M = Mnemonic(Text);
    if (M.isNull())
      continue;
    EXPECT_FALSE(Letters.contains(M)) << Text.toStdString();
    Letters += M;
  }
  EXPECT_GE(Labels, 8);
  // Four letters from the menu bar plus at least eight from buddy labels leave at least three
  // more, which can only come from check boxes.
  EXPECT_GE(Letters.size(), 4 + 8 + 3);
  // Toolbar buttons show their captions without the marks.
  EXPECT_EQ(Form.AddFilesAction->iconText(), QStringLiteral("Add Files..."));

  // Alt+Y goes to the year, as its label says.
  QApplication::setActiveWindow(&Form);
  // The window must be active before key clicks reach it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  Form.TitleEdit->setFocus();
  QTest::keyClick(&Form, Qt::Key_Y, Qt::AltModifier);
  // The spin edit may pass focus to an inner child, so focus on either counts.
  EXPECT_TRUE(Form.YearPMKSpinEditXP->hasFocus() || Form.YearPMKSpinEditXP->isAncestorOf(QApplication::focusWidget()));
}

// The manual is a file under the executable's folder, and F1 shows it in the single help window.
TEST_F(Desktop, F1OpensTheManualThatShipsWithTheProgram) {
  const QString Manual = FGlobal->GetManualFilename();
  ASSERT_TRUE(QFileInfo(Manual).isFile()) << Manual.toStdString();
  EXPECT_TRUE(Manual.startsWith(QCoreApplication::applicationDirPath()));
  TSPWMainForm Form;
  Form.show();
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  QTest::keyClick(&Form, Qt::Key_F1);
  THelpForm *Help = THelpForm::Current();
  ASSERT_NE(Help, nullptr);
  EXPECT_TRUE(Help->isVisible());
  // The browser shows the manual file itself, not a copy of its text.
  EXPECT_EQ(Help->ManualBrowser->source(), QUrl::fromLocalFile(Manual));
  const QString Text = Help->ManualBrowser->toPlainText();
  // A few section headings from across the manual show that the whole text was loaded.
  for (const char *Part : {"Joining, step by step", "Output formats and their settings", "The analyser and its verdicts",
                           "The command line", "splicewell-cli join"})
    EXPECT_TRUE(Text.contains(QLatin1String(Part))) << Part;
  // The toolbar's Help opens the same window again, not a second one.
  Form.HelpItem->trigger();
  EXPECT_EQ(THelpForm::Current(), Help);
  // Web addresses in the manual go to the desktop's browser; its own pages stay in the window.
  Help->ManualBrowser->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
  // The external link reaches the open function unchanged and is recorded once in FOpened.
  EXPECT_EQ(FOpened, QStringList{QStringLiteral("https://example.org/")});
  Help->ManualBrowser->anchorClicked(QUrl(QStringLiteral("#cli")));
  // A fragment link stays inside the browser, so nothing more is recorded.
  EXPECT_EQ(FOpened.size(), 1);
}

TEST_F(Desktop, AboutShowsTheVersionAndTheLibrariesWithTheirLicences) {
  TSWProgramHooks::Install();
  TSPWMainForm Form;
  Form.show();
  QString Version, Libraries;
  // The callback reads the texts of the modal window named AboutForm and clicks Close, so that
  // trigger() below can return.
  OnNextModal(QStringLiteral("AboutForm"), [&](QWidget *W) {
    auto *About = static_cast<TAboutForm *>(W);
    Version = About->VersionLabel->text();
    Libraries = About->LibrariesBrowser->toPlainText();
    About->CloseButton->click();
  });
  Form.AboutAction->trigger();
  EXPECT_TRUE(Version.contains(TSWGlobal::VersionText()));
  for (const char *Part : {"Qt", "LGPL-3.0", "FFmpeg", "libFLAC", "BSD-3-Clause", "libxml2", "libxslt", "MIT",
                           "libmpcdec"})
    EXPECT_TRUE(Libraries.contains(QLatin1String(Part))) << Part;
  // The running Qt version must be listed, not only the library names.
  EXPECT_TRUE(Libraries.contains(QString::fromLatin1(qVersion())));
}

TEST_F(Desktop, CommandsThatCannotWorkAreDisabledAndSaySo) {
  // With no hook for showing properties, the command has nothing to run.
  TSPWMainForm::Hooks().ShowProperties = nullptr;
  TSPWMainForm Form;
  Form.show();
  Form.AddFile(FHome.filePath(QStringLiteral("a.wav")));
  Form.VST->SelectRows({0});
  Form.UpdateActions();
  EXPECT_FALSE(Form.PropertiesAction->isEnabled());
  // The tooltip carries the reason the command is off, and ToolsMenu shows tooltips, so the reason
  // is visible on the disabled item.
  EXPECT_EQ(Form.PropertiesAction->toolTip(), FGlobal->TM().MPEGAString(38));
  EXPECT_TRUE(Form.ToolsMenu->toolTipsVisible());
  EXPECT_FALSE(Form.ChangeAction->isEnabled());

  // No program takes the web address: the user is told, with the address.
  FGlobal->SetOpenFunction([](const QString &) { return false; });
  QString Text;
  // The next message box is answered with Ok and its text copied into Text, so the trigger
  // returns.
  AnswerMessageBox(QMessageBox::Ok, &Text);
  Form.WebsiteAction->trigger();
  // The message is Misc(125) with the site address filled in.
  EXPECT_EQ(Text, SWFormat(Misc(125), {FGlobal->GetAppSiteURL()}));

  // Nor the output folder after a join.
  TSWSummaryForm Summary;
  TJoinReport Report;
  Report.Target = FHome.filePath(QStringLiteral("joined.mp3"));
  Report.ResultWritten = true;
  Report.Total = Report.Joined = 2;
  Summary.Prepare(Report);
  Summary.show();
  Text.clear();
  AnswerMessageBox(QMessageBox::Ok, &Text);
  Summary.OpenFolderButton->click();
  // The same message, this time with the folder: the text before the placeholder matches, and the
  // temporary home's path appears in it.
  EXPECT_TRUE(Text.startsWith(SWFormat(Misc(125), {QString()})));
  EXPECT_TRUE(Text.contains(FHome.path()));
}

TEST_F(Desktop, FolderScanRunsBesideTheWindowInNaturalOrder) {
  // 600 files in nested album folders; the file system lists them in no useful order.
  const QString Root = FHome.filePath(QStringLiteral("Music"));
  QStringList Expected;
  // Discs 1, 2, 9 and 10 with tracks 1 to 150 make 600 files. The expected list is in natural
  // order, so disc 9 comes before 10 and Track 2 before Track 10.
  for (int Disc : {1, 2, 9, 10})
    for (int Track = 1; Track <= 150; ++Track) {
      const QString Path = Root + QStringLiteral("/Box/CD %1/Track %2.wav").arg(Disc).arg(Track);
      QDir().mkpath(QFileInfo(Path).path());
      ASSERT_TRUE(WriteTestWave(Path, 0.01, 8000, 1));
      Expected.append(QStringLiteral("CD %1/Track %2.wav").arg(Disc).arg(Track));
    }
  // The hook replaces the folder dialog and hands back the whole tree under Root with the audio
  // filter.
  TSPWMainForm::Hooks().AddFolder = [&](QWidget *, std::vector<TJoinListSource> &ASources) {
    ASources = {{Root, TJoinListSource::TKind::skTree, TSWSession::AllAudioFilesFilter()}};
    return true;
  };
  TSPWMainForm Form;
  Form.show();
  // Lets the newly shown window settle before the timing starts.
  QTest::qWait(20);
  int Ticks = 0;
  qint64 LongestPause = 0;
  QElapsedTimer Pause;
  // A 5 ms timer on the same event loop records the gap between ticks, so a blocked loop shows up
  // as one long gap.
  QTimer Tick;
  Tick.setInterval(5);
  QObject::connect(&Tick, &QTimer::timeout, [&] {
    ++Ticks;
    LongestPause = std::max(LongestPause, Pause.restart());
  });
  Pause.start();
  Tick.start();
  Form.AddFoldersAction->trigger();
  // The load is still running when trigger() returns, and its panel is shown.
  EXPECT_TRUE(Form.IsLoading());
  EXPECT_TRUE(Form.LoadPanel->isVisible());
  WaitForLoad(Form);
  Tick.stop();
  EXPECT_GT(Ticks, 3);
  // A gap of a second or more means the scan held the event loop.
  EXPECT_LT(LongestPause, 1000) << "the window was blocked";
  EXPECT_EQ(Names(Form), Expected);
  EXPECT_FALSE(Form.LoadPanel->isVisible());

  // Cancel keeps what was read so far, in order, and nothing after it.
  Form.Model->Clear();
  Form.AddFoldersAction->trigger();
  // Waiting until some rows have arrived puts the cancel in the middle of the scan.
  ASSERT_TRUE(WaitFor([&] { return Form.Model->Count() > 0; }));
  Form.LoadCancelButton->click();
  WaitForLoad(Form);
  const int Kept = Form.Model->Count();
  // Fewer than all 600 files are kept, and exactly the first Kept of the expected order.
  EXPECT_LT(Kept, Expected.size());
  EXPECT_EQ(Names(Form), Expected.mid(0, Kept));
  // After a pause, no further rows arrive from the cancelled scan.
  QTest::qWait(50);
  EXPECT_EQ(Form.Model->Count(), Kept);
}

TEST_F(Desktop, TheListTellsTheTruth) {
  const QString Good = FHome.filePath(QStringLiteral("Album/good.wav"));
  QDir().mkpath(QFileInfo(Good).path());
  // A wave of 65 seconds, which the total shows as 01:05.
  ASSERT_TRUE(WriteTestWave(Good, 65.0, 8000, 1));
  const QString Fake = FHome.filePath(QStringLiteral("fake.mp3"));
  QFile F(Fake);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("This is a text file with a name that claims MP3.");
  F.close();
  TSPWMainForm Form;
  Form.show();
  TSPWMainForm::Hooks().GetOpenFileNames = [&](QWidget *, const QString &) { return QStringList{Good}; };
  Form.AddFilesAction->trigger();
  WaitForLoad(Form);
  // One file, said so; the total length beside it.
  EXPECT_EQ(Form.HeaderInfoLabel->text(), SWFormat(Misc(120), {0}) + QStringLiteral(" \u00B7 ") +
                                              SWFormat(Misc(121), {QStringLiteral("01:05")}));
  // The name column shows the name; the tooltip has the whole path.
  const QModelIndex Name = Form.Model->index(0, TJoinListModel::colFilename);
  EXPECT_EQ(Name.data().toString(), QStringLiteral("good.wav"));
  EXPECT_EQ(Name.data(Qt::ToolTipRole).toString(), Good);
  // The year cell is empty for this generated wave.
  EXPECT_TRUE(Form.Model->index(0, TJoinListModel::colYear).data().toString().isEmpty());

  // A file that is not audio is marked as soon as it is in the list, and says why.
  TSPWMainForm::Hooks().GetOpenFileNames = [&](QWidget *, const QString &) { return QStringList{Fake}; };
  Form.AddFilesAction->trigger();
  WaitForLoad(Form);
  const QModelIndex Marked = Form.Model->index(1, TJoinListModel::colFilename);
  // ProblemRole carries the reason, and the tooltip ends with the same text.
  EXPECT_EQ(Marked.data(TJoinListModel::ProblemRole).toString(), Misc(124));
  EXPECT_TRUE(Marked.data(Qt::ToolTipRole).toString().endsWith(Misc(124)));
  // The format cell stays empty for a file that is not audio.
  EXPECT_TRUE(Form.Model->index(1, TJoinListModel::colFormat).data().toString().isEmpty());
}

TEST_F(Desktop, SortIsUndoneWithCtrlZAndEndsWithAMoveByHand) {
  TSPWMainForm Form;
  Form.show();
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  // Added as b 10, a, b 2; this is the order that undoing every sort leads back to.
  for (const char *N : {"b 10", "a", "b 2"}) {
    const QString P = FHome.filePath(QLatin1String(N) + QStringLiteral(".wav"));
    ASSERT_TRUE(WriteTestWave(P, 0.05));
    Form.AddFile(P);
  }
  const auto Order = [&Form] {
    QStringList R;
    for (const TJoinListRow &Row : Form.Model->Rows())
      R.append(QFileInfo(Row.FileName).completeBaseName());
    return R.join(QLatin1Char(','));
  };
  EXPECT_FALSE(Form.UndoSortAction->isEnabled());
  // A click on the name header sorts ascending in natural order, so "b 2" comes before "b 10"; a
  // second click reverses the order.
  Form.VST->header()->sectionClicked(TJoinListModel::colFilename);
  EXPECT_EQ(Order(), QStringLiteral("a,b 2,b 10"));
  EXPECT_TRUE(Form.VST->header()->isSortIndicatorShown());
  Form.VST->header()->sectionClicked(TJoinListModel::colFilename);
  EXPECT_EQ(Order(), QStringLiteral("b 10,b 2,a"));
  EXPECT_TRUE(Form.UndoSortAction->isEnabled());
  // Each Ctrl+Z takes one sort back, the indicator with it.
  Form.VST->setFocus();
  // Each Ctrl+Z undoes one sort, first back to the ascending order and then to the order of
  // adding.
  QTest::keyClick(Form.VST, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Order(), QStringLiteral("a,b 2,b 10"));
  EXPECT_EQ(Form.VST->header()->sortIndicatorOrder(), Qt::AscendingOrder);
  QTest::keyClick(Form.VST, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Order(), QStringLiteral("b 10,a,b 2"));
  EXPECT_FALSE(Form.VST->header()->isSortIndicatorShown());
  EXPECT_FALSE(Form.UndoSortAction->isEnabled());

  // A move by hand is the user's own order: the indicator goes and the sort cannot be undone.
  Form.VST->header()->sectionClicked(TJoinListModel::colFilename);
  // After a fresh ascending sort (a, b 2, b 10), row 2 is "b 10", and moving it up gives a, b 10,
  // b 2.
  Form.VST->SelectRows({2});
  Form.MoveUpAction->trigger();
  EXPECT_EQ(Order(), QStringLiteral("a,b 10,b 2"));
  EXPECT_FALSE(Form.VST->header()->isSortIndicatorShown());
  EXPECT_FALSE(Form.UndoSortAction->isEnabled());
  // So does adding a row.
  Form.VST->header()->sectionClicked(TJoinListModel::colFilename);
  EXPECT_TRUE(Form.VST->header()->isSortIndicatorShown());
  // The list is sorted again first, so the indicator is shown before the added row removes it.
  Form.AddFile(FHome.filePath(QStringLiteral("a.wav")));
  EXPECT_FALSE(Form.VST->header()->isSortIndicatorShown());
}

} // namespace

namespace {

// The screen as the user sees it: AWindows drawn in order over a canvas of the screen's size,
// each at its place (a child menu at its own screen position).
QImage Compose(const QSize &AScreen, const QList<QWidget *> &AWindows) {
  // Parts of the canvas not covered by any window keep this fill.
  QImage Canvas(AScreen, QImage::Format_RGB32);
  Canvas.fill(QColor(60, 63, 65));
  QPainter P(&Canvas);
  for (QWidget *W : AWindows) {
    // The position is taken relative to the widget's screen, so canvas coordinates match that
    // screen's coordinates whatever its offset.
    const QPoint At = W->mapToGlobal(QPoint(0, 0)) - W->screen()->geometry().topLeft();
    P.drawPixmap(At, W->grab());
    // A top-level window smaller than the screen gets a one-pixel dark frame around its edges, so
    // it stands apart from what lies beneath.
    if (W->isWindow() && W->geometry().size() != AScreen) {
      P.setPen(QColor(40, 40, 40));
      P.drawRect(QRect(At, W->size()).adjusted(-1, -1, 0, 0));
    }
  }
  return Canvas;
}

class DesktopShots : public Desktop {};

// Writes pictures only when SW_SCREENSHOT_DIR names a folder; otherwise the test is skipped.
TEST_F(DesktopShots, Screenshots) {
  const QString Folder = qEnvironmentVariable("SW_SCREENSHOT_DIR");
  if (Folder.isEmpty())
    GTEST_SKIP() << "set SW_SCREENSHOT_DIR to write screenshots";
  QDir().mkpath(Folder);
  TSWProgramHooks::Install();
  const QString Wave = FHome.filePath(QStringLiteral("shot.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.2));
  // Each size builds a fresh main window and saves four pictures (main, menus, manual and
  // addfolders), each with the size in its file name.
  for (const QSize &Size : {QSize(1280, 800), QSize(1920, 1080)}) {
    const QString Suffix = QStringLiteral("-%1x%2.png").arg(Size.width()).arg(Size.height());
    TSPWMainForm Form;
    Form.setGeometry(QRect(QPoint(0, 0), Size));
    Form.show();
    const QStringList Names = {QStringLiteral("01 Intro"),          QStringLiteral("02 The Long Road"),
                               QStringLiteral("03 Evening"),        QStringLiteral("04 Harbour Lights"),
                               QStringLiteral("05 Northern Sky"),   QStringLiteral("06 Night Ferry"),
                               QStringLiteral("07 Lanterns"),       QStringLiteral("08 Outro"),
                               QStringLiteral("09 Hidden Track")};
    // Every row starts from what the filler reads from a real wave, and the shown fields are then
    // overwritten so the list reads as one album.
    const TJoinListRow Template = TJoinListRowFiller::FillRow(Wave);
    for (int I = 0; I < Names.size(); ++I) {
      TJoinListRow Row = Template;
      Row.FileName = QStringLiteral("/home/user/Music/The Lanterns/Night Ferry/%1.mp3").arg(Names[I]);
      Row.Artist = QStringLiteral("The Lanterns");
      Row.Title = Names[I].mid(3);
      Row.Album = QStringLiteral("Night Ferry");
      Row.Genre = QStringLiteral("Indie");
      Row.Year = 2019;
      // Durations grow by 37 s per row, so row 0 is 180 s and row 2 is 254 s.
      Row.Duration = 180 + 37 * I;
      Row.LengthSeconds = Row.Duration;
      Row.Bitrate = 192;
      // 192 kbit/s divided by 8 gives 24000 bytes a second, which matches the bitrate set above.
      Row.FileSize = Row.Duration * 24000;
      Row.FileType = QStringLiteral("MP3");
      if (I == Names.size() - 1) { // a file that only claims to be MP3
        Row = TJoinListRow{};
        Row.FileName = QStringLiteral("/home/user/Music/The Lanterns/Night Ferry/%1.mp3").arg(Names[I]);
        Row.FileSize = 4096;
        Row.Problem = TRowProblem::rpNotAudio;
      }
      Form.Model->AddRow(Row);
    }
    // Two rows are selected for PrefillTagInformation before the fields are set by hand.
    Form.VST->SelectRows({1, 2});
    Form.PrefillTagInformation();
    Form.ArtistEdit->setText(QStringLiteral("The Lanterns"));
    Form.TitleEdit->setText(QStringLiteral("Night Ferry (Complete)"));
    Form.TrackPMKSpinEditXP->SetValue(1);
    Form.UpdateListSummary();
    // The short waits let pending layouts and paints run before grab().
    QTest::qWait(80);
    Compose(Size, {&Form}).save(Folder + QStringLiteral("/main") + Suffix);

    // The Edit menu open from the menu bar, after a sort by title that it can undo.
    Form.VST->header()->sectionClicked(TJoinListModel::colTitle);
    // Opening the menu through the menu bar places it as a user would see it; the menu is a window
    // of its own, so it is passed to Compose separately.
    Form.menuBar()->setActiveAction(Form.EditMenu->menuAction());
    QTest::qWait(80);
    Compose(Size, {&Form, Form.EditMenu}).save(Folder + QStringLiteral("/menus") + Suffix);
    Form.EditMenu->close();
    Form.menuBar()->setActiveAction(nullptr);
    // Undoing the sort returns the list to the order it was added in.
    Form.UndoSortAction->trigger();

    // The manual beside the window.
    ASSERT_TRUE(THelpForm::ShowManual(&Form));
    THelpForm *Help = THelpForm::Current();
    // At 1280×800 this puts the help window at 256,66 with a size of 922×576.
    Help->setGeometry(QRect(QPoint(Size.width() / 5, Size.height() / 12), Size * 0.72));
    QTest::qWait(80);
    Compose(Size, {&Form, Help}).save(Folder + QStringLiteral("/manual") + Suffix);
    // Deleted here so that the next size starts without a help window.
    delete Help;

    // Add Folders, open at a music folder with an album of two discs ticked, in a home of its own.
    const QByteArray OldHome = qgetenv("HOME");
    const QString Home = FHome.filePath(QStringLiteral("home/alex"));
    qputenv("HOME", Home.toUtf8());
    for (const char *Sub : {"Desktop", "Documents", "Downloads", "Pictures", "Videos"})
      QDir().mkpath(Home + QLatin1Char('/') + QLatin1String(Sub));
    const QString Music = Home + QStringLiteral("/Music");
    const QStringList Artists{QStringLiteral("Alder Creek"), QStringLiteral("Blue Harbour Trio"),
                              QStringLiteral("Quiet Rooms"), QStringLiteral("The Lanterns"),
                              QStringLiteral("Wintergarden")};
    for (const char *Sub : {"Alder Creek/Rivers", "Alder Creek/Stones and Water", "Blue Harbour Trio/Live",
                            "Blue Harbour Trio/Studio Sessions 2", "Blue Harbour Trio/Studio Sessions 10",
                            "Quiet Rooms/Early Songs", "Quiet Rooms/Live at the Pier", "The Lanterns/Harbour",
                            "The Lanterns/Night Ferry/CD 1", "The Lanterns/Night Ferry/CD 2",
                            "The Lanterns/Night Ferry/CD 10 (Bonus)", "Wintergarden/First Light",
                            "Wintergarden/Snow Lines"})
      QDir().mkpath(Music + QLatin1Char('/') + QLatin1String(Sub));
    // The stored last folder makes the dialog open at the album.
    FGlobal->Reg().SetString(QStringLiteral("AddFolderLastFolder"), Music + QStringLiteral("/The Lanterns/Night Ferry"));
    TAddFolderForm AddFolders(&Form);
    // The dialog is 760×640 on screens at least 1920 wide and 640×560 otherwise.
    AddFolders.resize(Size.width() >= 1920 ? QSize(760, 640) : QSize(640, 560));
    AddFolders.SetAdvancedShown(true);
    // Ticks the album folder before the dialog is shown.
    AddFolders.CheckModel->SetState(Music + QStringLiteral("/The Lanterns/Night Ferry"), Qt::Checked);
    AddFolders.show();
    // Centred on the screen: at 1280×800 with 640×560 the dialog goes to (1280-640)/2 = 320 and
    // (800-560)/2 = 120.
    AddFolders.move((Size.width() - AddFolders.width()) / 2, (Size.height() - AddFolders.height()) / 2);
    // Gives the file system model time to fill its folders, which it does in the background.
    QTest::qWait(300);
    AddFolders.GoTo(Music + QStringLiteral("/The Lanterns/Night Ferry"));
    for (const QString &Artist : Artists)
      AddFolders.FolderTree->expand(
          AddFolders.CheckModel->mapFromSource(AddFolders.FolderModel->index(Music + QLatin1Char('/') + Artist)));
    QTest::qWait(300);
    // Scrolling the home folder to the top shows the tree from there down.
    AddFolders.FolderTree->scrollTo(AddFolders.CheckModel->mapFromSource(AddFolders.FolderModel->index(Home)),
                                    QAbstractItemView::PositionAtTop);
    QTest::qWait(100);
    Compose(Size, {&Form, &AddFolders}).save(Folder + QStringLiteral("/addfolders") + Suffix);
    // Puts the original HOME back before the next size and the later tests.
    qputenv("HOME", OldHome);
  }
}

} // namespace

namespace {

// A cover for the screenshots: a gradient with the title, as PNG bytes.
QByteArray CoverPNG(const QSize &ASize, const QColor &ATop, const QColor &ABottom, const QString &AText) {
  QImage Image(ASize, QImage::Format_RGB32);
  QPainter P(&Image);
  QLinearGradient G(0, 0, 0, ASize.height());
  G.setColorAt(0, ATop);
  G.setColorAt(1, ABottom);
  P.fillRect(Image.rect(), G);
  QFont Font;
  // The text height follows the image height: 600 px gives 66 px letters.
  Font.setPixelSize(ASize.height() / 9);
  Font.setBold(true);
  P.setFont(Font);
  P.setPen(Qt::white);
  P.drawText(Image.rect(), Qt::AlignCenter | Qt::TextWordWrap, AText);
  // The painter is ended before the image is encoded, so all drawing is in the saved bytes.
  P.end();
  QByteArray Bytes;
  QBuffer B(&Bytes);
  B.open(QIODevice::WriteOnly);
  // Encoded into memory; no file is written.
  Image.save(&B, "PNG");
  return Bytes;
}

// The properties window over the main window, one picture per page.
TEST_F(DesktopShots, PropertiesPages) {
  const QString Folder = qEnvironmentVariable("SW_SCREENSHOT_DIR");
  if (Folder.isEmpty())
    GTEST_SKIP() << "set SW_SCREENSHOT_DIR to write screenshots";
  QDir().mkpath(Folder);
  TSWProgramHooks::Install();
  const QSize Size(1280, 800);
  const QString Album = FHome.filePath(QStringLiteral("Music/The Lanterns/Night Ferry"));
  QDir().mkpath(Album);
  const QString File = Album + QStringLiteral("/02 The Long Road.mp3");
  // An MP3 with an ID3v2.3 tag carrying two PNG pictures, plus an APE and an ID3v1 tag, so every
  // page of the window has content.
  ASSERT_TRUE(PropertiesFiles::Write(
      File, PropertiesFiles::MP3(PropertiesFiles::ID3v23Tag(CoverPNG(QSize(600, 600), QColor(0x1e, 0x3c, 0x72),
                                                                     QColor(0xe0, 0x8a, 0x3c), QStringLiteral("Night Ferry")),
                                                            CoverPNG(QSize(600, 400), QColor(0x22, 0x22, 0x22),
                                                                     QColor(0x55, 0x6b, 0x8d), QStringLiteral("The Lanterns")),
                                                            "image/png"),
                                 PropertiesFiles::APETag({}), PropertiesFiles::ID3v1Tag())));
  TSPWMainForm Main;
  Main.setGeometry(QRect(QPoint(0, 0), Size));
  Main.show();
  Main.AddFile(File);
  // The row must be loaded before it is selected.
  WaitForLoad(Main);
  Main.VST->SelectRows({0});
  TFilePropertiesForm Form(&Main);
  Form.Populate(File);
  Form.resize(860, 640);
  Form.show();
  Form.move((Size.width() - Form.width()) / 2, (Size.height() - Form.height()) / 2);
  const char *Pages[] = {"overview", "tags", "pictures"};
  // The first picture is selected, so the pictures page shows it.
  Form.PictureList->setCurrentItem(Form.PictureList->topLevelItem(0));
  // Pages 0 to 2 match the names in Pages, one picture each.
  for (int I = 0; I < 3; ++I) {
    Form.PageControl->setCurrentIndex(I);
    QTest::qWait(80);
    Compose(Size, {&Main, &Form})
        .save(Folder + QStringLiteral("/properties-%1-1280x800.png").arg(QLatin1String(Pages[I])));
  }
}

} // namespace
