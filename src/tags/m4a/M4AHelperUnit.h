#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class TPMKByteStream;

// How an atom's size field was written: the size itself, 1 with a 64-bit size after the name,
// or 0 for "to the end of the enclosing atom (or file)".
enum class TM4ASizeForm : quint8 { sfNormal, sfLarge, sfToEnd };

// One atom header as found in the bytes, its size checked against the room there is.
struct TM4AAtomHeader {
  QByteArray Name;     // 4 bytes
  quint64 Size = 0;    // header included; clamped to the room available
  quint64 Declared = 0; // the size the header claims (0 for sfToEnd)
  int HeaderSize = 8;  // 8, or 16 with a 64-bit size
  TM4ASizeForm Form = TM4ASizeForm::sfNormal;
  bool Truncated = false; // the claimed size ran past the room available
};

// An atom inside a bounded body: its name and its bytes, header included.
struct TM4AChildAtom {
  QByteArrayView Name;
  QByteArrayView Bytes;
  int HeaderSize = 8;
  QByteArrayView Body() const { return Bytes.sliced(HeaderSize); }
};

// Byte helpers of the MPEG-4 atom format (all numbers big-endian) and the item kinds of the
// metadata item list, by item name.
class TM4AHelper {
public:
  TM4AHelper() = delete;

  // AHead holds the first bytes of the atom (16 are enough); AAvailable is the room from the
  // atom's start to the end of what encloses it. False when no valid header is there: fewer
  // than 8 bytes, a size below the header's own, or a 64-bit size cut short.
  static bool ParseAtomHeader(QByteArrayView AHead, quint64 AAvailable, TM4AAtomHeader &AHeader);

  // The atoms that follow one another in ABody, up to the first invalid header or size 0; an
  // atom that claims more than is left ends the list after it, cut to what is there.
  static std::vector<TM4AChildAtom> ChildAtoms(QByteArrayView ABody);

  // 1 to 8 bytes as a big-endian unsigned number; 0 for bytes that are not there.
  static quint64 GetBytes(QByteArrayView AData, qsizetype AOffset, int ACount);
  // 16.16 fixed point.
  static double GetFP16(quint32 AValue) { return double(AValue >> 16) + double(AValue & 0xFFFF) / 65536.0; }

  static void WriteString(QByteArray &AStream, QByteArrayView AString) { AStream.append(AString); }
  static void WriteAtomHeader(QByteArray &AStream, QByteArrayView AName, quint32 ASize);
  static void WriteBigEndian(QByteArray &AStream, quint32 AValue);
  static void WriteBigEndian16Bit(QByteArray &AStream, quint16 AValue);
  static void WriteByte(QByteArray &AStream, quint8 AValue) { AStream.append(char(AValue)); }

  static bool IsTextAtom(QByteArrayView AName);
  static bool IsInteger16Atom(QByteArrayView AName);
  static bool IsTrackAtom(QByteArrayView AName);
  static bool IsBooleanAtom(QByteArrayView AName) { return AName == QByteArrayView("cpil"); }
  static bool IsPictureAtom(QByteArrayView AName) { return AName == QByteArrayView("covr"); }
  static bool IsCustomAtom(QByteArrayView AName) { return AName == QByteArrayView("----"); }
  // 1 (UTF-8, shown as text by players) for the "©" keys and "aART", 0 otherwise.
  static quint32 GetFlagsForTextAtom(QByteArrayView AName);
  // 21 (signed integer) for the tempo, 0 otherwise.
  static quint32 GetFlagsForInt16Atom(QByteArrayView AName) { return AName == QByteArrayView("tmpo") ? 21 : 0; }

  // The key as text: the byte A9 is the character "©".
  static QString KeyText(QByteArrayView AKey) { return QString::fromLatin1(AKey); }
};
