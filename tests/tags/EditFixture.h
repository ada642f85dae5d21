#pragma once

#include "ID3v2TestBytes.h"
#include "TagFileFixture.h"

// ID3v2 frames for the tests of field-by-field tag edits.
namespace EditFixture {

using ID3v2Bytes::Frame;
using ID3v2Bytes::Latin1Text;

inline QByteArray Utf16BE(const QString &AText) {
  QByteArray B;
  for (const QChar C : AText)
    B += char(C.unicode() >> 8) + QByteArray(1, char(C.unicode() & 0xFF));
  return B;
}

inline QByteArray Utf16LEWithBom(const QString &AText) {
  QByteArray B("\xFF\xFE", 2);
  for (const QChar C : AText)
    B += char(C.unicode() & 0xFF) + QByteArray(1, char(C.unicode() >> 8));
  return B;
}

// The frames the edit tests expect to keep: what other taggers write and the program does not
// know how to write back unchanged.
inline QByteArray KeptFrames(bool AV24) {
  // Version 2.4 pictures and user texts in the encodings only it has (UTF-16 BE, UTF-8).
  const QByteArray Picture =
      AV24 ? QByteArray(QByteArray("\x02image/png\0\x03", 12) + Utf16BE(QStringLiteral("Cöver")) + QByteArray(2, '\0') +
                        QByteArray("\x89PNG picture", 12))
           : QByteArray(QByteArray("\x01image/png\0\x03", 12) + Utf16LEWithBom(QStringLiteral("Cöver")) +
                        QByteArray(2, '\0') + QByteArray("\x89PNG picture", 12));
  const QByteArray UserText = AV24 ? QByteArray(QByteArray("\x03") + QStringLiteral("Ünïcode desc").toUtf8() + '\0' + "v")
                                   : QByteArray(QByteArray("\x01") + Utf16LEWithBom(QStringLiteral("Ünïcode desc")) +
                                                QByteArray(2, '\0') + Utf16LEWithBom(QStringLiteral("v")));
  return Frame("APIC", Picture, AV24) + Frame("TXXX", UserText, AV24) +
         Frame("COMM", QByteArray("\0deu", 4) + QStringLiteral("Über").toLatin1() + '\0' + "c1", AV24) +
         Frame("TCON", QByteArray("\0Rock\0Pop", 9), AV24) + Frame("TCMP", Latin1Text("1"), AV24) +
         Frame("POPM", QByteArray("a@b\0\xC8\0\0\0\0", 9), AV24) + Frame("TDOR", Latin1Text("05-06"), AV24) +
         Frame("TDRL", Latin1Text("2005-3-7"), AV24) + Frame("PRIV", QByteArray("owner\0\x01\x02\xFF", 9), AV24) +
         Frame("XSWX", QByteArray("\x00\xFF\x00", 3), AV24);
}

// Frames of the fields the edits name: two artists, the program's comment and the standard one.
inline QByteArray NamedFrames(bool AV24) {
  return Frame("TIT2", Latin1Text("Old title"), AV24) + Frame("TPE1", Latin1Text("Old artist"), AV24) +
         Frame("TPE1", Latin1Text("Second old artist"), AV24) +
         Frame("TXXX", QByteArray("\0Comment\0old comment", 20), AV24) +
         Frame("COMM", QByteArray("\0eng\0old standard comment", 26), AV24);
}

} // namespace EditFixture
