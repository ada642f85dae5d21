/*
 * Reads the properties of a RIFF WAVE file and rewrites its "LIST"/"INFO" chunk. LoadFromStream
 * walks the chunks with TPMKRiff, taking the format from the first "fmt " chunk, the audio size
 * from the first "data" chunk and the position of the last INFO list. From these it derives
 * bitrate, duration and profile. SaveTag and DeleteTag go through Rewrite, which opens a
 * TSWSafeReplace and lets RewriteInfoList copy every chunk except INFO lists into the new file.
 * The new list, if any, goes where the first one stood, or at the end; any failure throws
 * EPMKAudioFile before the replace commits.
 */
#include "PMKWAVFileUnit.h"

#include "PMKAudioFileErrorUnit.h"
#include "PMKAudioFileRewriteUnit.h"
#include "PMKRiffUnit.h"
#include "PMKWavTagUnit.h"
#include "SWSafeFileUnit.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

namespace {

quint32 RoundToUInt(double AValue) {
  // NaN fails this test too, so it also gives 0.
  if (!(AValue > 0))
    return 0;
  // Values at or above the 32-bit maximum saturate; others round to the nearest integer.
  return AValue >= 4294967295.0 ? 0xFFFFFFFFu : quint32(std::nearbyint(AValue));
}

[[noreturn]] void Fail(const QString &AReason) {
  throw EPMKAudioFile(QStringLiteral("Error writing WAV file: %1").arg(AReason));
}

void Put(QIODevice &AOut, QByteArrayView ABytes) {
  if (AOut.write(ABytes.data(), ABytes.size()) != ABytes.size())
    Fail(AOut.errorString());
}

void Rewrite(const QString &AFilename, const QByteArray *AListChunk, bool AModifyTime) {
  TSWSafeReplace Replace(AFilename);
  // Rewrite is told whether to change the time, the replace whether to keep it, hence the
  // negation.
  Replace.SetKeepModificationTime(!AModifyTime);
  QString Error;
  if (!Replace.Open(&Error))
    Fail(Error);
  QFile Source(Replace.Target());
  if (!Source.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("cannot read %1: %2").arg(AFilename, Source.errorString()));
  TPMKWAVFile::RewriteInfoList(Source, Replace.File(), AListChunk, AFilename);
  if (!Replace.Commit(&Error))
    Fail(Error);
}

} // namespace

// Codes missing from the switch give "Unknown".
QString TPMKWAVFile::CompressionText(quint16 ACode) {
  switch (ACode) {
  case 1:
    return QStringLiteral("PCM/uncompressed");
  case 2:
    return QStringLiteral("Microsoft ADPCM");
  case 6:
    return QStringLiteral("ITU G.711 a-law");
  case 7:
    return QStringLiteral("ITU G.711 mu-law");
  case 17:
    return QStringLiteral("IMA ADPCM");
  case 20:
    return QStringLiteral("ITU G.723 ADPCM (Yamaha)");
  case 49:
    return QStringLiteral("GSM 6.10");
  case 64:
    return QStringLiteral("ITU G.721 ADPCM");
  case 80:
    return QStringLiteral("MPEG");
  case 65535:
    return QStringLiteral("Experimental");
  default:
    return QStringLiteral("Unknown");
  }
}

bool TPMKWAVFile::Probe(QByteArrayView AHead) {
  return AHead.size() >= 12 && AHead.first(4) == "RIFF" && AHead.sliced(8, 4) == "WAVE";
}

void TPMKWAVFile::LoadFromStream(QIODevice &AStream, const QString &AFilename, qint64 AOffset) {
  TPMKAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
  FExists = false;
  LISTPosition = LISTSize = 0;
  FWaveFmtHeader = {};
  FRIFFSize = FDataSize = 0;
  FFormatCode = 0;
  FBitrate = FDuration = FSampleRate = FBitsPerSample = FFileSize = 0;
  FChannels = 0;
  const qint64 Start = AStream.pos();
  // The RIFF header is read from position 0 of the stream; peek below does not move the position.
  if (Start != 0 && !AStream.seek(0))
    return;
  const QByteArray Head = AStream.peek(12);
  FValid = Probe(Head);
  if (Head.size() >= 8)
    FRIFFSize = qFromLittleEndian<quint32>(Head.constData() + 4);
  if (!FValid)
    return;

  bool FmtSeen = false;
  bool DataSeen = false;
  const qint64 StreamSize = AStream.size();
  TPMKRiff::Walk(AStream, [&](const TPMKRiffChunk &AChunk) {
    if (AChunk.IsId("fmt ") && !FmtSeen && AChunk.Size >= 16) {
      // A "fmt " chunk shorter than its 16 fixed bytes says nothing.
      char Body[40] = {};
      if (AStream.seek(AChunk.Start + 8))
        AStream.read(Body, qMin<qint64>(sizeof Body, AChunk.Size));
      FWaveFmtHeader.CompressionCode = qFromLittleEndian<quint16>(Body);
      FWaveFmtHeader.NumberOfChannels = qFromLittleEndian<quint16>(Body + 2);
      FWaveFmtHeader.SampleRate = qFromLittleEndian<quint32>(Body + 4);
      FWaveFmtHeader.AverageBytesPerSecond = qFromLittleEndian<quint32>(Body + 8);
      FWaveFmtHeader.BlockAlign = qFromLittleEndian<quint16>(Body + 12);
      FWaveFmtHeader.SignificantBytesperSample = qFromLittleEndian<quint16>(Body + 14);
      // The extensible format names its real format in the first two bytes of its sub-format.
      FFormatCode = FWaveFmtHeader.CompressionCode;
      if (FFormatCode == ExtensibleFormat && AChunk.Size >= 40)
        FFormatCode = qFromLittleEndian<quint16>(Body + 24);
      FmtSeen = true;
    } else if (AChunk.IsInfoList()) {
      // Each INFO list met overwrites the previous one, so the last one wins. Its items start 12
      // bytes in, after the chunk header and list type, and a position beyond 32 bits is not
      // recorded.
      if (AChunk.Start + 12 <= 0xFFFFFFFF) {
        LISTPosition = quint32(AChunk.Start + 12);
        LISTSize = AChunk.Size;
      }
    } else if (AChunk.IsId("data") && !DataSeen) {
      // A streamed or cut file states more than it holds.
      FDataSize = quint32(qBound<qint64>(0, qMin<qint64>(AChunk.Size, StreamSize - AChunk.Start - 8), 0xFFFFFFFF));
      DataSeen = true;
    }
    return true;
  });

  const TWaveFmtHeader &H = FWaveFmtHeader;
  FVersion = QStringLiteral("WAVE format");
  // Stores the channel count minus one, clamped to 0..255: 2 channels give 1, and 0 channels give
  // 0.
  FChannels = quint8(qBound(0, int(H.NumberOfChannels) - 1, 255));
  FExists = true;
  FBitsPerSample = H.SignificantBytesperSample;
  FFileSize = FRIFFSize;
  // Kilobits per second: 176400 bytes/s times 8 over 1000 is 1411.2, rounded to 1411.
  FBitrate = RoundToUInt(double(H.AverageBytesPerSecond) * 8 / 1000);
  // The audio is the "data" chunk; the RIFF size also counts every other chunk (pictures in an
  // "ID3 " chunk can be megabytes), so it only serves when there is no "data" chunk.
  if (H.AverageBytesPerSecond > 0)
    FDuration = RoundToUInt(double(DataSeen ? FDataSize : FRIFFSize) / H.AverageBytesPerSecond);
  FSampleRate = H.SampleRate;
  FProfileName = CompressionText(FFormatCode);
}

void TPMKWAVFile::RewriteInfoList(QIODevice &ASource, QIODevice &AOut, const QByteArray *AListChunk,
                                  const QString &AFilename) {
  if (!ASource.seek(0))
    Fail(QStringLiteral("cannot read %1").arg(AFilename));
  const QByteArray Head = ASource.peek(12);
  // Checked before Probe, which accepts only "RIFF".
  if (Head.startsWith("RF64") || Head.startsWith("BW64"))
    Fail(QStringLiteral("%1 is a WAVE file of the 64-bit kind (RF64/BW64, for files over 4 GB); its tags "
                        "cannot be written")
             .arg(AFilename));
  if (!Probe(Head))
    Fail(QStringLiteral("%1 is not a RIFF WAVE file").arg(AFilename));
  const qint64 StreamSize = ASource.size();
  const quint32 FormSize = qFromLittleEndian<quint32>(Head.constData() + 4);
  const QString Streamed =
      QStringLiteral("%1 states no size (written as a stream, or larger than 4 GB); its tags cannot be written")
          .arg(AFilename);
  const QString Damaged =
      QStringLiteral("the chunks of %1 do not match the sizes they state; the file is damaged").arg(AFilename);
  // A size field of 0xFFFFFFFF marks a size that is not known.
  if (FormSize == 0xFFFFFFFF)
    Fail(Streamed);
  const qint64 FormEnd = qint64(FormSize) + 8;
  // One byte over: an odd last chunk whose pad byte the writer counted but left out.
  if (FormEnd > StreamSize + 1)
    Fail(Damaged);
  const qint64 Limit = qMin(FormEnd, StreamSize);

  if (!AOut.seek(0))
    Fail(AOut.errorString());
  // The form size is written as zero here and patched at the end, once the new length is known.
  Put(AOut, QByteArrayView("RIFF\0\0\0\0WAVE", 12));
  bool Written = false;
  QString Problem;
  const TPMKRiffForm Form = TPMKRiff::Walk(ASource, [&](const TPMKRiffChunk &AChunk) {
    // A chunk running past the limit stops the walk with a reason, and Fail is raised once the
    // walk has returned.
    if (AChunk.BodyEnd > Limit) {
      Problem = AChunk.Size == 0xFFFFFFFF ? Streamed : Damaged;
      return false;
    }
    if (AChunk.IsInfoList()) {
      // Only the first INFO list is replaced by the new one. Every other list is dropped, and all
      // of them are dropped when AListChunk is null.
      if (AListChunk && !Written) {
        Put(AOut, *AListChunk);
        Written = true;
      }
      return true;
    }
    if (!ASource.seek(AChunk.Start) || !TPMKFileRewriter::CopyBytes(ASource, AOut, AChunk.BodyEnd - AChunk.Start))
      Fail(QStringLiteral("cannot copy %1: %2").arg(AFilename, AOut.errorString()));
    if (AChunk.Size & 1) {
      // The pad byte as it was; where the writer left it out, the copy gets one, so that the
      // chunks behind are aligned again.
      char Pad = '\0';
      if (AChunk.Padded && !(ASource.seek(AChunk.BodyEnd) && ASource.getChar(&Pad)))
        Fail(QStringLiteral("cannot read %1").arg(AFilename));
      Put(AOut, QByteArrayView(&Pad, 1));
    }
    return true;
  });
  if (!Problem.isEmpty())
    Fail(Problem);
  // Example: a form stating one byte more than the file, whose last odd chunk lacks its pad byte.
  // Plausible fails one past the limit but holds at it, so the chunk counts as unpadded and
  // WalkEnd equals Limit. The copy still gets its pad byte.
  if (Form.TooManyChunks || Form.WalkEnd != Limit)
    Fail(Damaged);
  // A file with no INFO list gets the new one after its last chunk.
  if (AListChunk && !Written)
    Put(AOut, *AListChunk);
  // Measured before the bytes behind the form are copied, so those stay outside the stated size.
  const qint64 NewFormSize = AOut.pos() - 8;
  if (NewFormSize > 0xFFFFFFFFLL)
    Fail(QStringLiteral("%1 would grow past 4 GB").arg(AFilename));
  // Bytes behind the form (left by other programs) stay behind it.
  if (FormEnd < StreamSize &&
      (!ASource.seek(FormEnd) || !TPMKFileRewriter::CopyBytes(ASource, AOut, StreamSize - FormEnd)))
    Fail(QStringLiteral("cannot copy %1: %2").arg(AFilename, AOut.errorString()));
  const qint64 End = AOut.pos();
  char Size[4];
  qToLittleEndian(quint32(NewFormSize), Size);
  // Writes the real form size into the placeholder at offset 4, then returns to the end of the
  // output.
  if (!AOut.seek(4))
    Fail(AOut.errorString());
  Put(AOut, QByteArrayView(Size, 4));
  if (!AOut.seek(End))
    Fail(AOut.errorString());
}

void TPMKWAVFile::SaveTag(const QString &AFilename, const TPMKWavTag &AWAVTag, bool AModifyTime) {
  const QByteArray List = AWAVTag.ListChunk();
  Rewrite(AFilename, &List, AModifyTime);
}

// Passing no list makes RewriteInfoList drop every INFO list.
void TPMKWAVFile::DeleteTag(const QString &AFilename, bool AModifyTime) { Rewrite(AFilename, nullptr, AModifyTime); }
