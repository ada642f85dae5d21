// What we write, checked with programs nobody here wrote: ffmpeg decodes the same audio,
// ffprobe and mutagen read the values, exiftool finds nothing to warn about, and mutagen's dump
// of the attributes we did not touch is the same before and after. And what mutagen writes,
// we read.
#include "ASFTestSupport.h"
#include "CorpusDir.h"
#include "AudioLibraryUnit.h"
#include "PMKAudioFileASFTagUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2AttachedPictureFrameUnit.h"
#include "PMKAudioFileID3v2TXXXFrameUnit.h"
#include "PMKAudioFileWMAFileUnit.h"
#include "QtPrinters.h"
#include "WMAManagerManagedUnit.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtMath>

#include <gtest/gtest.h>

using namespace ASFTest;

namespace {

// Fixed interpreter path: HaveTools needs this exact file, not a python3 found on the search path.
const QString Python = QStringLiteral("/usr/bin/python3");

// Needs ffmpeg and ffprobe on the path and an interpreter that can import mutagen.asf, and SetUp
// skips each test of the fixture otherwise; exiftool is not needed.
bool HaveTools() {
  return HaveTool(QStringLiteral("ffmpeg")) && HaveTool(QStringLiteral("ffprobe")) && QFile::exists(Python) &&
         RunTool(Python, {QStringLiteral("-c"), QStringLiteral("import mutagen.asf")}).Code == 0;
}

// The decoded audio's hash and what ffmpeg said while decoding (addresses taken out).
struct TDecode {
  QByteArray Hash;
  QString Messages;
  bool operator==(const TDecode &) const = default;
};

// Decodes only the audio streams (-map 0:a) to raw 16-bit little-endian PCM on standard output, so
// two files compare by their samples whatever their header bytes are; with -v error only errors
// reach the messages.
TDecode Decode(const QString &AFile) {
  const TRun R = RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile,
                                                    QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"),
                                                    QStringLiteral("s16le"), QStringLiteral("-")});
  TDecode D;
  // An empty output still hashes, as the SHA-1 of nothing, which is why a failed decode is also
  // marked in Messages below.
  D.Hash = QCryptographicHash::hash(R.Out, QCryptographicHash::Sha1).toHex();
  // A picture stream in front renumbers the audio stream in the messages.
  D.Messages = QString::fromUtf8(R.Err)
                   .replace(QRegularExpression(QStringLiteral("0x[0-9a-f]+")), QStringLiteral("@"))
                   .replace(QRegularExpression(QStringLiteral("#0:[0-9]+")), QStringLiteral("#0:n"))
                   .trimmed();
  // With this mark, a file that decoded before but not after differs even if ffmpeg printed the
  // same text both times.
  if (R.Code != 0 || R.Out.isEmpty())
    D.Messages += QStringLiteral("\nno audio decoded");
  return D;
}

// Every attribute as mutagen sees it: name, type, value, stream, language, in its order.
QJsonArray MutagenDump(const QString &AFile) {
  // Prints one JSON array of [name, attribute class name, value, stream, language] per attribute,
  // in mutagen's order; byte values become base64 text and any other value that is not a str, int
  // or bool becomes its repr, so every value fits in JSON.
  static const QString Script = QStringLiteral(R"(
import sys, json, base64, mutagen.asf as a
f = a.ASF(sys.argv[1])
out = []
for k, v in f.tags:
    val = v.value
    if isinstance(val, bytes):
        val = base64.b64encode(val).decode()
    elif not isinstance(val, (str, int, bool)):
        val = repr(val)
    out.append([k, type(v).__name__, val, v.stream, v.language])
print(json.dumps(out))
)");
  // The script goes in through -c and the file arrives as sys.argv[1].
  const TRun R = RunTool(Python, {QStringLiteral("-c"), Script, AFile});
  EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
  // A failed script is recorded as a test failure but still returns here; output that is not a
  // JSON array gives an empty array.
  return QJsonDocument::fromJson(R.Out).array();
}

// Keeps every entry whose name matches none of ANames, ignoring case, in its original order; this
// is how the attributes a write should not touch are compared.
QJsonArray Without(const QJsonArray &ADump, const QStringList &ANames) {
  QJsonArray Kept;
  for (const QJsonValue &V : ADump)
    if (!ANames.contains(V.toArray()[0].toString(), Qt::CaseInsensitive))
      Kept.append(V);
  return Kept;
}

// Unlike Without, names match here with case; element 2 is the value, and non-string values are
// turned into text through QVariant; the result keeps file order.
QStringList MutagenValues(const QJsonArray &ADump, const QString &AName) {
  QStringList L;
  for (const QJsonValue &V : ADump)
    if (V.toArray()[0].toString() == AName)
      L.append(V.toArray()[2].toVariant().toString());
  return L;
}

QJsonObject FFprobe(const QString &AFile) {
  // Only format and stream sections, as JSON; bad output gives an empty object, so later lookups
  // read empty strings.
  const TRun R = RunTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                                                 QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), AFile});
  EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
  return QJsonDocument::fromJson(R.Out).object();
}

// exiftool's warnings for the file (exiftool is optional: nothing when it is missing).
QStringList ExiftoolWarnings(const QString &AFile) {
  // Without exiftool the list is empty, so the check after the write passes trivially.
  if (!HaveTool(QStringLiteral("exiftool")))
    return {};
  // Asks only for the Warning and Error tags; -a keeps duplicates and -G1 puts each tag's group in
  // front, and each non-blank output line becomes one entry.
  const TRun R = RunTool(QStringLiteral("exiftool"), {QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-Warning"),
                                                  QStringLiteral("-Error"), AFile});
  QStringList L;
  for (const QByteArray &Line : R.Out.split('\n'))
    if (!Line.trimmed().isEmpty())
      L.append(QString::fromUtf8(Line.trimmed()));
  return L;
}

// A real JPEG of about 200 KB (noise compresses badly), padded up to the size when short.
QByteArray BigJPEG(const QString &ADir) {
  // SmallCover later reads this same path back, so the two names must stay in step.
  const QString Path = ADir + QStringLiteral("/cover.jpg");
  // One 400x300 frame with random luma at JPEG quality 2; the result is not checked here, since a
  // failed run leaves an empty Data that the caller's size assertion rejects.
  RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("nullsrc=s=400x300,geq=random(1)*255:128:128"), QStringLiteral("-frames:v"),
                                 QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("2"), Path});
  QByteArray Data = ReadFile(Path);
  // Pads to exactly 200 × 1024 = 204800 bytes; a JPEG already at least that big is returned as it
  // is.
  if (!Data.isEmpty() && Data.size() < 200 * 1024)
    Data += QByteArray(200 * 1024 - Data.size(), '\0'); // after the end marker: ignored by decoders
  return Data;
}

// Three seconds of a 440 Hz sine in WMA v2 at 64 kbit/s, with title, comment and WM/Mood set so
// the file already holds attributes before any write; true only when ffmpeg exits with 0.
bool MakeFFmpegWMA(const QString &APath, int ARate, int AChannels) {
  return RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("sine=frequency=440:duration=3:sample_rate=%1").arg(ARate),
                                        QStringLiteral("-ac"), QString::number(AChannels), QStringLiteral("-c:a"),
                                        QStringLiteral("wmav2"), QStringLiteral("-b:a"), QStringLiteral("64k"),
                                        QStringLiteral("-metadata"), QStringLiteral("title=Before"), QStringLiteral("-metadata"),
                                        QStringLiteral("comment=Kept"), QStringLiteral("-metadata"),
                                        QStringLiteral("WM/Mood=Calm"), APath})
             .Code == 0;
}

// A file from the program's own WMA writer, as a join to WMA makes it.
bool MakeOwnWMA(const QString &APath) {
  auto W = TWMAWriter::OpenFile(44100, 2, 128000, APath);
  if (!W)
    return false;
  // Two seconds of 16-bit stereo: 44100 × 2 frames of 4 bytes each is 352800 bytes, and the loop
  // fills every byte, so leaving the buffer uninitialised is harmless.
  QByteArray Pcm(44100 * 4 * 2, Qt::Uninitialized);
  for (int I = 0; I < 44100 * 2; ++I) {
    // 330 Hz at amplitude 8000 goes into the left sample and its negation into the right, two
    // little-endian bytes each.
    const auto S = qint16(8000 * qSin(2 * M_PI * 330 * I / 44100.0));
    qToLittleEndian(S, Pcm.data() + 4 * I);
    qToLittleEndian(qint16(-S), Pcm.data() + 4 * I + 2);
  }
  // Both Write and Close must succeed for the file to count.
  return W->Write(Pcm.constData(), Pcm.size()) && W->Close();
}

// Name labels the SCOPED_TRACE; Path is the copy in the temporary folder that gets rewritten.
struct TSource {
  QString Name;
  QString Path;
};

} // namespace

// Every test gets a fresh QTemporaryDir, removed with the fixture, so rewrites never touch the
// corpus itself.
class ASFTools : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveTools())
      GTEST_SKIP() << "ffmpeg, ffprobe or mutagen (python3-mutagen) missing";
  }
  QTemporaryDir FDir;
};

TEST_F(ASFTools, WrittenFilesDecodeTheSameAndOthersReadTheValues) {
  std::vector<TSource> Sources;
  // A made file is added only when its maker succeeded; the assertion after the three calls then
  // needs all of them.
  const auto Add = [&](const QString &AName, bool AMade) {
    if (AMade)
      Sources.push_back({AName, FDir.filePath(AName)});
  };
  Add(QStringLiteral("ffmpeg-stereo.wma"), MakeFFmpegWMA(FDir.filePath(QStringLiteral("ffmpeg-stereo.wma")), 44100, 2));
  Add(QStringLiteral("ffmpeg-mono.wma"), MakeFFmpegWMA(FDir.filePath(QStringLiteral("ffmpeg-mono.wma")), 22050, 1));
  Add(QStringLiteral("own-writer.wma"), MakeOwnWMA(FDir.filePath(QStringLiteral("own-writer.wma"))));
  ASSERT_EQ(Sources.size(), 3u);
  // Corpus files are copied when present; a missing one is left out without a failure.
  for (const char *C : {"mutagen/issue_29.wma", "mutagen/silence-1.wma", "mutagen/silence-2.wma", "mutagen/silence-3.wma",
                        "taglib/lossless.wma", "taglib/real_example.wma"}) {
    const QString From = CorpusDir() + QLatin1Char('/') + QLatin1String(C);
    const QString To = FDir.filePath(QFileInfo(From).fileName());
    if (QFile::copy(From, To)) {
      // Owner read and write on the copy, so it can be rewritten even when the corpus file was
      // read-only.
      QFile::setPermissions(To, QFile::ReadOwner | QFile::WriteOwner);
      Sources.push_back({QLatin1String(C), To});
    }
  }
  // Still exactly three sources means no corpus file was copied.
  if (Sources.size() == 3u)
    std::cout << "[ corpus  ] not found in " << CorpusDir().toStdString() << ": only files made here are written\n";

  const QByteArray Cover = BigJPEG(FDir.path());
  // At least 200 KiB, which makes it the picture that cannot fit in a 64 KB attribute.
  ASSERT_GE(Cover.size(), 200 * 1024);
  TPMKID3v2AttachedPictureField Picture;
  Picture.SetMIMEType("image/jpeg");
  // Front cover is type 3 and the small picture is type 4, which the reader check later finds at
  // index 0.
  Picture.SetPictureType(3);
  Picture.SetDescription(QStringLiteral("Vorderseite ✓"));
  Picture.SetData(Cover);
  // Over 64 KB a picture can only go to the metadata library, which ffmpeg does not read; the
  // small one it shows.
  const QByteArray SmallCover = ReadFile(FDir.filePath(QStringLiteral("cover.jpg"))).left(20000) + QByteArray("\xFF\xD9", 2);
  TPMKID3v2AttachedPictureField Small;
  Small.SetMIMEType("image/jpeg");
  Small.SetPictureType(4);
  Small.SetData(SmallCover);
  // Counts the sources whose decode printed nothing before the write; at least three must, such as
  // the three files made here.
  int Clean = 0;
  const QString Title = QStringLiteral("Ünïcødé ☃ 日本語 🎵");
  const QString Artist = QStringLiteral("Ærtist & Сергей");
  const QString Album = QStringLiteral("Albüm “quoted”");
  // Names whose values the write sets or removes; every other attribute must come out of mutagen's
  // dump the same before and after.
  const QStringList Touched = {QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("WM/AlbumTitle"),
                               QStringLiteral("WM/Genre"), QStringLiteral("WM/TrackNumber"), QStringLiteral("WM/Year"),
                               QStringLiteral("WM/Picture"),
                               // removed by every write: the zero-based track number
                               QStringLiteral("WM/Track")};

  for (const TSource &S : Sources) {
    SCOPED_TRACE(S.Name.toStdString());
    // The baselines are taken from the untouched copy, before the manager reads it.
    const TDecode PcmBefore = Decode(S.Path);
    const QJsonArray DumpBefore = MutagenDump(S.Path);
    const QStringList WarningsBefore = ExiftoolWarnings(S.Path);

    TWMAManagerManaged M;
    ASSERT_TRUE(M.ReadFile(S.Path));
    M.UpdateItem(QStringLiteral("Title"), Title, false);
    M.UpdateItem(QStringLiteral("Author"), Artist, false);
    M.UpdateItem(QStringLiteral("WM/AlbumTitle"), Album, false);
    M.UpdateItem(QStringLiteral("WM/Genre"), QStringLiteral("Jazz"), false);
    M.UpdateItem(QStringLiteral("WM/TrackNumber"), QStringLiteral("3/12"), false);
    M.UpdateItem(QStringLiteral("WM/Year"), QStringLiteral("2024"), false);
    // Old pictures are cleared first, so exactly the two added ones are expected afterwards.
    M.ClearAPIC();
    M.AddPictureFromAPIC(Picture);
    M.AddPictureFromAPIC(Small);
    // ApplyChanges throws when it refuses or fails a write; every source here must be written.
    ASSERT_NO_THROW(M.ApplyChanges(S.Path));

    // The audio: decoded to the same samples, without a word from ffmpeg when it had none to
    // say before (two corpus files have cut packets of their own).
    const TDecode PcmAfter = Decode(S.Path);
    EXPECT_EQ(PcmAfter.Hash, PcmBefore.Hash);
    // Messages are compared after addresses and audio stream numbers were normalised, since the
    // added picture stream renumbers the audio.
    EXPECT_EQ(PcmAfter.Messages, PcmBefore.Messages);
    if (PcmBefore.Messages.isEmpty())
      ++Clean;

    const QJsonArray DumpAfter = MutagenDump(S.Path);
    EXPECT_EQ(MutagenValues(DumpAfter, QStringLiteral("Title")), QStringList{Title});
    EXPECT_EQ(MutagenValues(DumpAfter, QStringLiteral("Author")), QStringList{Artist});
    EXPECT_EQ(MutagenValues(DumpAfter, QStringLiteral("WM/AlbumTitle")), QStringList{Album});
    EXPECT_EQ(MutagenValues(DumpAfter, QStringLiteral("WM/TrackNumber")), QStringList{QStringLiteral("3/12")});
    // WM/Track must be gone entirely, not just emptied.
    EXPECT_EQ(MutagenValues(DumpAfter, QStringLiteral("WM/Track")), QStringList());
    // Mutagen lists the small picture first and the big one, which only the library can hold,
    // second.
    const QStringList Pictures = MutagenValues(DumpAfter, QStringLiteral("WM/Picture"));
    ASSERT_EQ(Pictures.size(), 2);
    // endsWith, because a WM/Picture value holds type, length, MIME type and description in front
    // of the image bytes.
    EXPECT_TRUE(QByteArray::fromBase64(Pictures[0].toLatin1()).endsWith(SmallCover));
    EXPECT_TRUE(QByteArray::fromBase64(Pictures[1].toLatin1()).endsWith(Cover));
    // Untouched attributes keep their names, types, values, streams, languages and order.
    EXPECT_EQ(Without(DumpAfter, Touched), Without(DumpBefore, Touched));

    const QJsonObject Probe = FFprobe(S.Path);
    // ffprobe reports ASF values under its own keys: title, artist, album and genre.
    const QJsonObject Tags = Probe[QStringLiteral("format")].toObject()[QStringLiteral("tags")].toObject();
    EXPECT_EQ(Tags[QStringLiteral("title")].toString(), Title);
    EXPECT_EQ(Tags[QStringLiteral("artist")].toString(), Artist);
    EXPECT_EQ(Tags[QStringLiteral("album")].toString(), Album);
    EXPECT_EQ(Tags[QStringLiteral("genre")].toString(), QStringLiteral("Jazz"));
    bool AttachedPicture = false;
    // Any stream with attached_pic set to 1 passes; only the small picture can give one.
    for (const QJsonValue &V : Probe[QStringLiteral("streams")].toArray())
      AttachedPicture = AttachedPicture ||
                        V.toObject()[QStringLiteral("disposition")].toObject()[QStringLiteral("attached_pic")].toInt() == 1;
    EXPECT_TRUE(AttachedPicture);

    const QStringList WarningsAfter = ExiftoolWarnings(S.Path);
    // New warnings are tolerated only when they are exactly those the source already had.
    EXPECT_TRUE(WarningsAfter.isEmpty() || WarningsAfter == WarningsBefore) << WarningsAfter.join(QLatin1Char('\n')).toStdString();

    // And our own reader agrees.
    TWMAManagerManaged Back;
    ASSERT_TRUE(Back.ReadFile(S.Path));
    TPMKAudioFileASFTag Tag;
    Tag.LoadFromManager(Back);
    EXPECT_EQ(Tag.PropertyGetter()->GetTitle(), Title);
    EXPECT_EQ(Tag.PropertyGetter()->GetArtist(), Artist);
    // The written "3/12" must split into current track 3 and total 12.
    EXPECT_EQ(Tag.PropertyGetter()->GetCurrentTrack(), 3);
    EXPECT_EQ(Tag.PropertyGetter()->GetTotalTrack(), 12);
    ASSERT_EQ(Tag.WMAIterator()->APICCount(), 2);
    // In our reader index 1 is the big cover, with its description intact, and index 0 is the
    // type-4 picture.
    EXPECT_EQ(Tag.WMAIterator()->APIC(1)->Data(), Cover);
    EXPECT_EQ(Tag.WMAIterator()->APIC(1)->Description(), Picture.Description());
    EXPECT_EQ(Tag.WMAIterator()->FindAPICIndexForType(4), 0);
  }
  EXPECT_GE(Clean, 3);
}

TEST_F(ASFTools, WeReadWhatMutagenWrites) {
  const QString F = FDir.filePath(QStringLiteral("m.wma"));
  ASSERT_TRUE(MakeFFmpegWMA(F, 44100, 2));
  // PNG signature plus 90000 bytes of 'p': 90008 bytes, over what a 16-bit length can hold.
  const QByteArray Pic = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(90000, 'p');
  WriteFile(FDir.filePath(QStringLiteral("pic.bin")), Pic);
  // Clears the tags, then writes one attribute of each type, one with a language and one with a
  // stream; the picture is packed as type byte, 32-bit length, UTF-16 MIME type and description,
  // then the data, and WM/Text as two UTF-16 strings.
  const QString Script = QStringLiteral(R"(
import sys, struct, uuid, mutagen.asf as a
f = a.ASF(sys.argv[1])
f.tags.clear()
pic = open(sys.argv[2], 'rb').read()
def wide(s): return s.encode('utf-16-le') + b'\0\0'
f['Title'] = ['Tïtle ☃']
f['Author'] = ['One', 'Two']
f['WM/AlbumTitle'] = ['Albüm']
f['WM/TrackNumber'] = [a.ASFDWordAttribute(7)]
f['WM/Year'] = ['1999']
f['WM/SharedUserRating'] = [a.ASFDWordAttribute(99)]
f['IsVBR'] = [a.ASFBoolAttribute(True)]
f['WM/EncodingTime'] = [a.ASFQWordAttribute(2**40 + 5)]
f['WM/Lyrics'] = [a.ASFUnicodeAttribute('Lÿrics', language=1)]
f['DeviceConformanceTemplate'] = [a.ASFUnicodeAttribute('L2', stream=1)]
f['WM/MediaClassPrimaryID'] = [a.ASFGUIDAttribute(uuid.UUID('D1607DBC-E323-4BE2-86A1-48A42A28441E').bytes_le)]
f['WM/Picture'] = [a.ASFByteArrayAttribute(struct.pack('<BI', 3, len(pic)) + wide('image/png') + wide('Cöver') + pic)]
f['WM/Text'] = [a.ASFByteArrayAttribute(wide('Mood') + wide('calm'))]
f.save()
)");
  // The WMA file is sys.argv[1] and the picture file sys.argv[2].
  const TRun R = RunTool(Python, {QStringLiteral("-c"), Script, F, FDir.filePath(QStringLiteral("pic.bin"))});
  ASSERT_EQ(R.Code, 0) << R.Err.toStdString();

  QFile Stream(F);
  ASSERT_TRUE(Stream.open(QIODevice::ReadOnly));
  TPMKAudioFileWMAFile File;
  File.LoadFromStream(Stream, F, 0);
  ASSERT_TRUE(File.Exists());
  EXPECT_TRUE(File.IsVBR());
  EXPECT_EQ(File.SampleRate(), 44100u);
  TPMKAudioFileASFTag Tag;
  Tag.LoadFromManager(File.WMAManager());
  TPMKAudioFileAbstractPropertyGetter &G = *Tag.PropertyGetter();
  EXPECT_EQ(G.GetTitle(), QStringLiteral("Tïtle ☃"));
  // Two Author values read as "One & Two" for the artist and "|One|&|Two|" for the multiple-artist
  // form.
  EXPECT_EQ(G.GetArtist(), QStringLiteral("One & Two"));
  EXPECT_EQ(G.GetMultipleArtists(), QStringLiteral("|One|&|Two|"));
  EXPECT_EQ(G.GetAlbum(), QStringLiteral("Albüm"));
  EXPECT_EQ(G.GetCurrentTrack(), 7);
  EXPECT_EQ(G.GetReleaseDate().Year, 1999);
  // A stored SharedUserRating of 99 must read as rating 255.
  EXPECT_EQ(G.GetRating(), 255);
  EXPECT_EQ(G.GetLyrics(), QStringLiteral("Lÿrics"));
  const TWMAManagerManaged &M = File.WMAManager();
  EXPECT_EQ(M.GetAttributeByName(QStringLiteral("WM/EncodingTime"))->QWordContent(), 5u);
  // The stream number set by mutagen (1) must survive reading.
  EXPECT_EQ(M.GetAttributeByName(QStringLiteral("DeviceConformanceTemplate"))->Stream(), 1);
  // The GUID value reads back as the same text it was written from.
  EXPECT_EQ(M.GetAttributeByName(QStringLiteral("WM/MediaClassPrimaryID"))->StringContent(),
            QStringLiteral("D1607DBC-E323-4BE2-86A1-48A42A28441E"));
  ASSERT_EQ(Tag.WMAIterator()->APICCount(), 1);
  EXPECT_EQ(Tag.WMAIterator()->APIC(0)->Data(), Pic);
  EXPECT_EQ(Tag.WMAIterator()->APIC(0)->MIMEType(), QByteArray("image/png"));
  EXPECT_EQ(Tag.WMAIterator()->APIC(0)->Description(), QStringLiteral("Cöver"));
  // WM/Text becomes one TXXX whose content is the second string, "calm".
  ASSERT_EQ(Tag.WMAIterator()->TXXXCount(), 1);
  EXPECT_EQ(Tag.WMAIterator()->TXXX(0)->Content(), QStringLiteral("calm"));

  // A change of one value leaves everything mutagen wrote as it was.
  const QJsonArray Before = MutagenDump(F);
  TWMAManagerManaged Edit;
  ASSERT_TRUE(Edit.ReadFile(F));
  Edit.UpdateItem(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Other"), false);
  Edit.ApplyChanges(F);
  const QJsonArray After = MutagenDump(F);
  // Every attribute except the edited one must match mutagen's dump field for field.
  EXPECT_EQ(Without(After, {QStringLiteral("WM/AlbumTitle")}), Without(Before, {QStringLiteral("WM/AlbumTitle")}));
  EXPECT_EQ(MutagenValues(After, QStringLiteral("WM/AlbumTitle")), QStringList{QStringLiteral("Other")});
}
