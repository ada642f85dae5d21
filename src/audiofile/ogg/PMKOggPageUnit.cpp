/*
 * Reads, builds and re-checksums Ogg pages with libogg. TOggPage keeps a page's raw header with
 * its lacing values and its body, reading fields at fixed little-endian offsets. TOggPageReader
 * feeds the stream in chunks to libogg's sync layer, which returns checksum-valid pages and
 * reports bytes it skips. In lenient mode TakeWholePage first takes, straight from the sync
 * buffer, a complete page that fails its checksum. PaginateOggHeaderPackets cuts packets into
 * lacing values and groups up to 255 of them per page.
 */
#include "PMKOggPageUnit.h"

#include <QIODevice>
#include <QtEndian>

#include <ogg/ogg.h>

// Keeps the libogg type out of the header.
struct TOggPageReader::TState {
  ogg_sync_state Sync;
};

// Granule at byte 6, serial at 14 and sequence at 18, all little-endian.
qint64 TOggPage::Granule() const { return qFromLittleEndian<qint64>(Header.constData() + 6); }
quint32 TOggPage::Serial() const { return qFromLittleEndian<quint32>(Header.constData() + 14); }
quint32 TOggPage::Sequence() const { return qFromLittleEndian<quint32>(Header.constData() + 18); }

void TOggPage::SetSequence(quint32 AValue) { qToLittleEndian(AValue, Header.data() + 18); }

void TOggPage::UpdateChecksum() {
  ogg_page Page;
  // The ogg_page points into this page's own buffers, so libogg writes the checksum straight into
  // Header.
  Page.header = reinterpret_cast<unsigned char *>(Header.data());
  Page.header_len = Header.size();
  Page.body = reinterpret_cast<unsigned char *>(Body.data());
  Page.body_len = Body.size();
  ogg_page_checksum_set(&Page);
}

TOggPage TOggPage::Make(quint8 AFlags, qint64 AGranule, quint32 ASerial, quint32 ASequence, const QByteArray &ALacing,
                        const QByteArray &ABody) {
  TOggPage P;
  // Byte 4, the version, stays 0; the checksum field stays zero until UpdateChecksum fills it.
  P.Header = QByteArray(HeaderSize, '\0');
  P.Header.replace(0, 4, "OggS");
  P.Header[5] = char(AFlags);
  qToLittleEndian(AGranule, P.Header.data() + 6);
  qToLittleEndian(ASerial, P.Header.data() + 14);
  qToLittleEndian(ASequence, P.Header.data() + 18);
  // Callers keep the lacing at 255 values or fewer, since the count must fit one byte.
  P.Header[26] = char(ALacing.size());
  P.Header += ALacing;
  P.Body = ABody;
  P.UpdateChecksum();
  return P;
}

TOggPageReader::TOggPageReader(QIODevice &AStream, qint64 AStart, qint64 AEnd, qint64 AChunk)
    : FStream(AStream), FReadPos(AStart), FEnd(qMin(AEnd, AStream.size())), FChunk(AChunk), FPosition(AStart),
      FState(std::make_unique<TState>()) {
  ogg_sync_init(&FState->Sync);
}

TOggPageReader::~TOggPageReader() { ogg_sync_clear(&FState->Sync); }

bool TOggPageReader::Next(TOggPage &APage, qint64 &ASkipped) {
  ASkipped = 0;
  ogg_sync_state &Sync = FState->Sync;
  for (;;) {
    if (FLenient && TakeWholePage(APage))
      return true;
    ogg_page Page;
    // Positive is a page of that many bytes, negative is bytes skipped, zero asks for more data.
    const long Result = ogg_sync_pageseek(&Sync, &Page);
    if (Result > 0) {
      APage.Position = FPosition;
      APage.Header = QByteArray(reinterpret_cast<const char *>(Page.header), Page.header_len);
      // Copied, because the sync buffer is reused on the next read.
      APage.Body = QByteArray(reinterpret_cast<const char *>(Page.body), Page.body_len);
      APage.ChecksumHolds = true;
      FPosition += Result;
      return true;
    }
    if (Result < 0) {
      ASkipped -= Result;
      FPosition -= Result;
      continue;
    }
    // Reads at most FChunk bytes and never past FEnd.
    const qint64 Want = qMin(FChunk, FEnd - FReadPos);
    char *Buffer = Want > 0 ? ogg_sync_buffer(&Sync, long(Want)) : nullptr;
    const qint64 Got = Buffer && FStream.seek(FReadPos) ? FStream.read(Buffer, Want) : -1;
    if (Got <= 0) {
      // Whatever the sync layer still holds is the start of a page that never completes.
      const qint64 Rest = Sync.fill - Sync.returned;
      ASkipped += Rest;
      FPosition += Rest;
      ogg_sync_reset(&Sync);
      // Later calls then have nothing to read and return false with nothing skipped.
      FReadPos = FEnd;
      return false;
    }
    ogg_sync_wrote(&Sync, long(Got));
    FReadPos += Got;
  }
}

bool TOggPageReader::TakeWholePage(TOggPage &APage) {
  ogg_sync_state &Sync = FState->Sync;
  // Only unconsumed bytes in the sync buffer are looked at, and a page must start at their first
  // byte.
  const QByteArrayView Data(reinterpret_cast<const char *>(Sync.data) + Sync.returned, Sync.fill - Sync.returned);
  if (Data.size() < TOggPage::HeaderSize || !Data.startsWith("OggS") || Data[4] != 0)
    return false;
  const int Segments = quint8(Data[26]);
  qint64 Size = TOggPage::HeaderSize + Segments;
  if (Data.size() < Size)
    return false;
  for (int S = 0; S < Segments; ++S)
    Size += quint8(Data[TOggPage::HeaderSize + S]);
  if (Data.size() < Size)
    return false;
  TOggPage Page;
  Page.Header = Data.first(TOggPage::HeaderSize + Segments).toByteArray();
  Page.Body = Data.sliced(TOggPage::HeaderSize + Segments, Size - TOggPage::HeaderSize - Segments).toByteArray();
  TOggPage Checked = Page;
  Checked.UpdateChecksum();
  if (Checked.Header == Page.Header)
    return false; // a sound page: the sync layer takes it as usual
  Page.Position = FPosition;
  Page.ChecksumHolds = false;
  APage = std::move(Page);
  // Consumes the page and clears the sync layer's partial-page counts, so the next pageseek starts
  // at the following byte.
  Sync.returned += int(Size);
  Sync.unsynced = 0;
  Sync.headerbytes = 0;
  Sync.bodybytes = 0;
  FPosition += Size;
  return true;
}

std::vector<TOggPage> PaginateOggHeaderPackets(const std::vector<QByteArray> &APackets, quint32 ASerial,
                                               quint32 AFirstSequence) {
  // Every lacing value with the packet it belongs to and whether it ends that packet.
  struct TSegment {
    size_t Packet;
    qint64 Offset;
    quint8 Length;
  };
  std::vector<TSegment> Segments;
  for (size_t P = 0; P < APackets.size(); ++P) {
    const qint64 Size = APackets[P].size();
    // A packet whose size is a multiple of 255 ends with a zero lacing value: 510 bytes become
    // 255, 255, 0, and an empty packet a single 0.
    for (qint64 Offset = 0;; Offset += 255) {
      const quint8 Length = quint8(qMin<qint64>(255, Size - Offset));
      Segments.push_back({P, Offset, Length});
      if (Length < 255)
        break;
    }
  }
  std::vector<TOggPage> Pages;
  // Pages take 255 lacing values each, regardless of where packets end.
  for (size_t First = 0; First < Segments.size(); First += TOggPage::MaxSegments) {
    const size_t Last = qMin(Segments.size(), First + TOggPage::MaxSegments);
    QByteArray Lacing, Body;
    bool PacketEnds = false;
    for (size_t S = First; S < Last; ++S) {
      const TSegment &Seg = Segments[S];
      Lacing.append(char(Seg.Length));
      Body.append(APackets[Seg.Packet].constData() + Seg.Offset, Seg.Length);
      PacketEnds = PacketEnds || Seg.Length < 255;
    }
    // The continued flag is set when the page's first segment lies inside a packet.
    const quint8 Flags = Segments[First].Offset > 0 ? TOggPage::FlagContinued : 0;
    // Sequence numbers follow the page's place in this call's output.
    Pages.push_back(TOggPage::Make(Flags, PacketEnds ? 0 : -1, ASerial, AFirstSequence + quint32(Pages.size()),
                                   Lacing, Body));
  }
  return Pages;
}
