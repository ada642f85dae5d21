#include "AudioLibraryUnit.h"
#include "FilePropertiesFormUnit.h"
#include "GuiTestSupport.h"
#include "JoinListModelUnit.h"
#include "MPEGAnalyzeFormUnit.h"
#include "PMKAudioFileHelperUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKSpinEditXPUnit.h"
#include "QtPrinters.h"
#include "SPWMainFormUnit.h"
#include "SWFormatUnit.h"
#include "SWProgramHooksUnit.h"
#include "SWSummaryFormUnit.h"
#include "TestWave.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

// The main window wired as the program wires it: the analyser, the output tagging and the
// properties message.
class JoinResult : public TGuiFixture {
protected:
  void SetUp() override {
    TGuiFixture::SetUp();
    FSaved = TSPWMainForm::Hooks();
    TSWProgramHooks::Install();
  }
  void TearDown() override {
    TSPWMainForm::Hooks() = FSaved;
    TGuiFixture::TearDown();
  }
  // An MP3 of one second whose ID3v2 tag holds ATitle and AArtist.
  QString TaggedMP3(const QString &AName, const QString &ATitle, const QString &AArtist) {
    const QString Wave = FHome.filePath(AName + S(".wav"));
    const QString Mp3 = FHome.filePath(AName + S(".mp3"));
    EXPECT_TRUE(WriteTestWave(Wave, 1.0));
    QProcess Lame;
    Lame.start(S("lame"),
               {S("--quiet"), S("-b"), S("128"), S("--id3v2-only"), S("--tt"), ATitle, S("--ta"), AArtist, Wave, Mp3});
    EXPECT_TRUE(Lame.waitForFinished(60000) && Lame.exitCode() == 0);
    return Mp3;
  }
  struct TSummary {
    bool Shown = false;
    QString Analysis;
    bool AnalysisVisible = false;
    QString AnalysisStyle;
  };
  TSummary JoinTo(TSPWMainForm &AForm, const QString &AResult) {
    TSPWMainForm::Hooks().GetSaveFileName = [AResult](QWidget *, const QString &, const QString &, const QString &) {
      return AResult;
    };
    TSummary Summary;
    OnNextModal(S("SWSummaryForm"), [&Summary](QWidget *W) {
      auto *Form = static_cast<TSWSummaryForm *>(W);
      Summary.Shown = true;
      Summary.Analysis = Form->AnalysisLabel->text();
      Summary.AnalysisVisible = Form->AnalysisLabel->isVisible();
      Summary.AnalysisStyle = Form->AnalysisLabel->styleSheet();
      Form->CloseButton->click();
    });
    AForm.JoinAction->trigger();
    return Summary;
  }
  QStringList TagCaches() const { return QDir(FHome.filePath(S("tmp"))).entryList({S("*.ID3*")}, QDir::Files); }

  TSPWMainForm::THooks FSaved;
};

TEST_F(JoinResult, AJoinWithoutReEncodingSaysAtOnceWhichSourceDoesNotQualify) {
  TSPWMainForm Form;
  Form.show();
  Form.AddFile(TaggedMP3(S("one"), S("First Song"), S("Artist One")));
  const QString Wave = FHome.filePath(S("two.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 1.0));
  Form.AddFile(Wave);
  const int Copy = Form.EncodeToComboBox->findText(S("MP3 (no re-encoding)"));
  ASSERT_GE(Copy, 0);
  Form.EncodeToComboBox->setCurrentIndex(Copy);
  // Said in the output panel and on the choice itself, before anything is joined.
  EXPECT_TRUE(Form.ActiveEncoderSettingsLabel->text().contains(S("two.wav is not MPEG audio")))
      << Form.ActiveEncoderSettingsLabel->text().toStdString();
  EXPECT_TRUE(Form.EncodeToComboBox->itemData(Copy, Qt::ToolTipRole).toString().contains(S("two.wav")));
  // The list changes: checked again once it rests.
  Form.Model->RemoveRows({1});
  Form.AddFile(TaggedMP3(S("three"), S("Third Song"), S("Artist Three")));
  QTRY_VERIFY_WITH_TIMEOUT(!Form.ActiveEncoderSettingsLabel->text().contains(S("cannot be joined")), 5000);
  EXPECT_EQ(Form.EncodeToComboBox->itemData(Copy, Qt::ToolTipRole).toString(), QString());
}

TEST_F(JoinResult, JoinedMP3CarriesTheTypedTagsAndPassesTheAnalysis) {
  TSPWMainForm Form;
  Form.show();
  Form.AddFile(TaggedMP3(S("one"), S("First Song"), S("Artist One")));
  Form.AddFile(TaggedMP3(S("two"), S("Second Song"), S("Artist Two")));
  // The rows carry what the tag library reads from the sources.
  EXPECT_EQ(Form.Model->Row(0).Title, S("First Song"));
  EXPECT_EQ(Form.Model->Row(1).Artist, S("Artist Two"));
  Form.EncodeToComboBox->setCurrentIndex(3); // MP3
  Form.GenerateCueCheckBox->setChecked(true);
  Form.PostAnalyseCheckBox->setChecked(true);
  Form.CapitalizeCheckBox->setChecked(false);
  for (QLineEdit *E : {Form.TitleEdit, Form.ArtistEdit, Form.AlbumEdit, Form.GenreEdit, Form.CommentEdit})
    E->clear();
  QTest::keyClicks(Form.TitleEdit, S("Both Songs"));
  QTest::keyClicks(Form.ArtistEdit, S("Various"));
  QTest::keyClicks(Form.AlbumEdit, S("The Album"));
  QTest::keyClicks(Form.GenreEdit, S("Jazz"));
  QTest::keyClicks(Form.CommentEdit, S("joined"));
  Form.YearPMKSpinEditXP->SetValue(2004);
  Form.TrackPMKSpinEditXP->SetValue(3);

  const QString Result = FHome.filePath(S("joined.mp3"));
  const TSummary Summary = JoinTo(Form, Result);
  ASSERT_TRUE(Summary.Shown);
  ASSERT_TRUE(Form.LastJoin().Finished);
  EXPECT_TRUE(Form.LastJoin().PostAnalysed);
  EXPECT_TRUE(Form.LastJoin().AnalysisOK);
  EXPECT_TRUE(Summary.AnalysisVisible);
  EXPECT_EQ(Summary.Analysis, Misc(37));
  EXPECT_EQ(Summary.AnalysisStyle, QString());

  TPMKAudioFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Result));
  EXPECT_EQ(Back.Title(), S("Both Songs"));
  EXPECT_EQ(Back.Artist(), S("Various"));
  EXPECT_EQ(Back.Album(), S("The Album"));
  EXPECT_EQ(Back.Genre(), S("Jazz"));
  EXPECT_EQ(Back.Comment(), S("joined"));
  EXPECT_EQ(Back.RecordingDate().Year, 2004);
  EXPECT_EQ(Back.CurrentTrack(), 3);
  EXPECT_FALSE(Back.ID3v1Tag()->Exists());
  EXPECT_EQ(TagCaches(), QStringList());

  QFile Cue(FHome.filePath(S("joined.cue")));
  ASSERT_TRUE(Cue.open(QIODevice::ReadOnly));
  const QByteArray Sheet = Cue.readAll();
  EXPECT_TRUE(Sheet.contains("PERFORMER \"Various\"\r\nTITLE \"Both Songs\"\r\nFILE \"joined.mp3\" MP3\r\n"));
  EXPECT_TRUE(Sheet.contains("  TRACK 01 AUDIO\r\n    PERFORMER \"Artist One\"\r\n    TITLE \"First Song\"\r\n"));
  EXPECT_TRUE(Sheet.contains("  TRACK 02 AUDIO\r\n    PERFORMER \"Artist Two\"\r\n    TITLE \"Second Song\"\r\n"));
}

// The window tells what happened to every source and to the tags: a source of another sample
// rate and an unreadable one are named with their reasons, and tags that could not be written
// are said there, not only in the log.
TEST_F(JoinResult, SummaryNamesLeftOutSourcesAndUnwrittenTags) {
  TSPWMainForm Form;
  Form.show();
  const QStringList Sources = {FHome.filePath(S("w1.wav")), FHome.filePath(S("w48.wav")), FHome.filePath(S("w2.wav"))};
  ASSERT_TRUE(WriteTestWave(Sources[0], 0.5));
  ASSERT_TRUE(WriteTestWave(Sources[1], 0.5, 48000));
  ASSERT_TRUE(WriteTestWave(Sources[2], 0.5));
  for (const QString &F : Sources)
    Form.AddFile(F);
  const QString Missing = FHome.filePath(S("gone.wav"));
  Form.AddFile(Missing);
  // Chosen for MP3, the box stays checked (and stored) when Wave is chosen after it; a WAVE
  // result is not analysed, and the hidden box asks for nothing.
  Form.EncodeToComboBox->setCurrentIndex(3);
  Form.PostAnalyseCheckBox->setChecked(true);
  Form.EncodeToComboBox->setCurrentIndex(7); // Wave
  Form.TitleEdit->setText(S("No room for it"));
  // The volume has no room left for the tag write (the join itself does not ask).
  TPMKAudioFileHelper::SetFreeSpaceOverride(1024);
  struct TReset {
    ~TReset() { TPMKAudioFileHelper::SetFreeSpaceOverride(-1); }
  } Reset;

  const QString Result = FHome.filePath(S("joined.wav"));
  // First the offer to convert the 48 kHz source, declined; then the pipeline's failure lines.
  QString Question;
  OnNextModal(S("SWMessageBox"), [&Question](QWidget *W) {
    auto *Box = static_cast<QMessageBox *>(W);
    Question = Box->text();
    AnswerMessageBox(QMessageBox::Ok);
    Box->button(QMessageBox::No)->click();
  });
  QString Joined, Problems, Tags;
  bool Shown = false, ProblemsShown = false, TagsShown = false, AnalysisVisible = true;
  TSPWMainForm::Hooks().GetSaveFileName = [Result](QWidget *, const QString &, const QString &, const QString &) {
    return Result;
  };
  OnNextModal(S("SWSummaryForm"), [&](QWidget *W) {
    auto *F = static_cast<TSWSummaryForm *>(W);
    Shown = true;
    Joined = F->ResultLabel->text();
    ProblemsShown = F->ProblemsList->isVisible();
    Problems = F->ProblemsList->toPlainText();
    TagsShown = F->TagsLabel->isVisible();
    Tags = F->TagsLabel->text();
    AnalysisVisible = F->AnalysisLabel->isVisible();
    F->CloseButton->click();
  });
  Form.JoinAction->trigger();
  ASSERT_TRUE(Shown);
  EXPECT_TRUE(Question.contains(Sources[1] + S(": 48000 Hz, 2 channel(s); the result has 44100 Hz, 2 channel(s)")))
      << Question.toStdString();
  EXPECT_FALSE(Form.ConvertSourcesCheckBox->isChecked());
  EXPECT_EQ(Joined, SWFormat(Misc(36), {2, 4}));
  EXPECT_TRUE(ProblemsShown);
  EXPECT_EQ(Problems, Sources[1] + S(": left out: another sample rate (48000 Hz; the result has 44100 Hz)\n") +
                          Missing + S(": not readable: The file could not be opened."));
  EXPECT_TRUE(TagsShown);
  EXPECT_TRUE(Tags.startsWith(S("The tags were not written: Error writing file (") + Result +
                              S("): not enough free disc space; nothing was written")))
      << Tags.toStdString();
  EXPECT_TRUE(Form.PostAnalyseCheckBox->isChecked());
  EXPECT_FALSE(Form.LastJoin().PostAnalysed);
  EXPECT_FALSE(AnalysisVisible);
  // The log has it too; the caches of the failed write are gone.
  QFile Log(FGlobal->LogFilename());
  ASSERT_TRUE(Log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(Log.readAll())
                  .contains(S("Could not apply tags to file: ") + Result + S(". Message: Error writing file (")));
  EXPECT_EQ(QDir(FGlobal->GetLogsFolder()).entryList({S("tagexception *.txt")}, QDir::Files).size(), 1);
  EXPECT_EQ(TagCaches(), QStringList());
}

// Accepting the offer converts the source of another rate, and the option stays on.
TEST_F(JoinResult, OfferToConvertASourceOfAnotherRateJoinsIt) {
  TSPWMainForm Form;
  Form.show();
  const QStringList Sources = {FHome.filePath(S("w1.wav")), FHome.filePath(S("w48.wav"))};
  ASSERT_TRUE(WriteTestWave(Sources[0], 0.5));
  ASSERT_TRUE(WriteTestWave(Sources[1], 0.5, 48000));
  for (const QString &F : Sources)
    Form.AddFile(F);
  Form.EncodeToComboBox->setCurrentIndex(7); // Wave
  ASSERT_FALSE(Form.ConvertSourcesCheckBox->isChecked());
  const QString Result = FHome.filePath(S("converted.wav"));
  TSPWMainForm::Hooks().GetSaveFileName = [Result](QWidget *, const QString &, const QString &, const QString &) {
    return Result;
  };
  AnswerMessageBox(QMessageBox::Yes);
  QString Joined;
  OnNextModal(S("SWSummaryForm"), [&](QWidget *W) {
    auto *F = static_cast<TSWSummaryForm *>(W);
    Joined = F->ResultLabel->text();
    F->CloseButton->click();
  });
  Form.JoinAction->trigger();
  EXPECT_EQ(Joined, SWFormat(Misc(36), {2, 2}));
  EXPECT_TRUE(Form.ConvertSourcesCheckBox->isChecked());
  auto Stream = TDecodeStream::CreateFile(Result);
  ASSERT_TRUE(Stream);
  EXPECT_EQ(Stream->Length(), qint64(44100) * 4);
}

// A join that writes nothing says why in an error box, and nothing else follows.
TEST_F(JoinResult, NoResultShowsAnErrorBoxNamingTheCause) {
  TSPWMainForm Form;
  Form.show();
  for (const char *Name : {"n1.wav", "n2.wav"}) {
    ASSERT_TRUE(WriteTestWave(FHome.filePath(S(Name)), 0.5));
    Form.AddFile(FHome.filePath(S(Name)));
  }
  Form.EncodeToComboBox->setCurrentIndex(9); // WMA
  Form.EncoderSettings().WMA.Channels = 6;   // as an older options file may hold
  const QString Result = FHome.filePath(S("joined.wma"));
  QString Text;
  AnswerMessageBox(QMessageBox::Ok, &Text);
  bool SummaryShown = false;
  OnNextModal(
      S("SWSummaryForm"),
      [&](QWidget *W) {
        SummaryShown = true;
        static_cast<QDialog *>(W)->reject();
      },
      1500, false);
  TSPWMainForm::Hooks().GetSaveFileName = [Result](QWidget *, const QString &, const QString &, const QString &) {
    return Result;
  };
  Form.JoinAction->trigger();
  QTest::qWait(1600);
  EXPECT_TRUE(Text.startsWith(Result + S(" was not written."))) << Text.toStdString();
  EXPECT_TRUE(Text.contains(S("cannot encode 6 channels"))) << Text.toStdString();
  EXPECT_FALSE(SummaryShown);
  EXPECT_FALSE(QFileInfo::exists(Result));
}

// The result may not be one of the sources: refused before anything runs.
TEST_F(JoinResult, ResultThatIsASourceIsRefused) {
  TSPWMainForm Form;
  Form.show();
  const QString A = FHome.filePath(S("a.wav")), B = FHome.filePath(S("b.wav"));
  ASSERT_TRUE(WriteTestWave(A, 0.5));
  ASSERT_TRUE(WriteTestWave(B, 0.5));
  Form.AddFile(A);
  Form.AddFile(B);
  Form.EncodeToComboBox->setCurrentIndex(7); // Wave
  const QByteArray Before = [&] {
    QFile F(B);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
  }();
  QString Text;
  AnswerMessageBox(QMessageBox::Ok, &Text);
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
    return FHome.path() + S("/./b.wav");
  };
  Form.JoinAction->trigger();
  EXPECT_TRUE(Text.contains(S("is one of the sources"))) << Text.toStdString();
  QFile After(B);
  ASSERT_TRUE(After.open(QIODevice::ReadOnly));
  EXPECT_EQ(After.readAll(), Before);
  EXPECT_FALSE(Form.LastJoin().Finished);
}

TEST_F(JoinResult, AnalyseOpensTheAnalyserForTheSelectedRows) {
  TSPWMainForm Form;
  Form.show();
  Form.AddFile(TaggedMP3(S("a1"), S("A"), S("B")));
  Form.AddFile(TaggedMP3(S("a2"), S("C"), S("D")));
  const QString Wave = FHome.filePath(S("plain.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.5));
  Form.AddFile(Wave);

  int Rows = -1;
  TQualityRating Rating = TQualityRating::qrNotScanned;
  OnNextModal(S("MPEGAnalyzeForm"), [&](QWidget *W) {
    auto *Analyser = static_cast<TMPEGAnalyzeForm *>(W);
    Rows = Analyser->FileCount();
    Rating = Analyser->Row(0).Quality;
    Analyser->reject();
  });
  Form.VST->SelectRows({1, 2});
  Form.AnalyseAction->trigger();
  EXPECT_EQ(Rows, 1); // the selected MP3; the WAVE file is not taken
  EXPECT_EQ(Rating, TQualityRating::qrGood);

  // Nothing the analyser takes: one message, from the main window.
  int Boxes = 0;
  QString Text;
  OnNextModal(S("SWMessageBox"), [&](QWidget *W) {
    ++Boxes;
    Text = static_cast<QMessageBox *>(W)->text();
    static_cast<QMessageBox *>(W)->accept();
    // A second box would be the analyser repeating the main window's message.
    OnNextModal(
        S("SWMessageBox"),
        [&](QWidget *W2) {
          ++Boxes;
          static_cast<QMessageBox *>(W2)->accept();
        },
        500, false);
  });
  Form.VST->SelectRows({2});
  Form.AnalyseAction->trigger();
  QTest::qWait(600);
  EXPECT_EQ(Text, Misc(9));
  EXPECT_EQ(Boxes, 1);

  // "Properties..." opens the properties window of the selected file, in the main window and,
  // by the command or a double click on the row, in the analyser.
  Form.VST->SelectRows({0});
  ASSERT_TRUE(Form.PropertiesAction->isEnabled());
  QString Shown;
  OnNextModal(S("FilePropertiesForm"), [&](QWidget *W) {
    Shown = static_cast<TFilePropertiesForm *>(W)->Filename();
    static_cast<QDialog *>(W)->reject();
  });
  Form.PropertiesAction->trigger();
  EXPECT_EQ(Shown, Form.Model->Row(0).FileName);

  QString FromAnalyser, FromDoubleClick;
  OnNextModal(S("MPEGAnalyzeForm"), [&](QWidget *W) {
    auto *Analyser = static_cast<TMPEGAnalyzeForm *>(W);
    auto *Properties = Analyser->findChild<QAction *>(S("PropertiesAction"));
    EXPECT_TRUE(Properties->isEnabled());
    OnNextModal(S("FilePropertiesForm"), [&](QWidget *P) {
      FromAnalyser = static_cast<TFilePropertiesForm *>(P)->Filename();
      static_cast<QDialog *>(P)->reject();
    });
    Properties->trigger();
    OnNextModal(S("FilePropertiesForm"), [&](QWidget *P) {
      FromDoubleClick = static_cast<TFilePropertiesForm *>(P)->Filename();
      static_cast<QDialog *>(P)->reject();
    });
    Q_EMIT Analyser->FileList()->itemDoubleClicked(Analyser->FileList()->topLevelItem(0), 0);
    Analyser->reject();
  });
  Form.AnalyseAction->trigger();
  EXPECT_EQ(FromAnalyser, Form.Model->Row(0).FileName);
  EXPECT_EQ(FromDoubleClick, Form.Model->Row(0).FileName);
}

} // namespace
