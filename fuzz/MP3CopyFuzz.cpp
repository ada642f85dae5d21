// libFuzzer target: a source walked for a join without re-encoding and copied into a joined
// stream. Besides crashes and sanitizer reports it stops on a joined stream that is not a
// run of whole frames from its first byte to its last.
#include "MP3FrameCopyUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  static const QString Path =
      QDir::tempPath() + QStringLiteral("/sw-mp3copy-fuzz-%1.mp3").arg(QCoreApplication::applicationPid());
  static const QString Joined =
      QDir::tempPath() + QStringLiteral("/sw-mp3copy-fuzz-%1-joined.mp3").arg(QCoreApplication::applicationPid());
  {
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    File.write(reinterpret_cast<const char *>(AData), qint64(ASize));
  }
  TMP3CopyFormat Format;
  TMP3CopySource Source;
  if (!TMP3FrameCopy::ReadFormat(Path, Format, nullptr) || !TMP3FrameCopy::ScanSource(Path, Format, Source, nullptr))
    return 0;
  // The file joined to itself, the seam made over again where it can be.
  const int N = int(Source.Frames.size());
  const TMP3Seam Seam = TMP3SeamMaker::Make(Format, Path, Source, 0, 0, Path, Source, 0);
  if (Seam.EndA < 0 || Seam.EndA > N || Seam.FirstB < 0 || Seam.FirstB > N)
    std::abort();
  TMP3FrameWriter Writer(Format);
  if (!Writer.Open(Joined, nullptr) || !Writer.AppendSource(Path, Source, 0, Seam.EndA, {}, nullptr) ||
      !Writer.AppendFrames(Seam.Frames, nullptr) || !Writer.AppendSilence(2, nullptr) ||
      !Writer.AppendSource(Path, Source, Seam.FirstB, N, {}, nullptr) ||
      !Writer.Finish(Source.HasDelays, Source.EncoderDelay, Source.EndPadding, Source.LAMETag, 0, nullptr))
    return 0;
  QFile Out(Joined);
  if (!Out.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray Bytes = Out.readAll();
  const auto *B = reinterpret_cast<const quint8 *>(Bytes.constData());
  qsizetype Pos = 0;
  qint64 Frames = 0;
  while (Pos + 4 <= Bytes.size()) {
    if (!TPMKAudioFileMPEGFile::IsFrameHeader(B + Pos))
      std::abort();
    const quint32 Length = TPMKAudioFileMPEGFile::GetFrameLength(TPMKAudioFileMPEGFile::DecodeHeader(B + Pos));
    if (Length < 4)
      std::abort();
    Pos += Length;
    ++Frames;
  }
  // The tag frame (layer III only), the source's frames twice but for those the seam replaced,
  // the seam's and the two silent ones, and nothing else.
  if (Pos != Bytes.size() ||
      Frames != (Writer.HasTagFrame() ? 1 : 0) + Seam.EndA + qint64(Seam.Frames.size()) + 2 + (N - Seam.FirstB))
    std::abort();
  return 0;
}
