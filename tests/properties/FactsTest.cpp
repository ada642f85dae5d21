/*
 * Tests TFilePropertiesFacts::Read, which gathers what the properties window shows about a file.
 * That covers file-system facts, stream facts, replay gain, which tags are present, the pictures
 * of one tag, and a problem code when the rest cannot be read. TPropertiesOptions chooses which
 * tag supplies pictures and where they are saved.
 */
#include "FilePropertiesFactsUnit.h"
#include "ListsUnit.h"
#include "PropertiesFixtures.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace PF = PropertiesFiles;
QString S(const char *AText) { return QString::fromUtf8(AText); }

class Facts : public ::testing::Test {
protected:
  QString Make(const QString &AName, const QByteArray &ABytes) {
    const QString Name = FDir.filePath(AName);
    EXPECT_TRUE(PF::Write(Name, ABytes));
    return Name;
  }
  QTemporaryDir FDir;
};

// One line per picture. arg(Description, MIMEType) fills %3 and %4 in one call.
QStringList Described(const std::vector<TPropertiesPicture> &APictures) {
  QStringList R;
  for (const TPropertiesPicture &P : APictures)
    R << QStringLiteral("%1 %2 %3 %4 %5").arg(P.Tag).arg(P.PictureType).arg(P.Description, P.MIMEType).arg(P.Size);
  return R;
}

// The pictures of exactly one tag: the option that makes MPEG files APEv2 files decides between
// the ID3v2 and the APEv2 pictures of an MP3 file.
TEST_F(Facts, PicturesOfOneTagByTheFixedOrder) {
  const QString Both = Make(S("both.mp3"), PF::MP3(PF::ID3v23Tag(PF::FakeJPEG(300), PF::FakeJPEG(120)),
                                                   PF::APETag(PF::FakeJPEG(200))));
  const QString ApeOnly = Make(S("ape.mp3"), PF::MP3(PF::ID3v23Tag({}), PF::APETag(PF::FakeJPEG(200))));
  const QString Wma = Make(S("a.wma"), PF::WMA(PF::FakeJPEG(500)));
  // A name ending in .ogg holding MP3 bytes with a picture. The empty list shows the .ogg name
  // alone rules pictures out.
  const QString Ogg = Make(S("a.ogg"), PF::MP3(PF::ID3v23Tag(PF::FakeJPEG(300))));
  const struct {
    QString File;
    bool UseAPE;
    QStringList Expected;
  } Cases[] = {
      {Both, false, {S("ID3v2 3 Front image/jpeg 300"), S("ID3v2 4 Back image/jpeg 120")}},
      {Both, true, {S("APEv2 3 APE front Image/jpg 200")}},
      {ApeOnly, false, {S("APEv2 3 APE front Image/jpg 200")}},
      {Wma, false, {S("WMA 3 WMA front image/jpeg 500")}},
      {Ogg, false, {}}, // an Ogg file holds no pictures, whatever its bytes
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.File.toStdString() + (C.UseAPE ? " with APEv2 for MPEG" : ""));
    // With the option set, the APEv2 picture replaces the ID3v2 ones. Without it, a file whose
    // ID3v2 tag has no pictures falls back to APEv2.
    TPropertiesOptions O;
    O.UseAPE2AndID3v1 = C.UseAPE;
    const TFilePropertiesFacts F = TFilePropertiesFacts::Read(C.File, O);
    EXPECT_EQ(Described(F.Pictures), C.Expected);
    EXPECT_EQ(F.HoldsPictures, !C.File.endsWith(S(".ogg")));
  }
}

TEST_F(Facts, PicturesAreSavedWithTheirOwnBytes) {
  // Different fill bytes make the pictures differ, so a swapped order would fail.
  const QByteArray Front = PF::FakeJPEG(300, 'f');
  const QByteArray Back = PF::FakeJPEG(120, 'b');
  const QString File = Make(S("both.mp3"), PF::MP3(PF::ID3v23Tag(Front, Back)));
  QTemporaryDir Out;
  TPropertiesOptions O;
  O.PictureFolder = Out.path();
  const TFilePropertiesFacts F = TFilePropertiesFacts::Read(File, O);
  ASSERT_EQ(F.Pictures.size(), 2u);
  EXPECT_EQ(PF::Read(F.Pictures[0].Filename), Front);
  EXPECT_EQ(PF::Read(F.Pictures[1].Filename), Back);
  for (const TPropertiesPicture &P : F.Pictures) {
    EXPECT_EQ(QFileInfo(P.Filename).absolutePath(), QDir(Out.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(P.Filename).fileName().startsWith(S("prop_"))) << P.Filename.toStdString();
  }
  // Without a folder nothing is written.
  EXPECT_TRUE(TFilePropertiesFacts::Read(File).Pictures[0].Filename.isEmpty());
}

TEST_F(Facts, StreamGainTagsAndAttributes) {
  // The leading dot makes the file hidden, and mode 0444 makes it read-only.
  const QString File = Make(S(".hidden.mp3"), PF::MP3(PF::ID3v23Tag({}), PF::APETag({}), PF::ID3v1Tag()));
  ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0444), 0);
  const TFilePropertiesFacts F = TFilePropertiesFacts::Read(File);
  EXPECT_TRUE(F.HasStream());
  EXPECT_EQ(F.Stream.Bitrate, 128u);
  EXPECT_EQ(F.Stream.SampleRate, 44100u);
  EXPECT_EQ(F.Stream.Version, S("MPEG 1 (Layer III)"));
  // ID3v2 user texts before APEv2 items.
  EXPECT_DOUBLE_EQ(F.TrackGain, -7.5);
  // The APEv2 value of -9.00 dB is present but unused. The album gain exists in ID3v2 alone.
  EXPECT_DOUBLE_EQ(F.AlbumGain, -6.25);
  EXPECT_TRUE(F.Tags.ID3v2 && F.Tags.APEv2 && F.Tags.ID3v1);
  EXPECT_FALSE(F.Tags.Lyrics3v2 || F.Tags.WMA);
  EXPECT_TRUE(F.File.Hidden);
  EXPECT_TRUE(F.File.ReadOnly);
  EXPECT_EQ(F.File.Size, QFileInfo(File).size());
  EXPECT_EQ(F.File.Folder, FDir.path() + QLatin1Char('/'));
  EXPECT_EQ(F.File.Name, S(".hidden.mp3"));
  EXPECT_EQ(F.File.Modified, QFileInfo(File).lastModified());
}

// Whatever keeps the rest away, the file system's facts are there and the reason is given.
TEST_F(Facts, FilesThatCannotBeRead) {
  const TFilePropertiesFacts Missing = TFilePropertiesFacts::Read(FDir.filePath(S("gone.mp3")));
  EXPECT_EQ(Missing.Problem, TPropertiesProblem::ppMissing);
  EXPECT_FALSE(Missing.File.Exists);
  EXPECT_EQ(Missing.File.Name, S("gone.mp3"));

  const QString Fifo = FDir.filePath(S("pipe.mp3"));
  // A FIFO exists and has file-system facts, but it cannot be read as audio.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0644), 0);
  const TFilePropertiesFacts Pipe = TFilePropertiesFacts::Read(Fifo);
  EXPECT_EQ(Pipe.Problem, TPropertiesProblem::ppCannotRead);
  EXPECT_FALSE(Pipe.ProblemDetail.isEmpty());
  EXPECT_TRUE(Pipe.File.Exists);
  EXPECT_TRUE(Pipe.File.Modified.isValid());

  // 700 bytes of text hold no audio, but their size is still reported.
  const TFilePropertiesFacts Text = TFilePropertiesFacts::Read(Make(S("notes.mp3"), QByteArray(700, 'x')));
  EXPECT_EQ(Text.Problem, TPropertiesProblem::ppNoAudio);
  EXPECT_EQ(Text.File.Size, 700);
}

TEST(PictureTypeList, NamesByNumberAndNumbersByName) {
  // Types 0 to 20 give 21 entries, and 21 reads as "Other". Names match without regard to case,
  // and an unknown name maps to 0.
  const TPictureTypeList L;
  EXPECT_EQ(L.Count(), 21);
  EXPECT_EQ(L.GetFieldByID(3), S("Cover (front)"));
  EXPECT_EQ(L.GetFieldByID(20), S("Publisher/Studio logotype"));
  EXPECT_EQ(L.GetFieldByID(21), S("Other")); // outside the list, as picture frames show it
  EXPECT_EQ(L.GetIndex(S("cover (BACK)")), 4);
  EXPECT_EQ(L.GetIndex(S("no such type")), 0);
  EXPECT_EQ(TPictureTypeList::GetFields().split(QLatin1Char('\n')).size(), 21);
}

} // namespace
