/*
 * Reads and writes the play counter frame. On read it narrows a counter of any length to 32 bits,
 * and on write it always produces exactly four bytes.
 */
#include "PMKAudioFileID3v2PCNTFrameUnit.h"

#include "PMKByteStreamUnit.h"

#include <QtEndian>

// The counter is big-endian, at least 4 bytes; a longer one saturates at the 32-bit maximum.
void TPMKID3v2PCNTField::ReadBody(TPMKByteStream &AStream) {
  const QByteArray B = AStream.Read(AStream.Remaining());
  quint64 V = 0;
  for (const char C : B) {
    // Bytes 00 00 01 02 give 258. An empty body gives 0, which GetExists treats as no frame.
    V = (V << 8) | quint8(C);
    if (V > 0xFFFFFFFFull) {
      V = 0xFFFFFFFFull;
      break;
    }
  }
  FCounter = quint32(V);
}

QByteArray TPMKID3v2PCNTField::BuildBody(TID3v2TagModes) {
  // The counter always takes four big-endian bytes, whatever length was read: 258 becomes 00 00 01
  // 02.
  QByteArray Body(4, Qt::Uninitialized);
  qToBigEndian<quint32>(FCounter, Body.data());
  return Body;
}

QString TPMKID3v2PCNTField::ToString() const {
  return QStringLiteral("Key: %1, Counter: %2, Class: %3, Exists: %4")
      .arg(QString::fromLatin1(FKey))
      .arg(FCounter)
      .arg(ClassName(), BoolText(GetExists()));
}

QString TPMKID3v2PCNTField::ToXML() const {
  // A zero counter gives no XML.
  if (!GetExists())
    return {};
  return QStringLiteral("  <TagField name=\"%1\" counter=\"%2\"/>").arg(QString::fromLatin1(FKey)).arg(FCounter);
}
