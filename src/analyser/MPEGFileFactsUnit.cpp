#include "MPEGFileFactsUnit.h"
#include "MPEGStreamSearchUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <stdexcept>

namespace {

QByteArray ReadAt(QFile &AFile, qint64 APos, qint64 ACount) {
  if (APos < 0 || ACount <= 0 || !AFile.seek(APos))
    return {};
  return AFile.read(ACount);
}

// Size of an ID3v2 tag at the start, header and footer included; 0 when there is none.
qint32 ID3v2SizeOf(QFile &AFile) {
  const QByteArray H = ReadAt(AFile, 0, 10);
  if (H.size() < 10 || !H.startsWith("ID3") || quint8(H[3]) == 0xFF || quint8(H[4]) == 0xFF)
    return 0;
  quint32 Size = 0;
  for (int I = 6; I < 10; ++I) {
    if (quint8(H[I]) & 0x80)
      return 0;
    Size = (Size << 7) | quint8(H[I]);
  }
  const qint64 Total = qint64(Size) + 10 + ((quint8(H[5]) & 0x10) ? 10 : 0);
  return Total <= AFile.size() ? qint32(Total) : qint32(AFile.size());
}

// The MPEG file class's search: zero skip of at most nine blocks, then up to eleven buffers.
void LoadStreamFacts(QFile &AFile, TMPEGFileFacts &AFacts) {
  qint64 Pos = AFacts.ID3v2Size;
  for (int Block = 0; Block < 10; ++Block) {
    const QByteArray B = ReadAt(AFile, Pos, 16384);
    if (B.isEmpty())
      break;
    qsizetype NonZero = -1;
    for (qsizetype I = 0; I < B.size() && NonZero < 0; ++I)
      if (B[I] != 0)
        NonZero = I;
    if (NonZero >= 0 && Block < 9) {
      Pos += NonZero;
      break;
    }
    Pos += B.size();
  }
  TMPEGFrameData Frame;
  TMPEGVBRData VBR;
  QByteArray Buffer = ReadAt(AFile, Pos, TMPEGStreamSearch::SearchBufferSize);
  bool Found = TMPEGStreamSearch::SearchFrame(Buffer, Frame, VBR);
  if (!Found && Buffer.size() == TMPEGStreamSearch::SearchBufferSize) {
    qint64 Next = Pos + Buffer.size();
    for (int Retry = 0; Retry < 10 && !Found; ++Retry) {
      Next += Retry == 0 ? 0 : 8192;
      Buffer = ReadAt(AFile, Next, TMPEGStreamSearch::SearchBufferSize);
      Found = TMPEGStreamSearch::SearchFrame(Buffer, Frame, VBR);
      Next += Buffer.size();
    }
  }
  AFacts.IsVBR = Found && VBR.Found;
  if (!Found)
    return;
  const int Rate = TMPEGStreamSearch::SampleRateOf(Frame.VersionID, Frame.SampleRateID);
  const int Bitrate = TMPEGStreamSearch::BitrateOf(Frame.VersionID, Frame.LayerID, Frame.BitRateID);
  double Seconds = 0;
  if (VBR.Found && VBR.Frames > 0 && Rate > 0)
    Seconds = double(TMPEGStreamSearch::Coefficient(Frame)) * VBR.Frames * 8 / Rate;
  else if (Bitrate > 0)
    Seconds = double(AFile.size() - AFacts.ID3v2Size - Frame.Position) * 8 / Bitrate / 1000;
  AFacts.Duration = quint32(std::max(0.0, std::nearbyint(Seconds)));
}

} // namespace

TMPEGFileFacts LoadMPEGFileFacts(const QString &AFilename) {
  if (!QFileInfo::exists(AFilename))
    throw std::runtime_error("File not found (" + AFilename.toStdString() + ")");
  QFile File(AFilename);
  if (!File.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot open file " + AFilename.toStdString());
  TMPEGFileFacts F;
  const qint64 Size = File.size();
  F.FileSize = Size;
  F.ID3v2Size = ID3v2SizeOf(File);
  F.ID3v2 = F.ID3v2Size > 0;
  qint64 Trailing = 0;
  if (Size >= 128 && ReadAt(File, Size - 128, 3) == "TAG") {
    F.ID3v1 = true;
    Trailing = 128;
  }
  // Lyrics3v2: six decimal digits of size, then "LYRICS200".
  const QByteArray L = ReadAt(File, Size - Trailing - 15, 15);
  if (L.size() == 15 && L.endsWith("LYRICS200")) {
    bool Ok = false;
    const qint64 Body = L.left(6).toLongLong(&Ok);
    if (Ok && Body + 15 <= Size - Trailing && ReadAt(File, Size - Trailing - 15 - Body, 11) == "LYRICSBEGIN") {
      F.Lyrics3v2 = true;
      F.Lyrics3v2Size = qint32(Body + 15);
    }
  }
  const qint64 LyricsEnd = Size - Trailing - F.Lyrics3v2Size;
  const QByteArray A = ReadAt(File, LyricsEnd - 32, 32);
  qint64 APEOffset = -1;
  if (A.size() == 32 && A.startsWith("APETAGEX")) {
    const quint32 TagSize = qFromLittleEndian<quint32>(A.constData() + 12);
    const quint32 Flags = qFromLittleEndian<quint32>(A.constData() + 20);
    const qint64 Total = qint64(TagSize) + ((Flags & 0x80000000u) ? 32 : 0);
    if (TagSize >= 32 && Total <= LyricsEnd) {
      F.APEv2 = true;
      F.APEv2Size = qint32(Total);
      APEOffset = LyricsEnd - Total;
    } else {
      F.BadAPE = true;
    }
  }
  F.AudioStart = F.ID3v2Size;
  qint64 End = F.ID3v1 ? Size - 128 : Size;
  if (F.Lyrics3v2)
    End = Size - Trailing - F.Lyrics3v2Size;
  if (F.APEv2)
    End = APEOffset;
  F.AudioEnd = std::max<qint64>(End, F.AudioStart);
  LoadStreamFacts(File, F);
  return F;
}

bool FileHasID3v2(const QString &AFilename) {
  QFile File(AFilename);
  return File.open(QIODevice::ReadOnly) && ID3v2SizeOf(File) > 0;
}
