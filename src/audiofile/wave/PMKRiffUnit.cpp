/*
 * Walks the chunks of a RIFF form header by header, handing each to a visitor and recording where
 * the walk stopped. After every odd-sized chunk it decides whether a pad byte follows by checking
 * which next position holds a plausible chunk. The walk stops at the end of the form or the
 * stream, when the visitor declines, on a short read, or after MaxChunks chunks.
 */
#include "PMKRiffUnit.h"

#include <QIODevice>
#include <QtEndian>

namespace {

QByteArray ReadAt(QIODevice &AStream, qint64 APos, qint64 ACount) {
  // A negative position gives an empty read instead of a seek.
  if (APos < 0 || !AStream.seek(APos))
    return {};
  return AStream.read(ACount);
}

} // namespace

bool TPMKRiff::IsChunkId(QByteArrayView AId) {
  if (AId.size() != 4)
    return false;
  for (const char C : AId)
    if (quint8(C) < 0x20 || quint8(C) > 0x7E)
      return false;
  return true;
}

TPMKRiffForm TPMKRiff::Walk(QIODevice &AStream, const std::function<bool(const TPMKRiffChunk &)> &AVisit) {
  TPMKRiffForm Form;
  Form.StreamSize = AStream.size();
  const QByteArray Header = ReadAt(AStream, 0, 12);
  if (Header.size() < 12)
    return Form;
  Form.Id = Header.left(4);
  Form.Size = qFromLittleEndian<quint32>(Header.constData() + 4);
  Form.Type = Header.mid(8, 4);
  // Chunks are never looked for past the stream end, even when the form states more.
  Form.Limit = qMin(Form.FormEnd(), Form.StreamSize);
  const qint64 Limit = Form.Limit;

  // A chunk could begin at APos: the end of the form, or a header with a readable identifier
  // whose body ends inside the form.
  auto Plausible = [&](qint64 APos) {
    if (APos == Limit)
      return true;
    if (APos + 8 > Limit)
      return false;
    const QByteArray H = ReadAt(AStream, APos, 8);
    return H.size() == 8 && IsChunkId(QByteArrayView(H).first(4)) &&
           APos + 8 + qint64(qFromLittleEndian<quint32>(H.constData() + 4)) <= Limit;
  };

  qint64 Pos = 12;
  while (Pos + 8 <= Limit) {
    if (Form.ChunkCount >= MaxChunks) {
      Form.TooManyChunks = true;
      break;
    }
    const QByteArray H = ReadAt(AStream, Pos, 8);
    if (H.size() < 8)
      break;
    TPMKRiffChunk Chunk;
    Chunk.Id = H.left(4);
    Chunk.Start = Pos;
    Chunk.Size = qFromLittleEndian<quint32>(H.constData() + 4);
    Chunk.BodyEnd = Pos + 8 + qint64(Chunk.Size);
    if (Chunk.IsId("LIST") && Chunk.Size >= 4)
      Chunk.ListType = ReadAt(AStream, Pos + 8, 4);
    Chunk.Next = Chunk.BodyEnd;
    if (Chunk.Size & 1) {
      // Example: a 5-byte chunk at 12 ends its body at 25. If a chunk fits at 26, the pad byte is
      // taken; if only 25 works, it is not. If neither works, the pad is assumed, as RIFF
      // requires.
      Chunk.Padded = Plausible(Chunk.BodyEnd + 1) || !Plausible(Chunk.BodyEnd);
      if (Chunk.Padded)
        ++Chunk.Next;
    }
    ++Form.ChunkCount;
    if (!AVisit(Chunk)) {
      // WalkEnd then points at the declined chunk's header, not past it.
      Pos = Chunk.Start;
      break;
    }
    Pos = Chunk.Next;
  }
  Form.WalkEnd = Pos;
  return Form;
}
