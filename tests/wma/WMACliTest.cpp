// WMA through the command line: what props and tags show for real files against what TagLib and
// mutagen read from them, a join to WMA whose tags other programs read back, and tag edits.
#include "ASFTestSupport.h"
#include "CorpusDir.h"
#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace ASFTest;

namespace {

// The interpreter path is fixed, and every mutagen check runs through it, including the
// availability probe in HaveTools.
const QString Python = QStringLiteral("/usr/bin/python3");
// fromUtf8 is needed because the literals in these tests hold non-ASCII text such as "Jöin ☃ 日本語".
QString S(const char *AText) { return QString::fromUtf8(AText); }

// The tool is run and its exit code is stored only when a pointer is given. Only stdout lines
// starting with '{' are kept, each parsed as one JSON object. Other output is dropped, so callers
// check the list size to confirm exactly one record per command.
QList<QJsonObject> Cli(const QStringList &AArgs, int *AStatus = nullptr) {
  const TRun R = RunTool(QStringLiteral(SW_CLI), AArgs);
  if (AStatus)
    *AStatus = R.Code;
  QList<QJsonObject> L;
  for (const QByteArray &Line : R.Out.split('\n'))
    if (Line.startsWith('{'))
      L.append(QJsonDocument::fromJson(Line).object());
  return L;
}

// The reference is read as one JSON object per line, and only records whose "format" is "ASF" are
// kept, keyed by file name. A line that does not parse gives an empty object, which has no format
// and so is skipped. A repeated file name keeps the later record.
std::map<QString, QJsonObject> Reference(const QString &AName) {
  std::map<QString, QJsonObject> Result;
  for (const QByteArray &Line : ReadFile(CorpusDir() + QLatin1Char('/') + AName).split('\n')) {
    const QJsonObject O = QJsonDocument::fromJson(Line).object();
    if (O[S("format")].toString() == QLatin1String("ASF"))
      Result[O[S("file")].toString()] = O;
  }
  return Result;
}

// Every attribute as mutagen sees it: name, type and value, in its order.
QStringList MutagenDump(const QString &AFile) {
  // The script prints one line per attribute as name, Python class name and the value's repr cut
  // to 200 characters. The tests compare these lines as exact strings, so both the order and the
  // formatting matter. A failing run is reported, but its lines are still returned.
  const TRun R =
      RunTool(Python, {S("-c"),
                       S("import sys, mutagen.asf as a\n"
                         "for k, v in a.ASF(sys.argv[1]).tags: print(k, type(v).__name__, repr(v.value)[:200])"),
                       AFile});
  EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
  return QString::fromUtf8(R.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A line is dropped when its first space-separated word matches any given name, ignoring case. For
// example, "title ASFUnicodeAttribute 'Äfter'" is removed by "Title".
QStringList Without(QStringList ADump, const QStringList &ANames) {
  ADump.removeIf(
      [&](const QString &L) { return ANames.contains(L.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive); });
  return ADump;
}

// All three are required. mutagen counts as present only if "import mutagen.asf" exits with 0.
bool HaveTools() {
  return HaveTool(S("ffmpeg")) && HaveTool(S("ffprobe")) &&
         RunTool(Python, {S("-c"), S("import mutagen.asf")}).Code == 0;
}

} // namespace

TEST(WMACli, CorpusPropsAndFieldsAgreeWithTheReferences) {
  const auto TagLib = Reference(S("reference-taglib.jsonl"));
  const auto Mutagen = Reference(S("reference-mutagen.jsonl"));
  // An empty TagLib reference skips the test. The mutagen reference is not checked here, so a
  // missing entry there makes Mutagen.at throw later.
  if (TagLib.empty())
    GTEST_SKIP() << "corpus not found in " << CorpusDir().toStdString();
  for (const auto &[Name, T] : TagLib) {
    SCOPED_TRACE(Name.toStdString());
    const QString Path = CorpusDir() + QLatin1Char('/') + Name;
    const QList<QJsonObject> Props = Cli({S("props"), Path});
    ASSERT_EQ(Props.size(), 1);
    const QJsonObject &P = Props[0];
    EXPECT_EQ(P[S("FileType")].toString(), S("WMA"));
    // The reference duration is rounded to the nearest integer, ties to even in the default mode:
    // 3.4 gives 3 and 2.5 gives 2.
    EXPECT_EQ(P[S("Duration")].toInt(), int(std::nearbyint(T[S("duration")].toDouble())));
    EXPECT_EQ(P[S("Bitrate")].toInt(), T[S("bitrate_kbps")].toInt());
    EXPECT_EQ(P[S("SampleRate")].toInt(), T[S("sample_rate")].toInt());
    EXPECT_EQ(P[S("Channels")].toInt(), T[S("channels")].toInt());
    EXPECT_TRUE(P[S("ContainedTags")].toObject()[S("WMA")].toBool());

    const QList<QJsonObject> Tags = Cli({S("tags"), Path});
    ASSERT_EQ(Tags.size(), 1);
    const QJsonObject Fields = Tags[0][S("fields")].toObject();
    const QJsonObject Ref = T[S("tags")].toObject()[S("asf")].toObject();
    // null and an empty value read the same.
    for (const char *Key : {"title", "artist", "album", "genre", "comment"})
      EXPECT_EQ(Fields[QLatin1String(Key)].toString(), Ref[QLatin1String(Key)].toString()) << Key;
    // A missing year reads as 0 on both sides, so files without a year still agree.
    EXPECT_EQ(Fields[S("year")].toInt(), Ref[S("year")].toInt());
    EXPECT_EQ(Fields[S("currentTrack")].toInt(), Ref[S("track")].toInt());
    // mutagen gives the stored track text, total included.
    const QString Track = Mutagen.at(Name)[S("tags")].toObject()[S("asf")].toObject()[S("track")].toString();
    // The total is the text after '/'. For example, "5/12" gives 12, while "5" gives an empty
    // section, which is 0.
    EXPECT_EQ(Fields[S("totalTrack")].toInt(), Track.section(QLatin1Char('/'), 1).toInt());
    EXPECT_EQ(Fields[S("hasPictures")].toBool(), Ref[S("pictures")].toInt() > 0);
    // Every attribute is listed, the title among them.
    bool Title = Ref[S("title")].isNull();
    for (const QJsonValue &V : Tags[0][S("tags")].toObject()[S("ASF")].toArray())
      Title |= V.toObject()[S("id")].toString() == S("Title") && V.toObject()[S("text")] == Ref[S("title")];
    EXPECT_TRUE(Title);
  }
}

TEST(WMACli, JoinToWMACarriesTheTagsAndWMASourcesNameTheCueTracks) {
  if (!HaveTools())
    GTEST_SKIP() << "ffmpeg, ffprobe or mutagen (python3-mutagen) missing";
  QTemporaryDir Dir;
  const QString A = Dir.filePath(S("a.wav"));
  const QString B = Dir.filePath(S("b.wav"));
  // Two 2-second stereo sine tones are generated by lavfi as WAV sources for the join.
  for (const QString &F : {A, B})
    ASSERT_EQ(RunTool(S("ffmpeg"),
                      {S("-v"), S("error"), S("-f"), S("lavfi"), S("-i"), S("sine=duration=2"), S("-ac"), S("2"), F})
                  .Code,
              0);
  const QString Out = Dir.filePath(S("joined.wma"));
  // Status starts at -1 so that a run which never sets it cannot pass as 0.
  int Status = -1;
  Cli({S("join"),
       S("-o"),
       Out,
       S("--format"),
       S("wma"),
       S("--title"),
       S("Jöin ☃ 日本語"),
       S("--artist"),
       S("Ärtist"),
       S("--album"),
       S("Albüm"),
       S("--genre"),
       S("Jazz"),
       S("--year"),
       S("2021"),
       S("--track"),
       S("3"),
       S("--comment"),
       S("Cömment"),
       A,
       B},
      &Status);
  ASSERT_EQ(Status, 0);

  const QStringList Dump = MutagenDump(Out);
  // The whole line must match: the attribute name, the Unicode type, and the value with non-ASCII
  // characters as Python 3 prints them unescaped.
  for (const char *Line : {"Title ASFUnicodeAttribute 'Jöin ☃ 日本語'", "Author ASFUnicodeAttribute 'Ärtist'",
                           "WM/AlbumTitle ASFUnicodeAttribute 'Albüm'", "WM/Genre ASFUnicodeAttribute 'Jazz'",
                           "WM/Year ASFUnicodeAttribute '2021'", "WM/TrackNumber ASFUnicodeAttribute '3'",
                           "Description ASFUnicodeAttribute 'Cömment'"})
    EXPECT_TRUE(Dump.contains(S(Line))) << Line << "\n" << Dump.join(QLatin1Char('\n')).toStdString();

  // ffprobe is a second, independent reader. Its format tags use ffmpeg's own names, such as
  // "title" and "artist".
  const TRun Probe = RunTool(S("ffprobe"), {S("-v"), S("error"), S("-show_format"), S("-of"), S("json"), Out});
  const QJsonObject ProbeTags =
      QJsonDocument::fromJson(Probe.Out).object()[S("format")].toObject()[S("tags")].toObject();
  EXPECT_EQ(ProbeTags[S("title")].toString(), S("Jöin ☃ 日本語"));
  EXPECT_EQ(ProbeTags[S("artist")].toString(), S("Ärtist"));
  EXPECT_EQ(ProbeTags[S("album")].toString(), S("Albüm"));
  EXPECT_EQ(ProbeTags[S("track")].toString(), S("3"));
  // With "-v error", an empty stderr from a full decode means ffmpeg reported no problem with the
  // written file.
  EXPECT_EQ(RunTool(S("ffmpeg"), {S("-v"), S("error"), S("-i"), Out, S("-f"), S("null"), S("-")}).Err, QByteArray());
  // mediainfo and exiftool are optional, and their checks run only when the tool is installed.
  if (HaveTool(S("mediainfo"))) {
    const QString Info =
        QString::fromUtf8(RunTool(S("mediainfo"), {S("--Output=General;%Title%|%Performer%|%Album%"), Out}).Out);
    EXPECT_EQ(Info.trimmed(), S("Jöin ☃ 日本語|Ärtist|Albüm"));
  }
  if (HaveTool(S("exiftool"))) {
    // With "-Warning -Error", exiftool prints only those tags, so any output means it found a
    // warning or error.
    const TRun Exif = RunTool(S("exiftool"), {S("-a"), S("-G1"), S("-Warning"), S("-Error"), Out});
    EXPECT_EQ(Exif.Out.trimmed(), QByteArray());
  }

  // The joined WMA as a source: its title and artist name the CUE sheet's track.
  const QString Again = Dir.filePath(S("again.wav"));
  // The joined WMA is used as a source of a WAVE join with a CUE sheet. The sheet is then read
  // from "again.cue", beside the output.
  Cli({S("join"), S("-o"), Again, S("--format"), S("wave"), S("--cue"), Out, A}, &Status);
  // Only an exit code of 2 fails here; any other status is accepted.
  EXPECT_NE(Status, 2);
  // Carriage returns are removed so that the sheet compares the same whether it was written with
  // CRLF or LF line ends.
  const QString Cue = QString::fromUtf8(ReadFile(Dir.filePath(S("again.cue")))).remove(QLatin1Char('\r'));
  EXPECT_TRUE(Cue.contains(S("  TRACK 01 AUDIO\n    PERFORMER \"Ärtist\"\n    TITLE \"Jöin ☃ 日本語\"")))
      << Cue.toStdString();
}

TEST(WMACli, TagChangesTheNamedFieldsAndClearRemovesTheRest) {
  if (!HaveTools())
    GTEST_SKIP() << "ffmpeg, ffprobe or mutagen (python3-mutagen) missing";
  QTemporaryDir Dir;
  const QString F = Dir.filePath(S("t.wma"));
  // ffmpeg writes the title under its own lower-case name, "title", which the edit later must
  // keep.
  ASSERT_EQ(RunTool(S("ffmpeg"), {S("-v"), S("error"), S("-f"), S("lavfi"), S("-i"), S("sine=duration=2"), S("-c:a"),
                                  S("wmav2"), S("-metadata"), S("title=Before"), S("-metadata"), S("WM/Mood=Calm"), F})
                .Code,
            0);
  // A picture and a user text, which the mapping does not name but a field edit must keep.
  ASSERT_EQ(RunTool(Python, {S("-c"),
                             S("import sys, struct, mutagen.asf as a\n"
                               "f = a.ASF(sys.argv[1])\n"
                               "w = lambda s: s.encode('utf-16-le') + b'\\0\\0'\n"
                               "pic = b'\\xff\\xd8\\xff\\xe0' + b'p' * 3000\n"
                               "f['WM/Picture'] = [a.ASFByteArrayAttribute(struct.pack('<BI', 3, len(pic)) + "
                               "w('image/jpeg') + w('Cover') + pic)]\n"
                               "f['WM/Text'] = [a.ASFByteArrayAttribute(w('Note') + w('kept'))]\n"
                               "f.save()"),
                             F})
                .Code,
            0);
  const QStringList Before = MutagenDump(F);
  // The decoded samples from before any edit are compared after each edit, to show that tag writes
  // leave the audio unchanged.
  const QByteArray Pcm = RunTool(S("ffmpeg"), {S("-v"), S("error"), S("-i"), F, S("-f"), S("s16le"), S("-")}).Out;
  int Status = -1;
  Cli({S("tag"), F, S("--title"), S("Äfter"), S("--track"), S("4")}, &Status);
  ASSERT_EQ(Status, 0);
  const QStringList After = MutagenDump(F);
  // ffmpeg names it "title": names compare ignoring case, and the name stays.
  EXPECT_TRUE(After.contains(S("title ASFUnicodeAttribute 'Äfter'"), Qt::CaseInsensitive));
  EXPECT_TRUE(After.contains(S("WM/TrackNumber ASFUnicodeAttribute '4'")));
  // The file had no track number before the edit. Once the edited names are removed from both
  // dumps, every other attribute must remain in the same order with the same value.
  EXPECT_EQ(Without(After, {S("Title"), S("WM/TrackNumber")}), Without(Before, {S("Title")}));
  EXPECT_EQ(RunTool(S("ffmpeg"), {S("-v"), S("error"), S("-i"), F, S("-f"), S("s16le"), S("-")}).Out, Pcm);

  const QList<QJsonObject> Tags = Cli({S("tags"), F});
  ASSERT_EQ(Tags.size(), 1);
  QStringList Ids;
  // The listed attribute ids must include the picture and the user text, which no field names.
  for (const QJsonValue &V : Tags[0][S("tags")].toObject()[S("ASF")].toArray())
    Ids.append(V.toObject()[S("id")].toString());
  EXPECT_TRUE(Ids.contains(S("WM/Picture")) && Ids.contains(S("WM/Text"))) << Ids.join(S(", ")).toStdString();
  EXPECT_EQ(Tags[0][S("fields")].toObject()[S("mood")].toString(), S("Calm"));

  // With --clear, the existing attributes go and only the given artist is written.
  Cli({S("tag"), F, S("--clear"), S("--artist"), S("Only")}, &Status);
  ASSERT_EQ(Status, 0);
  const QStringList Cleared = MutagenDump(F);
  EXPECT_TRUE(Cleared.contains(S("Author ASFUnicodeAttribute 'Only'")));
  // Title is checked ignoring case because ffmpeg stored it as "title".
  for (const QString &L : Cleared)
    EXPECT_FALSE(L.startsWith(S("title "), Qt::CaseInsensitive) || L.startsWith(S("WM/Picture")) ||
                 L.startsWith(S("WM/Text")) || L.startsWith(S("WM/Mood")))
        << L.toStdString();
  EXPECT_EQ(RunTool(S("ffmpeg"), {S("-v"), S("error"), S("-i"), F, S("-f"), S("s16le"), S("-")}).Out, Pcm);
}
