/*
 * Checks that files rewritten by TM4ATagWriter::UpdateTag keep their media data and decoded audio
 * and show the written tags to each reader. It does this by running ffmpeg, ffprobe, a mutagen
 * script, mediainfo, exiftool and the command-line program as child processes, always through
 * RunTool. The M4ATools fixture skips each test when ffmpeg, ffprobe or mutagen is missing, and it
 * builds the shared cover before any test body runs. A typical test encodes a fixture, records
 * MediaData and DecodedMD5, calls UpdateTag with FillTag, and then passes the recorded values to
 * ExpectTagged. The later tests drive the command-line program's join, tags, props and tag
 * commands, and compare its view of a corpus with stored readings from other libraries.
 */
#include "M4AFixtures.h"
#include "CorpusDir.h"
#include "PMKContainerRegistryUnit.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "PMKM4ATagWriterUnit.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include <unistd.h>

// What other people's programs make of the files this writer rewrites: ffmpeg decodes the same
// samples, ffprobe and mutagen read the values; and what this reader makes of mutagen's tags.
using namespace M4AFiles;

namespace {

// A fixed interpreter path, used both for the mutagen scripts and for the check in HaveTools.
const QString Python = QStringLiteral("/usr/bin/python3");
const QByteArray Nam("\xA9" "nam");

// Exit stays -1 when the program times out or ends abnormally, so such a run never passes a check
// for Exit == 0.
struct TRun {
  int Exit = -1;
  QByteArray Out;
  QByteArray Err;
};

TRun RunTool(const QString &AProgram, const QStringList &AArgs) {
  QProcess P;
  P.start(AProgram, AArgs);
  TRun R;
  // Waits up to two minutes. On a timeout the result keeps Exit -1 and empty output.
  if (!P.waitForFinished(120000))
    return R;
  // A crash gives -1 rather than whatever exit code QProcess reports, so a crash cannot pass for
  // success.
  R.Exit = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
  R.Out = P.readAllStandardOutput();
  R.Err = P.readAllStandardError();
  return R;
}

// mutagen counts as present only if importing it exits with 0.
bool HaveTools() {
  return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() &&
         RunTool(Python, {QStringLiteral("-c"), QStringLiteral("import mutagen")}).Exit == 0;
}

// Stereo AAC made by ffmpeg; AExtra goes before the output name.
QString Encode(const QString &ADir, const QString &AName, const QStringList &AExtra) {
  // -y overwrites an existing output. The input is a three-second 440 Hz sine encoded as
  // two-channel AAC. A failed encode is recorded as a test failure, but the path is still
  // returned.
  const QString Out = ADir + QLatin1Char('/') + AName;
  const TRun R = RunTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                            QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-ac"),
                                                            QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac")} +
                                                   AExtra + QStringList{Out});
  EXPECT_EQ(R.Exit, 0) << R.Err.toStdString();
  return Out;
}

int AudioStreams(const QString &AFile) {
  const TRun R = RunTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                 QStringLiteral("a"), QStringLiteral("-show_entries"), QStringLiteral("stream=index"),
                                                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), AFile});
  // ffprobe prints one index per line. Output "0\n1\n" is trimmed to "0\n1" and split into 2.
  // Empty output would still split into one element, which is why it is multiplied by 0.
  return int(R.Out.trimmed().split('\n').size()) * (R.Out.trimmed().isEmpty() ? 0 : 1);
}

// The MD5 of every audio stream's decoded samples, or an empty list when ffmpeg reports an error.
QStringList DecodedMD5(const QString &AFile) {
  QStringList Sums;
  // One ffmpeg run per audio stream, each stream selected with -map 0:a:S and hashed by the md5
  // muxer to stdout.
  for (int S = 0, N = AudioStreams(AFile); S < N; ++S) {
    const TRun R = RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile,
                                                  QStringLiteral("-map"), QStringLiteral("0:a:%1").arg(S), QStringLiteral("-f"),
                                                  QStringLiteral("md5"), QStringLiteral("-")});
    // With -v error, anything on stderr is an error, so either stderr text or a nonzero exit makes
    // the whole result empty. Callers read an empty list as "does not decode".
    if (R.Exit != 0 || !R.Err.trimmed().isEmpty()) {
      std::cerr << "ffmpeg on " << AFile.toStdString() << ": " << R.Err.toStdString() << "\n";
      return {};
    }
    Sums.append(QString::fromLatin1(R.Out.trimmed()));
  }
  return Sums;
}

QJsonObject ProbeTags(const QString &AFile) {
  const TRun R = RunTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                 QStringLiteral("format_tags"), QStringLiteral("-of"), QStringLiteral("json"), AFile});
  // Missing parts give empty objects, so an absent tag reads as an empty string in the
  // comparisons.
  return QJsonDocument::fromJson(R.Out).object()[QStringLiteral("format")].toObject()[QStringLiteral("tags")].toObject();
}

// mutagen's view: text values joined by "|", pairs as "a/b", pictures as their sizes.
QJsonObject MutagenTags(const QString &AFile, bool AMustRead = true) {
  // The script prints one JSON object: the stream's length and channel count, then each item
  // turned into a string or an array. Free-form values are bytes and are decoded as UTF-8,
  // replacing invalid bytes. A file with no tags gives only length and channels.
  static const char *Script = R"PY(
import sys, json
from mutagen.mp4 import MP4
m = MP4(sys.argv[1])
out = {"length": m.info.length, "channels": m.info.channels}
for k, v in (m.tags or {}).items():
    if k == "covr":
        out[k] = [len(bytes(c)) for c in v]
    elif isinstance(v, bool):
        out[k] = str(v)
    elif k in ("trkn", "disk"):
        out[k] = "%d/%d" % v[0]
    elif k.startswith("----"):
        out[k] = "|".join(bytes(x).decode("utf-8", "replace") for x in v)
    else:
        out[k] = "|".join(str(x) for x in v)
print(json.dumps(out))
)PY";
  const TRun R = RunTool(Python, {QStringLiteral("-c"), QString::fromUtf8(Script), AFile});
  // With AMustRead false a failing run is not a test failure; its unparseable output becomes an
  // empty object, which callers then test for a length.
  if (AMustRead) {
    EXPECT_EQ(R.Exit, 0) << R.Err.toStdString();
  }
  return QJsonDocument::fromJson(R.Out).object();
}

std::unique_ptr<TM4ATag> OurTag(const QString &AFile) {
  QFile F(AFile);
  EXPECT_TRUE(F.open(QIODevice::ReadOnly));
  TM4AFile M;
  // The container is parsed from offset 0, and LoadTag then reads the tag through the same open
  // file.
  M.LoadFromStream(F, AFile, 0);
  auto T = std::make_unique<TM4ATag>();
  M.LoadTag(F, *T);
  return T;
}

// A JPEG of about 300 kB, made by ffmpeg so that ffmpeg's probe accepts it.
const QByteArray &Cover() {
  // Built once per process on first use. The noise pattern makes the JPEG compress poorly, so it
  // passes the 300 kB check in SetUp, and adding it forces the rewritten tag to grow.
  static const QByteArray C = []() -> QByteArray {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("cover.jpg"));
    RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), QStringLiteral("color=c=gray:s=640x480,noise=alls=100:allf=t"),
                                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("2"), Name});
    return ReadFile(Name);
  }();
  return C;
}

void FillTag(TM4ATag &ATag) {
  // PrepareForSave comes first, so that the file's old values do not stand beside the new ones.
  ATag.PrepareForSave();
  ATag.SetContentByKey(Nam, QStringLiteral(u"Tïtle ✓"));
  ATag.SetContentByKey("\xA9" "ART", QStringLiteral("The Artist"));
  ATag.SetContentByKey("\xA9" "alb", QStringLiteral("The Album"));
  ATag.SetContentByKey("\xA9" "gen", QStringLiteral("Ska"));
  ATag.SetContentByKey("\xA9" "day", QStringLiteral("2004"));
  ATag.SetContentByKey("\xA9" "cmt", QStringLiteral("A comment"));
  ATag.SetContentByKey("aART", QStringLiteral("Various"));
  ATag.SetTrackContentByKey("trkn", {3, 12});
  ATag.SetTrackContentByKey("disk", {1, 2});
  ATag.SetIntegerContentByKey("tmpo", 120);
  ATag.SetBooleanByKey("cpil", true);
  ATag.SetCustomContentByKey(QStringLiteral("MusicBrainz Album Id"), QStringLiteral("album-id"));
  // One covr item holding one picture typed 13, the type a JPEG reads as.
  auto Covers = std::make_unique<TPMKM4APictureContainerAtom>();
  auto P = std::make_unique<TPictureDataAtom>();
  P->SetPictureType(13);
  P->SetData(Cover());
  Covers->AddPicture(std::move(P));
  ATag.AddItem(std::move(Covers));
}

// Everything the other programs must see after a write of FillTag.
// ADecodedBefore empty: ffmpeg could not decode the file before either. AMutagen false: mutagen
// cannot parse the file at all.
void ExpectTagged(const QString &AFile, const QByteArray &AMediaBefore, const QStringList &ADecodedBefore,
                  bool AMutagen = true) {
  // The media data must come back byte for byte, wherever the writer moved it.
  EXPECT_EQ(MediaData(ReadFile(AFile)), AMediaBefore);
  // An empty ADecodedBefore means the file never decoded, so there is nothing to compare.
  if (!ADecodedBefore.isEmpty()) {
    EXPECT_EQ(DecodedMD5(AFile), ADecodedBefore);
  }
  const QJsonObject Probe = ProbeTags(AFile);
  // ffprobe reports the items under its own names, such as date for the year item and album_artist
  // for aART.
  EXPECT_EQ(Probe[QStringLiteral("title")].toString(), QStringLiteral(u"Tïtle ✓"));
  EXPECT_EQ(Probe[QStringLiteral("artist")].toString(), QStringLiteral("The Artist"));
  EXPECT_EQ(Probe[QStringLiteral("album")].toString(), QStringLiteral("The Album"));
  EXPECT_EQ(Probe[QStringLiteral("genre")].toString(), QStringLiteral("Ska"));
  EXPECT_EQ(Probe[QStringLiteral("date")].toString(), QStringLiteral("2004"));
  EXPECT_EQ(Probe[QStringLiteral("track")].toString(), QStringLiteral("3/12"));
  EXPECT_EQ(Probe[QStringLiteral("album_artist")].toString(), QStringLiteral("Various"));
  // mutagen is run only when it can parse the file, so a file it cannot parse is not a failure
  // here.
  const QJsonObject M = AMutagen ? MutagenTags(AFile) : QJsonObject();
  if (AMutagen) {
    EXPECT_EQ(M[QString::fromUtf8("\xC2\xA9nam")].toString(), QStringLiteral(u"Tïtle ✓"));
    EXPECT_EQ(M[QString::fromUtf8("\xC2\xA9" "cmt")].toString(), QStringLiteral("A comment"));
    EXPECT_EQ(M[QStringLiteral("trkn")].toString(), QStringLiteral("3/12"));
    EXPECT_EQ(M[QStringLiteral("disk")].toString(), QStringLiteral("1/2"));
    EXPECT_EQ(M[QStringLiteral("tmpo")].toString(), QStringLiteral("120"));
    EXPECT_EQ(M[QStringLiteral("cpil")].toString(), QStringLiteral("True"));
    EXPECT_EQ(M[QStringLiteral("----:com.apple.iTunes:MusicBrainz Album Id")].toString(), QStringLiteral("album-id"));
    // Exactly one cover, whose size matches the JPEG that was written.
    EXPECT_EQ(M[QStringLiteral("covr")].toArray(), QJsonArray{Cover().size()});
  }
  // The file is read back with this program's own reader, and the picture's bytes must match.
  auto Ours = OurTag(AFile);
  EXPECT_EQ(Ours->PropertyGetter()->GetTitle(), QStringLiteral(u"Tïtle ✓"));
  ASSERT_EQ(Ours->M4AIterator()->APICCount(), 1);
  EXPECT_EQ(Ours->M4AIterator()->APIC(0)->Data(), Cover());
}

class M4ATools : public ::testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP inside SetUp ends SetUp, and the test body is not run.
    if (!HaveTools())
      GTEST_SKIP() << "ffmpeg, ffprobe or python3-mutagen is missing";
    // Fails when the cover could not be made large enough for the growth the tests rely on.
    ASSERT_GT(Cover().size(), 300 * 1000);
  }
  // Each test gets its own temporary folder, which is removed after the test.
  QTemporaryDir FDir;
};

} // namespace

TEST_F(M4ATools, RewrittenFilesDecodeAsBeforeAndShowTheirTags) {
  const QString Dir = FDir.path();
  // Without extra flags ffmpeg places the movie after the media data; +faststart on the next line
  // moves it to the front.
  const QString Plain = Encode(Dir, QStringLiteral("plain.m4a"), {});
  const QString Fast = Encode(Dir, QStringLiteral("fast.m4a"), {QStringLiteral("-movflags"), QStringLiteral("+faststart")});
  // Two audio tracks and a chapter text track, each with its chunk offset table.
  const QString Chapters = Dir + QStringLiteral("/chapters.txt");
  ASSERT_TRUE(WriteFile(Chapters, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
                                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n"));
  // A second sine input and the chapter file are added; -map 0 and -map 1 keep both audio inputs,
  // and the chapters of input 2 go into the output.
  const QString Multi = Encode(Dir, QStringLiteral("multi.m4a"),
                               {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=660:duration=3"),
                                QStringLiteral("-i"), Chapters, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                                QStringLiteral("1"), QStringLiteral("-map_chapters"), QStringLiteral("2"), QStringLiteral("-ac"),
                                QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                                QStringLiteral("+faststart")});
  const QByteArray FastBytes = ReadFile(Fast);
  const QByteArray PlainBytes = ReadFile(Plain);
  QByteArray ToEnd = FastBytes;
  // The four bytes before the media data's type are its size. Setting them to 0 makes the atom, as
  // MP4 allows, run to the end of the file.
  ToEnd.replace(ToEnd.lastIndexOf("mdat") - 4, 4, U32(0));
  // The atom names that Rebuild gives 64-bit size fields in the cases below.
  const std::set<QByteArray> LargeNames = {"moov", "udta", "meta", "mdat"};
  struct Case {
    const char *Name;
    QByteArray File;
  };
  const Case Cases[] = {
      {"movie behind the media data", PlainBytes},
      {"movie first", FastBytes},
      {"two audio tracks and a chapter track", ReadFile(Multi)},
      {"64-bit chunk offsets", Rebuild(FastBytes, true, {})},
      {"64-bit sizes, movie first", Rebuild(FastBytes, false, LargeNames)},
      {"64-bit sizes, movie last", Rebuild(PlainBytes, true, LargeNames)},
      {"no udta", Rebuild(FastBytes, false, {}, {"udta"})},
      {"media data to the end of the file", ToEnd},
  };
  // The reference hashes come from the file with the movie first, which the rebuilt cases derive
  // from.
  const QStringList Original = DecodedMD5(Fast);
  ASSERT_FALSE(Original.isEmpty());
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Dir + QStringLiteral("/case.m4a");
    ASSERT_TRUE(WriteFile(File, C.File));
    const QStringList Before = DecodedMD5(File);
    ASSERT_FALSE(Before.isEmpty()) << "the fixture itself does not decode";
    // The multi-track file holds different audio, so it is compared only with its own earlier
    // hashes.
    if (C.File != ReadFile(Multi)) {
      EXPECT_EQ(Before, Original); // the rebuilt fixtures hold the same audio
    }
    const QByteArray Media = MediaData(C.File);
    QString Error;
    // Grows by the cover, then shrinks again without it.
    ASSERT_TRUE(TM4ATagWriter::UpdateTag(File, FillTag, &Error)) << Error.toStdString();
    ExpectTagged(File, Media, Before);
    // Removing the cover shrinks the tag, and the audio and media data must still match the values
    // recorded before the first write.
    ASSERT_TRUE(TM4ATagWriter::UpdateTag(File, [](TM4ATag &T) { T.RemoveKeys({"covr"}); }, &Error)) << Error.toStdString();
    EXPECT_EQ(DecodedMD5(File), Before);
    EXPECT_EQ(MediaData(ReadFile(File)), Media);
    // The cover is gone, but the title written by FillTag remains.
    EXPECT_FALSE(MutagenTags(File).contains(QStringLiteral("covr")));
    EXPECT_EQ(ProbeTags(File)[QStringLiteral("title")].toString(), QStringLiteral(u"Tïtle ✓"));
  }
}

TEST_F(M4ATools, WhatMutagenWritesIsRead) {
  const QString File = Encode(FDir.path(), QStringLiteral("m.m4a"), {});
  // mutagen writes two artist values, a date string, two covers of different formats and a
  // free-form item.
  static const char *Script = R"PY(
import sys
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
m = MP4(sys.argv[1])
m["\xa9nam"] = ["Ti\u0163le"]
m["\xa9ART"] = ["One", "Two"]
m["aART"] = ["Album Artist"]
m["\xa9day"] = ["1999-05-17"]
m["trkn"] = [(4, 9)]
m["disk"] = [(2, 3)]
m["tmpo"] = [95]
m["cpil"] = True
m["soaa"] = ["Sort"]
m["covr"] = [MP4Cover(b"\xff\xd8\xff\xe0jpeg", MP4Cover.FORMAT_JPEG), MP4Cover(b"\x89PNGpng", MP4Cover.FORMAT_PNG)]
m["----:com.apple.iTunes:MusicBrainz Track Id"] = [MP4FreeForm(b"track-id")]
m.save()
)PY";
  const TRun R = RunTool(Python, {QStringLiteral("-c"), QString::fromUtf8(Script), File});
  ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
  auto T = OurTag(File);
  auto *P = T->PropertyGetter();
  EXPECT_EQ(P->GetTitle(), QStringLiteral(u"Tiţle"));
  EXPECT_EQ(P->GetArtist(), QStringLiteral("One")); // the first of the values
  EXPECT_EQ(P->GetAlbumArtist(), QStringLiteral("Album Artist"));
  // The date string is split into its parts, so both the year and the day come out.
  EXPECT_EQ(P->GetRecordingDate().Year, 1999);
  EXPECT_EQ(P->GetRecordingDate().Day, 17);
  EXPECT_EQ(P->GetCurrentTrack(), 4);
  EXPECT_EQ(P->GetTotalTrack(), 9);
  EXPECT_EQ(P->GetCurrentCD(), 2);
  EXPECT_EQ(P->GetBPM(), QStringLiteral("95"));
  // mutagen's true cpil flag is reported as release type 8.
  EXPECT_EQ(P->GetReleaseType(), 8);
  EXPECT_EQ(P->GetAlbumArtistSortOrder(), QStringLiteral("Sort"));
  EXPECT_EQ(P->GetMusicBrainzRecordingID(), QStringLiteral("track-id"));
  ASSERT_EQ(T->M4AIterator()->APICCount(), 2);
  EXPECT_EQ(T->M4AIterator()->APIC(1)->GetPictureTypeString(), QStringLiteral("PNG"));
  // A rewrite that changes nothing keeps what mutagen wrote, the second artist included.
  const QJsonObject Before = MutagenTags(File);
  QString Error;
  // The update changes nothing, so mutagen's whole view of the file must stay the same, including
  // the second artist and the two covers.
  ASSERT_TRUE(TM4ATagWriter::UpdateTag(File, [](TM4ATag &) {}, &Error)) << Error.toStdString();
  EXPECT_EQ(MutagenTags(File), Before);
}

TEST_F(M4ATools, CorpusFilesAreRewrittenSoundlyOrLeftAlone) {
  // Skipped when the corpus's reference file is missing.
  if (!QFileInfo::exists(CorpusDir() + QStringLiteral("/reference-taglib.jsonl")))
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  int Written = 0;
  for (const QString &Sub : {QStringLiteral("taglib"), QStringLiteral("mutagen")}) {
    for (const QFileInfo &Info : QDir(CorpusDir() + QLatin1Char('/') + Sub)
                                     .entryInfoList({QStringLiteral("*.m4a"), QStringLiteral("*.m4b"), QStringLiteral("*.mp4"),
                                                     QStringLiteral("*.3g2"), QStringLiteral("*.m4v")})) {
      SCOPED_TRACE(Info.filePath().toStdString());
      const QByteArray Original = ReadFile(Info.filePath());
      // The corpus file is copied into the temporary folder, so the write never touches the
      // corpus.
      const QString File = FDir.filePath(Sub + QLatin1Char('-') + Info.fileName());
      ASSERT_TRUE(WriteFile(File, Original));
      const QStringList Before = DecodedMD5(File);
      // mutagen 1.46 reads nothing of a file whose movie holds a QuickTime "meta" atom.
      const bool Mutagen = MutagenTags(File, false)[QStringLiteral("length")].toDouble() > 0;
      QString Error;
      // A refused write must leave the file byte for byte as it was, and the message is shown if
      // it did not.
      if (!TM4ATagWriter::UpdateTag(File, FillTag, &Error)) {
        EXPECT_EQ(ReadFile(File), Original) << Error.toStdString();
        continue;
      }
      ++Written;
      // The media data is compared with the original corpus bytes rather than with the copy after
      // the write.
      ExpectTagged(File, MediaData(Original), Before, Mutagen);
    }
  }
  // At least 20 corpus files must be written, so that refusing everything cannot pass.
  EXPECT_GE(Written, 20);
}

TEST_F(M4ATools, JoinedResultsAreTagged) {
  const QString Dir = FDir.path();
  QStringList Inputs;
  for (const int Hz : {300, 500}) {
    const QString Wav = Dir + QStringLiteral("/%1.wav").arg(Hz);
    ASSERT_EQ(RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                                             QStringLiteral("sine=frequency=%1:duration=2").arg(Hz), QStringLiteral("-ac"),
                                             QStringLiteral("2"), Wav})
                  .Exit,
              0);
    Inputs.append(Wav);
  }
  for (const QString &Format : {QStringLiteral("M4A"), QStringLiteral("MP4")}) {
    SCOPED_TRACE(Format.toStdString());
    const QString Out = Dir + QStringLiteral("/joined.") + Format.toLower();
    // The command's exit code is not checked here; the existence of the output is checked on the
    // next line instead.
    RunTool(QStringLiteral(SW_CLI), QStringList{QStringLiteral("join"), QStringLiteral("-o"), Out, QStringLiteral("--format"), Format} + Inputs);
    ASSERT_TRUE(QFileInfo::exists(Out));
    const QStringList Before = DecodedMD5(Out);
    ASSERT_FALSE(Before.isEmpty());
    const QByteArray Media = MediaData(ReadFile(Out));
    QString Error;
    ASSERT_TRUE(TM4ATagWriter::UpdateTag(Out, FillTag, &Error)) << Error.toStdString();
    ExpectTagged(Out, Media, Before);
  }
}

namespace {

// SW_CLI is a path macro supplied when the tests are built.
TRun Cli(const QStringList &AArgs) { return RunTool(QStringLiteral(SW_CLI), AArgs); }

// Expects exit 0 and a single JSON object on stdout.
QJsonObject CliLine(const QString &ACommand, const QString &AFile) {
  const TRun R = Cli({ACommand, AFile});
  EXPECT_EQ(R.Exit, 0) << R.Err.toStdString();
  return QJsonDocument::fromJson(R.Out).object();
}

// What mediainfo and exiftool read of the general part of a file.
QJsonObject MediaInfoGeneral(const QString &AFile) {
  const TRun R = RunTool(QStringLiteral("mediainfo"), {QStringLiteral("--Output=JSON"), AFile});
  // mediainfo lists one object per track, and only the one whose @type is General is returned; if
  // there is none, the result is an empty object.
  for (const QJsonValue &T :
       QJsonDocument::fromJson(R.Out).object()[QStringLiteral("media")].toObject()[QStringLiteral("track")].toArray())
    if (T.toObject()[QStringLiteral("@type")].toString() == QStringLiteral("General"))
      return T.toObject();
  return {};
}

QJsonObject ExifTool(const QString &AFile) {
  const TRun R = RunTool(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), AFile});
  // -n keeps values numeric; exiftool prints an array with one object per file, and the first is
  // taken.
  return QJsonDocument::fromJson(R.Out).array().at(0).toObject();
}

bool HaveReaders() {
  return !QStandardPaths::findExecutable(QStringLiteral("mediainfo")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
}

} // namespace

// The command line end to end: a join to M4A or MP4 carries the tag options, `tags` and `props`
// show the items, `tag` changes the named fields and keeps the rest, `tag --clear` removes them.
TEST_F(M4ATools, TheCommandLineJoinsTagsAndShowsM4AFiles) {
  if (!HaveReaders())
    GTEST_SKIP() << "mediainfo or exiftool is missing";
  const QString Dir = FDir.path();
  QStringList Inputs;
  for (const int Hz : {300, 500}) {
    const QString Wav = Dir + QStringLiteral("/%1.wav").arg(Hz);
    ASSERT_EQ(RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 QStringLiteral("sine=frequency=%1:duration=2").arg(Hz),
                                                 QStringLiteral("-ac"), QStringLiteral("2"), Wav})
                  .Exit,
              0);
    Inputs.append(Wav);
  }
  for (const QString &Format : {QStringLiteral("M4A"), QStringLiteral("MP4")}) {
    SCOPED_TRACE(Format.toStdString());
    const QString Out = Dir + QStringLiteral("/joined.") + Format.toLower();
    // The join itself carries the tag options, so the output is tagged with no separate write.
    const TRun Join =
        Cli(QStringList{QStringLiteral("join"), QStringLiteral("-o"), Out, QStringLiteral("--format"), Format,
                        QStringLiteral("--title"), QStringLiteral(u"Tïtle ✓"), QStringLiteral("--artist"),
                        QStringLiteral("The Artist"), QStringLiteral("--album"), QStringLiteral("The Album"),
                        QStringLiteral("--genre"), QStringLiteral("Ska"), QStringLiteral("--year"),
                        QStringLiteral("2004"), QStringLiteral("--track"), QStringLiteral("7"),
                        QStringLiteral("--comment"), QStringLiteral("A comment")} +
            Inputs);
    ASSERT_EQ(Join.Exit, 0) << Join.Err.toStdString();
    const QStringList Decoded = DecodedMD5(Out);
    ASSERT_FALSE(Decoded.isEmpty());
    const QByteArray Media = MediaData(ReadFile(Out));

    const QJsonObject Probe = ProbeTags(Out);
    EXPECT_EQ(Probe[QStringLiteral("title")].toString(), QStringLiteral(u"Tïtle ✓"));
    EXPECT_EQ(Probe[QStringLiteral("artist")].toString(), QStringLiteral("The Artist"));
    EXPECT_EQ(Probe[QStringLiteral("album")].toString(), QStringLiteral("The Album"));
    EXPECT_EQ(Probe[QStringLiteral("genre")].toString(), QStringLiteral("Ska"));
    EXPECT_EQ(Probe[QStringLiteral("date")].toString(), QStringLiteral("2004"));
    // Only a track number is given, so ffprobe shows "7" and mutagen shows the missing total as 0,
    // as checked below.
    EXPECT_EQ(Probe[QStringLiteral("track")].toString(), QStringLiteral("7"));
    EXPECT_EQ(Probe[QStringLiteral("comment")].toString(), QStringLiteral("A comment"));
    const QJsonObject M = MutagenTags(Out);
    EXPECT_EQ(M[QString::fromUtf8("\xC2\xA9nam")].toString(), QStringLiteral(u"Tïtle ✓"));
    EXPECT_EQ(M[QString::fromUtf8("\xC2\xA9"
                                  "day")]
                  .toString(),
              QStringLiteral("2004"));
    EXPECT_EQ(M[QStringLiteral("trkn")].toString(), QStringLiteral("7/0"));
    const QJsonObject Info = MediaInfoGeneral(Out);
    EXPECT_EQ(Info[QStringLiteral("Title")].toString(), QStringLiteral(u"Tïtle ✓"));
    EXPECT_EQ(Info[QStringLiteral("Album")].toString(), QStringLiteral("The Album"));
    EXPECT_EQ(Info[QStringLiteral("Performer")].toString(), QStringLiteral("The Artist"));
    EXPECT_EQ(Info[QStringLiteral("Track_Position")].toString(), QStringLiteral("7"));
    const QJsonObject Exif = ExifTool(Out);
    EXPECT_EQ(Exif[QStringLiteral("Title")].toString(), QStringLiteral(u"Tïtle ✓"));
    EXPECT_EQ(Exif[QStringLiteral("Genre")].toString(), QStringLiteral("Ska"));
    EXPECT_EQ(Exif[QStringLiteral("Comment")].toString(), QStringLiteral("A comment"));

    // What the command line shows of it.
    const QJsonObject Props = CliLine(QStringLiteral("props"), Out);
    // The type is reported as M4A for the .mp4 output as well.
    EXPECT_EQ(Props[QStringLiteral("FileType")].toString(), QStringLiteral("M4A"));
    EXPECT_TRUE(Props[QStringLiteral("ContainedTags")].toObject()[QStringLiteral("M4A")].toBool());
    const QJsonObject Tags = CliLine(QStringLiteral("tags"), Out);
    const QJsonObject Fields = Tags[QStringLiteral("fields")].toObject();
    EXPECT_EQ(Fields[QStringLiteral("title")].toString(), QStringLiteral(u"Tïtle ✓"));
    EXPECT_EQ(Fields[QStringLiteral("year")].toInt(), 2004);
    EXPECT_EQ(Fields[QStringLiteral("currentTrack")].toInt(), 7);
    QJsonObject Track;
    // Searches the shown M4A items for the trkn item to check its current number.
    for (const QJsonValue &I : Tags[QStringLiteral("tags")].toObject()[QStringLiteral("M4A")].toArray())
      if (I.toObject()[QStringLiteral("id")].toString() == QStringLiteral("trkn"))
        Track = I.toObject();
    EXPECT_EQ(Track[QStringLiteral("current")].toInt(), 7);

    // A cover and a total from elsewhere, then `tag` names two fields: the rest stays.
    QString Error;
    // FillTag adds a cover, a comment, a free-form id and a track total of 12, which the tag
    // command must keep.
    ASSERT_TRUE(TM4ATagWriter::UpdateTag(Out, FillTag, &Error)) << Error.toStdString();
    const TRun Tag = Cli({QStringLiteral("tag"), Out, QStringLiteral("--title"), QStringLiteral("Renamed"),
                          QStringLiteral("--track"), QStringLiteral("5")});
    ASSERT_EQ(Tag.Exit, 0) << Tag.Err.toStdString();
    EXPECT_EQ(DecodedMD5(Out), Decoded);
    EXPECT_EQ(MediaData(ReadFile(Out)), Media);
    const QJsonObject After = MutagenTags(Out);
    EXPECT_EQ(After[QString::fromUtf8("\xC2\xA9nam")].toString(), QStringLiteral("Renamed"));
    // The new track number 5 keeps the total of 12 written by FillTag.
    EXPECT_EQ(After[QStringLiteral("trkn")].toString(), QStringLiteral("5/12"));
    EXPECT_EQ(After[QString::fromUtf8("\xC2\xA9"
                                      "cmt")]
                  .toString(),
              QStringLiteral("A comment"));
    EXPECT_EQ(After[QStringLiteral("covr")].toArray(), QJsonArray{Cover().size()});
    EXPECT_EQ(After[QStringLiteral("----:com.apple.iTunes:MusicBrainz Album Id")].toString(),
              QStringLiteral("album-id"));
    EXPECT_EQ(ProbeTags(Out)[QStringLiteral("title")].toString(), QStringLiteral("Renamed"));

    const TRun Clear = Cli({QStringLiteral("tag"), QStringLiteral("--clear"), Out});
    ASSERT_EQ(Clear.Exit, 0) << Clear.Err.toStdString();
    // Clearing the items leaves the decoded audio unchanged.
    EXPECT_EQ(DecodedMD5(Out), Decoded);
    const QJsonObject Cleared = MutagenTags(Out);
    EXPECT_FALSE(Cleared.contains(QString::fromUtf8("\xC2\xA9nam")));
    EXPECT_FALSE(Cleared.contains(QStringLiteral("covr")));
    // After the clear the file still reports an M4A tag, while the tags command shows no items.
    EXPECT_FALSE(CliLine(QStringLiteral("props"), Out)[QStringLiteral("ContainedTags")].toObject().isEmpty());
    EXPECT_TRUE(CliLine(QStringLiteral("tags"), Out)[QStringLiteral("tags")].toObject().isEmpty());
  }
}

TEST_F(M4ATools, TheCommandLineRefusesWhatItCannotWriteAndSaysSo) {
  const QString Dir = FDir.path();
  const QString File = Encode(Dir, QStringLiteral("song.m4a"), {});
  const QByteArray Before = ReadFile(File);
  // A fragmented file: its fragments' offsets are not adjusted.
  const QString Fragmented = Encode(Dir, QStringLiteral("frag.mp4"),
                                    {QStringLiteral("-movflags"), QStringLiteral("+frag_keyframe+empty_moov")});
  const QByteArray FragmentedBefore = ReadFile(Fragmented);
  // A file with empty_moov and keyframe fragments is refused with exit 1, and it must stay
  // unchanged.
  TRun R = Cli({QStringLiteral("tag"), Fragmented, QStringLiteral("--title"), QStringLiteral("X")});
  EXPECT_EQ(R.Exit, 1);
  EXPECT_TRUE(R.Err.contains("Error writing M4A file: The file is fragmented")) << R.Err.toStdString();
  EXPECT_EQ(ReadFile(Fragmented), FragmentedBefore);
  // A folder nobody may write into (root may write anywhere: then this part proves nothing).
  if (::geteuid() != 0) {
    // The folder keeps read and search permission only, so nothing new can be created in it and
    // the write must fail.
    QFile::setPermissions(Dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    R = Cli({QStringLiteral("tag"), File, QStringLiteral("--title"), QStringLiteral("X")});
    // Write permission is restored before the checks, so that the temporary folder can still be
    // removed at the end of the test.
    QFile::setPermissions(Dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(R.Exit, 1);
    // Only the command's prefix in the message is checked.
    EXPECT_TRUE(R.Err.contains("splicewell-cli tag: ")) << R.Err.toStdString();
    EXPECT_EQ(ReadFile(File), Before);
  }
  // A file whose name says M4A but that holds something else.
  const QString Wave = Dir + QStringLiteral("/wave.m4a");
  // -f wav forces WAV output despite the .m4a name.
  ASSERT_EQ(RunTool(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("sine=duration=1"), QStringLiteral("-f"),
                     QStringLiteral("wav"), Wave})
                .Exit,
            0);
  const QByteArray WaveBefore = ReadFile(Wave);
  R = Cli({QStringLiteral("tag"), Wave, QStringLiteral("--title"), QStringLiteral("X")});
  EXPECT_EQ(R.Exit, 1);
  // The refusal names the content it found, and the file stays unchanged.
  EXPECT_TRUE(R.Err.contains("content is WAVE")) << R.Err.toStdString();
  EXPECT_EQ(ReadFile(Wave), WaveBefore);
}

// `tags` shows the items of every MPEG-4 file of the corpus, and its resolved fields agree with
// what one of the peers that found the tag reads.
TEST_F(M4ATools, TheCorpusFieldsShownAgreeWithThePeers) {
  QFile Reference(CorpusDir() + QStringLiteral("/reference-taglib-2.3.1.jsonl"));
  QFile Mutagen(CorpusDir() + QStringLiteral("/reference-mutagen-1.48.1.jsonl"));
  if (!Reference.open(QIODevice::ReadOnly) || !Mutagen.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  // Both readings of a file are gathered under its name, and std::map sorts the names.
  std::map<QString, std::vector<QJsonObject>> Peers;
  for (QFile *F : {&Reference, &Mutagen})
    for (const QByteArray &Line : F->readAll().split('\n')) {
      const QJsonObject O = QJsonDocument::fromJson(Line).object();
      // Only entries that the peers read as MP4 are kept.
      if (O[QStringLiteral("format")].toString() == QStringLiteral("MP4"))
        Peers[O[QStringLiteral("file")].toString()].push_back(O);
    }
  int Tagged = 0;
  for (const auto &[Name, Refs] : Peers) {
    SCOPED_TRACE(Name.toStdString());
    // Names the program does not take for MPEG-4 audio (.m4v, .3g2) are not read as such.
    if (TPMKContainerRegistry::ForFilename(Name).Type != TPMKAudioFileFileTypes::aftM4A)
      continue;
    const TRun R = Cli({QStringLiteral("tags"), CorpusDir() + QLatin1Char('/') + Name});
    ASSERT_EQ(R.Exit, 0) << R.Err.toStdString();
    const QJsonObject Ours = QJsonDocument::fromJson(R.Out).object();
    const QJsonObject Fields = Ours[QStringLiteral("fields")].toObject();
    const QJsonObject Shown = Ours[QStringLiteral("tags")].toObject();
    const QJsonArray Items = Shown[QStringLiteral("M4A")].toArray();
    bool PeerTag = false, Title = false, Artist = false, Album = false, Comment = false, Year = false, Track = false,
         Pictures = false;
    // Each field passes if any one peer that found a tag agrees with the command line's value.
    for (const QJsonObject &Ref : Refs) {
      const QJsonValue Tag = Ref[QStringLiteral("tags")].toObject()[QStringLiteral("mp4")];
      if (!Tag.isObject())
        continue;
      PeerTag = true;
      const QJsonObject T = Tag.toObject();
      // For an array the first value is taken. A missing key gives an empty string, which matches
      // a field the command line also leaves empty.
      auto Text = [&](const char *AKey) {
        const QJsonValue V = T[QLatin1String(AKey)];
        return V.isArray() ? V.toArray().first().toString() : V.toString();
      };
      // The part before '/' or '-' is taken, so "3/12" gives 3 and "1999-05-17" gives 1999; a
      // missing key gives 0.
      auto Number = [&](const char *AKey) {
        const QJsonValue V = T[QLatin1String(AKey)];
        return V.isDouble() ? V.toInt()
                            : V.toString().section(QLatin1Char('/'), 0, 0).section(QLatin1Char('-'), 0, 0).toInt();
      };
      Title = Title || Text("title") == Fields[QStringLiteral("title")].toString();
      Artist = Artist || Text("artist") == Fields[QStringLiteral("artist")].toString();
      Album = Album || Text("album") == Fields[QStringLiteral("album")].toString();
      Comment = Comment || Text("comment") == Fields[QStringLiteral("comment")].toString();
      Year = Year || Number("year") == Fields[QStringLiteral("year")].toInt();
      Track = Track || Number("track") == Fields[QStringLiteral("currentTrack")].toInt();
      // Only whether pictures are present is compared, not how many there are.
      Pictures =
          Pictures || (T[QStringLiteral("pictures")].toInt() > 0) == Fields[QStringLiteral("hasPictures")].toBool();
    }
    // When no peer found a tag, the command line must show no items either.
    if (!PeerTag) {
      EXPECT_TRUE(Items.isEmpty());
      continue;
    }
    // Only files with at least one shown item count towards the minimum at the end.
    Tagged += Items.isEmpty() ? 0 : 1;
    // A tag without items is shown as one (the peers report such a tag too).
    EXPECT_TRUE(Shown.contains(QStringLiteral("M4A")));
    EXPECT_TRUE(Title) << Fields[QStringLiteral("title")].toString().toStdString();
    EXPECT_TRUE(Artist) << Fields[QStringLiteral("artist")].toString().toStdString();
    EXPECT_TRUE(Album) << Fields[QStringLiteral("album")].toString().toStdString();
    EXPECT_TRUE(Comment) << Fields[QStringLiteral("comment")].toString().toStdString();
    EXPECT_TRUE(Year) << Fields[QStringLiteral("year")].toInt();
    EXPECT_TRUE(Track) << Fields[QStringLiteral("currentTrack")].toInt();
    EXPECT_TRUE(Pictures);
  }
  EXPECT_GE(Tagged, 10);
}

// The sources' items reach the join list's rows: the CUE sheet of a join names each M4A source
// by its title and artist.
TEST_F(M4ATools, TheCueSheetNamesM4ASourcesByTheirItems) {
  const QString Dir = FDir.path();
  // ffmpeg's -metadata options give each source a title and an artist.
  const QString One = Encode(Dir, QStringLiteral("one.m4a"),
                             {QStringLiteral("-metadata"), QStringLiteral("title=First Song"),
                              QStringLiteral("-metadata"), QStringLiteral("artist=Singer A")});
  const QString Two = Encode(Dir, QStringLiteral("two.mp4"),
                             {QStringLiteral("-metadata"), QStringLiteral("title=Second Song"),
                              QStringLiteral("-metadata"), QStringLiteral("artist=Singer B")});
  const QString Out = Dir + QStringLiteral("/joined.wav");
  // The join goes to WAV with --cue, and the CUE sheet is expected beside the output, under the
  // same base name.
  const TRun Join = Cli({QStringLiteral("join"), QStringLiteral("--cue"), QStringLiteral("-o"), Out, One, Two});
  ASSERT_EQ(Join.Exit, 0) << Join.Err.toStdString();
  const QString Cue = QString::fromUtf8(ReadFile(Dir + QStringLiteral("/joined.cue")));
  EXPECT_TRUE(Cue.contains(QStringLiteral("TITLE \"First Song\""))) << Cue.toStdString();
  EXPECT_TRUE(Cue.contains(QStringLiteral("PERFORMER \"Singer A\""))) << Cue.toStdString();
  EXPECT_TRUE(Cue.contains(QStringLiteral("TITLE \"Second Song\""))) << Cue.toStdString();
  EXPECT_TRUE(Cue.contains(QStringLiteral("PERFORMER \"Singer B\""))) << Cue.toStdString();
}
