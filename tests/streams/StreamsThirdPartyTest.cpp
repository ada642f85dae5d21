#include "ContainerTestSupport.h"
#include "PMKAudioFileUnit.h"
#include "PMKTrailingTagsUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

// Files made by the encoders the join runs, read here against ffprobe, then tagged here and
// checked with programs nobody here wrote; and tags those programs write, read here.
namespace {

using namespace ContainerTest;

struct TEncoded {
  QString Name;    // a file name ending the way the container is named
  QString Program; // the encoder
  QStringList Arguments;
};

QStringList Args(std::initializer_list<const char *> AItems) {
  QStringList L;
  for (const char *I : AItems)
    L.append(QString::fromUtf8(I));
  return L;
}

// The 2-second stereo source all encoders take.
QString Source(const QTemporaryDir &ADir) {
  const QString Wav = ADir.filePath(QStringLiteral("source.wav"));
  if (!QFileInfo::exists(Wav))
    RunProgram(QStringLiteral("ffmpeg"), Args({"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                              "sine=frequency=330:duration=2", "-ac", "2", "-ar", "44100", "-c:a",
                                              "pcm_s16le", "-bitexact"}) +
                                             QStringList{Wav});
  return Wav;
}

// Encodes the source into ANameFormat; empty when the encoder is not there or failed.
QString Encode(const QTemporaryDir &ADir, const QString &AName) {
  const QString In = Source(ADir);
  const QString Out = ADir.filePath(AName);
  QString Program;
  QStringList A;
  if (AName.endsWith(QLatin1String(".mpc"))) {
    Program = QStringLiteral("mpcenc");
    A = Args({"--silent", "--overwrite", "--standard"}) + QStringList{In, Out};
  } else if (AName.endsWith(QLatin1String(".ape"))) {
    Program = QStringLiteral("jmac");
    A = Args({"c2000"}) + QStringList{In, Out};
  } else if (AName == QLatin1String("hybrid.wv")) {
    Program = QStringLiteral("wavpack");
    A = Args({"-q", "-y", "-b128"}) + QStringList{In, QStringLiteral("-o"), Out};
  } else if (AName.endsWith(QLatin1String(".wv"))) {
    Program = QStringLiteral("wavpack");
    A = Args({"-q", "-y"}) + QStringList{In, QStringLiteral("-o"), Out};
  } else {
    Program = QStringLiteral("ffmpeg");
    A = Args({"-nostdin", "-v", "error", "-i"}) + QStringList{In} + Args({"-c:a", "aac", "-b:a", "128k", "-f", "adts"}) +
        QStringList{Out};
  }
  if (!HasProgram(Program) || RunProgram(Program, A).ExitCode != 0 || !QFileInfo::exists(Out))
    return {};
  return Out;
}

QJsonObject FFprobe(const QString &AFile) {
  const TRun R = RunProgram(QStringLiteral("ffprobe"), Args({"-v", "error", "-print_format", "json", "-show_streams",
                                                             "-show_format"}) +
                                                           QStringList{AFile});
  return QJsonDocument::fromJson(R.Out).object();
}

// The bytes in front of the trailing tags.
QByteArray Stream(const QByteArray &AFile) {
  QByteArray Bytes = AFile;
  QBuffer B(&Bytes);
  B.open(QIODevice::ReadOnly);
  return AFile.left(TPMKTrailingTags::Locate(B, false).AudioEnd);
}

const std::pair<const char *, QString> Values[] = {
    {"Title", QStringLiteral("Tïtle ☃ 日本")}, {"Artist", QStringLiteral("Ärtist & Co")}, {"Album", QStringLiteral("Albüm")},
    {"Track", QStringLiteral("3/12")}, {"Year", QStringLiteral("2024")}, {"Genre", QStringLiteral("Rock")}};

QByteArray ID3v1Block() {
  TPMKID3v1Tag T;
  T.SetContentByKey(QStringLiteral("Title"), QStringLiteral("Title one"));
  T.SetContentByKey(QStringLiteral("Artist"), QStringLiteral("Artist"));
  return T.SaveToBytes();
}

// The samples ffmpeg decodes from a file, as an MD5 line.
QByteArray Decoded(const QString &AFile) {
  const TRun R = RunProgram(QStringLiteral("ffmpeg"), Args({"-nostdin", "-v", "quiet", "-i"}) + QStringList{AFile} +
                                                         Args({"-f", "md5", "-"}));
  return R.ExitCode == 0 ? R.Out.trimmed() : QByteArray();
}

// The WAVE file the Musepack reference decoder makes of AFile (or of the bytes ABytes).
QByteArray MPCDecoded(const QString &AFile, const QByteArray &ABytes = {}) {
  QString In = AFile;
  if (!ABytes.isEmpty()) {
    In = AFile + QStringLiteral(".before.mpc");
    Write(In, ABytes);
  }
  const QString Out = AFile + QStringLiteral(".decoded.wav");
  if (RunProgram(QStringLiteral("mpcdec"), {In, Out}).ExitCode != 0)
    return {};
  const QByteArray Result = Read(Out);
  QFile::remove(Out);
  return Result;
}

// mutagen's APEv2 items of a file, as text.
QJsonObject MutagenAPE(const QString &AFile) {
  const TRun R = Python(QStringLiteral("import sys, json, mutagen.apev2 as a\n"
                                       "t = a.APEv2(sys.argv[1])\n"
                                       "print(json.dumps({k: str(v) for k, v in t.items()}))\n"),
                        {AFile});
  return QJsonDocument::fromJson(R.Out).object();
}

} // namespace

class StreamsThirdParty : public ::testing::TestWithParam<const char *> {};

TEST_P(StreamsThirdParty, PropertiesAgreeAndTagsAreReadEverywhere) {
  for (const char *P : {"ffmpeg", "ffprobe", "mediainfo", "mpcdec"})
    if (!HasProgram(QLatin1String(P)))
      GTEST_SKIP() << P << " missing";
  QTemporaryDir Dir;
  const QString Name = Encode(Dir, QLatin1String(GetParam()));
  if (Name.isEmpty())
    GTEST_SKIP() << "no encoder for " << GetParam();

  // Stream properties against ffprobe.
  const QJsonObject Probe = FFprobe(Name);
  const QJsonObject Audio = Probe[QStringLiteral("streams")].toArray().at(0).toObject();
  {
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(Name));
    const TPMKAbstractFile *C = F.ActiveFileClass();
    ASSERT_TRUE(C->Exists());
    EXPECT_NE(C->FileType(), QStringLiteral("DB"));
    EXPECT_EQ(int(C->SampleRate()), Audio[QStringLiteral("sample_rate")].toString().toInt());
    EXPECT_EQ(int(C->Channels()), Audio[QStringLiteral("channels")].toInt());
    EXPECT_NEAR(C->Duration(), Probe[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble(),
                0.6);
  }

  // Our tags, twice over: the second save replaces the first. ffmpeg decodes the file cleanly
  // and to the same samples as before.
  const QByteArray Before = Read(Name);
  const QByteArray Samples = Decoded(Name);
  ASSERT_FALSE(Samples.isEmpty());
  TPMKAPEv2Tag Tag;
  for (const auto &[Key, Value] : Values)
    Tag.SetContentByKey(QLatin1String(Key), Value);
  TPMKTrailingTagSave Save;
  Save.APEv2 = Tag.SaveToBytes();
  TPMKTrailingTags::Save(Name, Save);
  TPMKTrailingTags::Save(Name, Save);
  QByteArray Errors;
  EXPECT_TRUE(FFmpegDecodesCleanly(Name, &Errors)) << Errors.toStdString();
  EXPECT_EQ(Decoded(Name), Samples);
  // With an ID3v1 tag behind the APEv2 tag as well. ffmpeg's WavPack and Musepack 8 readers
  // complain about the ID3v1 bytes (and the Musepack one decodes one frame of them): the samples
  // are checked with the Musepack reference decoder there.
  Save.ID3v1Action = TPMKTrailingTagSave::TID3v1::Replace;
  Save.ID3v1 = ID3v1Block();
  TPMKTrailingTags::Save(Name, Save);
  const QByteArray After = Read(Name);
  EXPECT_TRUE(Stream(After) == Stream(Before)) << "the stream between the tags changed";
  EXPECT_EQ(After.size(), Stream(Before).size() + Save.APEv2.size() + 128);
  if (Name.endsWith(QLatin1String(".mpc"))) {
    const QByteArray Reference = MPCDecoded(Name, Before);
    EXPECT_FALSE(Reference.isEmpty());
    EXPECT_TRUE(MPCDecoded(Name) == Reference);
  } else {
    EXPECT_EQ(Decoded(Name), Samples);
    if (!Name.endsWith(QLatin1String(".wv"))) {
      EXPECT_TRUE(FFmpegDecodesCleanly(Name, &Errors)) << Errors.toStdString();
    }
  }
  const QJsonObject Mutagen = MutagenAPE(Name);
  for (const auto &[Key, Value] : Values)
    EXPECT_EQ(Mutagen[QLatin1String(Key)].toString(), Value) << Key;
  const QJsonObject Media = MediaInfoGeneral(Name);
  EXPECT_EQ(Media[QStringLiteral("Title")].toString(), Values[0].second);
  EXPECT_EQ(Media[QStringLiteral("Performer")].toString(), Values[1].second);
  EXPECT_EQ(Media[QStringLiteral("Album")].toString(), Values[2].second);
  EXPECT_EQ(Media[QStringLiteral("Track_Position")].toString(), QStringLiteral("3"));
  if (Name.endsWith(QLatin1String(".ape")) && HasProgram(QStringLiteral("exiftool"))) {
    // exiftool reads APEv2 tags of Monkey's Audio only.
    const QJsonObject Exif = ExifTool(Name);
    EXPECT_EQ(Exif[QStringLiteral("Title")].toString(), Values[0].second);
    EXPECT_EQ(Exif[QStringLiteral("Artist")].toString(), Values[1].second);
    EXPECT_EQ(Exif[QStringLiteral("Album")].toString(), Values[2].second);
  }
  if (Name.endsWith(QLatin1String(".wv")) && HasProgram(QStringLiteral("wvunpack"))) {
    const TRun V = RunProgram(QStringLiteral("wvunpack"), {QStringLiteral("-q"), QStringLiteral("-v"), Name});
    EXPECT_EQ(V.ExitCode, 0) << V.Err.toStdString();
  }
  {
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(Name));
    EXPECT_TRUE(F.ActiveFileClass()->Exists());
    ASSERT_TRUE(F.APEv2Tag()->Exists());
    for (const auto &[Key, Value] : Values)
      EXPECT_EQ(F.APEv2Tag()->GetContentByKey(QLatin1String(Key)), Value) << Key;
    EXPECT_EQ(F.ID3v1Tag()->TitleField()->Content(), QStringLiteral("Title one"));
    EXPECT_EQ(F.AudioEndPosition(), quint32(Stream(Before).size()));
  }

  // A tag mutagen writes over ours is read here, and replaced again here.
  ASSERT_EQ(Python(QStringLiteral("import sys, mutagen.apev2 as a\n"
                                  "t = a.APEv2(sys.argv[1])\n"
                                  "t['Title'] = 'From mutagen ✓'\n"
                                  "t['Comment'] = 'x' * 3000\n"
                                  "t.save(sys.argv[1])\n"),
                   {Name})
                .ExitCode,
            0);
  {
    TPMKAudioFile F;
    ASSERT_TRUE(F.LoadFromFile(Name));
    EXPECT_EQ(F.APEv2Tag()->GetContentByKey(QStringLiteral("Title")), QStringLiteral("From mutagen ✓"));
    EXPECT_EQ(F.APEv2Tag()->GetContentByKey(QStringLiteral("Comment")).size(), 3000);
  }
  TPMKTrailingTags::SaveAPEv2Tag(Name, Tag);
  EXPECT_TRUE(Stream(Read(Name)) == Stream(Before));
  EXPECT_EQ(MutagenAPE(Name)[QStringLiteral("Title")].toString(), Values[0].second);
  EXPECT_TRUE(FFmpegDecodesCleanly(Name));
}

INSTANTIATE_TEST_SUITE_P(Encoders, StreamsThirdParty,
                         ::testing::Values("song.mpc", "song.ape", "song.wv", "hybrid.wv", "song.aac"),
                         [](const ::testing::TestParamInfo<const char *> &AInfo) {
                           QString N = QString::fromLatin1(AInfo.param);
                           N.replace(QLatin1Char('.'), QLatin1Char('_'));
                           return N.toStdString();
                         });
