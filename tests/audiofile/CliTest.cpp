#include "CorpusDir.h"
#include "QtPrinters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct TRun {
  int Status = -1;
  QList<QJsonObject> Lines;
};

TRun RunCli(const QStringList &AArgs) {
  QProcess P;
  P.start(QStringLiteral(SW_CLI), AArgs);
  TRun R;
  if (!P.waitForFinished(60000))
    return R;
  R.Status = P.exitCode();
  for (const QByteArray &Line : P.readAllStandardOutput().split('\n'))
    if (!Line.isEmpty())
      R.Lines.append(QJsonDocument::fromJson(Line).object());
  return R;
}

QString WriteFile(const QTemporaryDir &ADir, const QString &AName, const QByteArray &AData) {
  QFile F(ADir.filePath(AName));
  if (F.open(QIODevice::WriteOnly))
    F.write(AData);
  return F.fileName();
}
} // namespace

TEST(CliProps, GoodAndBadFilesInOneRun) {
  SW_SKIP_WITHOUT_CORPUS();
  const QString Corpus = CorpusDir();
  QTemporaryDir Dir;
  const QString Good = Corpus + QStringLiteral("/mutagen/silence-44-s.mp3");
  const QString Damaged = WriteFile(Dir, QStringLiteral("damaged.mp3"), QByteArray("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + QByteArray(300, 'x'));
  const TRun R = RunCli({QStringLiteral("props"), Good, QStringLiteral("/nonexistent.mp3"), Damaged, Good});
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
  EXPECT_EQ(R.Lines[3], R.Lines[0]);
  EXPECT_EQ(RunCli({QStringLiteral("props"), Good}).Status, 0);
}

TEST(CliTags, FramesAndPictures) {
  SW_SKIP_WITHOUT_CORPUS();
  const QString WithPicture = CorpusDir() + QStringLiteral("/taglib/itunes10.mp3");
  const TRun R = RunCli({QStringLiteral("tags"), WithPicture});
  EXPECT_EQ(R.Status, 0);
  ASSERT_EQ(R.Lines.size(), 1);
  EXPECT_EQ(R.Lines[0][QStringLiteral("ID3v2Version")].toString(), QStringLiteral("2.0"));
  bool Title = false;
  bool Picture = false;
  for (const QJsonValue &V : R.Lines[0][QStringLiteral("tags")].toObject()[QStringLiteral("ID3v2")].toArray()) {
    const QJsonObject F = V.toObject();
    Title |= F[QStringLiteral("id")].toString() == QLatin1String("TIT2") &&
             F[QStringLiteral("text")].toString() == QLatin1String("iTunes10MP3");
    Picture |= F[QStringLiteral("id")].toString() == QLatin1String("APIC") && F[QStringLiteral("size")].toInt() > 64 &&
               !F[QStringLiteral("mime")].toString().isEmpty();
  }
  EXPECT_TRUE(Title);
  EXPECT_TRUE(Picture);
}

TEST(CliProps, ANameThatLiesSaysWhatTheContentIs) {
  QTemporaryDir Dir;
  const QString FLACAsMP3 = WriteFile(Dir, QStringLiteral("song.mp3"), QByteArray("fLaC") + QByteArray(200, '\0'));
  const QString Garbage = WriteFile(Dir, QStringLiteral("noise.mp3"), QByteArray(200, 'x'));
  const TRun R = RunCli({QStringLiteral("props"), FLACAsMP3, Garbage});
  EXPECT_EQ(R.Status, 1);
  ASSERT_EQ(R.Lines.size(), 2);
  EXPECT_EQ(R.Lines[0][QStringLiteral("error")].toString(),
            QStringLiteral("no valid audio stream of the format its name says; this .mp3 file's content is FLAC"));
  EXPECT_EQ(R.Lines[1][QStringLiteral("error")].toString(),
            QStringLiteral("no valid audio stream of the format its name says"));
}
