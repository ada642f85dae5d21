/*
 * Reads and writes the byte-level pieces of MPEG-4 atoms and sorts item names into kinds.
 * ParseAtomHeader decodes one header and clamps its size to the room the caller reports.
 * ChildAtoms walks a body by calling it again and again, handing out views into the caller's
 * buffer, so that buffer must outlive the returned list. The writers append big-endian numbers and
 * four-byte names to a QByteArray, and the Is... checks compare a name against fixed name lists.
 */
#include "M4AHelperUnit.h"

#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace {

// "©" is the byte A9 in item names.
constexpr const char *TextAtoms[] = {
    "\xA9" "nam", "muar", "tit3", "alba", "aART", "remx", "feat", "soal", "also", "soar", "arso", "sonm", "tiso",
    "biog", "orfn", "pref", "situ", "stud", "temp", "otit", "mlng", "pose", "sutr", "rely", "astt", "oyer", "agui",
    "tmed", "curl", "owne", "pron", "purl", "tipl", "tmcl", "soaa", "\xA9" "cpy", "\xA9" "day", "\xA9" "ART",
    "\xA9" "gen", "labl", "\xA9" "alb", "\xA9" "cmt", "\xA9" "too", "\xA9" "wrt", "furl", "aurl", "surl", "rurl",
    "burl", "orch", "cond", "lyrt", "olyr", "rnam", "\xA9" "ope", "\xA9" "url", "\xA9" "enc", "mood", "ISRC",
    "cat#", "\xA9" "grp", "\xA9" "lyr", "puid", "mcf1", "mcf2", "mcf3", "mcf4", "mcf5", "m2ra", "tkey"};

// Each list entry is taken as exactly four bytes and the view comparison also compares lengths, so
// a name of any other length never matches.
bool InList(QByteArrayView AName, const auto &AList) {
  return std::any_of(std::begin(AList), std::end(AList), [&](const char *K) { return AName == QByteArrayView(K, 4); });
}

} // namespace

bool TM4AHelper::ParseAtomHeader(QByteArrayView AHead, quint64 AAvailable, TM4AAtomHeader &AHeader) {
  if (AHead.size() < 8 || AAvailable < 8)
    return false;
  // The reset matters because ChildAtoms reuses one header object: without it a Truncated flag, a
  // 16-byte HeaderSize or an sfLarge form from the previous atom would carry over.
  AHeader = TM4AAtomHeader();
  const quint32 Size32 = qFromBigEndian<quint32>(AHead.data());
  AHeader.Name = AHead.sliced(4, 4).toByteArray();
  // A 32-bit size of 1 means the real size follows the name as a 64-bit number, so the header
  // grows to 16 bytes and both the view and the room must cover them.
  if (Size32 == 1) {
    if (AHead.size() < 16 || AAvailable < 16)
      return false;
    AHeader.Form = TM4ASizeForm::sfLarge;
    AHeader.HeaderSize = 16;
    AHeader.Declared = qFromBigEndian<quint64>(AHead.data() + 8);
  } else if (Size32 == 0) {
    AHeader.Form = TM4ASizeForm::sfToEnd;
    AHeader.Size = AAvailable;
    return true;
  } else {
    AHeader.Declared = Size32;
  }
  // A declared size that cannot hold its own header is refused; e.g. a size field of 4 gives
  // Declared 4, below HeaderSize 8.
  if (AHeader.Declared < quint64(AHeader.HeaderSize))
    return false;
  // Example: Declared 100 with AAvailable 60 gives Truncated true and Size 60, so the caller only
  // ever reads the 60 bytes that are there.
  AHeader.Truncated = AHeader.Declared > AAvailable;
  AHeader.Size = std::min(AHeader.Declared, AAvailable);
  return true;
}

std::vector<TM4AChildAtom> TM4AHelper::ChildAtoms(QByteArrayView ABody) {
  std::vector<TM4AChildAtom> Result;
  qsizetype Pos = 0;
  TM4AAtomHeader H;
  // Inside items and the "meta" atom a size of 0 is no "to the end": such an atom is damage.
  while (ParseAtomHeader(ABody.sliced(Pos), quint64(ABody.size() - Pos), H) && H.Form != TM4ASizeForm::sfToEnd) {
    // Bytes covers the whole atom, header included, and HeaderSize lets Body() skip 8 or 16 bytes;
    // Pos then advances by the clamped size, which is at least the header size, so the loop always
    // moves forward.
    Result.push_back({ABody.sliced(Pos + 4, 4), ABody.sliced(Pos, qsizetype(H.Size)), H.HeaderSize});
    Pos += qsizetype(H.Size);
    // A truncated atom was cut to all the bytes left in ABody, so it is the last one listed.
    if (H.Truncated)
      break;
  }
  return Result;
}

// Each byte is shifted in from the right, so the first byte becomes the most significant: bytes 01
// 02 give 0x0102. A missing position, including a negative one, still shifts in a 0, so bytes {01}
// read with ACount 2 give 0x0100.
quint64 TM4AHelper::GetBytes(QByteArrayView AData, qsizetype AOffset, int ACount) {
  quint64 V = 0;
  for (int I = 0; I < ACount; ++I) {
    const qsizetype P = AOffset + I;
    V = (V << 8) | (P >= 0 && P < AData.size() ? quint8(AData[P]) : 0u);
  }
  return V;
}

// Always writes exactly four name bytes, cutting a longer name and padding a shorter one with
// spaces, so the header is 8 bytes long; ASize is written as given.
void TM4AHelper::WriteAtomHeader(QByteArray &AStream, QByteArrayView AName, quint32 ASize) {
  WriteBigEndian(AStream, ASize);
  AStream.append(AName.first(std::min<qsizetype>(4, AName.size())));
  for (qsizetype I = AName.size(); I < 4; ++I)
    AStream.append(' ');
}

void TM4AHelper::WriteBigEndian(QByteArray &AStream, quint32 AValue) {
  char B[4];
  qToBigEndian<quint32>(AValue, B);
  AStream.append(B, 4);
}

void TM4AHelper::WriteBigEndian16Bit(QByteArray &AStream, quint16 AValue) {
  char B[2];
  qToBigEndian<quint16>(AValue, B);
  AStream.append(B, 2);
}

bool TM4AHelper::IsTextAtom(QByteArrayView AName) { return InList(AName, TextAtoms); }

bool TM4AHelper::IsInteger16Atom(QByteArrayView AName) {
  static constexpr const char *Names[] = {"gnre", "obsc", "rtyp", "qual", "tmpo", "rati"};
  return InList(AName, Names);
}

bool TM4AHelper::IsTrackAtom(QByteArrayView AName) {
  return AName == QByteArrayView("trkn") || AName == QByteArrayView("disk");
}

// A first byte of A9 gives 1 whatever follows. Otherwise only a case-insensitive match with "aArt"
// gives 1, so "aART" and "aart" both count.
quint32 TM4AHelper::GetFlagsForTextAtom(QByteArrayView AName) {
  if (!AName.isEmpty() && quint8(AName[0]) == 0xA9)
    return 1;
  return QString::fromLatin1(AName).compare(QLatin1String("aArt"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}
