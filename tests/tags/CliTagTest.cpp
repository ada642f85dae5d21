/*
 * Runs the command-line program as a separate process and checks what its "tag" command does to a
 * copy of a corpus MP3. RunCli collects the exit status, standard error and the first output line
 * parsed as JSON, and FieldsOf reads a file back through the "tags" command. AudioOf gives the
 * audio bytes, which must not change. Each test starts from a fresh copy made by the fixture, so
 * no test sees another's edits.
 */
#include "QtPrinters.h"
#include "CorpusDir.h"
#include "TagFileFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace TagFiles;

namespace {

// Status stays -1 when the process does not finish within the 60 second wait.
struct TRun {
  int Status = -1;
  QJsonObject Line;
  QString Errors;
};

TRun RunCli(const QStringList &AArgs) {
  QProcess P;
  P.start(QStringLiteral(SW_CLI), AArgs);
  TRun R;
  // A run that times out returns with Status -1 and an empty Line and Errors.
  if (!P.waitForFinished(60000))
    return R;
  R.Status = P.exitCode();
  // Only the first output line is parsed; text that is not a JSON object there leaves Line an
  // empty object.
  R.Line = QJsonDocument::fromJson(P.readAllStandardOutput().split('\n').value(0)).object();
  R.Errors = QString::fromUtf8(P.readAllStandardError());
  return R;
}

QJsonObject FieldsOf(const QString &AFile) {
  // An empty object when the run fails or prints no "fields" key, so every field then reads as
  // missing.
  return RunCli({QStringLiteral("tags"), AFile}).Line.value(QStringLiteral("fields")).toObject();
}

QByteArray AudioOf(const QString &AFile) {
  TPMKAudioFile F;
  F.LoadFromFile(AFile);
  // The bytes from the audio start up to its end position, skipping tags at both ends.
  return Read(AFile).mid(F.AudioStartPosition(), F.AudioEndPosition() - F.AudioStartPosition());
}

class CliTag : public ::testing::Test {
protected:
  // The corpus file is copied so that it is never written; the test is skipped when there is no
  // corpus.
  void SetUp() override {
    const QString Source = CorpusDir() + QStringLiteral("/mutagen/silence-44-s.mp3");
    if (!QFile::exists(Source))
      GTEST_SKIP() << "no corpus";
    FFile = FDir.filePath(QStringLiteral("song.mp3"));
    ASSERT_TRUE(QFile::copy(Source, FFile));
    // The copy may keep the source's read-only mode, and "tag" needs to write the file.
    QFile::setPermissions(FFile, QFile::permissions(FFile) | QFile::WriteOwner);
  }
  QTemporaryDir FDir;
  QString FFile;
};

} // namespace

TEST_F(CliTag, WritesFieldsAndKeepsTheRest) {
  // Taken before the edit, so that the final check proves the rewrite left the audio alone.
  const QByteArray Audio = AudioOf(FFile);
  const QJsonObject Before = FieldsOf(FFile);
  EXPECT_EQ(Before.value(QStringLiteral("artist")).toString(), QStringLiteral("piman"));
  const TRun R = RunCli({QStringLiteral("tag"), FFile, QStringLiteral("--title"), QStringLiteral("Ünïcode title"),
                         QStringLiteral("--year"), QStringLiteral("2001"), QStringLiteral("--track"), QStringLiteral("3"),
                         QStringLiteral("--genre"), QStringLiteral("Jazz"), QStringLiteral("--comment"), QStringLiteral("c")});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  const QJsonObject After = FieldsOf(FFile);
  EXPECT_EQ(After.value(QStringLiteral("title")).toString(), QStringLiteral("Ünïcode title"));
  EXPECT_EQ(After.value(QStringLiteral("year")).toInt(), 2001);
  EXPECT_EQ(After.value(QStringLiteral("currentTrack")).toInt(), 3);
  EXPECT_EQ(After.value(QStringLiteral("totalTrack")).toInt(), 10); // the other part of TRCK stays
  EXPECT_EQ(After.value(QStringLiteral("genre")).toString(), QStringLiteral("Jazz"));
  EXPECT_EQ(After.value(QStringLiteral("comment")).toString(), QStringLiteral("c"));
  EXPECT_EQ(After.value(QStringLiteral("artist")).toString(), QStringLiteral("piman"));
  EXPECT_EQ(After.value(QStringLiteral("album")).toString(), Before.value(QStringLiteral("album")).toString());
  EXPECT_EQ(AudioOf(FFile), Audio);
}

TEST_F(CliTag, ClearStartsFromNothing) {
  // Clear drops every field first, so artist "Only" is then the one field left.
  const TRun R = RunCli({QStringLiteral("tag"), FFile, QStringLiteral("--clear"), QStringLiteral("--artist"), QStringLiteral("Only")});
  ASSERT_EQ(R.Status, 0) << R.Errors.toStdString();
  const QJsonObject After = FieldsOf(FFile);
  EXPECT_EQ(After.value(QStringLiteral("artist")).toString(), QStringLiteral("Only"));
  EXPECT_FALSE(After.contains(QStringLiteral("title")));
  EXPECT_FALSE(After.contains(QStringLiteral("album")));
  EXPECT_FALSE(After.contains(QStringLiteral("currentTrack")));
}

TEST_F(CliTag, Errors) {
  struct Case {
    const char *Name;
    QStringList Args;
    int Status;
  };
  const QString Flac = FDir.filePath(QStringLiteral("x.flac"));
  Write(Flac, QByteArray("fLaC") + QByteArray(100, '\0'));
  const QString NotMpeg = FDir.filePath(QStringLiteral("text.mp3"));
  Write(NotMpeg, QByteArray(5000, 'x'));
  // Usage mistakes end with status 2 before any file is touched; a file that cannot be written
  // ends with status 1.
  const Case Cases[] = {
      {"no file", {QStringLiteral("tag")}, 2},
      {"value missing", {QStringLiteral("tag"), FFile, QStringLiteral("--title")}, 2},
      {"bad track", {QStringLiteral("tag"), FFile, QStringLiteral("--track"), QStringLiteral("x")}, 2},
      {"unknown option", {QStringLiteral("tag"), FFile, QStringLiteral("--nope"), QStringLiteral("1")}, 2},
      {"missing file", {QStringLiteral("tag"), FDir.filePath(QStringLiteral("none.mp3")), QStringLiteral("--title"), QStringLiteral("t")}, 1},
      {"other container", {QStringLiteral("tag"), Flac, QStringLiteral("--title"), QStringLiteral("t")}, 1},
      {"no MPEG stream", {QStringLiteral("tag"), NotMpeg, QStringLiteral("--title"), QStringLiteral("t")}, 1},
  };
  // Read before the loop, so that the check after it proves that no failing case changed the song.
  const QByteArray Original = Read(FFile);
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRun R = RunCli(C.Args);
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_FALSE(R.Errors.isEmpty());
  }
  EXPECT_EQ(Read(FFile), Original);
  EXPECT_EQ(Read(NotMpeg), QByteArray(5000, 'x'));
  // Other containers reach their writer, which refuses a damaged stream.
  const TRun Other = RunCli({QStringLiteral("tag"), Flac, QStringLiteral("--title"), QStringLiteral("t")});
  EXPECT_TRUE(Other.Errors.contains(QStringLiteral("does not contain a valid FLAC header")))
      << Other.Errors.toStdString();
  EXPECT_EQ(Read(Flac), QByteArray("fLaC") + QByteArray(100, '\0'));
}
