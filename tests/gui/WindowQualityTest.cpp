// What every window owes the user beyond its commands: texts from the native language file with
// none missing, captions that fit at the screen sizes the program is made for, a keyboard path in
// reading order, and a list that takes drops and stays painted during long additions.
#include "JoinFinisherUnit.h"
#include "AACSettingsFormUnit.h"
#include "AboutFormUnit.h"
#include "HelpFormUnit.h"
#include "AddFolderFormUnit.h"
#include "BrowseForFolderFormUnit.h"
#include "CWTranslationUnit.h"
#include "FLACSettingsFormUnit.h"
#include "GuiTestSupport.h"
#include "JoinListModelUnit.h"
#include "LanguageListFormUnit.h"
#include "MP3SettingsFormUnit.h"
#include "MPCSettingsFormUnit.h"
#include "OggSettingsFormUnit.h"
#include "OptionsFormUnit.h"
#include "QtPrinters.h"
#include "SPWMainFormUnit.h"
#include "SWSummaryFormUnit.h"
#include "TestWave.h"
#include "TranscodeProgressFormUnit.h"
#include "WAVPackSettingsFormUnit.h"
#include "WMASettingsFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QToolButton>
#include <QUrl>

namespace {

// One window to check: its expected object name and a factory that builds it already filled.
struct TWindowMaker {
  // Also the form's name in the native language file.
  const char *Form;
  std::function<std::unique_ptr<QWidget>()> Make;
};

// Each factory fills its window the way it looks in use, so run-time labels and optional parts are
// shown and measured.
std::vector<TWindowMaker> EveryWindow() {
  return {
      {"SPWMainForm", [] { return std::make_unique<TSPWMainForm>(); }},
      {"TranscodeProgressForm",
       [] {
         auto W = std::make_unique<TTranscodeProgressForm>();
         // Made visible so its caption is measured and read too.
         W->MinimizeButton->setVisible(true);
         return W;
       }},
      {"SWSummaryForm",
       [] {
         auto W = std::make_unique<TSWSummaryForm>();
         TJoinReport Report;
         Report.Target = QStringLiteral("/music/joined.mp3");
         Report.ResultWritten = true;
         Report.Total = 3;
         Report.Joined = 2;
         // A problem, a tag error, analysis errors and a written cue give the summary every
         // optional label it can show.
         Report.Problems.push_back({QStringLiteral("/music/b.flac"), QStringLiteral("cut short: decoding stopped part way (00:12 of 03:10 joined)")});
         Report.TagsRequested = true;
         Report.TagError = QStringLiteral("the file is in use");
         Report.Analysis = TJoinAnalysis::jaErrors;
         Report.AnalysisText = QStringLiteral("The analysis found errors in the joined file.");
         Report.CueRequested = Report.CueWritten = true;
         W->Prepare(Report);
         return W;
       }},
      {"OptionsForm", [] { return std::make_unique<TOptionsForm>(); }},
      {"LanguageListForm", [] { return std::make_unique<TLanguageListForm>(); }},
      {"AddFolderForm", [] { return std::make_unique<TAddFolderForm>(); }},
      {"BrowseForFolderForm", [] { return std::make_unique<TBrowseForFolderForm>(); }},
      {"MP3SettingsForm",
       [] {
         auto W = std::make_unique<TMP3SettingsForm>();
         // The settings dialogs get default parameters loaded, so their controls hold values when
         // shown.
         W->Load(TMP3EncodeParams{}, true);
         return W;
       }},
      {"FLACSettingsForm",
       [] {
         auto W = std::make_unique<TFLACSettingsForm>();
         W->Load(TFLACEncodeParams{}, true);
         return W;
       }},
      {"OggSettingsForm",
       [] {
         auto W = std::make_unique<TOggSettingsForm>();
         W->Load(TOggEncodeParams{}, true);
         return W;
       }},
      {"WAVPackSettingsForm",
       [] {
         auto W = std::make_unique<TWAVPackSettingsForm>();
         W->Load(TWAVPackEncodeParams{}, true);
         return W;
       }},
      {"MPCSettingsForm", [] { return std::make_unique<TMPCSettingsForm>(); }},
      {"WMASettingsForm",
       [] {
         auto W = std::make_unique<TWMASettingsForm>();
         W->Load(TWMAEncodeParams{44100, 2, true, 128, 100});
         return W;
       }},
      {"AACSettingsForm", [] { return std::make_unique<TAACSettingsForm>(TEncoderMode::emToAAC); }},
      {"AboutForm", [] { return std::make_unique<TAboutForm>(TAboutForm::QtLibraries()); }},
      {"HelpForm", [] { return std::make_unique<THelpForm>(TSWGlobal::Instance()->GetManualFilename()); }},
  };
}

// Texts the window sets at run time (file names, counts, summaries): not in the language file.
bool IsRunTimeText(const QString &AName) {
  // Object names whose text is set while running, so they are not looked up in the language file.
  static const QStringList Names = {
      QStringLiteral("ToolNameLabel"), QStringLiteral("HeaderInfoLabel"), QStringLiteral("ActiveEncoderSettingsLabel"),
      QStringLiteral("VersionLabel"),  QStringLiteral("ActiveLanguageNameLabel"), QStringLiteral("Label2"),
      QStringLiteral("Label4"),        QStringLiteral("Label5"), QStringLiteral("ResultLabel"),
      QStringLiteral("AnalysisLabel"), QStringLiteral("AdvancedButton"), QStringLiteral("MediaPlaceButton"),
      QStringLiteral("LoadStatusLabel"), QStringLiteral("SingleBitrateLabel"), QStringLiteral("TagsLabel"),
      QStringLiteral("CueProblemLabel")};
  // Unnamed objects and Qt's own internal children, whose names start with "qt_", count as
  // run-time too.
  return AName.isEmpty() || AName.startsWith(QLatin1String("qt_")) || Names.contains(AName);
}

// The caption a control shows, or empty for kinds that have none.
QString TextOf(const QObject *AObject) {
  // A button that shows an action takes the action's texts.
  if (auto *T = qobject_cast<const QToolButton *>(AObject); T && T->defaultAction())
    return {};
  if (auto *L = qobject_cast<const QLabel *>(AObject))
    return L->text();
  // Labels are tested first; any other button, including plain tool buttons, reads through
  // QAbstractButton.
  if (auto *B = qobject_cast<const QAbstractButton *>(AObject))
    return B->text();
  if (auto *G = qobject_cast<const QGroupBox *>(AObject))
    return G->title();
  if (auto *A = qobject_cast<const QAction *>(AObject))
    return A->text();
  return {};
}

// Every text a user can read in AWindow: captions, hints, list items, column titles.
QStringList ReadableTexts(const QWidget &AWindow) {
  // Starts with the window's caption; empty strings are kept, since callers only look for marker
  // texts.
  QStringList Texts{AWindow.windowTitle()};
  for (const QObject *O : AWindow.findChildren<QObject *>()) {
    Texts.append(TextOf(O));
    if (auto *W = qobject_cast<const QWidget *>(O))
      Texts.append(W->toolTip());
    if (auto *A = qobject_cast<const QAction *>(O))
      Texts.append(A->toolTip());
    if (auto *C = qobject_cast<const QComboBox *>(O))
      for (int I = 0; I < C->count(); ++I)
        Texts.append(C->itemText(I));
    // Column titles are read from the model for every column, hidden ones included.
    if (auto *V = qobject_cast<const QAbstractItemView *>(O))
      if (V->model())
        for (int I = 0; I < V->model()->columnCount(); ++I)
          Texts.append(V->model()->headerData(I, Qt::Horizontal).toString());
  }
  return Texts;
}

// Controls whose caption does not fit: the caption is cut or elided.
QStringList ClippedCaptions(const QWidget &AWindow) {
  // Names each control whose caption does not fit the size it now has.
  QStringList Clipped;
  for (const QWidget *W : AWindow.findChildren<QWidget *>()) {
    // Controls hidden within the window are skipped, and TPathLabel widgets are not measured at
    // all.
    if (!W->isVisibleTo(&AWindow) || qobject_cast<const TPathLabel *>(W))
      continue;
    // The class name stands in when a control has no object name.
    const QString Name = W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className()) : W->objectName();
    if (auto *L = qobject_cast<const QLabel *>(W)) {
      if (L->text().isEmpty())
        continue;
      // A wrapping label is cut when it is shorter than the height it needs at its current width;
      // any other label is cut when it is narrower than its size hint.
      if (L->wordWrap() ? L->height() < L->heightForWidth(L->width()) : L->width() < L->sizeHint().width())
        Clipped.append(Name + QStringLiteral(" \"") + L->text() + QLatin1Char('"'));
    } else if (auto *B = qobject_cast<const QAbstractButton *>(W)) {
      // A button is cut when it is narrower than its size hint or lower than its minimum size
      // hint.
      if (!B->text().isEmpty() && (B->width() < B->sizeHint().width() || B->height() < B->minimumSizeHint().height()))
        Clipped.append(Name + QStringLiteral(" \"") + B->text() + QLatin1Char('"'));
    } else if (auto *G = qobject_cast<const QGroupBox *>(W)) {
      // A group box title needs its text width plus 16 px.
      if (G->width() < G->fontMetrics().horizontalAdvance(G->title()) + 16)
        Clipped.append(Name + QStringLiteral(" \"") + G->title() + QLatin1Char('"'));
    } else if (auto *C = qobject_cast<const QComboBox *>(W)) {
      // A combo box is only named, since the cut text differs per item.
      if (C->width() < C->minimumSizeHint().width())
        Clipped.append(Name);
    }
  }
  // A toolbar too narrow for its buttons hides the rest behind an extension arrow.
  for (const QToolBar *Bar : AWindow.findChildren<QToolBar *>())
    for (const QToolButton *Ext : Bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
      if (Ext->isVisible())
        Clipped.append(Bar->objectName() + QStringLiteral(" overflows"));
  // Each visible column of the list needs its title width plus 12 px.
  if (auto *Tree = AWindow.findChild<QTreeView *>(QStringLiteral("VST")))
    for (int I = 0; I < Tree->header()->count(); ++I) {
      const QString Title = Tree->model()->headerData(I, Qt::Horizontal).toString();
      if (!Tree->header()->isSectionHidden(I) && Tree->header()->sectionSize(I) < Tree->header()->fontMetrics().horizontalAdvance(Title) + 12)
        Clipped.append(QStringLiteral("column \"") + Title + QLatin1Char('"'));
    }
  return Clipped;
}

class WindowQuality : public TGuiFixture {
protected:
  void SetUp() override {
    TGuiFixture::SetUp();
    FSaved = TSPWMainForm::Hooks();
    // The native language file is the reference every caption and hint is compared against.
    ASSERT_TRUE(FNative.LoadFromFile(FGlobal->GetLanguagePath() + QStringLiteral("native.xml")));
  }
  void TearDown() override {
    TSPWMainForm::Hooks() = FSaved;
    TGuiFixture::TearDown();
  }
  // Rows as the window shows them for real files, with long names and tags.
  void AddSampleRows(TSPWMainForm &AForm) {
    const QString Wave = FHome.filePath(QStringLiteral("sample.wav"));
    ASSERT_TRUE(WriteTestWave(Wave, 0.2));
    for (int I = 0; I < 12; ++I) {
      TJoinListRow Row = TJoinListRowFiller::FillRow(Wave);
      Row.FileName = QStringLiteral("/home/user/Music/Some Long Artist Name/An Album With A Long Title/%1 Track.mp3")
                         .arg(I + 1, 2, 10, QLatin1Char('0'));
      Row.Artist = QStringLiteral("Some Long Artist Name");
      Row.Title = QStringLiteral("Track number %1").arg(I + 1);
      Row.Album = QStringLiteral("An Album With A Long Title");
      Row.Genre = QStringLiteral("Alternative Rock");
      Row.Year = 2021;
      // 3599 s, one second under an hour, shown as 59:59.
      Row.Duration = 3599;
      Row.Bitrate = 320;
      Row.FileSize = 150000000;
      AForm.Model->AddRow(Row);
    }
    // Two rows are selected so the labels that depend on the selection are filled.
    AForm.VST->SelectRows({1, 2});
  }

  TRTTranslationManager FNative;
  TSPWMainForm::THooks FSaved;
};

TEST_F(WindowQuality, EveryControlIsDescribedInTheNativeFile) {
  for (const TWindowMaker &Maker : EveryWindow()) {
    SCOPED_TRACE(Maker.Form);
    const std::unique_ptr<QWidget> Window = Maker.Make();
    Window->show();
    QTest::qWait(20);
    // The object name is the key into the native file, so it has to match.
    EXPECT_EQ(Window->objectName(), QLatin1String(Maker.Form));
    const TRTForm *Form = FNative.FormCollection.FindForm(QLatin1String(Maker.Form));
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Window->windowTitle(), Form->Caption);
    QStringList Undescribed;
    QList<QObject *> Objects = Window->findChildren<QObject *>();
    // Any object with a caption but no entry for its name in the native file cannot be translated.
    for (const QObject *O : Objects)
      if (!TextOf(O).isEmpty() && !IsRunTimeText(O->objectName()) && !Form->FindComponent(O->objectName()))
        Undescribed.append(O->objectName() + QStringLiteral(" \"") + TextOf(O) + QLatin1Char('"'));
    EXPECT_TRUE(Undescribed.isEmpty()) << Undescribed.join(QStringLiteral(", ")).toStdString();
    // Controls with a caption but no name cannot be translated at all.
    QStringList Unnamed;
    // Actions are left out here; line edits and children of spin boxes are a spin box's own parts,
    // which have no name.
    for (const QObject *O : Objects)
      if (O->objectName().isEmpty() && !TextOf(O).isEmpty() && !qobject_cast<const QAction *>(O) &&
          !O->inherits("QLineEdit") && !(O->parent() && O->parent()->inherits("QAbstractSpinBox")))
        Unnamed.append(QString::fromLatin1(O->metaObject()->className()) + QStringLiteral(" \"") + TextOf(O) +
                       QLatin1Char('"'));
    EXPECT_TRUE(Unnamed.isEmpty()) << Unnamed.join(QStringLiteral(", ")).toStdString();
    for (const QString &T : ReadableTexts(*Window)) {
      // The translator puts these marker texts in place of entries it cannot find.
      EXPECT_FALSE(T.contains(QLatin1String("<not found>"))) << T.toStdString();
      EXPECT_FALSE(T.contains(QLatin1String("Missing category"))) << T.toStdString();
    }
  }
}

TEST_F(WindowQuality, MainWindowTakesTheChosenLanguage) {
  const QString German = FHome.filePath(QStringLiteral("Deutsch.xml"));
  QFile File(German);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  // A language file with only a handful of entries: the add command, the column titles and one
  // numbered text.
  File.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<language><metadata><name>Deutsch</name><author>T</author><language>Deutsch</language><modified>x</modified></metadata>
<forms>
  <form name="SPWMainForm" caption="Splicewell" hint="">
    <objects>
      <object name="AddFilesAction" action="true"><attributes><Caption>Dateien hinzufügen...</Caption>
        <Hint>Audiodateien zur Liste hinzufügen</Hint></attributes></object>
      <object name="VST"><attributes><columns><c>Dateiname</c><c>Interpret</c><c>Titel</c><c>Album</c>
        <c>Länge</c><c>Bitrate</c><c>Größe</c><c>Format</c><c>Genre</c><c>Jahr</c></columns></attributes></object>
    </objects>
  </form>
</forms>
<categories><category name="MiscStrings"><s index="21">Keine Dateien in der Liste</s></category></categories>
</language>)");
  File.close();
  // The native file is given along with the German one, so the native texts fill everything the
  // German file lacks.
  FGlobal->TM().LoadTranslation(FGlobal->GetLanguagePath() + QStringLiteral("native.xml"), German);
  TSPWMainForm Form;
  Form.show();
  auto *Bar = Form.findChild<QToolBar *>(QStringLiteral("MainToolBar"));
  ASSERT_NE(Bar, nullptr);
  // The toolbar button shows the translated caption and hint of its action.
  auto *Button = qobject_cast<QToolButton *>(Bar->widgetForAction(Form.AddFilesAction));
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->text(), QStringLiteral("Dateien hinzufügen..."));
  EXPECT_EQ(Button->toolTip(), QStringLiteral("Audiodateien zur Liste hinzufügen"));
  EXPECT_EQ(Form.VST->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Jahr"));
  EXPECT_EQ(Form.HeaderInfoLabel->text(), QStringLiteral("Keine Dateien in der Liste"));
  // The column menu lists the translated titles.
  std::unique_ptr<QMenu> Menu(Form.VST->CreateColumnMenu(nullptr));
  EXPECT_EQ(Menu->actions().first()->text(), QStringLiteral("Dateiname"));
  // Texts the language file lacks come from the native file, never as a marker.
  EXPECT_EQ(Misc(35), FNative.StringsCollection.FindCategory(QStringLiteral("MiscStrings"))->FindStringByIndex(35)->Value);
  for (const QString &T : ReadableTexts(Form))
    EXPECT_FALSE(T.contains(QLatin1String("<not found>"))) << T.toStdString();
}

TEST_F(WindowQuality, EveryMessageTextExistsInTheNativeFile) {
  // The numbered texts the windows of the join show.
  for (int I : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 31, 34, 35, 36, 37,
                38, 45, 48, 49, 50, 51, 52, 53, 54}) {
    SCOPED_TRACE(I);
    EXPECT_FALSE(Misc(I).isEmpty());
    EXPECT_NE(Misc(I), QStringLiteral("<not found>"));
  }
  // The format names used in filters and captions.
  for (int I : {1, 2, 3, 6, 7, 8, 10, 12, 13})
    EXPECT_NE(FGlobal->TM().FormatString(I), QStringLiteral("<not found>")) << I;
}

TEST_F(WindowQuality, NoCaptionIsCutAtEitherScreenSize) {
  for (const QSize &Size : {QSize(1280, 800), QSize(1920, 1080)}) {
    SCOPED_TRACE(Size.width());
    TSPWMainForm Form;
    Form.resize(Size);
    Form.show();
    QTest::qWait(20);
    // The window must take each size exactly, without being pushed larger by its minimum size.
    EXPECT_EQ(Form.size(), Size);
    EXPECT_EQ(ClippedCaptions(Form), QStringList());
    // Rows with long tags are added and the tag fields prefilled from them before measuring again.
    AddSampleRows(Form);
    Form.PrefillTagInformation();
    Form.UpdateListSummary();
    QTest::qWait(20);
    EXPECT_EQ(ClippedCaptions(Form), QStringList());
    // Every format's settings summary fits the output panel.
    for (int I = 0; I < Form.EncodeToComboBox->count(); ++I) {
      Form.EncodeToComboBox->setCurrentIndex(I);
      QTest::qWait(5);
      EXPECT_EQ(ClippedCaptions(Form), QStringList()) << Form.EncodeToComboBox->currentText().toStdString();
    }
  }
  // The main window can shrink well below 1280 by 800, title bar and desktop panels included.
  TSPWMainForm Form;
  // Limits that leave room for the title bar and desktop panels on smaller screens.
  EXPECT_LE(Form.minimumSizeHint().width(), 1024);
  EXPECT_LE(Form.minimumSizeHint().height(), 600);
  for (const TWindowMaker &Maker : EveryWindow()) {
    SCOPED_TRACE(Maker.Form);
    const std::unique_ptr<QWidget> Window = Maker.Make();
    Window->show();
    QTest::qWait(20);
    // Each other window is measured at its own default size, with the same limits.
    EXPECT_EQ(ClippedCaptions(*Window), QStringList());
    EXPECT_LE(Window->minimumSizeHint().width(), 1280);
    EXPECT_LE(Window->minimumSizeHint().height(), 760);
  }
}

TEST_F(WindowQuality, TabGoesThroughTheMainWindowInReadingOrder) {
  TSPWMainForm Form;
  Form.show();
  QApplication::setActiveWindow(&Form);
  QStringList Order;
  QWidget *W = Form.VST;
  // Walks the whole focus chain once, starting and ending at the list.
  do {
    // Keeps only controls Tab can reach: tab-focusable, visible, enabled, in this window, named,
    // and not a spin box's inner edit.
    if ((W->focusPolicy() & Qt::TabFocus) && W->isVisibleTo(&Form) && W->isEnabled() && W->window() == &Form &&
        !W->objectName().isEmpty() && !qobject_cast<QAbstractSpinBox *>(W->parentWidget()))
      Order.append(W->objectName());
    W = W->nextInFocusChain();
  } while (W != Form.VST);
  const QStringList Expected = {
      QStringLiteral("VST"),           QStringLiteral("EncodeToComboBox"),  QStringLiteral("EncoderOptionsButton"),
      QStringLiteral("PostAnalyseCheckBox"), QStringLiteral("GenerateCueCheckBox"),
      QStringLiteral("ConvertSourcesCheckBox"), QStringLiteral("WriteChaptersCheckBox"),
      QStringLiteral("KeepSourceChaptersCheckBox"), QStringLiteral("JoinButton"),
      QStringLiteral("TitleEdit"),     QStringLiteral("ArtistEdit"),        QStringLiteral("AlbumEdit"),
      QStringLiteral("GenreEdit"),     QStringLiteral("YearPMKSpinEditXP"), QStringLiteral("TrackPMKSpinEditXP"),
      QStringLiteral("CommentEdit"),   QStringLiteral("CapitalizeCheckBox")};
  EXPECT_EQ(Order, Expected);

  // The keys themselves: Tab from the list reaches the format choice, and the labels' buddies
  // are the fields they name.
  Form.VST->setFocus();
  // A real Tab key press from the list must land on the format choice.
  QTest::keyClick(Form.VST, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Form.EncodeToComboBox);
  // Each label's buddy is the field that its mnemonic gives focus to.
  for (const char *Pair : {"TitleLabel:TitleEdit", "ArtistLabel:ArtistEdit", "AlbumLabel:AlbumEdit",
                           "GenreLabel:GenreEdit", "YearLabel:YearPMKSpinEditXP", "TrackLabel:TrackPMKSpinEditXP",
                           "CommentLabel:CommentEdit", "OutputFormatLabel:EncodeToComboBox"}) {
    const QStringList Names = QString::fromLatin1(Pair).split(QLatin1Char(':'));
    auto *Label = Form.findChild<QLabel *>(Names[0]);
    ASSERT_NE(Label, nullptr) << Pair;
    ASSERT_NE(Label->buddy(), nullptr) << Pair;
    EXPECT_EQ(Label->buddy()->objectName(), Names[1]);
  }
}

TEST_F(WindowQuality, CommandsHaveKeys) {
  TSPWMainForm Form;
  Form.show();
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  // Every main command needs a keyboard shortcut.
  for (QAction *A : {Form.AddFilesAction, Form.AddFoldersAction, Form.AnalyseAction, Form.PropertiesAction,
                     Form.OptionsAction, Form.JoinAction, Form.SelectAllAction, Form.MoveUpAction, Form.MoveDownAction})
    EXPECT_FALSE(A->shortcut().isEmpty()) << A->objectName().toStdString();
  // Keys reach the commands from the list and from a tag field alike.
  int Dialogs = 0;
  TSPWMainForm::Hooks().GetOpenFileNames = [&Dialogs](QWidget *, const QString &) {
    ++Dialogs;
    return QStringList();
  };
  Form.VST->setFocus();
  // Ctrl+O opens the add dialog from the list and again from a tag field: two dialogs.
  QTest::keyClick(Form.VST, Qt::Key_O, Qt::ControlModifier);
  Form.TitleEdit->setFocus();
  QTest::keyClick(Form.TitleEdit, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(Dialogs, 2);
  QString Text;
  AnswerMessageBox(QMessageBox::Ok, &Text);
  // Ctrl+J from a tag field with an empty list gives the same refusal text as a one-row list.
  QTest::keyClick(Form.TitleEdit, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(Text, Misc(35));

  // Reordering from the keyboard, in the list itself.
  const QString Wave = FHome.filePath(QStringLiteral("k.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.1));
  for (int I = 0; I < 3; ++I) {
    TJoinListRow Row = TJoinListRowFiller::FillRow(Wave);
    Row.FileName = QString::number(I);
    Form.Model->AddRow(Row);
  }
  Form.VST->setFocus();
  Form.VST->SelectRows({2});
  // Ctrl+Up moves selected row 2 up to row 1, and the selection moves with it.
  QTest::keyClick(Form.VST, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Form.Model->Row(1).FileName, QStringLiteral("2"));
  EXPECT_EQ(Form.VST->SelectedRows(), QList<int>{1});
  // Ctrl+Down moves it back to row 2.
  QTest::keyClick(Form.VST, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Form.Model->Row(2).FileName, QStringLiteral("2"));
  // Ctrl+A selects all three rows.
  QTest::keyClick(Form.VST, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Form.VST->SelectedRows().size(), 3);
}

TEST_F(WindowQuality, CommandsHaveTheirHintsAsTooltips) {
  TSPWMainForm::Hooks().ShowProperties = [](QWidget *, const QString &) {};
  TSPWMainForm Form;
  const TRTForm *Described = FNative.FormCollection.FindForm(QStringLiteral("SPWMainForm"));
  ASSERT_NE(Described, nullptr);
  // Only actions described in the native file are checked; for those, the Hint property, matched
  // without regard to case, must be the tooltip.
  for (QAction *A : Form.findChildren<QAction *>()) {
    const TRTComponent *C = Described->FindComponent(A->objectName());
    if (!C)
      continue;
    for (const TRTProperty &P : C->Properties)
      if (P.Name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        EXPECT_EQ(A->toolTip(), P.Value) << A->objectName().toStdString();
      }
  }
  // The toolbar shows them on its buttons too.
  auto *Bar = Form.findChild<QToolBar *>(QStringLiteral("MainToolBar"));
  ASSERT_NE(Bar, nullptr);
  auto *Button = qobject_cast<QToolButton *>(Bar->widgetForAction(Form.AddFilesAction));
  ASSERT_NE(Button, nullptr);
  // The toolbar button carries its action's tooltip too.
  EXPECT_EQ(Button->toolTip(), Form.AddFilesAction->toolTip());
  EXPECT_FALSE(Form.CapitalizeCheckBox->toolTip().isEmpty());
  EXPECT_FALSE(Form.GenerateCueCheckBox->toolTip().isEmpty());
}

// A drop as the desktop's file manager makes it: a URL list over a row of the list.
void Drop(TSPWMainForm &AForm, QMimeData *AData, int ARow) {
  QWidget *Viewport = AForm.VST->viewport();
  // Row -1 aims 4 px above the bottom of the viewport, below the last row.
  const QPoint At = ARow >= 0 ? AForm.VST->visualRect(AForm.Model->index(ARow, 0)).center()
                              : QPoint(Viewport->width() / 2, Viewport->height() - 4);
  QDragEnterEvent Enter(At, Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport, &Enter);
  QDragMoveEvent Move(At, Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport, &Move);
  QDropEvent DropEvent(QPointF(At), Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport, &DropEvent);
}

TEST_F(WindowQuality, DropsFromTheFileManager) {
  TSPWMainForm Form;
  Form.resize(1000, 700);
  Form.show();
  QStringList Files;
  for (const char *N : {"r0", "r1", "r2", "d1", "d2"}) {
    Files.append(FHome.filePath(QLatin1String(N) + QStringLiteral(".wav")));
    ASSERT_TRUE(WriteTestWave(Files.last(), 0.1));
  }
  for (int I = 0; I < 3; ++I)
    Form.AddFile(Files[I]);
  QTest::qWait(20);
  auto Names = [&Form] {
    QStringList R;
    for (const TJoinListRow &Row : Form.Model->Rows())
      R.append(QFileInfo(Row.FileName).completeBaseName());
    return R.join(QLatin1Char(' '));
  };

  QMimeData OnRow;
  OnRow.setUrls({QUrl::fromLocalFile(Files[3]), QUrl::fromLocalFile(Files[4])});
  // Dropped on row 0: the two files go in after it, in drop order.
  Drop(Form, &OnRow, 0);
  ASSERT_TRUE(WaitFor([&] { return !Form.IsLoading(); }));
  EXPECT_EQ(Names(), QStringLiteral("r0 d1 d2 r1 r2"));

  QMimeData Below;
  Below.setUrls({QUrl::fromLocalFile(Files[3])});
  // Below the last row the file is appended, even though it is already in the list.
  Drop(Form, &Below, -1);
  ASSERT_TRUE(WaitFor([&] { return !Form.IsLoading(); }));
  EXPECT_EQ(Names(), QStringLiteral("r0 d1 d2 r1 r2 d1"));

  // A web address, a plain text path and a picture with an upper-case extension all add nothing.
  QMimeData Link;
  Link.setUrls({QUrl(QStringLiteral("https://example.org/song.mp3"))});
  Drop(Form, &Link, 1);
  QMimeData Text;
  Text.setText(Files[0]);
  Drop(Form, &Text, 1);
  QFile Gif(FHome.filePath(QStringLiteral("cover.GIF")));
  ASSERT_TRUE(Gif.open(QIODevice::WriteOnly));
  Gif.write("GIF89a");
  Gif.close();
  QMimeData Picture;
  Picture.setUrls({QUrl::fromLocalFile(Gif.fileName())});
  Drop(Form, &Picture, 1);
  EXPECT_EQ(Names(), QStringLiteral("r0 d1 d2 r1 r2 d1"));
  // A rejected drop leaves no override cursor behind.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowQuality, MouseDragMovesTheSelectedRows) {
  TSPWMainForm Form;
  Form.resize(1000, 700);
  Form.show();
  const QString Wave = FHome.filePath(QStringLiteral("w.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.1));
  for (int I = 0; I < 5; ++I) {
    TJoinListRow Row = TJoinListRowFiller::FillRow(Wave);
    Row.FileName = QString::number(I);
    Form.Model->AddRow(Row);
  }
  QTest::qWait(20);
  auto Order = [&Form] {
    QString R;
    for (const TJoinListRow &Row : Form.Model->Rows())
      R += Row.FileName;
    return R;
  };
  // Centres are taken in column 1 of each row.
  auto Centre = [&Form](int ARow) { return Form.VST->visualRect(Form.Model->index(ARow, 1)).center(); };
  // Counts the model's RowsMovedByUser signal.
  QSignalSpy Moved(Form.Model, &TJoinListModel::RowsMovedByUser);
  Form.VST->SelectRows({1, 2});
  QWidget *Viewport = Form.VST->viewport();
  auto Send = [Viewport](QEvent::Type AType, QPoint AAt, Qt::MouseButtons AButtons) {
    QMouseEvent E(AType, AAt, Viewport->mapToGlobal(AAt), Qt::LeftButton, AButtons, Qt::NoModifier);
    QApplication::sendEvent(Viewport, &E);
  };
  Send(QEvent::MouseButtonPress, Centre(2), Qt::LeftButton);
  EXPECT_EQ(Form.VST->SelectedRows(), (QList<int>{1, 2})); // pressing on the selection keeps it
  // A move past the start-drag distance starts the drag.
  Send(QEvent::MouseMove, Centre(2) + QPoint(0, QApplication::startDragDistance() + 1), Qt::LeftButton);
  // Over row 3 the selected block of rows 1 and 2 shifts one down: 0 3 1 2 4.
  Send(QEvent::MouseMove, Centre(3), Qt::LeftButton);
  EXPECT_EQ(Order(), QStringLiteral("03124"));
  Send(QEvent::MouseMove, Centre(4), Qt::LeftButton);
  EXPECT_EQ(Order(), QStringLiteral("03412"));
  // The rows move live while dragging, but the signal waits until the drag ends.
  EXPECT_EQ(Moved.size(), 0); // told once, at the end
  Send(QEvent::MouseButtonRelease, Centre(4), Qt::NoButton);
  EXPECT_EQ(Moved.size(), 1);
  // The block stays selected at its new rows 3 and 4.
  EXPECT_EQ(Form.VST->SelectedRows(), (QList<int>{3, 4}));
  // A plain click on a selected row selects it alone.
  Send(QEvent::MouseButtonPress, Centre(3), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Centre(3), Qt::NoButton);
  EXPECT_EQ(Form.VST->SelectedRows(), QList<int>{3});
  EXPECT_EQ(Order(), QStringLiteral("03412"));
}

TEST_F(WindowQuality, DoubleClickAndRightClickOnARow) {
  TSPWMainForm Form;
  Form.resize(1000, 700);
  Form.show();
  const QString Wave = FHome.filePath(QStringLiteral("w.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.1));
  for (int I = 0; I < 3; ++I)
    Form.AddFile(Wave);
  QTest::qWait(20);
  QStringList Shown;
  // Records each file the properties command is asked to show.
  TSPWMainForm::Hooks().ShowProperties = [&Shown](QWidget *, const QString &AFile) { Shown.append(AFile); };
  auto Centre = [&Form](int ARow) { return Form.VST->visualRect(Form.Model->index(ARow, 1)).center(); };
  // As the desktop delivers a double click: press, release, press, double click, release.
  QWidget *Viewport = Form.VST->viewport();
  // The exact event sequence matters here, so it is sent by hand.
  QTest::mouseClick(Viewport, Qt::LeftButton, Qt::NoModifier, Centre(1));
  QTest::mousePress(Viewport, Qt::LeftButton, Qt::NoModifier, Centre(1));
  QMouseEvent Double(QEvent::MouseButtonDblClick, Centre(1), Viewport->mapToGlobal(Centre(1)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport, &Double);
  QTest::mouseRelease(Viewport, Qt::LeftButton, Qt::NoModifier, Centre(1));
  // Every row has the same path, so the one entry is the double-clicked row's file.
  EXPECT_EQ(Shown, QStringList{Wave});
  EXPECT_EQ(Form.VST->SelectedRows(), QList<int>{1});

  // A right click on the top row selects it; its menu cannot move it up.
  QTest::mouseClick(Form.VST->viewport(), Qt::RightButton, Qt::NoModifier, Centre(0));
  QContextMenuEvent Menu(QContextMenuEvent::Mouse, Centre(0), Form.VST->viewport()->mapToGlobal(Centre(0)));
  QApplication::sendEvent(Form.VST->viewport(), &Menu);
  ASSERT_TRUE(WaitFor([&Form] { return Form.PopupMenu->isVisible(); }, 2000));
  EXPECT_EQ(Form.VST->SelectedRows(), QList<int>{0});
  EXPECT_FALSE(Form.MoveUpAction->isEnabled());
  EXPECT_TRUE(Form.MoveDownAction->isEnabled());
  EXPECT_TRUE(Form.PropertiesAction->isEnabled());
  Form.PopupMenu->hide();

  // The menu key opens it under the current row.
  Form.VST->SelectRows({2});
  // A keyboard context event; its point is ignored and the menu appears under the current row.
  QContextMenuEvent Key(QContextMenuEvent::Keyboard, QPoint(5, 5), Form.VST->viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(Form.VST->viewport(), &Key);
  ASSERT_TRUE(WaitFor([&Form] { return Form.PopupMenu->isVisible(); }, 2000));
  const QRect Row = Form.VST->visualRect(Form.Model->index(2, 0));
  // The menu's top is within 2 px of the bottom edge of row 2.
  EXPECT_NEAR(Form.PopupMenu->pos().y(), Form.VST->viewport()->mapToGlobal(Row.bottomLeft()).y(), 2);
  // Row 2 is the last row, so Move Down is disabled.
  EXPECT_FALSE(Form.MoveDownAction->isEnabled());
  Form.PopupMenu->hide();
}

TEST_F(WindowQuality, EscapeAsksToCancelAndNoGoesOn) {
  TSPWMainForm Form;
  Form.show();
  for (const char *N : {"e1", "e2"}) {
    const QString P = FHome.filePath(QLatin1String(N) + QStringLiteral(".wav"));
    // 20 s sources keep the join running while Escape is pressed.
    ASSERT_TRUE(WriteTestWave(P, 20));
    Form.AddFile(P);
  }
  Form.EncodeToComboBox->setCurrentIndex(3); // MP3
  Form.GenerateCueCheckBox->setChecked(false);
  Form.PostAnalyseCheckBox->setChecked(false);
  const QString Result = FHome.filePath(QStringLiteral("escaped.mp3"));
  TSPWMainForm::Hooks().GetSaveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
    return Result;
  };
  int Questions = 0;
  bool Summary = false;
  OnNextModal(QStringLiteral("TranscodeProgressForm"), [&](QWidget *W) {
    auto *P = static_cast<TTranscodeProgressForm *>(W);
    // Armed inside the progress handler, because the question only appears while the progress
    // window is open.
    OnNextModal(QStringLiteral("SWMessageBox"), [&](QWidget *B) {
      ++Questions;
      EXPECT_EQ(static_cast<QMessageBox *>(B)->text(), Misc(1));
      static_cast<QMessageBox *>(B)->button(QMessageBox::No)->click();
    });
    // Escape in the progress window asks whether to cancel; the handler above answers No.
    QTest::keyClick(P, Qt::Key_Escape);
    // Still joining after No.
    EXPECT_TRUE(P->isVisible());
  });
  OnNextModal(QStringLiteral("SWSummaryForm"), [&](QWidget *W) {
    Summary = true;
    static_cast<TSWSummaryForm *>(W)->CloseButton->click();
  });
  Form.JoinAction->trigger();
  EXPECT_EQ(Questions, 1);
  // After No the join runs to its end: not aborted, a summary, and a written result.
  EXPECT_FALSE(Form.LastJoin().Aborted);
  EXPECT_TRUE(Summary);
  EXPECT_TRUE(QFile::exists(Result));
}

TEST_F(WindowQuality, AddFilesShowsAudioFilesWhateverTheirLetterCase) {
  TSPWMainForm Form;
  QString Filter;
  TSPWMainForm::Hooks().GetOpenFileNames = [&Filter](QWidget *, const QString &AFilter) {
    Filter = AFilter;
    return QStringList();
  };
  Form.AddFilesAction->trigger();
  // Every audio file first, then one entry per format.
  const QStringList Filters = Filter.split(QStringLiteral(";;"));
  ASSERT_EQ(Filters.size(), 11);
  ASSERT_TRUE(Filters[0].startsWith(Misc(2) + QStringLiteral(" (")));
  ASSERT_TRUE(Filters[0].endsWith(QLatin1Char(')')));
  // Each letter is bracketed in both cases, so the pattern matches any letter case.
  EXPECT_EQ(Filters[2], FGlobal->TM().FormatString(2) + QStringLiteral(" (*.[fF][lL][aA][cC] *.[fF][lL][aA])"));
  EXPECT_EQ(Filters[10], QStringLiteral("AAC (*.[aA][aA][cC])"));
  // The dialog matches the patterns as written, letter case included.
  const QStringList Patterns = Filters[0].mid(Misc(2).size() + 2).chopped(1).split(QLatin1Char(' '));
  auto Shown = [&Patterns](const QString &AName) {
    // QDir::match ignores letter case, so the case-sensitive regular expression made from the same
    // patterns is what shows that "B.MP3" and "D.FLAC" are really matched.
    return QDir::match(Patterns, AName) &&
           std::any_of(Patterns.begin(), Patterns.end(), [&AName](const QString &P) {
             return QRegularExpression(QRegularExpression::wildcardToRegularExpression(P)).match(AName).hasMatch();
           });
  };
  for (const char *Name : {"a.mp3", "B.MP3", "c.flac", "D.FLAC", "e.Wav", "f.m4b", "g.aac", "h.ape", "i.wv"})
    EXPECT_TRUE(Shown(QLatin1String(Name))) << Name;
  for (const char *Name : {"cover.gif", "notes.txt"})
    EXPECT_FALSE(Shown(QLatin1String(Name))) << Name;
}

TEST_F(WindowQuality, FoldersAreCheckedWithTheKeyboard) {
  TAddFolderForm Form;
  Form.show();
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  Form.FolderTree->setFocus();
  const QString Home = QDir::homePath();
  ASSERT_EQ(Form.CheckModel->State(Home), Qt::Unchecked);
  // Space toggles the check of the home folder in the folder tree.
  QTest::keyClick(Form.FolderTree, Qt::Key_Space);
  EXPECT_EQ(Form.CheckModel->State(Home), Qt::Checked);
  QTest::keyClick(Form.FolderTree, Qt::Key_Space);
  EXPECT_EQ(Form.CheckModel->State(Home), Qt::Unchecked);
}

TEST_F(WindowQuality, HiddenColumnsAreKeptInTheLayoutFile) {
  {
    TSPWMainForm Form;
    // Moves Year, logical column 9, to the front.
    Form.VST->header()->moveSection(Form.VST->header()->visualIndex(9), 0); // "Year" first
    std::unique_ptr<QMenu> Menu(Form.VST->CreateColumnMenu(nullptr));
    // The menu follows the visual order, so entry 4 is Album, logical column 3, after the move.
    const QList<QAction *> Entries = Menu->actions();
    ASSERT_EQ(Entries.size(), TJoinListModel::colCount);
    EXPECT_EQ(Entries[0]->text(), QStringLiteral("Year"));
    EXPECT_EQ(Entries[1]->text(), QStringLiteral("Filename"));
    EXPECT_TRUE(Entries[4]->isChecked());
    Entries[4]->trigger(); // "Album"
    EXPECT_TRUE(Form.VST->header()->isSectionHidden(3));
    // Saved explicitly, so the new window below reads both the hidden column and the new order.
    ASSERT_TRUE(Form.SaveColumnLayout());
  }
  TSPWMainForm Again;
  EXPECT_TRUE(Again.VST->header()->isSectionHidden(3));
  EXPECT_EQ(Again.VST->header()->logicalIndex(0), 9);
  // The last visible column cannot be hidden.
  for (int I = 0; I < TJoinListModel::colCount; ++I)
    Again.VST->SetColumnVisible(I, false);
  // Hiding all columns leaves one visible.
  EXPECT_EQ(Again.VST->header()->hiddenSectionCount(), TJoinListModel::colCount - 1);
  std::unique_ptr<QMenu> Menu(Again.VST->CreateColumnMenu(nullptr));
  for (QAction *A : Menu->actions())
    if (A->isChecked()) {
      // The last visible column's entry is checked but disabled, so it cannot be hidden from the
      // menu.
      EXPECT_FALSE(A->isEnabled());
    }
  Again.VST->SetColumnVisible(3, true);
  EXPECT_FALSE(Again.VST->header()->isSectionHidden(3));
  // A column shown again gets a usable width of at least 20 px.
  EXPECT_GE(Again.VST->header()->sectionSize(3), 20);
}

TEST_F(WindowQuality, ColumnsFillTheListAtEverySize) {
  // No gap right of the columns: the name column takes what the others leave, or nothing when
  // their own widths are more than the list has.
  const auto Fills = [](TSPWMainForm &AForm) {
    const int Width = AForm.VST->viewport()->width();
    const int Own = AForm.VST->header()->length() - AForm.VST->FillExtra();
    return Own <= Width ? AForm.VST->header()->length() == Width : AForm.VST->FillExtra() == 0;
  };
  {
    TSPWMainForm Form;
    Form.resize(1920, 1080);
    Form.show();
    QTest::qWait(30);
    QHeaderView *Header = Form.VST->header();
    EXPECT_GT(Header->sectionSize(TJoinListModel::colFilename), 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Fills(Form); }, 3000));
    // 72 rows make the list taller than its viewport.
    for (int I = 0; I < 6; ++I) // a vertical scroll bar does not bring a horizontal one
      AddSampleRows(Form);
    QTest::qWait(30);
    // Rows arrive from the loader threads; under load that takes a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.VST->verticalScrollBar()->isVisible(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form.VST->horizontalScrollBar()->isVisible() && Fills(Form); }, 3000));
    // Maximised and back: the columns follow the window both ways.
    Form.showMaximized();
    QTest::qWait(30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Fills(Form); }, 3000));
    Form.showNormal();
    Form.resize(1100, 700);
    QTest::qWait(30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Fills(Form); }, 3000));
    // A width set by hand is the column's own; only what is left over is added to it.
    Header->resizeSection(TJoinListModel::colFilename, 300);
    ASSERT_TRUE(Form.SaveColumnLayout());
  }
  TSPWMainForm Again;
  Again.resize(1920, 1080);
  Again.show();
  QTest::qWait(30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Fills(Again); }, 3000));
  Again.resize(800, 600);
  QTest::qWait(30);
  // At 800 by 600 the other columns need more than the list has, so nothing is added and the set
  // 300 px stays.
  EXPECT_EQ(Again.VST->header()->sectionSize(TJoinListModel::colFilename), 300);
}

TEST_F(WindowQuality, DialogsOfTheMainWindowOpenOverItsCentre) {
  TSPWMainForm Form;
  Form.resize(1000, 700);
  Form.move(40, 30);
  Form.show();
  QTest::qWait(20);
  for (const char *Name : {"OptionsForm", "AddFolderForm"}) {
    QPoint Centre;
    // Records where the dialog's frame is centred, then cancels it.
    OnNextModal(QLatin1String(Name), [&Centre](QWidget *W) {
      Centre = W->frameGeometry().center();
      W->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
    });
    if (QLatin1String(Name) == QLatin1String("OptionsForm"))
      Form.OptionsAction->trigger();
    else
      Form.AddFoldersAction->trigger();
    // The dialog's centre must be within 4 px of the main window's centre, measured as a Manhattan
    // distance.
    EXPECT_LE((Centre - Form.frameGeometry().center()).manhattanLength(), 4) << Name;
  }
}

TEST_F(WindowQuality, LongAdditionsLeaveTheWindowRunning) {
  TSPWMainForm Form;
  Form.show();
  const QString Wave = FHome.filePath(QStringLiteral("many.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.05));
  // The same file many times over: rows allow repeated paths.
  const QStringList Files(2000, Wave);
  TSPWMainForm::Hooks().GetOpenFileNames = [&Files](QWidget *, const QString &) { return Files; };

  // What the timer sees while rows are loading.
  struct TSeen {
    int Ticks = 0;
    int RowsAtFirstTick = -1;
    bool PanelShown = false;
    bool BusyCursor = false;
    int Paints = 0;
  } Seen;
  // Counts paint events on the list while letting them through: returning false does not consume
  // the event.
  class TPaintCounter : public QObject {
  public:
    explicit TPaintCounter(int &ACount) : FCount(ACount) {}
    bool eventFilter(QObject *, QEvent *AEvent) override {
      if (AEvent->type() == QEvent::Paint)
        ++FCount;
      return false;
    }
    int &FCount;
  } Counter(Seen.Paints);
  QTest::qWait(20);
  QTimer Tick;
  Tick.setInterval(10);
  // Every 10 ms, while loading, it records the first tick's row count, installs the paint counter,
  // and notes whether the load panel or a busy cursor appeared.
  QObject::connect(&Tick, &QTimer::timeout, [&] {
    if (!Form.IsLoading())
      return;
    if (Seen.Ticks++ == 0) {
      Seen.RowsAtFirstTick = Form.Model->Count();
      Form.VST->viewport()->installEventFilter(&Counter);
    }
    Seen.PanelShown = Seen.PanelShown || Form.LoadPanel->isVisible();
    Seen.BusyCursor = Seen.BusyCursor || QApplication::overrideCursor();
  });
  Tick.start();
  Form.AddFilesAction->trigger();
  // The command returns at once; the rows come while the window goes on.
  EXPECT_TRUE(Form.IsLoading());
  EXPECT_LT(Form.Model->Count(), Files.size());
  EXPECT_FALSE(Form.JoinAction->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !Form.IsLoading(); }));
  Tick.stop();
  Form.VST->viewport()->removeEventFilter(&Counter);
  EXPECT_EQ(Form.Model->Count(), Files.size());
  // More than one tick shows the event loop kept running during the addition.
  EXPECT_GT(Seen.Ticks, 1) << "the addition never let the event loop run";
  EXPECT_LT(Seen.RowsAtFirstTick, Files.size());
  EXPECT_TRUE(Seen.PanelShown);
  // The panel shows the progress; no busy cursor is set.
  EXPECT_FALSE(Seen.BusyCursor);
  EXPECT_GT(Seen.Paints, 0) << "the list was not repainted while rows were added";
  EXPECT_FALSE(Form.LoadPanel->isVisible());
  // When loading ends, the panel is hidden and Join is enabled again.
  EXPECT_TRUE(Form.JoinAction->isEnabled());
  // And all of them go again with one key.
  Form.SelectAllAction->trigger();
  Form.VST->setFocus();
  // Select All and then Delete remove all 2000 rows, and the header goes back to the no-files
  // text.
  QTest::keyClick(Form.VST, Qt::Key_Delete);
  EXPECT_EQ(Form.Model->Count(), 0);
  EXPECT_EQ(Form.HeaderInfoLabel->text(), Misc(21));
}

} // namespace
