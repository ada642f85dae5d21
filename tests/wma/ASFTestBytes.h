/*
 * Builds ASF bytes by hand so that each test shows the bytes it checks. Integers are written
 * little-endian and GUIDs in their stored byte order. Each object is wrapped by Object in a GUID
 * plus a 64-bit size that counts itself. Header counts and sizes the objects given, File appends
 * the data and index objects and patches the real file size into the file properties, and Basic
 * surrounds the attribute objects with the usual stream objects. Tests nest them as
 * File(Basic(...)), or pass File their own object list.
 */
#pragma once

// ASF files built byte by byte for the tests, one object per function, so that each test shows
// the bytes it is about.
#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <optional>
#include <vector>

namespace ASFTest {

inline QByteArray U16(quint16 AValue) {
  char B[2];
  qToLittleEndian(AValue, B);
  return QByteArray(B, 2);
}
inline QByteArray U32(quint32 AValue) {
  char B[4];
  qToLittleEndian(AValue, B);
  return QByteArray(B, 4);
}
inline QByteArray U64(quint64 AValue) {
  char B[8];
  qToLittleEndian(AValue, B);
  return QByteArray(B, 8);
}

// "75B22630-668E-11CF-A6D9-00AA0062CE6C" as stored: three little-endian groups, then bytes.
inline QByteArray GUID(const char *AText) {
  // Dashes removed leave 32 hex digits, 16 bytes. The first three groups (4, 2 and 2 bytes) are
  // reversed and the last 8 are kept, so HeaderID starts 30 26 B2 75.
  const QByteArray T = QByteArray(AText).replace('-', "");
  QByteArray B = QByteArray::fromHex(T);
  std::reverse(B.begin(), B.begin() + 4);
  std::reverse(B.begin() + 4, B.begin() + 6);
  std::reverse(B.begin() + 6, B.begin() + 8);
  return B;
}

// Object IDs are kept as text and turned into stored bytes by GUID() where used.
constexpr const char *HeaderID = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
constexpr const char *DataID = "75B22636-668E-11CF-A6D9-00AA0062CE6C";
constexpr const char *FilePropertiesID = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
constexpr const char *StreamPropertiesID = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
constexpr const char *HeaderExtensionID = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
constexpr const char *CodecListID = "86D15240-311D-11D0-A3A4-00A0C90348F6";
constexpr const char *ContentDescriptionID = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
constexpr const char *ExtendedContentDescriptionID = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
constexpr const char *MetadataID = "C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA";
constexpr const char *MetadataLibraryID = "44231C94-9498-49D1-A141-1D134E457054";
constexpr const char *PaddingID = "1806D474-CADF-4509-A4BA-9AABCB96AAE8";
constexpr const char *SimpleIndexID = "33000890-E5B1-11CF-89F4-00A0C90349CB";
constexpr const char *DigitalSignatureID = "2211B3FC-BD23-11D2-B4B7-00A0C955FC6E";
constexpr const char *AudioMediaID = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";

// UTF-16LE with a terminator.
inline QByteArray Wide(const QString &AText) {
  // Each QChar becomes one 16-bit unit, plus a 2-byte terminator: "ab" is 6 bytes and an empty
  // string is 2.
  QByteArray B;
  for (const QChar C : AText)
    B += U16(C.unicode());
  return B + U16(0);
}

inline QByteArray Object(const char *AID, const QByteArray &ABody) {
  // The size counts the 16-byte GUID and the 8-byte size too: a 10-byte body gives 34.
  return GUID(AID) + U64(quint64(24 + ABody.size())) + ABody;
}

struct TFileProperties {
  quint64 FileSize = 0; // 0: set by File()
  quint64 Play = 50000000;  // 100 ns units
  quint64 Preroll = 0;      // ms
  quint32 Flags = 2;        // seekable
  // In bits per second; the read tests show 128000 as 128 kbps.
  quint32 MaxBitrate = 128000;
};

inline QByteArray FileProperties(const TFileProperties &P) {
  // FileSize lands at byte 40 of the object (24-byte prefix plus a 16-byte fill), the offset
  // File() patches. Play is written to two consecutive slots.
  return Object(FilePropertiesID, QByteArray(16, '\x11') + U64(P.FileSize) + U64(0) + U64(10) + U64(P.Play) +
                                      U64(P.Play) + U64(P.Preroll) + U32(P.Flags) + U32(3200) + U32(3200) +
                                      U32(P.MaxBitrate));
}

inline QByteArray AudioStream(quint16 AChannels, quint32 ARate, quint32 ABytesPerSecond, const char *AType = AudioMediaID) {
  // 18 bytes whose length is written into the stream object; channels, rate and bytes per second
  // are the parts the read tests vary.
  const QByteArray Format = U16(0x161) + U16(AChannels) + U32(ARate) + U32(ABytesPerSecond) + U16(4096) + U16(16) + U16(0);
  return Object(StreamPropertiesID, GUID(AType) + QByteArray(16, '\0') + U64(0) + U32(quint32(Format.size())) +
                                        U32(0) + U16(1) + U32(0) + Format);
}

struct TCodec {
  quint16 Type = 2; // audio
  QString Name;
  QString Description;
};

inline QByteArray CodecList(const std::vector<TCodec> &ACodecs) {
  // Unlike the other objects, the name and description lengths count characters plus the
  // terminator, not bytes.
  QByteArray Body = GUID("86D15241-311D-11D0-A3A4-00A0C90348F6") + U32(quint32(ACodecs.size()));
  for (const TCodec &C : ACodecs)
    Body += U16(C.Type) + U16(quint16(C.Name.size() + 1)) + Wide(C.Name) + U16(quint16(C.Description.size() + 1)) +
            Wide(C.Description) + U16(0);
  return Object(CodecListID, Body);
}

// Absent fields (std::nullopt) have length 0; an empty string is a bare terminator.
inline QByteArray ContentDescription(std::vector<std::optional<QString>> AFields) {
  // Missing trailing fields become std::nullopt, so exactly five lengths always come before the
  // texts.
  AFields.resize(5);
  QByteArray Lengths, Texts;
  for (const auto &F : AFields) {
    const QByteArray T = F ? Wide(*F) : QByteArray();
    Lengths += U16(quint16(T.size()));
    Texts += T;
  }
  return Object(ContentDescriptionID, Lengths + Texts);
}

struct TDescriptor {
  QString Name;
  // The tests use 0 for text, 1 binary, 2 Boolean, 3 DWORD, 4 QWORD, 5 WORD and 6 GUID.
  quint16 Type = 0;
  QByteArray Value;
};

inline TDescriptor Text(const QString &AName, const QString &AValue) { return {AName, 0, Wide(AValue)}; }
inline TDescriptor DWord(const QString &AName, quint32 AValue) { return {AName, 3, U32(AValue)}; }

inline QByteArray ExtendedContentDescription(const std::vector<TDescriptor> &ADescriptors) {
  QByteArray Body = U16(quint16(ADescriptors.size()));
  for (const TDescriptor &D : ADescriptors)
    Body += U16(quint16(Wide(D.Name).size())) + Wide(D.Name) + U16(D.Type) + U16(quint16(D.Value.size())) + D.Value;
  return Object(ExtendedContentDescriptionID, Body);
}

struct TMetaRecord {
  QString Name;
  quint16 Type = 0;
  QByteArray Value;
  quint16 Stream = 0;
  quint16 Language = 0;
};

inline QByteArray MetadataObject(const char *AID, const std::vector<TMetaRecord> &ARecords) {
  QByteArray Body = U16(quint16(ARecords.size()));
  for (const TMetaRecord &R : ARecords)
    Body += U16(R.Language) + U16(R.Stream) + U16(quint16(Wide(R.Name).size())) + U16(R.Type) +
            U32(quint32(R.Value.size())) + Wide(R.Name) + R.Value;
  return Object(AID, Body);
}

inline QByteArray HeaderExtension(const QByteArray &AChildren) {
  // The children's total size follows the GUID and the 16-bit field; ASFDamage patches it at
  // object offset 42.
  return Object(HeaderExtensionID,
                GUID("ABD3D211-A9BA-11CF-8EE6-00C00C205365") + U16(6) + U32(quint32(AChildren.size())) + AChildren);
}

inline QByteArray Padding(int ASize) { return Object(PaddingID, QByteArray(ASize, '\0')); }

// "WM/Picture" value: type, size, MIME, description, data.
inline QByteArray Picture(quint8 AType, const QString &AMIME, const QString &ADescription, const QByteArray &AData) {
  // The size field is the data length alone; the MIME type and description are terminated wide
  // strings.
  return QByteArray(1, char(AType)) + U32(quint32(AData.size())) + Wide(AMIME) + Wide(ADescription) + AData;
}

// JPEG-looking bytes of the given size.
inline QByteArray JPEG(int ASize, char AFill = 'j') {
  // The result is ASize bytes in total, the four marker bytes included.
  return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(ASize - 4, AFill);
}

inline QByteArray Header(const std::vector<QByteArray> &AObjects) {
  QByteArray Body;
  for (const QByteArray &O : AObjects)
    Body += O;
  // The size counts the 30 bytes of GUID, size, object count and the two bytes after it. The count
  // is the number of objects passed.
  return GUID(HeaderID) + U64(quint64(30 + Body.size())) + U32(quint32(AObjects.size())) + QByteArray("\x01\x02", 2) + Body;
}

// The objects after the header: a data object with a recognisable payload and a simple index.
inline QByteArray Trailer() {
  // The char conversion keeps only the low byte of I * 7 + 3, giving a repeating pattern that is
  // not all zeros.
  QByteArray Payload;
  for (int I = 0; I < 3000; ++I)
    Payload += char(I * 7 + 3);
  return Object(DataID, QByteArray(16, '\x22') + U64(3) + QByteArray("\x01\x01", 2) + Payload) +
         Object(SimpleIndexID, QByteArray(16, '\x22') + U64(10000000) + U32(3200) + U32(1) + U32(0) + U16(1));
}

// A whole file whose file properties give its real size.
inline QByteArray File(const std::vector<QByteArray> &AObjects, const QByteArray &ATrailer = Trailer()) {
  // Only the first file properties object is patched, and only if its size is 0, so a test can
  // still give an explicit size. With no such object the bytes are left unpatched.
  QByteArray F = Header(AObjects) + ATrailer;
  const qsizetype FP = F.indexOf(GUID(FilePropertiesID));
  if (FP >= 0 && qFromLittleEndian<quint64>(F.constData() + FP + 40) == 0)
    F.replace(FP + 40, 8, U64(quint64(F.size())));
  return F;
}

// The common objects of a WMA file around the attribute objects given.
inline std::vector<QByteArray> Basic(const std::vector<QByteArray> &AAttributeObjects,
                                     const QByteArray &AExtensionChildren = Padding(100)) {
  // The order is file properties, header extension, the attribute objects, audio stream, codec
  // list; the attribute objects keep the order the caller gives.
  std::vector<QByteArray> O = {FileProperties({}), HeaderExtension(AExtensionChildren)};
  O.insert(O.end(), AAttributeObjects.begin(), AAttributeObjects.end());
  O.push_back(AudioStream(2, 44100, 16000));
  O.push_back(CodecList({{2, QStringLiteral("Windows Media Audio 9.2"), QStringLiteral("128 kbps, 44 kHz, stereo 1-pass CBR")}}));
  return O;
}

} // namespace ASFTest
