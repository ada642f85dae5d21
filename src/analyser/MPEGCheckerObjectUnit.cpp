/*
 * Checks one MPEG audio file frame by frame, rates it with one of four verdict texts and, when
 * reporting, builds an XML report line by line. CheckMPEG drives each file: it resets all per-file
 * state, loads the file's tag facts, fixes where the audio starts and ends, scans every frame
 * header through a buffered block reader, then looks for damage and totals an error score that
 * picks the verdict. The first valid frame is also parsed for VBRI, Xing/Info and LAME headers,
 * and those values feed both the report and the damage checks. Sections are appended to the report
 * in the order they are written, and ExtractReport closes it.
 */
#include "MPEGCheckerObjectUnit.h"

#include "MPEGFrameMapUnit.h"
#include "PMKAudioFileUnit.h"
#include "PMKXMLHelperUnit.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// XML-escapes text that goes into a report attribute or element.
QString Esc(const QString &AText) { return TPMKXMLHelper::PrepareXMLString(AText); }
QString YesNo(bool AValue) { return AValue ? QStringLiteral("yes") : QStringLiteral("no"); }
QString Flag(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }
// Formats whole seconds as zero-padded minutes and seconds; 125 gives "02:05" and 6000 gives
// "100:00", because minutes are not capped at 59.
QString MinSec(qint64 ASeconds) {
  return QStringLiteral("%1:%2").arg(ASeconds / 60, 2, 10, QLatin1Char('0')).arg(ASeconds % 60, 2, 10, QLatin1Char('0'));
}
// Builds an empty element that carries one value attribute, for example <lowpass value="19500"/>.
// The value is inserted as given, so callers escape free text themselves.
QString Value(const char *AName, const QString &AValue) {
  return QStringLiteral("<%1 value=\"%2\"/>").arg(QLatin1String(AName), AValue);
}
QString Value(const char *AName, qint64 AValue) { return Value(AName, QString::number(AValue)); }

// Non-finite input gives 0. Clamping to ±9e15 keeps the conversion to qint64 in range.
// std::nearbyint uses the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
qint64 RoundHalfEven(double AValue) {
  if (!std::isfinite(AValue))
    return 0;
  return qint64(std::nearbyint(std::clamp(AValue, -9e15, 9e15)));
}

// Script-safe form of a path for the report's playback link.
QString ScriptSafe(const QString &AFilename) {
  // Apostrophes are held as '|' while the XML escaping runs, so that step does not act on them.
  // Afterwards the '|' become \' and the parentheses are backslash-escaped.
  QString S = AFilename;
  S.replace(QLatin1Char('\''), QLatin1Char('|'));
  S = TPMKXMLHelper::PrepareXMLString(S, true);
  S.replace(QLatin1Char('('), QStringLiteral("\\("));
  S.replace(QLatin1Char(')'), QStringLiteral("\\)"));
  S.replace(QLatin1Char('|'), QStringLiteral("\\'"));
  return S;
}

} // namespace

// ---------------------------------------------------------------------------------------------
TMPEGBlockReader::TMPEGBlockReader(QIODevice &AFile, qint64 ABlockSize)
    : FFile(AFile), FBlockSize(std::max<qint64>(ABlockSize, 1 << 16)), FSize(AFile.size()) {}

// The window start is recorded before the seek, so after a failed fill the window is empty at
// APos. The buffer only grows and is reused for every block.
bool TMPEGBlockReader::Fill(qint64 APos) {
  FWindowStart = APos;
  FWindowLength = 0;
  if (FBuffer.size() < FBlockSize)
    FBuffer.resize(FBlockSize);
  FWindow = reinterpret_cast<const quint8 *>(FBuffer.constData());
  if (!FFile.seek(APos))
    return false;
  // A negative read result (error) counts as an empty window, so Fill returns false.
  FWindowLength = std::max<qint64>(FFile.read(FBuffer.data(), FBlockSize), 0);
  return FWindowLength > 0;
}

// Copies up to ACount bytes from the current position and refills the window whenever FPos leaves
// it. It stops at the file size or on a failed fill, so the returned count can be short. Callers
// compare it with ACount.
qint64 TMPEGBlockReader::Read(quint8 *AData, qint64 ACount) {
  qint64 Done = 0;
  while (Done < ACount && FPos < FSize) {
    if (FPos < FWindowStart || FPos >= FWindowStart + FWindowLength)
      if (!Fill(FPos))
        break;
    const qint64 Chunk = std::min(ACount - Done, FWindowStart + FWindowLength - FPos);
    std::memcpy(AData + Done, FWindow + (FPos - FWindowStart), size_t(Chunk));
    Done += Chunk;
    FPos += Chunk;
  }
  return Done;
}

// The buffer starts zeroed, so a short read near the end of the file yields zeros in the missing
// bytes rather than stale data.
quint16 TMPEGBlockReader::ReadU16BE() {
  quint8 B[2] = {};
  Read(B, 2);
  return qFromBigEndian<quint16>(B);
}

quint32 TMPEGBlockReader::ReadU32BE() {
  quint8 B[4] = {};
  Read(B, 4);
  return qFromBigEndian<quint32>(B);
}

// ---------------------------------------------------------------------------------------------
namespace {

// Rates for one header pattern: bitrate in kbit/s, sample rate in Hz, frame length in bytes
// without the padding slot, and frame duration.
struct TRates {
  int Bitrate = 0;
  int SampleRate = 0;
  int SamplesPerFrame = 0;
  double Length = 0; // without padding
  double Time = 0;   // milliseconds
};

// Bitrate and sample rate by the version, layer, bitrate and rate fields (ten bits), looked up
// once from the MPEG file class's tables: the scan meets the same few headers over and over.
const std::array<TRates, 1024> &RateTable() {
  // The table is built once on first use. A static local initialiser in C++11 is thread-safe, so
  // several analyser threads can share it.
  static const std::array<TRates, 1024> Table = [] {
    std::array<TRates, 1024> T{};
    for (int Key = 0; Key < 1024; ++Key) {
      // Rebuilds a header from the ten-bit key: the top four bits (version and layer) go to bits
      // 1–4 of the second byte behind the sync bits, and the low six bits (bitrate index and
      // sample-rate index) go to bits 2–7 of the third byte. ReadFrameHeader extracts the same ten
      // bits to look a header up.
      const quint8 H[4] = {0xFF, quint8(0xE0 | ((Key >> 6) << 1)), quint8((Key & 0x3F) << 2), 0};
      const TMPEGFrameData F = TPMKAudioFileMPEGFile::DecodeHeader(H);
      TRates &R = T[size_t(Key)];
      R.Bitrate = int(TPMKAudioFileMPEGFile::GetBitrate(F));
      R.SampleRate = int(TPMKAudioFileMPEGFile::GetSampleRate(F));
      R.SamplesPerFrame = TPMKAudioFileMPEGFile::GetSamplesPerFrame(F);
      // Combinations with no valid sample rate keep zero rates. ReadFrameHeader treats them as
      // invalid frames.
      if (R.SampleRate == 0)
        continue;
      // Layer I counts in four-byte slots: 12 slots per kbit/s and kHz.
      R.Length = F.LayerID == 3 ? double(R.Bitrate) * 48000 / R.SampleRate
                                : double(R.SamplesPerFrame) * R.Bitrate * 1000 / (double(R.SampleRate) * 8);
      // Example: 1152 samples at 44100 Hz last about 26.12 ms. At 128 kbit/s such a frame is
      // 1152·128·1000/(44100·8) ≈ 417.96 bytes before padding.
      R.Time = double(R.SamplesPerFrame) * 1000 / R.SampleRate;
    }
    return T;
  }();
  return Table;
}

} // namespace

// Reads four bytes at the reader's position and fills every header field from them. The reader is
// left four bytes further on, and callers rely on this when they seek after a bad header.
void TMPEGFrame::ReadFrameHeader(TMPEGBlockReader &AReader) {
  FOffset = AReader.Pos();
  FIsXing = false;
  quint8 B[4] = {};
  AReader.Read4(B);
  // An all-zero header is marked blank, so a zero-filled stretch is not reported as a sync error.
  FIsBlank = B[0] == 0 && B[1] == 0 && B[2] == 0 && B[3] == 0;
  FIsValid = B[0] == 0xFF && B[1] >= 0xE0;
  FMPEGVersion = (B[1] >> 3) & 3;
  FMPEGLayer = (B[1] >> 1) & 3;
  FCRCProtected = (B[1] & 1) == 0;
  // Example: second byte 0xFB and third byte 0x90 give ((0xFB >> 1) & 0x0F) = 13 and 0x90 >> 2 =
  // 36, so the key is 13·64 + 36 = 868.
  const TRates &Rates = RateTable()[size_t((((B[1] >> 1) & 0x0F) << 6) | (B[2] >> 2))];
  FBitrate = Rates.Bitrate;
  FSampleRate = Rates.SampleRate;
  FPadding = (B[2] & 2) != 0;
  FPrivate = (B[2] & 1) != 0;
  h_mode = B[3] >> 6;
  h_id = FMPEGVersion & 1;
  FStereo = h_mode == 1;
  FJointStereo = ((B[3] >> 4) & 3) == 1;
  FCopyright = (B[3] & 8) != 0;
  FOriginal = (B[3] & 4) != 0;
  FEmphasis = B[3] & 3;
  FSamplesPerFrame = Rates.SamplesPerFrame;
  // An invalid sample rate makes the frame invalid even when the sync bits match, and it gets zero
  // length and time.
  if (FSampleRate == 0) {
    FIsValid = false;
    FFrameLength = 0;
    FFrameTime = 0;
    return;
  }
  // A padding slot is four bytes when the layer field is 3 (Layer I), otherwise one byte.
  FFrameLength = Rates.Length + (FPadding ? (FMPEGLayer == 3 ? 4 : 1) : 0);
  FFrameTime = Rates.Time;
}

// Looks for a VBRI header 32 bytes after the frame header and reads its big-endian fields in file
// order. The reader is put back to the header end afterwards, so the Xing check that follows
// starts from the same place.
void TMPEGFrame::ReadVBRIHeader(TMPEGBlockReader &AReader) {
  const qint64 HeaderEnd = AReader.Pos();
  FIsVBRI = false;
  AReader.Seek(HeaderEnd + 32);
  quint8 Id[4] = {};
  if (AReader.Read(Id, 4) == 4 && std::memcmp(Id, "VBRI", 4) == 0) {
    FIsVBRI = true;
    FVBRIVersion = AReader.ReadU16BE();
    FVBRIDelay = AReader.ReadU16BE();
    FVBRIQuality = AReader.ReadU16BE();
    FVBRIBytes = AReader.ReadU32BE();
    FVBRIFrames = AReader.ReadU32BE();
    FVBRITocEntries = AReader.ReadU16BE();
    FVBRIScale = AReader.ReadU16BE();
    FVBRISizePerEntry = AReader.ReadU16BE();
    FVBRIFramesPerEntry = AReader.ReadU16BE();
    // Two 16-bit counts from the file: their product can pass what an int holds.
    FVBRITOCSize = qint64(FVBRISizePerEntry) * FVBRITocEntries;
  }
  AReader.Seek(HeaderEnd);
}

void TMPEGFrame::ReadXingHeader(TMPEGBlockReader &AReader) {
  const qint64 HeaderEnd = AReader.Pos();
  const int Pad = FPadding ? 1 : 0;
  const bool Mono = h_mode == 3;
  // The expected distance from the header end to the Xing/Info tag depends on version and channel
  // mode: 32 (stereo) or 17 (mono) when the version field is 3, otherwise 17 or 9. The padding
  // flag adds one byte.
  FExpectedXingOffset = (FMPEGVersion == 3 ? (Mono ? 17 : 32) : (Mono ? 9 : 17)) + Pad;
  FErrorInXingHeader = false;
  // Seeks to the given distance and reads the four tag bytes. Both "Xing" and "Info" count as a
  // tag.
  auto TagAt = [&](int AOffset) {
    AReader.Seek(HeaderEnd + AOffset);
    quint8 Id[4] = {};
    return AReader.Read(Id, 4) == 4 && (std::memcmp(Id, "Xing", 4) == 0 || std::memcmp(Id, "Info", 4) == 0);
  };
  FIsXing = TagAt(FExpectedXingOffset);
  FXingTagOffset = FExpectedXingOffset;
  // If the tag is not at its expected place, the other standard distances are tried. A tag found
  // there still counts as Xing but marks the header as broken. Example: stereo with version field
  // 3 and padding expects 33; a tag found at 18 is accepted as broken.
  if (!FIsXing)
    for (const int Offset : {9, 17, 32})
      if (TagAt(Offset + Pad)) {
        FIsXing = true;
        FErrorInXingHeader = true;
        FXingTagOffset = Offset + Pad;
        break;
      }
  // Without a tag the reader goes back to the header end. With one it stays after the last field
  // that was read, where ReadLAMETag then looks.
  if (!FIsXing) {
    AReader.Seek(HeaderEnd);
    return;
  }
  // Flag bits 0–3 select frames, bytes, TOC and quality, and only selected fields are present.
  // Their order in the file is fixed, so each read depends on the flags before it.
  const quint32 Flags = AReader.ReadU32BE();
  FXINGFlags = {(Flags & 1) != 0, (Flags & 2) != 0, (Flags & 4) != 0, (Flags & 8) != 0};
  if (FXINGFlags.Frames)
    FXingFrames = AReader.ReadU32BE();
  if (FXINGFlags.Bytes)
    FXingBytes = AReader.ReadU32BE();
  if (FXINGFlags.TOC)
    AReader.Read(FXingToc.data(), qint64(FXingToc.size()));
  if (FXINGFlags.Quality)
    FXingQuality = AReader.ReadU32BE();
  FXingEndPos = AReader.Pos();
}

// Reads the nine-byte encoder string at the current position. If it names neither encoder looked
// for, the position is restored and nothing else is read. Otherwise the fixed-layout fields that
// follow are decoded in file order, with skips over fields that are not reported.
void TMPEGFrame::ReadLAMETag(TMPEGBlockReader &AReader) {
  const qint64 Start = AReader.Pos();
  quint8 S[9] = {};
  const qint64 Got = AReader.Read(S, 9);
  FLAMEString = QByteArray(reinterpret_cast<const char *>(S), Got);
  const QByteArray Lower = FLAMEString.toLower();
  FIsLAME = Lower.contains("lame") || Lower.contains("gogo");
  if (!FIsLAME) {
    AReader.Seek(Start);
    return;
  }
  quint8 B = 0;
  AReader.ReadU8(B);
  switch (B >> 4) {
  case 0: FLameTagRevision = QStringLiteral("rev0"); break;
  case 1: FLameTagRevision = QStringLiteral("rev1"); break;
  case 15: FLameTagRevision = QStringLiteral("reserved"); break;
  default: FLameTagRevision = QStringLiteral("unknown"); break;
  }
  const int Method = B & 15;
  switch (Method) {
  case 2: FLameVBRMethod = QStringLiteral("abr"); break;
  case 3: FLameVBRMethod = QStringLiteral("vbr old / vbr rh"); break;
  case 4: FLameVBRMethod = QStringLiteral("vbr mtrh"); break;
  case 5: FLameVBRMethod = QStringLiteral("vbr mt"); break;
  default: FLameVBRMethod = QStringLiteral("unknown"); break;
  }
  FLameIsABR = Method == 2;
  B = 0;
  AReader.ReadU8(B);
  // The lowpass byte is in units of 100 Hz, so 195 gives 19500.
  FLameLowpass = B * 100;
  AReader.Seek(AReader.Pos() + 8); // peak and the two replay gain fields
  B = 0;
  AReader.ReadU8(B);
  FLame_nspsytune = (B & 0x10) != 0;
  FLame_nssafejoint = (B & 0x20) != 0;
  FLame_nogap_continued = (B & 0x40) != 0;
  FLame_nogap_continuation = (B & 0x80) != 0;
  FLameATH = B & 15;
  B = 0;
  AReader.ReadU8(B);
  FLameMinimumBitrate = B;
  quint8 D[3] = {};
  AReader.Read(D, 3);
  // Two 12-bit values packed in three bytes. Example: 0x24 0x02 0x41 gives delay 0x240 = 576 and
  // padding 0x241 = 577.
  FLameEncoderDelay = (D[0] << 4) | (D[1] >> 4);
  FLamePaddedSamples = ((D[1] & 15) << 8) | D[2];
  B = 0;
  AReader.ReadU8(B);
  FLameNoiseShaping = B & 3;
  static const char *const StereoModes[] = {"mono", "stereo", "dual", "joint", "force", "auto", "intensity",
                                            "unidentified/different"};
  // Bits 2–4 index the eight stereo-mode names and bits 6–7 index the four frequency names, so
  // every byte value stays inside both arrays.
  FLameStereoMode = QString::fromLatin1(StereoModes[(B >> 2) & 7]);
  FLameUnwiseSettings = (B & 0x20) != 0;
  static const char *const Freqs[] = {"32kHz or smaller", "44.1 khz", "48 kHz", "higher than 48 kHz"};
  FLameInputFreq = QString::fromLatin1(Freqs[B >> 6]);
  B = 0;
  AReader.ReadU8(B);
  // The low seven bits count steps of 1.5 dB, and bit 7 adds a minus sign unless the byte is
  // exactly 0x80. Example: 0x84 gives "-6 dB".
  const double Gain = (B & 0x7F) * 1.5;
  FLameGain = ((B & 0x80) && B != 0x80 ? QStringLiteral("-") : QString()) + QString::number(Gain, 'g', 6) +
              QStringLiteral(" dB");
  // Bits 11–13 of this word hold the surround code and the low 11 bits hold the preset.
  const quint16 Preset = AReader.ReadU16BE();
  switch ((Preset >> 11) & 7) {
  case 1: FLameSurroundInfo = QStringLiteral("DPL encoding"); break;
  case 2: FLameSurroundInfo = QStringLiteral("DPL2 encoding"); break;
  case 3: FLameSurroundInfo = QStringLiteral("Ambisonic encoding"); break;
  default: FLameSurroundInfo = QStringLiteral("no surround info"); break;
  }
  FLamePreset = Preset & 0x7FF;
  FLameLength = AReader.ReadU32BE();
  AReader.Seek(AReader.Pos() + 4); // the two CRC fields
}

// ---------------------------------------------------------------------------------------------
TMPEGCheckerObject::TMPEGCheckerObject(const QStringList &AVerdicts)
    : FVerdicts(AVerdicts), FAF(std::make_unique<TPMKAudioFile>()),
      FMPEGInfoClass(std::make_unique<TMPEGInfoClass>()) {
  // Padding to four entries keeps the verdict indices 0–3 used by CheckMPEG valid, even when fewer
  // texts are configured.
  while (FVerdicts.size() < 4)
    FVerdicts.append(QString());
  Reset(false);
}

TMPEGCheckerObject::~TMPEGCheckerObject() = default;

// Clears everything one file leaves behind, so one checker can be reused for file after file. The
// report starts with the XML declaration and the opening element; ExtractReport adds the closing
// element.
void TMPEGCheckerObject::Reset(bool AReporting) {
  FNumberList.clear();
  FBitrateList.clear();
  FBitrateSum = 0;
  FReportLog.clear();
  FReportLog.append(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
  FReportLog.append(QStringLiteral("<Analysis>"));
  FIncorrectVBR = FIsVBRButNotDetected = FNullFile = FHasLeadingWAVEHeader = false;
  FBrokenXINGHeader = FBadLeadingData = FBadAPE = FIsVBR = FIsComplete = FHasFirstFrame = false;
  FReportingOn = AReporting;
  FBadPics = false;
  FFacts = {};
  *FMPEGInfoClass = {};
  FDetectedVersion.clear();
  FFileSize = FMPEGStart = FMPEGEnd = FMPEGSize = 0;
  FMPEGErrorScore = FMPEGSyncErrors = FSyncsRead = FCalculatedBitrate = 0;
  FXingEnd = 0;
  FXingExpectedOffset = 0;
  FLeadingByteCount = 0;
  FFirstFrameOffset = 0;
  FFirstFrame = {};
  FScanMetDamage = false;
  FLongestFrame = 0;
  FFindings.clear();
}

// Reporting is on only when a bitrate item is given. Without one, the report sections, the
// histogram and the extra penalties are skipped and an empty string is returned instead of a
// verdict. Throws std::runtime_error when the file cannot be opened.
QString TMPEGCheckerObject::CheckMPEG(const QString &AFilename, TBitrateItem *ABitrateItem, bool ABadPics) {
  Reset(ABitrateItem != nullptr);
  FBadPics = ABadPics;
  FFacts = TMPEGFileFacts::Load(*FAF, AFilename);
  FIsVBR = FFacts.IsVBR;
  FBadAPE = FFacts.BadAPE;

  QFile File(AFilename);
  if (!File.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw std::runtime_error("Cannot open file " + AFilename.toStdString());
  FFileSize = File.size();
  TMPEGInfoClass &Info = *FMPEGInfoClass;
  Info.FFileLength = FFacts.FileSize;
  // The tag-derived audio range is clamped into the file, with the end never before the start, so
  // later sizes cannot go negative.
  FMPEGStart = std::clamp<qint64>(FFacts.AudioStart, 0, FFileSize);
  FMPEGEnd = std::clamp<qint64>(FFacts.AudioEnd, FMPEGStart, FFileSize);
  FMPEGSize = FMPEGEnd - FMPEGStart;

  Info.Decode2(File, FFacts.ID3v2Size, FFacts.ID3v1);
  const qint64 F = Info.FStartPosition;
  FFirstFrameOffset = F;
  TMPEGBlockReader Reader(File);

  // A gap of exactly 72 bytes before the first frame that starts with a RIFF/WAVE/fmt header is
  // taken as a wrapper, and the audio start moves past it without any penalty.
  if (F - FMPEGStart == 72) {
    quint8 H[72] = {};
    Reader.Seek(FMPEGStart);
    if (Reader.Read(H, 72) == 72 && std::memcmp(H, "RIFF", 4) == 0 && std::memcmp(H + 8, "WAVE", 4) == 0 &&
        std::memcmp(H + 12, "fmt", 3) == 0) {
      FMPEGStart += 72;
      FHasLeadingWAVEHeader = true;
    }
  }
  // Bytes between the audio start and the first frame cost nothing when the frame lies before the
  // start or the gap is all zeros; the start then moves to the frame. Any other gap is bad leading
  // data: 100 points when under 16384 bytes, otherwise 1.
  if (F != FMPEGStart) {
    if (F < FMPEGStart || AllZero(Reader, FMPEGStart, F)) {
      FMPEGStart = F;
    } else {
      FBadLeadingData = true;
      FLeadingByteCount = F - FMPEGStart;
      FMPEGErrorScore += quint64(FLeadingByteCount) < 16384 ? 100 : 1;
    }
  }
  FMPEGEnd = std::max(FMPEGEnd, FMPEGStart);
  FMPEGSize = FMPEGEnd - FMPEGStart;

  FDetectedVersion = TMPEGNames::Version(Info.FFrame.VersionID);
  if (Info.FVBR.Found)
    CheckVBRHeader();

  // The overview has to come before the scan because report sections appear in the order they are
  // added. FindDamage needs the sync count, damage flag and completeness that ScanFrames sets.
  if (FReportingOn)
    WriteOverview(AFilename);
  FSyncsRead = ScanFrames(Reader);
  WriteHeaderSection();
  FindDamage(File);
  if (FReportingOn)
    WriteFindings();

  if (FReportingOn) {
    BuildBitrateDistribution(*ABitrateItem);
    FNullFile = FNumberList.empty();
    if (FIsVBRButNotDetected && FNumberList.size() > 3)
      FMPEGErrorScore += 100;
    if (ABadPics)
      FMPEGErrorScore += 100;
    if (FIncorrectVBR)
      FMPEGErrorScore += 100;
    if (FNullFile)
      FMPEGErrorScore += 100;
    if (FBrokenXINGHeader)
      FMPEGErrorScore += 100;
  }
  QString Verdict;
  // Example: a score of 0 picks the first verdict, 1 the second, 3 sync errors the third, and any
  // 100-point penalty the fourth.
  if (FMPEGErrorScore == 0)
    Verdict = FVerdicts[0];
  else if (FMPEGErrorScore == 1)
    Verdict = FVerdicts[1];
  else if (FMPEGErrorScore < 8)
    Verdict = FVerdicts[2];
  else
    Verdict = FVerdicts[3];
  if (FReportingOn) {
    WriteSummary();
    return Verdict;
  }
  return {};
}

// Checks the bytes in [AFrom, ATo). A read that returns nothing ends the check as all zeros.
bool TMPEGCheckerObject::AllZero(TMPEGBlockReader &AReader, qint64 AFrom, qint64 ATo) {
  AReader.Seek(AFrom);
  quint8 Block[4096];
  while (AReader.Pos() < ATo) {
    const qint64 Want = std::min<qint64>(sizeof(Block), ATo - AReader.Pos());
    const qint64 Got = AReader.Read(Block, Want);
    if (Got <= 0)
      return true;
    for (qint64 I = 0; I < Got; ++I)
      if (Block[I] != 0)
        return false;
  }
  return true;
}

// Estimates the play time from the audio bytes at the header's bitrate, using 80 when it is zero,
// and flags the header when that estimate is more than 20 s away from the header's duration.
// Example: 4,800,000 bytes at 128 give 300 s, so a duration of 330 s is flagged.
void TMPEGCheckerObject::CheckVBRHeader() {
  const TMPEGInfoClass &Info = *FMPEGInfoClass;
  const qint64 TagBytes = qint64(FFacts.ID3v2Size) + (FFacts.ID3v1 ? 128 : 0) + FFacts.Lyrics3v2Size;
  const int B = Info.Bitrate() != 0 ? Info.Bitrate() : 80;
  const double Estimate = double(Info.FFileLength - TagBytes) * 8 / B / 1000;
  const double Duration = Info.Duration();
  FIncorrectVBR = Estimate < Duration - 20 || Estimate > Duration + 20;
}

// The list holds bit/s, so the mean is divided by 1000 and rounded to kbit/s. With no frames it
// returns 0.
int TMPEGCheckerObject::MeanBitrateSoFar() const {
  if (FBitrateList.empty())
    return 0;
  return int(RoundHalfEven(double(FBitrateSum) / double(FBitrateList.size()) / 1000));
}

// Converts a byte position to a play time at the mean bitrate seen so far, capped at the file's
// duration. Example: 1,600,000 bytes at 128 kbit/s give 100 s, shown as "01:40".
QString TMPEGCheckerObject::PositionToTime(qint64 APosition) const {
  const int A = MeanBitrateSoFar();
  double Seconds = A == 0 ? 0 : double(APosition) * 8 / A / 1000;
  Seconds = std::min(Seconds, double(FFacts.Duration));
  return MinSec(qint64(Seconds));
}

// Example: 100 s gives 98, and anything under 3 s gives 0.
int TMPEGCheckerObject::PositionToSeconds(qint64 APosition) const {
  const int A = MeanBitrateSoFar();
  qint64 Seconds = A == 0 ? 0 : qint64(double(APosition) * 8 / A / 1000);
  Seconds = std::min<qint64>(Seconds, FFacts.Duration);
  // Playback starts two seconds before the error.
  return int(Seconds < 3 ? 0 : Seconds - 2);
}

// Walks headers from the audio start to the audio end and returns how many valid headers it met,
// the Xing/Info frame included. Valid frames are skipped by their length. After an invalid header
// the walk moves on one byte at a time. The first valid frame is kept, with its VBR and LAME data,
// for the report and for FindDamage.
int TMPEGCheckerObject::ScanFrames(TMPEGBlockReader &AReader) {
  Add(QStringLiteral("<MPEGSyncErrors>"));
  FBitrateList.clear();
  FBitrateSum = 0;
  AReader.Seek(FMPEGStart);
  int Count = 0;
  bool First = true, AudioSeen = false, InErrorRun = false;
  qint64 LastFrameEnd = -1;
  TMPEGFrame Frame;
  while (true) {
    qint64 Pos = AReader.Pos();
    if (Pos >= FMPEGEnd)
      break;
    const qint64 Before = Pos;
    Frame.ReadFrameHeader(AReader);
    if (Frame.FIsValid) {
      if (First) {
        Frame.ReadVBRIHeader(AReader);
        Frame.ReadXingHeader(AReader);
        Frame.ReadLAMETag(AReader);
        if (Frame.FIsXing)
          FBrokenXINGHeader = Frame.FErrorInXingHeader;
        FXingEnd = Frame.FXingEndPos;
        FXingExpectedOffset = Frame.FExpectedXingOffset;
        FFirstFrame = Frame;
        FHasFirstFrame = true;
      }
      // The Xing/Info frame is not skipped by its length here and adds nothing to the bitrate
      // list, so it does not distort the histogram.
      if (!Frame.FIsXing) {
        if (Frame.FFrameLength > 0) {
          const qint64 End = Frame.FOffset + qint64(Frame.FFrameLength);
          AReader.Seek(End);
          LastFrameEnd = End;
          FLongestFrame = std::max(FLongestFrame, qint64(Frame.FFrameLength));
        }
        if (Frame.FBitrate != 0) {
          FBitrateList.push_back(Frame.FBitrate * 1000);
          FBitrateSum += Frame.FBitrate * 1000;
        }
        AudioSeen = true;
      }
      First = false;
      InErrorRun = false;
      ++Count;
    } else {
      FScanMetDamage = true;
      // ReadFrameHeader advanced four bytes, so After is Before + 4 and the Seek to After − 3
      // lands on Before + 1.
      const qint64 After = AReader.Pos();
      // Only the first bad header of a run is counted, and never an all-zero one, one before any
      // audio frame, or one within the last four bytes of the file. Each counted error adds one
      // point to the score.
      if (!InErrorRun && !Frame.FIsBlank && AudioSeen && After < FFileSize - 4) {
        ++FMPEGSyncErrors;
        ++FMPEGErrorScore;
        // The score label follows the running count: the first error is low, the second to seventh
        // medium, later ones high.
        const QString Score = FMPEGSyncErrors == 1   ? QStringLiteral("low")
                              : FMPEGSyncErrors <= 7 ? QStringLiteral("medium")
                                                     : QStringLiteral("high");
        Add(QStringLiteral("  <MPEGSyncError score=\"%1\">").arg(Score));
        Add(QStringLiteral("    <Position>%1</Position>").arg(After));
        Add(QStringLiteral("    <SyncNo>%1</SyncNo>").arg(Count));
        Add(QStringLiteral("    <Time>%1</Time>").arg(PositionToTime(After)));
        Add(QStringLiteral("    <TimeInSeconds>%1</TimeInSeconds>").arg(PositionToSeconds(After)));
        Add(QStringLiteral("  </MPEGSyncError>"));
      }
      // The next try starts one byte further on.
      if (After < AReader.Size())
        AReader.Seek(After - 3);
      InErrorRun = true;
    }
    Pos = AReader.Pos();
    // The loop also stops when a pass leaves the reader where it began, so a header that moves
    // nothing cannot make it spin.
    if (Pos >= FMPEGEnd || Pos == Before)
      break;
  }
  // Complete means the last frame that was skipped by its length ends exactly at the audio end.
  FIsComplete = LastFrameEnd >= 0 && LastFrameEnd == FMPEGEnd;
  Add(QStringLiteral("</MPEGSyncErrors>"));
  WriteFirstFrameSections();
  return Count;
}

// Writes the LAME, Xing and VBRI sections from the first valid frame. Each section appears only
// when its header was found, and Xing fields only when their flag bit is set.
void TMPEGCheckerObject::WriteFirstFrameSections() {
  if (!FHasFirstFrame)
    return;
  const TMPEGFrame &F = FFirstFrame;
  if (F.FIsLAME) {
    Add(QStringLiteral("<lame-tag>"));
    Add(Value("version", Esc(QString::fromLatin1(F.FLAMEString))));
    Add(Value("tag-revision", F.FLameTagRevision));
    Add(Value("vbr-method", F.FLameVBRMethod));
    Add(Value("lowpass", F.FLameLowpass));
    Add(Value("nspsytune", YesNo(F.FLame_nspsytune)));
    Add(Value("nssafejoint", YesNo(F.FLame_nssafejoint)));
    Add(Value("nogap-continued", YesNo(F.FLame_nogap_continued)));
    Add(Value("nogap-continuation", YesNo(F.FLame_nogap_continuation)));
    Add(Value("ath", F.FLameATH));
    Add(QStringLiteral("<minimum-bitrate value=\"%1\" is-abr=\"%2\"/>")
            .arg(F.FLameMinimumBitrate)
            .arg(F.FLameIsABR ? QStringLiteral("-1") : QStringLiteral("0")));
    Add(Value("encoder-delay", F.FLameEncoderDelay));
    Add(Value("padded-samples", F.FLamePaddedSamples));
    Add(Value("noise-shaping", F.FLameNoiseShaping));
    Add(Value("stereo-mode", F.FLameStereoMode));
    Add(Value("unwise", YesNo(F.FLameUnwiseSettings)));
    Add(Value("input-freq", F.FLameInputFreq));
    Add(Value("gain", F.FLameGain));
    Add(Value("surround", F.FLameSurroundInfo));
    Add(QStringLiteral("</lame-tag>"));
  }
  if (F.FIsXing) {
    Add(QStringLiteral("<xing-tag>"));
    if (F.FXINGFlags.Frames)
      Add(Value("frames", F.FXingFrames));
    if (F.FXINGFlags.Bytes)
      Add(Value("bytes", F.FXingBytes));
    if (F.FXINGFlags.TOC)
      Add(QStringLiteral("<toc/>"));
    if (F.FXINGFlags.Quality)
      Add(Value("quality", F.FXingQuality));
    Add(QStringLiteral("</xing-tag>"));
  }
  if (F.FIsVBRI) {
    Add(QStringLiteral("<vbri-tag>"));
    Add(Value("version", F.FVBRIVersion));
    Add(Value("quality", F.FVBRIQuality));
    Add(Value("bytes", F.FVBRIBytes));
    Add(Value("frames", F.FVBRIFrames));
    Add(Value("toc-entries", F.FVBRITocEntries));
    Add(Value("scale", F.FVBRIScale));
    Add(Value("size", F.FVBRISizePerEntry));
    Add(Value("frames-per-entry", F.FVBRIFramesPerEntry));
    Add(Value("toc-size", F.FVBRITOCSize));
    Add(QStringLiteral("</vbri-tag>"));
  }
}

// Counts frames per kbit/s in a vector indexed by bitrate. The vector grows if a value reaches
// 512, so walking it in index order gives the list sorted by bitrate.
void TMPEGCheckerObject::BuildBitrateDistribution(TBitrateItem &ABitrateItem) {
  // Table bitrates stay below 512 kbit/s.
  std::vector<int> Counts(512, 0);
  for (const int Bits : FBitrateList) {
    const size_t Kbps = size_t(Bits / 1000);
    if (Kbps >= Counts.size())
      Counts.resize(Kbps + 1, 0);
    ++Counts[Kbps];
  }
  FNumberList.clear();
  for (size_t Kbps = 0; Kbps < Counts.size(); ++Kbps)
    if (Counts[Kbps] > 0)
      FNumberList.push_back(std::make_unique<TNumberItem>(int(Kbps), Counts[Kbps]));
  const int Total = int(FBitrateList.size());
  FCalculatedBitrate = Total == 0 ? 0 : int(RoundHalfEven(double(FBitrateSum) / Total / 1000));
  if (!FNumberList.empty()) {
    const auto Highest = std::max_element(FNumberList.begin(), FNumberList.end(),
                                          [](const auto &A, const auto &B) { return A->Count < B->Count; });
    // Flags VBR without a VBR header when at least two bitrates occur and the most common one
    // covers at most 99% of frames. Example: 1000 frames with 995 at 128 are not flagged; 980 at
    // 128 are.
    FIsVBRButNotDetected = FNumberList.size() >= 2 && double((*Highest)->Count) <= 0.99 * Total &&
                           !FMPEGInfoClass->FVBR.Found;
  } else {
    FIsVBRButNotDetected = false;
  }
  // FNumberList is ordered by bitrate, lowest first.
  ABitrateItem.NumberList.clear();
  QString Section = QStringLiteral("<BitrateDistribution CalculatedBitrate=\"%1\">\r\n  <Items>\r\n").arg(FCalculatedBitrate);
  for (const auto &Item : FNumberList) {
    ABitrateItem.NumberList.push_back(std::make_unique<TNumberItem>(Item->Number, Item->Count));
    Section += QStringLiteral("    <Item>\r\n      <Bitrate value=\"%1\"/>\r\n      <Count value=\"%2\"/>\r\n"
                              "      <Percent value=\"%3\"/>\r\n    </Item>\r\n")
                   .arg(Item->Number)
                   .arg(Item->Count)
                   .arg(Item->PercentOf(Total));
  }
  Section += QStringLiteral("  </Items>\r\n</BitrateDistribution>");
  Add(Section);
}

// Writes the file overview with its tag flags and sizes, then the MPEG overview taken from the
// first-frame decoder. Start and end are the values after the leading-data and WAVE adjustments.
void TMPEGCheckerObject::WriteOverview(const QString &AFilename) {
  const QFileInfo Info(AFilename);
  const QString Folder = TPMKXMLHelper::PrepareXMLString(Info.absolutePath() + QLatin1Char('/'));
  Add(QStringLiteral("<Overview>"));
  Add(QStringLiteral("  <Path value=\"%1\"/>").arg(Folder));
  Add(QStringLiteral("  <Filename value=\"%1\"/>").arg(Esc(Info.fileName())));
  Add(QStringLiteral("  <FullFilename value=\"%1\"/>").arg(ScriptSafe(AFilename)));
  Add(QStringLiteral("  <Filesize value=\"%1\"/>").arg(FFileSize));
  // A missing tag is written with size 0, whatever size was passed.
  auto Tag = [&](const char *AName, bool AExists, qint64 ASize) {
    Add(QStringLiteral("  <%1 value=\"%2\" size=\"%3\"/>")
            .arg(QLatin1String(AName), Flag(AExists))
            .arg(AExists ? ASize : 0));
  };
  Tag("ID3v1", FFacts.ID3v1, 128);
  Tag("ID3v2", FFacts.ID3v2, FFacts.ID3v2Size);
  Tag("L3v2", FFacts.Lyrics3v2, FFacts.Lyrics3v2Size);
  Tag("APE2", FFacts.APEv2, FFacts.APEv2Size);
  Add(QStringLiteral("</Overview>"));

  const TMPEGInfoClass &M = *FMPEGInfoClass;
  Add(QStringLiteral("<MPEGOverview>"));
  Add(QStringLiteral("  <Start value=\"%1\"/>").arg(FMPEGStart));
  Add(QStringLiteral("  <End value=\"%1\"/>").arg(FMPEGEnd));
  Add(QStringLiteral("  <Size value=\"%1\"/>").arg(FMPEGSize));
  Add(QStringLiteral("  <Length value=\"%1\"/>").arg(MinSec(RoundHalfEven(M.Duration()))));
  Add(QStringLiteral("  <Bitrate value=\"%1\"/>").arg(M.Bitrate()));
  Add(QStringLiteral("  <VBR value=\"%1\"/>").arg(Flag(FIsVBR)));
  Add(QStringLiteral("  <Encoder value=\"%1\"/>").arg(Esc(M.Encoder())));
  Add(QStringLiteral("  <Channels value=\"%1\"/>").arg(Esc(TMPEGNames::ChannelMode(M.FFrame.ModeID))));
  Add(QStringLiteral("  <Emphasis value=\"%1\"/>").arg(Esc(TMPEGNames::Emphasis(M.FFrame.EmphasisID))));
  Add(QStringLiteral("  <TotalFrames value=\"%1\"/>").arg(M.TotalFrames()));
  Add(QStringLiteral("  <Version value=\"%1\"/>").arg(Esc(FDetectedVersion)));
  Add(QStringLiteral("  <Layer value=\"%1\"/>").arg(Esc(TMPEGNames::Layer(M.FFrame.LayerID))));
  Add(QStringLiteral("</MPEGOverview>"));
}

void TMPEGCheckerObject::WriteHeaderSection() {
  Add(QStringLiteral("<MPEGHeader>"));
  Add(QStringLiteral("  <FirstSync value=\"%1\"/>").arg(FFirstFrameOffset));
  Add(QStringLiteral("  <NumberOfSyncs value=\"%1\"/>").arg(FSyncsRead));
  Add(QStringLiteral("  <CompleteFile value=\"%1\"/>").arg(Flag(FIsComplete)));
  Add(QStringLiteral("  <BadLeadingData value=\"%1\"/>").arg(FBadLeadingData ? FLeadingByteCount : 0));
  Add(QStringLiteral("</MPEGHeader>"));
}

// The Truncated line covers both a short frame count and a cut last frame. DamagedStretches counts
// zero-filled and garbage stretches inside the audio.
void TMPEGCheckerObject::WriteSummary() {
  Add(QStringLiteral("<Summary>"));
  Add(QStringLiteral("  <MPEGErrors value=\"%1\"/>").arg(FMPEGSyncErrors));
  Add(QStringLiteral("  <BadVBR value=\"%1\"/>").arg(Flag(FIsVBRButNotDetected)));
  Add(QStringLiteral("  <BadVBRHeader value=\"%1\"/>").arg(Flag(FIncorrectVBR)));
  Add(QStringLiteral("  <LeadingBytes value=\"%1\"/>").arg(Flag(FBadLeadingData)));
  Add(QStringLiteral("  <BadAPIC value=\"%1\"/>").arg(Flag(FBadPics)));
  Add(QStringLiteral("  <NullFile value=\"%1\"/>").arg(Flag(FNullFile)));
  Add(QStringLiteral("  <BrokenXING value=\"%1\"/>").arg(Flag(FBrokenXINGHeader)));
  Add(QStringLiteral("  <Truncated value=\"%1\"/>").arg(Flag(Truncated() || LastFrameCut())));
  Add(QStringLiteral("  <DamagedStretches value=\"%1\"/>").arg(DamagedStretches()));
  Add(QStringLiteral("  <TrailingJunk value=\"%1\"/>").arg(Flag(TrailingJunk())));
  Add(QStringLiteral("  <BadVBRCount value=\"%1\"/>").arg(Flag(VBRCountMismatch())));
  Add(QStringLiteral("</Summary>"));
}

// ---------------------------------------------------------------------------------------------
QString TMPEGFinding::KindName(TMPEGFindingKind AKind) {
  // A value outside the listed kinds gives an empty name.
  switch (AKind) {
  case TMPEGFindingKind::fkTruncated:
    return QStringLiteral("truncated");
  case TMPEGFindingKind::fkLastFrameCut:
    return QStringLiteral("last-frame-cut");
  case TMPEGFindingKind::fkZeroStretch:
    return QStringLiteral("zero-stretch");
  case TMPEGFindingKind::fkGarbageStretch:
    return QStringLiteral("garbage-stretch");
  case TMPEGFindingKind::fkTrailingJunk:
    return QStringLiteral("trailing-junk");
  case TMPEGFindingKind::fkVBRFrameCount:
    return QStringLiteral("vbr-frame-count");
  case TMPEGFindingKind::fkVBRByteCount:
    return QStringLiteral("vbr-byte-count");
  }
  return {};
}

bool TMPEGCheckerObject::HasFinding(TMPEGFindingKind AKind) const {
  return std::any_of(FFindings.begin(), FFindings.end(), [&](const TMPEGFinding &F) { return F.Kind == AKind; });
}

int TMPEGCheckerObject::DamagedStretches() const {
  return int(std::count_if(FFindings.begin(), FFindings.end(), [](const TMPEGFinding &F) {
    return F.Kind == TMPEGFindingKind::fkZeroStretch || F.Kind == TMPEGFindingKind::fkGarbageStretch;
  }));
}

void TMPEGCheckerObject::AddFinding(TMPEGFindingKind AKind, qint64 APosition, qint64 ALength, const QString &AText) {
  FFindings.push_back({AKind, APosition, ALength, AText});
}

// Turns stream damage and VBR-header mismatches into findings and adds their points to the error
// score. It does nothing when no frame was found, and it leaves without findings when the frame
// map cannot be built.
void TMPEGCheckerObject::FindDamage(QIODevice &AFile) {
  if (FSyncsRead == 0)
    return;
  // What the stream holds and what its VBR header claims. A clean chain is counted by the scan
  // itself; only a file whose scan met damage is walked again, frame by frame, for the map.
  bool HasFrames = false, HasBytes = false;
  quint64 HeaderFrames = 0, HeaderBytes = 0;
  quint64 StreamFrames = 0, StreamBytes = 0;
  qint64 Longest = FLongestFrame;
  int Stretches = 0;
  qint64 StretchBytes = 0;
  // The map is built only after the scan met a bad header or did not end on the audio end.
  // Otherwise the scan's own counts and the first frame's header values are used.
  if (FScanMetDamage || !FIsComplete) {
    TMPEGFrameMap Map;
    if (!Map.Build(AFile, FMPEGStart, FMPEGEnd))
      return;
    HasFrames = Map.HasHeaderFrame && Map.HeaderHasFrames;
    HasBytes = Map.HasHeaderFrame && Map.HeaderHasBytes;
    HeaderFrames = Map.HeaderFrames;
    HeaderBytes = Map.HeaderBytes;
    StreamFrames = Map.AudioFrames();
    StreamBytes = Map.StreamBytes();
    Longest = std::max<qint64>(Longest, Map.LongestFrame());
    for (const TMPEGStretch &S : Map.Stretches) {
      switch (S.Kind) {
      // Leading and tag stretches add no findings here. Trailing junk is counted as a stretch but
      // adds no bytes to StretchBytes.
      case TMPEGStretchKind::skLeading:
        break; // the leading-data check speaks for these bytes
      case TMPEGStretchKind::skTags:
        break;
      case TMPEGStretchKind::skInner:
        ++Stretches;
        StretchBytes += S.Length;
        if (S.Zero)
          AddFinding(TMPEGFindingKind::fkZeroStretch, S.Offset, S.Length,
                     QStringLiteral("Zero-filled stretch of %1 bytes at offset %2").arg(S.Length).arg(S.Offset));
        else
          AddFinding(TMPEGFindingKind::fkGarbageStretch, S.Offset, S.Length,
                     QStringLiteral("Garbage stretch of %1 bytes at offset %2").arg(S.Length).arg(S.Offset));
        break;
      case TMPEGStretchKind::skTrailing:
        ++Stretches;
        AddFinding(TMPEGFindingKind::fkTrailingJunk, S.Offset, S.Length,
                   QStringLiteral("Junk of %1 bytes after the last frame at offset %2").arg(S.Length).arg(S.Offset));
        break;
      case TMPEGStretchKind::skCutFrame:
        AddFinding(
            TMPEGFindingKind::fkLastFrameCut, S.Offset, S.Length,
            QStringLiteral("File is truncated: the last frame has %1 of %2 bytes").arg(S.Length).arg(S.FrameLength));
        break;
      }
    }
  } else {
    const TMPEGFrame &F = FFirstFrame;
    HasFrames = (F.FIsXing && F.FXINGFlags.Frames) || F.FIsVBRI;
    HasBytes = (F.FIsXing && F.FXINGFlags.Bytes) || F.FIsVBRI;
    // A VBRI header counts its own frame too.
    HeaderFrames = F.FIsXing ? quint64(F.FXingFrames) : (F.FVBRIFrames > 0 ? F.FVBRIFrames - 1 : 0);
    HeaderBytes = F.FIsXing ? quint64(F.FXingBytes) : F.FVBRIBytes;
    // The header frame is taken off the scan's count so both sides count audio frames only. The
    // stream bytes are counted from the first frame, header frame included.
    StreamFrames = quint64(FSyncsRead) - ((F.FIsXing || F.FIsVBRI) ? 1 : 0);
    StreamBytes = quint64(FMPEGEnd - FFirstFrameOffset);
  }
  // True when the two counts are further apart than ABy, computed without unsigned underflow.
  auto Differs = [](quint64 A, quint64 B, quint64 ABy) { return (A > B ? A - B : B - A) > ABy; };
  // Frames missing inside the file, where damaged stretches took their place, are no truncation:
  // each stretch may hold as many frames as its bytes make, and cut into one more.
  const quint64 Mean = StreamFrames > 0 ? std::max<quint64>(1, StreamBytes / StreamFrames) : 1;
  const quint64 Inside = quint64(Stretches) + (quint64(StretchBytes) + Mean - 1) / Mean;
  // A header whose byte count fits the stream but whose frame count does not is wrong itself.
  const bool BytesShort = !HasBytes || HeaderBytes > StreamBytes + quint64(std::max<qint64>(Longest, 1));
  // Truncation needs the header to claim more than two frames beyond the stream plus the frames
  // lost inside, and the byte count to be missing or to exceed the stream by more than the longest
  // frame. Example: header 10000, stream 9990, inside 4: 10000 > 9996.
  if (HasFrames && HeaderFrames > StreamFrames + Inside + 2 && BytesShort)
    AddFinding(TMPEGFindingKind::fkTruncated, FMPEGEnd, 0,
               QStringLiteral("File is truncated: %1 of %2 frames present").arg(StreamFrames).arg(HeaderFrames));
  // A frame count may be off by one and a byte count by the longest frame before either is
  // reported.
  if (HasFrames && Differs(HeaderFrames, StreamFrames, 1))
    AddFinding(
        TMPEGFindingKind::fkVBRFrameCount, 0, 0,
        QStringLiteral("VBR header frame count %1 differs from the stream's %2").arg(HeaderFrames).arg(StreamFrames));
  if (HasBytes && Differs(HeaderBytes, StreamBytes, quint64(std::max<qint64>(Longest, 1))))
    AddFinding(
        TMPEGFindingKind::fkVBRByteCount, 0, 0,
        QStringLiteral("VBR header byte count %1 differs from the stream's %2").arg(HeaderBytes).arg(StreamBytes));

  // A run of damage that already cost a sync error is not counted twice.
  if (Truncated())
    FMPEGErrorScore += 100;
  if (LastFrameCut())
    FMPEGErrorScore += 1;
  // Example: three stretches after one sync error add 2 points, while fewer stretches than sync
  // errors add nothing.
  FMPEGErrorScore += std::max(0, Stretches - FMPEGSyncErrors);
  // A mismatch is not charged again when CheckVBRHeader already flagged the header.
  if (VBRCountMismatch() && !FIncorrectVBR)
    FMPEGErrorScore += 100;
}

void TMPEGCheckerObject::WriteFindings() {
  Add(QStringLiteral("<Findings>"));
  for (const TMPEGFinding &F : FFindings)
    Add(QStringLiteral("  <Finding kind=\"%1\" position=\"%2\" length=\"%3\">%4</Finding>")
            .arg(TMPEGFinding::KindName(F.Kind))
            .arg(F.Position)
            .arg(F.Length)
            .arg(Esc(F.Text)));
  Add(QStringLiteral("</Findings>"));
}

// Joins the lines with CRLF and appends the closing element each time it is called. The log itself
// is left unchanged.
QString TMPEGCheckerObject::ExtractReport() const {
  QString Result;
  for (const QString &Line : FReportLog)
    Result += Line + QStringLiteral("\r\n");
  return Result + QStringLiteral("</Analysis>");
}
