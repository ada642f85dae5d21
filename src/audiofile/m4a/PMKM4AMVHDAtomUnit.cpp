/*
 * Decodes the fixed fields at the start of a movie header body; TM4AFile::ReadProperties uses the
 * time scale and duration for the length and the bit rate.
 */
#include "PMKM4AMVHDAtomUnit.h"

#include <QIODevice>

#include <algorithm>

bool TM4AMVHDAtom::LoadFromStream(QIODevice &AStream, quint64 AAvailable) {
  FOffset = quint64(AStream.pos());
  const QByteArray B = AStream.read(qint64(std::min<quint64>(AAvailable, 40)));
  FVersion = quint8(TM4AHelper::GetBytes(B, 0, 1));
  FFlags = quint32(TM4AHelper::GetBytes(B, 1, 3));
  const bool Long = FVersion == 1;
  // Version 0 fields end at byte 24; version 1 widens three of them to 64 bits, which gives 36.
  // For example, the time scale sits at byte 12 or byte 20.
  const int Need = Long ? 36 : 24;
  if (B.size() < Need)
    return false;
  const int W = Long ? 8 : 4;
  FCreationTime = TM4AHelper::GetBytes(B, 4, W);
  FModifyTime = TM4AHelper::GetBytes(B, 4 + W, W);
  FTimeScale = quint32(TM4AHelper::GetBytes(B, 4 + 2 * W, 4));
  FDuration = TM4AHelper::GetBytes(B, 8 + 2 * W, W);
  FLanguageID = qint16(TM4AHelper::GetBytes(B, 8 + 3 * W, 2));
  FQuality = qint16(TM4AHelper::GetBytes(B, 10 + 3 * W, 2));
  return true;
}
