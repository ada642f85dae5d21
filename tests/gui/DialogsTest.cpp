/*
 * Tests the program's dialog windows through their Qt widgets. Each test either builds a settings
 * form, loads a parameter struct, changes child widgets and checks what Store writes back, or arms
 * the fixture's OnNextModal hook so that a static entry point such as MP3Settings, ShowOptions or
 * AddFolder can run its modal window to completion. ClickOnNext wraps that hook: it lets a
 * callback change the window, then clicks a button found by object name. Options kept in FGlobal's
 * registry outlive each window, so tests seed values before a window opens and read them after it
 * closes.
 */
#include "AACSettingsFormUnit.h"
#include "AddFolderFormUnit.h"
#include "BrowseForFolderFormUnit.h"
#include "AudioLibraryUnit.h"
#include "FLACSettingsFormUnit.h"
#include "GuiTestSupport.h"
#include "LanguageListFormUnit.h"
#include "MP3SettingsFormUnit.h"
#include "MPCSettingsFormUnit.h"
#include "OggSettingsFormUnit.h"
#include "OptionsFormUnit.h"
#include "QtPrinters.h"
#include "WAVPackSettingsFormUnit.h"
#include "WMASettingsFormUnit.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using Dialogs = TGuiFixture;

// Clicks the named button of the next modal window of that name.
void ClickOnNext(const char *AForm, const char *AButton, std::function<void(QWidget *)> ABefore = {}) {
  // The hook fires once the window named AForm is shown modally. ABefore runs first so its widget
  // changes are in place when the button press decides whether the form stores them.
  OnNextModal(QLatin1String(AForm), [AButton, ABefore](QWidget *W) {
    if (ABefore)
      ABefore(W);
    W->findChild<QPushButton *>(QLatin1String(AButton))->click();
  });
}

// Loads MP3 settings, checks which controls each encoding mode enables, and checks what Store
// writes back, including normalization values whose controls are hidden.
TEST_F(Dialogs, MP3LoadStoreAndEnabling) {
  TMP3EncodeParams S;
  S.EncodeInCBR = true;
  S.CBRPreset = 3;
  S.VBRPreset = 1;
  S.UseMP3Gain = true;
  S.UseMP3AlbumGain = true;
  TMP3SettingsForm Form;
  Form.Load(S, false);
  EXPECT_TRUE(Form.CBRRadioButton->isChecked());
  EXPECT_TRUE(Form.CBRComboBox->isEnabled());
  EXPECT_FALSE(Form.VBRComboBox->isEnabled());
  EXPECT_FALSE(Form.CustomParamsEdit->isEnabled());
  // The CBR combo's index follows CBRPreset: preset 3 shows "192 kbps", and choosing index 5 in
  // the next test stores preset 5.
  EXPECT_EQ(Form.CBRComboBox->currentText(), QStringLiteral("192 kbps"));
  EXPECT_TRUE(Form.AlbumNormRadioButton->isChecked());
  // Passing false as Load's second argument hides the normalization group; the Custom form below
  // passes true and the group shows.
  EXPECT_TRUE(Form.NormalizationGroupBox->isHidden());
  Form.UseNormCheckBox->setChecked(false);
  // With normalization off, the track and album radios are disabled, so Store writes UseMP3Gain as
  // false.
  EXPECT_FALSE(Form.TrackNormRadioButton->isEnabled());
  // Custom switches of spaces only: nothing custom, and the variable-bitrate preset applies.
  Form.CustomRadioButton->setChecked(true);
  EXPECT_TRUE(Form.CustomParamsEdit->isEnabled());
  EXPECT_FALSE(Form.CBRComboBox->isEnabled());
  // Spaces alone count as no custom switches. Store leaves CustomLameParams empty and clears
  // EncodeInCBR, so the VBR preset applies.
  Form.CustomParamsEdit->setText(QStringLiteral("   "));
  Form.Store(S);
  EXPECT_FALSE(S.EncodeInCBR);
  EXPECT_TRUE(S.CustomLameParams.isEmpty());
  EXPECT_FALSE(S.UseMP3Gain);
  EXPECT_TRUE(S.UseMP3AlbumGain); // the hidden radios carry the values back unchanged

  TMP3SettingsForm Custom;
  S.CustomLameParams = QStringLiteral("-V 2");
  // A CustomLameParams with text makes Load select the custom radio and copy that text into the
  // edit.
  Custom.Load(S, true);
  EXPECT_TRUE(Custom.CustomRadioButton->isChecked());
  EXPECT_EQ(Custom.CustomParamsEdit->text(), QStringLiteral("-V 2"));
  EXPECT_FALSE(Custom.NormalizationGroupBox->isHidden());
}

TEST_F(Dialogs, OKStoresAndCancelKeeps) {
  TMP3EncodeParams S;
  S.CBRPreset = 0;
  S.EncodeInCBR = true;
  // Snapshot taken before Cancel, so the check can prove that the cancelled window left CBRPreset
  // untouched even though its combo was moved.
  const TMP3EncodeParams Before = S;
  ClickOnNext("MP3SettingsForm", "CancelButton",
              [](QWidget *W) { W->findChild<QComboBox *>(QStringLiteral("CBRComboBox"))->setCurrentIndex(5); });
  // MP3Settings returns whether OK closed the window and writes the form back into S only in that
  // case.
  EXPECT_FALSE(TMP3SettingsForm::MP3Settings(S, false));
  EXPECT_EQ(S.CBRPreset, Before.CBRPreset);
  ClickOnNext("MP3SettingsForm", "OKButton",
              [](QWidget *W) { W->findChild<QComboBox *>(QStringLiteral("CBRComboBox"))->setCurrentIndex(5); });
  EXPECT_TRUE(TMP3SettingsForm::MP3Settings(S, false));
  EXPECT_EQ(S.CBRPreset, 5);

  TFLACEncodeParams F;
  F.FLACCompression = 4;
  // The FLAC quality index becomes FLACCompression directly, and checking UseNormCheckBox turns on
  // UseFLACGain.
  ClickOnNext("FLACSettingsForm", "OKButton", [](QWidget *W) {
    W->findChild<QComboBox *>(QStringLiteral("QualityComboBox"))->setCurrentIndex(8);
    W->findChild<QLineEdit *>(QStringLiteral("CustomEdit"))->setText(QStringLiteral(" -e "));
    W->findChild<QCheckBox *>(QStringLiteral("UseNormCheckBox"))->setChecked(true);
  });
  EXPECT_TRUE(TFLACSettingsForm::FLACSettings(F, false));
  EXPECT_EQ(F.FLACCompression, 8);
  // Unlike the spaces-only MP3 case, this text is kept exactly as typed, with its surrounding
  // spaces.
  EXPECT_EQ(F.CustomString, QStringLiteral(" -e ")); // untrimmed
  EXPECT_TRUE(F.UseFLACGain);
}

TEST_F(Dialogs, OtherFamiliesLoadAndStore) {
  {
    TOggEncodeParams S;
    S.OggQuality = 6;
    S.UseVorbisGain = true;
    S.UseVorbisAlbumGain = true;
    S.CustomString = QStringLiteral("x");
    TOggSettingsForm Form;
    Form.Load(S, false);
    // OggQuality is used as the combo index, so quality 6 shows this entry, and index 10 later
    // stores quality 10.
    EXPECT_EQ(Form.QualityComboBox->currentText(), QStringLiteral("6 (~192 kbps (192-224 kbps))"));
    EXPECT_TRUE(Form.AlbumNormRadioButton->isChecked());
    EXPECT_TRUE(Form.AlbumNormRadioButton->isEnabled());
    Form.QualityComboBox->setCurrentIndex(10);
    // Choosing the track radio stores track gain on and album gain off; the two flags are written
    // as a pair.
    Form.TrackNormRadioButton->setChecked(true);
    Form.Store(S);
    EXPECT_EQ(S.OggQuality, 10);
    EXPECT_TRUE(S.UseVorbisTrackGain);
    EXPECT_FALSE(S.UseVorbisAlbumGain);
  }
  {
    TWAVPackEncodeParams S;
    S.Quality = 1;
    TWAVPackSettingsForm Form;
    Form.Load(S, false);
    // Quality 1 selects the second entry; index 0 stores Quality 0.
    EXPECT_EQ(Form.QualityComboBox->currentText(), QStringLiteral("High quality"));
    EXPECT_FALSE(Form.TrackNormRadioButton->isEnabled());
    Form.QualityComboBox->setCurrentIndex(0);
    Form.Store(S);
    EXPECT_EQ(S.Quality, 0);
  }
  {
    TMPCEncodeParams S;
    S.Quality = 2;
    TMPCSettingsForm Form;
    Form.Load(S);
    // MPC Load takes no normalization argument. Quality 2 shows this entry, and Store copies the
    // custom edit text unchanged.
    EXPECT_EQ(Form.QualityComboBox->currentText(), QStringLiteral("High (~180 kbps)"));
    Form.CustomParamsEdit->setText(QStringLiteral("--insane"));
    Form.Store(S);
    EXPECT_EQ(S.CustomString, QStringLiteral("--insane"));
  }
  const struct {
    TEncoderMode Mode;
    int Caption;
  } AACCases[] = {{TEncoderMode::emToAAC, 15}, {TEncoderMode::emToMP4, 16}, {TEncoderMode::emToM4A, 17}};
  for (const auto &C : AACCases) {
    TAACEncodeParams S;
    S.VBRQuality = 3;
    TAACSettingsForm Form(C.Mode);
    Form.Load(S);
    EXPECT_EQ(Form.windowTitle(), Misc(C.Caption));
    EXPECT_EQ(Form.ToolNameLabel()->text(), Misc(C.Caption));
    EXPECT_EQ(Form.HeaderInfoLabel()->text(), Misc(C.Caption + 3));
    // VBRQuality is the combo index here as well: 3 shows this range, and index 10 stores 10.
    EXPECT_EQ(Form.VBRComboBox->currentText(), QStringLiteral("~175-205 kbps"));
    Form.VBRComboBox->setCurrentIndex(10);
    Form.Store(S);
    EXPECT_EQ(S.VBRQuality, 10);
  }
}

// The WMA bitrate list is built from TWMAWriter::GetRates for the loaded frequency and channel
// count. The rates come in bits per second, and the form stores kilobits, so 128000 is stored as
// 128.
TEST_F(Dialogs, WMARatesFromTheEncoder) {
  TWMAEncodeParams S{44100, 2, true, 128, 100};
  TWMASettingsForm Form;
  Form.Load(S);
  const QList<int> Rates = TWMAWriter::GetRates(44100, 2, 0);
  ASSERT_FALSE(Rates.isEmpty());
  EXPECT_EQ(Form.CBRComboBox->count(), Rates.size());
  EXPECT_EQ(Form.CBRComboBox->currentText(), QStringLiteral("128 kbps"));
  EXPECT_TRUE(Form.CBRComboBox->isEnabled());
  // The VBR radio is usable only when the encoder offers at least one VBR rate for these settings.
  EXPECT_EQ(Form.VBRRadioButton->isEnabled(), Form.VBRComboBox->count() > 0);
  Form.Store(S);
  EXPECT_EQ(S.CBRBitrate, 128);
  EXPECT_EQ(S.Frequency, 44100);

  // The channel counts offered are exactly those the WMA encoder can encode.
  for (int Channels : {1, 2, 6, 8})
    EXPECT_EQ(TWMASettingsForm::OfferedChannels().contains(Channels), !TWMAWriter::GetRates(44100, Channels, 0).isEmpty())
        << Channels;
  // The channel combo holds exactly the offered counts, and the note label stays hidden while the
  // loaded settings can be encoded. isVisibleTo is used because the form is never shown.
  ASSERT_EQ(Form.ChannelsComboBox->count(), TWMASettingsForm::OfferedChannels().size());
  EXPECT_FALSE(Form.ChannelsNoteLabel->isVisibleTo(&Form));

  // Settings it cannot encode (5.1, an odd frequency and rate from an older options file) show,
  // and store, what will be encoded instead, and the window says so: never "-1 kbps".
  TWMAEncodeParams Odd{32000, 6, true, 7, 55};
  TWMASettingsForm OddForm;
  OddForm.Load(Odd);
  EXPECT_EQ(OddForm.FrequencyComboBox->currentText(), QStringLiteral("44100"));
  EXPECT_EQ(OddForm.ChannelsComboBox->currentText(), QStringLiteral("2 channels"));
  EXPECT_TRUE(OddForm.ChannelsNoteLabel->isVisibleTo(&OddForm));
  // The rate list ends with its lowest entry, which is nearest to 7 kbps, so the last index is
  // chosen.
  EXPECT_EQ(OddForm.CBRComboBox->currentIndex(), OddForm.CBRComboBox->count() - 1); // the lowest rate is nearest
  OddForm.Store(Odd);
  EXPECT_EQ(Odd.CBRBitrate, TWMAWriter::GetRates(44100, 2, 0).last() / 1000);
  // The VBR value 55 is not kept; Store writes 100.
  EXPECT_EQ(Odd.VBRBitrate, 100);
  EXPECT_EQ(Odd.Frequency, 44100);
  EXPECT_EQ(Odd.Channels, 2);
  // Builds the settings text for the stored struct alone. It must contain no "-1", which would
  // show a rate lookup that found nothing.
  EXPECT_FALSE(TEncodingHelpers::SettingsToText(TEncoderMode::emToWMA, [&] {
                 TEncoderSettings All;
                 All.WMA = Odd;
                 return All;
               }()).contains(QStringLiteral("-1")));
  // Mono is one of them.
  TWMAEncodeParams Mono{48000, 1, true, 64, 100};
  TWMASettingsForm MonoForm;
  MonoForm.Load(Mono);
  MonoForm.Store(Mono);
  EXPECT_EQ(Mono.Channels, 1);
  EXPECT_EQ(Mono.Frequency, 48000);
  EXPECT_EQ(Mono.CBRBitrate, 64);
}

TEST_F(Dialogs, OptionsOKStoresAndCancelDoesNot) {
  // Seeds the registry so that the test can prove Cancel leaves the value 2 alone even after the
  // spin box was set to 9.
  FGlobal->Reg().SetInteger(QStringLiteral("InsertSilenceSeconds"), 2);
  ClickOnNext("OptionsForm", "CancelButton", [](QWidget *W) {
    W->findChild<QSpinBox *>(QStringLiteral("SilenceSpinEdit"))->setValue(9);
  });
  EXPECT_FALSE(TOptionsForm::ShowOptions());
  EXPECT_EQ(FGlobal->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0), 2);
  QString Version, Language;
  ClickOnNext("OptionsForm", "OKButton", [&](QWidget *W) {
    auto *Form = static_cast<TOptionsForm *>(W);
    // The labels are read inside the hook, while the window still exists; they are checked after
    // ShowOptions returns.
    Version = Form->VersionLabel->text();
    Language = Form->ActiveLanguageNameLabel->text();
    EXPECT_EQ(Form->HeaderInfoLabel()->text(), QStringLiteral("Configure Splicewell"));
    // Enabled exactly when the program has wired in the update check.
    EXPECT_EQ(Form->CheckUpdatesButton->isEnabled(), bool(TOptionsForm::CheckForUpdatesFunction()));
    Form->SilenceSpinEdit->setValue(3);
    Form->WarnMixedCheckBox->setChecked(false);
    Form->TempPathEdit->setText(QStringLiteral("/var/tmp/"));
  });
  EXPECT_TRUE(TOptionsForm::ShowOptions());
  // OK writes each edited control to its own registry key: the silence seconds, the mixed-mode
  // warning and the temporary path.
  EXPECT_EQ(FGlobal->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0), 3);
  EXPECT_FALSE(FGlobal->Reg().GetBoolean(QStringLiteral("WarnMixedFileModes")));
  EXPECT_EQ(FGlobal->Reg().GetString(QStringLiteral("SW_TempPath")), QStringLiteral("/var/tmp/"));
  EXPECT_TRUE(Version.contains(QLatin1String("  (Build ")));
  EXPECT_EQ(Language, QStringLiteral("English"));
  // OK without a language change must not ask for a restart.
  EXPECT_FALSE(FGlobal->NeedsRestart());
}

TEST_F(Dialogs, LanguageChoiceNeedsARestart) {
  QTemporaryDir Languages;
  // Writes a minimal language file whose metadata language element carries the display name; the
  // list shows that element rather than the file name.
  auto Write = [&](const QString &AName, const QByteArray &ALanguage) {
    QFile F(Languages.filePath(AName));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("<?xml version=\"1.0\"?><language><metadata><name>x</name><author>a</author><language>" + ALanguage +
            "</language><modified>m</modified></metadata></language>");
  };
  Write(QStringLiteral("deutsch.xml"), "Deutsch");
  // The XML character reference must be decoded in the list, which compares against the character
  // itself.
  Write(QStringLiteral("fr.xml"), "Fran&#231;ais");
  Write(QStringLiteral("deutsch_trindex.xml"), "Index");
  // With an empty language element the list falls back to the file name, and deutsch_trindex.xml
  // is not listed at all.
  Write(QStringLiteral("empty.xml"), "");
  TLanguageListForm Form;
  EXPECT_EQ(Form.windowTitle(), Misc(52));
  // The current path is given in upper case, yet deutsch.xml is selected, so the match ignores
  // case.
  Form.Fill(Languages.path(), Languages.filePath(QStringLiteral("DEUTSCH.xml")).toUpper());
  QStringList Shown;
  for (int I = 0; I < Form.LanguageList->topLevelItemCount(); ++I)
    Shown.append(Form.LanguageList->topLevelItem(I)->text(0));
  Shown.sort();
  EXPECT_EQ(Shown, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("Fran\u00E7ais"), QStringLiteral("empty.xml")}));
  EXPECT_TRUE(Form.OKButton->isEnabled());
  EXPECT_EQ(Form.SelectedPath(), Languages.filePath(QStringLiteral("deutsch.xml")));
  Form.LanguageList->clearSelection();
  // OK is enabled only while a language is selected.
  EXPECT_FALSE(Form.OKButton->isEnabled());

  // In the Options window: the language in use chosen again changes nothing and the window stays
  // open; another language is stored at once and closes the window for the restart.
  const QString Native = FGlobal->GetLanguagePath() + QStringLiteral("native.xml");
  const struct {
    QString Active;
    bool Restart;
  } Cases[] = {{QString(), false},
               {Native, false},
               {Languages.filePath(QStringLiteral("missing.xml")), false}, // falls back to native
               {Languages.filePath(QStringLiteral("deutsch.xml")), true}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Active.toStdString());
    // The restart flag and both registry keys are reset on each pass, because FGlobal keeps them
    // between cases.
    FGlobal->SetNeedsRestart(false);
    FGlobal->Reg().SetString(QStringLiteral("ActiveLanguage"), C.Active);
    FGlobal->Reg().SetInteger(QStringLiteral("InsertSilenceSeconds"), 0);
    bool StillOpen = false;
    OnNextModal(QStringLiteral("OptionsForm"), [&StillOpen](QWidget *W) {
      // Armed before ChangeLanguageButton is clicked, so it fires for the language window opened
      // from inside the Options window.
      OnNextModal(QStringLiteral("LanguageListForm"), [](QWidget *L) {
        auto *List = static_cast<TLanguageListForm *>(L);
        ASSERT_EQ(List->LanguageList->topLevelItemCount(), 1); // native.xml beside the program
        List->LanguageList->topLevelItem(0)->setSelected(true);
        List->OKButton->click();
      });
      // Set before the language change so that the last check shows whether the window went on to
      // store it.
      W->findChild<QSpinBox *>(QStringLiteral("SilenceSpinEdit"))->setValue(7);
      W->findChild<QPushButton *>(QStringLiteral("ChangeLanguageButton"))->click();
      // Read after the language window returns: a new language closes Options at once, and only a
      // window still open is closed with OK.
      StillOpen = W->isVisible();
      if (StillOpen)
        W->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    });
    const bool Accepted = TOptionsForm::ShowOptions();
    EXPECT_EQ(FGlobal->NeedsRestart(), C.Restart);
    EXPECT_EQ(StillOpen, !C.Restart);
    // A restart closes Options without acceptance, so ShowOptions returns false and the silence
    // value 7 is never stored.
    EXPECT_EQ(Accepted, !C.Restart);
    EXPECT_EQ(FGlobal->Reg().GetString(QStringLiteral("ActiveLanguage")), C.Restart ? Native : C.Active);
    // Kept only when the window went on to OK.
    EXPECT_EQ(FGlobal->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0), C.Restart ? 0 : 7);
  }
}

// Creates missing parent folders, then a small file. Because gtest's ASSERT in a void helper
// returns only from the helper, a failed open ends Touch, not the test.
void Touch(const QString &APath) {
  QDir().mkpath(QFileInfo(APath).path());
  QFile F(APath);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("data");
}

// Checking a folder checks every folder below it. A different state on any descendant makes every
// ancestor partially checked. SelectedFolders lists partially checked folders and each fully
// checked folder whose parent is not fully checked.
TEST_F(Dialogs, FolderTreeThreeStates) {
  QTemporaryDir Root;
  const QString A = Root.filePath(QStringLiteral("A"));
  for (const char *Sub : {"A/b/x", "A/c", "A/d"})
    QDir().mkpath(Root.filePath(QLatin1String(Sub)));
  TCheckableFolderModel Model;
  Model.SetState(A, Qt::Checked);
  EXPECT_EQ(Model.State(A + QStringLiteral("/b/x")), Qt::Checked);
  Model.SetState(A + QStringLiteral("/c"), Qt::Unchecked);
  EXPECT_EQ(Model.State(A), Qt::PartiallyChecked);
  EXPECT_EQ(Model.State(A + QStringLiteral("/b")), Qt::Checked);
  EXPECT_EQ(Model.State(A + QStringLiteral("/d")), Qt::Checked);
  // A is partial and listed, b and d are full and stand for their subtrees, and b/x is covered by
  // b.
  EXPECT_EQ(Model.SelectedFolders(), (QStringList{A, A + QStringLiteral("/b"), A + QStringLiteral("/d")}));
  Model.SetState(A + QStringLiteral("/c"), Qt::Checked);
  EXPECT_EQ(Model.State(A), Qt::Checked);
  // With every child checked again, A returns to Checked and the list collapses to A alone.
  EXPECT_EQ(Model.SelectedFolders(), QStringList{A});
  Model.SetState(A + QStringLiteral("/b/x"), Qt::Unchecked); // two levels up
  EXPECT_EQ(Model.State(A + QStringLiteral("/b")), Qt::PartiallyChecked);
  EXPECT_EQ(Model.State(A), Qt::PartiallyChecked);
  Model.SetState(A, Qt::Unchecked);
  EXPECT_TRUE(Model.SelectedFolders().isEmpty());
}

// The Add Folder window offers ten file types and hides them behind the Advanced button, whose
// caption toggles. CollectFiles walks a checked folder recursively, filtered by the checked types.
TEST_F(Dialogs, AddFolderScansWithTheChosenTypes) {
  QTemporaryDir Root;
  const QString X = Root.filePath(QStringLiteral("X"));
  Touch(X + QStringLiteral("/sub/1.flac"));
  Touch(X + QStringLiteral("/2.mp3"));
  Touch(X + QStringLiteral("/3.ogg"));
  {
    TAddFolderForm Form;
    EXPECT_EQ(Form.FileTypesList->count(), 10);
    EXPECT_EQ(Form.FileTypesList->item(9)->text(), QStringLiteral("AAC (*.aac)"));
    EXPECT_TRUE(Form.FileTypesList->item(0)->text().endsWith(QLatin1String("(*.mp3, *.mp2)")));
    EXPECT_TRUE(Form.FileTypesPanel->isHidden());
    EXPECT_EQ(Form.AdvancedButton->text(), Misc(24));
    Form.AdvancedButton->click();
    EXPECT_EQ(Form.AdvancedButton->text(), Misc(25));
    Form.CheckModel->SetState(X, Qt::Checked);
    QStringList Found = Form.CollectFiles();
    Found.sort();
    EXPECT_EQ(Found, (QStringList{X + QStringLiteral("/2.mp3"), X + QStringLiteral("/3.ogg"),
                                  X + QStringLiteral("/sub/1.flac")}));
    for (int I = 1; I < Form.FileTypesList->count(); ++I)
      Form.FileTypesList->item(I)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Form.CollectFiles(), QStringList{X + QStringLiteral("/2.mp3")});
    // By this point the type choice has already been saved in upper case, separated by semicolons,
    // with a trailing separator.
    EXPECT_EQ(FGlobal->Reg().GetString(QStringLiteral("AddFolderFormats")), QStringLiteral("*.MP3;*.MP2;"));
  }
  // The stored choice comes back; OK without a folder is refused with a message.
  QString Text;
  OnNextModal(QStringLiteral("AddFolderForm"), [&](QWidget *W) {
    auto *Form = static_cast<TAddFolderForm *>(W);
    EXPECT_EQ(Form->FileTypesList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Form->FileTypesList->item(0)->checkState(), Qt::Checked);
    // Arms the answer to the coming message box and captures its text. WaitFor then polls until
    // the text arrives, because the box opens from the OK click.
    AnswerMessageBox(QMessageBox::Ok, &Text);
    Form->OKButton->click();
    EXPECT_TRUE(Form->isVisible());
    WaitFor([&] { return !Text.isEmpty(); }, 5000);
    // A partially checked folder is enough to satisfy OK.
    Form->CheckModel->SetState(X, Qt::PartiallyChecked);
    Form->OKButton->click();
  });
  std::vector<TJoinListSource> Sources{{QStringLiteral("stale"), TJoinListSource::TKind::skFile, {}}};
  // AddFolder returns true on OK.
  EXPECT_TRUE(TAddFolderForm::AddFolder(Sources));
  EXPECT_EQ(Text, Misc(31));
  // Mixed: this folder only.
  EXPECT_EQ(TJoinListLoader::CollectFiles(Sources, nullptr), QStringList{X + QStringLiteral("/2.mp3")});
  ClickOnNext("AddFolderForm", "CancelButton");
  // Cancel returns false and leaves Sources empty.
  EXPECT_FALSE(TAddFolderForm::AddFolder(Sources));
  EXPECT_TRUE(Sources.empty());
}

// Covers where the Add Folder window opens, what the path box shows and accepts, which top folders
// the tree hides, and how it orders folders.
TEST_F(Dialogs, AddFolderPlacesPathBoxLastFolderAndTreeOrder) {
  QTemporaryDir Root;
  for (const char *F : {"Box/CD 10/a.mp3", "Box/CD 9/b.mp3", "Box/CD 1/c.mp3"})
    Touch(Root.filePath(QLatin1String(F)));
  const QString Box = Root.filePath(QStringLiteral("Box"));
  {
    TAddFolderForm Form;
    Form.show();
    // Home first, with the places above the tree; the system's own folders are not offered.
    EXPECT_EQ(Form.CurrentFolder(), QDir::homePath());
    EXPECT_EQ(Form.PathEdit->text(), QStringLiteral("~"));
    // DisplayPath shortens a path under the home folder to "~" followed by the rest, and leaves
    // other paths as they are.
    EXPECT_EQ(TAddFolderForm::DisplayPath(QDir::homePath() + QStringLiteral("/Music/A")), QStringLiteral("~/Music/A"));
    EXPECT_EQ(TAddFolderForm::DisplayPath(QStringLiteral("/srv/music")), QStringLiteral("/srv/music"));
    ASSERT_NE(Form.PlacesBar->findChild<QToolButton *>(QStringLiteral("HomePlaceButton")), nullptr);
    // The folders are listed in the background.
    ASSERT_TRUE(WaitFor([&] { return Form.CheckModel->rowCount(Form.FolderTree->rootIndex()) > 3; }, 10000));
    const QModelIndex RootIndex = Form.FolderTree->rootIndex();
    QStringList TopLevel;
    for (int I = 0; I < Form.CheckModel->rowCount(RootIndex); ++I)
      TopLevel.append(Form.CheckModel->index(I, 0, RootIndex).data(QFileSystemModel::FilePathRole).toString());
    for (const char *Hidden : {"/proc", "/sys", "/dev"})
      EXPECT_FALSE(TopLevel.contains(QLatin1String(Hidden))) << Hidden;
    EXPECT_TRUE(TopLevel.contains(QStringLiteral("/tmp")) || TopLevel.contains(QStringLiteral("/usr")));
    // GoTo refuses a hidden system folder and returns false.
    EXPECT_FALSE(Form.GoTo(QStringLiteral("/proc")));

    // A path typed into the box, then Enter: the tree goes there and the window stays open.
    Form.PathEdit->setText(Box);
    Form.PathEdit->setFocus();
    // Return in the path box moves the tree instead of accepting the window; a path that does not
    // exist leaves the current folder as it was.
    QTest::keyClick(Form.PathEdit, Qt::Key_Return);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.CurrentFolder(), Box);
    Form.PathEdit->setText(Root.filePath(QStringLiteral("nowhere")));
    QTest::keyClick(Form.PathEdit, Qt::Key_Return);
    EXPECT_EQ(Form.CurrentFolder(), Box);

    // The tree lists the folders in natural order...
    const auto Children = [&Form](const QString &AParent) {
      // CheckModel sits over FolderModel, so a source index must be mapped before it can be used
      // with CheckModel.
      const QModelIndex Parent = Form.CheckModel->mapFromSource(Form.FolderModel->index(AParent));
      QStringList Names;
      for (int I = 0; I < Form.CheckModel->rowCount(Parent); ++I)
        Names.append(Form.CheckModel->index(I, 0, Parent).data().toString());
      return Names;
    };
    ASSERT_TRUE(WaitFor([&] { return Children(Box).size() == 3; }, 10000));
    // Natural order compares the digits as numbers: CD 1, CD 9, CD 10, where code-point order
    // would put CD 10 before CD 9.
    EXPECT_EQ(Children(Box), (QStringList{QStringLiteral("CD 1"), QStringLiteral("CD 9"), QStringLiteral("CD 10")}));
    // ...and several checked folders are scanned in that order, not in code-point order.
    for (const char *Sub : {"CD 10", "CD 9", "CD 1"})
      Form.CheckModel->SetState(Box + QLatin1Char('/') + QLatin1String(Sub), Qt::Checked);
    EXPECT_EQ(Form.CheckModel->SelectedFolders(),
              (QStringList{Box + QStringLiteral("/CD 1"), Box + QStringLiteral("/CD 9"), Box + QStringLiteral("/CD 10")}));
    EXPECT_EQ(Form.CollectFiles(), (QStringList{Box + QStringLiteral("/CD 1/c.mp3"), Box + QStringLiteral("/CD 9/b.mp3"),
                                                Box + QStringLiteral("/CD 10/a.mp3")}));
  }
  // The next window opens where the last one was.
  TAddFolderForm Again;
  // The form closed at the end of the block stored its folder in AddFolderLastFolder, and a new
  // form opens there.
  EXPECT_EQ(Again.CurrentFolder(), Box);
  EXPECT_EQ(FGlobal->Reg().GetString(QStringLiteral("AddFolderLastFolder")), Box);
  // A folder that is gone sends it home again.
  FGlobal->Reg().SetString(QStringLiteral("AddFolderLastFolder"), Root.filePath(QStringLiteral("gone")));
  // A stored folder that no longer exists makes the form open in the home folder.
  TAddFolderForm Home;
  EXPECT_EQ(Home.CurrentFolder(), QDir::homePath());
}

TEST_F(Dialogs, BrowseForFolderUsesTheDesktopDialog) {
  // FolderDialog returns a replaceable function by reference. The test swaps in a lambda that
  // records its arguments and restores the saved one at the end.
  const TBrowseForFolderForm::TFolderDialog Saved = TBrowseForFolderForm::FolderDialog();
  QString Caption, Initial;
  QString Answer = QStringLiteral("/srv/music");
  TBrowseForFolderForm::FolderDialog() = [&](QWidget *, const QString &ACaption, const QString &AInitial) {
    Caption = ACaption;
    Initial = AInitial;
    return Answer;
  };
  QString Result;
  EXPECT_TRUE(TBrowseForFolderForm::SelectFolder(QStringLiteral("/tmp/"), Result, true, false));
  // SelectFolder appends a trailing slash to the chosen folder.
  EXPECT_EQ(Result, QStringLiteral("/srv/music/"));
  EXPECT_EQ(Initial, QStringLiteral("/tmp/"));
  EXPECT_EQ(Caption, QStringLiteral("Browse For Folder"));
  Answer.clear(); // cancelled
  // An empty answer counts as cancelled: SelectFolder returns false and clears Result.
  EXPECT_FALSE(TBrowseForFolderForm::SelectFolder(QStringLiteral("/tmp/"), Result, true, false));
  EXPECT_TRUE(Result.isEmpty());
  TBrowseForFolderForm::FolderDialog() = Saved;
}

TEST_F(Dialogs, Screenshots) {
  const QString Folder = qEnvironmentVariable("SW_SCREENSHOT_DIR");
  // Runs only when SW_SCREENSHOT_DIR names an output folder; otherwise the test is skipped.
  if (Folder.isEmpty())
    GTEST_SKIP() << "set SW_SCREENSHOT_DIR to write screenshots";
  QDir().mkpath(Folder);
  auto Shot = [&](QWidget &AForm, const QString &AName) {
    AForm.show();
    // The short wait lets the shown window lay out and paint before it is grabbed to a PNG named
    // after it.
    QTest::qWait(50);
    AForm.grab().save(Folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
  };
  TMP3SettingsForm MP3;
  MP3.Load(TMP3EncodeParams{}, false);
  Shot(MP3, QStringLiteral("mp3"));
  TMP3SettingsForm MP3Norm;
  MP3Norm.Load(TMP3EncodeParams{}, true);
  Shot(MP3Norm, QStringLiteral("mp3-norm"));
  TFLACSettingsForm FLAC;
  FLAC.Load(TFLACEncodeParams{}, true);
  Shot(FLAC, QStringLiteral("flac"));
  TOggSettingsForm Ogg;
  Ogg.Load(TOggEncodeParams{}, false);
  Shot(Ogg, QStringLiteral("ogg"));
  TWMASettingsForm WMA;
  WMA.Load(TWMAEncodeParams{44100, 2, true, 128, 100});
  Shot(WMA, QStringLiteral("wma"));
  TAACSettingsForm AAC(TEncoderMode::emToM4A);
  Shot(AAC, QStringLiteral("aac"));
  TMPCSettingsForm MPC;
  Shot(MPC, QStringLiteral("mpc"));
  TOptionsForm Options;
  Shot(Options, QStringLiteral("options"));
  TLanguageListForm Languages;
  Languages.Fill(FGlobal->GetLanguagePath(), QString());
  Shot(Languages, QStringLiteral("languages"));
  TAddFolderForm AddFolder;
  // The advanced file-type panel is opened so that it appears in the picture.
  AddFolder.SetAdvancedShown(true);
  Shot(AddFolder, QStringLiteral("addfolder"));
}

} // namespace
