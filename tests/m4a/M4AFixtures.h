/*
 * Tests describe a file as a TLayout. Build assembles ftyp, mdat and moov in the chosen order;
 * Movie adds one trak per track through Track, with chunk offsets computed from where the media
 * data will land. U16/U32/U64 and Atom/FullAtom produce the big-endian headers everything else is
 * made of, and the item helpers produce ilst contents. On the reading side, Atoms flattens the
 * usual containers into a list with paths that Find, ChunkOffsets and MediaData search. Rebuild
 * re-emits a file with other header or offset widths while keeping every offset on its data.
 */
#pragma once

// MPEG-4 files built byte by byte for the tests, and a small atom reader of their own that does
// not share code with the library under test.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace M4AFiles {

inline QByteArray U16(quint16 V) {
  char B[2];
  qToBigEndian(V, B);
  return QByteArray(B, 2);
}
inline QByteArray U32(quint32 V) {
  char B[4];
  qToBigEndian(V, B);
  return QByteArray(B, 4);
}
inline QByteArray U64(quint64 V) {
  char B[8];
  qToBigEndian(V, B);
  return QByteArray(B, 8);
}

// An atom; ALarge writes size field 1 and the size in 64 bits after the name.
inline QByteArray Atom(QByteArrayView AName, const QByteArray &ABody, bool ALarge = false) {
  // The size counts the header: 8 + body, or 16 + body in the large form.
  if (ALarge)
    return U32(1) + AName.toByteArray() + U64(quint64(16 + ABody.size())) + ABody;
  return U32(quint32(8 + ABody.size())) + AName.toByteArray() + ABody;
}
// AVersionFlags carries the version in the top byte and the flags below, e.g. 0x01000000 for
// version 1.
inline QByteArray FullAtom(QByteArrayView AName, const QByteArray &ABody, quint32 AVersionFlags = 0) {
  return Atom(AName, U32(AVersionFlags) + ABody);
}

// Item layouts as MP4 taggers write them.
inline QByteArray DataAtom(quint32 AType, const QByteArray &APayload) { return Atom("data", U32(AType) + U32(0) + APayload); }
// Type 1 with the text in UTF-8.
inline QByteArray TextItem(QByteArrayView AKey, const QString &AText) { return Atom(AKey, DataAtom(1, AText.toUtf8())); }
inline QByteArray IntItem(QByteArrayView AKey, const QByteArray &APayload, quint32 AType = 21) {
  return Atom(AKey, DataAtom(AType, APayload));
}
inline QByteArray PairItem(QByteArrayView AKey, quint16 ACurrent, quint16 ATotal) {
  // The payload is a zero word, the current and the total number. "trkn" gets two more zero bytes,
  // 8 bytes against 6 for other keys.
  QByteArray P = U16(0) + U16(ACurrent) + U16(ATotal);
  if (AKey == QByteArrayView("trkn"))
    P += U16(0);
  return Atom(AKey, DataAtom(0, P));
}
inline QByteArray FreeFormItem(const QString &AMean, const QString &AName, const QByteArray &AValue, quint32 AType = 1) {
  // A free-form "----" item holds mean and name as full atoms, then the data atom.
  return Atom("----", FullAtom("mean", AMean.toUtf8()) + FullAtom("name", AName.toUtf8()) + DataAtom(AType, AValue));
}
inline QByteArray MetaAtom(const QByteArray &AItems, quint32 APadding = 0, bool ALarge = false) {
  // meta is a full atom, so a version/flags word precedes hdlr. hdlr here is 34 bytes: 8 header, 4
  // version/flags, 22 body.
  const QByteArray Handler = FullAtom("hdlr", U32(0) + QByteArray("mdirappl") + U32(0) + U32(0) + QByteArray(2, '\0'));
  QByteArray Body = U32(0) + Handler + Atom("ilst", AItems);
  // Padding below 8 adds nothing, since a free atom needs its 8-byte header. Padding 100 gives a
  // free atom with 92 zero bytes.
  if (APadding >= 8)
    Body += Atom("free", QByteArray(APadding - 8, '\0'));
  return Atom("meta", Body, ALarge);
}

// Meta: udta holding a meta. None: no udta. Empty: udta without children. FreeOnly: udta holding
// one free atom of FreeOnlySize bytes.
enum class TUserData { Meta, None, Empty, FreeOnly };

struct TLayout {
  bool MovieFirst = true;
  int Tracks = 1;
  bool Co64 = false;
  bool LargeHeaders = false; // moov, udta, meta and mdat with 64-bit sizes
  bool DataToEnd = false;    // mdat with size 0, reaching to the end of the file (it must be last)
  TUserData UserData = TUserData::Meta;
  QByteArray Items;          // the contents of "ilst"
  quint32 Padding = 100;     // "free" behind "ilst"
  // This is the whole size of the free atom, header included, and only FreeOnly uses it.
  quint32 FreeOnlySize = 600;
  // Chunks per track, each ChunkSize bytes.
  int Chunks = 3;
};

constexpr int ChunkSize = 16;

// Each chunk holds its own track and chunk number, so that moved data is recognised.
inline QByteArray ChunkBytes(int ATrack, int AChunk) {
  // A label, then a fill letter taken from track and chunk. It is 16 bytes for one-digit numbers,
  // e.g. track 1 chunk 2 is "T1C2" plus 12 'j' (1 * 7 + 2 = 9 places after 'a').
  return QByteArray("T") + QByteArray::number(ATrack) + "C" + QByteArray::number(AChunk) +
         QByteArray(ChunkSize - 4, char('a' + (ATrack * 7 + AChunk) % 26));
}

inline QByteArray Track(const TLayout &AL, int AIndex, quint64 ADataStart) {
  QByteArray Entries;
  for (int C = 0; C < AL.Chunks; ++C) {
    // Chunks lie track by track, so with 3 chunks, track 1 chunk 2 lies at ADataStart + (3 + 2) *
    // 16 = ADataStart + 80.
    const quint64 Off = ADataStart + quint64((AIndex * AL.Chunks + C) * ChunkSize);
    Entries += AL.Co64 ? U64(Off) : U32(quint32(Off));
  }
  const QByteArray Offsets = FullAtom(AL.Co64 ? "co64" : "stco", U32(quint32(AL.Chunks)) + Entries);
  // mp4a entry: reserved, data reference, version, revision, vendor, channels, bits, compression,
  // packet size, rate 16.16.
  const QByteArray Entry = Atom("mp4a", QByteArray(6, '\0') + U16(1) + U16(0) + U16(0) + U32(0) + U16(2) + U16(16) +
                                            U16(0) + U16(0) + U32(44100u << 16));
  const QByteArray Description = FullAtom("stsd", U32(1) + Entry);
  const QByteArray Table = Atom("stbl", Description + FullAtom("stts", U32(0)) + FullAtom("stsc", U32(0)) +
                                            FullAtom("stsz", U32(0) + U32(0)) + Offsets);
  // The first track is the sound track and any others are text tracks;
  // TheSoundTrackDescribesTheStream and the edit list checks rely on this.
  const QByteArray Handler = FullAtom("hdlr", U32(0) + QByteArray(AIndex == 0 ? "soun" : "text") + QByteArray(12, '\0') + '\0');
  // mdhd is 20 zero bytes, a time scale of 0, which Written in the edit list tests overwrites.
  const QByteArray Media = Atom("mdia", FullAtom("mdhd", QByteArray(20, '\0')) + Handler + Atom("minf", Table));
  return Atom("trak", FullAtom("tkhd", QByteArray(80, '\0')) + Media);
}

inline QByteArray Movie(const TLayout &AL, quint64 ADataStart) {
  // Version 0: creation, modification, time scale 44100, duration of 10 s, then the rest.
  QByteArray Body = FullAtom("mvhd", U32(0) + U32(0) + U32(44100) + U32(441000) + QByteArray(80, '\0'));
  for (int T = 0; T < AL.Tracks; ++T)
    Body += Track(AL, T, ADataStart);
  switch (AL.UserData) {
  // Only Meta and Empty honour LargeHeaders for udta.
  case TUserData::Meta: Body += Atom("udta", MetaAtom(AL.Items, AL.Padding, AL.LargeHeaders), AL.LargeHeaders); break;
  case TUserData::Empty: Body += Atom("udta", {}, AL.LargeHeaders); break;
  case TUserData::FreeOnly: Body += Atom("udta", Atom("free", QByteArray(AL.FreeOnlySize - 8, '\0'))); break;
  case TUserData::None: break;
  }
  return Atom("moov", Body, AL.LargeHeaders);
}

inline QByteArray Build(const TLayout &AL) {
  const QByteArray Type = Atom("ftyp", QByteArray("M4A ") + U32(0) + QByteArray("M4A mp42isom"));
  QByteArray Data;
  for (int T = 0; T < AL.Tracks; ++T)
    for (int C = 0; C < AL.Chunks; ++C)
      Data += ChunkBytes(T, C);
  // With DataToEnd the size field is 0, meaning to the end of the file.
  QByteArray MediaData = AL.DataToEnd ? U32(0) + QByteArray("mdat") + Data : Atom("mdat", Data, AL.LargeHeaders);
  // The mdat header is 8 or 16 bytes.
  const int DataHeader = MediaData.size() - Data.size();
  if (AL.MovieFirst) {
    // Offsets have fixed width, so the movie's size does not depend on ADataStart. A first build
    // at 0 measures it, and the second writes the real offsets.
    const qsizetype MovieSize = Movie(AL, 0).size();
    return Type + Movie(AL, quint64(Type.size() + MovieSize + DataHeader)) + MediaData;
  }
  // With the movie last, the data starts right after ftyp and the mdat header.
  return Type + MediaData + Movie(AL, quint64(Type.size() + DataHeader));
}

// --- reading, independent of the library ---

struct TAtom {
  QByteArray Name;
  qint64 Offset = 0;
  qint64 Size = 0;
  // 8, or 16 when the size field is 1 and a 64-bit size follows.
  int Header = 8;
  QByteArray Path; // "moov/trak/mdia/..."
};

// Every atom of the usual containers, in file order.
inline std::vector<TAtom> Atoms(const QByteArray &AFile) {
  static const std::set<QByteArray> Containers = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts", "dinf"};
  std::vector<TAtom> Out;
  std::function<void(qint64, qint64, const QByteArray &)> Walk = [&](qint64 AStart, qint64 AEnd, const QByteArray &APath) {
    // At least 8 bytes are needed for a header.
    for (qint64 P = AStart; P + 8 <= AEnd;) {
      TAtom A;
      A.Offset = P;
      A.Name = AFile.mid(P + 4, 4);
      quint64 S = qFromBigEndian<quint32>(AFile.constData() + P);
      if (S == 1) {
        S = qFromBigEndian<quint64>(AFile.constData() + P + 8);
        A.Header = 16;
      } else if (S == 0) {
        // Size 0 reaches to the end of the enclosing range, not necessarily of the file.
        S = quint64(AEnd - P);
      }
      // A size below its header or beyond the range ends the walk of this level only; later atoms
      // at this level are not listed.
      if (S < quint64(A.Header) || qint64(S) > AEnd - P)
        return;
      A.Size = qint64(S);
      A.Path = APath.isEmpty() ? A.Name : APath + '/' + A.Name;
      Out.push_back(A);
      // meta and stsd are not containers here, so their children are never listed.
      if (Containers.count(A.Name))
        Walk(P + A.Header, P + A.Size, A.Path);
      P += A.Size;
    }
  };
  Walk(0, AFile.size(), {});
  return Out;
}

inline const TAtom *Find(const std::vector<TAtom> &AAtoms, const QByteArray &APath) {
  // Returns the first match in file order. The pointer stays valid only while the vector lives.
  for (const TAtom &A : AAtoms)
    if (A.Path == APath)
      return &A;
  return nullptr;
}

// The chunk offsets of every table, in file order.
inline std::vector<std::vector<quint64>> ChunkOffsets(const QByteArray &AFile) {
  std::vector<std::vector<quint64>> Out;
  for (const TAtom &A : Atoms(AFile)) {
    if (A.Name != "stco" && A.Name != "co64")
      continue;
    const int W = A.Name == "co64" ? 8 : 4;
    const qint64 Body = A.Offset + A.Header;
    // The count follows the version/flags word.
    const quint32 Count = qFromBigEndian<quint32>(AFile.constData() + Body + 4);
    std::vector<quint64> T;
    for (quint32 I = 0; I < Count; ++I)
      T.push_back(W == 8 ? qFromBigEndian<quint64>(AFile.constData() + Body + 8 + I * 8)
                         : qFromBigEndian<quint32>(AFile.constData() + Body + 8 + I * 4));
    Out.push_back(T);
  }
  return Out;
}

// The bytes of every top-level "mdat", joined.
inline QByteArray MediaData(const QByteArray &AFile) {
  QByteArray Out;
  for (const TAtom &A : Atoms(AFile))
    if (A.Path == "mdat")
      Out += AFile.mid(A.Offset + A.Header, A.Size - A.Header);
  return Out;
}

// Rebuilds a file with its chunk offset tables as "co64", the headers of the atoms named in
// ALarge in the 64-bit form, and without the atoms named in ADrop, moving every chunk offset with
// its data.
inline QByteArray Rebuild(const QByteArray &AFile, bool ACo64, const std::set<QByteArray> &ALarge,
                          const std::set<QByteArray> &ADrop = {}) {
  static const std::set<QByteArray> Containers = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts", "dinf"};
  std::function<QByteArray(qint64, qint64, const std::function<quint64(quint64)> &)> Body;
  // Parses the atom at P and sets ANext even when it is dropped, so the walk steps over it.
  auto One = [&](qint64 P, qint64 AEnd, const std::function<quint64(quint64)> &AMap, qint64 &ANext) -> QByteArray {
    quint64 S = qFromBigEndian<quint32>(AFile.constData() + P);
    int H = 8;
    if (S == 1) {
      S = qFromBigEndian<quint64>(AFile.constData() + P + 8);
      H = 16;
    } else if (S == 0) {
      S = quint64(AEnd - P);
    }
    ANext = P + qint64(S);
    const QByteArray Name = AFile.mid(P + 4, 4);
    if (ADrop.count(Name))
      return QByteArray();
    QByteArray Inner;
    QByteArray OutName = Name;
    if (Containers.count(Name)) {
      Inner = Body(P + H, P + qint64(S), AMap);
    } else if (Name == "stco" || Name == "co64") {
      const int W = Name == "co64" ? 8 : 4;
      const quint32 Count = qFromBigEndian<quint32>(AFile.constData() + P + H + 4);
      Inner = AFile.mid(P + H, 8);
      // With ACo64 every table becomes co64. A co64 table stays co64 either way and is never
      // narrowed.
      const bool Wide = ACo64 || W == 8;
      OutName = Wide ? "co64" : "stco";
      for (quint32 I = 0; I < Count; ++I) {
        const quint64 E = W == 8 ? qFromBigEndian<quint64>(AFile.constData() + P + H + 8 + I * 8)
                                 : qFromBigEndian<quint32>(AFile.constData() + P + H + 8 + I * 4);
        Inner += Wide ? U64(AMap(E)) : U32(quint32(AMap(E)));
      }
    } else {
      Inner = AFile.mid(P + H, qint64(S) - H);
    }
    // The size is recomputed, so a size-0 atom gets an explicit size; the large form is used when
    // the name is in ALarge.
    return Atom(OutName, Inner, ALarge.count(Name) > 0);
  };
  Body = [&](qint64 AStart, qint64 AEnd, const std::function<quint64(quint64)> &AMap) {
    QByteArray Out;
    for (qint64 P = AStart, Next = 0; P + 8 <= AEnd; P = Next)
      Out += One(P, AEnd, AMap, Next);
    return Out;
  };
  // First pass for the layout, second with every offset moved by where its atom went.
  std::vector<std::pair<qint64, qint64>> OldStarts, NewStarts; // body starts of top-level atoms
  auto TopLevel = [&](const std::function<quint64(quint64)> &AMap, std::vector<std::pair<qint64, qint64>> *AStarts) {
    QByteArray Out;
    for (qint64 P = 0, Next = 0; P + 8 <= AFile.size(); P = Next) {
      const QByteArray A = One(P, AFile.size(), AMap, Next);
      if (AStarts) {
        // Header widths before and after give where each top-level body starts.
        const int OldH = qFromBigEndian<quint32>(AFile.constData() + P) == 1 ? 16 : 8;
        const int NewH = qFromBigEndian<quint32>(A.constData()) == 1 ? 16 : 8;
        OldStarts.push_back({P + OldH, Next});
        AStarts->push_back({Out.size() + NewH, 0});
      }
      Out += A;
    }
    return Out;
  };
  // The first pass only records the layout. Output sizes do not depend on offset values, so that
  // layout still holds in the second pass.
  TopLevel([](quint64 E) { return E; }, &NewStarts);
  return TopLevel(
      [&](quint64 E) {
        for (size_t I = 0; I < OldStarts.size(); ++I)
          if (qint64(E) >= OldStarts[I].first && qint64(E) < OldStarts[I].second)
            return quint64(qint64(E) - OldStarts[I].first + NewStarts[I].first);
        return E;
      },
      nullptr);
}

inline bool WriteFile(const QString &AName, const QByteArray &ABytes) {
  QFile F(AName);
  // The file is truncated first; the result is true only if it opened and every byte was written.
  return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(ABytes) == ABytes.size();
}

inline QByteArray ReadFile(const QString &AName) {
  QFile F(AName);
  // A file that cannot be opened reads as empty.
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace M4AFiles
