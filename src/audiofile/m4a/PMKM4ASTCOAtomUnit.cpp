/*
 * Reads a chunk offset table body: version, flags and entry count, then as many 4- or 8-byte
 * big-endian entries as the available bytes hold.
 */
#include "PMKM4ASTCOAtomUnit.h"

#include <QIODevice>

#include <algorithm>
#include <QtEndian>

bool TM4ASTCOAtom::LoadFromStream(QIODevice &AStream, quint64 AAvailable) {
  FOffset = quint64(AStream.pos());
  FChunkList.clear();
  const QByteArray Head = AStream.read(8);
  if (Head.size() < 8 || AAvailable < 8)
    return false;
  FVersion = quint8(TM4AHelper::GetBytes(Head, 0, 1));
  FFlags = quint32(TM4AHelper::GetBytes(Head, 1, 3));
  FNumberOfEntries = quint32(TM4AHelper::GetBytes(Head, 4, 4));
  // The width comes from the name SetAtom gave the table, so SetAtom must come before this call.
  const int W = EntrySize();
  const quint64 Room = (AAvailable - 8) / quint64(W);
  // Room bounds the count: with AAvailable 48 and 4-byte entries it is 10, so a count of 12 keeps
  // 10 entries and sets FTruncated.
  FTruncated = FNumberOfEntries > Room;
  const quint64 Count = std::min<quint64>(FNumberOfEntries, Room);
  const QByteArray Body = AStream.read(qint64(Count) * W);
  if (quint64(Body.size()) < Count * quint64(W)) {
    FTruncated = true;
    return false;
  }
  FChunkList.resize(size_t(Count));
  for (quint64 I = 0; I < Count; ++I)
    FChunkList[size_t(I)] = W == 8 ? qFromBigEndian<quint64>(Body.constData() + I * 8)
                                   : qFromBigEndian<quint32>(Body.constData() + I * 4);
  FSize = Count * quint64(W) + 16;
  return true;
}
