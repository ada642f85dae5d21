#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <array>
#include <optional>
#include <vector>

class QIODevice;

// A GUID as ASF stores it: 16 bytes, the first three groups little-endian.
using TASFGUID = std::array<quint8, 16>;

namespace ASFDetail {
constexpr quint8 HexValue(char AChar) {
  return quint8(AChar >= '0' && AChar <= '9' ? AChar - '0' : AChar >= 'A' && AChar <= 'F' ? AChar - 'A' + 10 : AChar - 'a' + 10);
}
constexpr quint8 HexByte(const char *AText) { return quint8(HexValue(AText[0]) << 4 | HexValue(AText[1])); }
// Little-endian integers appended to an object being built.
template <typename T> void PutLE(QByteArray &AOut, T AValue) {
  char B[sizeof(T)];
  qToLittleEndian(AValue, B);
  AOut.append(B, sizeof(T));
}
inline void PutU16(QByteArray &AOut, quint16 AValue) { PutLE(AOut, AValue); }
inline void PutU32(QByteArray &AOut, quint32 AValue) { PutLE(AOut, AValue); }
inline void PutU64(QByteArray &AOut, quint64 AValue) { PutLE(AOut, AValue); }
} // namespace ASFDetail

// "75B22630-668E-11CF-A6D9-00AA0062CE6C" as the 16 bytes a file holds.
constexpr TASFGUID ASFGUIDFromText(const char (&AText)[37]) {
  using ASFDetail::HexByte;
  return {HexByte(AText + 6),  HexByte(AText + 4),  HexByte(AText + 2),  HexByte(AText + 0),
          HexByte(AText + 11), HexByte(AText + 9),  HexByte(AText + 16), HexByte(AText + 14),
          HexByte(AText + 19), HexByte(AText + 21), HexByte(AText + 24), HexByte(AText + 26),
          HexByte(AText + 28), HexByte(AText + 30), HexByte(AText + 32), HexByte(AText + 34)};
}

// The object and type identifiers this program knows.
struct TASFGUIDs {
  TASFGUIDs() = delete;

  static constexpr TASFGUID Header = ASFGUIDFromText("75B22630-668E-11CF-A6D9-00AA0062CE6C");
  static constexpr TASFGUID Data = ASFGUIDFromText("75B22636-668E-11CF-A6D9-00AA0062CE6C");
  static constexpr TASFGUID FileProperties = ASFGUIDFromText("8CABDCA1-A947-11CF-8EE4-00C00C205365");
  static constexpr TASFGUID StreamProperties = ASFGUIDFromText("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
  static constexpr TASFGUID HeaderExtension = ASFGUIDFromText("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
  static constexpr TASFGUID HeaderExtensionReserved = ASFGUIDFromText("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
  static constexpr TASFGUID CodecList = ASFGUIDFromText("86D15240-311D-11D0-A3A4-00A0C90348F6");
  static constexpr TASFGUID CodecListReserved = ASFGUIDFromText("86D15241-311D-11D0-A3A4-00A0C90348F6");
  static constexpr TASFGUID ScriptCommand = ASFGUIDFromText("1EFB1A30-0B62-11D0-A39B-00A0C90348F6");
  static constexpr TASFGUID Marker = ASFGUIDFromText("F487CD01-A951-11CF-8EE6-00C00C205365");
  static constexpr TASFGUID BitrateMutualExclusion = ASFGUIDFromText("D6E229DC-35DA-11D1-9034-00A0C90349BE");
  static constexpr TASFGUID ErrorCorrection = ASFGUIDFromText("75B22635-668E-11CF-A6D9-00AA0062CE6C");
  static constexpr TASFGUID ContentDescription = ASFGUIDFromText("75B22633-668E-11CF-A6D9-00AA0062CE6C");
  static constexpr TASFGUID ExtendedContentDescription = ASFGUIDFromText("D2D0A440-E307-11D2-97F0-00A0C95EA850");
  static constexpr TASFGUID ContentBranding = ASFGUIDFromText("2211B3FA-BD23-11D2-B4B7-00A0C955FC6E");
  static constexpr TASFGUID StreamBitrateProperties = ASFGUIDFromText("7BF875CE-468D-11D1-8D82-006097C9A2B2");
  static constexpr TASFGUID ContentEncryption = ASFGUIDFromText("2211B3FB-BD23-11D2-B4B7-00A0C955FC6E");
  static constexpr TASFGUID ExtendedContentEncryption = ASFGUIDFromText("298AE614-2622-4C17-B935-DAE07EE9289C");
  static constexpr TASFGUID DigitalSignature = ASFGUIDFromText("2211B3FC-BD23-11D2-B4B7-00A0C955FC6E");
  static constexpr TASFGUID Padding = ASFGUIDFromText("1806D474-CADF-4509-A4BA-9AABCB96AAE8");
  // Objects inside the header extension.
  static constexpr TASFGUID ExtendedStreamProperties = ASFGUIDFromText("14E6A5CB-C672-4332-8399-A96952065B5A");
  static constexpr TASFGUID AdvancedMutualExclusion = ASFGUIDFromText("A08649CF-4775-4670-8A16-6E35357566CD");
  static constexpr TASFGUID GroupMutualExclusion = ASFGUIDFromText("D1465A40-5A79-4338-B71B-E36B8FD6C249");
  static constexpr TASFGUID StreamPrioritization = ASFGUIDFromText("D4FED15B-88D3-454F-81F0-ED5C45999E24");
  static constexpr TASFGUID BandwidthSharing = ASFGUIDFromText("A69609E6-517B-11D2-B6AF-00C04FD908E9");
  static constexpr TASFGUID LanguageList = ASFGUIDFromText("7C4346A9-EFE0-4BFC-B229-393EDE415C85");
  static constexpr TASFGUID Metadata = ASFGUIDFromText("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
  static constexpr TASFGUID MetadataLibrary = ASFGUIDFromText("44231C94-9498-49D1-A141-1D134E457054");
  static constexpr TASFGUID IndexParameters = ASFGUIDFromText("D6E229DF-35DA-11D1-9034-00A0C90349BE");
  static constexpr TASFGUID MediaObjectIndexParameters = ASFGUIDFromText("6B203BAD-3F11-48E4-ACA8-D7613DE2CFA7");
  static constexpr TASFGUID TimecodeIndexParameters = ASFGUIDFromText("F55E496D-9797-4B5D-8C8B-604DFE9BFB24");
  static constexpr TASFGUID Compatibility = ASFGUIDFromText("26F18B5D-4584-47EC-9F5F-0E651F0452C9");
  static constexpr TASFGUID AdvancedContentEncryption = ASFGUIDFromText("43058533-6981-49E6-9B74-AD12CB86D58C");
  static constexpr TASFGUID IndexPlaceholder = ASFGUIDFromText("D9AADE20-7C17-4F9C-BC28-8555DD98E2A2");
  // Stream types.
  static constexpr TASFGUID AudioMedia = ASFGUIDFromText("F8699E40-5B4D-11CF-A8FD-00805F5C442B");

  // Upper-case text without braces ("75B22630-668E-11CF-A6D9-00AA0062CE6C").
  static QString ToText(const TASFGUID &AGUID);
  // The first 16 bytes of AData; all zero when fewer are there.
  static TASFGUID FromBytes(QByteArrayView AData);
  static bool IsKnownHeaderObject(const TASFGUID &AGUID);
  static bool IsKnownExtensionObject(const TASFGUID &AGUID);
};

// A little-endian cursor over bytes in memory: a size read from the file is compared with what
// remains before anything is read.
class TASFByteReader {
public:
  explicit TASFByteReader(QByteArrayView AData) : FData(AData) {}
  qsizetype Position() const { return FPos; }
  qsizetype Remaining() const { return FData.size() - FPos; }
  bool Skip(quint64 ACount) {
    if (ACount > quint64(Remaining()))
      return false;
    FPos += qsizetype(ACount);
    return true;
  }
  std::optional<quint8> U8();
  std::optional<quint16> U16();
  std::optional<quint32> U32();
  std::optional<quint64> U64();
  // Exactly ACount bytes, or nothing when fewer remain.
  std::optional<QByteArrayView> Bytes(quint64 ACount);

private:
  QByteArrayView FData;
  qsizetype FPos = 0;
};

// The header object's own fields as stored.
struct TASFHeaderFrame {
  TASFGUID ID{};
  quint64 ObjectSize = 0;
  quint32 HeaderObjects = 0; // the number of objects it contains
  quint8 Reserved1 = 0;
  quint8 Reserved2 = 0;

  QString IDGUID() const { return TASFGUIDs::ToText(ID); }
  // GUID (16), size (8), object count (4), two reserved bytes; false when fewer bytes remain.
  bool LoadFromStream(TASFByteReader &AStream);
};

// The header of any other object.
struct TASFFrame {
  TASFGUID ID{};
  quint64 ObjectSize = 0;

  QString IDGUID() const { return TASFGUIDs::ToText(ID); }
  // GUID (16) and size (8); false when fewer bytes remain.
  bool LoadFromStream(TASFByteReader &AStream);
};

// One object of the header: where it lies in the header bytes and what it claims to be.
struct TASFObjectEntry {
  TASFGUID ID{};
  qsizetype Offset = 0; // from the start of the header object
  qsizetype Size = 0;   // the object's whole size, header included; never past the bytes read
};

// The header object of an ASF stream held in memory, its objects and the objects of its
// header extension. Sizes and counts are claims: the walk stops where they leave the bytes.
class TASFHeader {
public:
  static constexpr qint64 HeaderObjectSize = 30;
  static constexpr qint64 ObjectHeaderSize = 24;
  static constexpr qint64 ExtensionHeaderSize = 46;
  // A header claiming more is not read whole: pictures of a few MB are the largest content
  // real files carry, and a damaged size must not make a folder scan hold hundreds of MB.
  static constexpr qint64 MaxHeaderSize = 64LL * 1024 * 1024;

  // Reads the header object from position 0; false when the stream does not start with one.
  [[nodiscard]] bool Load(QIODevice &AStream);
  // AData holds the stream from its start (at least the header); AStreamSize the stream's size.
  [[nodiscard]] bool LoadFromBytes(const QByteArray &AData, qint64 AStreamSize);

  bool IsASF() const { return FIsASF; }
  const TASFHeaderFrame &Frame() const { return FFrame; }
  quint64 DeclaredSize() const { return FFrame.ObjectSize; }
  quint32 DeclaredObjectCount() const { return FFrame.HeaderObjects; }
  qint64 StreamSize() const { return FStreamSize; }
  const QByteArray &Bytes() const { return FBytes; }
  const std::vector<TASFObjectEntry> &Objects() const { return FObjects; }
  // The objects inside the first header extension.
  const std::vector<TASFObjectEntry> &ExtensionObjects() const { return FExtensionObjects; }
  // Index of the first header extension in Objects(), -1 when there is none.
  int ExtensionIndex() const { return FExtensionIndex; }
  int ExtensionCount() const { return FExtensionCount; }
  // The object's bytes after its 24-byte object header.
  QByteArrayView Body(const TASFObjectEntry &AObject) const;
  QByteArrayView Whole(const TASFObjectEntry &AObject) const;
  // Every object lies where the header says: the declared count walked, the objects filling
  // the header exactly, the header extension filled exactly by its objects, and the header
  // ending inside the stream. Only such a header is rewritten.
  bool Intact() const { return FIntact; }

private:
  void Walk();

  QByteArray FBytes;
  std::vector<TASFObjectEntry> FObjects;
  std::vector<TASFObjectEntry> FExtensionObjects;
  TASFHeaderFrame FFrame;
  qint64 FStreamSize = 0;
  int FExtensionIndex = -1;
  int FExtensionCount = 0;
  bool FIsASF = false;
  bool FIntact = false;
};

// The four objects that hold attributes.
enum class TASFObjectKind : quint8 {
  okContentDescription,
  okExtendedContentDescription,
  okMetadata,
  okMetadataLibrary
};

// Value types as the attribute objects number them. The content description holds strings only.
struct TASFValueType {
  TASFValueType() = delete;
  static constexpr quint16 Unicode = 0;
  static constexpr quint16 Bytes = 1;
  static constexpr quint16 Bool = 2;
  static constexpr quint16 DWord = 3;
  static constexpr quint16 QWord = 4;
  static constexpr quint16 Word = 5;
  static constexpr quint16 GUID = 6;
};

// One attribute as stored: the name's bytes and the value's bytes are kept as read, so an
// attribute nobody changed is written back exactly.
struct TASFAttributeRecord {
  TASFObjectKind Kind = TASFObjectKind::okExtendedContentDescription;
  QByteArray NameBytes; // UTF-16LE as stored, terminator included
  quint16 Type = TASFValueType::Unicode;
  quint16 Stream = 0;
  quint16 Language = 0; // index into the language list; metadata library only
  QByteArray Value;

  QString Name() const;
  bool operator==(const TASFAttributeRecord &) const = default;

  static TASFAttributeRecord Make(TASFObjectKind AKind, const QString &AName, quint16 AType, const QByteArray &AValue,
                                  quint16 AStream = 0, quint16 ALanguage = 0);
};

// The attributes of one attribute object, in stored order.
struct TASFAttributeObject {
  TASFObjectKind Kind = TASFObjectKind::okExtendedContentDescription;
  // Index in the header's objects, or in its extension's objects for the metadata and the
  // metadata library; -1 for an object not in the file yet.
  int ObjectIndex = -1;
  std::vector<TASFAttributeRecord> Records;
  // The object ended before its count or a size said: the records after the damage are lost.
  bool Damaged = false;
};

// Value encodings shared by the reader and the writer.
class TASFValues {
public:
  TASFValues() = delete;

  // The five fields of the content description, in stored order.
  static const std::array<QString, 5> &ContentDescriptionNames();
  // -1 when the name (ignoring case) is not one of them.
  static int ContentDescriptionIndex(const QString &AName);

  // UTF-16LE with its terminators removed; an odd last byte is dropped.
  static QString DecodeUnicode(QByteArrayView AData);
  // UTF-16LE with one terminator.
  static QByteArray EncodeUnicode(const QString &AText);

  // The attribute objects of a header in reading order: content description, extended content
  // description, metadata, metadata library (several of a kind in the order they are stored).
  static std::vector<TASFAttributeObject> ReadAttributeObjects(const TASFHeader &AHeader);
  // The whole object (GUID and size included).
  static QByteArray BuildAttributeObject(const TASFAttributeObject &AObject);
  // The value bytes of AValue rewritten for an object of another kind (a Boolean is 4 bytes in
  // the extended content description and 2 in the metadata objects).
  static QByteArray ValueForKind(quint16 AType, const QByteArray &AValue, TASFObjectKind AKind);
  // The numeric value of a DWORD, QWORD, WORD or Boolean; nullopt when the bytes are too few.
  static std::optional<quint64> Number(quint16 AType, QByteArrayView AValue);
};

// "WM/Picture": picture type, data size, MIME type, description, data.
struct TASFPicture {
  quint8 PictureType = 3;
  QString MIMEType;
  QString Description;
  QByteArray Data;

  static std::optional<TASFPicture> Decode(QByteArrayView AValue);
  QByteArray Encode() const;
};

// "WM/Text": a description and a text, both terminated UTF-16LE.
struct TASFUserText {
  QString Description;
  QString Text;

  static std::optional<TASFUserText> Decode(QByteArrayView AValue);
};
