/*
 * Drives the MP3 analyser window end to end against real files written into temporary folders:
 * adding and scanning files, the rating of each row, the summary labels, chart and report, the
 * save, delete and repair commands, and whether each action is enabled. The fixture points the
 * desktop data, config and state folders at a private home. It also swaps the window's dialog
 * hooks for lambdas that record each message in Log and return a prepared answer, so no test waits
 * on a real dialog. The fixture tests usually add files, call ScanFiles, select a row, and only
 * then read labels or trigger actions. Separate tests cover axis rounding, silent analysis, the
 * modal analyse command and the small progress window.
 */
#include "AnalyserFixtures.h"
#include "MPEGAnalyzeFormUnit.h"
#include "SWApplicationUnit.h"
#include "SWGlobalUnit.h"
#include "SmallProgressFormUnit.h"
#include "QtPrinters.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Shared fixture data; SetUp asserts it loaded before any test file is built from its Bytes or
// FrameOffsets.
TAnalyserFixtures &Fx() { return TAnalyserFixtures::Instance(); }

QByteArray Read(const QString &APath) {
  QFile F(APath);
  // A missing or unreadable file yields an empty array, so a comparison fails rather than the
  // helper throwing.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Records what the window asked and answers with prepared values.
struct TDialogLog {
  QStringList Errors, Informations, Confirms;
  QString SaveAnswer, FolderAnswer;
  // Defaults to yes, so confirmations go ahead unless a test sets it to false.
  bool ConfirmAnswer = true;
};

class AnalyserFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Stops the test before any file is built when the shared fixture data failed to load.
    ASSERT_TRUE(Fx().Ok());
    // Set before the global object and any form exist; the desktop trash then lands under Home,
    // where the delete test looks for Trash/files and Trash/info.
    qputenv("XDG_DATA_HOME", Home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_STATE_HOME", (Home.path() + QStringLiteral("/state")).toUtf8());
    Global = std::make_unique<TSWGlobal>(TSWGlobal::TOptions{QCoreApplication::applicationDirPath(), {}});
    // A decoder path is set so FLAC files are accepted; the FLAC-without-encoder test clears it
    // again.
    Global->Session().SetFLACPath(QStringLiteral("/usr/bin/flac"));
    // The real hooks are kept and restored in TearDown, because the replacements capture this and
    // must not outlive the fixture.
    Saved = TMPEGAnalyzeForm::Dialogs();
    auto &D = TMPEGAnalyzeForm::Dialogs();
    D.SaveFile = [this](QWidget *, const QString &, const QString &, const QString &) { return Log.SaveAnswer; };
    D.Folder = [this](QWidget *, const QString &) { return Log.FolderAnswer; };
    D.Confirm = [this](QWidget *, const QString &T) {
      Log.Confirms.append(T);
      return Log.ConfirmAnswer;
    };
    D.Error = [this](QWidget *, const QString &T) { Log.Errors.append(T); };
    D.Information = [this](QWidget *, const QString &T) { Log.Informations.append(T); };
    const QByteArray Cbr = Fx().Bytes(QStringLiteral("cbr.mp3"));
    Good = Copy(QStringLiteral("good.mp3"), Cbr);
    // Junk between frames: ten sync errors, nothing else.
    QByteArray Damaged = Cbr;
    const auto Offsets = TAnalyserFixtures::FrameOffsets(Cbr);
    // Inserting from the highest index down keeps the lower offsets valid, since each insertion
    // shifts every later offset by 40. Frames 150, 135, ..., 15 each get 40 bytes, 10 × 40 = 400
    // bytes in all, the amount the repair test expects dropped; cbr.mp3 needs at least 151 frames.
    for (int I = 10; I >= 1; --I)
      Damaged.insert(Offsets[size_t(I) * 15], QByteArray(40, '\x55'));
    Bad = Copy(QStringLiteral("bad.mp3"), Damaged);
    Flac = Copy(QStringLiteral("good.flac"), Fx().Bytes(QStringLiteral("good.flac")));
    // Not audio, so AddFileCallback refuses it.
    Text = Copy(QStringLiteral("notes.txt"), "text");
  }
  void TearDown() override {
    TMPEGAnalyzeForm::Dialogs() = Saved;
    Global.reset();
  }
  // Writes the bytes under Files and returns the full path; a failed open records a test failure
  // but still returns the path.
  QString Copy(const QString &AName, const QByteArray &AData) {
    QFile F(Files.filePath(AName));
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(AData);
    return F.fileName();
  }
  // Home holds the redirected desktop folders, Files the inputs, and Out the saved reports.
  QTemporaryDir Home, Files, Out;
  std::unique_ptr<TSWGlobal> Global;
  TMPEGAnalyzeForm::TDialogs Saved;
  TDialogLog Log;
  QString Good, Bad, Flac, Text;
};

TEST_F(AnalyserFormTest, ScanRatesRowsAndShowsTheSelectedFile) {
  TMPEGAnalyzeForm Form;
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("MP3 Analyzer"));
  EXPECT_TRUE(Form.AddFileCallback(Good));
  EXPECT_TRUE(Form.AddFileCallback(Bad));
  EXPECT_TRUE(Form.AddFileCallback(Flac));
  // The text file and the missing path are refused, so only three rows exist.
  EXPECT_FALSE(Form.AddFileCallback(Text));
  EXPECT_FALSE(Form.AddFileCallback(Files.filePath(QStringLiteral("missing.mp3"))));
  ASSERT_EQ(Form.FileCount(), 3);
  // Adding does not analyse; rows stay unrated until ScanFiles.
  EXPECT_EQ(Form.Row(0).Quality, TQualityRating::qrNotScanned);
  auto *Save = Form.findChild<QAction *>(QStringLiteral("SaveReportAction"));
  ASSERT_NE(Save, nullptr);
  // With no row selected there is no report to save.
  EXPECT_FALSE(Save->isEnabled());

  Form.ScanFiles();
  EXPECT_FALSE(Form.ScanAborted());
  EXPECT_EQ(Form.Row(0).Quality, TQualityRating::qrGood);
  // The ten inserted stretches make the damaged copy Bad and count as exactly ten sync errors.
  EXPECT_EQ(Form.Row(1).Quality, TQualityRating::qrBad);
  EXPECT_EQ(Form.Row(1).SyncErrors, 10u);
  EXPECT_EQ(Form.Row(2).Quality, TQualityRating::qrGood);
  std::vector<int> Result;
  Form.GetResultAsList(Result);
  // GetResultAsList gives 0 for a good row and 1 for a bad one, in row order.
  EXPECT_EQ(Result, (std::vector<int>{0, 1, 0}));
  // One bad row makes the fix command the recommended one.
  EXPECT_TRUE(TMPEGAnalyzeForm::IsRecommended(Form.findChild<QAction *>(QStringLiteral("FixErrorsAction"))));

  // The damaged file: summary, chart, report.
  Form.SelectRow(1);
  EXPECT_TRUE(Save->isEnabled());
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("QualityLabel"))->text(), QStringLiteral("Bad"));
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("SyncLabel"))->text(), QStringLiteral("Sync errors: 10"));
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("XingLabel"))->text(), QStringLiteral("Constant bitrate."));
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("FileNameLabel"))->text(), Bad);
  // One bitrate throughout: a sentence, not a chart of one bar.
  auto *Chart = Form.findChild<QChartView *>(QStringLiteral("BitrateChart"));
  auto *Single = Form.findChild<QLabel *>(QStringLiteral("SingleBitrateLabel"));
  ASSERT_NE(Single, nullptr);
  EXPECT_TRUE(Chart->isHidden());
  EXPECT_FALSE(Single->isHidden());
  EXPECT_EQ(Single->text(), QStringLiteral("Every frame of this file has the same bitrate: 128 kbps."));
  auto *Browser = Form.findChild<QTextBrowser *>(QStringLiteral("ReportBrowser"));
  EXPECT_TRUE(Browser->toPlainText().contains(QStringLiteral("Sync errors")));
  // The browser shows the report from a file whose name starts with mp3a_.
  EXPECT_TRUE(Browser->source().fileName().startsWith(QStringLiteral("mp3a_")));
  EXPECT_EQ(Browser->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_TRUE(Form.findChild<QTabWidget *>(QStringLiteral("PageControl"))->isVisibleTo(&Form));

  // The FLAC row shows its panel instead of the pages.
  Form.SelectRow(2);
  EXPECT_FALSE(Form.findChild<QTabWidget *>(QStringLiteral("PageControl"))->isVisibleTo(&Form));
  EXPECT_TRUE(Form.findChild<QWidget *>(QStringLiteral("FLACPanel"))->isVisibleTo(&Form));
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("FLACSummaryLabel"))->text(),
            QStringLiteral("The FLAC file was decoded without errors."));
  EXPECT_FALSE(Form.findChild<QLabel *>(QStringLiteral("FLACErrorMessageLabel"))->isVisibleTo(&Form));
  // A FLAC row offers no VBR header repair.
  EXPECT_FALSE(Form.findChild<QAction *>(QStringLiteral("CorrectVBRHeaderAction"))->isEnabled());
  EXPECT_TRUE(TMPEGAnalyzeForm::IsRecommended(Form.findChild<QAction *>(QStringLiteral("ApplyQualityAction"))));
}

TEST_F(AnalyserFormTest, SaveCommands) {
  TMPEGAnalyzeForm Form;
  Form.AddFileCallback(Good);
  Form.AddFileCallback(Bad);
  Form.AddFileCallback(Flac);
  Form.ScanFiles();
  Form.SelectRow(1);

  // The save hook answers with this path, so the action writes there without showing a dialog.
  Log.SaveAnswer = Out.filePath(QStringLiteral("one.html"));
  Form.findChild<QAction *>(QStringLiteral("SaveReportAction"))->trigger();
  EXPECT_TRUE(QFile::exists(Log.SaveAnswer));
  // A folder that does not exist makes the save fail; exactly one error is logged, with the path
  // appended to the message.
  Log.SaveAnswer = Out.filePath(QStringLiteral("no/such/folder/one.html"));
  Form.findChild<QAction *>(QStringLiteral("SaveReportAction"))->trigger();
  ASSERT_EQ(Log.Errors.size(), 1);
  EXPECT_EQ(Log.Errors[0], QStringLiteral("Could not save the report ") + Log.SaveAnswer);

  Log.FolderAnswer = Out.filePath(QStringLiteral("all"));
  QDir().mkpath(Log.FolderAnswer);
  // Each report is named after its file's base name inside the chosen folder.
  Form.findChild<QAction *>(QStringLiteral("SaveAllReportsAction"))->trigger();
  for (const char *Name : {"good.html", "bad.html"})
    EXPECT_TRUE(QFile::exists(Log.FolderAnswer + QLatin1Char('/') + QLatin1String(Name))) << Name;
  // The FLAC row would overwrite good.html from good.mp3; both have the same base name here.
  EXPECT_EQ(Log.Errors.size(), 1);

  Log.SaveAnswer = Out.filePath(QStringLiteral("bad.txt"));
  // Writes the paths of bad rows, one per line; only the damaged file qualifies here.
  Form.findChild<QAction *>(QStringLiteral("SaveBadFilesAction"))->trigger();
  QFile List(Log.SaveAnswer);
  ASSERT_TRUE(List.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(List.readAll()), Bad + QLatin1Char('\n'));
}

TEST_F(AnalyserFormTest, DeleteAsksFirstAndMovesTheFileToTheTrash) {
  TMPEGAnalyzeForm Form;
  Form.AddFileCallback(Good);
  Form.AddFileCallback(Bad);
  Form.ScanFiles();
  // Clearing first leaves the damaged row as the only selection, so delete acts on it alone.
  Form.FileList()->clearSelection();
  Form.SelectRow(1);
  // Refusing the confirmation must leave the file on disk.
  Log.ConfirmAnswer = false;
  Form.findChild<QAction *>(QStringLiteral("DeleteAction"))->trigger();
  EXPECT_EQ(Log.Confirms, QStringList{QStringLiteral("Do you really want to move the selected files to the trash?")});
  EXPECT_TRUE(QFile::exists(Bad));
  Log.ConfirmAnswer = true;
  // Taken from the fixture data, to compare against the size of the trashed file.
  const QByteArray Content = Fx().Bytes(QStringLiteral("cbr.mp3"));
  Form.findChild<QAction *>(QStringLiteral("DeleteAction"))->trigger();
  EXPECT_FALSE(QFile::exists(Bad));
  EXPECT_TRUE(QFile::exists(Good));
  // The desktop's trash (the data folder points into this test's home) holds it, whole.
  const QString Trashed = Home.filePath(QStringLiteral("Trash/files/bad.mp3"));
  ASSERT_TRUE(QFile::exists(Trashed));
  // Bad is the fixture file plus 400 inserted bytes, so only the damaged copy itself can be larger
  // than the fixture bytes.
  EXPECT_GT(QFileInfo(Trashed).size(), qint64(Content.size()));
  EXPECT_TRUE(QFile::exists(Home.filePath(QStringLiteral("Trash/info/bad.mp3.trashinfo"))));
  ASSERT_EQ(Form.FileCount(), 1);
  EXPECT_EQ(Form.Row(0).Filename, Good);
  EXPECT_TRUE(Form.NeedsRefresh());
  EXPECT_TRUE(Log.Errors.isEmpty());

  // A file that cannot go to the trash stays in the list, and the user is told.
  ASSERT_TRUE(QFile::remove(Good));
  Form.SelectRow(0);
  Form.findChild<QAction *>(QStringLiteral("DeleteAction"))->trigger();
  EXPECT_EQ(Form.FileCount(), 1);
  ASSERT_EQ(Log.Errors.size(), 1);
  // The error starts with a string from the global text table and ends with the path of the file
  // that stayed.
  EXPECT_TRUE(Log.Errors[0].startsWith(Global->TM().MPEGAString(40)));
  EXPECT_TRUE(Log.Errors[0].endsWith(Good));
}

// A file without one MPEG frame: the summary says so instead of "Sync errors: 0" and a bitrate,
// and recommends no VBR header repair.
TEST_F(AnalyserFormTest, SummaryOfAFileWithoutMPEGFrames) {
  // Three thousand 'x' bytes contain no 0xFF byte, hence no frame sync.
  const QString Junk = Copy(QStringLiteral("junk.mp3"), QByteArray(3000, 'x'));
  QByteArray Random(20000, '\0');
  // A fixed seed makes the noise the same on every run; the update wraps modulo 2^32 as unsigned
  // arithmetic.
  quint32 Seed = 12345;
  for (char &C : Random) {
    Seed = Seed * 1103515245u + 12345u;
    C = char((Seed >> 16) & 0xff);
    if (C == char(0xff))
      C = 0; // no frame sync by chance
  }
  const QString Noise = Copy(QStringLiteral("noise.mp3"), Random);
  TMPEGAnalyzeForm Form;
  ASSERT_TRUE(Form.AddFileCallback(Junk));
  ASSERT_TRUE(Form.AddFileCallback(Noise));
  Form.ScanFiles();
  for (int Row : {0, 1}) {
    SCOPED_TRACE(Row);
    Form.SelectRow(Row);
    // NullFile marks a row whose scan found no frame at all.
    ASSERT_TRUE(Form.Row(Row).NullFile);
    EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("SyncLabel"))->text(), QStringLiteral("No MPEG audio frames found"));
    EXPECT_FALSE(Form.findChild<QLabel *>(QStringLiteral("XingLabel"))->isVisibleTo(&Form));
    EXPECT_FALSE(Form.findChild<QAction *>(QStringLiteral("CorrectVBRHeaderAction"))->isEnabled());
    // Such a row can still be removed from the list.
    EXPECT_TRUE(Form.findChild<QAction *>(QStringLiteral("RemoveFileAction"))->isEnabled());
  }
  // A file with frames shows its lines again.
  Form.AddFileCallback(Good);
  // Scanning again rates the newly added file at row 2.
  Form.ScanFiles();
  Form.SelectRow(2);
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("SyncLabel"))->text(), QStringLiteral("Sync errors: 0"));
  EXPECT_TRUE(Form.findChild<QLabel *>(QStringLiteral("XingLabel"))->isVisibleTo(&Form));
}

TEST_F(AnalyserFormTest, TasksWithoutEffectAreDisabledAndSaySo) {
  TMPEGAnalyzeForm Form;
  Form.AddFileCallback(Good);
  Form.AddFileCallback(Bad);
  Form.ScanFiles();
  Form.SelectRow(1);
  // Each of these actions is expected to be disabled and to carry the same tooltip.
  for (const char *Name : {"RemovePicturesAction", "ApplyQualityAction", "ApplyQualityAllAction", "CopySelectedAction",
                           "MoveSelectedAction", "OptionsAction", "PlayAction", "PauseAction", "StopAction"}) {
    auto *A = Form.findChild<QAction *>(QLatin1String(Name));
    ASSERT_NE(A, nullptr) << Name;
    EXPECT_FALSE(A->isEnabled()) << Name;
    EXPECT_EQ(A->toolTip(), QStringLiteral("This task is not available in this version.")) << Name;
    A->trigger(); // a disabled action does nothing, and says nothing
  }
  // None of the triggers reached the information hook.
  EXPECT_TRUE(Log.Informations.isEmpty());
  // The properties window is there: its command works on the selected row.
  EXPECT_TRUE(Form.findChild<QAction *>(QStringLiteral("PropertiesAction"))->isEnabled());
  // The tasks panel still shows what the file would need, as disabled buttons with the reason.
  auto *Apply = Form.findChild<QPushButton *>(QStringLiteral("ApplyQualityActionButton"));
  ASSERT_NE(Apply, nullptr);
  EXPECT_TRUE(Apply->isVisibleTo(&Form));
  EXPECT_FALSE(Apply->isEnabled());
  EXPECT_EQ(Apply->toolTip(), QStringLiteral("This task is not available in this version."));
  // This file needs no picture removal, so that button stays hidden.
  EXPECT_FALSE(Form.findChild<QPushButton *>(QStringLiteral("RemovePicturesActionButton"))->isVisibleTo(&Form));
  // No line for another product.
  EXPECT_EQ(Form.findChild<QWidget *>(QStringLiteral("AdvertPanel")), nullptr);
  // Checks every label's text, including hidden ones.
  for (const QLabel *L : Form.findChildren<QLabel *>())
    EXPECT_FALSE(L->text().contains(QLatin1String("Tunekeep"))) << L->objectName().toStdString();

  // The repairs this file needs are offered; those it does not need are not.
  EXPECT_TRUE(Form.findChild<QAction *>(QStringLiteral("DropDamagedFramesAction"))->isEnabled());
  // The trailing-bytes and APEv2 repairs stay disabled for a file with neither.
  EXPECT_FALSE(Form.findChild<QAction *>(QStringLiteral("RemoveTrailingBytesAction"))->isEnabled());
  EXPECT_FALSE(Form.findChild<QAction *>(QStringLiteral("RemoveAPEv2Action"))->isEnabled());
  EXPECT_TRUE(Form.findChild<QPushButton *>(QStringLiteral("DropDamagedFramesActionButton"))->isVisibleTo(&Form));

  auto *Pane = Form.findChild<QWidget *>(QStringLiteral("DetailsPane"));
  // Compared with the state before the toggle, so the test does not depend on whether the pane
  // starts shown.
  const bool Before = Pane->isVisibleTo(&Form);
  Form.findChild<QAction *>(QStringLiteral("ToggleSidebarAction"))->trigger();
  EXPECT_NE(Pane->isVisibleTo(&Form), Before);
}

TEST_F(AnalyserFormTest, RowColoursFollowTheDesktopPalette) {
  // A dark theme: rows stay dark, so the theme's light text reads on them; files with errors
  // differ from good ones.
  TMPEGAnalyzeForm Form;
  QPalette Dark;
  Dark.setColor(QPalette::Base, QColor(30, 30, 30));
  Dark.setColor(QPalette::Text, QColor(230, 230, 230));
  Dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
  Form.setPalette(Dark);
  Form.AddFileCallback(Good);
  Form.AddFileCallback(Bad);
  Form.ScanFiles();
  const QColor GoodRow = Form.FileList()->topLevelItem(0)->background(0).color();
  const QColor BadRow = Form.FileList()->topLevelItem(1)->background(0).color();
  // A good row keeps the palette's Base colour exactly.
  EXPECT_EQ(GoodRow, QColor(30, 30, 30));
  EXPECT_NE(BadRow, GoodRow);
  // Lightness below 100 on the 0 to 255 scale keeps the bad row dark under the light text.
  EXPECT_LT(BadRow.lightness(), 100);
}

TEST(AnalyserChart, AxisHasRoundTicks) {
  // Max is the largest value to chart; Top is the expected rounded top and Step the expected tick
  // step.
  struct TCase {
    double Max;
    double Top, Step;
  } Cases[] = {{3895, 4000, 1000}, {779, 800, 200}, {1, 1, 1}, {7, 7, 2}, {100, 100, 20}, {0, 1, 1}, {46512, 50000, 10000}};
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Max);
    const TMPEGAnalyzeForm::TAxisScale S = TMPEGAnalyzeForm::RoundAxis(C.Max);
    EXPECT_GE(S.Max, C.Max);
    EXPECT_EQ(S.Step, C.Step);
    EXPECT_LE(S.Ticks, 7);
    // Every tick is a whole multiple of the step, the top included.
    EXPECT_DOUBLE_EQ(S.Max, S.Step * (S.Ticks - 1));
    if (C.Top > 0) {
      // The top may pass the expected value by up to one step: for 7 with step 2, multiples of 2
      // reach 8, which lies within 7 + 2; for 0, the top may be at most 2.
      EXPECT_LE(S.Max, C.Top + S.Step);
    }
  }
}

TEST_F(AnalyserFormTest, FLACWithoutEncoderIsSkippedAndReported) {
  // An empty decoder path makes FLAC files unusable before the form exists.
  Global->Session().SetFLACPath(QString());
  TMPEGAnalyzeForm Form;
  EXPECT_FALSE(Form.AddFileCallback(Flac));
  // The warning goes through the error hook.
  Form.ShowFLACWarning();
  EXPECT_EQ(Log.Errors, QStringList{Global->TM().MPEGAString(36)});
}

TEST_F(AnalyserFormTest, SilentAnalysis) {
  // Pre-filled with a stale value to show that the call replaces the contents rather than
  // appending to them.
  std::vector<int> Result{7};
  // Paths are separated by CR LF; each one is rated 0 for good and 1 for bad.
  TMPEGAnalyzeForm::AnalyseFilesSilent(Good + QStringLiteral("\r\n") + Bad, Result);
  EXPECT_EQ(Result, (std::vector<int>{0, 1}));
  TMPEGAnalyzeForm::AnalyseFilesSilent(Text, Result);
  EXPECT_TRUE(Result.empty());
}

TEST_F(AnalyserFormTest, AnalyseCommand) {
  // With no audio file, the command returns false and informs the user instead of opening the
  // window.
  EXPECT_FALSE(TMPEGAnalyzeForm::RunAnalyseCommand({Text}, nullptr));
  EXPECT_EQ(Log.Informations, QStringList{Global->TM().MiscString(9)});
  // With files the window opens modally; close it as soon as it shows.
  bool Shown = false;
  // RunAnalyseCommand blocks in the window's modal loop, so a timer polling every 50 ms finds the
  // window and ends the loop with reject.
  QTimer Closer;
  QObject::connect(&Closer, &QTimer::timeout, [&] {
    for (QWidget *W : QApplication::topLevelWidgets())
      if (auto *F = qobject_cast<TMPEGAnalyzeForm *>(W); F && F->isVisible()) {
        // Two rows prove the text file was skipped; a Good first row proves the scan ran before
        // the window showed.
        Shown = F->FileCount() == 2 && F->Row(0).Quality == TQualityRating::qrGood;
        F->reject();
      }
  });
  Closer.start(50);
  EXPECT_TRUE(TMPEGAnalyzeForm::RunAnalyseCommand({Good, Text, Bad}, nullptr));
  EXPECT_TRUE(Shown);
}

TEST_F(AnalyserFormTest, CancelLeavesEveryRowUnscanned) {
  TMPEGAnalyzeForm Form;
  // Forty files keep the scan running long enough for the cancel to land partway through.
  for (int I = 0; I < 40; ++I)
    Form.AddFileCallback(Good);
  QTimer Canceller;
  QObject::connect(&Canceller, &QTimer::timeout, [&] {
    // Polls every millisecond and clicks cancel only while the progress window under the form is
    // visible.
    if (auto *P = Form.window()->findChild<TSmallProgressForm *>(); P && P->isVisible())
      P->CancelButton()->click();
  });
  Canceller.start(1);
  Form.ScanFiles();
  // After a cancel, even rows already rated go back to unscanned.
  EXPECT_TRUE(Form.ScanAborted());
  for (int I = 0; I < Form.FileCount(); ++I)
    EXPECT_EQ(Form.Row(I).Quality, TQualityRating::qrNotScanned);
}

// ---------------------------------------------------------------------------------------------
TEST(SmallProgressFormTest, ParamsAndCancel) {
  // QPointer clears itself when the form is deleted, which the end of the test waits for.
  QPointer<TSmallProgressForm> Form = new TSmallProgressForm;
  EXPECT_EQ(Form->StatusLabel()->text(), QStringLiteral("Working..."));
  // The file name line stays hidden until ActivateFilename.
  EXPECT_FALSE(Form->FileNameLabel()->isVisibleTo(Form));
  // SetParams takes position, maximum, title and status; the bar then runs from 1 to the maximum.
  Form->SetParams(3, 10, QStringLiteral("Checking"), QStringLiteral("File 3 of 10"));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Checking"));
  EXPECT_EQ(Form->ProgressBar()->minimum(), 1);
  EXPECT_EQ(Form->ProgressBar()->maximum(), 10);
  EXPECT_EQ(Form->ProgressBar()->value(), 3);
  EXPECT_EQ(Form->StatusLabel()->text(), QStringLiteral("File 3 of 10"));
  // An empty title leaves the previous title in place.
  Form->SetParams(4, 10, QString(), QStringLiteral("next"));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Checking"));
  QSignalSpy Cancel(Form.data(), &TSmallProgressForm::CancelClicked);
  QTest::mouseClick(Form->CancelButton(), Qt::LeftButton);
  EXPECT_EQ(Cancel.count(), 1);
  Form->SetFilename(QStringLiteral("/a/very/long/path/") + QString(200, QLatin1Char('x')) + QStringLiteral(".mp3"));
  Form->ActivateFilename(true);
  EXPECT_TRUE(Form->FileNameLabel()->isVisibleTo(Form));
  // Showing the file name hides the cancel button.
  EXPECT_FALSE(Form->CancelButton()->isVisibleTo(Form));
  // A name of more than 200 characters must not change the bar's fixed width.
  EXPECT_EQ(Form->ProgressBar()->width(), 412);
  EXPECT_TRUE(Form->FileNameLabel()->toolTip().endsWith(QStringLiteral(".mp3")));
  // The visible name is shortened; the tooltip keeps the full path.
  EXPECT_LT(Form->FileNameLabel()->text().size(), Form->FileNameLabel()->toolTip().size());
  // A negative maximum hides the bar.
  Form->SetParams(0, -1, QString(), QStringLiteral("done"));
  EXPECT_FALSE(Form->ProgressBar()->isVisibleTo(Form));
  Form->show();
  Form->close(); // the user cannot close it while work goes on
  EXPECT_TRUE(Form->isVisible());
  // Once the dialog is done, close is allowed and the form is freed.
  Form->done(QDialog::Accepted);
  Form->close();
  // Deletion is deferred to the event loop, so this waits up to 100 × 10 ms = 1 s.
  for (int I = 0; I < 100 && Form; ++I)
    QTest::qWait(10);
  EXPECT_TRUE(Form.isNull()); // closing frees it
}

// The tasks panel's buttons and the pop-up menu run the repairs: the file is rewritten, kept as a
// backup when asked, analysed again, and the row shows the new verdict.
TEST_F(AnalyserFormTest, RepairsRewriteTheFileAndShowTheNewVerdict) {
  // Kept to compare with the backup and with the repaired size.
  const QByteArray Damaged = Read(Bad);
  TMPEGAnalyzeForm Form;
  Form.AddFileCallback(Good);
  Form.AddFileCallback(Bad);
  Form.ScanFiles();
  Form.SelectRow(1);
  ASSERT_EQ(Form.Row(1).Quality, TQualityRating::qrBad);
  auto *Fix = Form.findChild<QPushButton *>(QStringLiteral("FixErrorsActionButton"));
  ASSERT_NE(Fix, nullptr);
  EXPECT_TRUE(Fix->isVisibleTo(&Form));
  EXPECT_TRUE(Form.FileList()->actions().contains(Form.findChild<QAction *>(QStringLiteral("FixErrorsAction"))));
  // The backup check below depends on backups being on.
  ASSERT_TRUE(Form.CreateBackups());
  Fix->click();
  EXPECT_TRUE(Log.Errors.isEmpty()) << Log.Errors.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(Log.Informations.size(), 1);
  // The ten 40-byte insertions from SetUp: 10 × 40 = 400 bytes.
  EXPECT_TRUE(Log.Informations[0].contains(QStringLiteral("Dropped 10 damaged stretches (400 bytes)")))
      << Log.Informations[0].toStdString();
  EXPECT_TRUE(Log.Informations[0].endsWith(QStringLiteral("Now: Good"))) << Log.Informations[0].toStdString();
  EXPECT_EQ(Form.Row(1).Quality, TQualityRating::qrGood);
  EXPECT_EQ(Form.findChild<QLabel *>(QStringLiteral("QualityLabel"))->text(), QStringLiteral("Good"));
  EXPECT_EQ(Read(Bad + QStringLiteral(".bak")), Damaged);
  // The repaired file is exactly the damaged one minus the inserted bytes.
  EXPECT_EQ(Read(Bad).size(), Damaged.size() - 400);
  // With nothing left to fix, the command is disabled.
  EXPECT_FALSE(Form.findChild<QAction *>(QStringLiteral("FixErrorsAction"))->isEnabled());

  // Without backups no copy is kept; a file that is gone is reported, and nothing is written.
  const QString Again = Copy(QStringLiteral("again.mp3"), Damaged);
  Form.AddFileCallback(Again);
  Form.ScanFiles();
  Form.FileList()->clearSelection();
  Form.SelectRow(2);
  Form.SetCreateBackups(false);
  // The file vanishes after the scan, so the repair must fail when it reaches the file.
  QFile::remove(Again);
  Log.Informations.clear();
  Form.findChild<QAction *>(QStringLiteral("DropDamagedFramesAction"))->trigger();
  ASSERT_EQ(Log.Errors.size(), 1);
  EXPECT_TRUE(Log.Errors[0].contains(QStringLiteral("not repaired"))) << Log.Errors[0].toStdString();
  // The failed repair does not create the file again.
  EXPECT_FALSE(QFileInfo::exists(Again));
  Copy(QStringLiteral("again.mp3"), Damaged);
  Log.Errors.clear();
  Form.findChild<QAction *>(QStringLiteral("DropDamagedFramesAction"))->trigger();
  EXPECT_TRUE(Log.Errors.isEmpty()) << Log.Errors.join(QLatin1Char('\n')).toStdString();
  // With backups off, no .bak copy is written.
  EXPECT_FALSE(QFileInfo::exists(Again + QStringLiteral(".bak")));
  EXPECT_EQ(Form.Row(2).Quality, TQualityRating::qrGood);
}

} // namespace

int main(int argc, char **argv) {
  // Runs without a display unless a platform was already chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application object exists before any test builds a widget.
  TSWApplication App(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
