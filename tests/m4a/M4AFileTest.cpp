/*
 * Tests TM4AFile on byte arrays from the fixtures, loaded through an in-memory QBuffer. Covered
 * are the stream properties taken from the movie header and the sound description, the content
 * probe, and how the atom walk reports damage and fragments. Also covered are navigation of the
 * atom tree, creating and clearing the metadata atom, and reading the tag. Most cases build a
 * layout, patch a few bytes, load and compare getters. The patches keep the enclosing atom sizes
 * consistent, so only the intended defect remains.
 */
#include "M4AFixtures.h"
#include "PMKM4AFileUnit.h"
#include "PMKM4ATagUnit.h"
#include "QtPrinters.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace M4AFiles;

namespace {

// ABytes is taken by value, so the buffer wraps a local copy. AChunks turns on loading of the
// chunk offset table, which STCOAtom needs.
std::unique_ptr<TM4AFile> Load(QByteArray ABytes, const QString &AName = QStringLiteral("song.m4a"), bool AChunks = false) {
  auto F = std::make_unique<TM4AFile>();
  F->SetLoadSTCO(AChunks);
  QBuffer B(&ABytes);
  B.open(QIODevice::ReadOnly);
  F->LoadFromStream(B, AName, 0);
  return F;
}

// The header of mvhd with a given time scale and duration (version 0).
QByteArray MovieHeader(quint32 AScale, quint32 ADuration) {
  // The version-0 body holds creation and modification time, scale and duration, then 80 zero
  // bytes for the remaining fields.
  return FullAtom("mvhd", U32(0) + U32(0) + U32(AScale) + U32(ADuration) + QByteArray(80, '\0'));
}

} // namespace

TEST(M4AFile, StreamProperties) {
  struct Case {
    const char *Name;
    QByteArray File;
    quint32 Duration, Bitrate, SampleRate;
    quint8 Channels;
    bool VBR;
  };
  const QByteArray Type = Atom("ftyp", "M4A \0\0\0\0");
  auto File = [&](quint32 AScale, quint32 ADuration, qsizetype AData, const QByteArray &AExtra = {}) -> QByteArray {
    // The mdat is AData bytes in all, header included. The expected bitrates equal AData * 8 over
    // the duration: 1,600,000 bytes in 10 s give 1280 kbit/s, and 160,000 give 128.
    return Type + Atom("moov", MovieHeader(AScale, ADuration) + AExtra) + Atom("mdat", QByteArray(AData - 8, 'd'));
  };
  const Case Cases[] = {
      {"10 s, 1,600,000 bytes: 1280 kbit/s is not a standard rate", File(44100, 441000, 1600000), 10, 1280, 0, 0, true},
      {"128 kbit/s is a standard rate", File(1000, 10000, 160000), 10, 128, 0, 0, false},
      {"388 stands where 384 would", File(1000, 10000, 485000), 10, 388, 0, 0, false},
      {"a time scale of 0 gives no duration", File(0, 441000, 1000), 0, 0, 0, 0, true},
      {"whole seconds round to even", File(2, 5, 100), 2, 0, 0, 0, true},
      {"the synthetic track", Build({}), 10, 0, 44100, 2, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto F = Load(C.File);
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->Duration(), C.Duration);
    EXPECT_EQ(F->Bitrate(), C.Bitrate);
    EXPECT_EQ(F->SampleRate(), C.SampleRate);
    EXPECT_EQ(F->Channels(), C.Channels);
    EXPECT_EQ(F->IsVBR(), C.VBR);
    EXPECT_EQ(F->FileType(), QStringLiteral("M4A"));
  }
  auto Synthetic = Load(Build({}));
  EXPECT_EQ(Synthetic->BitsPerSample(), 16u);
  EXPECT_EQ(Synthetic->ProfileName(), QStringLiteral("AAC"));
  // 8 + 3 * 16 = 56 is the size of the mdat atom in Build({}), not of the whole file.
  EXPECT_EQ(Synthetic->FileSize(), quint32(8 + 3 * ChunkSize));
  // The same bytes under a path with an upper-case .M4P extension give the protected version
  // string.
  EXPECT_EQ(Load(Build({}), QStringLiteral("/x/SONG.M4P"))->Version(), QStringLiteral("AAC (Protected)"));
  EXPECT_EQ(Synthetic->Version(), QStringLiteral("AAC"));

  // Version 1 keeps its times and duration in 64 bits.
  const QByteArray Long = FullAtom("mvhd", U64(0) + U64(0) + U32(1000) + U64(7000) + QByteArray(80, '\0'), 0x01000000);
  EXPECT_EQ(Load(Type + Atom("moov", Long))->Duration(), 7u);
}

TEST(M4AFile, TheSoundTrackDescribesTheStream) {
  // A video track first: its sample description is no sound description.
  const QByteArray Video = Atom("trak", Atom("mdia", FullAtom("hdlr", U32(0) + "vide" + QByteArray(13, '\0')) +
                                                         Atom("minf", Atom("stbl", FullAtom("stsd", U32(1) + Atom("avc1", QByteArray(78, '\x07')))))));
  TLayout L;
  QByteArray File = Build(L);
  // indexOf finds the name, and the atom starts 4 bytes earlier at its size field. Inserting right
  // after mvhd makes the video track the first trak.
  const qsizetype Mvhd = File.indexOf("mvhd") - 4;
  const quint32 MvhdSize = qFromBigEndian<quint32>(File.constData() + Mvhd);
  File.insert(Mvhd + MvhdSize, Video);
  const qsizetype Moov = File.indexOf("moov") - 4;
  // moov grows by the inserted size so the walk still parses; Damaged being false checks this.
  File.replace(Moov, 4, U32(qFromBigEndian<quint32>(File.constData() + Moov) + quint32(Video.size())));
  auto F = Load(File);
  EXPECT_EQ(F->SampleRate(), 44100u);
  EXPECT_EQ(F->Channels(), 2);
  EXPECT_FALSE(F->Damaged());
}

TEST(M4AFile, ContentProbe) {
  struct Case {
    const char *Name;
    QByteArray Head;
    bool Is;
  };
  const Case Cases[] = {
      {"ftyp", Atom("ftyp", "M4A "), true},
      {"movie first, 64-bit size", U32(1) + "moov" + U64(100), true},
      {"media data first", Atom("mdat", "x"), true},
      {"ID3v2", QByteArray("ID3\x03\0\0\0\0\0\0", 10), false},
      {"RIFF", QByteArray("RIFF\0\0\0\0WAVE"), false},
      {"size below the header", U32(7) + "ftyp", false},
      {"64-bit size cut short", U32(1) + "moov" + U32(0), false},
      {"too short", QByteArray("\0\0\0", 3), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TM4AFile::IsM4AStream(C.Head), C.Is);
    // Loading agrees with the static probe on every case.
    EXPECT_EQ(Load(C.Head)->Exists(), C.Is);
  }
}

TEST(M4AFile, WalkAndDamage) {
  TLayout Large;
  Large.LargeHeaders = true;
  TLayout ToEnd;
  ToEnd.DataToEnd = true;
  TLayout NoMeta;
  NoMeta.UserData = TUserData::None;
  const QByteArray Good = Build({});
  // QuickTime ends some lists with zeros.
  QByteArray Padded = Good;
  {
    // Twelve zero bytes go at the end of udta. udta and moov both grow by 12, so all other atoms
    // keep their bounds.
    const qsizetype Udta = Padded.indexOf("udta") - 4;
    const quint32 Size = qFromBigEndian<quint32>(Padded.constData() + Udta);
    Padded.insert(Udta + Size, QByteArray(12, '\0'));
    Padded.replace(Udta, 4, U32(Size + 12));
    const qsizetype Moov = Padded.indexOf("moov") - 4;
    Padded.replace(Moov, 4, U32(qFromBigEndian<quint32>(Padded.constData() + Moov) + 12));
  }
  QByteArray Garbage = Padded;
  {
    const qsizetype Udta = Garbage.indexOf("udta") - 4;
    const qsizetype End = Udta + qFromBigEndian<quint32>(Garbage.constData() + Udta);
    // The zero padding is overwritten with bytes that do not form a valid atom, which turns the
    // file damaged.
    Garbage.replace(End - 12, 12, QByteArray("garbage!garb"));
  }
  struct Case {
    const char *Name;
    QByteArray File;
    bool Damaged, Fragmented, HasMeta;
  };
  const Case Cases[] = {
      {"plain", Good, false, false, true},
      {"64-bit sizes", Build(Large), false, false, true},
      {"media data to the end", Build(ToEnd), false, false, true},
      {"no udta", Build(NoMeta), false, false, false},
      {"zero padding in udta", Padded, false, false, true},
      {"bytes that are no atom", Garbage, true, false, true},
      {"cut short", Good.left(Good.size() - 5), true, false, true},
      {"fragments", Good + Atom("moof", Atom("mfhd", U32(0) + U32(1))), false, true, true},
      {"two movies", Good + Atom("moov", {}), true, false, true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto F = Load(C.File, QStringLiteral("a.m4a"), true);
    ASSERT_TRUE(F->Exists());
    EXPECT_EQ(F->Damaged(), C.Damaged);
    EXPECT_EQ(F->Fragmented(), C.Fragmented);
    EXPECT_EQ(F->MetaAtom() != nullptr, C.HasMeta);
    // Whatever is damaged, the duration of 10 s and the three chunk entries are read in every
    // case.
    EXPECT_EQ(F->Duration(), 10u);
    ASSERT_NE(F->STCOAtom(), nullptr);
    EXPECT_EQ(F->STCOAtom()->ChunkList().size(), 3u);
  }
  // A chunk offset table whose count runs past its atom.
  QByteArray Short = Good;
  // Stco points at the name: +8 skips the name and version/flags to the entry count.
  const qsizetype Stco = Short.indexOf("stco");
  Short.replace(Stco + 8, 4, U32(1000));
  auto F = Load(Short, QStringLiteral("a.m4a"), true);
  EXPECT_TRUE(F->Damaged());
  // The file counts as damaged, yet the three entries the atom actually holds are still read.
  EXPECT_EQ(F->STCOAtom()->ChunkList().size(), 3u);
}

TEST(M4AFile, AtomListOperations) {
  TLayout L;
  L.MovieFirst = false;
  L.UserData = TUserData::FreeOnly;
  auto F = Load(Build(L), QStringLiteral("a.m4a"), true);
  // With MovieFirst false, the movie follows mdat.
  EXPECT_TRUE(F->MOOVAtomAppearsAfterMDATAtom());
  EXPECT_FALSE(Load(Build({}))->MOOVAtomAppearsAfterMDATAtom());
  TM4AAtom *Stbl = F->FindAtomByName("stbl");
  ASSERT_NE(Stbl, nullptr);
  EXPECT_EQ(F->ParentAtom(Stbl)->Name(), "minf");
  EXPECT_EQ(F->FirstChildAtom(Stbl)->Name(), "stsd");
  // Top-level atoms have no parent, and a null atom gives null.
  EXPECT_EQ(F->ParentAtom(F->FindAtomByName("ftyp")), nullptr);
  EXPECT_EQ(F->ParentAtom(nullptr), nullptr);
  EXPECT_EQ(F->MetaAtom(), nullptr);
  // With no meta present, the returned atom has the size of udta's free atom (600) and becomes
  // MetaAtom. Where meta already exists, null is returned.
  TM4AAtom *Meta = F->CreateMETAAtom();
  ASSERT_NE(Meta, nullptr);
  EXPECT_EQ(Meta->Size(), L.FreeOnlySize);
  EXPECT_EQ(F->MetaAtom(), Meta);
  EXPECT_EQ(Load(Build({}))->CreateMETAAtom(), nullptr);
}

TEST(M4AFile, ConvertingTheTagToFree) {
  TLayout L;
  L.Items = TextItem("\xA9" "nam", QStringLiteral("x"));
  // Meta is 54 bytes plus items plus padding: 8 header, 4 version/flags, 34 for hdlr, 8 for the
  // ilst header. This padding makes it exactly 3000.
  L.Padding = 3000 - 54 - quint32(L.Items.size());
  QByteArray Bytes = Build(L);
  const QByteArray Before = Bytes;
  auto F = Load(Bytes);
  const TM4AAtom *Meta = F->MetaAtom();
  ASSERT_NE(Meta, nullptr);
  ASSERT_EQ(Meta->Size(), 3000u);
  QBuffer B(&Bytes);
  B.open(QIODevice::ReadWrite);
  // The atom is converted in place through a read-write buffer over Bytes.
  ASSERT_TRUE(TM4AFile::ConvertAtomToFree(*Meta, B));
  EXPECT_EQ(Bytes.size(), Before.size());
  // The size stays, the name becomes "free", the body is zeroed, and the bytes before and after
  // are untouched.
  EXPECT_EQ(Bytes.mid(qsizetype(Meta->Offset()), 8), U32(3000) + "free");
  EXPECT_EQ(Bytes.mid(qsizetype(Meta->Offset()) + 8, 2992), QByteArray(2992, '\0'));
  EXPECT_EQ(Bytes.left(qsizetype(Meta->Offset())), Before.left(qsizetype(Meta->Offset())));
  EXPECT_EQ(Bytes.mid(qsizetype(Meta->End())), Before.mid(qsizetype(Meta->End())));
  auto Cleared = Load(Bytes);
  EXPECT_EQ(Cleared->MetaAtom(), nullptr);
  EXPECT_NE(Cleared->CreateMETAAtom(), nullptr); // the next write finds the place again
}

TEST(M4AFile, TagOfTheMovie) {
  TLayout L;
  L.Items = TextItem("\xA9" "ART", QStringLiteral("Artist"));
  QByteArray Bytes = Build(L);
  auto F = Load(Bytes);
  QBuffer B(&Bytes);
  B.open(QIODevice::ReadOnly);
  TM4ATag T;
  // LoadTag reads the tag from the stream passed in, apart from LoadFromStream.
  ASSERT_TRUE(F->LoadTag(B, T));
  EXPECT_EQ(T.PropertyGetter()->GetArtist(), QStringLiteral("Artist"));
  L.UserData = TUserData::Empty;
  QByteArray Untagged = Build(L);
  QBuffer U(&Untagged);
  U.open(QIODevice::ReadOnly);
  // The failing load reuses T, and its list ends up empty: the artist read before is gone.
  EXPECT_FALSE(Load(Untagged)->LoadTag(U, T));
  EXPECT_TRUE(T.TagList().empty());
}
