#include "CWTranslationUnit.h"
#include "CorpusDir.h"
#include "FilePropertiesFactsUnit.h"
#include "PropertiesFixtures.h"
#include "QtPrinters.h"
#include "TagExaminerUnit.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

namespace PF = PropertiesFiles;
QString S(const char *AText) { return QString::fromUtf8(AText); }

QList<QJsonObject> RunCli(const QStringList &AArgs, int *AStatus = nullptr) {
  QProcess P;
  P.start(QStringLiteral(SW_CLI), AArgs);
  QList<QJsonObject> Lines;
  if (!P.waitForFinished(300000))
    return Lines;
  if (AStatus)
    *AStatus = P.exitCode();
  for (const QByteArray &Line : P.readAllStandardOutput().split('\n'))
    if (!Line.isEmpty())
      Lines.append(QJsonDocument::fromJson(Line).object());
  return Lines;
}

// "props" keeps its keys and adds what the properties window shows: times, attributes, replay
// gain and pictures; a file it cannot read still gets its times.
TEST(CliProps, TimesGainAndPictures) {
  QTemporaryDir Dir;
  const QString File = Dir.filePath(S("tagged.mp3"));
  ASSERT_TRUE(PF::Write(File, PF::MP3(PF::ID3v23Tag(PF::FakeJPEG(300), PF::FakeJPEG(120)))));
  const QString Damaged = Dir.filePath(S("damaged.mp3"));
  ASSERT_TRUE(PF::Write(Damaged, QByteArray(500, 'x')));
  int Status = -1;
  const QList<QJsonObject> R = RunCli({S("props"), File, Damaged}, &Status);
  ASSERT_EQ(R.size(), 2);
  EXPECT_EQ(Status, 1);
  const QJsonObject &P = R[0];
  for (const char *Key : {"FileType", "Version", "ProfileName", "Bitrate", "Duration", "SampleRate", "Channels",
                          "BitsPerSample", "FileSize", "IsVBR", "AudioStartPosition", "AudioEndPosition", "ContainedTags"})
    EXPECT_TRUE(P.contains(QLatin1String(Key))) << Key;
  EXPECT_DOUBLE_EQ(P[S("ReplayTrackGain")].toDouble(), -7.5);
  EXPECT_DOUBLE_EQ(P[S("ReplayAlbumGain")].toDouble(), -6.25);
  const TFileFacts Facts = TFileFacts::Of(File);
  EXPECT_EQ(P[S("Modified")].toString(), TFilePropertiesFacts::ISOTimeText(Facts.Modified));
  EXPECT_FALSE(P[S("ReadOnly")].toBool());
  EXPECT_FALSE(P[S("Hidden")].toBool());
  const QJsonArray Pics = P[S("Pictures")].toArray();
  ASSERT_EQ(Pics.size(), 2);
  EXPECT_EQ(Pics[0].toObject(), (QJsonObject{{S("tag"), S("ID3v2")},
                                             {S("pictureType"), 3},
                                             {S("pictureTypeName"), S("Cover (front)")},
                                             {S("mime"), S("image/jpeg")},
                                             {S("size"), 300},
                                             {S("description"), S("Front")}}));
  EXPECT_EQ(Pics[1].toObject()[S("description")].toString(), S("Back"));

  EXPECT_TRUE(R[1].contains(S("error")));
  EXPECT_EQ(R[1][S("Modified")].toString(), TFilePropertiesFacts::ISOTimeText(TFileFacts::Of(Damaged).Modified));
}

// The raw identifier an examiner row stands for: what it shows without the description, owner or
// e-mail it adds.
QString RawId(const QString &AIdentifier) {
  for (const char *Suffix : {" (Description: ", " (id: ", " (email: "})
    if (const qsizetype At = AIdentifier.lastIndexOf(QLatin1String(Suffix)); At > 0)
      return AIdentifier.left(At);
  return AIdentifier;
}

// A frame of `tags` that holds something: a text, or a size, counter, rating or number above 0
// (an ID3v1 year that is no number reads as -1), or a flag. Every number of an ASF attribute is
// one, 0 included (a QWORD may even show as a negative 32-bit number).
bool HoldsSomething(const QJsonObject &AFrame, bool AASF = false) {
  for (auto It = AFrame.begin(); It != AFrame.end(); ++It) {
    if (It->isBool() || (AASF && It.key() == QLatin1String("value")))
      return true;
    if (It.key() == QLatin1String("id") || It.key() == QLatin1String("language") ||
        It.key() == QLatin1String("description") || It.key() == QLatin1String("owner") ||
        It.key() == QLatin1String("email") || It.key() == QLatin1String("mime") || It.key() == QLatin1String("pictureType"))
      continue;
    if ((It->isString() && !It->toString().isEmpty()) || (It->isDouble() && It->toDouble() > 0))
      return true;
  }
  return false;
}

// How many examiner rows a `tags` item gives: one per picture of an M4A cover item; none for the
// M4A items the examiner leaves out (free-form items and items kept as bytes).
int RowsOf(const QString &ATag, const QJsonObject &AFrame) {
  if (ATag == QLatin1String("M4A")) {
    if (AFrame.contains(QStringLiteral("pictures")))
      return int(AFrame[QStringLiteral("pictures")].toArray().size());
    if (AFrame.contains(QStringLiteral("namespace")) || (AFrame.size() == 2 && AFrame.contains(QStringLiteral("size"))))
      return 0;
  }
  return HoldsSomething(AFrame, ATag == QLatin1String("ASF")) ? 1 : 0;
}

// Every item the examiner lists is one `splicewell-cli tags` lists for the same tag, and the other
// way round for every item that holds something; plain texts read the same. The examiner shows the
// frames by their stored names, so a year stored as TYER shows so where `tags` names it TDRC, and
// it shows ASF attributes of binary data that the ASF tag object does not keep.
TEST(ExaminerAgainstCli, CorpusFilesListTheSameItems) {
  SW_SKIP_WITHOUT_CORPUS();
  QStringList Files;
  for (QDirIterator It(CorpusDir(), QDir::Files, QDirIterator::Subdirectories); It.hasNext();) {
    const QString F = It.next();
    if (!F.endsWith(S(".md")) && !F.endsWith(S(".jsonl")))
      Files << F;
  }
  Files.sort();
  ASSERT_FALSE(Files.isEmpty());
  const QList<QJsonObject> Listed = RunCli(QStringList{S("tags")} + Files);
  ASSERT_EQ(Listed.size(), Files.size());

  TCWTranslationEngine Texts;
  Texts.LoadTranslation(QCoreApplication::applicationDirPath() + S("/Languages/native.xml"), {});
  const TTagExaminer Examiner(Texts);
  int Compared = 0;
  for (int F = 0; F < Files.size(); ++F) {
    SCOPED_TRACE(Files[F].toStdString());
    const QJsonObject Tags = Listed[F][S("tags")].toObject();
    for (const TExaminerGroup &G : Examiner.Examine(Files[F])) {
      // The tag objects' own names for the kinds.
      const QString Name = G.Tag == QLatin1String("VorbisComments") ? S("VorbisComment")
                           : G.Tag == QLatin1String("WMA")          ? S("ASF")
                                                                    : G.Tag;
      if (G.Tag == QLatin1String("File") || !Tags.contains(Name))
        continue;
      SCOPED_TRACE(G.Tag.toStdString());
      std::map<QString, int> FromCli, FromExaminer;
      std::multimap<QString, QString> CliTexts;
      for (const QJsonValue &V : Tags[Name].toArray()) {
        const QJsonObject Frame = V.toObject();
        QString Id = Frame[S("id")].toString();
        if (const int Rows = RowsOf(Name, Frame))
          FromCli[Id] += Rows;
        else
          continue;
        if (Frame.size() == 2 && Frame.contains(S("text")))
          CliTexts.emplace(Id, Frame[S("text")].toString());
      }
      for (const TExaminerItem &I : G.Items) {
        if (G.Tag == QLatin1String("WMA") && I.Content == Texts.MiscString(70))
          continue;
        QString Id = RawId(I.FrameIdentifier);
        // The 2.3 names the reader replaces with those of 2.4.
        if (G.Tag == QLatin1String("ID3v2"))
          Id = Id == S("TYER") ? S("TDRC") : Id == S("TORY") ? S("TDOR") : Id == S("IPLS") ? S("TIPL") : Id;
        ++FromExaminer[Id];
        if (I.Kind == TExaminerKind::ekText && I.Extended.isEmpty() && Id == I.FrameIdentifier) {
          bool Same = false;
          for (auto [It, End] = CliTexts.equal_range(Id); It != End; ++It)
            Same |= It->second == I.Content;
          EXPECT_TRUE(Same) << Id.toStdString() << " = " << I.Content.toStdString();
        }
      }
      EXPECT_EQ(FromExaminer, FromCli);
      ++Compared;
    }
  }
  EXPECT_GT(Compared, 30);
}

} // namespace
