/*
 * End-to-end tests that run the command-line join program as a child process, each with its own
 * home, working and temp folders, and then inspect the results with ffprobe, ffmpeg and the
 * mutagen Python module. Sources are made in the working folder by ffmpeg or by WriteWave.
 * Expected chapter starts come from decoding each source and adding up the lengths plus the
 * silence between them. SetUp skips every test when ffmpeg or ffprobe is missing, and the mutagen
 * checks skip on their own.
 */
#include "AudioFixtures.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

// Joins with chapters, through the command-line program, checked with ffprobe, ffmpeg and
// mutagen.
namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

// Every source here uses this rate, and ExpectedStarts divides by it on the assumption of 16-bit
// stereo.
constexpr int Rate = 44100;

// Status stays -1 when the process times out or does not exit normally; Out and Err then stay
// empty.
struct TRun {
  int Status = -1;
  QString Out;
  QString Err;
};

class ChapterJoin : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Home.isValid() && Work.isValid() && Temp.isValid());
    if (QStandardPaths::findExecutable(S("ffprobe")).isEmpty() || QStandardPaths::findExecutable(S("ffmpeg")).isEmpty())
      GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  }

  // Points HOME and the XDG data and config folders into the test's own home, so no stored
  // settings of the user reach the program. The working folder is Work, so relative names resolve
  // there. Waits at most 300 seconds.
  TRun Exec(const QString &AProgram, const QStringList &AArgs) {
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(S("HOME"), Home.path());
    Env.insert(S("XDG_DATA_HOME"), Home.path() + S("/data"));
    Env.insert(S("XDG_CONFIG_HOME"), Home.path() + S("/config"));
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(Work.path());
    P.start(AProgram, AArgs);
    TRun R;
    if (!P.waitForFinished(300000) || P.exitStatus() != QProcess::NormalExit)
      return R;
    R.Status = P.exitCode();
    R.Out = QString::fromUtf8(P.readAllStandardOutput());
    R.Err = QString::fromUtf8(P.readAllStandardError());
    return R;
  }
  // The command-line program must sit beside the test executable.
  TRun Cli(const QStringList &AArgs) {
    return Exec(QCoreApplication::applicationDirPath() + S("/splicewell-cli"), AArgs);
  }
  TRun Join(const QStringList &AArgs) {
    // Every join sends the program's temp folder into Temp; the trailing slash is part of the
    // setting value.
    return Cli(QStringList{S("join"), S("--set"), S("SW_TempPath=") + Temp.path() + S("/")} + AArgs);
  }
  // A source made by ffmpeg from a tone, with these ffmpeg arguments before its name.
  void Source(const QString &AName, double ASeconds, const QStringList &AArgs = {}) {
    // Makes a 500 Hz tone of the given length. AArgs sits between the input and the fixed "-ac 2
    // -y", so it can add inputs, metadata or stream mapping; the output is stereo and overwrites
    // any existing file.
    const TRun R =
        Exec(S("ffmpeg"), QStringList{S("-v"), S("error"), S("-f"), S("lavfi"), S("-i"),
                                      S("sine=frequency=500:sample_rate=44100:duration=") + QString::number(ASeconds)} +
                              AArgs + S("-ac 2 -y").split(QLatin1Char(' ')) + QStringList{AName});
    ASSERT_EQ(R.Status, 0) << R.Err.toStdString();
  }
  QJsonArray FfprobeChapters(const QString &AName) {
    const TRun R = Exec(S("ffprobe"), {S("-v"), S("error"), S("-show_chapters"), S("-of"), S("json"), AName});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    // Missing or malformed JSON gives an empty array, which the callers' size checks then catch.
    return QJsonDocument::fromJson(R.Out.toUtf8()).object().value(S("chapters")).toArray();
  }
  static double Start(const QJsonValue &AChapter) {
    // ffprobe writes start_time as a JSON string, such as "1.300000", so it is converted here.
    return AChapter.toObject().value(S("start_time")).toString().toDouble();
  }
  static QString Title(const QJsonValue &AChapter) {
    return AChapter.toObject().value(S("tags")).toObject().value(S("title")).toString();
  }
  // The mutagen checks use the system interpreter at a fixed path; a nonzero exit means either the
  // interpreter or the module is missing.
  bool HaveMutagen() { return Exec(S("/usr/bin/python3"), {S("-c"), S("import mutagen")}).Status == 0; }
  QString Python(const char *AScript, const QString &AFile) {
    const TRun R = Exec(S("/usr/bin/python3"), {S("-c"), S(AScript), AFile});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    return R.Out.trimmed();
  }
  // The INDEX 01 positions of a CUE sheet, in seconds.
  std::vector<double> CueStarts(const QString &AName) {
    QFile F(Work.filePath(AName));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    std::vector<double> Starts;
    static const QRegularExpression Index(S("INDEX 01 (\\d+):(\\d+):(\\d+)"));
    auto It = Index.globalMatch(QString::fromUtf8(F.readAll()));
    while (It.hasNext()) {
      const auto M = It.next();
      // CUE times are minutes:seconds:frames at 75 frames per second, so 01:03:37 is 63 + 37/75 ≈
      // 63.493 s.
      Starts.push_back(M.captured(1).toInt() * 60 + M.captured(2).toInt() + M.captured(3).toInt() / 75.0);
    }
    return Starts;
  }
  // Where each source starts in a join with ASilence seconds between sources: by the decoded
  // lengths of the sources.
  std::vector<double> ExpectedStarts(const QStringList &ASources, int ASilence) {
    std::vector<double> Starts;
    double At = 0;
    for (const QString &Name : ASources) {
      Starts.push_back(At);
      const TDecoded D = Decode(Work.filePath(Name));
      // Stereo 16-bit audio takes 4 bytes per frame. A 0.7 s WAVE decodes to 123480 bytes, which
      // is 0.7 s, so with 1 s of silence the next source starts 1.7 s later.
      At += double(D.Length) / (4.0 * Rate) + ASilence;
    }
    return Starts;
  }

  QTemporaryDir Home, Work, Temp;
};

const QString Unicode = QString::fromUtf8("Kapitel ☃ 第一章 – Überfahrt");

// One result of each kind: starts where the CUE sheet has them (within an MPEG frame of the
// sources' lengths), titles by tag or by name, through a title change by the tag command.
TEST_F(ChapterJoin, MP3AndM4BResultsCarryAChapterPerSource) {
  // Three containers: a tagged MP3, an untagged WAVE whose chapter title comes from its file name
  // without the extension, and a tagged M4A.
  Source(S("one.mp3"), 1.3, {S("-metadata"), S("title=") + Unicode});
  ASSERT_TRUE(WriteWave(Work.filePath(S("plain name.wav")), 0.7, Rate, 2));
  Source(S("three.m4a"), 1.1, {S("-metadata"), S("title=Drei")});
  const QStringList Sources{S("one.mp3"), S("plain name.wav"), S("three.m4a")};
  const QStringList Titles{Unicode, S("plain name"), S("Drei")};
  const std::vector<double> Expected = ExpectedStarts(Sources, 1);

  struct TKind {
    const char *Name;
    QStringList Extra;
    double Frame;
  };
  // No --chapters for the M4B result: the setting asks for chapters in M4B results by default.
  for (const TKind &K : {TKind{"out.mp3", {S("--chapters")}, 1152.0 / Rate}, TKind{"out.m4b", {}, 1024.0 / Rate}}) {
    SCOPED_TRACE(K.Name);
    const QString Out = S(K.Name);
    const TRun R = Join(QStringList{S("-o"), Out, S("--cue"), S("--silence"), S("1"), S("--title"), S("Book")} +
                        K.Extra + Sources);
    ASSERT_EQ(R.Status, 0) << R.Err.toStdString() << R.Out.toStdString();
    EXPECT_TRUE(R.Out.contains(S("3 chapter(s) written"))) << R.Out.toStdString();
    // completeBaseName drops only the last suffix, so out.mp3 gives out.cue.
    const std::vector<double> Cue = CueStarts(QFileInfo(Out).completeBaseName() + S(".cue"));
    ASSERT_EQ(Cue.size(), 3u);
    // Round 0 checks the chapters as written and then retitles the file; round 1 checks the same
    // chapters after that tag rewrite.
    for (int Round = 0; Round < 2; ++Round) {
      const QJsonArray Chapters = FfprobeChapters(Work.filePath(Out));
      ASSERT_EQ(Chapters.size(), 3);
      for (int I = 0; I < 3; ++I) {
        // Each chapter must agree with the CUE sheet within one CUE frame (1/75 s), and with the
        // decoded lengths within one codec frame.
        EXPECT_NEAR(Start(Chapters[I]), Cue[size_t(I)], 1.0 / 75) << I;
        EXPECT_NEAR(Start(Chapters[I]), Expected[size_t(I)], K.Frame) << I;
        EXPECT_EQ(Title(Chapters[I]), Titles[I]) << I;
      }
      // Our own reading of them, listed by the tags command.
      const TRun Tags = Cli({S("tags"), Out});
      const QJsonArray Listed = QJsonDocument::fromJson(Tags.Out.toUtf8()).object().value(S("chapters")).toArray();
      ASSERT_EQ(Listed.size(), 3);
      EXPECT_EQ(Listed[1].toObject().value(S("title")).toString(), Titles[1]);
      // A later title change keeps them.
      if (Round == 0) {
        ASSERT_EQ(Cli({S("tag"), Out, S("--title"), S("Neuer Titel")}).Status, 0);
      }
    }
    // Prints only the value of the format-level title tag, with no key and no section wrapper.
    const TRun Title = Exec(S("ffprobe"), {S("-v"), S("error"), S("-show_entries"), S("format_tags=title"), S("-of"),
                                           S("default=nw=1:nk=1"), Out});
    EXPECT_EQ(Title.Out.trimmed(), S("Neuer Titel"));
    // It plays through without a complaint.
    const TRun Play = Exec(S("ffmpeg"), {S("-v"), S("error"), S("-i"), Out, S("-f"), S("null"), S("-")});
    EXPECT_EQ(Play.Status, 0);
    // At error level ffmpeg prints nothing unless decoding hits a problem, so any text on stderr
    // fails the test.
    EXPECT_EQ(Play.Err, QString()) << Play.Err.toStdString();
  }

  // The audio behind the tag is byte for byte what a join without chapters writes.
  ASSERT_EQ(Join(QStringList{S("-o"), S("plain.mp3"), S("--silence"), S("1")} + Sources).Status, 0);
  // Skips a leading ID3v2 tag. Its size is a 28-bit syncsafe integer held 7 bits per byte in bytes
  // 6 to 9, plus the 10-byte header. For example, size bytes 00 00 02 01 give 257 + 10 = 267 bytes
  // skipped.
  const auto Audio = [&](const char *AName) {
    QFile F(Work.filePath(S(AName)));
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray B = F.readAll();
    const int Tag =
        B.startsWith("ID3") ? 10 + ((B[6] & 0x7F) << 21 | (B[7] & 0x7F) << 14 | (B[8] & 0x7F) << 7 | (B[9] & 0x7F)) : 0;
    return B.mid(Tag);
  };
  // Equal bytes after the tag show that the chapters live only in the tag and leave the audio
  // frames unchanged.
  EXPECT_EQ(Audio("out.mp3"), Audio("plain.mp3"));

  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  // Prints the CTOC flags, the CTOC's child element IDs and the TIT2 title of each CHAP frame.
  // Flags 3 sets both the top-level bit and the ordered bit of the ID3 chapter frame.
  EXPECT_EQ(Python(R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
toc = t.getall("CTOC")[0]
print(int(toc.flags), " ".join(toc.child_element_ids), "|".join(str(c.sub_frames["TIT2"]) for c in t.getall("CHAP")))
)",
                   Work.filePath(S("out.mp3"))),
            S("3 chp000 chp001 chp002 ") + Titles.join(QLatin1Char('|')));
  // Reads the M4B chapter list through mutagen's MP4 chapters and joins the titles with "|".
  EXPECT_EQ(Python(R"(
import sys
from mutagen.mp4 import MP4
print("|".join(c.title for c in MP4(sys.argv[1]).chapters))
)",
                   Work.filePath(S("out.m4b"))),
            Titles.join(QLatin1Char('|')));
}

TEST_F(ChapterJoin, TwoHundredSourcesEveryChapterInOrder) {
  QStringList Sources;
  // Lengths cycle through 50 to 56 ms (I % 7), so the starts do not fall on a regular grid.
  // Zero-padded three-digit names keep name order equal to join order.
  for (int I = 1; I <= 200; ++I) {
    Sources << QStringLiteral("s%1.wav").arg(I, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(WriteWave(Work.filePath(Sources.back()), 0.05 + 0.001 * (I % 7), Rate, 2));
  }
  const std::vector<double> Expected = ExpectedStarts(Sources, 0);
  for (const char *Name : {"many.mp3", "many.m4b"}) {
    SCOPED_TRACE(Name);
    const TRun R = Join(QStringList{S("-o"), S(Name), S("--chapters")} + Sources);
    ASSERT_EQ(R.Status, 0) << R.Err.toStdString();
    const QJsonArray Chapters = FfprobeChapters(Work.filePath(S(Name)));
    ASSERT_EQ(Chapters.size(), 200);
    for (int I = 0; I < 200; ++I) {
      EXPECT_EQ(Title(Chapters[I]), QStringLiteral("s%1").arg(I + 1, 3, 10, QLatin1Char('0')));
      // A tolerance of 1.1 ms at the 200th chapter leaves no room for per-source rounding to add
      // up.
      EXPECT_NEAR(Start(Chapters[I]), Expected[size_t(I)], 0.0011) << I;
    }
  }
}

TEST_F(ChapterJoin, SourcesKeepTheirOwnChaptersWhenAsked) {
  // Chapters that ffmpeg wrote: a chapter track in an M4B, ID3v2 frames in an MP3.
  QFile Meta(Work.filePath(S("chapters.txt")));
  ASSERT_TRUE(Meta.open(QIODevice::WriteOnly));
  // Two chapters in milliseconds, 0–600 and 600–1200, both inside the 1.2 s sources.
  Meta.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=600\ntitle=Vorwort\n"
             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=600\nEND=1200\ntitle=Hauptteil\n");
  Meta.close();
  // "-map 0" keeps the tone's streams, and "-map_chapters 1" takes the chapters from the metadata
  // input.
  for (const char *Name : {"book.m4b", "book.mp3"})
    Source(S(Name), 1.2,
           {S("-f"), S("ffmetadata"), S("-i"), S("chapters.txt"), S("-map"), S("0"), S("-map_chapters"), S("1")});
  ASSERT_TRUE(WriteWave(Work.filePath(S("between.wav")), 0.5, Rate, 2));
  const QStringList Sources{S("book.m4b"), S("between.wav"), S("book.mp3")};
  const std::vector<double> At = ExpectedStarts(Sources, 0);

  ASSERT_EQ(Join(QStringList{S("-o"), S("kept.mp3"), S("--chapters")} + Sources).Status, 0);
  QJsonArray Chapters = FfprobeChapters(Work.filePath(S("kept.mp3")));
  ASSERT_EQ(Chapters.size(), 5);
  const QStringList Titles{S("Vorwort"), S("Hauptteil"), S("between"), S("Vorwort"), S("Hauptteil")};
  // A source's own chapters shift by where that source starts, so the 600 ms chapter of the third
  // source lands at At[2] + 0.6. The WAVE, which has none, gets one chapter named after its file.
  const std::vector<double> Starts{At[0], At[0] + 0.6, At[1], At[2], At[2] + 0.6};
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(Title(Chapters[I]), Titles[I]) << I;
    EXPECT_NEAR(Start(Chapters[I]), Starts[size_t(I)], 0.002) << I;
  }

  // Not asked: one chapter per source.
  ASSERT_EQ(Join(QStringList{S("-o"), S("one.m4b"), S("--set"), S("KeepSourceChapters=false")} + Sources).Status, 0);
  Chapters = FfprobeChapters(Work.filePath(S("one.m4b")));
  ASSERT_EQ(Chapters.size(), 3);
  EXPECT_EQ(Title(Chapters[2]), S("book"));
}

TEST_F(ChapterJoin, AFormatWithoutChaptersIsRefusedBeforeTheJoin) {
  ASSERT_TRUE(WriteWave(Work.filePath(S("a.wav")), 0.2, Rate, 2));
  const TRun R = Join({S("-o"), S("out.flac"), S("--chapters"), S("a.wav")});
  // Exit status 2 and no output file show that the refusal comes before any audio is written.
  EXPECT_EQ(R.Status, 2);
  EXPECT_TRUE(R.Err.contains(S("--chapters: Flac files carry no chapters"))) << R.Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Work.filePath(S("out.flac"))));
  // Without the option a FLAC result is made as ever, without chapters and without complaint.
  const TRun Plain = Join({S("-o"), S("out.flac"), S("--set"), S("WriteChapters=1"), S("a.wav")});
  EXPECT_EQ(Plain.Status, 0) << Plain.Err.toStdString();
  EXPECT_EQ(Plain.Err, QString());
}

} // namespace
