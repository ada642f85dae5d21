#include "PMKAudioFileFLACFileUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKOggFileUnit.h"
#include "QtPrinters.h"
#include "VorbisFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VorbisFiles;

// The FLAC and Ogg Vorbis tag writers of the audio file object: resolved fields over the comments
// the file keeps, checked with the readers nobody here wrote.
namespace {

class VorbisWriters : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *Tool : {"flac", "metaflac", "oggenc", "vorbiscomment", "ogginfo"})
      if (!Have(QLatin1String(Tool)))
        GTEST_SKIP() << Tool << " is not installed (scripts/install-deps.sh installs it)";
  }

  // A real stream with the comments given as KEY=value.
  QString Make(const QString &AName, const QStringList &AComments) {
    const QString Path = FDir.filePath(AName);
    const bool FLAC = AName.endsWith(QLatin1String(".flac"));
    EXPECT_TRUE(Encode(FLAC ? QStringLiteral("flac") : QStringLiteral("oggenc"), Path));
    QStringList Args;
    for (const QString &C : AComments)
      Args << (FLAC ? QStringLiteral("--set-tag=") + C : QStringLiteral("-t")) << (FLAC ? QString() : C);
    Args.removeAll(QString());
    if (!FLAC)
      Args.prepend(QStringLiteral("-w"));
    QString Out;
    EXPECT_TRUE(RunTool(FLAC ? QStringLiteral("metaflac") : QStringLiteral("vorbiscomment"), Args << Path, &Out))
        << Out.toStdString();
    return Path;
  }

  // An ID3v2 cache filled by the audio file object's setters.
  QString Cache(const std::function<void(TPMKAudioFile &)> &AFill) {
    TPMKAudioFile F;
    AFill(F);
    const QString Path = FDir.filePath(QStringLiteral("tags%1.ID32").arg(++FCaches));
    F.SaveID3v2CacheAsFile(Path, true);
    return Path;
  }

  static void WriteTags(const QString &AFile, const QString &ACache, bool ACopyOriginalFields,
                        bool AOverrideReadOnly = false) {
    TPMKAudioFile W;
    W.SetOverrideReadOnly(AOverrideReadOnly);
    if (AFile.endsWith(QLatin1String(".flac")))
      W.WriteVorbisTagToFLACFileFromID3v2Tag(AFile, ACache, ACopyOriginalFields);
    else
      W.WriteVorbisTagToOGGFileFromID3v2Tag(AFile, ACache, ACopyOriginalFields);
  }

  // The comments as the third-party tools list them.
  static QSet<QString> Comments(const QString &AFile) {
    QString Out;
    const bool FLAC = AFile.endsWith(QLatin1String(".flac"));
    EXPECT_TRUE(RunTool(FLAC ? QStringLiteral("metaflac") : QStringLiteral("vorbiscomment"),
                        FLAC ? QStringList{QStringLiteral("--export-tags-to=-"), AFile}
                             : QStringList{QStringLiteral("-l"), AFile},
                        &Out))
        << Out.toStdString();
    const QStringList Lines = Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(Lines.begin(), Lines.end());
  }

  // The stream is still whole: flac decodes it with its MD5 intact, ogginfo finds nothing wrong.
  static void ExpectValid(const QString &AFile) {
    QString Out;
    if (AFile.endsWith(QLatin1String(".flac"))) {
      EXPECT_TRUE(RunTool(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), AFile}, &Out))
          << Out.toStdString();
      return;
    }
    EXPECT_TRUE(RunTool(QStringLiteral("ogginfo"), {AFile}, &Out)) << Out.toStdString();
    EXPECT_FALSE(Out.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive)) << Out.toStdString();
  }

  // The bytes after the metadata: FLAC frames, or the Ogg pages after the header packets.
  static QByteArray Audio(const QString &AFile, qint64 ASkip = 0) {
    QByteArray B = Read(AFile).mid(ASkip);
    QBuffer Buf(&B);
    Buf.open(QIODevice::ReadOnly);
    if (AFile.endsWith(QLatin1String(".flac"))) {
      TFLACLayout L;
      return L.Read(Buf, 0, B.size()) ? B.mid(L.AudioStart) : QByteArray("<no layout>");
    }
    TOggHeaderPackets H;
    return H.Read(Buf, 0, 3) ? B.mid(H.End) : QByteArray("<no headers>");
  }

  QTemporaryDir FDir;
  int FCaches = 0;
};

const QString NewTitle = QStringLiteral("Néw ♫ 日本語");

} // namespace

// The join passes false: only what the key table does not regenerate stays (unknown comments,
// replay gain); with true every comment of the file stays unless a field replaces it.
TEST_F(VorbisWriters, FieldsReplaceTheProgramsCommentsAndTheRestStays) {
  const QStringList Original = {QStringLiteral("TITLE=Old"), QStringLiteral("ALBUM=Kept album"),
                                QStringLiteral("FOO=bar"), QStringLiteral("REPLAYGAIN_TRACK_GAIN=-2.00 dB"),
                                QStringLiteral("TRACKTOTAL=12")};
  const QSet<QString> Always = {QStringLiteral("TITLE=") + NewTitle, QStringLiteral("FOO=bar"),
                                QStringLiteral("REPLAYGAIN_TRACK_GAIN=-2.00 dB")};
  struct TCase {
    const char *File;
    bool Copy;
    QSet<QString> AlsoExpected;
  } Cases[] = {
      {"drop.flac", false, {QStringLiteral("TRACKNUMBER=3")}},
      {"drop.ogg", false, {QStringLiteral("TRACKNUMBER=3")}},
      {"keep.flac",
       true,
       {QStringLiteral("TRACKNUMBER=3/12"), QStringLiteral("TRACKTOTAL=12"), QStringLiteral("ALBUM=Kept album")}},
      {"keep.ogg",
       true,
       {QStringLiteral("TRACKNUMBER=3/12"), QStringLiteral("TRACKTOTAL=12"), QStringLiteral("ALBUM=Kept album")}},
  };
  const QString Tags = Cache([](TPMKAudioFile &F) {
    F.SetTitle(NewTitle);
    F.SetCurrentTrack(3);
  });
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.File);
    const QString File = Make(QLatin1String(C.File), Original);
    const QByteArray Before = Audio(File);
    const QDateTime Time = QFileInfo(File).lastModified();
    WriteTags(File, Tags, C.Copy);
    EXPECT_EQ(Comments(File), Always + C.AlsoExpected);
    EXPECT_EQ(Audio(File), Before);
    EXPECT_EQ(QFileInfo(File).lastModified(), Time);
    ExpectValid(File);
    // The program reads back what it wrote, through the field access.
    TPMKAudioFile Back;
    ASSERT_TRUE(Back.LoadFromFile(File));
    EXPECT_EQ(Back.Title(), NewTitle);
    EXPECT_EQ(Back.CurrentTrack(), 3);
    EXPECT_TRUE(Back.GetTags().VorbisComments);
  }
}

TEST_F(VorbisWriters, FLACPicturesAndTheTagsAroundTheStream) {
  const QString Cover5k = FDir.filePath(QStringLiteral("cover.jpg"));
  ASSERT_TRUE(Write(Cover5k, Cover(5000)));
  const QString File = Make(QStringLiteral("pic.flac"), {QStringLiteral("TITLE=Old")});
  ASSERT_TRUE(
      RunTool(QStringLiteral("metaflac"), {QStringLiteral("--import-picture-from=3||Front||") + Cover5k, File}));
  const QByteArray Stream = Read(File);
  const QByteArray ID3v2 = QByteArray("ID3\x03\0\0\0\0\x01\0", 10) + QByteArray(128, '\0');
  const QByteArray ID3v1 = QByteArray("TAG") + QByteArray(125, ' ');
  ASSERT_TRUE(Write(File, ID3v2 + Stream + ID3v1));
  const QByteArray Frames = Audio(File, ID3v2.size());

  // No picture among the fields: the file's own stays; the ID3v2 tag in front goes, the ID3v1
  // tag at the end stays.
  WriteTags(File, Cache([](TPMKAudioFile &F) { F.SetTitle(NewTitle); }), false);
  QByteArray After = Read(File);
  EXPECT_TRUE(After.startsWith("fLaC"));
  EXPECT_TRUE(After.endsWith(ID3v1));
  EXPECT_EQ(Audio(File), Frames);
  QString List;
  ASSERT_TRUE(RunTool(QStringLiteral("metaflac"), {QStringLiteral("--list"), File}, &List));
  EXPECT_TRUE(List.contains(QStringLiteral("data length: 5000"))) << List.toStdString();

  // The fields' pictures replace the file's: a 200 KB cover with a Unicode description.
  const QString Tags = Cache([](TPMKAudioFile &F) {
    F.SetArtist(QStringLiteral("Дмитрий"));
    auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
    P->SetMIMEType("image/jpeg");
    P->SetPictureType(3);
    P->SetDescription(QStringLiteral("Vorderseite ♫"));
    P->SetData(Cover(200 * 1024));
    F.ID3v2Tag()->AddTagItem(std::move(P));
  });
  WriteTags(File, Tags, false);
  ASSERT_TRUE(RunTool(QStringLiteral("metaflac"), {QStringLiteral("--list"), File}, &List));
  EXPECT_EQ(List.count(QStringLiteral("(PICTURE)")), 1);
  EXPECT_TRUE(List.contains(QStringLiteral("data length: 204800")));
  EXPECT_TRUE(List.contains(QStringLiteral("description: Vorderseite ♫")));
  EXPECT_TRUE(List.contains(QStringLiteral("ARTIST=Дмитрий")));
  EXPECT_EQ(Audio(File), Frames);
  // Cut the ID3v1 tag for the decoder, which takes it for a damaged frame.
  const QString Plain = FDir.filePath(QStringLiteral("plain.flac"));
  ASSERT_TRUE(Write(Plain, Read(File).chopped(128)));
  ExpectValid(Plain);
  const QJsonObject M = QJsonDocument::fromJson(MutagenDump(Plain).toUtf8()).object();
  EXPECT_EQ(M[QStringLiteral("artist")].toArray().first().toString(), QStringLiteral("Дмитрий"));
  EXPECT_EQ(M[QStringLiteral("pictures")].toInt(), 1);
  TPMKAudioFile Back;
  ASSERT_TRUE(Back.LoadFromFile(File));
  EXPECT_TRUE(Back.HasPictures());
}

// A picture comment of 270 KB spans many pages; the writer keeps it (the key table does not
// know it) and lays the header packets out again.
TEST_F(VorbisWriters, OggCommentPacketPastOnePage) {
  const QString File = Make(QStringLiteral("big.ogg"), {QStringLiteral("TITLE=Old")});
  const QString Script = QStringLiteral(
      "import sys, base64, mutagen.oggvorbis as o\n"
      "from mutagen.flac import Picture\n"
      "p = Picture(); p.type = 3; p.mime = 'image/jpeg'; p.data = open(sys.argv[2], 'rb').read()\n"
      "f = o.OggVorbis(sys.argv[1]); f['metadata_block_picture'] = [base64.b64encode(p.write()).decode()]; f.save()\n");
  const QString CoverFile = FDir.filePath(QStringLiteral("cover.jpg"));
  ASSERT_TRUE(Write(CoverFile, Cover(200 * 1024)));
  QString Out;
  ASSERT_TRUE(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), Script, File, CoverFile}, &Out))
      << Out.toStdString();
  const QJsonObject Before = QJsonDocument::fromJson(MutagenDump(File).toUtf8()).object();
  ASSERT_FALSE(Before[QStringLiteral("metadata_block_picture")].toArray().isEmpty()) << MutagenDump(File).toStdString();

  WriteTags(File, Cache([](TPMKAudioFile &F) { F.SetTitle(NewTitle); }), false);
  ExpectValid(File);
  const QJsonObject After = QJsonDocument::fromJson(MutagenDump(File).toUtf8()).object();
  EXPECT_EQ(After[QStringLiteral("title")].toArray().first().toString(), NewTitle);
  EXPECT_EQ(After[QStringLiteral("metadata_block_picture")], Before[QStringLiteral("metadata_block_picture")]);
  EXPECT_EQ(After[QStringLiteral("length")], Before[QStringLiteral("length")]);
}

// Clearing removes the comments the program writes; FLAC keeps replay gain, unknown comments and
// pictures, Ogg Vorbis keeps nothing unless replay gain is to be kept.
TEST_F(VorbisWriters, ClearingTheOwnTag) {
  const QStringList Original = {QStringLiteral("TITLE=Old"), QStringLiteral("FOO=bar"),
                                QStringLiteral("REPLAYGAIN_TRACK_GAIN=-2.00 dB")};
  struct TCase {
    const char *File;
    bool Preserve;
    QSet<QString> Left;
  } Cases[] = {
      {"a.flac", false, {QStringLiteral("FOO=bar"), QStringLiteral("REPLAYGAIN_TRACK_GAIN=-2.00 dB")}},
      {"a.ogg", false, {}},
      {"b.ogg", true, {QStringLiteral("REPLAYGAIN_TRACK_GAIN=-2.00 dB")}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.File);
    const QString File = Make(QLatin1String(C.File), Original);
    const QByteArray Before = Audio(File);
    TPMKAudioFile F;
    F.ClearTags(File, TContainedTags{.VorbisComments = true}, C.Preserve);
    EXPECT_EQ(Comments(File), C.Left);
    EXPECT_EQ(Audio(File), Before);
    ExpectValid(File);
  }
}

TEST_F(VorbisWriters, FailedWritesLeaveTheFile) {
  const QString Tags = Cache([](TPMKAudioFile &F) { F.SetTitle(QString(300000, QLatin1Char('t'))); });
  for (const char *Name : {"f.flac", "f.ogg"}) {
    SCOPED_TRACE(Name);
    const QString File = Make(QLatin1String(Name), {QStringLiteral("TITLE=Old")});
    const QByteArray Original = Read(File);
    // Not the stream its name says.
    const QString Text = FDir.filePath(QStringLiteral("text-") + QLatin1String(Name));
    ASSERT_TRUE(Write(Text, "not audio"));
    EXPECT_THROW(WriteTags(Text, Tags, false), EPMKAudioFile);
    EXPECT_EQ(Read(Text), QByteArray("not audio"));
    // A file size limit fails the write as a full volume would.
    const pid_t Child = ::fork();
    if (Child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit Limit { 65536, 65536 };
      ::setrlimit(RLIMIT_FSIZE, &Limit);
      try {
        WriteTags(File, Tags, false);
      } catch (const EPMKAudioFile &) {
        ::_exit(0);
      }
      ::_exit(1);
    }
    int Status = -1;
    ::waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(Read(File), Original);
    // A write-protected file, where permissions bind this user.
    if (::geteuid() != 0) {
      QFile::setPermissions(File, QFile::ReadOwner);
      EXPECT_THROW(WriteTags(File, Tags, false), EPMKAudioFile);
      EXPECT_EQ(Read(File), Original);
      WriteTags(File, Tags, false, true);
      EXPECT_EQ(QFileInfo(File).permissions() & QFile::WriteOwner, 0);
    }
  }
  EXPECT_EQ(QDir(FDir.path()).entryList({QStringLiteral("*~*"), QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden),
            QStringList());
}
