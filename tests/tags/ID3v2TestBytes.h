/*
 * Builds raw ID3v2 byte fixtures (size fields, frames in the v2.2 and v2.3/2.4 layouts, whole tags
 * and text bodies) and loads such bytes into a TPMKAudioFileID3v2TagClass through an in-memory
 * buffer, so tests can check reading and writing against exact bytes.
 */
#pragma once

#include "PMKAudioFileID3v2TagUnit.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <initializer_list>

// Builders for ID3v2 byte fixtures.
namespace ID3v2Bytes {

// Keeps seven bits per byte with the top bit clear, so only the low 28 bits of AValue count; 201
// becomes 00 00 01 49.
inline QByteArray Synchsafe(quint32 AValue) {
  QByteArray B(4, '\0');
  B[0] = char((AValue >> 21) & 0x7F);
  B[1] = char((AValue >> 14) & 0x7F);
  B[2] = char((AValue >> 7) & 0x7F);
  B[3] = char(AValue & 0x7F);
  return B;
}

inline QByteArray BigEndian(quint32 AValue) {
  QByteArray B(4, '\0');
  qToBigEndian<quint32>(AValue, B.data());
  return B;
}

// A v2.3/2.4 frame: synchsafe size for v2.4.
inline QByteArray Frame(const QByteArray &AId, const QByteArray &ABody, bool AV24 = false, quint8 AFormatFlags = 0) {
  // Layout is the ID, four size bytes counting only the body, a zero status byte, the format flag
  // byte, then the body.
  return AId + (AV24 ? Synchsafe(quint32(ABody.size())) : BigEndian(quint32(ABody.size()))) + QByteArray(1, '\0') +
         QByteArray(1, char(AFormatFlags)) + ABody;
}

inline QByteArray Frame22(const QByteArray &AId, const QByteArray &ABody) {
  const quint32 N = quint32(ABody.size());
  QByteArray Size(3, '\0');
  Size[0] = char(N >> 16);
  Size[1] = char(N >> 8);
  Size[2] = char(N);
  return AId + Size + ABody;
}

inline QByteArray Tag(int AMajor, const QByteArray &AFrames, quint8 AFlags = 0, int APadding = 0) {
  const QByteArray Body = AFrames + QByteArray(APadding, '\0');
  // The header's synchsafe size covers frames plus padding but not the 10-byte header itself.
  return QByteArray("ID3") + char(AMajor) + char(0) + char(AFlags) + Synchsafe(quint32(Body.size())) + Body;
}

inline QByteArray Latin1Text(const char *AText) { return QByteArray(1, '\0') + QByteArray(AText); }

inline QByteArray Utf16Text(const QString &AText) {
  // Encoding byte 1 and a little-endian byte order mark; each UTF-16 code unit then goes low byte
  // first.
  QByteArray B("\x01\xFF\xFE", 3);
  for (const QChar C : AText) {
    B.append(char(C.unicode() & 0xFF));
    B.append(char(C.unicode() >> 8));
  }
  return B;
}

// Reads a tag from bytes (followed by some fake audio so sizes check out).
inline bool Load(TPMKAudioFileID3v2TagClass &ATag, const QByteArray &ABytes) {
  QByteArray Data = ABytes + QByteArray(64, '\x55');
  QBuffer B(&Data);
  B.open(QIODevice::ReadOnly);
  return ATag.LoadFromStream(B, QStringLiteral("test.mp3"), 0, TSeekOrigin::soBeginning);
}

inline QString Text(const TPMKAudioFileID3v2TagClass &ATag, const char *AKey) {
  const auto *T = ATag.TextFrame(AKey);
  return T ? T->Content() : QStringLiteral("<none>");
}

} // namespace ID3v2Bytes
