/*
 * Holds a movie atom in memory as a TM4ANode tree and writes it back. ReadMovie loads the file and
 * reads the movie atom's bytes. Parse splits those bytes into nodes, leaves keeping their raw
 * bodies. TailOf and RestoreTails keep the zero bytes behind each container's atoms, so they are
 * written back. Serialize rebuilds every header from the new body size. The helpers find tracks
 * and read or write big-endian fields of full atoms.
 */
#include "PMKM4AMovieTreeUnit.h"

#include "M4AHelperUnit.h"
#include "PMKM4AFileUnit.h"

#include <QIODevice>

#include <algorithm>

namespace M4AMovieTree {

namespace {

bool Fail(QString *AError, const QString &AText) {
  if (AError)
    *AError = AText;
  return false;
}

bool IsContainer(QByteArrayView AName) {
  static constexpr const char *Names[] = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts", "dinf", "tref"};
  return std::any_of(std::begin(Names), std::end(Names), [&](const char *N) { return AName == N; });
}

// False when the bytes are not a clean run of atoms.
bool Parse(QByteArrayView ABody, std::vector<TM4ANode> &AOut, int ADepth) {
  // Each container level adds one, so a container 17 levels below the movie fails the whole parse,
  // even when it is empty.
  if (ADepth > 16)
    return false;
  qsizetype Pos = 0;
  while (ABody.size() - Pos >= 8) {
    TM4AAtomHeader H;
    // A truncated header fails the whole parse, and ReadMovie then refuses the file.
    if (!TM4AHelper::ParseAtomHeader(ABody.sliced(Pos), quint64(ABody.size() - Pos), H) || H.Truncated)
      return false;
    TM4ANode N;
    N.Name = H.Name;
    const QByteArrayView Body = ABody.sliced(Pos + H.HeaderSize, qsizetype(H.Size) - H.HeaderSize);
    // Only the listed names are split into children; anything else, "meta" included, stays raw
    // bytes.
    N.Container = IsContainer(N.Name);
    if (N.Container) {
      if (!Parse(Body, N.Children, ADepth + 1))
        return false;
    } else {
      N.Body = Body.toByteArray();
    }
    AOut.push_back(std::move(N));
    Pos += qsizetype(H.Size);
  }
  // Leftover bytes pass only when they are all zero: 4 zero bytes behind the last atom pass, while
  // 4 bytes with one nonzero byte fail.
  return Pos == ABody.size() || ABody.sliced(Pos).count('\0') == ABody.size() - Pos;
}

// Skips whole atoms as long as their headers parse and returns what lies behind the last one; for
// a body Parse accepted, that is the zero leftover.
QByteArray TailOf(QByteArrayView ABody) {
  qsizetype Pos = 0;
  TM4AAtomHeader H;
  while (ABody.size() - Pos >= 8 && TM4AHelper::ParseAtomHeader(ABody.sliced(Pos), quint64(ABody.size() - Pos), H))
    Pos += qsizetype(H.Size);
  return ABody.sliced(Pos).toByteArray();
}

// Parse() leaves out the zero bytes behind a container's atoms; they are put back as they were.
void RestoreTails(QByteArrayView ABody, std::vector<TM4ANode> &ANodes) {
  // Walks the same bytes in the same order as Parse, so each header parses again and the N-th node
  // matches the N-th atom.
  qsizetype Pos = 0;
  for (TM4ANode &N : ANodes) {
    TM4AAtomHeader H;
    TM4AHelper::ParseAtomHeader(ABody.sliced(Pos), quint64(ABody.size() - Pos), H);
    const QByteArrayView Body = ABody.sliced(Pos + H.HeaderSize, qsizetype(H.Size) - H.HeaderSize);
    if (N.Container) {
      N.Tail = TailOf(Body);
      RestoreTails(Body, N.Children);
    }
    Pos += qsizetype(H.Size);
  }
}

} // namespace

// AFile stays loaded for the caller, and AMovie receives the movie's body as a tree.
bool ReadMovie(QIODevice &AStream, TM4AFile &AFile, TM4ANode &AMovie, QString *AError) {
  AFile.LoadFromStream(AStream, QString(), 0);
  if (!AFile.Exists())
    return Fail(AError, QStringLiteral("Not an MPEG-4 file"));
  const TM4AAtom *Movie = AFile.MovieAtom();
  if (!Movie)
    return Fail(AError, QStringLiteral("The file has no movie atom"));
  // The size cap keeps a huge movie atom out of memory; a truncated one does not hold the bytes
  // its size claims.
  if (Movie->Size() > MaxMovieSize || Movie->Truncated())
    return Fail(AError, QStringLiteral("The file's movie atom is damaged or too large"));
  if (!AStream.seek(qint64(Movie->BodyOffset())))
    return Fail(AError, QStringLiteral("The file's movie atom is damaged"));
  const QByteArray Body = AStream.read(qint64(Movie->End() - Movie->BodyOffset()));
  AMovie = TM4ANode();
  AMovie.Name = "moov";
  AMovie.Container = true;
  // A short read means the file ends before the atom does.
  if (qint64(Body.size()) != qint64(Movie->End() - Movie->BodyOffset()) || !Parse(Body, AMovie.Children, 0))
    return Fail(AError, QStringLiteral("The file's movie atom is damaged"));
  // The movie's own trailing zeros are kept here and each container's below, so Serialize writes
  // them back.
  AMovie.Tail = TailOf(Body);
  RestoreTails(Body, AMovie.Children);
  return true;
}

// The header is rebuilt from the serialized body, so the sizes of changed children come out right
// without patching.
QByteArray Serialize(const TM4ANode &ANode) {
  QByteArray Body;
  if (ANode.Container) {
    for (const TM4ANode &C : ANode.Children)
      Body.append(Serialize(C));
    Body.append(ANode.Tail);
  } else {
    Body = ANode.Body;
  }
  QByteArray Out;
  const quint64 Size = quint64(Body.size()) + 8;
  // A body too large for a 32-bit size gets size 1 and a 64-bit size that counts the 16-byte
  // header: a body of 0xFFFFFFF8 bytes gives 0xFFFFFFF8 + 16.
  if (Size > 0xFFFFFFFFu) {
    Put(Out, 1, 4);
    Out.append(ANode.Name);
    Put(Out, Size + 8, 8);
  } else {
    Put(Out, Size, 4);
    Out.append(ANode.Name);
  }
  return Out + Body;
}

TM4ANode Leaf(const char *AName, QByteArray ABody) {
  TM4ANode N;
  N.Name = AName;
  N.Body = std::move(ABody);
  return N;
}

TM4ANode Box(const char *AName, std::vector<TM4ANode> AChildren) {
  TM4ANode N;
  N.Name = AName;
  N.Container = true;
  N.Children = std::move(AChildren);
  return N;
}

TM4ANode *Child(TM4ANode &AParent, QByteArrayView AName) {
  for (TM4ANode &C : AParent.Children)
    if (C.Name == AName)
      return &C;
  return nullptr;
}

// Stops at the first missing name; for example, {"mdia", "hdlr"} from a track gives its handler
// atom or null.
TM4ANode *Path(TM4ANode &ARoot, std::initializer_list<const char *> ANames) {
  TM4ANode *N = &ARoot;
  for (const char *Name : ANames)
    if (!N || !(N = Child(*N, Name)))
      return nullptr;
  return N;
}

quint64 Get(QByteArrayView AData, qsizetype AOffset, int ACount) {
  return TM4AHelper::GetBytes(AData, AOffset, ACount);
}

// Appends AWidth bytes, most significant first: Put(B, 0x0102, 4) appends 00 00 01 02.
void Put(QByteArray &AOut, quint64 AValue, int AWidth) {
  for (int I = AWidth - 1; I >= 0; --I)
    AOut.append(char((AValue >> (8 * I)) & 0xFF));
}

// Overwrites in place, so AOut must already hold AAt + AWidth bytes.
void PutAt(QByteArray &AOut, qsizetype AAt, quint64 AValue, int AWidth) {
  for (int I = 0; I < AWidth; ++I)
    AOut[AAt + I] = char((AValue >> (8 * (AWidth - 1 - I))) & 0xFF);
}

// The version goes in the top byte and the flags in the low 24 bits: FullBody(1, 0) gives 01 00 00
// 00.
QByteArray FullBody(int AVersion, quint32 AFlags) {
  QByteArray B;
  Put(B, quint64(AVersion) << 24 | AFlags, 4);
  return B;
}

// An empty body or version 0 reads at AOffsetV0; any other version reads at AOffsetV1.
quint64 VersionedField(const QByteArray &ABody, int AOffsetV0, int AOffsetV1, int AWidth) {
  return Get(ABody, ABody.isEmpty() || ABody[0] == 0 ? AOffsetV0 : AOffsetV1, AWidth);
}

// In "tkhd", as in "mdhd" for MediaTimeScale, the field follows version-and-flags and two times of
// 4 bytes each in version 0 or 8 in version 1, hence 12 or 20.
quint32 TrackID(TM4ANode &ATrak) {
  const TM4ANode *H = Child(ATrak, "tkhd");
  return H ? quint32(VersionedField(H->Body, 12, 20, 4)) : 0;
}

QByteArray Handler(TM4ANode &ATrak) {
  const TM4ANode *H = Path(ATrak, {"mdia", "hdlr"});
  // The handler type is bytes 8 to 11 of the body; a shorter body gives an empty name.
  return H && H->Body.size() >= 12 ? H->Body.mid(8, 4) : QByteArray();
}

quint32 MediaTimeScale(TM4ANode &ATrak) {
  const TM4ANode *H = Path(ATrak, {"mdia", "mdhd"});
  return H ? quint32(VersionedField(H->Body, 12, 20, 4)) : 0;
}

// Only direct children of the movie count, and the first one in order is returned.
TM4ANode *SoundTrack(TM4ANode &AMovie) {
  for (TM4ANode &C : AMovie.Children)
    if (C.Name == "trak" && Handler(C) == "soun")
      return &C;
  return nullptr;
}

} // namespace M4AMovieTree
