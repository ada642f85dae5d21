#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class QIODevice;

// One chunk met by the walk over a RIFF form.
struct TPMKRiffChunk {
  QByteArray Id;        // the four identifier bytes as stored
  qint64 Start = 0;     // position of the chunk header
  quint32 Size = 0;     // the size field
  qint64 BodyEnd = 0;   // Start + 8 + Size; may lie past the end of the form when damaged
  qint64 Next = 0;      // where the next chunk begins: behind the pad byte when there is one
  bool Padded = false;  // an odd-sized chunk followed by its pad byte
  QByteArray ListType;  // the type of a "LIST" chunk (its first four bytes), empty otherwise

  bool IsId(const char *AId) const { return Id.compare(AId, Qt::CaseInsensitive) == 0; }
  bool IsInfoList() const { return IsId("LIST") && ListType.compare("INFO", Qt::CaseInsensitive) == 0; }
};

// The RIFF header and where the walk over its chunks ended.
struct TPMKRiffForm {
  QByteArray Id;          // "RIFF" (or "RF64", "BW64", "RIFX" …); empty when under 12 bytes
  quint32 Size = 0;       // the form's size field
  QByteArray Type;        // the form type, "WAVE"
  qint64 StreamSize = 0;
  qint64 Limit = 0;       // the end of the form, or of the stream when that comes first
  qint64 WalkEnd = 0;     // where the walk stopped
  qint64 ChunkCount = 0;
  bool TooManyChunks = false;

  bool IsWave() const { return Id == "RIFF" && Type == "WAVE"; }
  qint64 FormEnd() const { return qint64(Size) + 8; }
};

// The walk over the chunks of a RIFF form, shared by reading and writing. RIFF pads every odd
// chunk to an even length, but some writers leave the pad byte out: after an odd chunk the walk
// goes on behind the pad byte unless only the position without it holds a plausible chunk.
class TPMKRiff {
public:
  TPMKRiff() = delete;

  // More chunks than any real file has: the walk stops there (a file of zeros is 8-byte chunks).
  static constexpr qint64 MaxChunks = 100000;

  // Calls AVisit for every chunk whose header lies inside the form, in file order; AVisit
  // returns false to stop. Reads nothing beyond the chunk headers and the "LIST" types.
  static TPMKRiffForm Walk(QIODevice &AStream, const std::function<bool(const TPMKRiffChunk &)> &AVisit);
  // Four printable ASCII characters.
  static bool IsChunkId(QByteArrayView AId);
};
