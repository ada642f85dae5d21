/*
 * Classifies frame identifiers by looking them up in fixed lists, maps v2.2 identifiers onto their
 * four-character forms, and converts synchsafe integers and unsynchronised data. The class lists
 * are sorted at compile time, so each query is one binary search. The v2.2 key map is searched
 * front to back in its written order.
 */
#include "PMKAudioFileID3v2TagHelperUnit.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The lists are asked for every frame, several times: sorted once at compile time, searched by halves.
template <size_t N> constexpr std::array<std::string_view, N> Sorted(std::array<std::string_view, N> AList) {
  // std::sort is constexpr from C++20, so each array is already sorted when it is compiled.
  std::sort(AList.begin(), AList.end());
  return AList;
}

template <size_t N> bool InList(const std::array<std::string_view, N> &ASorted, QByteArrayView AKey) {
  // A key of any other length never matches, since string_view compares lengths too.
  const std::string_view Key(AKey.data(), size_t(AKey.size()));
  return std::binary_search(ASorted.begin(), ASorted.end(), Key);
}

// The count in the angle brackets must match the list: more strings than the count do not compile.
constexpr auto KnownIDs = Sorted<85>({
    "AENC", "ASPI", "APIC", "COMM", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK", "MCDI",
    "MLLT", "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVA2", "RVRB", "SEEK", "SIGN", "SYLT",
    "SYTC", "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG",
    "TENC", "TEXT", "TFLT", "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED",
    "TMOO", "TOAL", "TOFN", "TOLY", "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO",
    "TPUB", "TRCK", "TRSN", "TRSO", "TSOA", "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TSTU", "TXXX",
    "TYER", "UFID", "USER", "USLT", "WCOM", "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB",
    "WXXX"});

constexpr auto TextIDs = Sorted<48>({
    "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TCMP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG",
    "TENC", "TEXT", "TFLT", "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED",
    "TMOO", "TOAL", "TOFN", "TOLY", "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO",
    "TPUB", "TRCK", "TRSN", "TRSO", "TSOA", "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TSO2", "TSTU"});

constexpr auto WebIDs = Sorted<8>({"WCOM", "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB"});

constexpr auto FastloadIDs = Sorted<25>({
    "AENC", "ASPI", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK", "MCDI", "MLLT", "OWNE", "PRIV",
    "PCNT", "POSS", "RBUF", "RVA2", "RVRB", "SEEK", "SIGN", "SYLT", "SYTC", "UFID", "USLT", "USER"});

constexpr auto V22TextIDs = Sorted<25>({
    "TT1", "TT2", "TT3", "TP1", "TP2", "TP3", "TP4", "TCM", "TXT", "TCO", "TAL", "TYE", "TPA",
    "TRK", "TMT", "TBP", "TCR", "TPB", "TEN", "TOF", "TOT", "TOA", "TOL", "TOR", "TCP"});

struct TKeyPair {
  std::string_view From;
  const char *To;
};
// Every identifier in the v2.2 text list has a pair here; TSS and PIC are mapped as well, and TCP
// maps to TXXX.
constexpr TKeyPair V22Keys[] = {
    {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TCM", "TCOM"}, {"TXT", "TEXT"}, {"TCO", "TCON"},
    {"TAL", "TALB"}, {"TYE", "TDRC"}, {"TPA", "TPOS"}, {"TRK", "TRCK"}, {"TMT", "TMED"},
    {"TBP", "TBPM"}, {"TCR", "TCOP"}, {"TPB", "TPUB"}, {"TEN", "TENC"}, {"TSS", "TSST"},
    {"TOF", "TOFN"}, {"TOT", "TOAL"}, {"TOA", "TOPE"}, {"TOL", "TOLY"}, {"TOR", "TDOR"},
    {"TCP", "TXXX"}, {"PIC", "APIC"}};

} // namespace

bool TID3v2TagHelper::IsValidID3v2Key(QByteArrayView AKey) {
  if (AKey.size() != 4)
    return false;
  return std::all_of(AKey.begin(), AKey.end(),
                     [](char C) { return (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'); });
}

bool TID3v2TagHelper::IsKnownFrameID(QByteArrayView AKey) { return InList(KnownIDs, AKey); }
bool TID3v2TagHelper::IsID3v2TextFrame(QByteArrayView AKey) { return InList(TextIDs, AKey); }
bool TID3v2TagHelper::IsID3v2WebFrame(QByteArrayView AKey) { return InList(WebIDs, AKey); }
bool TID3v2TagHelper::IsFastloadFrame(QByteArrayView AKey) { return InList(FastloadIDs, AKey); }
bool TID3v2TagHelper::IsID3v22TextFrame(QByteArrayView AKey) { return InList(V22TextIDs, AKey); }

bool TID3v2TagHelper::IsExperimentalFrame(QByteArrayView AKey) {
  // Only the first byte is looked at; an empty key is not experimental.
  return !AKey.isEmpty() && (AKey[0] == 'X' || AKey[0] == 'Y' || AKey[0] == 'Z');
}

QByteArray TID3v2TagHelper::ConvertID3v22Key(QByteArrayView AKey) {
  const std::string_view Key(AKey.data(), size_t(AKey.size()));
  for (const TKeyPair &P : V22Keys)
    if (P.From == Key)
      return QByteArray(P.To);
  // An empty result means no mapping, as for COM.
  return {};
}

QByteArray TID3v2TagHelper::UnsynchronizeData(QByteArrayView AData) {
  QByteArray Result;
  Result.reserve(AData.size());
  for (qsizetype I = 0; I < AData.size(); ++I) {
    Result.append(AData[I]);
    // Only the 00 is dropped and the FF stays: FF 00 E0 becomes FF E0, and FF 00 00 becomes FF 00
    // because the loop steps past the removed byte.
    if (quint8(AData[I]) == 0xFF && I + 1 < AData.size() && AData[I + 1] == 0)
      ++I;
  }
  return Result;
}

quint32 TID3v2TagHelper::DecodeSynchsafe(QByteArrayView ABytes) {
  quint32 V = 0;
  // Only the first four bytes count, with bit 7 of each masked off: 00 00 02 01 gives 257, and a
  // single byte 7F gives 127.
  for (qsizetype I = 0; I < 4 && I < ABytes.size(); ++I)
    V = (V << 7) | (quint8(ABytes[I]) & 0x7F);
  return V;
}

QByteArray TID3v2TagHelper::EncodeSynchsafe(quint32 AValue) {
  QByteArray B(4, Qt::Uninitialized);
  // Bits above the 28th are dropped; 257 is written as 00 00 02 01.
  B[0] = char((AValue >> 21) & 0x7F);
  B[1] = char((AValue >> 14) & 0x7F);
  B[2] = char((AValue >> 7) & 0x7F);
  B[3] = char(AValue & 0x7F);
  return B;
}
