#include "AudioFixtures.h"
#include "PMKAudioFileUnit.h"
#include "QtPrinters.h"
#include "SPWTagInformationUnit.h"
#include "SWCallStackUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"
#include "ThrededTagUpdateManagerUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

QByteArray ReadAll(const QString &AFile) {
  QFile F(AFile);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// A global context with its own user folder, log and temporary folder, and one small MP3.
class OutputTagging : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Fixtures = new QTemporaryDir();
    const QString Wave = Fixtures->filePath(S("tone.wav"));
    ASSERT_TRUE(WriteWave(Wave, 1.0, 44100, 2));
    QProcess Lame;
    Lame.start(S("lame"), {S("--quiet"), S("-b"), S("128"), Wave, Fixtures->filePath(S("tone.mp3"))});
    ASSERT_TRUE(Lame.waitForFinished(60000) && Lame.exitCode() == 0);
  }
  static void TearDownTestSuite() {
    delete Fixtures;
    Fixtures = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(Home.isValid() && Work.isValid());
    qputenv("XDG_DATA_HOME", Home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", Home.path().toUtf8());
    qputenv("XDG_STATE_HOME", (Home.path() + QStringLiteral("/state")).toUtf8());
    Global = std::make_unique<TSWGlobal>(TSWGlobal::TOptions{QCoreApplication::applicationDirPath(), {}});
    TempFolder = Home.path() + S("/tmp/");
    QDir().mkpath(TempFolder);
    Global->Reg().SetString(S("SW_TempPath"), TempFolder);
  }
  void TearDown() override { Global.reset(); }

  QString CopyOf(const char *AFixture, const QString &AName) {
    const QString Target = Work.filePath(AName);
    EXPECT_TRUE(QFile::copy(Fixtures->filePath(S(AFixture)), Target));
    return Target;
  }
  QStringList TempFiles() const {
    return QDir(TempFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  QStringList Reports() const {
    return QDir(Global->GetLogsFolder()).entryList({S("tagexception *.txt")}, QDir::Files);
  }
  QString Log() const { return QString::fromUtf8(ReadAll(Global->LogFilename())); }

  static QTemporaryDir *Fixtures;
  QTemporaryDir Home, Work;
  QString TempFolder;
  std::unique_ptr<TSWGlobal> Global;
};
QTemporaryDir *OutputTagging::Fixtures = nullptr;

TEST_F(OutputTagging, JoinedMP3CarriesThePanelValues) {
  struct Case {
    const char *Name;
    TSPWTagInformation Tags;
    qint32 Year;  // expected, -1: no date
    qint32 Track; // expected, -1: none
  };
  const Case Cases[] = {
      {"every field", {S("Title ä"), S("Artist"), S("Album"), S("Rock"), 1999, 7, S("Note")}, 1999, 7},
      // Track 0 reaches the setter, whose track text leaves out parts of 0 or less.
      {"no year, track 0", {S("T"), S("A"), S("B"), S("G"), -1, 0, S("C")}, -1, -1},
      {"year 0, no track", {S("T"), S("A"), S("B"), S("G"), 0, -1, S("C")}, -1, -1},
      {"empty texts", {QString(), QString(), QString(), QString(), 2020, -1, QString()}, 2020, -1},
      // No field at all: no tag, rather than a header claiming the audio's first bytes.
      {"every field empty", {QString(), QString(), QString(), QString(), -1, -1, QString()}, -1, -1},
  };
  TPMKAudioFile Source;
  ASSERT_TRUE(Source.LoadFromFile(Fixtures->filePath(S("tone.mp3"))));
  const QByteArray SourceAudio = ReadAll(Fixtures->filePath(S("tone.mp3")))
                                     .mid(Source.AudioStartPosition(), Source.AudioDataSize());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Result = CopyOf("tone.mp3", S("joined.mp3"));
    EXPECT_TRUE(TOutputTagging::TagResult(Result, C.Tags));

    TPMKAudioFile Back;
    ASSERT_TRUE(Back.LoadFromFile(Result));
    EXPECT_EQ(Back.ActiveFileType(), TPMKAudioFileFileTypes::aftMPEG);
    EXPECT_EQ(Back.Title(), C.Tags.Title);
    EXPECT_EQ(Back.Artist(), C.Tags.Artist);
    EXPECT_EQ(Back.Album(), C.Tags.Album);
    EXPECT_EQ(Back.Genre(), C.Tags.Genre);
    EXPECT_EQ(Back.Comment(), C.Tags.Comment);
    // The comment is also in the frame other programs show.
    const TPMKID3v2CommentField *Standard = Back.ID3v2Iterator()->FindCOMMFrame(QString());
    EXPECT_EQ(Standard ? Standard->Content() : QString(), C.Tags.Comment);
    EXPECT_EQ(Back.ReleaseDate().Year > 0 ? Back.ReleaseDate().Year : -1, C.Year);
    EXPECT_EQ(Back.RecordingDate().Year > 0 ? Back.RecordingDate().Year : -1, C.Year);
    EXPECT_EQ(Back.CurrentTrack(), C.Track);
    // The ID3v1 cache of a join is empty: the result has no ID3v1 tag.
    EXPECT_FALSE(Back.ID3v1Tag()->Exists());
    // The audio is still whole, and starts right where the tag says it ends.
    EXPECT_EQ(Decode(Result).Length, Decode(Fixtures->filePath(S("tone.mp3"))).Length);
    EXPECT_EQ(ReadAll(Result).mid(Back.AudioStartPosition(), Back.AudioDataSize()), SourceAudio);
    EXPECT_EQ(Back.ID3v2Tag()->Exists(), C.Year > 0 || !C.Tags.Title.isEmpty());
    // Nothing of this join is left in the temporary folder.
    EXPECT_EQ(TempFiles(), QStringList());
    QFile::remove(Result);
  }
  EXPECT_EQ(Reports(), QStringList());
  EXPECT_TRUE(Log().contains(S("TThrededTagUpdateManager.ApplyCachedTags(5)")));
  EXPECT_TRUE(Log().contains(S("Tags Applied")));
}

TEST_F(OutputTagging, AResultOfNoContainerFailsIntoTheLogWithAReport) {
  // A name that says no container at all: such a file must not get an ID3v2 block in front of it.
  const QString Result = CopyOf("tone.wav", S("joined.bin"));
  const QByteArray Before = ReadAll(Result);
  TSPWTagInformation Tags;
  Tags.Title = S("Never written");
  EXPECT_FALSE(TOutputTagging::TagResult(Result, Tags));
  EXPECT_EQ(ReadAll(Result), Before);
  EXPECT_TRUE(Log().contains(S("Could not apply tags to file: ") + Result + S(". Message: Writing tags is not supported")));
  EXPECT_TRUE(Log().contains(S("Class: EPMKAudioFileNotSupported")));
  EXPECT_TRUE(Log().contains(S("ApplyID3AndLyricsTagsToMPEGFileException: Writing tags is not supported for this "
                               "type of file")));
  // The caches of failed writes stay for the main window's clean-up of "*.ID3*".
  EXPECT_EQ(QDir(TempFolder).entryList({S("*.ID3*")}, QDir::Files).size(), 2);

  const QStringList Files = Reports();
  ASSERT_EQ(Files.size(), 1);
  const QString Report = QString::fromUtf8(ReadAll(Global->GetLogsFolder() + Files.front()));
  EXPECT_TRUE(Report.startsWith(S("Exception whilst saving file: ") + Result + S("\n")));
  EXPECT_TRUE(Report.contains(S("\nException: Writing ")));
  EXPECT_TRUE(Report.contains(S("\nException-class: EPMKAudioFileNotSupported\n<callstack-items>\n<item>\n")));
  EXPECT_TRUE(Report.endsWith(S("</callstack-items>\n")));
  if (TSWCallStack::HasSourceLines()) {
    // The stack is the one where the writer refused, down to the caller of the tagging.
    EXPECT_TRUE(Report.contains(S("<procedure>ApplyID3AndLyricsTagsToMPEGFile</procedure>"))) << Report.toStdString();
    EXPECT_TRUE(Report.contains(S("<procedure>ApplyCachedTags</procedure>")));
    EXPECT_TRUE(Report.contains(S("<class>TOutputTagging</class>\n<procedure>TagResult</procedure>")));
  }
}

TEST_F(OutputTagging, AnM4AResultThatIsNoMPEG4FileIsLeftAsItWas) {
  const QString Result = CopyOf("tone.wav", S("joined.m4a"));
  const QByteArray Before = ReadAll(Result);
  TSPWTagInformation Tags;
  Tags.Title = S("Never written");
  std::vector<TSaveErrorItem> Errors;
  EXPECT_FALSE(TOutputTagging::TagResult(Result, Tags, QString(), &Errors));
  EXPECT_EQ(ReadAll(Result), Before);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Errors.front().ExceptionMessage.startsWith(S("Error writing M4A file: Not an MPEG-4 file")))
      << Errors.front().ExceptionMessage.toStdString();
}

TEST_F(OutputTagging, FailedMPEGWriteGoesIntoTheErrorList) {
  const QString Result = CopyOf("tone.mp3", S("damaged-cache.mp3"));
  const QByteArray Before = ReadAll(Result);
  const QString ID3v2Cache = TempFolder + S("bad.ID32");
  const QString ID3v1Cache = TempFolder + S("bad.ID31");
  QFile Cache(ID3v2Cache);
  ASSERT_TRUE(Cache.open(QIODevice::WriteOnly));
  Cache.write("not a tag");
  Cache.close();
  std::vector<TSaveErrorItem> Errors;
  EXPECT_FALSE(TThrededTagUpdateManager::ApplyCachedTags(Result, ID3v2Cache, ID3v1Cache, QString(), -1, false, true,
                                                         false, true, &Errors));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].ExceptionMessage, S("Invalid ID3v2 cache file (") + ID3v2Cache + S(")"));
  EXPECT_EQ(Errors[0].ExceptionClass, S("EPMKAudioFile"));
  EXPECT_EQ(Errors[0].ExceptionFile, Result);
  // The stack is taken where the writer raised the error, not where it was caught.
  if (TSWCallStack::HasSourceLines()) {
    EXPECT_TRUE(Errors[0].CallStack.contains(S("<class>TPMKAudioFile</class>\n"
                                               "<procedure>ApplyID3AndLyricsTagsToMPEGFile</procedure>")))
        << Errors[0].CallStack.toStdString();
  }
  EXPECT_EQ(ReadAll(Result), Before);
  EXPECT_TRUE(QFileInfo::exists(ID3v2Cache));
  // With a list the caller reports: no report file, no error line of its own.
  EXPECT_EQ(Reports(), QStringList());
  EXPECT_FALSE(Log().contains(S("Could not apply tags")));
  EXPECT_TRUE(Log().contains(S("ApplyID3AndLyricsTagsToMPEGFileException: Invalid ID3v2 cache file")));

  // A CD track is left alone and counts as written.
  EXPECT_TRUE(TThrededTagUpdateManager::ApplyCachedTags(Work.filePath(S("Track01.cda")), ID3v2Cache, ID3v1Cache,
                                                         QString(), -1, false, true, false, true, &Errors));
  EXPECT_EQ(Errors.size(), 1u);
}

// With nobody to ask (no message handler, as in every caller but the tag command), too little
// disc space makes the writer give up: the join's tagging must say that, not report success.
TEST_F(OutputTagging, AWriteGivenUpForDiscSpaceIsAFailure) {
  const QString Result = CopyOf("tone.mp3", S("joined.mp3"));
  const QByteArray Before = ReadAll(Result);
  TPMKAudioFileHelper::SetFreeSpaceOverride(1024);
  std::vector<TSaveErrorItem> Errors;
  TSPWTagInformation Tags;
  Tags.Title = S("Never written");
  const bool Written = TOutputTagging::TagResult(Result, Tags, TempFolder, &Errors);
  TPMKAudioFileHelper::SetFreeSpaceOverride(-1);
  EXPECT_FALSE(Written);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Errors[0].ExceptionMessage.contains(S("not enough free disc space"))) << Errors[0].ExceptionMessage.toStdString();
  EXPECT_EQ(ReadAll(Result), Before);
}

// Two writers never interleave: while another program holds the file's lock, the join's tagging
// waits, then fails with a message that says why.
TEST_F(OutputTagging, AFileLockedByAnotherWriterIsNotTagged) {
  const QString Result = CopyOf("tone.mp3", S("joined.mp3"));
  const QByteArray Before = ReadAll(Result);
  int Ready[2];
  ASSERT_EQ(::pipe(Ready), 0);
  const pid_t Holder = ::fork();
  if (Holder == 0) {
    TSWFileLock Lock;
    const bool Held = Lock.Acquire(Result, nullptr);
    const char C = Held ? '1' : '0';
    (void)::write(Ready[1], &C, 1);
    ::sleep(30);
    ::_exit(0);
  }
  char C = 0;
  ASSERT_EQ(::read(Ready[0], &C, 1), 1);
  ASSERT_EQ(C, '1');
  std::vector<TSaveErrorItem> Errors;
  TSPWTagInformation Tags;
  Tags.Title = S("Never written");
  const bool Written = TOutputTagging::TagResult(Result, Tags, TempFolder, &Errors);
  ::kill(Holder, SIGKILL);
  ::waitpid(Holder, nullptr, 0);
  ::close(Ready[0]);
  ::close(Ready[1]);
  EXPECT_FALSE(Written);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Errors[0].ExceptionMessage.contains(S("being written by another program")))
      << Errors[0].ExceptionMessage.toStdString();
  EXPECT_EQ(ReadAll(Result), Before);
}

TEST(SaveErrorItem, Classification) {
  struct Case {
    const char *Message, *Class;
    bool WMA, FLAC, Delete;
  };
  const Case Cases[] = {
      {"Something HRESULT: 0x80004005", "EOleException", true, true, false},
      {"something hresult: 0x1", "eoleexception", true, true, false},
      {"HRESULT: 0x80004005", "EPMKAudioFile", false, true, false},
      {"x.flac does not contain a valid FLAC stream", "EPMKAudioFile", false, false, false},
      {"cannot open", "EFOpenError", false, false, false},
      {"error writing flac file (delete old)", "EPMKAudioFile", false, true, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Message);
    const TSaveErrorItem Item{S(C.Message), S(C.Class), S("f"), QString()};
    EXPECT_EQ(Item.IsWMAError(), C.WMA);
    EXPECT_EQ(Item.IsFLACError(), C.FLAC);
    EXPECT_EQ(Item.IsUnableToDelete(), C.Delete);
  }
}

} // namespace
