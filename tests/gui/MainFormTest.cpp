/*
 * Drives the main join window the way a user would and checks what it shows after each step. Test
 * waves are written into the fixture's temporary home folder. The static Hooks stand in for the
 * file dialogs, the tag writer and the properties window, and OnNextModal and AnswerMessageBox
 * answer modal windows before the command that opens them runs. Additions run on loader threads,
 * so each test either waits for IsLoading to drop or calls AddFile directly. The tests check the
 * list order, the header count, which actions are enabled, the tag fields, the join through to its
 * summary, and the settings written on close.
 */
#include "GuiTestSupport.h"
#include "JoinFinisherUnit.h"
#include "JoinListModelUnit.h"
#include "PMKSpinEditXPUnit.h"
#include "QtPrinters.h"
#include "SPWMainFormUnit.h"
#include "SWFormatUnit.h"
#include "SWSummaryFormUnit.h"
#include "TestWave.h"
#include "TranscodeProgressFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>

namespace {

// Fixture for every test below; it only adds hook saving and helpers for test waves and file names
// to TGuiFixture.
class MainForm : public TGuiFixture {
protected:
  void SetUp() override {
    TGuiFixture::SetUp();
    // Tests assign hook lambdas that capture their locals by reference, so the whole hook set is
    // copied here before any test touches it.
    FSaved = TSPWMainForm::Hooks();
  }
  void TearDown() override {
    // Restoring before the base teardown means no later test can call a lambda whose captured
    // locals are gone.
    TSPWMainForm::Hooks() = FSaved;
    TGuiFixture::TearDown();
  }
  // Test files "<name>.wav" of ASeconds each in the temporary folder.
  QStringList MakeWaves(const QStringList &ANames, double ASeconds = 1.0) {
    // Paths come back in the order of ANames, and that is the order the list receives them.
    QStringList Paths;
    for (const QString &N : ANames) {
      const QString P = FHome.filePath(N + QStringLiteral(".wav"));
      // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
      // void, and this one returns the list.
      EXPECT_TRUE(WriteTestWave(P, ASeconds));
      Paths.append(P);
    }
    return Paths;
  }
  void AddThroughDialog(TSPWMainForm &AForm, const QStringList &AFiles) {
    // AFiles is captured by value because the reference parameter ends with this call, while the
    // hook stays installed until TearDown.
    TSPWMainForm::Hooks().GetOpenFileNames = [AFiles](QWidget *, const QString &) { return AFiles; };
    AForm.AddFilesAction->trigger();
    // The trigger only starts the loader, so the rows are not there until loading has finished.
    WaitForLoad(AForm);
  }
  // Files are read on worker threads; the window goes on meanwhile.
  static void WaitForLoad(const TSPWMainForm &AForm) { ASSERT_TRUE(WaitFor([&] { return !AForm.IsLoading(); })); }
  // The header's count of files, before the total length.
  static QString Count(const TSPWMainForm &AForm) { return AForm.HeaderInfoLabel->text().section(QStringLiteral(" \u00B7 "), 0, 0); }
  // Each row's base name without the last extension, in model order; "/tmp/x/b10.wav" becomes
  // "b10".
  static QStringList Names(const TSPWMainForm &AForm) {
    QStringList R;
    for (const TJoinListRow &Row : AForm.Model->Rows())
      R.append(QFileInfo(Row.FileName).completeBaseName());
    return R;
  }

  // The hook set as it was before the test, put back in TearDown.
  TSPWMainForm::THooks FSaved;
};

TEST_F(MainForm, StartsFromTheSettings) {
  // Both values are stored before the form is built, so the constructor is what has to pick them
  // up.
  FGlobal->Reg().SetInteger(QStringLiteral("ActiveEncoderType"), 12);
  FGlobal->Reg().SetBoolean(QStringLiteral("PostAnalyse"), true);
  TSPWMainForm Form;
  EXPECT_EQ(Form.EncodeToComboBox->currentIndex(), 4); // out of range: MP4
  EXPECT_EQ(Form.ActiveEncoderMode(), TEncoderMode::emToMP4);
  // With the list empty, the header shows the no-files text in place of a count and length.
  EXPECT_EQ(Form.HeaderInfoLabel->text(), Misc(21));
  EXPECT_FALSE(Form.AnalyseAction->isEnabled());
  EXPECT_FALSE(Form.RemoveAction->isEnabled());
  // A year of -1 is the blank value: the field shows no text at all.
  EXPECT_EQ(Form.YearPMKSpinEditXP->Value(), -1);
  EXPECT_TRUE(Form.YearPMKSpinEditXP->Text().isEmpty());
  EXPECT_EQ(Form.VST->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
  EXPECT_EQ(Form.VST->header()->sectionSize(8), 110);

  // Shown first, because the isVisible checks below are false for any child of a hidden window.
  Form.show();
  Form.EncodeToComboBox->setCurrentIndex(7); // Wave
  // Wave has no options dialog, so its command is disabled.
  EXPECT_FALSE(Form.EncoderOptionsAction->isEnabled());
  EXPECT_EQ(Form.ActiveEncoderSettingsLabel->text(), QStringLiteral("Wave"));
  Form.EncodeToComboBox->setCurrentIndex(6); // Ogg Vorbis
  EXPECT_TRUE(Form.EncoderOptionsAction->isEnabled());
  // Ogg Vorbis hides the check box but keeps its state: it stays checked from the stored
  // PostAnalyse value.
  EXPECT_FALSE(Form.PostAnalyseCheckBox->isVisible());
  EXPECT_TRUE(Form.PostAnalyseCheckBox->isChecked());
  Form.EncodeToComboBox->setCurrentIndex(1); // FLAC
  // FLAC brings the same box back.
  EXPECT_TRUE(Form.PostAnalyseCheckBox->isVisible());
}

TEST_F(MainForm, AddReorderRemoveAndSort) {
  // Replaced with a no-op so the enabled properties command cannot open a real window.
  TSPWMainForm::Hooks().ShowProperties = [](QWidget *, const QString &) {};
  TSPWMainForm Form;
  Form.show();
  // The dialog's order is kept as given: b10, b2, a.
  AddThroughDialog(Form, MakeWaves({QStringLiteral("b10"), QStringLiteral("b2"), QStringLiteral("a")}));
  EXPECT_EQ(Names(Form), (QStringList{QStringLiteral("b10"), QStringLiteral("b2"), QStringLiteral("a")}));
  // The count is formatted from two numbers: 3 rows, 0 selected.
  EXPECT_EQ(Count(Form), SWFormat(Misc(45), {3, 0}));
  EXPECT_TRUE(Form.AnalyseAction->isEnabled());

  // Row 2 is "a", the last row.
  Form.VST->SelectRows({2});
  EXPECT_TRUE(Form.RemoveAction->isEnabled());
  EXPECT_TRUE(Form.PropertiesAction->isEnabled());
  EXPECT_EQ(Count(Form), SWFormat(Misc(45), {3, 1}));
  // The last row cannot move down, so that command is disabled.
  EXPECT_FALSE(Form.MoveDownAction->isEnabled());
  // Two moves up take "a" from row 2 to row 0.
  Form.MoveUpAction->trigger();
  Form.MoveUpAction->trigger();
  EXPECT_EQ(Names(Form), (QStringList{QStringLiteral("a"), QStringLiteral("b10"), QStringLiteral("b2")}));
  // The selection follows the moved row, which is why Move Up is now disabled.
  EXPECT_EQ(Form.VST->SelectedRows(), QList<int>{0});
  EXPECT_FALSE(Form.MoveUpAction->isEnabled());

  // Natural order on the file name column, then the other way round.
  Form.VST->header()->sectionClicked(0);
  // Natural order compares the number runs as numbers, so "b2" comes before "b10" although "b10" <
  // "b2" as plain text.
  EXPECT_EQ(Names(Form), (QStringList{QStringLiteral("a"), QStringLiteral("b2"), QStringLiteral("b10")}));
  // A second click on the same column reverses the order.
  Form.VST->header()->sectionClicked(0);
  EXPECT_EQ(Names(Form), (QStringList{QStringLiteral("b10"), QStringLiteral("b2"), QStringLiteral("a")}));

  Form.SelectAllAction->trigger();
  EXPECT_EQ(Form.VST->SelectedRows().size(), 3);
  // With three rows selected there is no single file, so Properties is disabled.
  EXPECT_FALSE(Form.PropertiesAction->isEnabled());
  Form.VST->SelectRows({1});
  Form.VST->setFocus();
  // Delete takes out the selected row 1, "b2", and needs the list to have keyboard focus.
  QTest::keyClick(Form.VST, Qt::Key_Delete);
  EXPECT_EQ(Names(Form), (QStringList{QStringLiteral("b10"), QStringLiteral("a")}));
  // Two rows remain and one is selected.
  EXPECT_EQ(Count(Form), SWFormat(Misc(45), {2, 1}));
}

// Rows "0" to "4"; rows 1 and 2 move as one block that follows grabbed row 2. Over row 3 the
// grabbed row has moved one down, so the block shifts one down: 0 3 1 2 4.
TEST_F(MainForm, LiveDragMovesTheSelection) {
  TSPWMainForm Form;
  const QStringList Files = MakeWaves({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4")});
  // Added with AddFile rather than the dialog, without waiting for a load.
  for (const QString &F : Files)
    Form.AddFile(F);
  Form.VST->SelectRows({1, 2});
  Form.VST->BeginInternalDrag(2);
  // The block now occupies rows 2 and 3, with the grabbed row at 3.
  Form.VST->DragOverRow(3);
  EXPECT_EQ(Names(Form).join(QString()), QStringLiteral("03124"));
  Form.VST->DragOverRow(4); // the block's last row reaches the end
  // The grabbed row is at 4 and the block starts at row 3.
  EXPECT_EQ(Names(Form).join(QString()), QStringLiteral("03412"));
  Form.VST->DragOverRow(0); // would push the block off the top: T + (0 - 2) < 0, refused
  EXPECT_EQ(Names(Form).join(QString()), QStringLiteral("03412"));
  // From grab row 4 to row 1 is a shift of -3, so the block's top goes from 3 to 0: 1 2 0 3 4.
  Form.VST->DragOverRow(1);
  EXPECT_EQ(Names(Form).join(QString()), QStringLiteral("12034"));
  Form.VST->EndInternalDrag();
  // Ending the drag leaves the moved block selected where it now lies.
  EXPECT_EQ(Form.VST->SelectedRows(), (QList<int>{0, 1}));
}

// Four rows r0 to r3, a folder whose wave lies only in a subfolder, two loose waves, and a
// non-audio file.
TEST_F(MainForm, DropsInsertInOrderAndSkipAGif) {
  TSPWMainForm Form;
  const QStringList Files = MakeWaves({QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"),
                                       QStringLiteral("r3"), QStringLiteral("d1"), QStringLiteral("d2")});
  for (int I = 0; I < 4; ++I)
    Form.AddFile(Files[I]);
  const QString Folder = FHome.filePath(QStringLiteral("dropped"));
  QDir().mkpath(Folder + QStringLiteral("/sub"));
  ASSERT_TRUE(WriteTestWave(Folder + QStringLiteral("/sub/f1.wav"), 0.2));
  QFile Gif(FHome.filePath(QStringLiteral("x.gif")));
  ASSERT_TRUE(Gif.open(QIODevice::WriteOnly));
  // The file starts with a GIF signature, so it is not audio by content either.
  Gif.write("GIF89a");
  Gif.close();

  // Dropped over row 2: the folder's file comes first, then the two files in drop order, all
  // placed after row 2 and before r3.
  Form.VST->DropFiles({Folder, Files[4], Files[5]}, 2);
  WaitForLoad(Form);
  // f1 shows that subfolders of a dropped folder are searched.
  EXPECT_EQ(Names(Form), (QStringList{QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"),
                                      QStringLiteral("f1"), QStringLiteral("d1"), QStringLiteral("d2"),
                                      QStringLiteral("r3")}));
  // A drop of only the GIF adds nothing, so the count stays 7 without waiting for a load.
  Form.VST->DropFiles({Gif.fileName()}, -1);
  EXPECT_EQ(Form.Model->Count(), 7);
  // Row -1 appends; the GIF is skipped, while r0 is taken again even though it is already in the
  // list.
  Form.VST->DropFiles({Gif.fileName(), Files[0]}, -1);
  WaitForLoad(Form);
  EXPECT_EQ(Form.Model->Count(), 8);
  EXPECT_EQ(Names(Form).last(), QStringLiteral("r0"));
  // 8 rows, none selected after the drops.
  EXPECT_EQ(Count(Form), SWFormat(Misc(45), {8, 0}));
}

TEST_F(MainForm, PrefillAndCapitalize) {
  TSPWMainForm Form;
  Form.show();
  // Typed before any file is added; prefilling from the rows must not overwrite it.
  Form.AlbumEdit->setText(QStringLiteral("Kept"));
  AddThroughDialog(Form, MakeWaves({QStringLiteral("p1"), QStringLiteral("p2")}));
  EXPECT_EQ(Form.AlbumEdit->text(), QStringLiteral("Kept"));
  EXPECT_EQ(Form.GenreEdit->text(), QString()); // both rows have no genre: the empty value wins
  // Two rows without a year: the field stays blank, never "0" or "-1".
  EXPECT_TRUE(Form.YearPMKSpinEditXP->Text().isEmpty());
  EXPECT_TRUE(Form.TrackPMKSpinEditXP->Text().isEmpty());
  // Stepping from the blank value makes the field show a number.
  Form.YearPMKSpinEditXP->stepBy(-1);
  EXPECT_EQ(Form.YearPMKSpinEditXP->Text(), QStringLiteral("0"));
  // Setting -1 again makes it blank, matching the blank start checked earlier.
  Form.YearPMKSpinEditXP->SetValue(-1);
  EXPECT_TRUE(Form.YearPMKSpinEditXP->Text().isEmpty());

  Form.CapitalizeCheckBox->setChecked(true);
  // A focus-out event sent straight to the field: capitalisation is applied on leaving a field,
  // not while typing.
  auto LeaveField = [](QWidget *AField) {
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(AField, &Out);
  };
  Form.TitleEdit->setText(QStringLiteral("the BEATLES - abbey road"));
  LeaveField(Form.TitleEdit);
  // Each word gets a capital first letter and lower case after it, so "BEATLES" becomes "Beatles".
  EXPECT_EQ(Form.TitleEdit->text(), QStringLiteral("The Beatles - Abbey Road"));
  Form.GenreEdit->setText(QStringLiteral("dj mix"));
  LeaveField(Form.GenreEdit);
  // "dj" comes out as "DJ", not as "Dj".
  EXPECT_EQ(Form.GenreEdit->text(), QStringLiteral("DJ Mix"));
  Form.CapitalizeCheckBox->setChecked(false);
  Form.ArtistEdit->setText(QStringLiteral("dj x"));
  LeaveField(Form.ArtistEdit);
  // With the box unchecked, leaving the field changes nothing.
  EXPECT_EQ(Form.ArtistEdit->text(), QStringLiteral("dj x"));
}

TEST_F(MainForm, JoinRefusesOneRowAndACancelledSaveDialog) {
  TSPWMainForm Form;
  Form.show();
  int SaveDialogs = 0;
  // Each call is counted; returning an empty name is how a cancelled save dialog looks.
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &AName, const QString &, const QString &) {
    ++SaveDialogs;
    // Only reached in the second half, after WAVPack is chosen, so the suggested name ends in
    // ".wv".
    EXPECT_EQ(AName, QStringLiteral("joined.wv"));
    return QString();
  };
  Form.AddFile(MakeWaves({QStringLiteral("one")}).first());
  QString Text;
  // The answer is armed before the trigger, because the message box is modal and would block it.
  AnswerMessageBox(QMessageBox::Ok, &Text);
  Form.JoinAction->trigger();
  // With one row the join is refused before any save dialog opens.
  EXPECT_EQ(Text, Misc(35));
  EXPECT_EQ(SaveDialogs, 0);

  Form.AddFile(MakeWaves({QStringLiteral("two")}).first());
  Form.EncodeToComboBox->setCurrentIndex(8); // WAVPack
  AnswerMessageBox(QMessageBox::Ok, &Text);
  Form.JoinAction->trigger();
  EXPECT_EQ(SaveDialogs, 1);
  // The second message comes after the save dialog returned no name.
  EXPECT_EQ(Text, Misc(34));
}

TEST_F(MainForm, JoinRunsToTheSummary) {
  TSPWMainForm Form;
  Form.show();
  // Each wave is 1.5 s long, which sets the cue times checked at the end.
  const QStringList Files = MakeWaves({QStringLiteral("j1"), QStringLiteral("j2")}, 1.5);
  Form.AddFile(Files[0]);
  Form.AddFile(Files[1]);
  Form.AddFile(Files[0]); // the same path twice is joined once
  Form.EncodeToComboBox->setCurrentIndex(7); // Wave
  Form.GenerateCueCheckBox->setChecked(true);
  Form.PostAnalyseCheckBox->setChecked(false);
  Form.TitleEdit->setText(QStringLiteral("Both"));
  const QString Result = FHome.filePath(QStringLiteral("out/joined.wav"));
  QDir().mkpath(QFileInfo(Result).path());
  // The save hook sees the format's extension and its filter entry, and answers with the target
  // under "out".
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &, const QString &AFilter, const QString &AExt) {
    EXPECT_EQ(AExt, QStringLiteral(".wav"));
    EXPECT_TRUE(AFilter.startsWith(QLatin1String("Wave ")));
    return Result;
  };
  TSPWTagInformation Tagged;
  // Captures the tags handed to the writer and reports success, so the summary has no tag error.
  TSPWMainForm::Hooks().TagResult = [&](const QString &, const TSPWTagInformation &ATags, QString *) {
    Tagged = ATags;
    return true;
  };
  QString ResultText, FileText, AnalysisVisible;
  bool CueVisible = false;
  // Runs once the summary dialog is open: it reads the dialog, presses Open Folder (recorded in
  // FOpened), then closes it.
  OnNextModal(QStringLiteral("SWSummaryForm"), [&](QWidget *W) {
    auto *Summary = static_cast<TSWSummaryForm *>(W);
    ResultText = Summary->ResultLabel->text();
    FileText = Summary->ResultingFileEdit->text();
    CueVisible = Summary->CueLabel->isVisible();
    // Analysis was switched off, so the analysis label is expected to be hidden.
    AnalysisVisible = Summary->AnalysisLabel->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
    Summary->OpenFolderButton->click();
    Summary->CloseButton->click();
  });
  Form.JoinAction->trigger();
  // The path listed twice is one file of the join.
  EXPECT_EQ(ResultText, SWFormat(Misc(36), {2, 2}));
  EXPECT_EQ(FileText, Result);
  EXPECT_TRUE(CueVisible);
  EXPECT_EQ(AnalysisVisible, QStringLiteral("hidden"));
  // Open Folder passes the target's folder with a trailing slash.
  EXPECT_EQ(FOpened, QStringList{QFileInfo(Result).absolutePath() + QLatin1Char('/')});
  EXPECT_EQ(Tagged.Title, QStringLiteral("Both"));
  // ASSERT, so the Errors check below only runs on a finished join.
  ASSERT_TRUE(Form.LastJoin().Finished);
  EXPECT_TRUE(Form.LastJoin().Errors.isEmpty()) << Form.LastJoin().Errors.join(QLatin1Char('\n')).toStdString();
  // Two distinct sources of 1.5 s: 3 s of PCM plus the header.
  EXPECT_NEAR(double(QFileInfo(Result).size()), 3.0 * 176400 + 80, 176400 * 0.05);
  // The cue sheet sits next to the result and has the same base name.
  QFile Cue(FHome.filePath(QStringLiteral("out/joined.cue")));
  ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
  const QByteArray Sheet = Cue.readAll();
  EXPECT_TRUE(Sheet.contains("TITLE \"Both\""));
  // Track 2 exists but track 3 does not, so the duplicate path gave no third track.
  EXPECT_TRUE(Sheet.contains("TRACK 02 AUDIO"));
  EXPECT_FALSE(Sheet.contains("TRACK 03 AUDIO"));
  // Cue times count 75 frames per second: the second track starts at 1.5 s, which is 1 s plus 37.5
  // frames, written as 00:01:37.
  EXPECT_TRUE(Sheet.contains("INDEX 01 00:01:37"));
}

TEST_F(MainForm, FailedSourceIsReportedThenTheSummaryFollows) {
  TSPWMainForm Form;
  Form.show();
  Form.AddFile(MakeWaves({QStringLiteral("good")}).first());
  const QString Missing = FHome.filePath(QStringLiteral("gone.wav"));
  // The path is never written, so reading it fails during the join.
  Form.AddFile(Missing); // unreadable: still a row, and the join goes on without it
  Form.EncodeToComboBox->setCurrentIndex(7); // Wave
  Form.GenerateCueCheckBox->setChecked(false);
  const QString Result = FHome.filePath(QStringLiteral("partly.wav"));
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
    return Result;
  };
  QString ErrorText, SummaryText;
  // The failures arrive in a critical message box before the summary; the handler records its text
  // and checks that no progress window is still visible.
  OnNextModal(QStringLiteral("SWMessageBox"), [&](QWidget *W) {
    auto *Box = static_cast<QMessageBox *>(W);
    EXPECT_EQ(Box->icon(), QMessageBox::Critical);
    ErrorText = Box->text();
    // The progress window is gone before the failures are shown.
    for (const QWidget *T : QApplication::topLevelWidgets())
      EXPECT_FALSE(T->objectName() == QLatin1String("TranscodeProgressForm") && T->isVisible());
    Box->button(QMessageBox::Ok)->click();
  });
  OnNextModal(QStringLiteral("SWSummaryForm"), [&](QWidget *W) {
    SummaryText = static_cast<TSWSummaryForm *>(W)->ResultLabel->text();
    static_cast<TSWSummaryForm *>(W)->CloseButton->click();
  });
  Form.JoinAction->trigger();
  EXPECT_TRUE(ErrorText.contains(QFileInfo(Missing).fileName())) << ErrorText.toStdString();
  // The box shows exactly the join's error list, one entry per line.
  EXPECT_EQ(Form.LastJoin().Errors.join(QLatin1Char('\n')), ErrorText);
  // One source of the two was joined.
  EXPECT_EQ(SummaryText, SWFormat(Misc(36), {1, 2}));
  // The failed source does not stop the result from being written.
  EXPECT_TRUE(QFile::exists(Result));
}

TEST_F(MainForm, CancelledJoinLeavesNothing) {
  TSPWMainForm Form;
  Form.show();
  // 60-second sources keep the MP3 join running long enough to be cancelled from inside its
  // progress window.
  const QStringList Files = MakeWaves({QStringLiteral("c1"), QStringLiteral("c2")}, 60);
  Form.AddFile(Files[0]);
  Form.AddFile(Files[1]);
  Form.EncodeToComboBox->setCurrentIndex(3); // MP3
  Form.GenerateCueCheckBox->setChecked(true);
  const QString Result = FHome.filePath(QStringLiteral("cancelled.mp3"));
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
    return Result;
  };
  bool Summary = false;
  QString Question;
  OnNextModal(QStringLiteral("TranscodeProgressForm"), [&](QWidget *W) {
    auto *Progress = static_cast<TTranscodeProgressForm *>(W);
    // Checks the minimise button and a caption made from the file count and the format name.
    EXPECT_TRUE(Progress->MinimizeButton->isVisible());
    EXPECT_EQ(Progress->windowTitle(), SWFormat(Misc(3), {2, QStringLiteral("MP3")}));
    // Armed before Cancel so the confirmation is answered Yes.
    AnswerMessageBox(QMessageBox::Yes, &Question);
    Progress->CancelButton->click();
  });
  // A summary after a cancel would be an error, so this handler only records that one appeared.
  OnNextModal(
      QStringLiteral("SWSummaryForm"),
      [&](QWidget *W) {
        Summary = true;
        static_cast<QDialog *>(W)->reject();
      },
      3000, false);
  Form.JoinAction->trigger();
  // The confirmation asked is the same text that the Escape test expects.
  EXPECT_EQ(Question, Misc(1));
  EXPECT_TRUE(Form.LastJoin().Aborted);
  // Waits longer than the 3000 ms the summary handler was registered for.
  QTest::qWait(3100);
  EXPECT_FALSE(Summary);
  // A cancelled join removes its partial output and writes no cue sheet.
  EXPECT_FALSE(QFile::exists(Result));
  EXPECT_FALSE(QFile::exists(FHome.filePath(QStringLiteral("cancelled.cue"))));
}

TEST_F(MainForm, CloseAsksThenStoresSettingsAndColumns) {
  {
    // With nothing in the list there is nothing to lose: no question.
    TSPWMainForm Empty;
    Empty.show();
    // Counts questions; the handler is registered with a short 300 ms wait.
    int Questions = 0;
    OnNextModal(
        QStringLiteral("SWMessageBox"),
        [&Questions](QWidget *W) {
          ++Questions;
          static_cast<QMessageBox *>(W)->reject();
        },
        300, false);
    Empty.QuitAction->trigger();
    EXPECT_FALSE(Empty.isVisible());
    // Waits out those 300 ms so a late question would still be counted.
    QTest::qWait(350);
    EXPECT_EQ(Questions, 0);
  }
  {
    TSPWMainForm Form;
    Form.show();
    Form.AddFile(MakeWaves({QStringLiteral("kept")}).first());
    // Index 1 is FLAC in this combo box, and the value is stored on close.
    Form.EncodeToComboBox->setCurrentIndex(1);
    // Column 2 is widened to 222 px; the new window below must read that width back.
    Form.VST->header()->resizeSection(2, 222);
    Form.EncoderSettings().MP3.CBRPreset = 2;
    // No refuses the close, so the window stays open.
    AnswerMessageBox(QMessageBox::No);
    Form.close();
    EXPECT_TRUE(Form.isVisible());
    // A leftover temporary file under "tmp"; closing is expected to remove it.
    QFile Leftover(FHome.filePath(QStringLiteral("tmp/te_1.tmp")));
    ASSERT_TRUE(Leftover.open(QIODevice::WriteOnly));
    Leftover.close();
    QString Text;
    // Yes allows the close this time, and the question's text is captured.
    AnswerMessageBox(QMessageBox::Yes, &Text);
    Form.close();
    EXPECT_EQ(Text, Misc(13));
    EXPECT_FALSE(Form.isVisible());
    EXPECT_FALSE(QFile::exists(Leftover.fileName()));
  }
  // The settings were written on close: format index 1 and the MP3 preset changed through
  // EncoderSettings.
  EXPECT_EQ(FGlobal->Reg().GetInteger(QStringLiteral("ActiveEncoderType"), -1), 1);
  EXPECT_EQ(FGlobal->Reg().GetInteger(QStringLiteral("MP3_CBRPreset"), -1), 2);
  EXPECT_TRUE(QFile::exists(FGlobal->ColumnsFilename()));
  // A new window built from the stored settings and column file.
  TSPWMainForm Again;
  EXPECT_EQ(Again.EncodeToComboBox->currentIndex(), 1);
  EXPECT_EQ(Again.VST->header()->sectionSize(2), 222);
  EXPECT_EQ(Again.VST->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Title"));
  FGlobal->SetNeedsRestart(true); // closes without asking
  Again.show();
  Again.close();
  EXPECT_FALSE(Again.isVisible());
}

TEST_F(MainForm, EncoderOptionsEditTheChosenFormat) {
  TSPWMainForm Form;
  Form.show();
  Form.EncodeToComboBox->setCurrentIndex(3); // MP3
  // Set directly, then UpdateOutputFormat refreshes the summary label to match.
  Form.EncoderSettings().MP3.EncodeInCBR = true;
  Form.EncoderSettings().MP3.CBRPreset = 1;
  Form.UpdateOutputFormat();
  const QString Before = Form.ActiveEncoderSettingsLabel->text();
  // The MP3 dialog hides its normalisation group here, and the test picks CBR entry 5 and
  // confirms.
  OnNextModal(QStringLiteral("MP3SettingsForm"), [](QWidget *W) {
    EXPECT_TRUE(W->findChild<QGroupBox *>(QStringLiteral("NormalizationGroupBox"))->isHidden());
    W->findChild<QComboBox *>(QStringLiteral("CBRComboBox"))->setCurrentIndex(5);
    W->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
  });
  Form.EncoderOptionsAction->trigger();
  // OK copies the dialog's choice back into the window's settings.
  EXPECT_EQ(Form.EncoderSettings().MP3.CBRPreset, 5);
  EXPECT_NE(Form.ActiveEncoderSettingsLabel->text(), Before);
  // The summary label now reflects entry 5.
  EXPECT_TRUE(Form.ActiveEncoderSettingsLabel->text().contains(QLatin1String("320")));

  Form.EncodeToComboBox->setCurrentIndex(4); // MP4 uses the AAC dialog with its own caption
  QString Caption;
  OnNextModal(QStringLiteral("AACSettingsForm"), [&](QWidget *W) {
    Caption = W->windowTitle();
    W->findChild<QComboBox *>(QStringLiteral("VBRComboBox"))->setCurrentIndex(9);
    // The VBR entry is changed but then cancelled, so it must not be stored.
    W->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
  });
  const int Quality = Form.EncoderSettings().MP4.VBRQuality;
  Form.EncoderOptionsAction->trigger();
  EXPECT_EQ(Caption, Misc(16));
  // Cancel leaves the stored MP4 quality as it was.
  EXPECT_EQ(Form.EncoderSettings().MP4.VBRQuality, Quality);
}

TEST_F(MainForm, MixedFilesAskAndAnalyseWithoutAnalyser) {
  TSPWMainForm Form;
  Form.show();
  Form.AddFile(MakeWaves({QStringLiteral("lossless")}).first());
  // A missing file still becomes a row, with a type other than the wave's.
  Form.AddFile(FHome.filePath(QStringLiteral("lossy.mp3"))); // missing: still a row
  EXPECT_EQ(Form.Model->Count(), 2);
  int SaveDialogs = 0;
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
    ++SaveDialogs;
    return QString();
  };
  QString Text;
  // No to the mixed-types question stops the join before the save dialog.
  AnswerMessageBox(QMessageBox::No, &Text);
  Form.JoinAction->trigger();
  EXPECT_EQ(Text, QStringLiteral("Mixed file types. Continue?"));
  EXPECT_EQ(SaveDialogs, 0);

  // Refreshes the list state before Analyse is tried.
  Form.UpdateListSummary();
  AnswerMessageBox(QMessageBox::Ok, &Text);
  Form.AnalyseAction->trigger();
  // Analyse answers with a message box instead of analysing.
  EXPECT_EQ(Text, Misc(9));
  Form.WebsiteAction->trigger();
  // The website command goes through FOpened with the program's site address.
  EXPECT_EQ(FOpened, QStringList{FGlobal->GetAppSiteURL()});
}

TEST_F(MainForm, LanguageChangeClosesTheProgram) {
  TSPWMainForm Form;
  Form.show();
  QString Text;
  // The Options window opens modally; the handler acts the way a language change does.
  OnNextModal(QStringLiteral("OptionsForm"), [&](QWidget *) {
    // As a language choice does: stored at once, restart needed, Options closed as cancelled.
    FGlobal->SetNeedsRestart(true);
    AnswerMessageBox(QMessageBox::Ok, &Text);
    // The Options window is the active modal here, so its Cancel button is found through it.
    QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
  });
  Form.OptionsAction->trigger();
  // After the restart message is answered, the main window closes itself.
  EXPECT_EQ(Text, Misc(54));
  EXPECT_FALSE(Form.isVisible());
}

TEST_F(MainForm, Screenshots) {
  const QString Folder = qEnvironmentVariable("SW_SCREENSHOT_DIR");
  // Pictures are written only when a folder is given in the environment; otherwise the test is
  // skipped.
  if (Folder.isEmpty())
    GTEST_SKIP() << "set SW_SCREENSHOT_DIR to write screenshots";
  QDir().mkpath(Folder);
  for (const QSize &Size : {QSize(1280, 800), QSize(1920, 1080)}) {
    TSPWMainForm Form;
    Form.resize(Size);
    Form.show();
    QTest::qWait(50);
    Form.grab().save(QStringLiteral("%1/main-empty-%2.png").arg(Folder).arg(Size.width()));
    const QStringList Names = {QStringLiteral("01 Intro"), QStringLiteral("02 The Long Road"),
                               QStringLiteral("03 Evening"), QStringLiteral("04 Harbour Lights"),
                               QStringLiteral("05 Outro")};
    int I = 0;
    for (const QString &F : MakeWaves(Names, 0.5)) {
      // FillRow reads the real wave, and its name and tags are then replaced with readable sample
      // values.
      TJoinListRow Row = TJoinListRowFiller::FillRow(F);
      Row.FileName = QStringLiteral("/home/user/Music/The Lanterns/Night Ferry/%1.mp3").arg(Names[I]);
      Row.Artist = QStringLiteral("The Lanterns");
      Row.Title = Names[I].mid(3);
      Row.Album = QStringLiteral("Night Ferry");
      Row.Genre = QStringLiteral("Indie");
      Row.Year = 2019;
      Row.Duration = 180 + 37 * I;
      Row.Bitrate = 192;
      // 24000 bytes per second of length, so the 180 s row is 4,320,000 bytes.
      Row.FileSize = Row.Duration * 24000;
      Row.FileType = QStringLiteral("MP3");
      Form.Model->AddRow(Row);
      ++I;
    }
    Form.VST->SelectRows({1, 2});
    // Prefills the tag fields from the two selected rows before the typed values are set.
    Form.PrefillTagInformation();
    Form.ArtistEdit->setText(QStringLiteral("The Lanterns"));
    Form.TitleEdit->setText(QStringLiteral("Night Ferry (Complete)"));
    Form.UpdateListSummary();
    QTest::qWait(50);
    Form.grab().save(QStringLiteral("%1/main-rows-%2.png").arg(Folder).arg(Size.width()));
  }
  {
    // The progress window of a real join, caught while it runs, then cancelled.
    TSPWMainForm Form;
    Form.show();
    for (const QString &F : MakeWaves({QStringLiteral("Evening Tide"), QStringLiteral("Harbour Lights")}, 30))
      Form.AddFile(F);
    Form.EncodeToComboBox->setCurrentIndex(3); // MP3
    // Captures this so FHome is reachable from inside the hook.
    TSPWMainForm::Hooks().GetSaveFileName = [this](QWidget *, const QString &, const QString &, const QString &) {
      return FHome.filePath(QStringLiteral("shot.mp3"));
    };
    OnNextModal(QStringLiteral("TranscodeProgressForm"), [&](QWidget *W) {
      auto *P = static_cast<TTranscodeProgressForm *>(W);
      // Waits up to 20 s for the second progress bar to pass 20, so the picture shows a join in
      // progress.
      WaitFor([P] { return P->ProgressBar2->value() > 20; }, 20000);
      P->grab().save(Folder + QStringLiteral("/progress-running.png"));
      // Yes is armed before Cancel so the join stops after the picture is taken.
      AnswerMessageBox(QMessageBox::Yes);
      P->CancelButton->click();
    });
    Form.JoinAction->trigger();
  }
  // A progress window filled by hand with fixed values, not run by a join.
  TTranscodeProgressForm Progress;
  Progress.setWindowTitle(SWFormat(Misc(3), {5, QStringLiteral("MP3")}));
  Progress.Label5->SetPath(QStringLiteral("/home/user/Music/The Lanterns/Night Ferry/02 The Long Road.mp3"));
  Progress.ProgressBar2->setValue(64);
  Progress.Label4->setText(QStringLiteral("01:32 / 03:37"));
  Progress.ProgressBar1->setMaximum(5);
  Progress.ProgressBar1->setValue(1);
  Progress.Label2->setText(QStringLiteral("File 2 of 5"));
  Progress.MinimizeButton->setVisible(true);
  Progress.show();
  QTest::qWait(50);
  Progress.grab().save(Folder + QStringLiteral("/progress.png"));
  TSWSummaryForm Summary;
  TJoinReport Report;
  Report.Target = QStringLiteral("/home/user/Music/Night Ferry.mp3");
  Report.ResultWritten = true;
  Report.Total = 5;
  Report.Joined = 4;
  Report.Problems.push_back({QStringLiteral("/home/user/Music/The Lanterns/Night Ferry/04 Harbour.flac"),
                             QStringLiteral("left out: another sample rate (48000 Hz; the result has 44100 Hz)")});
  Report.Analysis = TJoinAnalysis::jaOK;
  Report.AnalysisText = Misc(37);
  Report.CueRequested = Report.CueWritten = true;
  // Prepare fills the summary from the report: 4 of 5 joined, one problem, analysis and cue shown.
  Summary.Prepare(Report);
  Summary.show();
  QTest::qWait(50);
  Summary.grab().save(Folder + QStringLiteral("/summary.png"));
}

} // namespace
