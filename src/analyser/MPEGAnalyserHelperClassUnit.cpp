/*
 * Finds the first MPEG audio frame of a file and derives the figures the analyser shows from it:
 * sample rate, bitrate, duration, frame count and encoder name. Decode2 must run first; it fills
 * FFrame, FVBR, FStartPosition and FVendorID, and the getters read only those fields plus
 * FFileLength, which the caller sets. Frame parsing and the name tables come from
 * TPMKAudioFileMPEGFile. The file also holds the histogram bar's percentage helpers and the
 * name-table wrappers.
 */
#include "MPEGAnalyserHelperClassUnit.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace {

// Read size of the loop that skips zero filler.
constexpr int ZeroBlockSize = 16384;

using TMPEG = TPMKAudioFileMPEGFile;
constexpr int SearchBufferSize = TMPEG::SearchBufferSize;

bool IsDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

} // namespace

// Example: Count 120 with AMax 480 gives 25.00; the separator follows the system locale.
QString TNumberItem::PercentOf(int AMax) const {
  if (AMax == 0)
    return QStringLiteral("0");
  return QLocale::system().toString(PercentOfAsDouble(AMax), 'f', 2);
}

double TNumberItem::PercentOfAsDouble(int AMax) const { return AMax == 0 ? 0.0 : double(Count) / AMax * 100.0; }

QString TMPEGNames::Version(int AIndex) { return TMPEG::VersionName(AIndex); }
QString TMPEGNames::Layer(int AIndex) { return TMPEG::LayerName(AIndex); }
QString TMPEGNames::ChannelMode(int AIndex) { return TMPEG::ChannelModeName(AIndex); }
QString TMPEGNames::Emphasis(int AIndex) { return TMPEG::EmphasisName(AIndex); }
QString TMPEGNames::Encoder(int AIndex) { return TMPEG::EncoderName(AIndex); }

// Clears the frame, then sets the header IDs to values that name no valid setting. VersionID 1 is
// verMPEG_Reserved, and ModeID 4 is the value that ChannelMode names "Unknown". This way a file
// with no frame never shows a real mode.
void TMPEGInfoClass::Reset() {
  FFrame = {};
  FFrame.VersionID = 1;
  FFrame.SampleRateID = 3;
  FFrame.ModeID = 4;
  FFrame.ModeExtensionID = 4;
  FFrame.EmphasisID = 2;
  FVBR = {};
  FVendorID.clear();
  FStartPosition = 0;
}

void TMPEGInfoClass::Decode2(QIODevice &AStream, qint64 AID3v2Size, bool AID3v1Exists) {
  Reset();
  FID32Size = AID3v2Size;
  const qint64 Size = AStream.size();
  // Zero bytes after the tag are filler: start at the first byte that is not zero. The loop ends at
  // the end of the file, which then has no frame.
  qint64 Pos = std::clamp<qint64>(AID3v2Size, 0, Size);
  QByteArray Block;
  bool NonZero = false;
  while (!NonZero && Pos < Size && AStream.seek(Pos)) {
    Block = AStream.read(ZeroBlockSize);
    if (Block.isEmpty())
      break;
    for (qsizetype I = 0; I < Block.size(); ++I)
      if (Block[I] != 0) {
        // Pos is set to the offset of the first non-zero byte inside this block.
        Pos += I;
        NonZero = true;
        break;
      }
    if (!NonZero)
      Pos += Block.size();
  }
  if (!NonZero)
    return;
  bool Found = false;
  // The file is searched one block at a time. When a full block has no frame, the next block is
  // searched. A short block means the end of the file, so the search stops there.
  while (!Found && AStream.seek(Pos)) {
    Block = AStream.read(SearchBufferSize);
    FFrame = TMPEG::FindFrame(Block, FVBR);
    Found = FFrame.Found;
    if (Found)
      FStartPosition = Pos + FFrame.Position;
    else if (Block.size() < SearchBufferSize)
      break;
    Pos += Block.size();
  }
  // Without a frame every field goes back to its reset value, so FFrame.Found is false and
  // Duration and EncoderIndex return 0.
  if (!Found) {
    Reset();
    FID32Size = AID3v2Size;
    return;
  }
  if (!FVBR.Found) {
    // The tail window ends before the 128-byte ID3v1 tag when there is one, and starts at 0 in a
    // file shorter than the window.
    const qint64 TailStart = std::max<qint64>(0, Size - SearchBufferSize - (AID3v1Exists ? 128 : 0));
    if (AStream.seek(TailStart))
      FVendorID = TMPEG::FindVendorID(AStream.read(SearchBufferSize), FFrame.Size);
  }
}

int TMPEGInfoClass::SampleRate() const { return int(TMPEG::GetSampleRate(FFrame)); }

// With a VBR header, the average bitrate is computed from the header's byte and frame totals: mean
// bytes per frame, less the first frame's padding, scaled by the sample rate. The result is
// clamped before rounding so that the conversion to int stays in range.
int TMPEGInfoClass::Bitrate() const {
  const int Rate = SampleRate();
  if (FVBR.Found && FVBR.Frames > 0 && Rate > 0) {
    const double Value = (double(FVBR.Bytes) / FVBR.Frames - double(TMPEG::GetPadding(FFrame))) * Rate /
                         TMPEG::GetCoefficient(FFrame) / 1000;
    return int(std::nearbyint(std::clamp(Value, -1e9, 1e9)));
  }
  return int(TMPEG::GetBitrate(FFrame));
}

// Without a VBR header the duration is bytes × 8 / kbit/s / 1000. Example: 1,000,000 audio bytes
// at 128 kbit/s gives 62.5 seconds.
double TMPEGInfoClass::Duration() const {
  if (!FFrame.Found)
    return 0;
  const int Rate = SampleRate();
  if (FVBR.Found && FVBR.Frames > 0)
    return Rate > 0 ? double(TMPEG::GetCoefficient(FFrame)) * FVBR.Frames * 8 / Rate : 0;
  const int Table = int(TMPEG::GetBitrate(FFrame));
  return Table > 0 ? double(FFileLength - FStartPosition) * 8 / Table / 1000 : 0;
}

// The VBR header's frame count is used when there is one. Otherwise the count is the audio length
// divided by the first frame's size, or by 417 when that size is 0.
qint64 TMPEGInfoClass::TotalFrames() const {
  if (FVBR.Found)
    return FVBR.Frames;
  const qint64 Audio = FFileLength - FStartPosition;
  return Audio / (FFrame.Size > 0 ? FFrame.Size : 417);
}

// An encoder string found in the file's tail takes priority over the one in the VBR header.
QString TMPEGInfoClass::VendorString() const { return FVendorID.isEmpty() ? FVBR.VendorID : FVendorID; }

// With a VBR header the first matching test wins. Without one, each later test overrides earlier
// ones, so their order decides the result, and a LAME or GOGO vendor string overrides them all.
int TMPEGInfoClass::EncoderIndex() const {
  if (!FFrame.Found)
    return 0;
  const QString Vendor = VendorString();
  if (FVBR.Found) {
    if (FVBR.ID == "VBRI")
      return 2;
    if (Vendor.startsWith(QLatin1String("LAME")))
      return 3;
    if (Vendor.startsWith(QLatin1String("GOGO")) || Vendor.startsWith(QLatin1String("MPGE")))
      return 5;
    return FVBR.ID == "Xing" ? 1 : 0;
  }
  int Index = 2;
  if (FFrame.OriginalBit && FFrame.ProtectionBit)
    Index = 3;
  if (int(TMPEG::GetBitrate(FFrame)) <= 160 && FFrame.ModeID == 0)
    Index = 4;
  if (FFrame.CopyrightBit && FFrame.OriginalBit && !FFrame.ProtectionBit)
    Index = 1;
  if (FFrame.Xing && FFrame.OriginalBit)
    Index = 1;
  if (FFrame.ModeID == 2 && FFrame.ProtectionBit)
    Index = 6;
  if (Vendor.startsWith(QLatin1String("LAME")))
    Index = 3;
  else if (Vendor.startsWith(QLatin1String("GOGO")))
    Index = 5;
  return Index;
}

// The version is added only for LAME (index 3). Example: "LAME3.99r" becomes the LAME name
// followed by " 3.99".
QString TMPEGInfoClass::Encoder() const {
  const int Index = EncoderIndex();
  QString Result = TMPEGNames::Encoder(Index);
  const QString Vendor = VendorString();
  // 'LAME3.99r': the version stands at characters 5 to 8.
  if (Index == 3 && Vendor.size() >= 8 && IsDigit(Vendor[4]) && Vendor[5] == QLatin1Char('.') && IsDigit(Vendor[6]) &&
      IsDigit(Vendor[7]))
    Result += QLatin1Char(' ') + Vendor.mid(4, 4);
  return Result;
}
