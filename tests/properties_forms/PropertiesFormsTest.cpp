/*
 * Drives the file properties window, its tag examiner page and the attached picture dialog on real
 * widgets. Each test builds a file, calls Populate or a class entry point, and reads labels, tree
 * rows and item data back. The fixture replaces the window's Error and Confirm hooks with
 * recorders in SetUp and restores the whole hook set in TearDown, so tests may also replace
 * ModifyPicture safely for later tests. Digests and modification times taken before and compared
 * after show the file itself stays unchanged.
 */
#include "APICEditFormUnit.h"
#include "FilePropertiesFormUnit.h"
#include "GuiTestSupport.h"
#include "PMKClassHelperUnit.h"
#include "PropertiesFixtures.h"
#include "QtPrinters.h"
#include "SWFormatUnit.h"
#include "TagExaminerFrameUnit.h"
#include "TestWave.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

namespace {

namespace PF = PropertiesFiles;
QString S(const char *AText) { return QString::fromUtf8(AText); }

// A solid-colour image encoded as PNG in memory: a real, decodable picture with known dimensions.
QByteArray PNG(int AWidth, int AHeight, QColor AColour = QColor(0x30, 0x70, 0xb0)) {
  QImage Image(AWidth, AHeight, QImage::Format_RGB32);
  Image.fill(AColour);
  QByteArray Bytes;
  QBuffer B(&Bytes);
  B.open(QIODevice::WriteOnly);
  Image.save(&B, "PNG");
  return Bytes;
}

// A SHA-256 of the whole file, compared before and after to show that nothing was written.
QByteArray Digest(const QString &AFile) {
  return QCryptographicHash::hash(PF::Read(AFile), QCryptographicHash::Sha256);
}

class PropertiesForm : public TGuiFixture {
protected:
  // The hooks are saved before being replaced. Confirm answers yes to every question, so delete
  // commands go ahead.
  void SetUp() override {
    TGuiFixture::SetUp();
    FSaved = TFilePropertiesForm::Dialogs();
    auto &D = TFilePropertiesForm::Dialogs();
    D.Error = [this](QWidget *, const QString &T) { FErrors.append(T); };
    D.Confirm = [this](QWidget *, const QString &T) {
      FConfirms.append(T);
      return true;
    };
  }
  // Restoring the whole set also undoes any ModifyPicture hook a test installed.
  void TearDown() override {
    TFilePropertiesForm::Dialogs() = FSaved;
    TGuiFixture::TearDown();
  }
  QString Make(const QString &AName, const QByteArray &ABytes) {
    const QString Name = FFiles.filePath(AName);
    EXPECT_TRUE(PF::Write(Name, ABytes));
    return Name;
  }
  // An MP3 file with ID3v1, ID3v2.3 and APEv2, two pictures in ID3v2 and one in APEv2.
  QString TaggedMP3(const QString &AName = S("Night Ferry.mp3")) {
    return Make(AName, PF::MP3(PF::ID3v23Tag(PNG(200, 100), PNG(150, 300), "image/png"), PF::APETag(PNG(90, 90)),
                               PF::ID3v1Tag()));
  }
  static QStringList Captions(const TTagExaminerFrame &AFrame) {
    QStringList R;
    for (int I = 0; I < AFrame.List()->topLevelItemCount(); ++I)
      R << AFrame.List()->topLevelItem(I)->text(0);
    return R;
  }
  QTemporaryDir FFiles;
  QStringList FErrors, FConfirms;
  TFilePropertiesForm::TDialogs FSaved;
};

// An MP3 file with ID3v2, ID3v1 and APEv2 and pictures: every page filled, the file untouched,
// the extracted pictures gone with the window.
TEST_F(PropertiesForm, MP3WithThreeTagsAndPictures) {
  const QString File = TaggedMP3();
  const QByteArray Before = Digest(File);
  const QDateTime Modified = QFileInfo(File).lastModified();
  QString Folder;
  {
    TFilePropertiesForm Form;
    Form.Populate(File);
    Form.show();
    EXPECT_EQ(Form.FilePathEdit->text(), FFiles.path() + QLatin1Char('/'));
    EXPECT_EQ(Form.FileNameEdit->text(), S("Night Ferry.mp3"));
    EXPECT_TRUE(Form.FilePathEdit->isReadOnly() && Form.FileNameEdit->isReadOnly());
    EXPECT_EQ(Form.FormatValueLabel->text(), S("MPEG 1 (Layer III)"));
    EXPECT_EQ(Form.BitrateValueLabel->text(), S("128 kbps"));
    EXPECT_EQ(Form.FrequencyValueLabel->text(), S("44100 Hz"));
    EXPECT_EQ(Form.VBRValueLabel->text(), Misc(27));
    // Worked length: 40 frames of 1152 samples at 44100 Hz last about 1.04 s, shown as 00:01.
    EXPECT_EQ(Form.SongLengthValueLabel->text(), S("00:01"));
    EXPECT_EQ(Form.FileSizeValueLabel->text(), TPMKClassHelper::FixSize(QFileInfo(File).size(), 2));
    EXPECT_EQ(Form.TrackGainValueLabel->text(), S("-7.5 dB"));
    EXPECT_EQ(Form.AlbumGainValueLabel->text(), S("-6.25 dB"));
    EXPECT_TRUE(Form.ProblemLabel->isHidden());
    // The attribute boxes only show state and stay disabled.
    EXPECT_FALSE(Form.ReadOnlyCheckBox->isEnabled() || Form.HiddenCheckBox->isEnabled());
    EXPECT_FALSE(Form.ModifiedValueLabel->text().isEmpty());
    // One icon per tag at its own place: ID3v2 at 0, ID3v1 at 16, APEv2 at 48; nothing at 32.
    const QImage Tags = Form.TagsImage->pixmap().toImage();
    // The strip is 128 by 16 pixels with one 16-pixel slot per tag kind. The loop samples each
    // slot's centre, where an opaque pixel means an icon is drawn.
    ASSERT_EQ(Tags.size(), QSize(128, 16));
    for (const auto &[X, Present] : {std::pair{0, true}, {16, true}, {32, false}, {48, true}, {64, false}, {112, false}})
      EXPECT_EQ(qAlpha(Tags.pixel(X + 8, 8)) == 255, Present) << X;
    EXPECT_EQ(Form.TagsImage->toolTip(), S("ID3v2, ID3v1, APEv2"));

    // The examiner's page: the file facts and the three tags, expanded, with their item counts.
    const TTagExaminerFrame &E = *Form.TagExaminerFrame;
    EXPECT_EQ(Captions(E), QStringList({S("File information"), S("ID3v1"), S("ID3v2.3.0"), S("APEv2")}));
    EXPECT_EQ(E.Filename(), File);
    EXPECT_FALSE(E.TitleBand()->isVisible());
    for (int I = 0; I < E.List()->topLevelItemCount(); ++I) {
      EXPECT_TRUE(E.List()->topLevelItem(I)->isExpanded());
      EXPECT_EQ(E.List()->topLevelItem(I)->childCount(), int(E.Groups()[size_t(I)].Items.size()));
    }
    EXPECT_EQ(E.List()->headerItem()->text(0), Misc(742));
    EXPECT_EQ(E.List()->headerItem()->text(2), Misc(744));
    // Qt shows "&&" in a tab label as one ampersand.
    EXPECT_EQ(Form.PageControl->tabText(1), S("Detailed file && tag information"));

    // The pictures of ID3v2 (the APEv2 picture is not an MPEG file's picture here).
    Form.ShowPage(true);
    ASSERT_TRUE(Form.PictureList->isVisible());
    ASSERT_EQ(Form.PictureList->topLevelItemCount(), 2);
    const struct {
      QSize Thumbnail;
      int Width, Height;
      const char *Description;
      int Type;
    } Rows[] = {{QSize(128, 64), 200, 100, "Front", 3}, {QSize(64, 128), 150, 300, "Back", 4}};
    for (int I = 0; I < 2; ++I) {
      const QTreeWidgetItem *R = Form.PictureList->topLevelItem(I);
      // Each row keeps its thumbnail, size, description, type and saved file in item data roles of
      // column 0.
      EXPECT_EQ(R->data(0, TFilePropertiesForm::prThumbnail).value<QImage>().size(), Rows[I].Thumbnail);
      EXPECT_EQ(R->data(0, TFilePropertiesForm::prWidth).toInt(), Rows[I].Width);
      EXPECT_EQ(R->data(0, TFilePropertiesForm::prHeight).toInt(), Rows[I].Height);
      EXPECT_EQ(R->data(0, TFilePropertiesForm::prDescription).toString(), S(Rows[I].Description));
      EXPECT_EQ(R->data(0, TFilePropertiesForm::prType).toInt(), Rows[I].Type);
      const QString Saved = R->data(0, TFilePropertiesForm::prFilename).toString();
      EXPECT_TRUE(QFileInfo(Saved).fileName().startsWith(S("prop_")));
      // Extracted pictures go under the application's temp path with the prop_ prefix.
      EXPECT_TRUE(Saved.startsWith(FGlobal->GetTempPath()));
      EXPECT_TRUE(QFileInfo::exists(Saved));
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Form.PictureChangesLabel->isHidden());
    Folder = Form.PictureFolder();
    ASSERT_FALSE(Folder.isEmpty());
  }
  // The picture folder and its files go away with the window.
  EXPECT_FALSE(QFileInfo::exists(Folder));
  EXPECT_EQ(Digest(File), Before);
  EXPECT_EQ(QFileInfo(File).lastModified(), Modified);
}

// The APEv2 pictures of an MP3 file show when MPEG files count as APEv2 files.
TEST_F(PropertiesForm, APEv2PicturesWithTheOption) {
  // With this session option, the pictures come from APEv2 instead of ID3v2.
  FGlobal->Session().SetUseAPE2AndID3v1(true);
  TFilePropertiesForm Form;
  Form.Populate(TaggedMP3());
  ASSERT_EQ(Form.PictureList->topLevelItemCount(), 1);
  EXPECT_EQ(Form.PictureList->topLevelItem(0)->data(0, TFilePropertiesForm::prDescription).toString(), S("APE front"));
}

// A picture of at most 4 x 4 pixels is left out without a word; one that cannot be decoded is
// left out with an error box.
TEST_F(PropertiesForm, PicturesThatCannotBeShown) {
  TFilePropertiesForm Form;
  // The 3x3 picture is dropped without an error, but 5x1 is kept. So only pictures at most 4
  // pixels in both directions are left out.
  Form.Populate(Make(S("tiny.mp3"), PF::MP3(PF::ID3v23Tag(PNG(3, 3), PNG(5, 1), "image/png"))));
  ASSERT_EQ(Form.PictureList->topLevelItemCount(), 1);
  EXPECT_EQ(Form.PictureList->topLevelItem(0)->data(0, TFilePropertiesForm::prWidth).toInt(), 5);
  EXPECT_TRUE(FErrors.isEmpty());

  // Populate on the same window replaces the list. The fake JPEG has only a header, cannot be
  // decoded and raises one error box.
  Form.Populate(Make(S("broken.mp3"), PF::MP3(PF::ID3v23Tag(PF::FakeJPEG(400)))));
  EXPECT_EQ(Form.PictureList->topLevelItemCount(), 0);
  ASSERT_EQ(FErrors.size(), 1);
  EXPECT_TRUE(FErrors[0].startsWith(Misc(66))) << FErrors[0].toStdString();
}

// Worked cases: 300x7 gives 7 x 128 / 300 ≈ 2.99, so 3. 256x3 gives exactly 1.5, rounded to even
// 2, and 256x5 gives 2.5, also 2. 5x1 stays as it is, so small pictures are not enlarged.
TEST(PropertiesThumbnail, LongSideBecomes128AndTheOtherIsRoundedHalfToEven) {
  const struct {
    QSize Picture, Thumbnail;
  } Cases[] = {{{200, 100}, {128, 64}}, {{100, 200}, {64, 128}}, {{128, 128}, {128, 128}}, {{5, 1}, {5, 1}},
               {{300, 7}, {128, 3}},    {{256, 3}, {128, 2}},    {{256, 5}, {128, 2}},    {{129, 129}, {128, 128}}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(C.Picture.width()).arg(C.Picture.height()).toStdString());
    QImage P(C.Picture, QImage::Format_RGB32);
    P.fill(Qt::red);
    EXPECT_EQ(TFilePropertiesForm::MakeThumbnail(P).size(), C.Thumbnail);
  }
}

// A file of each container: the stream facts on the overview and in the examiner, the tags the
// audio file object reads for it, and its pictures page.
TEST_F(PropertiesForm, OneFileOfEachContainer) {
  // The source for every encoder below.
  const QString Wave = FFiles.filePath(S("source.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 1.0));
  // An APEv2 tag with a 90x90 cover, appended after the audio of several containers.
  const QByteArray Ape = PF::APETag(PNG(90, 90));
  const QString Cover = Make(S("cover.png"), PNG(90, 90));
  auto Have = [](const char *AProgram) { return !QStandardPaths::findExecutable(QLatin1String(AProgram)).isEmpty(); };
  // Appends by rewriting the whole file.
  auto Append = [](const QString &AFile, const QByteArray &ABytes) {
    return PF::Write(AFile, PF::Read(AFile) + ABytes);
  };
  // An empty Tool needs no external program. Captions lists the groups expected after the file
  // facts; when empty, that check is skipped.
  const struct {
    const char *Name;
    const char *Tool;
    std::function<bool(const QString &)> Make;
    QStringList Captions; // after the file facts
    int Pictures;         // -1: the file cannot hold pictures
  } Cases[] = {
      {"a.flac", "metaflac",
       [&](const QString &F) {
         // flac encodes the wave, then metaflac adds a title and imports the cover as a type 3
         // picture described Front.
         return PF::Run(S("flac"), {S("-s"), S("-f"), S("-o"), F, Wave}) &&
                PF::Run(S("metaflac"), {S("--set-tag=TITLE=Night Ferry"), S("--import-picture-from=3||Front||") + Cover, F});
       },
       {S("Vorbis Comments")}, 1},
      {"a.ogg", "oggenc",
       [&](const QString &F) { return PF::Run(S("oggenc"), {S("-Q"), S("-t"), S("Night Ferry"), S("-o"), F, Wave}); },
       {S("Vorbis Comments")}, -1},
      {"a.m4a", "ffmpeg",
       [&](const QString &F) {
         // ffmpeg stores the PNG unchanged as an attached picture stream beside AAC audio.
         return PF::Run(S("ffmpeg"), {S("-v"), S("error"), S("-y"), S("-i"), Wave, S("-i"), Cover, S("-map"), S("0"),
                                      S("-map"), S("1"), S("-c:a"), S("aac"), S("-c:v"), S("copy"), S("-disposition:v"),
                                      S("attached_pic"), S("-metadata"), S("title=Night Ferry"), F});
       },
       {S("M4A/QuickTime")}, 1},
      {"a.wma", "", [&](const QString &F) { return PF::Write(F, PF::WMA(PNG(120, 60))); }, {S("ASF/WMA")}, 1},
      {"a.wav", "", [&](const QString &F) { return QFile::copy(Wave, F); }, {}, -1},
      {"a.mpc", "mpcenc",
       [&](const QString &F) {
         return PF::Run(S("mpcenc"), {S("--silent"), S("--overwrite"), Wave, F}) && Append(F, Ape);
       },
       {S("APEv2")}, 1},
      {"a.wv", "wavpack",
       [&](const QString &F) { return PF::Run(S("wavpack"), {S("-q"), S("-y"), Wave, S("-o"), F}) && Append(F, Ape); },
       {S("APEv2")}, 1},
      {"a.ape", "jmac",
       [&](const QString &F) { return PF::Run(S("jmac"), {S("c2"), Wave, F}) && Append(F, Ape); }, {S("APEv2")}, 1},
      {"a.aac", "ffmpeg",
       [&](const QString &F) {
         // Raw AAC in ADTS framing with APEv2 appended. The case still expects no pictures page,
         // although the tag holds a cover.
         return PF::Run(S("ffmpeg"), {S("-v"), S("error"), S("-y"), S("-i"), Wave, S("-c:a"), S("aac"), S("-f"), S("adts"), F}) &&
                Append(F, Ape);
       },
       {S("APEv2")}, -1},
  };
  // One window serves every case, and each Populate replaces the previous file's content.
  TFilePropertiesForm Form;
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A missing program skips only its own case, with a note on standard output.
    if (*C.Tool && !Have(C.Tool)) {
      std::cout << "skipped " << C.Name << ": " << C.Tool << " is not installed\n";
      continue;
    }
    const QString File = FFiles.filePath(QLatin1String(C.Name));
    ASSERT_TRUE(C.Make(File));
    Form.Populate(File);
    EXPECT_TRUE(Form.ProblemLabel->isHidden()) << Form.ProblemLabel->text().toStdString();
    EXPECT_FALSE(Form.FormatValueLabel->text().isEmpty());
    // A rate of 0 Hz would mean the stream facts were not read.
    EXPECT_NE(Form.FrequencyValueLabel->text(), S("0 Hz"));
    // Containers whose own tags the audio file object does not read yet show the file facts;
    // the others their tags too.
    const QStringList Shown = Captions(*Form.TagExaminerFrame);
    ASSERT_FALSE(Shown.isEmpty());
    EXPECT_EQ(Shown.first(), S("File information"));
    if (!C.Captions.isEmpty()) {
      EXPECT_EQ(Shown.mid(1), C.Captions);
    }
    const TExaminerGroup &Facts = Form.TagExaminerFrame->Groups().front();
    // Nine file facts for every container: the same list the MP3 test names.
    EXPECT_EQ(Facts.Items.size(), 9u);
    // -1 marks a container without pictures, where the message label takes the list's place.
    if (C.Pictures < 0) {
      EXPECT_EQ(Form.PictureMessageLabel->text(), Misc(68));
      EXPECT_TRUE(Form.PictureList->isHidden());
    } else {
      EXPECT_FALSE(Form.PictureList->isHidden());
      EXPECT_EQ(Form.PictureList->topLevelItemCount(), C.Pictures);
    }
  }
  EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('\n')).toStdString();
}

// An M4A cover has no description and no type; only one can be added, and only once the list is
// empty.
TEST_F(PropertiesForm, M4ACoverListsAsOtherWithoutDescription) {
  // GTEST_SKIP reports the test as skipped, not passed.
  if (QStandardPaths::findExecutable(S("ffmpeg")).isEmpty())
    GTEST_SKIP() << "ffmpeg is not installed";
  const QString Wave = FFiles.filePath(S("source.wav"));
  ASSERT_TRUE(WriteTestWave(Wave, 0.5));
  const QString Cover = Make(S("cover.png"), PNG(90, 90));
  const QString File = FFiles.filePath(S("a.m4a"));
  ASSERT_TRUE(PF::Run(S("ffmpeg"), {S("-v"), S("error"), S("-y"), S("-i"), Wave, S("-i"), Cover, S("-map"), S("0"),
                                    S("-map"), S("1"), S("-c:a"), S("aac"), S("-c:v"), S("copy"), S("-disposition:v"),
                                    S("attached_pic"), File}));
  bool M4AMode = false;
  // Records whether the dialog was asked in M4A mode, then cancels so nothing is added.
  TFilePropertiesForm::Dialogs().ModifyPicture = [&](QWidget *, bool, const QString &, bool AM4AMode, const QString &,
                                                     const QString &, quint8, QString &, QString &, quint8 &) {
    M4AMode = AM4AMode;
    return TAPICEditForm::mrCancel;
  };
  TFilePropertiesForm Form;
  Form.Populate(File);
  ASSERT_EQ(Form.PictureList->topLevelItemCount(), 1);
  const QTreeWidgetItem *Row = Form.PictureList->topLevelItem(0);
  // The cover has type 0 and no description, since M4A stores neither.
  EXPECT_EQ(Row->data(0, TFilePropertiesForm::prType).toInt(), 0);
  EXPECT_TRUE(Row->data(0, TFilePropertiesForm::prDescription).toString().isEmpty());
  // Adding stays disabled while the one cover exists.
  EXPECT_FALSE(Form.AddPictureAction->isEnabled());
  Form.PictureList->setCurrentItem(Form.PictureList->topLevelItem(0));
  // Confirm agrees, so the row goes and adding becomes possible again.
  Form.DeletePicturesAction->trigger();
  EXPECT_EQ(Form.PictureList->topLevelItemCount(), 0);
  EXPECT_TRUE(Form.AddPictureAction->isEnabled());
  Form.AddPictureAction->trigger();
  EXPECT_TRUE(M4AMode);
}

TEST_F(PropertiesForm, NextAndBackStepThroughAList) {
  const QStringList Files = {TaggedMP3(S("1.mp3")), Make(S("2.wma"), PF::WMA({})), TaggedMP3(S("3.mp3"))};
  TFilePropertiesForm Form;
  Form.SetFileList(Files);
  Form.show();
  EXPECT_TRUE(Form.BackButton->isVisible() && Form.NextButton->isVisible());
  // Index, file name, then 1 or 0 for whether Back and Next are enabled.
  auto State = [&] {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(Form.ActiveIndex())
        .arg(Form.FileNameEdit->text())
        .arg(Form.BackButton->isEnabled())
        .arg(Form.NextButton->isEnabled());
  };
  EXPECT_EQ(State(), S("0 1.mp3 0 1"));
  QTest::mouseClick(Form.NextButton, Qt::LeftButton);
  EXPECT_EQ(State(), S("1 2.wma 1 1"));
  EXPECT_EQ(Form.TagExaminerFrame->Filename(), Files[1]);
  QTest::mouseClick(Form.NextButton, Qt::LeftButton);
  EXPECT_EQ(State(), S("2 3.mp3 1 0"));
  // Calling the slot directly bypasses the disabled button and still moves nothing at the end of
  // the list.
  Form.NextButtonClick(); // past the end: nothing moves
  EXPECT_EQ(State(), S("2 3.mp3 1 0"));
  QTest::mouseClick(Form.BackButton, Qt::LeftButton);
  EXPECT_EQ(State(), S("1 2.wma 1 1"));

  TFilePropertiesForm One;
  One.SetFileList({Files[0]});
  One.show();
  EXPECT_FALSE(One.BackButton->isVisible() || One.NextButton->isVisible());

  // An empty list shows nothing; a single file shows its window without the step buttons.
  OnNextModal(S("FilePropertiesForm"), [](QWidget *W) { static_cast<QDialog *>(W)->reject(); }, 300, false);
  TFilePropertiesForm::DisplayPropertiesMF({}, false);
  QTest::qWait(350);
  bool Hidden = false;
  // Checks, on the window opened for one file, that the step buttons are hidden and page 2 is
  // current, then closes it.
  OnNextModal(S("FilePropertiesForm"), [&](QWidget *W) {
    auto *F = static_cast<TFilePropertiesForm *>(W);
    Hidden = !F->BackButton->isVisible() && !F->NextButton->isVisible() && F->PageControl->currentIndex() == 2;
    F->reject();
  });
  TFilePropertiesForm::DisplayProperties(Files[0], true);
  EXPECT_TRUE(Hidden);
}

// What is known of a file that cannot be read is shown, with the reason for the rest.
TEST_F(PropertiesForm, UnreadableAndMissingFiles) {
  const QString Fifo = FFiles.filePath(S("pipe.mp3"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0644), 0);
  TFilePropertiesForm Form;
  Form.Populate(Fifo);
  EXPECT_EQ(Form.FileNameEdit->text(), S("pipe.mp3"));
  // The reason is shown with the reader's detail text, while file-system facts such as the time
  // remain.
  EXPECT_FALSE(Form.ProblemLabel->isHidden());
  EXPECT_EQ(Form.ProblemLabel->text(), SWFormat(Misc(122), {Form.Facts().ProblemDetail}));
  EXPECT_FALSE(Form.Facts().ProblemDetail.isEmpty());
  EXPECT_FALSE(Form.ModifiedValueLabel->text().isEmpty());
  EXPECT_EQ(Form.FileSizeValueLabel->text(), TPMKClassHelper::FixSize(0, 2));
  EXPECT_TRUE(Form.FormatValueLabel->text().isEmpty());
  // Only the file facts group, with its three file-system items.
  ASSERT_EQ(Captions(*Form.TagExaminerFrame), QStringList{S("File information")});
  EXPECT_EQ(Form.TagExaminerFrame->List()->topLevelItem(0)->childCount(), 3); // folder, name, size

  // On the same window, a text file switches the label to the no-audio text.
  Form.Populate(Make(S("notes.mp3"), QByteArray(900, 'x')));
  EXPECT_EQ(Form.ProblemLabel->text(), Misc(124));
  EXPECT_TRUE(Form.FormatValueLabel->text().isEmpty());

  // For a missing file, the folder is still split from the path, but time, size, groups and
  // picture folder are empty.
  Form.Populate(FFiles.filePath(S("gone.mp3")));
  EXPECT_EQ(Form.ProblemLabel->text(), Misc(67));
  EXPECT_EQ(Form.FilePathEdit->text(), FFiles.path() + QLatin1Char('/'));
  EXPECT_TRUE(Form.ModifiedValueLabel->text().isEmpty() && Form.FileSizeValueLabel->text().isEmpty());
  EXPECT_EQ(Form.TagExaminerFrame->List()->topLevelItemCount(), 0);
  EXPECT_EQ(Form.PictureMessageLabel->text(), Misc(67));
  EXPECT_TRUE(Form.PictureList->isHidden());
  EXPECT_TRUE(Form.PictureFolder().isEmpty());
  EXPECT_TRUE(FErrors.isEmpty());
}

// File times in local time with the offset the zone had on that date, checked against date(1).
TEST_F(PropertiesForm, TimesInSummerAndWinterFollowTheZone) {
  const QString File = TaggedMP3();
  // Whether TZ was set at all is kept too, so it can be restored exactly.
  const QByteArray OldTZ = qgetenv("TZ");
  const bool HadTZ = qEnvironmentVariableIsSet("TZ");
  // One zone with summer time and one without, each at a summer and a winter instant.
  for (const char *Zone : {"Europe/London", "Asia/Kolkata"})
    for (const qint64 Time : {qint64(1719835200) /* 2024-07-01 12:00 UTC */, qint64(1705320000) /* 2024-01-15 */}) {
      SCOPED_TRACE(std::string(Zone) + " " + std::to_string(Time));
      // Sets both the access and modification times.
      const struct timeval Times[2] = {{time_t(Time), 0}, {time_t(Time), 0}};
      ASSERT_EQ(::utimes(QFile::encodeName(File).constData(), Times), 0);
      // tzset makes this process's C library take the new zone.
      qputenv("TZ", Zone);
      ::tzset();
      QProcess Date;
      QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
      Env.insert(S("TZ"), QLatin1String(Zone));
      Date.setProcessEnvironment(Env);
      // date(1) in the same zone gives the expected local time, numeric offset and zone
      // abbreviation, separated by |.
      Date.start(S("date"), {S("-d"), S("@%1").arg(Time), S("+%Y-%m-%d %H:%M:%S|%z|%Z")});
      ASSERT_TRUE(Date.waitForFinished());
      const QStringList Expected = QString::fromUtf8(Date.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
      ASSERT_EQ(Expected.size(), 3);
      TFilePropertiesForm Form;
      Form.Populate(File);
      const QDateTime Shown = Form.Facts().File.Modified;
      EXPECT_EQ(Shown.toString(S("yyyy-MM-dd HH:mm:ss")), Expected[0]);
      // Worked offset: 19800 s gives 19800 / 3600 = 5 and 19800 % 3600 / 60 = 30, so "+0530" as %z
      // prints it. 3600 s prints "+0100".
      const int Offset = Shown.offsetFromUtc();
      EXPECT_EQ(QStringLiteral("%1%2%3")
                    .arg(Offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(qAbs(Offset) / 3600, 2, 10, QLatin1Char('0'))
                    .arg(qAbs(Offset) % 3600 / 60, 2, 10, QLatin1Char('0')),
                Expected[1]);
      const QString Label = Form.ModifiedValueLabel->text();
      // Characters from index 11 are the clock time of the expected text.
      EXPECT_TRUE(Label.contains(Expected[0].mid(11))) << Label.toStdString();
      EXPECT_TRUE(Label.contains(Expected[2])) << Label.toStdString();
    }
  // A TZ left changed would shift times in later tests.
  HadTZ ? qputenv("TZ", OldTZ) : qunsetenv("TZ");
  ::tzset();
}

// A hidden file that is not read-only keeps its name and mode; the boxes only show them.
TEST_F(PropertiesForm, AttributesAreShownNotChanged) {
  const QString File = TaggedMP3(S(".hidden.mp3"));
  // The leading dot makes the file hidden; 0640 is not read-only.
  ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0640), 0);
  TFilePropertiesForm Form;
  Form.Populate(File);
  EXPECT_TRUE(Form.HiddenCheckBox->isChecked());
  EXPECT_FALSE(Form.ReadOnlyCheckBox->isChecked());
  EXPECT_FALSE(Form.HiddenCheckBox->isEnabled() || Form.ReadOnlyCheckBox->isEnabled());
  // The mode is read back after Populate to show it was not changed.
  struct stat St {};
  ASSERT_EQ(::stat(QFile::encodeName(File).constData(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);

  ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0444), 0);
  Form.Populate(File);
  EXPECT_TRUE(Form.ReadOnlyCheckBox->isChecked());
}

// Double click, F2 and Delete reach the picture commands; each changes the list only and says
// so, and the file stays as it was.
TEST_F(PropertiesForm, PictureCommandsChangeTheListOnly) {
  const QString File = TaggedMP3();
  const QByteArray Before = Digest(File);
  // Text bytes under a .png name, which cannot be loaded as a picture.
  const QString Broken = Make(S("broken.png"), "not a picture");
  QString Other = Broken;
  struct TAsked {
    bool Modifying;
    QString Descriptions, Description;
    int Type;
  };
  QList<TAsked> Asked;
  // Records the arguments and answers OK with description "Changed", type 8 and whatever file
  // Other names at that moment.
  TFilePropertiesForm::Dialogs().ModifyPicture = [&](QWidget *, bool AModifying, const QString &ADescriptions, bool,
                                                     const QString &ADescription, const QString &, quint8 AInType,
                                                     QString &ADesc, QString &APictureFilename, quint8 &AType) {
    Asked.append({AModifying, ADescriptions, ADescription, AInType});
    ADesc = S("Changed");
    APictureFilename = Other;
    AType = 8;
    return TAPICEditForm::mrOk;
  };
  TFilePropertiesForm Form;
  Form.Populate(File);
  Form.ShowPage(true);
  Form.show();
  Form.activateWindow();
  // Key clicks need an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  QTreeWidget *List = Form.PictureList;
  // The picture commands wait until a row is current.
  EXPECT_FALSE(Form.ViewOriginalAction->isEnabled() || Form.EditPictureAction->isEnabled());
  List->setCurrentItem(List->topLevelItem(0));
  EXPECT_TRUE(Form.ViewOriginalAction->isEnabled() && Form.EditPictureAction->isEnabled() &&
              Form.DeletePicturesAction->isEnabled());

  // View original opens the row's saved picture file; FOpened lists what was opened.
  Form.ViewOriginalAction->trigger();
  ASSERT_EQ(FOpened.size(), 1);
  EXPECT_EQ(FOpened[0], List->topLevelItem(0)->data(0, TFilePropertiesForm::prFilename).toString());

  // A picture that cannot be loaded: an error box, and the row keeps its picture and texts.
  List->setFocus();
  // With the broken file, the edit fails and the row keeps its old picture and texts.
  QTest::keyClick(List, Qt::Key_F2);
  ASSERT_EQ(FErrors.size(), 1);
  EXPECT_EQ(List->topLevelItem(0)->data(0, TFilePropertiesForm::prDescription).toString(), S("Front"));
  EXPECT_EQ(List->topLevelItem(0)->data(0, TFilePropertiesForm::prWidth).toInt(), 200);
  EXPECT_TRUE(Form.PictureChangesLabel->isHidden());
  // Cleared so the next count covers only the successful edit.
  Asked.clear();

  Other = Make(S("other.png"), PNG(40, 20));
  QTest::keyClick(List, Qt::Key_F2);
  ASSERT_EQ(Asked.size(), 1);
  EXPECT_TRUE(Asked[0].Modifying);
  // The hook receives every description of the file joined by newlines, with the row's own
  // description and type.
  EXPECT_EQ(Asked[0].Descriptions, S("Front\nBack"));
  EXPECT_EQ(Asked[0].Description, S("Front"));
  EXPECT_EQ(Asked[0].Type, 3);
  const QTreeWidgetItem *Row = List->topLevelItem(0);
  // The row takes the hook's answers and the new picture's 40-pixel width. The label says only the
  // list changed.
  EXPECT_EQ(Row->data(0, TFilePropertiesForm::prDescription).toString(), S("Changed"));
  EXPECT_EQ(Row->data(0, TFilePropertiesForm::prWidth).toInt(), 40);
  EXPECT_EQ(Row->data(0, TFilePropertiesForm::prType).toInt(), 8);
  EXPECT_EQ(Form.PictureChangesLabel->text(), Misc(71));
  EXPECT_TRUE(Form.PictureChangesLabel->isVisible());

  // A double click reaches the same edit command.
  Q_EMIT List->itemDoubleClicked(List->topLevelItem(0), 1);
  EXPECT_EQ(Asked.size(), 2);

  List->setCurrentItem(List->topLevelItem(1));
  // Delete asks once; the recorder agrees and the second row goes.
  QTest::keyClick(List, Qt::Key_Delete);
  EXPECT_EQ(FConfirms, QStringList{Misc(401)});
  ASSERT_EQ(List->topLevelItemCount(), 1);
  EXPECT_FALSE(Form.EditPictureAction->isEnabled()); // nothing selected now
  EXPECT_EQ(Digest(File), Before);
}

// The "Attached picture" dialog: a description of another picture of the file (in any capitals)
// is refused, the picture's own is kept; the file must exist.
TEST_F(PropertiesForm, AttachedPictureDialogKeepsDescriptionsApart) {
  const QString Picture = Make(S("p.png"), PNG(20, 20));
  TAPICEditForm Form;
  // Modifying the picture described Front, of type 3, in a file whose descriptions are Front and
  // Back.
  Form.Setup(true, S("Front\nBack"), false, S("Front"), Picture, 3);
  EXPECT_EQ(Form.PictureTypeComboBox->count(), 21);
  EXPECT_EQ(Form.PictureTypeComboBox->currentText(), S("Cover (front)"));
  const struct {
    const char *Description;
    QString File;
    bool Ok;
  } Cases[] = {{"Front", Picture, true},  {"FRONT", Picture, true}, {"back", Picture, false},
               {"Inlay", Picture, true},  {"Inlay", FFiles.filePath(S("none.png")), false}, {"Inlay", {}, false}};
  // OK is enabled only for a description no other picture uses, compared without case, together
  // with a file that exists.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Description);
    Form.DescriptionEdit->setText(S(C.Description));
    Form.PictureFileEdit->setText(C.File);
    EXPECT_EQ(Form.OKButton->isEnabled(), C.Ok);
  }
  // A new picture may not take an existing description; an M4A cover has none to give.
  TAPICEditForm Add;
  Add.Setup(false, S("Front\nBack"), false, S("front"), Picture, 3);
  EXPECT_FALSE(Add.OKButton->isEnabled());
  TAPICEditForm M4A;
  // In M4A mode, description and type are disabled and OK is allowed, since a cover has neither.
  M4A.Setup(false, S("Front"), true, S("Front"), Picture, 0);
  EXPECT_TRUE(M4A.OKButton->isEnabled());
  EXPECT_FALSE(M4A.DescriptionEdit->isEnabled() || M4A.PictureTypeComboBox->isEnabled());

  // Through the class operation: OK gives the fields, Cancel gives nothing.
  TAPICEditForm::OpenPictureDialog() = [&](QWidget *, const QString &) { return Picture; };
  // Browses through the replaced open dialog, sets "Inlay" and type 5, and confirms.
  OnNextModal(S("APICEditForm"), [](QWidget *W) {
    auto *D = static_cast<TAPICEditForm *>(W);
    D->BrowseButton->click();
    D->DescriptionEdit->setText(S("Inlay"));
    D->PictureTypeComboBox->setCurrentIndex(5);
    D->OKButton->click();
  });
  QString Desc, File;
  quint8 Type = 0;
  EXPECT_EQ(TAPICEditForm::ModifyPicture(false, S("Front"), false, {}, {}, 3, Desc, File, Type), TAPICEditForm::mrOk);
  EXPECT_EQ(Desc, S("Inlay"));
  EXPECT_EQ(File, Picture);
  EXPECT_EQ(Type, 5);
  // After Cancel, the description and file out parameters are empty.
  OnNextModal(S("APICEditForm"), [](QWidget *W) { static_cast<TAPICEditForm *>(W)->CancelButton->click(); });
  EXPECT_EQ(TAPICEditForm::ModifyPicture(true, S("Front"), false, S("Front"), Picture, 3, Desc, File, Type),
            TAPICEditForm::mrCancel);
  EXPECT_TRUE(Desc.isEmpty() && File.isEmpty());
}

// "Copy" takes the first selected row: a group's caption alone, an item's three texts.
TEST_F(PropertiesForm, CopyTakesTheFirstSelectedRow) {
  TTagExaminerFrame Frame;
  Frame.PopulateFromFile(TaggedMP3());
  Frame.show();
  Frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame));
  QTreeWidget *List = Frame.List();
  // Row 2 is the ID3v2 group, after the file facts and ID3v1.
  QTreeWidgetItem *ID3v2 = List->topLevelItem(2);
  List->setCurrentItem(ID3v2);
  // A group row copies as its caption alone.
  Frame.CopyAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), S("ID3v2.3.0"));

  QTreeWidgetItem *Title = nullptr;
  for (int I = 0; I < ID3v2->childCount(); ++I)
    if (ID3v2->child(I)->text(0) == S("TIT2"))
      Title = ID3v2->child(I);
  ASSERT_NE(Title, nullptr);
  List->clearSelection();
  Title->setSelected(true);
  // Ctrl+C copies only the first selected row in list order, here the TIT2 item.
  List->topLevelItem(3)->setSelected(true); // a later row selected too
  List->setFocus();
  QTest::keyClick(List, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), S("TIT2\r\nNight Ferry\r\n"));
}

} // namespace
