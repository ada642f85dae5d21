/*
 * Unit tests for the Ogg Vorbis reader and the comment rewriter. BuildStream creates reference
 * streams through libogg, and Decode takes results apart with libogg too, so packets, page counts,
 * granules and sequence holes are judged independently of the code under test. The in-memory tests
 * load streams with LoadFromStream and rewrite them with WriteWithCommentList. The OggFiles
 * fixture encodes a real file with oggenc, skipping when vorbis-tools are missing, and checks
 * saves against ogginfo, vorbiscomment and mutagen. The last tests cover
 * TRemoveOggVorbisTagsHelper and checks that a failed save leaves the original file untouched.
 */
#include "PMKAudioFileDeleteOggVorbisTagsHelperUnit.h"
#include "PMKAudioFileErrorUnit.h"
#include "PMKOggFileUnit.h"
#include "QtPrinters.h"
#include "VorbisFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VorbisFiles;

namespace {

// ---- Streams built and taken apart by libogg itself, so the checks do not lean on our pages.

struct TStreamLayout {
  // Parameters of a generated stream: its serial number, its complete comment packet (with the
  // trailing framing byte), how many audio packets follow, whether the first audio packet shares
  // the setup's page, and the first page sequence number.
  quint32 Serial = 0x1234;
  QByteArray Comment = QByteArray("\x03vorbis") + CommentList("enc", {"TITLE=Old"}) + '\x01';
  int AudioPackets = 60;
  bool SetupSharesAudioPage = false;
  quint32 FirstSequence = 0;
};

// A Vorbis identification packet carrying the given channel count, sample rate and nominal
// bitrate; the test at 582 reads the nominal bitrate back.
QByteArray Identification(quint32 ARate = 44100, quint8 AChannels = 2, qint32 ANominal = 128000) {
  return QByteArray("\x01vorbis") + U32LE(0) + char(AChannels) + U32LE(ARate) + U32LE(0) + U32LE(quint32(ANominal)) +
         U32LE(0) + char(0xB8) + char(1);
}

// A 3000-byte setup packet with varied contents, large enough to give the header pages some
// weight.
QByteArray Setup() {
  QByteArray B("\x05vorbis");
  for (int I = 0; I < 3000; ++I)
    B.append(char(I * 31));
  return B;
}

// Packets of 200 to 699 bytes filled with their own index; for example index 14 gives 200 + 518 %
// 500 = 218 bytes.
QByteArray AudioPacket(int AIndex) { return QByteArray(200 + (AIndex * 37) % 500, char(AIndex)); }

QByteArray PageBytes(const ogg_page &APage) {
  return QByteArray(reinterpret_cast<const char *>(APage.header), APage.header_len) +
         QByteArray(reinterpret_cast<const char *>(APage.body), APage.body_len);
}

// The identification packet is flushed onto a page of its own, and the comment and setup packets
// are flushed together after it. Audio packets then go out as pages fill, and a final flush writes
// the rest.
QByteArray BuildStream(const TStreamLayout &ALayout) {
  ogg_stream_state S;
  ogg_stream_init(&S, int(ALayout.Serial));
  // Setting pageno makes the first page carry FirstSequence instead of 0.
  S.pageno = long(ALayout.FirstSequence);
  QByteArray Out;
  ogg_page Page;
  auto In = [&](const QByteArray &AData, qint64 AGranule, bool AFirst, bool ALast) {
    ogg_packet P{};
    P.packet = reinterpret_cast<unsigned char *>(const_cast<char *>(AData.constData()));
    P.bytes = AData.size();
    P.b_o_s = AFirst;
    P.e_o_s = ALast;
    P.granulepos = AGranule;
    ogg_stream_packetin(&S, &P);
  };
  In(Identification(), 0, true, false);
  while (ogg_stream_flush(&S, &Page))
    Out += PageBytes(Page);
  In(ALayout.Comment, 0, false, false);
  In(Setup(), 0, false, false);
  // When this flag is set, the first audio packet is queued before the flush, so it lands on the
  // setup's page.
  if (ALayout.SetupSharesAudioPage)
    In(AudioPacket(0), 1024, false, false);
  while (ogg_stream_flush(&S, &Page))
    Out += PageBytes(Page);
  for (int I = ALayout.SetupSharesAudioPage ? 1 : 0; I < ALayout.AudioPackets; ++I) {
    // Granules go up by 1024 per packet, so 60 packets end at 61440; the last packet is marked end
    // of stream.
    In(AudioPacket(I), 1024 * (I + 1), false, I + 1 == ALayout.AudioPackets);
    while (ogg_stream_pageout(&S, &Page))
      Out += PageBytes(Page);
  }
  while (ogg_stream_flush(&S, &Page))
    Out += PageBytes(Page);
  ogg_stream_clear(&S);
  return Out;
}

struct TDecoded {
  std::vector<QByteArray> Packets;
  // Pages are recorded only once the three header packets are out. A page that also completes the
  // setup packet is therefore not counted.
  std::vector<qint64> AudioGranules; // of the pages after the header pages, in order
  int Pages = 0;
  bool Holes = false;
  qint64 Garbage = 0;
};

// Pages and packets of the stream that the first page starts.
TDecoded Decode(const QByteArray &ABytes) {
  TDecoded D;
  ogg_sync_state Sync;
  ogg_sync_init(&Sync);
  char *Buffer = ogg_sync_buffer(&Sync, long(ABytes.size()));
  memcpy(Buffer, ABytes.constData(), size_t(ABytes.size()));
  ogg_sync_wrote(&Sync, long(ABytes.size()));
  ogg_stream_state S;
  bool Started = false;
  int Serial = 0;
  ogg_page Page;
  for (;;) {
    const long R = ogg_sync_pageseek(&Sync, &Page);
    if (R == 0)
      break;
    if (R < 0) {
      D.Garbage -= R;
      continue;
    }
    if (!Started) {
      Serial = ogg_page_serialno(&Page);
      ogg_stream_init(&S, Serial);
      ogg_stream_reset(&S); // any first page number, as players take it
      Started = true;
    }
    if (ogg_page_serialno(&Page) != Serial)
      continue;
    ++D.Pages;
    if (D.Packets.size() >= 3)
      D.AudioGranules.push_back(ogg_page_granulepos(&Page));
    ogg_stream_pagein(&S, &Page);
    ogg_packet P;
    int Got;
    while ((Got = ogg_stream_packetout(&S, &P)) != 0) {
      if (Got < 0) {
        D.Holes = true;
        continue;
      }
      D.Packets.emplace_back(reinterpret_cast<const char *>(P.packet), P.bytes);
    }
  }
  if (Started)
    ogg_stream_clear(&S);
  ogg_sync_clear(&Sync);
  return D;
}

// Searches from offset 4 so the first page's own "OggS" is skipped; the result is the start of the
// third page, or -1 if there is none.
qsizetype ThirdPage(const QByteArray &AStream) { return AStream.indexOf("OggS", AStream.indexOf("OggS", 4) + 4); }

// The list is given without the framing byte; the writer appends it, as the test at 683 expects.
QByteArray Rewrite(QByteArray AIn, const QByteArray &AList) {
  QBuffer In(&AIn);
  In.open(QIODevice::ReadOnly);
  QByteArray Out;
  QBuffer OutBuf(&Out);
  OutBuf.open(QIODevice::WriteOnly);
  TPMKAudioFileOGGVorbisFile::WriteWithCommentList(In, OutBuf, AList, QStringLiteral("x.ogg"));
  return Out;
}

QByteArray ListOf(const QList<QByteArray> &AComments) {
  // Prefixes the comment header's packet type and "vorbis" to a comment list.
  return QByteArray("\x03vorbis") + CommentList("Xiph.Org libVorbis I 20020717", AComments);
}

// Loads from a copy of the bytes, with AOffset marking where the Ogg data begins.
std::unique_ptr<TPMKAudioFileOGGVorbisFile> LoadBytes(QByteArray ABytes, qint64 AOffset = 0) {
  auto F = std::make_unique<TPMKAudioFileOGGVorbisFile>();
  QBuffer B(&ABytes);
  B.open(QIODevice::ReadOnly);
  F->LoadFromStream(B, QStringLiteral("x.ogg"), AOffset);
  return F;
}

} // namespace

TEST(OggFile, LoadsPropertiesAndComments) {
  TStreamLayout Layout;
  Layout.Comment = QByteArray("\x03vorbis") + CommentList("enc", {"TITLE=T", "artist=A", "ARTIST=B"}) + '\x01';
  const QByteArray Stream = BuildStream(Layout);
  auto F = LoadBytes(Stream);
  ASSERT_TRUE(F->Exists());
  EXPECT_EQ(F->SampleRate(), 44100u);
  EXPECT_EQ(F->Channels(), 2);
  EXPECT_EQ(F->Samples(), 1024 * 60);
  // The last granule, 61440 samples at 44100 Hz, truncates to 1 s.
  EXPECT_EQ(F->Duration(), 1u); // 61440 samples: 1.39 s
  EXPECT_EQ(F->Serial(), 0x1234u);
  EXPECT_EQ(F->Parameters().BitRateNominal, 128000);
  // The comments offset points just past the 7-byte packet header.
  EXPECT_EQ(Stream.mid(F->VorbisCommentsOffset() - 7, 7), QByteArray("\x03vorbis"));
  TPMKAudioFileVorbisCommentTag Tag;
  ASSERT_TRUE(F->ReadVorbisTag(Tag));
  // Keys match regardless of case, and the values of "artist" and "ARTIST" are joined with ';'.
  EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("ARTIST")), QStringLiteral("A;B"));
  EXPECT_TRUE(TPMKAudioFileOGGVorbisFile::IsOggVorbisContent(QByteArrayView(Stream).first(64)));

  // A comment packet over many pages is read whole.
  Layout.Comment = ListOf({"TITLE=Long", QByteArray("LYRICS=") + QByteArray(150000, 'l')}) + '\x01';
  // 150000 bytes of lyrics cannot fit in one page body, so the packet spans pages. The 20 leading
  // bytes are skipped through the offset and reported back as ID3v2Size.
  auto Long = LoadBytes(QByteArray(20, 'g') + BuildStream(Layout), 20);
  ASSERT_TRUE(Long->Exists());
  ASSERT_TRUE(Long->ReadVorbisTag(Tag));
  EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("LYRICS")).size(), 150000);
  EXPECT_EQ(Long->ID3v2Size(), 20);
}

TEST(OggFile, DurationAndBitrateFromTheLastPage) {
  // 3,000,000 bytes whose last page has the granule 1,323,000 at 44100 Hz: 30 s, 800 kbit/s.
  QByteArray Bytes = TOggPage::Make(TOggPage::FlagFirst, 0, 7, 0, QByteArray(1, 30), Identification()).Header +
                     Identification();
  // The end-of-stream page of serial 7, with granule 1323000: 1323000 / 44100 = 30 s, and 3000000
  // * 8 / 30 / 1000 = 800 kbit/s.
  const TOggPage Last = TOggPage::Make(TOggPage::FlagLast, 1323000, 7, 1, QByteArray(1, 10), QByteArray(10, 'a'));
  Bytes += QByteArray(3000000 - Bytes.size() - Last.Size() - 500, 'x') + Last.Header + Last.Body;
  // A page of another stream and one whose packet never ends come after it; neither counts.
  const TOggPage Other = TOggPage::Make(TOggPage::FlagLast, 5, 8, 1, QByteArray(1, 10), QByteArray(10, 'o'));
  // A 255 lacing value means the packet goes on past this page, so this page never ends a packet
  // and holds no usable granule.
  const TOggPage Open = TOggPage::Make(0, -1, 7, 2, QByteArray(1, char(255)), QByteArray(255, 'p'));
  Bytes += Other.Header + Other.Body;
  Bytes += Open.Header + Open.Body.left(200); // cut short as well
  // Pads the buffer to exactly 3,000,000 bytes so that the bitrate comes out at 800.
  Bytes += QByteArray(3000000 - Bytes.size(), 'z');
  ASSERT_EQ(Bytes.size(), 3000000);
  auto F = LoadBytes(Bytes);
  ASSERT_TRUE(F->Exists());
  EXPECT_EQ(F->Samples(), 1323000);
  EXPECT_EQ(F->Duration(), 30u);
  EXPECT_EQ(F->Bitrate(), 800u);

  // No last page to be found: the duration comes from the nominal bitrate.
  auto NoEnd = LoadBytes(Bytes.left(3000000 - 600000));
  // Without a last page the sample count stays 0.
  EXPECT_EQ(NoEnd->Samples(), 0);
  EXPECT_EQ(NoEnd->Duration(), quint32(std::nearbyint(2400000.0 / 128 / 2 / 125 * 2)));
}

TEST(OggFile, NotOggVorbis) {
  TStreamLayout Layout;
  const QByteArray Good = BuildStream(Layout);
  // Keeps the 27-byte page header, one lacing byte and only 20 of the identification packet's 30
  // bytes.
  QByteArray Cut = Good.left(28 + 20);
  QByteArray NotVorbis = Good;
  // Offset 28 is the first body byte of the first page (27-byte header plus one lacing value), so
  // the packet no longer says "vorbis".
  NotVorbis.replace(28, 6, "theora");
  const struct {
    const char *Name;
    QByteArray Bytes;
  } Cases[] = {
      {"empty", {}},
      {"garbage before the first page", "x" + Good},
      {"first page cut short", Cut},
      {"another codec", TOggPage::Make(2, 0, 1, 0, QByteArray(1, 30), QByteArray("\x80theora") + QByteArray(23, 0)).Header},
      {"only the header of a page", Good.left(20)},
  };
  // Each input must be rejected by the loader and must make the rewriter throw.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_FALSE(LoadBytes(C.Bytes)->Exists());
    EXPECT_THROW(Rewrite(C.Bytes, ListOf({})), EPMKAudioFile);
  }
  EXPECT_FALSE(TPMKAudioFileOGGVorbisFile::IsOggVorbisContent(QByteArrayView(NotVorbis).first(64)));
}

TEST(OggFile, RewritesTheHeaderPagesAndKeepsTheAudio) {
  struct Case {
    const char *Name;
    TStreamLayout Layout;
    QByteArray List;
    QByteArray Prefix;
    QByteArray Suffix;
  };
  TStreamLayout Shared;
  Shared.SetupSharesAudioPage = true;
  TStreamLayout Numbered;
  Numbered.FirstSequence = 16;
  // A 200 KiB picture comment, large enough to push the comment packet over several pages.
  const QByteArray Cover = ListOf({"TITLE=New", QByteArray("METADATA_BLOCK_PICTURE=") + QByteArray(200 * 1024, 'P')});
  TStreamLayout Big;
  Big.Comment = Cover + '\x01';
  const QByteArray ID3v2 = QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, '\0');
  const Case Cases[] = {
      {"same number of pages", {}, ListOf({"TITLE=New"}), {}, {}},
      {"a cover needs more pages", {}, Cover, {}, {}},
      {"back to one page", Big, ListOf({"TITLE=New"}), {}, {}},
      {"setup shares its page with audio", Shared, Cover, {}, {}},
      {"pages numbered from 16", Numbered, Cover, {}, {}},
      {"leading ID3v2 and trailing bytes stay", {}, Cover, ID3v2, QByteArray("TAG") + QByteArray(125, 't')},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const QByteArray Stream = BuildStream(C.Layout);
    const TDecoded Before = Decode(Stream);
    ASSERT_FALSE(Before.Holes);
    // The prefix and suffix go around the stream, so the writer must copy both unchanged.
    const QByteArray Out = Rewrite(C.Prefix + Stream + C.Suffix, C.List);
    EXPECT_TRUE(Out.startsWith(C.Prefix));
    EXPECT_TRUE(Out.endsWith(C.Suffix));
    const TDecoded After = Decode(Out.mid(C.Prefix.size(), Out.size() - C.Prefix.size() - C.Suffix.size()));
    EXPECT_FALSE(After.Holes);
    EXPECT_EQ(After.Garbage, 0);
    ASSERT_EQ(After.Packets.size(), Before.Packets.size());
    // Only packet 1, the comment packet, may change; every other packet must come out byte for
    // byte.
    EXPECT_EQ(After.Packets[1], C.List + '\x01');
    for (size_t I = 0; I < Before.Packets.size(); ++I) {
      if (I != 1) {
        EXPECT_EQ(After.Packets[I], Before.Packets[I]) << I;
      }
    }
    // With a shared setup page the first audio granule falls on a header page that may be split,
    // so granules are compared only for the other layouts.
    if (!C.Layout.SetupSharesAudioPage) {
      EXPECT_EQ(After.AudioGranules, Before.AudioGranules);
    }
    // Read back with our reader too.
    auto F = LoadBytes(Out, C.Prefix.size());
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->Samples(), 1024 * 60);
    TPMKAudioFileVorbisCommentTag Tag;
    ASSERT_TRUE(F->ReadVorbisTag(Tag));
    EXPECT_EQ(Tag.GetContentByKey(QStringLiteral("TITLE")), QStringLiteral("New"));
  }

  // With the same number of header pages every later byte stays as it was.
  const QByteArray Stream = BuildStream({});
  const QByteArray Out = Rewrite(Stream, ListOf({"TITLE=New", "ARTIST=Someone"}));
  // A short list keeps the header on the same pages. Everything from the third page on is then
  // copied unchanged, and the only change in length comes before it.
  EXPECT_EQ(Out.right(Stream.size() - ThirdPage(Stream)), Stream.mid(ThirdPage(Stream)));
  EXPECT_EQ(ThirdPage(Out) - ThirdPage(Stream), Out.size() - Stream.size());
}

TEST(OggFile, OnlyOneStreamIsWritten) {
  // A page of another stream between the header pages.
  const QByteArray Stream = BuildStream({});
  // A first page of serial 99 placed between the two header pages of the Vorbis stream.
  const TOggPage Other = TOggPage::Make(TOggPage::FlagFirst, 0, 99, 0, QByteArray(1, 5), QByteArray(5, 'o'));
  const qsizetype SecondPage = Stream.indexOf("OggS", 4);
  const QByteArray Muxed = Stream.left(SecondPage) + Other.Header + Other.Body + Stream.mid(SecondPage);
  // Loading still finds the Vorbis stream, but rewriting a stream with another serial interleaved
  // throws.
  EXPECT_TRUE(LoadBytes(Muxed)->Exists());
  EXPECT_THROW(Rewrite(Muxed, ListOf({})), EPMKAudioFile);
}

// ---------------------------------------------------------------- real files

namespace {

class OggFiles : public ::testing::Test {
protected:
  // Skips the test unless oggenc, ogginfo and vorbiscomment are installed; otherwise encodes a
  // fresh song.ogg.
  void SetUp() override {
    if (!Have(QStringLiteral("oggenc")) || !Have(QStringLiteral("ogginfo")) || !Have(QStringLiteral("vorbiscomment")))
      GTEST_SKIP() << "vorbis-tools are not installed";
    FFile = FDir.filePath(QStringLiteral("song.ogg"));
    ASSERT_TRUE(Encode(QStringLiteral("oggenc"), FFile));
  }
  std::unique_ptr<TPMKAudioFileOGGVorbisFile> LoadFile(const QString &AName, TPMKAudioFileVorbisCommentTag &ATag,
                                                       qint64 AOffset = 0) {
    auto F = std::make_unique<TPMKAudioFileOGGVorbisFile>();
    QFile File(AName);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    // The result of ReadVorbisTag is not checked here; callers test Exists and the tag's contents
    // instead.
    F->LoadFromStream(File, AName, AOffset);
    F->ReadVorbisTag(ATag);
    return F;
  }
  // Passes only when ogginfo succeeds and its output mentions neither warnings nor errors, in any
  // case.
  void ExpectClean(const QString &AName) {
    QString Out;
    EXPECT_TRUE(RunTool(QStringLiteral("ogginfo"), {AName}, &Out)) << Out.toStdString();
    EXPECT_FALSE(Out.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive)) << Out.toStdString();
    EXPECT_FALSE(Out.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)) << Out.toStdString();
  }
  QString Comments(const QString &AName) {
    QString Out;
    EXPECT_TRUE(RunTool(QStringLiteral("vorbiscomment"), {QStringLiteral("-l"), AName}, &Out)) << Out.toStdString();
    return Out;
  }

  QTemporaryDir FDir;
  QString FFile;
};

} // namespace

TEST_F(OggFiles, ThirdPartyToolsReadWhatWeWrite) {
  const QByteArray Original = Read(FFile);
  const TDecoded Before = Decode(Original);
  TPMKAudioFileVorbisCommentTag Tag;
  auto F = LoadFile(FFile, Tag);
  ASSERT_TRUE(F->Exists());
  EXPECT_EQ(F->SampleRate(), 44100u);
  EXPECT_EQ(F->Samples(), 88200);
  EXPECT_EQ(F->Duration(), 2u);
  const QDateTime Time = QFileInfo(FFile).lastModified();

  // Small comments: the header pages keep their number and the audio pages every byte.
  Tag.SetContentByKey(QStringLiteral("TITLE"), QStringLiteral("Grüße ♫ 日本語"));
  Tag.SetContentByKey(QStringLiteral("ARTIST"), QStringLiteral("Дмитрий"));
  TPMKAudioFileOGGVorbisFile::SaveTag(FFile, Tag, false);
  ExpectClean(FFile);
  QString List = Comments(FFile);
  EXPECT_TRUE(List.contains(QStringLiteral("TITLE=Grüße ♫ 日本語"))) << List.toStdString();
  EXPECT_TRUE(List.contains(QStringLiteral("ARTIST=Дмитрий")));
  // Saving with false leaves the modification time unchanged.
  EXPECT_EQ(QFileInfo(FFile).lastModified(), Time);
  const QByteArray Small = Read(FFile);
  const qsizetype Audio = ThirdPage(Original);
  // The new comments still fit in the same header pages, so all bytes from the third page on are
  // unchanged.
  EXPECT_EQ(Small.right(Original.size() - Audio), Original.mid(Audio));

  // A 200 KB cover in the comments: the packet spans pages and every later page moves.
  const QByteArray Picture = PictureBody(3, "image/jpeg", "Front", Cover(200 * 1024)).toBase64();
  Tag.SetContentByKey(QStringLiteral("METADATA_BLOCK_PICTURE"), QString::fromLatin1(Picture));
  TPMKAudioFileOGGVorbisFile::SaveTag(FFile, Tag, false);
  ExpectClean(FFile);
  EXPECT_TRUE(Comments(FFile).contains(QStringLiteral("TITLE=Grüße ♫ 日本語")));
  const TDecoded Big = Decode(Read(FFile));
  // The picture spans extra header pages, but granules, packet count and the last audio packet
  // stay the same.
  EXPECT_GT(Big.Pages, Before.Pages);
  EXPECT_EQ(Big.AudioGranules, Before.AudioGranules);
  EXPECT_EQ(Big.Packets.size(), Before.Packets.size());
  EXPECT_EQ(Big.Packets.back(), Before.Packets.back());
  const QJsonObject M = QJsonDocument::fromJson(MutagenDump(FFile).toUtf8()).object();
  EXPECT_EQ(M[QStringLiteral("title")].toArray().first().toString(), QStringLiteral("Grüße ♫ 日本語"));
  // Mutagen must return exactly the same base64 text that was written.
  EXPECT_EQ(M[QStringLiteral("metadata_block_picture")].toArray().first().toString().toLatin1(), Picture);

  // And back to small comments.
  TPMKAudioFileVorbisCommentTag Back;
  LoadFile(FFile, Back);
  EXPECT_EQ(Back.GetContentByKey(QStringLiteral("METADATA_BLOCK_PICTURE")).toLatin1(), Picture);
  // Clears every comment, including the picture, before saving.
  Back.ClearVorbisTag(false);
  Back.Clear();
  TPMKAudioFileOGGVorbisFile::SaveTag(FFile, Back, true);
  ExpectClean(FFile);
  // With the comments small again, the page count falls back to the encoder's.
  EXPECT_EQ(Decode(Read(FFile)).Pages, Before.Pages);
}

TEST_F(OggFiles, WeReadWhatThirdPartyToolsWrite) {
  QString Out;
  ASSERT_TRUE(RunTool(QStringLiteral("vorbiscomment"),
                  {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("TITLE=Ça va ♫"), QStringLiteral("-t"),
                   QStringLiteral("ARTIST=One"), QStringLiteral("-t"), QStringLiteral("ARTIST=Two"), QStringLiteral("-t"),
                   QStringLiteral("TRACKNUMBER=3/12"), FFile},
                  &Out))
      << Out.toStdString();
  TPMKAudioFileVorbisCommentTag Tag;
  ASSERT_TRUE(LoadFile(FFile, Tag)->Exists());
  EXPECT_EQ(Tag.PropertyGetter()->GetTitle(), QStringLiteral("Ça va ♫"));
  EXPECT_EQ(Tag.PropertyGetter()->GetArtist(), QStringLiteral("One;Two"));
  // "3/12" in TRACKNUMBER gives the total of 12.
  EXPECT_EQ(Tag.PropertyGetter()->GetTotalTrack(), 12);

  const QString Script = QStringLiteral(
      "import sys, mutagen.oggvorbis as o\nf = o.OggVorbis(sys.argv[1])\nf['album'] = ['Á' * 70000]\nf.save()\n");
  ASSERT_TRUE(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), Script, FFile}, &Out)) << Out.toStdString();
  ASSERT_TRUE(LoadFile(FFile, Tag)->Exists());
  EXPECT_EQ(Tag.PropertyGetter()->GetAlbum(), QString(70000, QChar(0xC1)));
}

TEST_F(OggFiles, LeadingID3v2TagStays) {
  // A 10-byte ID3v2 header followed by 128 zero bytes, written in front of the encoded stream.
  const QByteArray ID3v2 = QByteArray("ID3\x03\0\0\0\0\x01\0", 10) + QByteArray(128, '\0');
  const QByteArray Stream = Read(FFile);
  ASSERT_TRUE(Write(FFile, ID3v2 + Stream));
  TPMKAudioFileVorbisCommentTag Tag;
  ASSERT_TRUE(LoadFile(FFile, Tag, ID3v2.size())->Exists());
  // A 100000-character title makes the comment packet span pages, so all later pages move.
  Tag.SetContentByKey(QStringLiteral("TITLE"), QString(100000, QLatin1Char('t')));
  TPMKAudioFileOGGVorbisFile::SaveTag(FFile, Tag, false);
  const QByteArray Out = Read(FFile);
  EXPECT_TRUE(Out.startsWith(ID3v2));
  const QString Plain = FDir.filePath(QStringLiteral("plain.ogg"));
  // The part after the ID3v2 tag is saved on its own so ogginfo can check it as a plain Ogg file.
  ASSERT_TRUE(Write(Plain, Out.mid(ID3v2.size())));
  ExpectClean(Plain);
  EXPECT_EQ(Decode(Out.mid(ID3v2.size())).AudioGranules, Decode(Stream).AudioGranules);
}

TEST_F(OggFiles, RemovingEveryComment) {
  ASSERT_TRUE(RunTool(QStringLiteral("vorbiscomment"),
                  {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("TITLE= Song "), QStringLiteral("-t"),
                   QStringLiteral("TRACKNUMBER=7"), QStringLiteral("-t"), QStringLiteral("PERFORMER=P"), FFile}));
  TRemoveOggVorbisTagsHelper Helper;
  ASSERT_TRUE(Helper.ReadFromFile(FFile));
  // The leading and trailing spaces of " Song " are removed when the title is read.
  EXPECT_EQ(Helper.Title(), QStringLiteral("Song"));
  EXPECT_EQ(Helper.Track(), 7);
  EXPECT_EQ(Helper.Performer(), QStringLiteral("P"));
  EXPECT_TRUE(Helper.Vendor().startsWith("Xiph.Org libVorbis"));
  EXPECT_TRUE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(FFile));
  ExpectClean(FFile);
  EXPECT_EQ(Comments(FFile).trimmed(), QString());
  TPMKAudioFileVorbisCommentTag Tag;
  LoadFile(FFile, Tag);
  // Deleting the tags keeps the vendor string.
  EXPECT_EQ(Tag.VendorName(), Helper.Vendor());

  const QString Text = FDir.filePath(QStringLiteral("text.ogg"));
  ASSERT_TRUE(Write(Text, "not an ogg file"));
  // A non-Ogg file and a missing file both return false, and the text file's bytes stay unchanged.
  EXPECT_FALSE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(Text));
  EXPECT_FALSE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(FDir.filePath(QStringLiteral("none.ogg"))));
  EXPECT_EQ(Read(Text), QByteArray("not an ogg file"));
}

TEST_F(OggFiles, FailedWritesLeaveTheOriginal) {
  const QByteArray Original = Read(FFile);
  TPMKAudioFileVorbisCommentTag Tag;
  // A 300000-character title makes the rewritten file larger than the 64 KiB limit set in the
  // child.
  Tag.SetContentByKey(QStringLiteral("TITLE"), QString(300000, QLatin1Char('t')));
  const pid_t Child = ::fork();
  // SIGXFSZ is ignored so that writing past the file size limit fails with an error instead of
  // killing the child. The child exits 0 only when SaveTag throws EPMKAudioFile.
  if (Child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit Limit {65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    try {
      TPMKAudioFileOGGVorbisFile::SaveTag(FFile, Tag, false);
    } catch (const EPMKAudioFile &) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int Status = -1;
  ::waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Read(FFile), Original);
  // No temporary file may remain next to the original after the failed save.
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("song.ogg")});
}
