/*
 * Builds WAVE files byte by byte and checks what TPMKWAVFile reads from them and how its SaveTag
 * and DeleteTag rewrite them. Chunk, Form and Fmt lay out chunks, the RIFF header and a PCM format
 * chunk. Info goes through TPMKWavTag::ListChunk, so expected bytes follow the tag writer's own
 * layout. TProps reads from memory, while the WaveFile fixture writes real files into a temporary
 * directory of its own. The later tests make writing fail, through refused forms, a file-size
 * limit, or a full or read-only tmpfs, and require the original bytes and no other file in the
 * directory.
 */
#include "ContainerTestSupport.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKWAVFileUnit.h"
#include "PMKWavTagUnit.h"
#include "QtPrinters.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ContainerTest;

// A chunk with its pad byte when its size is odd (APad false leaves it out, as some writers do).
QByteArray Chunk(const char *AId, const QByteArray &ABody, bool APad = true) {
  // The size field counts the body only, never the pad byte: a 33-byte body states 33 and takes 42
  // bytes with its header and pad.
  QByteArray B = QByteArray(AId, 4) + U32LE(quint32(ABody.size())) + ABody;
  if (APad && (ABody.size() & 1))
    B.append('\0');
  return B;
}

// The RIFF size counts the "WAVE" type and the chunks, so the whole form is that size plus 8.
QByteArray Form(const QByteArray &AChunks, const char *AId = "RIFF") {
  return QByteArray(AId, 4) + U32LE(quint32(AChunks.size() + 4)) + "WAVE" + AChunks;
}

// A 16-byte PCM format body. For CD audio the block align is 2 * 16 / 8 = 4 and the byte rate is
// 44100 * 4 = 176400.
QByteArray Fmt(quint16 ACode, quint16 AChannels, quint32 ARate, quint16 ABits) {
  const quint16 Align = quint16(AChannels * ABits / 8);
  return Chunk("fmt ", U16LE(ACode) + U16LE(AChannels) + U32LE(ARate) + U32LE(ARate * Align) + U16LE(Align) + U16LE(ABits));
}

const QByteArray CDFmt = Fmt(1, 2, 44100, 16);
// 4000 bytes is even, so there is no pad byte; the chunk is 4008 bytes with its header.
const QByteArray Data = Chunk("data", QByteArray(4000, '\x55'));

// A whole LIST INFO chunk as TPMKWavTag writes it. Info("INAM", "one") is 24 bytes: the 12-byte
// list header and a 12-byte item for "one" and its NUL.
QByteArray Info(const char *AId, const QByteArray &AText) {
  TPMKWavTag T;
  T.SetContentByKey(QLatin1String(AId), QString::fromUtf8(AText));
  return T.ListChunk();
}

std::unique_ptr<TPMKWavTag> TagOf(const char *AId, const char *AText) {
  auto T = std::make_unique<TPMKWavTag>();
  T->SetContentByKey(QLatin1String(AId), QString::fromUtf8(AText));
  return T;
}

struct TProps {
  TPMKWAVFile File;
  // The bytes are copied because QBuffer needs a non-const QByteArray. The file is read from
  // offset 0 with no name.
  explicit TProps(const QByteArray &ABytes) {
    QByteArray Bytes = ABytes;
    QBuffer B(&Bytes);
    B.open(QIODevice::ReadOnly);
    File.LoadFromStream(B, QString(), 0);
  }
};

class WaveFile : public ::testing::Test {
protected:
  // Every file goes into the fixture's own temporary directory, removed after the test. With the
  // default name, a second call overwrites the first.
  QString Make(const QByteArray &ABytes, const QString &AName = QStringLiteral("song.wav")) {
    const QString Name = FDir.filePath(AName);
    EXPECT_TRUE(Write(Name, ABytes));
    return Name;
  }
  QTemporaryDir FDir;
};

} // namespace

TEST(WaveProperties, FromTheFormatAndDataChunks) {
  struct Case {
    const char *Name;
    QByteArray Bytes;
    bool Exists;
    quint32 Bitrate, Duration, Rate, Bits;
    quint8 Channels;
    const char *Profile;
  };
  // 10 seconds at 176400 bytes per second.
  const QByteArray TenSeconds = Chunk("data", QByteArray(1764000, '\0'));
  // An extensible format body: the PCM-style fields with code 0xFFFE, then a 22-byte extension
  // whose subformat starts with code 1, which the case expects to read as PCM.
  const QByteArray Extensible = Chunk("fmt ", Fmt(0xFFFE, 6, 48000, 24).mid(8) + U16LE(22) + U16LE(24) + U32LE(0x3F) +
                                                  U16LE(1) + QByteArray(14, '\x10'));
  // Worked values: 44100 * 16 * 2 = 1411200 bit/s is 1411 kbps. 22050 * 16 * 2 = 705600 gives 706,
  // so the bitrate is rounded. 48000 * 24 * 6 gives 6912, and six channels are stored as 5. With
  // no data chunk, the case takes the RIFF size and lasts 2 seconds at 8000 bytes per second. The
  // streamed size 0xFFFFFFFF takes the 352800 bytes that follow, 2 seconds of CD audio.
  const Case Cases[] = {
      {"16-bit stereo PCM", Form(CDFmt + TenSeconds), true, 1411, 10, 44100, 16, 1, "PCM/uncompressed"},
      {"mono a-law, data behind a big ID3 chunk", Form(Fmt(6, 1, 8000, 8) + Chunk("ID3 ", QByteArray(80000, 'x')) +
                                                       Chunk("data", QByteArray(16000, 'a'))),
       true, 64, 2, 8000, 8, 0, "ITU G.711 a-law"},
      {"extensible PCM, six channels", Form(Extensible + Chunk("data", QByteArray(100, '\0'))), true, 6912, 0, 48000, 24, 5,
       "PCM/uncompressed"},
      {"unknown code", Form(Fmt(0x1234, 2, 22050, 16) + Data), true, 706, 0, 22050, 16, 1, "Unknown"},
      {"no data chunk: the RIFF size", Form(Fmt(1, 1, 8000, 8) + Chunk("junk", QByteArray(16000, 'j'))), true, 64, 2, 8000, 8,
       0, "PCM/uncompressed"},
      {"streamed data size", Form(CDFmt + QByteArray("data") + U32LE(0xFFFFFFFF) + QByteArray(352800, '\0')), true, 1411, 2,
       44100, 16, 1, "PCM/uncompressed"},
      {"a fmt chunk shorter than 16 bytes", Form(Chunk("fmt ", QByteArray("\x01\x00", 2)) + Data), true, 0, 0, 0, 0, 0,
       "Unknown"},
      {"RF64", Form(CDFmt + Data, "RF64"), false, 0, 0, 0, 0, 0, ""},
      {"not RIFF", QByteArray("ID3\x04") + QByteArray(100, '\0'), false, 0, 0, 0, 0, 0, ""},
      {"empty", QByteArray(), false, 0, 0, 0, 0, 0, ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TProps P(C.Bytes);
    const TPMKWAVFile &F = P.File;
    EXPECT_EQ(F.Exists(), C.Exists);
    EXPECT_EQ(F.Bitrate(), C.Bitrate);
    EXPECT_EQ(F.Duration(), C.Duration);
    EXPECT_EQ(F.SampleRate(), C.Rate);
    EXPECT_EQ(F.BitsPerSample(), C.Bits);
    EXPECT_EQ(F.Channels(), C.Channels);
    EXPECT_EQ(F.ProfileName(), QLatin1String(C.Profile));
    if (C.Exists) {
      EXPECT_EQ(F.Version(), QStringLiteral("WAVE format"));
      // FileSize is the stated RIFF size, which Form sets to the length less 8.
      EXPECT_EQ(F.FileSize(), quint32(C.Bytes.size() - 8));
    }
  }
  // CompressionText looks a format code up without any file.
  EXPECT_EQ(TPMKWAVFile::CompressionText(65535), QStringLiteral("Experimental"));
  EXPECT_EQ(TPMKWAVFile::CompressionText(20), QStringLiteral("ITU G.723 ADPCM (Yamaha)"));
}

TEST(WaveProperties, TheLastInfoListIsTheTag) {
  const QByteArray First = Info("INAM", "one");
  const QByteArray Second = Info("INAM", "two");
  // Head is everything in front of the second INFO list: 12 + 24 + 4008 + 16 + 24 = 4084 bytes.
  // That list's items begin at 4096, past its own 12-byte header, and its size counts the type and
  // items.
  const QByteArray Head = Form(CDFmt + Data).left(12) + CDFmt + Data + Chunk("LIST", QByteArray("adtl1234", 8)) + First;
  const QByteArray Bytes = Form(CDFmt + Data + Chunk("LIST", QByteArray("adtl1234", 8)) + First + Second);
  TProps P(Bytes);
  EXPECT_EQ(P.File.LISTPosition, quint32(Head.size() + 12));
  EXPECT_EQ(P.File.LISTSize, quint32(Second.size() - 8));
  // A LIST of type "adtl" is no tag, so the position stays 0.
  TProps None(Form(CDFmt + Data + Chunk("LIST", QByteArray("adtl1234", 8))));
  EXPECT_EQ(None.File.LISTPosition, 0u);
  // An odd chunk whose pad byte was left out: the list behind it is still found.
  TProps Unpadded(Form(CDFmt + Chunk("data", QByteArray(33, 'd'), false) + First));
  // 12 + 24 + 8 + 33 = 77 is odd, and the list header is found right there rather than at 78; its
  // items start at 89.
  EXPECT_EQ(Unpadded.File.LISTPosition, quint32(12 + CDFmt.size() + 8 + 33 + 12));
  EXPECT_EQ(Unpadded.File.DataSize(), 33u);
}

// Each case starts from Before, saves a new title, then restores Before and deletes the tag. The
// new list replaces the first INFO list where it stood, and later INFO lists go while other chunks
// stay. With no INFO list, the new one is appended at the end of the form, ahead of any bytes
// behind it.
TEST_F(WaveFile, WritingReplacesOnlyTheInfoList) {
  const QByteArray New = Info("INAM", "New title");
  // An adtl list holding one 5-byte note and its pad byte, 18 bytes of body.
  const QByteArray Adtl = Chunk("LIST", QByteArray("adtlnote\x05\0\0\0abcd\0\0", 18));
  const QByteArray OddID3 = Chunk("ID3 ", QByteArray(101, 'i'));
  struct Case {
    const char *Name;
    QByteArray Before;
    QByteArray Saved;   // after SaveTag with the new title
    QByteArray Deleted; // after DeleteTag
  };
  const Case Cases[] = {
      {"in place of the old list", Form(CDFmt + Data + Info("INAM", "Old") + OddID3), Form(CDFmt + Data + New + OddID3),
       Form(CDFmt + Data + OddID3)},
      {"appended when there is none", Form(CDFmt + Data), Form(CDFmt + Data + New), Form(CDFmt + Data)},
      {"a list of another type stays", Form(CDFmt + Adtl + Data), Form(CDFmt + Adtl + Data + New), Form(CDFmt + Adtl + Data)},
      {"two info lists become one", Form(CDFmt + Info("IART", "A") + Data + Info("INAM", "B")), Form(CDFmt + New + Data),
       Form(CDFmt + Data)},
      {"odd chunks keep their pad byte", Form(CDFmt + OddID3 + Data + Chunk("IXML", QByteArray(7, 'x'))),
       Form(CDFmt + OddID3 + Data + Chunk("IXML", QByteArray(7, 'x')) + New),
       Form(CDFmt + OddID3 + Data + Chunk("IXML", QByteArray(7, 'x')))},
      {"a missing pad byte is put back", Form(CDFmt + Chunk("ID3 ", QByteArray(101, 'i'), false) + Data),
       Form(CDFmt + OddID3 + Data + New), Form(CDFmt + OddID3 + Data)},
      {"an odd list of another program is replaced", Form(CDFmt + Data + Chunk("LIST", QByteArray("INFOIART\x03\0\0\0ab\0", 15))),
       Form(CDFmt + Data + New), Form(CDFmt + Data)},
      {"bytes behind the form stay behind it", Form(CDFmt + Data) + QByteArray("TAG junk"), Form(CDFmt + Data + New) + "TAG junk",
       Form(CDFmt + Data) + "TAG junk"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Name = Make(C.Before);
    TPMKWAVFile::SaveTag(Name, *TagOf("INAM", "New title"), false);
    EXPECT_EQ(Read(Name), C.Saved);
    ASSERT_TRUE(Write(Name, C.Before));
    TPMKWAVFile::DeleteTag(Name, false);
    EXPECT_EQ(Read(Name), C.Deleted);
  }
}

TEST_F(WaveFile, FilesThatCannotBeWrittenStayAsTheyWere) {
  QByteArray Streamed = Form(CDFmt + Data);
  // Bytes 4 to 7, the RIFF size, are set to 0xFFFFFFFF, which the writer reports as stating no
  // size.
  Streamed.replace(4, 4, U32LE(0xFFFFFFFF));
  // Cutting the last 100 bytes leaves the data chunk and the RIFF size claiming more than the file
  // holds.
  const QByteArray Truncated = Form(CDFmt + Data).chopped(100);
  struct Case {
    const char *Name;
    QByteArray Bytes;
    const char *Message;
  };
  // A data chunk claiming 5000 bytes with 4000 left crosses the form's end. A RIFF size of 8
  // leaves only 4 bytes of form after "WAVE", so the chunks lie outside it. Three trailing bytes
  // are too few for a chunk header.
  const Case Cases[] = {
      {"RF64", Form(CDFmt + Data, "RF64"), "RF64/BW64"},
      {"BW64", Form(CDFmt + Data, "BW64"), "RF64/BW64"},
      {"not RIFF", QByteArray("OggS") + QByteArray(200, '\0'), "not a RIFF WAVE file"},
      {"a RIFF form of another type", QByteArray("RIFF") + U32LE(20) + "AVI " + Chunk("avih", QByteArray(8, '\0')),
       "not a RIFF WAVE file"},
      {"streamed RIFF size", Streamed, "states no size"},
      {"streamed data size", Form(CDFmt + QByteArray("data") + U32LE(0xFFFFFFFF) + QByteArray(4000, '\0')), "states no size"},
      {"cut short", Truncated, "damaged"},
      {"a chunk past the form's end", Form(CDFmt + QByteArray("data") + U32LE(5000) + QByteArray(4000, '\0')), "damaged"},
      {"a RIFF size of 8", QByteArray("RIFF") + U32LE(8) + "WAVE" + CDFmt + Data, "damaged"},
      {"bytes inside the form that are no chunk", Form(CDFmt + Data + QByteArray("xyz")), "damaged"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QString Name = Make(C.Bytes);
    try {
      TPMKWAVFile::SaveTag(Name, *TagOf("INAM", "T"), false);
      ADD_FAILURE() << "written";
    } catch (const EPMKAudioFile &E) {
      // Each refusal must carry the common prefix and the reason for its case.
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Error writing WAV file"))) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QLatin1String(C.Message))) << E.Message().toStdString();
    }
    EXPECT_THROW(TPMKWAVFile::DeleteTag(Name, false), EPMKAudioFile);
    EXPECT_EQ(Read(Name), C.Bytes);
    // Listing hidden files as well shows that no other file is left behind in the directory,
    // dotted or not.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.wav")});
  }
}

TEST_F(WaveFile, TheModificationTimeIsKeptOnRequest) {
  const QString Name = Make(Form(CDFmt + Data));
  // The time is set ten days back before each call, so any rewrite of it shows.
  const QDateTime Old = QDateTime::currentDateTime().addDays(-10);
  auto SetTime = [&] {
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    ASSERT_TRUE(F.setFileTime(Old, QFileDevice::FileModificationTime));
  };
  SetTime();
  TPMKWAVFile::SaveTag(Name, *TagOf("INAM", "T"), false);
  // After SaveTag with false the old time is there again; the check compares whole seconds.
  EXPECT_EQ(QFileInfo(Name).lastModified().toSecsSinceEpoch(), Old.toSecsSinceEpoch());
  SetTime();
  TPMKWAVFile::DeleteTag(Name, true);
  // After DeleteTag with true the time is later than five days after the old one, that is, it
  // moved on.
  EXPECT_GT(QFileInfo(Name).lastModified(), Old.addDays(5));
}

TEST_F(WaveFile, AFailedWriteLeavesTheOriginal) {
  // A file size limit makes the writes fail as a full volume would.
  const QByteArray Original = Form(CDFmt + Chunk("data", QByteArray(200000, 'd')));
  const QString Name = Make(Original);
  // The size limit is set in a child process so that it binds only there, and the parent checks
  // the file afterwards.
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past 64 KiB fails with an error instead of ending the process.
    // The 200 KB original is larger, so writing any full copy of it fails.
    const struct rlimit Limit {65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    // The child exits with 0 only if SaveTag throws EPMKAudioFile, and with 1 if it returns. _exit
    // leaves the test framework's state untouched in the child.
    try {
      TPMKWAVFile::SaveTag(Name, *TagOf("INAM", "T"), false);
    } catch (const EPMKAudioFile &) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  // Passes only when the child exited normally with status 0.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Read(Name), Original);
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("song.wav")});
}

namespace {

// A small file system of its own; needs the right to mount.
class TScratchMount {
public:
  // FMounted is true only when mount exits with 0, and only then does the destructor unmount.
  explicit TScratchMount(const QString &ADir, const QString &AOptions) : FDir(ADir) {
    QDir().mkpath(ADir);
    FMounted = RunProgram(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), AOptions,
                                             QStringLiteral("tmpfs"), ADir})
                   .ExitCode == 0;
  }
  ~TScratchMount() {
    if (FMounted)
      RunProgram(QStringLiteral("umount"), {FDir});
  }
  bool Mounted() const { return FMounted; }
  // Changes the options of the mounted tmpfs in place, e.g. to "ro".
  bool Remount(const QString &AOptions) {
    return RunProgram(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + AOptions, FDir}).ExitCode == 0;
  }

private:
  QString FDir;
  bool FMounted = false;
};

} // namespace

TEST_F(WaveFile, AFullOrReadOnlyVolumeLeavesTheOriginal) {
  // A 1 MiB tmpfs: the 700 KiB file fits, but a second copy of it does not, so saving runs out of
  // space.
  TScratchMount Mount(FDir.filePath(QStringLiteral("small")), QStringLiteral("size=1m"));
  if (!Mount.Mounted())
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const QByteArray Original = Form(CDFmt + Chunk("data", QByteArray(700 * 1024, 'd')));
  const QString Name = FDir.filePath(QStringLiteral("small/song.wav"));
  ASSERT_TRUE(Write(Name, Original));
  EXPECT_THROW(TPMKWAVFile::SaveTag(Name, *TagOf("INAM", "T"), false), EPMKAudioFile);
  EXPECT_EQ(Read(Name), Original);
  EXPECT_EQ(QDir(FDir.filePath(QStringLiteral("small"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("song.wav")});
  // Once read-only, DeleteTag must fail as well and leave the bytes as they were.
  ASSERT_TRUE(Mount.Remount(QStringLiteral("ro")));
  EXPECT_THROW(TPMKWAVFile::DeleteTag(Name, false), EPMKAudioFile);
  EXPECT_EQ(Read(Name), Original);
}
