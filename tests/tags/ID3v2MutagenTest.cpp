/*
 * Cross-checks this ID3v2 reader and writer against the mutagen Python library by running scripts
 * through MutagenRun. In the first direction, a tag is built from fields, saved to a temporary
 * file and dumped by mutagen as JSON for comparison. In the other direction, mutagen writes a tag
 * that is then loaded here without frame conversion. Both tests skip when HaveMutagen reports the
 * module missing. The scripts and the C++ expectations must agree on every text, frame key and
 * size.
 */
#include "ID3v2TestBytes.h"
#include "MutagenRun.h"
#include "QtPrinters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Cross-checks with another ID3v2 implementation (python3-mutagen, run by Debian's python).
namespace {

using MutagenRun::HaveMutagen;
using MutagenRun::RunPython;

// Frames as mutagen sees them, keyed by its hash key.
const char *DumpScript = R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
out = {"version": "%d.%d" % t.version[:2], "frames": {}}
for k, f in t.items():
    d = {}
    if hasattr(f, "text"): d["text"] = f.text if isinstance(f.text, str) else [str(x) for x in f.text]
    if hasattr(f, "desc"): d["desc"] = f.desc
    if hasattr(f, "lang"): d["lang"] = f.lang
    if hasattr(f, "mime"): d["mime"] = f.mime; d["type"] = int(f.type); d["size"] = len(f.data)
    if hasattr(f, "url"): d["url"] = f.url
    if hasattr(f, "rating"): d["rating"] = f.rating; d["email"] = f.email
    if hasattr(f, "count"): d["count"] = f.count
    if hasattr(f, "owner") and hasattr(f, "data"): d["owner"] = f.owner; d["data"] = f.data.decode("latin-1")
    out["frames"][k] = d
print(json.dumps(out))
)";

// Writes the same frames for version 3 or 4, given as the second argument. Encodings 3 (UTF-8) and
// 2 (UTF-16 big-endian) exist only in version 2.4, so version 3 gets encodings 1 and 0 instead.
const char *WriteScript = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, COMM, TXXX, APIC, POPM, PCNT, USLT, WXXX, TRCK
t = ID3()
v = int(sys.argv[2])
t.add(TIT2(encoding=1, text="Ti\u0163le \u65e5"))
t.add(TPE1(encoding=3 if v == 4 else 1, text="\u0410\u0440\u0442"))
t.add(TALB(encoding=2 if v == 4 else 0, text="Alb\u00fcm"))
t.add(TRCK(encoding=0, text="4/9"))
t.add(COMM(encoding=1, lang="eng", desc="d\u00e9sc", text="Comm\u00e9nt \u2603"))
t.add(TXXX(encoding=3 if v == 4 else 1, desc="AlbumArtist", text="V\u00e4rious"))
t.add(USLT(encoding=1, lang="eng", desc="", text="line one\nline two"))
t.add(WXXX(encoding=0, desc="home", url="http://example.com/"))
t.add(APIC(encoding=3 if v == 4 else 1, mime="image/png", type=3, desc="fr\u00f6nt", data=b"\x89PNG\r\n\x1a\n" + b"p" * 200))
t.add(POPM(email="a@b", rating=196, count=5))
t.add(PCNT(count=300))
t.save(sys.argv[1], v2_version=v)
)";

} // namespace

TEST(ID3v2Mutagen, TagsWeWriteReadTheSame) {
  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  QTemporaryDir Dir;
  // All four combinations of version 2.4 versus 2.3 and Unicode versus default text encoding.
  for (const bool V24 : {false, true}) {
    for (const bool Unicode : {false, true}) {
      SCOPED_TRACE(std::to_string(V24) + std::to_string(Unicode));
      TPMKAudioFileID3v2TagClass T;
      // tmCompatible is the base mode in every combination, and the other modes are added to it.
      TID3v2TagModes Modes{TID3v2TagMode::tmCompatible};
      if (V24)
        Modes.Include(TID3v2TagMode::tmSaveID3v24);
      if (Unicode)
        Modes.Include(TID3v2TagMode::tmSaveUnicode);
      T.SetID3v2TagModes(Modes);
      T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TIT2", QStringLiteral("T\u00EFtle")));
      T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TPE1", QStringLiteral("\u0410\u0440\u0442 \u65E5")));
      T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TRCK", QStringLiteral("3/12")));
      T.AddTagItem(std::make_unique<TPMKID3v2TextField>("TDRC", QStringLiteral("2004")));
      T.AddTagItem(std::make_unique<TPMKID3v2TXXXWXXXField>("TXXX", QStringLiteral("AlbumArtist"), QStringLiteral("V\u00E4rious")));
      T.AddTagItem(std::make_unique<TPMKID3v2CommentField>("eng", QStringLiteral("d"), QStringLiteral("C\u00F6mment \u2603")));
      auto Lyrics = std::make_unique<TPMKID3v2USLTField>("USLT");
      Lyrics->SetContent(QStringLiteral("one\r\ntwo"));
      T.AddTagItem(std::move(Lyrics));
      T.AddTagItem(std::make_unique<TPMKID3v2POPMField>("a@b", 204));
      // The play counter is set through SetPCNT rather than added as a field.
      T.SetPCNT(300);
      auto P = std::make_unique<TPMKID3v2AttachedPictureField>();
      P->SetMIMEType("image/png");
      P->SetPictureType(3);
      P->SetDescription(QStringLiteral("fr\u00F6nt"));
      // 8 signature bytes plus 200 filler bytes, so mutagen must report a 208-byte picture.
      P->SetData(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'p'));
      T.AddTagItem(std::move(P));
      // 512 padding bytes follow the frames, so mutagen has to stop at the padding.
      T.SetPaddingSize(512);
      const QString Name = Dir.filePath(QStringLiteral("ours.id3"));
      QFile F(Name);
      ASSERT_TRUE(F.open(QIODevice::WriteOnly));
      T.SaveToStream(F);
      F.close();

      // The dump is one JSON object. Its 'frames' maps mutagen's keys to each frame's fields, e.g.
      // 'COMM:d:eng' for description 'd' and language 'eng'.
      const QJsonObject J = QJsonDocument::fromJson(RunPython(QString::fromLatin1(DumpScript), {Name})).object();
      const QJsonObject Fr = J[QStringLiteral("frames")].toObject();
      EXPECT_EQ(J[QStringLiteral("version")].toString(), V24 ? QStringLiteral("2.4") : QStringLiteral("2.3"));
      // Returns the first string of a frame's 'text' list. A missing frame yields an empty QString
      // through Qt's undefined JSON values, so the comparison fails instead of crashing.
      auto TextOf = [&](const char *AKey) {
        return Fr[QLatin1String(AKey)].toObject()[QStringLiteral("text")].toArray().at(0).toString();
      };
      EXPECT_EQ(TextOf("TIT2"), QStringLiteral("T\u00EFtle"));
      EXPECT_EQ(TextOf("TPE1"), QStringLiteral("\u0410\u0440\u0442 \u65E5"));
      EXPECT_EQ(TextOf("TRCK"), QStringLiteral("3/12"));
      EXPECT_EQ(TextOf("TDRC"), QStringLiteral("2004"));
      EXPECT_EQ(TextOf("TXXX:AlbumArtist"), QStringLiteral("V\u00E4rious"));
      EXPECT_EQ(TextOf("COMM:d:eng"), QStringLiteral("C\u00F6mment \u2603"));
      // In the dump, lyrics text is a plain string rather than a list, and the CR LF written here
      // comes back unchanged.
      EXPECT_EQ(Fr[QStringLiteral("USLT::ENG")].toObject()[QStringLiteral("text")].toString(), QStringLiteral("one\r\ntwo"));
      EXPECT_EQ(Fr[QStringLiteral("POPM:a@b")].toObject()[QStringLiteral("rating")].toInt(), 204);
      EXPECT_EQ(Fr[QStringLiteral("PCNT")].toObject()[QStringLiteral("count")].toInt(), 300);
      const QJsonObject Apic = Fr[QStringLiteral("APIC:fr\u00F6nt")].toObject();
      EXPECT_EQ(Apic[QStringLiteral("mime")].toString(), QStringLiteral("image/png"));
      EXPECT_EQ(Apic[QStringLiteral("type")].toInt(), 3);
      EXPECT_EQ(Apic[QStringLiteral("size")].toInt(), 208);
    }
  }
}

TEST(ID3v2Mutagen, TagsMutagenWritesReadTheSame) {
  if (!HaveMutagen())
    GTEST_SKIP() << "python3-mutagen is not installed";
  QTemporaryDir Dir;
  for (const int Version : {3, 4}) {
    SCOPED_TRACE(Version);
    const QString Name = Dir.filePath(QStringLiteral("theirs%1.id3").arg(Version));
    RunPython(QString::fromLatin1(WriteScript), {Name, QString::number(Version)});
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    TPMKAudioFileID3v2TagClass T;
    // No frame conversion, so the frames are compared as mutagen wrote them.
    T.SetID3v2TagModes({TID3v2TagMode::tmNoFrameConversion});
    ASSERT_TRUE(ID3v2Bytes::Load(T, F.readAll()));
    // Version() gives the major version and revision, '3.0' or '4.0'.
    EXPECT_EQ(T.Version(), QStringLiteral("%1.0").arg(Version));
    EXPECT_EQ(ID3v2Bytes::Text(T, "TIT2"), QStringLiteral("Ti\u0163le \u65E5"));
    EXPECT_EQ(ID3v2Bytes::Text(T, "TPE1"), QStringLiteral("\u0410\u0440\u0442"));
    EXPECT_EQ(ID3v2Bytes::Text(T, "TALB"), QStringLiteral("Alb\u00FCm"));
    EXPECT_EQ(ID3v2Bytes::Text(T, "TRCK"), QStringLiteral("4/9"));
    TID3v2TagIterator *It = T.ID3v2Iterator();
    ASSERT_EQ(It->COMMCount(), 1);
    EXPECT_EQ(It->COMM(0)->Description(), QStringLiteral("d\u00E9sc"));
    EXPECT_EQ(It->COMM(0)->Content(), QStringLiteral("Comm\u00E9nt \u2603"));
    ASSERT_NE(It->FindTXXXFrame(QStringLiteral("AlbumArtist")), nullptr);
    EXPECT_EQ(It->FindTXXXFrame(QStringLiteral("AlbumArtist"))->Content(), QStringLiteral("V\u00E4rious"));
    ASSERT_EQ(It->USLTCount(), 1);
    // mutagen wrote a bare LF; reading turns it into CR LF.
    EXPECT_EQ(It->USLT(0)->Content(), QStringLiteral("line one\r\nline two"));
    ASSERT_EQ(It->WXXXCount(), 1);
    EXPECT_EQ(It->WXXX(0)->Content(), QStringLiteral("http://example.com/"));
    ASSERT_EQ(It->APICCount(), 1);
    EXPECT_EQ(It->APIC(0)->Description(), QStringLiteral("fr\u00F6nt"));
    EXPECT_EQ(It->APIC(0)->Data().size(), 208);
    ASSERT_EQ(It->POPMCount(), 1);
    EXPECT_EQ(It->POPM(0)->Rating(), 196);
    // The counter value 300 does not fit in one byte, so this checks the multi-byte counter.
    EXPECT_EQ(T.PCNTValue(), 300u);
  }
}
