#include "CliRun.h"
#include "ContainerTestSupport.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The command line on WAVE, Musepack, Monkey's Audio, WavPack and raw AAC files: joins carry the
// tag options into the result, tag and --clear write and remove them, and what tags shows of the
// peer corpus agrees with the reference readers. Results are read back by programs nobody here
// wrote.
namespace {

using namespace ContainerTest;
using CliRun::Cli;

QJsonObject Json(const QByteArray &ALine) { return QJsonDocument::fromJson(ALine.trimmed()).object(); }

QJsonObject Fields(const QString &AFile) {
  return Json(Cli({QStringLiteral("tags"), AFile}).Out)[QStringLiteral("fields")].toObject();
}

// mutagen's view of an APEv2 tag: key to text.
QJsonObject MutagenAPE(const QString &AFile) {
  const CliRun::TResult R = CliRun::Python(
      "import sys, json, mutagen\n"
      "f = mutagen.File(sys.argv[1])\n"
      "print(json.dumps({k: str(v) for k, v in (f.tags or {}).items()}))\n",
      {AFile});
  return Json(R.Out);
}

QString MediaInfo(const QString &AFile) {
  return QString::fromUtf8(
      CliRun::Run(QStringLiteral("mediainfo"), {QStringLiteral("--Inform=General;%Title%|%Performer%|%Album%"), AFile})
          .Out.trimmed());
}

} // namespace

TEST(ContainersCli, JoinsCarryTheTagOptions) {
  for (const char *P : {"ffmpeg", "mpcenc", "wavpack", "wvunpack", "shntool", "exiftool", "mediainfo"})
    if (!HasProgram(QLatin1String(P)))
      GTEST_SKIP() << P << " missing";
  if (!CliRun::HaveMutagen())
    GTEST_SKIP() << "mutagen missing";
  QTemporaryDir Dir;
  const QString Source = Dir.filePath(QStringLiteral("a.wav"));
  ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                  QStringLiteral("sine=frequency=440:duration=2"),
                                                  QStringLiteral("-ac"), QStringLiteral("2"), Source})
                .ExitCode,
            0);
  const QString Title = QStringLiteral("Jöin ☃");
  for (const char *Ext : {"wav", "mpc", "wv", "aac"}) {
    SCOPED_TRACE(Ext);
    const QString Out = Dir.filePath(QStringLiteral("out.") + QLatin1String(Ext));
    const CliRun::TResult J = Cli({QStringLiteral("join"), QStringLiteral("-o"), Out, QStringLiteral("--title"), Title,
                                   QStringLiteral("--artist"), QStringLiteral("Ärtist"), QStringLiteral("--album"),
                                   QStringLiteral("Albüm"), QStringLiteral("--track"), QStringLiteral("3"), Source,
                                   Source});
    ASSERT_EQ(J.Status, 0) << J.Errors.toStdString();
    const QJsonObject F = Fields(Out);
    EXPECT_EQ(F[QStringLiteral("title")].toString(), Title);
    EXPECT_EQ(F[QStringLiteral("currentTrack")].toInt(), 3);
    EXPECT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                    Out, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")})
                  .Err,
              QByteArray());
    if (QLatin1String(Ext) == QLatin1String("wav")) {
      // exiftool, told that INFO texts are UTF-8; shntool finds the file sound.
      const QJsonObject E = QJsonDocument::fromJson(RunProgram(QStringLiteral("exiftool"),
                                                               {QStringLiteral("-j"), QStringLiteral("-charset"),
                                                                QStringLiteral("RIFF=UTF8"), Out})
                                                        .Out)
                                .array()
                                .at(0)
                                .toObject();
      EXPECT_EQ(E[QStringLiteral("Title")].toString(), Title);
      EXPECT_EQ(E[QStringLiteral("Artist")].toString(), QStringLiteral("Ärtist"));
      const QByteArray Info = RunProgram(QStringLiteral("shntool"), {QStringLiteral("info"), Out}).Out;
      EXPECT_TRUE(Info.contains("Inconsistent header:        no")) << Info.toStdString();
      EXPECT_TRUE(Info.contains("Junk appended to file:      no")) << Info.toStdString();
      continue;
    }
    const QJsonObject M = MutagenAPE(Out);
    EXPECT_EQ(M[QStringLiteral("Title")].toString(), Title);
    EXPECT_EQ(M[QStringLiteral("Album")].toString(), QStringLiteral("Albüm"));
    EXPECT_EQ(M[QStringLiteral("Track")].toString(), QStringLiteral("3"));
    EXPECT_EQ(MediaInfo(Out), Title + QStringLiteral("|Ärtist|Albüm"));
    if (QLatin1String(Ext) == QLatin1String("wv")) {
      const CliRun::TResult V = CliRun::Run(QStringLiteral("wvunpack"), {QStringLiteral("-q"), QStringLiteral("-v"), Out});
      EXPECT_EQ(V.Status, 0) << V.Errors.toStdString();
    }
  }
}

// tag on a file whose main tag is APEv2 changes the named items only: an item no field reads
// (ISRC, another program's key) stays, a track keeps its total, an emptied field leaves no item,
// and the ID3v1 tag behind it takes the same edit.
TEST(ContainersCli, TagKeepsTheItemsItDoesNotName) {
  for (const char *P : {"ffmpeg", "mpcenc", "wavpack"})
    if (!HasProgram(QLatin1String(P)))
      GTEST_SKIP() << P << " missing";
  if (!CliRun::HaveMutagen())
    GTEST_SKIP() << "mutagen missing";
  QTemporaryDir Dir;
  const QString Source = Dir.filePath(QStringLiteral("a.wav"));
  ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                  QStringLiteral("sine=duration=1"), Source})
                .ExitCode,
            0);
  QByteArray ID3v1(128, '\0');
  ID3v1.replace(0, 7, "TAGOld1");
  ID3v1[127] = char(0xFF);
  for (const char *Ext : {"mpc", "wv", "aac"}) {
    SCOPED_TRACE(Ext);
    const QString File = Dir.filePath(QStringLiteral("t.") + QLatin1String(Ext));
    ASSERT_EQ(Cli({QStringLiteral("join"), QStringLiteral("-o"), File, Source}).Status, 0);
    ASSERT_EQ(CliRun::Python("import sys\nfrom mutagen.apev2 import APEv2\nt = APEv2()\n"
                             "t.update({'Title': 'Old', 'Artist': 'A', 'ISRC': 'XX0000000001', 'MyOwnKey': 'z',"
                             " 'Track': '3/9'})\nt.save(sys.argv[1])\n",
                             {File})
                  .Status,
              0);
    ASSERT_TRUE(Write(File, Read(File) + ID3v1));
    const qint64 StreamEnd = Read(File).indexOf("APETAGEX");
    const QByteArray Stream = Read(File).left(StreamEnd);

    const CliRun::TResult T = Cli({QStringLiteral("tag"), File, QStringLiteral("--title"), QStringLiteral("Nëw"),
                                   QStringLiteral("--artist"), QString(), QStringLiteral("--track"), QStringLiteral("5")});
    ASSERT_EQ(T.Status, 0) << T.Errors.toStdString();
    const QJsonObject M = MutagenAPE(File);
    EXPECT_EQ(M[QStringLiteral("Title")].toString(), QStringLiteral("Nëw"));
    EXPECT_FALSE(M.contains(QStringLiteral("Artist")));
    EXPECT_EQ(M[QStringLiteral("Track")].toString(), QStringLiteral("5/9"));
    EXPECT_EQ(M[QStringLiteral("ISRC")].toString(), QStringLiteral("XX0000000001"));
    EXPECT_EQ(M[QStringLiteral("MyOwnKey")].toString(), QStringLiteral("z"));
    const QByteArray After = Read(File);
    EXPECT_TRUE(After.left(StreamEnd) == Stream);
    EXPECT_TRUE(After.right(128).startsWith(QByteArray("TAGN\xEB"))) << After.right(128).left(8).toHex().toStdString();

    ASSERT_EQ(Cli({QStringLiteral("tag"), File, QStringLiteral("--clear")}).Status, 0);
    EXPECT_TRUE(Read(File) == Stream);
  }
}

// Corpus files of each container: tag writes the named fields and keeps the rest, --clear
// removes the tags, and the stream between them keeps every byte.
TEST(ContainersCli, TagAndClearOnCorpusFiles) {
  if (!QFileInfo::exists(CorpusDir() + QStringLiteral("/taglib/tagged.wv")))
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  QTemporaryDir Dir;
  const struct {
    const char *Name;
    qint64 StreamEnd; // where the stream ends in the original file
  } Cases[] = {{"taglib/tagged.wv", 76364},
               {"taglib/mac-399-tagged.ape", 85212},
               {"taglib/click.mpc", 1588},
               {"taglib/empty1s.aac", 147},
               {"mutagen/silence-2s-PCM-44100-16-ID3v23.wav", -1}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString File = Dir.filePath(QFileInfo(QLatin1String(C.Name)).fileName());
    const QByteArray Original = Read(CorpusDir() + QLatin1Char('/') + QLatin1String(C.Name));
    ASSERT_TRUE(Write(File, Original));
    const QJsonObject Before = Fields(File);
    ASSERT_EQ(Cli({QStringLiteral("tag"), File, QStringLiteral("--title"), QStringLiteral("Tïtle"),
                   QStringLiteral("--year"), QStringLiteral("2021")})
                  .Status,
              0);
    QJsonObject After = Fields(File);
    EXPECT_EQ(After[QStringLiteral("title")].toString(), QStringLiteral("Tïtle"));
    EXPECT_EQ(After[QStringLiteral("year")].toInt(), 2021);
    EXPECT_EQ(After[QStringLiteral("album")].toString(), Before[QStringLiteral("album")].toString());
    if (C.StreamEnd > 0) {
      EXPECT_TRUE(Read(File).left(C.StreamEnd) == Original.left(C.StreamEnd));
    }
    ASSERT_EQ(Cli({QStringLiteral("tag"), File, QStringLiteral("--clear")}).Status, 0);
    const QJsonObject Tags = Json(Cli({QStringLiteral("tags"), File}).Out)[QStringLiteral("tags")].toObject();
    EXPECT_TRUE(Tags.isEmpty()) << QJsonDocument(Tags).toJson().toStdString();
    if (C.StreamEnd > 0) {
      EXPECT_TRUE(Read(File) == Original.left(C.StreamEnd));
    }
  }
}

// What tags shows of the corpus files of these containers: the items of their APEv2 and WAVE
// tags agree with TagLib 2's reading of each block.
TEST(ContainersCli, CorpusTagsAgree) {
  const std::map<QString, QJsonObject> Ref = LoadReference(QStringLiteral("reference-taglib-2.3.1.jsonl"));
  if (Ref.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  int Checked = 0;
  for (const auto &[Name, R] : Ref) {
    const QString Ext = QFileInfo(Name).suffix();
    if (!QStringList{QStringLiteral("wav"), QStringLiteral("mpc"), QStringLiteral("ape"), QStringLiteral("wv")}.contains(Ext))
      continue;
    const QJsonObject Blocks = R[QStringLiteral("tags")].toObject();
    const bool Wave = Ext == QLatin1String("wav");
    const QJsonObject Block = Blocks[Wave ? QStringLiteral("riff_info") : QStringLiteral("ape")].toObject();
    // Fuzzer output whose tag TagLib keeps in part and the other reader refuses.
    if (Block.isEmpty() || Name.contains(QLatin1String("loop")) || Name.contains(QLatin1String("zerodiv")))
      continue;
    SCOPED_TRACE(Name.toStdString());
    const QJsonObject O = Json(Cli({QStringLiteral("tags"), CorpusDir() + QLatin1Char('/') + Name}).Out);
    const QJsonObject F = O[QStringLiteral("fields")].toObject();
    // Of two INFO lists the last counts here, the first for TagLib.
    if (Name == QLatin1String("taglib/duplicate_tags.wav")) {
      EXPECT_EQ(F[QStringLiteral("title")].toString(), QStringLiteral("Title2"));
      continue;
    }
    ++Checked;
    for (const char *Key : {"title", "artist", "album", "genre", "comment"}) {
      const QString Expected = Block[QLatin1String(Key)].toString();
      // Several values are kept apart by zero bytes; TagLib joins them with " / ".
      EXPECT_EQ(F[QLatin1String(Key)].toString().replace(QChar(0), QStringLiteral(" / ")), Expected) << Key;
    }
    if (!Wave) { // TagLib reads the WAVE track from an item these files do not have
      EXPECT_EQ(F[QStringLiteral("currentTrack")].toInt(), Block[QStringLiteral("track")].toInt());
    }
  }
  EXPECT_GE(Checked, 4);
}
