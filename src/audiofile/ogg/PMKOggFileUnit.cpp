/*
 * Parses and rewrites Ogg Vorbis files. TOggHeaderPackets gathers the stream's first header
 * packets from its pages; loading uses the identification packet for stream parameters, keeps the
 * comment packet, and takes the sample count from the granule of a sound page near the end.
 * Writing reads three header packets, lays out the identification, new comment and setup packets
 * on fresh pages, and copies everything else. When the page count changes, later pages of the
 * stream are renumbered. SaveCommentList runs this into a replacement file that Commit puts in
 * place; errors throw EPMKAudioFile.
 */
#include "PMKOggFileUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileID3v2TagUnit.h"
#include "PMKAudioFileRewriteUnit.h"

#include "SWSafeFileUnit.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Fields are read from the identification packet up to byte 29, so it needs at least 30 bytes.
constexpr int IdentificationSize = 30;

// Halves go to the even neighbour.
quint32 RoundHalfEven(double AValue) {
  // Zero, negative, NaN and infinite values give 0; with the default rounding mode nearbyint
  // rounds 2.5 to 2 and 3.5 to 4, and results above the quint32 range are clamped.
  if (!(AValue > 0) || !std::isfinite(AValue))
    return 0;
  return quint32(qMin<double>(std::nearbyint(AValue), std::numeric_limits<quint32>::max()));
}

[[noreturn]] void Fail(const QString &AText) { throw EPMKAudioFile(AText); }

void Write(QIODevice &AOut, const QByteArray &AData, const QString &AFilename) {
  if (AOut.write(AData) != AData.size())
    Fail(QStringLiteral("Error writing OGG file (%1): %2").arg(AFilename, AOut.errorString()));
}

void Copy(QIODevice &AIn, QIODevice &AOut, qint64 AFrom, qint64 ACount, const QString &AFilename) {
  if (!AIn.seek(AFrom) || !TPMKFileRewriter::CopyBytes(AIn, AOut, ACount))
    Fail(QStringLiteral("Error writing OGG file (%1): %2").arg(AFilename, AOut.errorString()));
}

// Where the Ogg stream starts: behind a leading ID3v2 tag, when there is one.
qint64 LeadingID3v2Size(QIODevice &AStream) {
  qint64 Size = 0;
  // Zero when the device cannot seek to the start or no ID3v2 tag is found there.
  if (!AStream.seek(0) || !TPMKAudioFileID3v2TagClass().ID3v2TagExists(AStream, Size))
    return 0;
  return Size;
}

bool IsIdentification(const QByteArray &APacket) {
  // Packet type 1 followed by "vorbis", and long enough for every field LoadFromStream reads.
  return APacket.size() >= IdentificationSize && APacket.startsWith("\x01vorbis");
}

bool ChecksumHolds(const TOggPage &APage) {
  TOggPage Copy = APage;
  // The copy is re-checksummed and its checksum bytes 22 to 25 compared with the page's own.
  Copy.UpdateChecksum();
  return Copy.Header.mid(22, 4) == APage.Header.mid(22, 4);
}

} // namespace

// ---------------------------------------------------------------- header packets

bool TOggHeaderPackets::Read(QIODevice &AStream, qint64 AStart, int AWanted) {
  *this = TOggHeaderPackets();
  TOggPageReader Reader(AStream, AStart, AStream.size());
  // Header pages with a broken checksum are still accepted while gathering packets.
  Reader.SetLenient(true);
  TOggPage Page;
  qint64 Skipped = 0;
  // The first page must stand exactly where the stream is expected to begin.
  if (!Reader.Next(Page, Skipped) || Skipped != 0 || Page.Header.at(4) != 0)
    return false;
  Serial = Page.Serial();
  FirstSequence = Page.Sequence();
  QByteArray Current;
  qint64 Total = 0;
  for (;;) {
    if (Page.Serial() != Serial) {
      // Pages of other streams are noted but contribute nothing to the packets.
      OtherStreams = true;
    } else {
      // A page must continue a packet exactly when one is open.
      if (PageCount > 0 && bool(Page.Flags() & TOggPage::FlagContinued) != !Current.isEmpty())
        break;
      ++PageCount;
      qint64 Pos = 0;
      // A lacing value of 255 carries the packet on; anything less ends it, so a 600-byte packet
      // is laced 255, 255, 90.
      for (int S = 0; S < Page.Segments(); ++S) {
        const quint8 Length = Page.Lacing(S);
        if (Packets.size() == 1 && Current.isEmpty())
          SecondPacketPosition = Page.Position + Page.Header.size() + Pos;
        Current.append(Page.Body.constData() + Pos, Length);
        Pos += Length;
        // The running total over all packets is capped, which keeps a corrupt lacing chain from
        // growing memory without bound.
        if ((Total += Length) > MaxSize)
          return false;
        if (Length == 255)
          continue;
        Packets.push_back(Current);
        Current.clear();
        if (Packets.size() == 1 && !IsIdentification(Packets[0]))
          return false;
        if (int(Packets.size()) == AWanted) {
          End = Page.Position + Page.Size();
          LastFlags = Page.Flags();
          LastGranule = Page.Granule();
          // What follows the last wanted packet on this page, kept so a writer can put it back on
          // a page of its own.
          RestLacing = Page.Header.mid(TOggPage::HeaderSize + S + 1);
          RestBody = Page.Body.mid(Pos);
          break;
        }
      }
      // Also stops at the stream's last page; the inner break lands here, because the packet count
      // then equals AWanted.
      if (int(Packets.size()) == AWanted || (Page.Flags() & TOggPage::FlagLast))
        break;
    }
    if (!Reader.Next(Page, Skipped))
      break;
  }
  // True even with fewer than AWanted packets, so callers check the count themselves.
  return !Packets.empty();
}

// ---------------------------------------------------------------- loading

TPMKAudioFileOGGVorbisFile::TPMKAudioFileOGGVorbisFile() = default;

bool TPMKAudioFileOGGVorbisFile::IsOggVorbisContent(QByteArrayView AHead) {
  if (AHead.size() < TOggPage::HeaderSize || !AHead.startsWith("OggS") || AHead[4] != 0)
    return false;
  // The first packet starts after the 27-byte header and one lacing byte per segment; one segment
  // puts it at byte 28.
  const qsizetype Packet = TOggPage::HeaderSize + quint8(AHead[26]);
  return AHead.size() >= Packet + 7 && AHead.sliced(Packet, 7) == QByteArrayView("\x01vorbis");
}

void TPMKAudioFileOGGVorbisFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  // Every result is reset first, so a failed load leaves nothing from an earlier one.
  FExists = false;
  FParameters = TVorbisHeader();
  FSamples = 0;
  FSerial = 0;
  FVorbisCommentsOffset = -1;
  FCommentPacket.clear();
  FID3v2Size = AOffset;
  const qint64 Size = AStream.size();
  // Files over 4 GiB report the largest 32-bit size.
  FFileSize = quint32(qMin<qint64>(Size, std::numeric_limits<quint32>::max()));
  TOggHeaderPackets Headers;
  if (AOffset < 0 || !Headers.Read(AStream, AOffset, 2))
    return;
  if (Headers.Packets[0].size() < IdentificationSize) // Read makes sure of it; said again for the reader
    return;
  char Id[IdentificationSize];
  std::memcpy(Id, Headers.Packets[0].constData(), IdentificationSize);
  // Identification fields are little-endian: rate at 12, maximal, nominal and minimal bitrate at
  // 16, 20 and 24.
  auto U32 = [&](int AAt) { return qFromLittleEndian<quint32>(Id + AAt); };
  FParameters.BitstreamVersion = U32(7);
  FParameters.ChannelMode = quint8(Id[11]);
  FParameters.SampleRate = U32(12);
  FParameters.BitRateMaximal = qint32(U32(16));
  FParameters.BitRateNominal = qint32(U32(20));
  FParameters.BitRateMinimal = qint32(U32(24));
  FParameters.BlockSize = quint8(Id[28]);
  FParameters.StopFlag = quint8(Id[29]);
  FSerial = Headers.Serial;
  // The comment packet is kept only when the second packet is of type 3.
  if (Headers.Packets.size() >= 2 && Headers.Packets[1].startsWith("\x03vorbis")) {
    FCommentPacket = Headers.Packets[1];
    FVorbisCommentsOffset = Headers.SecondPacketPosition + 7;
  }
  // A missing last page gives 0, which moves the duration onto the bitrate estimate below.
  FSamples = qMax<qint64>(0, LastGranule(AStream, AOffset, FSerial));
  FExists = true;
  FChannels = FParameters.ChannelMode;
  FSampleRate = FParameters.SampleRate;
  FVersion = QStringLiteral("Vorbis");
  // Nominal bitrate in kbit/s: 128000 becomes 128; a negative value counts as 0.
  FBitrate = RoundHalfEven(qMax(0, FParameters.BitRateNominal) / 1000.0);
  if (FSamples < 1)
    FDuration = FBitrate == 0 || FChannels == 0 ? 0 : RoundHalfEven(double(FFileSize) / FBitrate / FChannels / 125 * 2);
  else
    FDuration = FSampleRate == 0 ? 0 : RoundHalfEven(double(FSamples) / FSampleRate);
  // The bitrate is recomputed over the whole stream size including any ID3v2 tag: 4,000,000 bytes
  // over 250 seconds gives 128.
  FBitrate = FDuration == 0 ? 0 : RoundHalfEven(double(Size) * 8 / FDuration / 1000);
}

qint64 TPMKAudioFileOGGVorbisFile::LastGranule(QIODevice &AStream, qint64 AStart, quint32 ASerial) {
  const qint64 Size = AStream.size();
  // The last page of the stream whose checksum holds and on which a packet ends; the search
  // widens from the end of the file until it finds one.
  for (qint64 Window = 16384;; Window *= 4) {
    const qint64 From = qMax(AStart, Size - Window);
    if (!AStream.seek(From))
      return 0;
    const QByteArray Tail = AStream.read(Size - From);
    // Stops at index 0 explicitly, since searching from I - 1 = -1 would start over from the end.
    for (qsizetype I = Tail.lastIndexOf("OggS"); I >= 0; I = I > 0 ? Tail.lastIndexOf("OggS", I - 1) : -1) {
      if (I + TOggPage::HeaderSize > Tail.size())
        continue;
      const int Segments = quint8(Tail[I + 26]);
      const qsizetype BodyStart = I + TOggPage::HeaderSize + Segments;
      if (BodyStart > Tail.size())
        continue;
      qsizetype Body = 0;
      for (int S = 0; S < Segments; ++S)
        Body += quint8(Tail[I + TOggPage::HeaderSize + S]);
      if (BodyStart + Body > Tail.size())
        continue;
      TOggPage Page;
      Page.Header = Tail.mid(I, BodyStart - I);
      Page.Body = Tail.mid(BodyStart, Body);
      // A granule of -1 marks a page on which no packet ends, so such pages are passed over.
      if (Page.Serial() == ASerial && Page.Granule() >= 0 && ChecksumHolds(Page))
        return Page.Granule();
    }
    if (From == AStart || Window >= (1 << 20))
      return 0;
  }
}

bool TPMKAudioFileOGGVorbisFile::ReadVorbisTag(TPMKAudioFileVorbisCommentTag &ATag) const {
  ATag.Reset();
  if (!FExists || FCommentPacket.size() < 7)
    return false;
  // The 7 bytes of packet type and "vorbis" are skipped before the comment list.
  return ATag.LoadFromBytes(FCommentPacket.mid(7));
}

bool TPMKAudioFileOGGVorbisFile::ReadFileTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag &ATag) {
  ATag.Reset();
  QFile Stream;
  if (!TSWFileChecks::OpenForReading(Stream, AFilename, nullptr))
    return false;
  TPMKAudioFileOGGVorbisFile File;
  File.LoadFromStream(Stream, AFilename, LeadingID3v2Size(Stream));
  if (!File.Exists())
    return false;
  File.ReadVorbisTag(ATag);
  return !ATag.IsErrorFile();
}

// ---------------------------------------------------------------- writing

void TPMKAudioFileOGGVorbisFile::WriteWithCommentList(QIODevice &AIn, QIODevice &AOut, const QByteArray &ACommentList,
                                                      const QString &AFilename) {
  // The list must open with packet type 3 and "vorbis", the form SaveCommentList documents.
  if (!ACommentList.startsWith("\x03vorbis"))
    Fail(QStringLiteral("Error writing OGG file (%1): no comment packet to write").arg(AFilename));
  const qint64 Size = AIn.size();
  const qint64 Start = LeadingID3v2Size(AIn);
  TOggHeaderPackets Headers;
  // Identification, comment and setup packets must all be present in that order.
  if (!Headers.Read(AIn, Start, 3) || Headers.Packets.size() < 3 || !Headers.Packets[1].startsWith("\x03vorbis") ||
      !Headers.Packets[2].startsWith("\x05vorbis"))
    Fail(QStringLiteral("File %1 does not contain a valid Ogg Vorbis stream").arg(AFilename));
  if (Headers.OtherStreams)
    Fail(QStringLiteral("Error writing OGG file (%1): files with more than one stream are not written").arg(AFilename));

  // What ends the old packet after its list (the framing byte, as a rule) ends the new one too.
  QByteArray Tail;
  TPMKAudioFileVorbisCommentTag Old;
  // Bytes after the old list end are carried over; when the old list cannot be parsed or leaves
  // nothing, a single 1 is used.
  if (Old.LoadFromBytes(Headers.Packets[1].mid(7)))
    Tail = Headers.Packets[1].mid(7 + Old.EndPosition());
  if (Tail.isEmpty())
    Tail = QByteArray(1, '\x01');

  std::vector<TOggPage> Pages = PaginateOggHeaderPackets({Headers.Packets[0]}, Headers.Serial, Headers.FirstSequence);
  // The first page carries only the beginning-of-stream flag.
  Pages[0].Header[5] = char(TOggPage::FlagFirst);
  Pages[0].UpdateChecksum();
  for (TOggPage &P : PaginateOggHeaderPackets({ACommentList + Tail, Headers.Packets[2]}, Headers.Serial,
                                              Headers.FirstSequence + 1))
    Pages.push_back(std::move(P));
  // The end-of-stream flag of the old last header page moves to whichever new page ends the
  // headers.
  const quint8 EndOfStream = Headers.LastFlags & TOggPage::FlagLast;
  // The rest page starts at a packet boundary, so it needs no continued flag, and keeps the old
  // page's granule.
  if (!Headers.RestLacing.isEmpty()) {
    // Audio packets that shared the setup header's page get a page of their own.
    Pages.push_back(TOggPage::Make(EndOfStream, Headers.LastGranule, Headers.Serial,
                                   Headers.FirstSequence + quint32(Pages.size()), Headers.RestLacing,
                                   Headers.RestBody));
  } else if (EndOfStream) {
    Pages.back().Header[5] = char(Pages.back().Flags() | EndOfStream);
    Pages.back().UpdateChecksum();
  }
  // Unsigned arithmetic lets a smaller page count still work: 3 new pages for 4 old give
  // 0xFFFFFFFF, and sequence 10 plus that wraps to 9.
  const quint32 Delta = quint32(Pages.size()) - quint32(Headers.PageCount);

  // Bytes before the stream, such as an ID3v2 tag, are copied unchanged.
  Copy(AIn, AOut, 0, Start, AFilename);
  for (const TOggPage &P : Pages)
    Write(AOut, P.Header + P.Body, AFilename);
  // Nothing needs renumbering when the count is the same or the stream ended within the headers.
  if (Delta == 0 || EndOfStream) {
    Copy(AIn, AOut, Headers.End, Size - Headers.End, AFilename);
    return;
  }
  // Later pages of the stream move by the pages gained or lost; other streams and bytes that
  // belong to no page are copied as they are.
  TOggPageReader Reader(AIn, Headers.End, Size, 1 << 16);
  bool Renumber = true;
  TOggPage Page;
  qint64 Skipped = 0;
  for (;;) {
    const bool Got = Reader.Next(Page, Skipped);
    if (Skipped > 0)
      Copy(AIn, AOut, (Got ? Page.Position : Reader.Position()) - Skipped, Skipped, AFilename);
    if (!Got)
      break;
    if (Renumber && Page.Serial() == Headers.Serial) {
      Page.SetSequence(Page.Sequence() + Delta);
      Page.UpdateChecksum();
      // Renumbering ends after the stream's last page, so a later stream reusing the serial is not
      // touched.
      Renumber = !(Page.Flags() & TOggPage::FlagLast);
    }
    Write(AOut, Page.Header + Page.Body, AFilename);
  }
}

void TPMKAudioFileOGGVorbisFile::SaveCommentList(const QString &AFilename, const QByteArray &ACommentList,
                                                 bool AModifyTime) {
  QString Error;
  if (!TSWFileChecks::CheckReadableFile(AFilename, &Error))
    Fail(Error);
  TSWSafeReplace Replace(AFilename);
  // The modification time is kept unless AModifyTime asks for it to change.
  Replace.SetKeepModificationTime(!AModifyTime);
  if (!Replace.Open(&Error))
    Fail(Error);
  // Read under the lock that Open took: the pages cannot change until the rename.
  QFile Source(Replace.Target());
  if (!Source.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("Error reading file (%1)").arg(AFilename));
  WriteWithCommentList(Source, Replace.File(), ACommentList, AFilename);
  if (!Replace.Commit(&Error))
    Fail(QStringLiteral("Error writing OGG file: %1").arg(Error));
}

void TPMKAudioFileOGGVorbisFile::SaveTag(const QString &AFilename, TPMKAudioFileVorbisCommentTag &AVorbisTag,
                                         bool AModifyTime) {
  // The tag is serialized in its non-FLAC form; WriteWithCommentList refuses a list that does not
  // open with 3 and "vorbis".
  AVorbisTag.SetIsFLAC(false);
  SaveCommentList(AFilename, AVorbisTag.SaveToBytes(), AModifyTime);
}
