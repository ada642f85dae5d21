/*
 * Runs the command-line program at SW_CLI as a child process and checks what it prints: one JSON
 * object per line on standard output, one line per file argument in argument order, and exit
 * status 1 when any file in the run fails. The props, tags and tag commands are driven with corpus
 * files, with bytes written into a temporary directory, and with copies that are changed and then
 * read back. The Vorbis test lines the program's output up with reference JSONL files from TagLib
 * and mutagen, matching them file by file through a shared sorted order.
 */
#include "CorpusDir.h"
#include "QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {
// Outcome of one run; Status stays -1 when the process does not finish within the wait, so a hung
// program fails every status check instead of reading as success.
struct TRun {
  int Status = -1;
  QList<QJsonObject> Lines;
};

// Starts the program, waits up to 60 s, then splits standard output on newlines; each non-empty
// line becomes one object, and a line that is not a JSON object becomes an empty object rather
// than being dropped, so line counts still match argument counts.
TRun RunCli(const QStringList &AArgs) {
  QProcess P;
  P.start(QStringLiteral(SW_CLI), AArgs);
  TRun R;
  // On timeout Lines also stays empty, which the size assertions then catch.
  if (!P.waitForFinished(60000))
    return R;
  R.Status = P.exitCode();
  for (const QByteArray &Line : P.readAllStandardOutput().split('\n'))
    if (!Line.isEmpty())
      R.Lines.append(QJsonDocument::fromJson(Line).object());
  return R;
}

// Writes the bytes to a file named AName inside the temporary directory and returns its path; the
// path is returned even when opening failed, and the assertions on the program's output then show
// the failure.
QString WriteFile(const QTemporaryDir &ADir, const QString &AName, const QByteArray &AData) {
  QFile F(ADir.filePath(AName));
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
  return F.fileName();
}
} // namespace

// One run with a good file, a missing file, a damaged file and the good file again: errors for
// single files must not stop the run or change what later files print.
TEST(CliProps, GoodAndBadFilesInOneRun) {
  SW_SKIP_WITHOUT_CORPUS();
  const QString Corpus = CorpusDir();
  QTemporaryDir Dir;
  const QString Good = Corpus + QStringLiteral("/mutagen/silence-44-s.mp3");
  // Fixed ID3 header bytes followed by 300 filler bytes; the program is expected to report this
  // file with an error line.
  const QString Damaged = WriteFile(Dir, QStringLiteral("damaged.mp3"), QByteArray("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + QByteArray(300, 'x'));
  const TRun R = RunCli({QStringLiteral("props"), Good, QStringLiteral("/nonexistent.mp3"), Damaged, Good});
  // Any failed file makes the whole run exit with 1, while the other files still get their lines.
  EXPECT_EQ(R.Status, 1);
  ASSERT_EQ(R.Lines.size(), 4);
  const QJsonObject &P = R.Lines[0];
  EXPECT_EQ(P[QStringLiteral("FileType")].toString(), QStringLiteral("MPEG"));
  EXPECT_EQ(P[QStringLiteral("SampleRate")].toInt(), 44100);
  EXPECT_EQ(P[QStringLiteral("Bitrate")].toInt(), 32);
  EXPECT_EQ(P[QStringLiteral("Duration")].toInt(), 4);
  EXPECT_TRUE(P[QStringLiteral("ContainedTags")].toObject()[QStringLiteral("ID3v2")].toBool());
  EXPECT_GT(P[QStringLiteral("AudioStartPosition")].toInt(), 0);
  EXPECT_TRUE(R.Lines[1].contains(QStringLiteral("error")));
  EXPECT_TRUE(R.Lines[2].contains(QStringLiteral("error")));
  // The second read of the good file must print the same object as the first, so nothing from the
  // failures in between carries over.
  EXPECT_EQ(R.Lines[3], R.Lines[0]);
  // With only the good file the status is 0, which shows that the 1 above comes from the bad
  // files.
  EXPECT_EQ(RunCli({QStringLiteral("props"), Good}).Status, 0);
}

TEST(CliTags, FramesAndPictures) {
  SW_SKIP_WITHOUT_CORPUS();
  const QString WithPicture = CorpusDir() + QStringLiteral("/taglib/itunes10.mp3");
  const TRun R = RunCli({QStringLiteral("tags"), WithPicture});
  EXPECT_EQ(R.Status, 0);
  ASSERT_EQ(R.Lines.size(), 1);
  EXPECT_EQ(R.Lines[0][QStringLiteral("ID3v2Version")].toString(), QStringLiteral("2.0"));
  // Both flags are or-ed over every frame of the ID3v2 array, so each needs only one matching
  // frame anywhere in the list.
  bool Title = false;
  bool Picture = false;
  for (const QJsonValue &V : R.Lines[0][QStringLiteral("tags")].toObject()[QStringLiteral("ID3v2")].toArray()) {
    const QJsonObject F = V.toObject();
    Title |= F[QStringLiteral("id")].toString() == QLatin1String("TIT2") &&
             F[QStringLiteral("text")].toString() == QLatin1String("iTunes10MP3");
    // A picture counts only with a declared size above 64 bytes and a non-empty MIME type, so an
    // empty APIC entry does not pass.
    Picture |= F[QStringLiteral("id")].toString() == QLatin1String("APIC") && F[QStringLiteral("size")].toInt() > 64 &&
               !F[QStringLiteral("mime")].toString().isEmpty();
  }
  EXPECT_TRUE(Title);
  EXPECT_TRUE(Picture);
}

TEST(CliProps, ANameThatLiesSaysWhatTheContentIs) {
  QTemporaryDir Dir;
  // The FLAC magic followed by zeros, under an .mp3 name: the error text must name the content's
  // real format.
  const QString FLACAsMP3 = WriteFile(Dir, QStringLiteral("song.mp3"), QByteArray("fLaC") + QByteArray(200, '\0'));
  // Filler bytes with no recognisable format get the same message without the closing clause.
  const QString Garbage = WriteFile(Dir, QStringLiteral("noise.mp3"), QByteArray(200, 'x'));
  const TRun R = RunCli({QStringLiteral("props"), FLACAsMP3, Garbage});
  EXPECT_EQ(R.Status, 1);
  ASSERT_EQ(R.Lines.size(), 2);
  EXPECT_EQ(R.Lines[0][QStringLiteral("error")].toString(),
            QStringLiteral("no valid audio stream of the format its name says; this .mp3 file's content is FLAC"));
  EXPECT_EQ(R.Lines[1][QStringLiteral("error")].toString(),
            QStringLiteral("no valid audio stream of the format its name says"));
}

namespace {

// Turns a peer's field into one string: the string elements of an array joined with ';', a number
// as its integer text, anything else through toString.
QString PeerText(const QJsonValue &AValue) {
  if (AValue.isArray()) {
    QStringList Parts;
    for (const QJsonValue &V : AValue.toArray())
      Parts.append(V.toString());
    return Parts.join(QLatin1Char(';'));
  }
  return AValue.isDouble() ? QString::number(AValue.toInt()) : AValue.toString();
}

// Reads a peer's JSONL reference from the corpus and keeps only the FLAC, Ogg and .oga entries,
// keyed by the path in "file"; an unreadable file gives an empty map. std::map keeps the names
// sorted, and the test relies on that order to line output lines up with files.
std::map<QString, QJsonObject> VorbisReference(const QString &AName) {
  std::map<QString, QJsonObject> R;
  QFile F(CorpusDir() + QLatin1Char('/') + AName);
  if (!F.open(QIODevice::ReadOnly))
    return R;
  for (const QByteArray &Line : F.readAll().split('\n')) {
    const QJsonObject O = QJsonDocument::fromJson(Line).object();
    const QString Name = O[QStringLiteral("file")].toString();
    if (Name.endsWith(QLatin1String(".flac")) || Name.endsWith(QLatin1String(".ogg")) ||
        Name.endsWith(QLatin1String(".oga")))
      R[Name] = O;
  }
  return R;
}

} // namespace

// What props and tags print for the corpus's FLAC, Ogg and .oga files against what TagLib and
// mutagen read: the stream, and every field each peer takes from the Vorbis comments.
TEST(CliTags, VorbisCorpusAgreesWithThePeers) {
  SW_SKIP_WITHOUT_CORPUS();
  const std::map<QString, QJsonObject> TagLib = VorbisReference(QStringLiteral("reference-taglib.jsonl"));
  const std::map<QString, QJsonObject> Mutagen = VorbisReference(QStringLiteral("reference-mutagen.jsonl"));
  // Refused as neither peer's stream (or as one peer only, with good reason).
  const QSet<QString> Refused = {QStringLiteral("mutagen/106-short-picture-block-size.flac"),
                                 QStringLiteral("taglib/multiplex.ogg"), QStringLiteral("taglib/empty_flac.oga")};
  QStringList Args;
  for (const auto &[Name, Ref] : TagLib)
    Args.append(CorpusDir() + QLatin1Char('/') + Name);
  // All files go through one props run and one tags run; the size assertions below make sure each
  // file got exactly one line before the loop indexes by I.
  const TRun Props = RunCli(QStringList{QStringLiteral("props")} + Args);
  const TRun Tags = RunCli(QStringList{QStringLiteral("tags")} + Args);
  ASSERT_EQ(Props.Lines.size(), Args.size());
  ASSERT_EQ(Tags.Lines.size(), Args.size());
  int Checked = 0;
  int I = 0;
  for (const auto &[Name, Ref] : TagLib) {
    SCOPED_TRACE(Name.toStdString());
    const QJsonObject &P = Props.Lines[I];
    const QJsonObject &T = Tags.Lines[I++];
    // For a file that mutagen has no entry for, this gives an empty object, whose absent "format"
    // then counts as mutagen not reading the file.
    const QJsonObject Mut = Mutagen.count(Name) ? Mutagen.at(Name) : QJsonObject();
    const bool TagLibReads = !Ref[QStringLiteral("format")].isNull();
    const bool MutagenReads = !Mut[QStringLiteral("format")].isNull();
    // A file refused on purpose, or read by neither peer, must come out of props as an error line
    // and gets no further checks.
    if (Refused.contains(Name) || (!TagLibReads && !MutagenReads)) {
      EXPECT_TRUE(P.contains(QStringLiteral("error")));
      continue;
    }
    ASSERT_FALSE(P.contains(QStringLiteral("error"))) << P[QStringLiteral("error")].toString().toStdString();
    ++Checked;
    // Stream values come from TagLib when it reads the file, otherwise from mutagen.
    const QJsonObject &Stream = TagLibReads ? Ref : Mut;
    EXPECT_EQ(P[QStringLiteral("SampleRate")].toInt(), Stream[QStringLiteral("sample_rate")].toInt());
    EXPECT_EQ(P[QStringLiteral("Channels")].toInt(), Stream[QStringLiteral("channels")].toInt());
    // Whole seconds, cut or rounded.
    EXPECT_NEAR(P[QStringLiteral("Duration")].toInt(), Stream[QStringLiteral("duration")].toDouble(), 1.0);

    const QJsonObject Fields = T[QStringLiteral("fields")].toObject();
    const QJsonObject A = Ref[QStringLiteral("tags")].toObject()[QStringLiteral("xiph")].toObject();
    const QJsonObject B = Mut[QStringLiteral("tags")].toObject()[QStringLiteral("xiph")].toObject();
    // Each text field passes if it equals either peer's value after trimming; a field absent
    // everywhere gives empty strings on all sides and also passes.
    for (const char *Field : {"title", "artist", "album", "genre", "comment"}) {
      const QString Ours = Fields[QLatin1String(Field)].toString();
      const QString ByTagLib = PeerText(A[QLatin1String(Field)]).trimmed();
      const QString ByMutagen = PeerText(B[QLatin1String(Field)]).trimmed();
      EXPECT_TRUE(Ours == ByTagLib || Ours == ByMutagen)
          << Field << ": ours \"" << Ours.left(60).toStdString() << "\", TagLib \"" << ByTagLib.left(60).toStdString()
          << "\", mutagen \"" << ByMutagen.left(60).toStdString() << "\"";
    }
    // Numbers: TagLib gives 0 for none, mutagen the text ("01", "2004-05-01").
    const int Track = Fields[QStringLiteral("currentTrack")].toInt();
    // A file without a track gives 0 from our toInt and 0 from TagLib, so such files agree.
    EXPECT_TRUE(Track == A[QStringLiteral("track")].toInt() || Track == PeerText(B[QStringLiteral("track")]).toInt())
        << Track;
    const int Year = Fields[QStringLiteral("year")].toInt();
    EXPECT_TRUE(Year == A[QStringLiteral("year")].toInt() ||
                Year == PeerText(B[QStringLiteral("year")]).left(4).toInt())
        << Year;
    // The tag object lists what it holds: every comment, every picture block.
    const QJsonArray Items = T[QStringLiteral("tags")].toObject()[QStringLiteral("VorbisComment")].toArray();
    int Pictures = 0;
    for (const QJsonValue &V : Items)
      Pictures += V.toObject()[QStringLiteral("id")].toString() == QLatin1String("PICTURE");
    // Only FLAC files are compared with the peer's picture-block count.
    if (Name.endsWith(QLatin1String(".flac"))) {
      EXPECT_EQ(Pictures, Stream[QStringLiteral("detail")].toObject()[QStringLiteral("picture_blocks")].toInt());
    }
    // A non-empty title must also appear as at least one listed item, so the fields cannot come
    // from an empty tag object.
    if (!Fields[QStringLiteral("title")].toString().isEmpty()) {
      EXPECT_FALSE(Items.isEmpty());
    }
  }
  // At least 20 files must pass the full checks; with the references absent the maps are empty,
  // nothing gets checked, and the test fails here instead of passing silently.
  EXPECT_GE(Checked, 20);
}

// tag writes FLAC and Ogg Vorbis comments, and --clear removes the ones the program writes.
TEST(CliTag, FLACAndOggVorbis) {
  SW_SKIP_WITHOUT_CORPUS();
  QTemporaryDir Dir;
  for (const char *Source : {"taglib/silence-44-s.flac", "taglib/empty.ogg", "taglib/empty_vorbis.oga"}) {
    SCOPED_TRACE(Source);
    // Each source is copied into the temporary directory under its own file name, so the corpus
    // file itself is never written.
    const QString File = Dir.filePath(QFileInfo(QLatin1String(Source)).fileName());
    ASSERT_TRUE(QFile::copy(CorpusDir() + QLatin1Char('/') + QLatin1String(Source), File));
    // The copy is made readable and writable by its owner, so tag can rewrite it whatever the
    // permissions of the source.
    QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner);
    // Reads the fields object of the first tags line; value(0) gives an empty object when the
    // program printed nothing, so the comparisons fail rather than crash.
    auto Fields = [&File] {
      return RunCli({QStringLiteral("tags"), File}).Lines.value(0)[QStringLiteral("fields")].toObject();
    };
    const QJsonObject Before = Fields();
    // The title holds non-ASCII characters, which checks that text survives the write and the
    // read-back unchanged.
    ASSERT_EQ(RunCli({QStringLiteral("tag"), File, QStringLiteral("--title"), QStringLiteral("Tïtle ♫"),
                      QStringLiteral("--track"), QStringLiteral("7")})
                  .Status,
              0);
    QJsonObject After = Fields();
    EXPECT_EQ(After[QStringLiteral("title")].toString(), QStringLiteral("Tïtle ♫"));
    EXPECT_EQ(After[QStringLiteral("currentTrack")].toInt(), 7);
    // Everything else is as it was.
    for (const QString &Key : Before.keys())
      if (Key != QLatin1String("title") && Key != QLatin1String("currentTrack")) {
        EXPECT_EQ(After[Key], Before[Key]) << Key.toStdString();
      }

    // --clear together with --artist must drop the earlier title and track and any album, leaving
    // only the new artist among them.
    ASSERT_EQ(RunCli({QStringLiteral("tag"), File, QStringLiteral("--clear"), QStringLiteral("--artist"),
                      QStringLiteral("Only")})
                  .Status,
              0);
    After = Fields();
    EXPECT_EQ(After[QStringLiteral("artist")].toString(), QStringLiteral("Only"));
    EXPECT_FALSE(After.contains(QStringLiteral("title")));
    EXPECT_FALSE(After.contains(QStringLiteral("currentTrack")));
    EXPECT_FALSE(After.contains(QStringLiteral("album")));
  }
}
