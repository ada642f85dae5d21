/*
 * Reads an MPEG-4 file's atom tree into a flat list and derives its stream properties from it.
 * LoadFromStream checks the first atom's name. Walk then descends into the container atoms, giving
 * each atom an ID equal to its list index and recording its parent's ID, and flags damage and
 * fragments on the way. ReadProperties takes the length from the movie header, the format from the
 * first sound track's sample description and the bit rate from the top-level media data. When
 * LoadSTCO is set, ReadChunkOffsetTables loads every table the tag writer must shift. The lookups
 * scan this list, so they rely on a parent being listed before its children.
 */
#include "PMKM4AFileUnit.h"

#include "PMKM4AMVHDAtomUnit.h"
#include "PMKM4ASTSDAtomUnit.h"
#include "PMKM4ATagUnit.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Containers whose children the walk reads. "meta" is not among them: the tag reads its body.
bool IsContainer(QByteArrayView AName) {
  static constexpr const char *Names[] = {"moov", "trak", "mdia", "minf", "dinf", "stbl", "udta", "edts", "mvex"};
  return std::any_of(std::begin(Names), std::end(Names), [&](const char *N) { return AName == QByteArrayView(N, 4); });
}

// Nesting deeper than any real file has, and more atoms than any real file has: the rest is not
// read (and the file counts as damaged, so it is not rewritten).
constexpr int MaxDepth = 16;
constexpr size_t MaxAtoms = 200000;
// Bytes left over behind the last atom of a container are checked for being zero padding up to
// this size; more is taken as something that is not understood.
constexpr qint64 MaxLeftoverCheck = 64 * 1024;

// An atom whose name is four zero bytes ends the walk of its list; the bytes from there on are
// checked like any leftover.
const QByteArray ZeroName(4, '\0');
constexpr quint64 MaxMetaSize = 512ULL * 1024 * 1024;

} // namespace

TM4AFile::TM4AFile() = default;
TM4AFile::~TM4AFile() = default;

// The size is bounded only by the largest quint64 here, so only the header's form and its name
// decide.
bool TM4AFile::IsM4AStream(QByteArrayView AFirstBytes) {
  TM4AAtomHeader H;
  if (!TM4AHelper::ParseAtomHeader(AFirstBytes, std::numeric_limits<quint64>::max(), H))
    return false;
  static constexpr const char *Starts[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
  return std::any_of(std::begin(Starts), std::end(Starts), [&](const char *N) { return H.Name == N; });
}

void TM4AFile::Reset() {
  FAtomList.clear();
  FChunkOffsetTables.clear();
  FIsValid = FExists = FDamaged = FFragmented = false;
  FBitrate = FDuration = FSampleRate = FFileSize = FBitsPerSample = 0;
  FChannels = 0;
  FVersion.clear();
  FProfileName.clear();
}

void TM4AFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  Reset();
  // peek leaves the position at 0 for the walk; a stream whose first atom has none of
  // IsM4AStream's names stays invalid, with everything reset.
  if (!AStream.seek(0) || !IsM4AStream(AStream.peek(16)))
    return;
  Walk(AStream, 0, quint64(AStream.size()), nullptr, 0);
  // A stream with no readable atom is left invalid; a single atom is enough for it to count as
  // existing.
  if (FAtomList.empty())
    return;
  FIsValid = FExists = true;
  int Movies = 0;
  for (const auto &A : FAtomList)
    if (A->ParentID() < 0 && A->Name() == "moov")
      ++Movies;
  // A second top-level movie atom marks the file damaged, and the tag writer refuses damaged
  // files.
  FDamaged = FDamaged || Movies > 1;
  ReadProperties(AStream);
  if (FLoadSTCO)
    ReadChunkOffsetTables(AStream);
  // Only the extension tells protected files apart; with the empty name the tag writer passes, the
  // version is "AAC".
  FVersion = QFileInfo(AFilename).suffix().compare(QLatin1String("m4p"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("AAC (Protected)")
                 : QStringLiteral("AAC");
}

// Reads the atoms of [AStart, AEnd) in order and recurses into containers, so the list ends up in
// file order with each container ahead of its children. Every atom's ID is its list index, so
// ParentAtom finds a parent by index.
void TM4AFile::Walk(QIODevice &AStream, quint64 AStart, quint64 AEnd, TM4AAtom *AParent, int ADepth) {
  quint64 Pos = AStart;
  // Fewer than 8 bytes cannot hold a header; they are accepted as they are.
  while (AEnd - Pos >= 8) {
    if (FAtomList.size() >= MaxAtoms || !AStream.seek(qint64(Pos))) {
      FDamaged = true;
      return;
    }
    auto A = std::make_unique<TM4AAtom>();
    // An atom that fails to load ends this list without marking damage by itself; the leftover
    // check below then judges its still unread bytes.
    if (!A->LoadFromStream(AStream, AEnd - Pos) || A->Name() == ZeroName)
      break;
    FDamaged = FDamaged || A->Truncated();
    const QByteArray &Name = A->Name();
    // Fragment atoms count only at the top level, "mvex" at any depth; the tag writer refuses
    // files flagged here.
    if ((!AParent && (Name == "moof" || Name == "mfra" || Name == "sidx")) || Name == "mvex")
      FFragmented = true;
    A->SetID(qint32(FAtomList.size()));
    A->SetParentID(AParent ? AParent->ID() : -1);
    TM4AAtom *Added = A.get();
    FAtomList.push_back(std::move(A));
    // Nesting that is too deep keeps the atom in the list but skips its children and marks the
    // file damaged.
    if (IsContainer(Name)) {
      if (ADepth >= MaxDepth)
        FDamaged = true;
      else
        Walk(AStream, Added->BodyOffset(), Added->End(), Added, ADepth + 1);
    }
    Pos = Added->End();
  }
  // ChildrenEnd is where this container's atoms stop, before any padding; the tag writer inserts
  // new atoms there.
  if (AParent)
    AParent->SetChildrenEnd(Pos);
  // What is left must be too short for an atom, or zero padding (QuickTime ends some lists with
  // zeros); anything else may hold atoms this walk could not see.
  const quint64 Left = AEnd - Pos;
  // Example: 12 zero bytes behind the last child pass; 12 bytes with one nonzero byte, or more
  // than 64 KiB of anything, mark the file damaged.
  if (Left >= 8) {
    if (Left > quint64(MaxLeftoverCheck) || !AStream.seek(qint64(Pos)))
      FDamaged = true;
    else
      FDamaged = FDamaged || AStream.read(qint64(Left)).count('\0') != qsizetype(Left);
  }
}

// First match in file order at any depth, so a name that occurs in several tracks returns the
// earliest one.
TM4AAtom *TM4AFile::FindAtomByName(QByteArrayView AName) const {
  for (const auto &A : FAtomList)
    if (A->Name() == AName)
      return A.get();
  return nullptr;
}

TM4AAtom *TM4AFile::ParentAtom(const TM4AAtom *AAtom) const {
  // IDs are list indices, so the parent is looked up directly; top-level atoms carry -1.
  if (!AAtom || AAtom->ParentID() < 0 || AAtom->ParentID() >= AtomCount())
    return nullptr;
  return FAtomList[size_t(AAtom->ParentID())].get();
}

// A linear scan of the whole list; since children follow their parent, the first hit is the first
// child.
TM4AAtom *TM4AFile::FirstChildAtom(const TM4AAtom *AAtom) const {
  if (!AAtom)
    return nullptr;
  for (const auto &A : FAtomList)
    if (A->ParentID() == AAtom->ID())
      return A.get();
  return nullptr;
}

TM4AAtom *TM4AFile::ChildAtom(const TM4AAtom *AParent, QByteArrayView AName) const {
  if (!AParent)
    return nullptr;
  // Children follow their parent in the list.
  for (size_t I = size_t(AParent->ID()) + 1; I < FAtomList.size(); ++I)
    if (FAtomList[I]->ParentID() == AParent->ID() && FAtomList[I]->Name() == AName)
      return FAtomList[I].get();
  return nullptr;
}

TM4AAtom *TM4AFile::MovieAtom() const {
  for (const auto &A : FAtomList)
    if (A->ParentID() < 0 && A->Name() == "moov")
      return A.get();
  return nullptr;
}

TM4AAtom *TM4AFile::UserDataAtom() const { return ChildAtom(MovieAtom(), "udta"); }

TM4AAtom *TM4AFile::MetaAtom() const { return ChildAtom(UserDataAtom(), "meta"); }

// Only the list entry is renamed and nothing is written; the tag writer then replaces the old
// "free" atom's bytes as if they were an old tag's.
TM4AAtom *TM4AFile::CreateMETAAtom() {
  TM4AAtom *First = FirstChildAtom(UserDataAtom());
  if (!First || First->Name() != "free")
    return nullptr;
  First->SetName("meta");
  return First;
}

// The name sits 4 bytes into the header in either size form, so only the name changes; the size
// stays, and the body is zeroed in 64 KiB blocks.
bool TM4AFile::ConvertAtomToFree(const TM4AAtom &AAtom, QIODevice &AStream) {
  if (!AStream.seek(qint64(AAtom.Offset() + 4)) || AStream.write("free", 4) != 4 ||
      !AStream.seek(qint64(AAtom.BodyOffset())))
    return false;
  const QByteArray Zeros(64 * 1024, '\0');
  for (quint64 Left = AAtom.Size() - quint64(AAtom.HeaderSize()); Left > 0;) {
    const qint64 N = qint64(std::min<quint64>(Left, quint64(Zeros.size())));
    if (AStream.write(Zeros.constData(), N) != N)
      return false;
    Left -= quint64(N);
  }
  return true;
}

// IDs follow file order, so this compares the last "moov" with the last "mdat". With a "moov" and
// no "mdat" it is true; with neither it is false.
bool TM4AFile::MOOVAtomAppearsAfterMDATAtom() const {
  int LastMovie = -1;
  int LastData = -1;
  for (const auto &A : FAtomList) {
    if (A->Name() == "moov")
      LastMovie = A->ID();
    else if (A->Name() == "mdat")
      LastData = A->ID();
  }
  return LastData < LastMovie;
}

// FBitrate is in kbit/s as ReadProperties rounds it, so a file counts as VBR unless its rate
// equals one of these values exactly; 0 (no duration) counts as VBR.
bool TM4AFile::GetIsVBR() const {
  static constexpr quint32 Constant[] = {16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 388, 448};
  return std::find(std::begin(Constant), std::end(Constant), FBitrate) == std::end(Constant);
}

bool TM4AFile::IsAncestor(const TM4AAtom *AAncestor, const TM4AAtom *AAtom) const {
  for (const TM4AAtom *P = ParentAtom(AAtom); P; P = ParentAtom(P))
    if (P == AAncestor)
      return true;
  return false;
}

// Only tracks directly inside the movie atom count. With no movie atom, -2 matches no parent ID,
// so every atom is skipped and the file's first "stsd" is used.
TM4AAtom *TM4AFile::SampleDescription(QIODevice &AStream, bool &ASound) const {
  ASound = false;
  const TM4AAtom *Movie = MovieAtom();
  for (const auto &T : FAtomList) {
    if (T->Name() != "trak" || T->ParentID() != (Movie ? Movie->ID() : -2))
      continue;
    const TM4AAtom *Media = ChildAtom(T.get(), "mdia");
    const TM4AAtom *Handler = ChildAtom(Media, "hdlr");
    // The handler type is the third 4-byte field of the "hdlr" body, so the body must hold at
    // least 12 bytes.
    if (!Handler || Handler->Size() < quint64(Handler->HeaderSize()) + 12 || !AStream.seek(qint64(Handler->BodyOffset()) + 8))
      continue;
    if (AStream.read(4) != "soun")
      continue;
    if (TM4AAtom *D = ChildAtom(ChildAtom(ChildAtom(Media, "minf"), "stbl"), "stsd")) {
      ASound = true;
      return D;
    }
  }
  // When no sound track has a sample description, the first "stsd" anywhere is used, with ASound
  // false.
  return FindAtomByName("stsd");
}

void TM4AFile::ReadProperties(QIODevice &AStream) {
  double Seconds = 0;
  if (const TM4AAtom *Header = ChildAtom(MovieAtom(), "mvhd")) {
    TM4AMVHDAtom M;
    if (AStream.seek(qint64(Header->BodyOffset())) &&
        M.LoadFromStream(AStream, Header->Size() - quint64(Header->HeaderSize())) && M.TimeScale() > 0) {
      // Example: a duration of 2,646,000 at a time scale of 44,100 is 60 s; FDuration is rounded
      // and clamped to 32 bits.
      Seconds = double(M.Duration()) / double(M.TimeScale());
      FDuration = quint32(std::min(std::nearbyint(Seconds), 4294967295.0));
    }
  }
  bool Sound = false;
  if (const TM4AAtom *Description = SampleDescription(AStream, Sound)) {
    TM4ASTSDAtom S;
    S.SetSoundTrack(Sound);
    if (AStream.seek(qint64(Description->BodyOffset())) &&
        S.LoadFromStream(AStream, Description->Size() - quint64(Description->HeaderSize()))) {
      const TSampleDescriptionTable &T = S.SampleDescriptionTable();
      // Channel counts above 255 are clamped to fit the 8-bit field.
      FChannels = quint8(std::min<quint32>(T.AudioChannels, 255));
      FBitsPerSample = T.AudioBitDepth;
      FSampleRate = T.AudioSampleRate;
      FProfileName = T.DataFormat == "mp4a"   ? QStringLiteral("AAC")
                     : T.DataFormat == "mp4s" ? QStringLiteral("MPEG4 multiplexed stream")
                                              : QStringLiteral("Unknown");
    }
  }
  // Only the sizes of top-level "mdat" atoms, headers included, are summed; FFileSize holds that
  // sum, not the file's length.
  quint64 MediaBytes = 0;
  for (const auto &A : FAtomList)
    if (A->ParentID() < 0 && A->Name() == "mdat")
      MediaBytes += A->Size();
  FFileSize = quint32(std::min<quint64>(MediaBytes, 0xFFFFFFFF));
  // Kilobits per second over the movie length: 4,000,000 bytes over 250 s give 128. Without a
  // usable movie header the bit rate stays 0.
  if (Seconds > 0)
    FBitrate = quint32(std::min(std::nearbyint(double(MediaBytes) * 8.0 / Seconds / 1000.0), 4294967295.0));
}

void TM4AFile::ReadChunkOffsetTables(QIODevice &AStream) {
  const TM4AAtom *Movie = MovieAtom();
  for (const auto &A : FAtomList) {
    if (A->Name() != "stco" && A->Name() != "co64")
      continue;
    // Only the sample tables of the movie's tracks hold chunk offsets.
    const TM4AAtom *Parent = ParentAtom(A.get());
    if (!Parent || Parent->Name() != "stbl" || !Movie || !IsAncestor(Movie, A.get()))
      continue;
    auto T = std::make_unique<TM4ASTCOAtom>();
    // SetAtom copies the name first, so the table knows whether its entries are 4 or 8 bytes wide
    // before LoadFromStream reads them.
    T->SetAtom(*A);
    T->SetID(A->ID());
    T->SetParentID(A->ParentID());
    // A table that fails to load or is cut short is still kept in the list, but it marks the file
    // damaged, which stops any rewrite.
    if (!AStream.seek(qint64(A->BodyOffset())) || !T->LoadFromStream(AStream, A->Size() - quint64(A->HeaderSize())) ||
        T->Truncated())
      FDamaged = true;
    FChunkOffsetTables.push_back(std::move(T));
  }
}

bool TM4AFile::LoadTag(QIODevice &AStream, TM4ATag &ATag) const {
  const TM4AAtom *Meta = MetaAtom();
  if (!Meta) {
    // Both early returns empty ATag, so the caller never keeps a tag from an earlier load.
    ATag.LoadFromBytes({});
    return false;
  }
  // The atom as far as its parent holds it, whatever its header claims; a "meta" atom larger
  // than any tag anybody wrote is not read into memory.
  if (Meta->Size() > MaxMetaSize || !AStream.seek(qint64(Meta->Offset()))) {
    ATag.LoadFromBytes({});
    return false;
  }
  // The whole atom, header included, goes to the tag; its offset is clamped to the 32-bit range
  // the tag stores.
  const bool Read = ATag.LoadFromBytes(AStream.read(qint64(Meta->Size())));
  ATag.SetOffsetInStream(qint32(std::min<quint64>(Meta->Offset(), 0x7FFFFFFF)));
  return Read;
}
