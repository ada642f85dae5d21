#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class QIODevice;

// One Ogg page as it stands in the stream: the 27-byte header with its lacing values, and the body.
struct TOggPage {
  static constexpr quint8 FlagContinued = 0x01;
  static constexpr quint8 FlagFirst = 0x02;
  static constexpr quint8 FlagLast = 0x04;
  static constexpr int HeaderSize = 27;
  static constexpr int MaxSegments = 255;

  qint64 Position = 0;
  QByteArray Header;
  QByteArray Body;
  bool ChecksumHolds = true;

  quint8 Flags() const { return quint8(Header.at(5)); }
  qint64 Granule() const;
  quint32 Serial() const;
  quint32 Sequence() const;
  int Segments() const { return quint8(Header.at(26)); }
  quint8 Lacing(int AIndex) const { return quint8(Header.at(HeaderSize + AIndex)); }
  qint64 Size() const { return Header.size() + Body.size(); }

  void SetSequence(quint32 AValue);
  // Recomputes the page checksum over header and body.
  void UpdateChecksum();
  // A page with the checksum filled in.
  static TOggPage Make(quint8 AFlags, qint64 AGranule, quint32 ASerial, quint32 ASequence, const QByteArray &ALacing,
                       const QByteArray &ABody);
};

// Finds the pages of a stream between two positions in turn. Only pages whose checksum holds
// are returned; whatever lies between them is counted as skipped, never guessed at.
class TOggPageReader {
public:
  TOggPageReader(QIODevice &AStream, qint64 AStart, qint64 AEnd, qint64 AChunk = 16384);
  ~TOggPageReader();
  TOggPageReader(const TOggPageReader &) = delete;
  TOggPageReader &operator=(const TOggPageReader &) = delete;

  // Pages whose checksum fails are taken too where a whole page stands (some taggers edit
  // header pages without fixing it); they come with ChecksumHolds false.
  void SetLenient(bool AValue) { FLenient = AValue; }
  // The next page. ASkipped receives the bytes before it that belong to no page; at the end
  // (false) it receives the bytes that remain.
  bool Next(TOggPage &APage, qint64 &ASkipped);
  // The position after the last page returned or bytes skipped.
  qint64 Position() const { return FPosition; }

private:
  bool TakeWholePage(TOggPage &APage);

  struct TState;
  QIODevice &FStream;
  qint64 FReadPos;
  qint64 FEnd;
  qint64 FChunk;
  qint64 FPosition;
  bool FLenient = false;
  std::unique_ptr<TState> FState;
};

// Lays packets out on pages of at most 255 lacing values, numbered from AFirstSequence. A page
// on which a packet ends has the granule position 0 (header packets), one on which none ends -1.
std::vector<TOggPage> PaginateOggHeaderPackets(const std::vector<QByteArray> &APackets, quint32 ASerial,
                                               quint32 AFirstSequence);
