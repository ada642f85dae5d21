#pragma once

#include "MPEGAnalyserHelperClassUnit.h"
#include "MPEGFileFactsUnit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

class TPMKAudioFile;

// Reads a file a large block at a time into one buffer, so that walking the frames costs a look
// into memory per header rather than a system call; the file is never held in memory as a whole.
// The block is small enough to stay in the processor's cache between the copy and the scan.
// (Mapping the file instead measured several times slower: a page fault per page.)
class TMPEGBlockReader {
public:
  explicit TMPEGBlockReader(QIODevice &AFile, qint64 ABlockSize = 1 << 17);
  qint64 Size() const { return FSize; }
  qint64 Pos() const { return FPos; }
  void Seek(qint64 APos) { FPos = std::clamp<qint64>(APos, 0, FSize); }
  // Copies up to ACount bytes from the position on and advances; returns how many were copied.
  qint64 Read(quint8 *AData, qint64 ACount);
  // The frame scan's hot path: four bytes straight from the buffer when they are there.
  qint64 Read4(quint8 *AData) {
    if (FPos >= FWindowStart && FPos + 4 <= FWindowStart + FWindowLength) {
      std::memcpy(AData, FWindow + (FPos - FWindowStart), 4);
      FPos += 4;
      return 4;
    }
    return Read(AData, 4);
  }
  bool ReadU8(quint8 &AValue) { return Read(&AValue, 1) == 1; }
  quint16 ReadU16BE();
  quint32 ReadU32BE();

private:
  bool Fill(qint64 APos);
  QIODevice &FFile;
  QByteArray FBuffer;
  qint64 FBlockSize;
  const quint8 *FWindow = nullptr;
  qint64 FWindowStart = 0;
  qint64 FWindowLength = 0;
  qint64 FPos = 0;
  qint64 FSize = 0;
};

struct TXINGFlags {
  bool Frames = false;
  bool Bytes = false;
  bool TOC = false;
  bool Quality = false;
};

// One frame header as the scan decodes it, with the headers that may follow the first frame.
struct TMPEGFrame {
  bool FIsValid = false;
  quint8 FMPEGVersion = 0;
  quint8 FMPEGLayer = 0;
  bool FCRCProtected = false;
  int FBitrate = 0;
  int FSampleRate = 0;
  bool FPadding = false;
  bool FPrivate = false;
  bool FCopyright = false;
  bool FOriginal = false;
  bool FStereo = false;
  bool FJointStereo = false;
  quint8 FEmphasis = 0;
  qint64 FOffset = 0;
  int FSamplesPerFrame = 0;
  double FFrameLength = 0;
  double FFrameTime = 0;

  bool FIsXing = false;
  TXINGFlags FXINGFlags;
  bool FErrorInXingHeader = false;
  qint64 FXingFrames = 0;
  qint64 FXingBytes = 0;
  std::array<quint8, 100> FXingToc{};
  qint64 FXingQuality = 0;
  qint64 FXingEndPos = 0;
  int FExpectedXingOffset = 0;
  int FXingTagOffset = 0; // where the tag was found, from the header's end

  bool FIsLAME = false;
  QByteArray FLAMEString;
  QString FLameTagRevision;
  QString FLameVBRMethod;
  int FLameLowpass = 0;
  bool FLame_nspsytune = false;
  bool FLame_nssafejoint = false;
  bool FLame_nogap_continued = false;
  bool FLame_nogap_continuation = false;
  int FLameATH = 0;
  int FLameMinimumBitrate = 0;
  int FLameEncoderDelay = 0;
  int FLamePaddedSamples = 0;
  int FLameNoiseShaping = 0;
  QString FLameStereoMode;
  bool FLameUnwiseSettings = false;
  QString FLameInputFreq;
  QString FLameGain;
  QString FLameSurroundInfo;
  int FLamePreset = 0;
  quint32 FLameLength = 0;
  bool FLameIsABR = false;

  bool FIsBlank = false;
  int h_id = 0;
  int h_mode = 0;

  bool FIsVBRI = false;
  int FVBRIVersion = 0;
  int FVBRIDelay = 0;
  int FVBRIQuality = 0;
  quint32 FVBRIBytes = 0;
  quint32 FVBRIFrames = 0;
  int FVBRITocEntries = 0;
  int FVBRIScale = 0;
  int FVBRISizePerEntry = 0;
  int FVBRIFramesPerEntry = 0;
  qint64 FVBRITOCSize = 0;

  // Decodes the four bytes at the reader's position and advances by what was read.
  void ReadFrameHeader(TMPEGBlockReader &AReader);
  void ReadVBRIHeader(TMPEGBlockReader &AReader);
  void ReadXingHeader(TMPEGBlockReader &AReader);
  void ReadLAMETag(TMPEGBlockReader &AReader);
};

// Damage the frame chain shows beyond sync errors, each with where it lies and a text.
enum class TMPEGFindingKind {
  fkTruncated,
  fkLastFrameCut,
  fkZeroStretch,
  fkGarbageStretch,
  fkTrailingJunk,
  fkVBRFrameCount,
  fkVBRByteCount
};

struct TMPEGFinding {
  TMPEGFindingKind Kind = TMPEGFindingKind::fkTruncated;
  qint64 Position = 0;
  qint64 Length = 0;
  QString Text;
  // The name the analysis document gives the kind.
  static QString KindName(TMPEGFindingKind AKind);
};

// Checks one MPEG audio file frame by frame: sync errors, bitrate histogram, VBR header, leading
// data, a score with its verdict, and the XML analysis document. One object serves many files.
class TMPEGCheckerObject {
public:
  // AVerdicts: the four verdict texts good, medium, poor, bad.
  explicit TMPEGCheckerObject(const QStringList &AVerdicts);
  ~TMPEGCheckerObject();

  // Throws std::runtime_error when the file cannot be opened.
  QString CheckMPEG(const QString &AFilename, TBitrateItem *ABitrateItem, bool ABadPics);
  QString ExtractReport() const;
  qint64 AudioSize() const { return FMPEGSize; }
  bool IsComplete() const { return FIsComplete; }

  bool NullFile() const { return FNullFile; }
  qint64 MPEGStart() const { return FMPEGStart; }
  qint64 LeadingBytes() const { return FMPEGStart; }
  bool HasLeadingWAVEHeader() const { return FHasLeadingWAVEHeader; }
  void SetHasLeadingWAVEHeader(bool AValue) { FHasLeadingWAVEHeader = AValue; }
  int SyncErrors() const { return FMPEGSyncErrors; }
  int CalculatedBitrate() const { return FCalculatedBitrate; }
  bool BadLeadingData() const { return FBadLeadingData; }
  void SetBadLeadingData(bool AValue) { FBadLeadingData = AValue; }
  bool IsVBRButNotDetected() const { return FIsVBRButNotDetected; }
  void SetIsVBRButNotDetected(bool AValue) { FIsVBRButNotDetected = AValue; }
  bool IncorrectVBR() const { return FIncorrectVBR; }
  void SetIncorrectVBR(bool AValue) { FIncorrectVBR = AValue; }
  bool BadAPE() const { return FBadAPE; }
  void SetBadAPE(bool AValue) { FBadAPE = AValue; }
  bool BrokenXINGHeader() const { return FBrokenXINGHeader; }
  qint64 XINGEnd() const { return FXingEnd; }
  int XingExpectedOffset() const { return FXingExpectedOffset; }
  bool IsVBR() const { return FIsVBR; }
  // The Lyrics3v2 reader met a tag it could not read.
  bool BadLyrics3() const { return FFacts.BadLyrics3; }
  // Where the audio lies between the tags (after CheckMPEG).
  const TMPEGFileFacts &Facts() const { return FFacts; }

  // The checker's own view, for tests and the command line.
  int Score() const { return FMPEGErrorScore; }
  int SyncsRead() const { return FSyncsRead; }
  qint64 LeadingByteCount() const { return FLeadingByteCount; }
  qint64 FirstFrameOffset() const { return FFirstFrameOffset; }
  const std::vector<int> &BitrateList() const { return FBitrateList; }
  const TMPEGInfoClass &MPEGInfo() const { return *FMPEGInfoClass; }
  const TMPEGFrame &FirstFrame() const { return FFirstFrame; }

  const std::vector<TMPEGFinding> &Findings() const { return FFindings; }
  bool Truncated() const { return HasFinding(TMPEGFindingKind::fkTruncated); }
  bool LastFrameCut() const { return HasFinding(TMPEGFindingKind::fkLastFrameCut); }
  bool VBRCountMismatch() const {
    return HasFinding(TMPEGFindingKind::fkVBRFrameCount) || HasFinding(TMPEGFindingKind::fkVBRByteCount);
  }
  // Zero-filled and garbage stretches inside the stream.
  int DamagedStretches() const;
  bool TrailingJunk() const { return HasFinding(TMPEGFindingKind::fkTrailingJunk); }
  bool HasFinding(TMPEGFindingKind AKind) const;

private:
  void Reset(bool AReporting);
  int ScanFrames(TMPEGBlockReader &AReader);
  void BuildBitrateDistribution(TBitrateItem &ABitrateItem);
  void CheckVBRHeader();
  bool AllZero(TMPEGBlockReader &AReader, qint64 AFrom, qint64 ATo);
  QString PositionToTime(qint64 APosition) const;
  int PositionToSeconds(qint64 APosition) const;
  int MeanBitrateSoFar() const;
  void WriteOverview(const QString &AFilename);
  void WriteFirstFrameSections();
  void WriteHeaderSection();
  void WriteSummary();
  void FindDamage(QIODevice &AFile);
  void WriteFindings();
  void AddFinding(TMPEGFindingKind AKind, qint64 APosition, qint64 ALength, const QString &AText);
  void Add(const QString &ALine) { FReportLog.append(ALine); }

  QStringList FVerdicts;
  std::vector<std::unique_ptr<TNumberItem>> FNumberList;
  std::vector<int> FBitrateList; // bit/s of every accepted frame
  qint64 FBitrateSum = 0;
  QStringList FReportLog;
  bool FIncorrectVBR = false;
  bool FIsVBRButNotDetected = false;
  std::unique_ptr<TPMKAudioFile> FAF;
  TMPEGFileFacts FFacts;
  std::unique_ptr<TMPEGInfoClass> FMPEGInfoClass;
  bool FNullFile = false;
  QString FDetectedVersion;
  qint64 FFileSize = 0;
  qint64 FMPEGStart = 0;
  qint64 FMPEGEnd = 0;
  qint64 FMPEGSize = 0;
  bool FHasLeadingWAVEHeader = false;
  int FMPEGErrorScore = 0;
  int FMPEGSyncErrors = 0;
  bool FBrokenXINGHeader = false;
  int FSyncsRead = 0;
  int FCalculatedBitrate = 0;
  bool FBadLeadingData = false;
  bool FReportingOn = false;
  bool FBadAPE = false;
  qint64 FXingEnd = 0;
  int FXingExpectedOffset = 0;
  bool FIsVBR = false;

  bool FIsComplete = false;
  bool FBadPics = false;
  qint64 FLeadingByteCount = 0;
  qint64 FFirstFrameOffset = 0;
  bool FHasFirstFrame = false;
  TMPEGFrame FFirstFrame;
  bool FScanMetDamage = false; // the scan read at least one position that was no frame
  qint64 FLongestFrame = 0;
  std::vector<TMPEGFinding> FFindings;
};
