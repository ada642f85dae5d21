// The join pipeline: the worker that decodes the sources into one encoder, and its waiting thread.
#include "EncodeThreadUnit.h"

#include "AACRemuxUnit.h"
#include "AudioLibraryUnit.h"
#include "MP3FrameCopyUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWCacheFolderUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSemaphore>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithDelimiter(const QString &APath) { return TPMKClassHelper::IncludeTrailingPathDelimiter(APath); }

// Non-finite seconds show as 0. Other values round to the nearest whole second, so 59.6 shows as
// 60.
QString FormatSeconds(double ASeconds) {
  return TPMKClassHelper::FormatTime(qint64(std::nearbyint(std::isfinite(ASeconds) ? ASeconds : 0.0)), false);
}

// WAVE and WMA are written in-process, and an unknown mode has no encoder. Every other mode goes
// through a translated command line, or through the in-process AAC fallback in StartEncoder.
bool IsCommandLineFormat(TEncoderMode AMode) {
  return AMode != TEncoderMode::emToWAVE && AMode != TEncoderMode::emToWMA && AMode != TEncoderMode::emUnknown;
}

// Gives the AAC settings record for the three AAC-based modes and null for all others.
// StartEncoder uses this to decide whether the in-process AAC fallback applies.
const TAACEncodeParams *AACRecord(const TEncodeParams &AParams) {
  switch (AParams.EncoderMode) {
  case TEncoderMode::emToAAC:
    return &AParams.AACEncodeParams;
  case TEncoderMode::emToMP4:
    return &AParams.MP4EncodeParams;
  case TEncoderMode::emToM4A:
    return &AParams.M4AEncodeParams;
  default:
    return nullptr;
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TEncodeThread

TEncodeThread::TEncodeThread(const TEncodeParams &AParams)
    : FFileList(std::make_unique<TToolFileList>()), FEncodeParams(AParams) {
  // Without a list, the copy stays empty and the run has no sources.
  if (AParams.FileList)
    FFileList->CopyFrom(*AParams.FileList, false, false);
  // The copy is ours; the caller's list may go away while we run.
  FEncodeParams.FileList = FFileList.get();
  // Without the global instance, the system temp folder is used and the encoders folder stays
  // empty.
  if (const TSWGlobal *G = TSWGlobal::Instance()) {
    FTempPath = G->GetTempPath();
    FEncodersFolder = G->GetEncoderPaths();
  } else {
    FTempPath = WithDelimiter(QDir::tempPath());
  }
}

// Terminate runs before wait: it wakes a worker blocked in WaitWhilePaused and kills a running
// encoder, so wait does not hang on either.
TEncodeThread::~TEncodeThread() {
  Terminate();
  wait();
}

void TEncodeThread::Pause() {
  QMutexLocker L(&FPauseLock);
  FIsPaused = true;
}

void TEncodeThread::Unpause() {
  QMutexLocker L(&FPauseLock);
  FIsPaused = false;
  // wakeAll releases the worker waiting in WaitWhilePaused.
  FPauseChanged.wakeAll();
}

bool TEncodeThread::IsPaused() const {
  QMutexLocker L(&FPauseLock);
  return FIsPaused;
}

// FTerminated is set before the wake, so a worker woken in WaitWhilePaused sees it and leaves. The
// kill happens under FEncoderLock, the lock StartEncoder installs the encoder under and
// StopEncoder takes it out under, so an encoder StopEncoder has taken is not killed here.
void TEncodeThread::Terminate() {
  FTerminated = true;
  {
    QMutexLocker L(&FPauseLock);
    FPauseChanged.wakeAll();
  }
  QMutexLocker L(&FEncoderLock);
  if (FEncoder)
    FEncoder->Kill();
}

void TEncodeThread::WaitWhilePaused() {
  QMutexLocker L(&FPauseLock);
  // The loop absorbs spurious wakeups. It returns at once when not paused, or as soon as the run
  // is terminated.
  while (FIsPaused && !FTerminated)
    FPauseChanged.wait(&FPauseLock);
}

QString TEncodeThread::LocalFolder() const {
  QMutexLocker L(&FEncoderLock);
  return FLocalFolder;
}

void TEncodeThread::GetEncodedFileNames(QStringList &AList) const { FFileList->GetOriginalFileList(AList); }

void TEncodeThread::DoProgress() {
  if (FThreadMethod)
    FThreadMethod();
}

// Progress callback for the stream-copy writers. It blocks while paused and reports only when the
// whole percent changes, at most once per 40 ms. It returns false once terminated, which asks the
// copy to stop. For example, ADone 0.4249 gives 42.
bool TEncodeThread::CopyProgress(double ADone) {
  WaitWhilePaused();
  FPercent = quint8(std::clamp(std::nearbyint(ADone * 100.0), 0.0, 100.0));
  if (FPercent != FReportedPercent && (!FReportClock.isValid() || FReportClock.elapsed() >= 40)) {
    FReportedPercent = FPercent;
    FReportClock.start();
    DoProgress();
  }
  return !FTerminated.load();
}

void TEncodeThread::AddToLog(const QString &AText) {
  FLog.append(AText);
  if (TSWGlobal *G = TSWGlobal::Instance())
    G->AddToLog(AText);
}

void TEncodeThread::AddErrorItem(const QString &AMessage) {
  FErrorFileList.push_back(std::make_unique<TEncoderErrorItem>(FOrgSourceName, AMessage));
}

// Every %s in AFormat is replaced with the original source name, so the message names the user's
// file, not the link in the working folder.
void TEncodeThread::AddErrorLine(const QString &AFormat, const QString &AItemText) {
  FErrorList.append(QString(AFormat).replace(QStringLiteral("%s"), FOrgSourceName));
  AddErrorItem(AItemText);
}

void TEncodeThread::run() { Execute(); }

// A run whose result was not put in place reports 0, even when sources are marked joined.
int TJoinOutcome::Joined() const {
  if (!ResultWritten)
    return 0;
  return int(std::count_if(Sources.begin(), Sources.end(),
                           [](const TJoinSourceResult &R) { return R.State == TJoinSourceState::jsJoined; }));
}

// The checks run in order: empty name, whether the target can be replaced, then whether it is the
// same file as any source. The first failure fills AError.
bool TEncodeThread::CheckTarget(const QString &ATarget, const QStringList &ASources, QString *AError) {
  if (ATarget.trimmed().isEmpty()) {
    if (AError)
      *AError = QStringLiteral("No output file was given.");
    return false;
  }
  if (!TSWFileChecks::CheckReplaceableTarget(ATarget, AError))
    return false;
  for (const QString &Source : ASources)
    if (TSWFileChecks::SameFile(ATarget, Source)) {
      if (AError)
        *AError = QStringLiteral("The output file %1 is one of the sources (%2); choose another name.")
                      .arg(TSWFileNames::Shown(ATarget), TSWFileNames::Shown(Source));
      return false;
    }
  return true;
}

// Compares each openable source's rate and channels with those of the first openable source.
// Unopenable sources are skipped and never set the reference. Returns one line per mismatching
// source, or an empty list when all agree.
QStringList TEncodeThread::FormatMismatches(TEncoderMode AMode, const QStringList &ASources) {
  // The WMA writer converts every source, and a copy join has its own check.
  if (AMode == TEncoderMode::emToWMA || TEncodingHelpers::IsStreamCopy(AMode))
    return {};
  QStringList Lines;
  int Rate = 0, Channels = 0;
  for (const QString &Source : ASources) {
    const auto Stream = TDecodeStream::CreateFile(Source);
    if (!Stream)
      continue;
    if (Rate == 0) {
      Rate = Stream->SampleRate();
      Channels = Stream->Channels();
    } else if (Stream->SampleRate() != Rate || Stream->Channels() != Channels) {
      Lines << QStringLiteral("%1: %2 Hz, %3 channel(s); the result has %4 Hz, %5 channel(s)")
                   .arg(TSWFileNames::Shown(Source))
                   .arg(Stream->SampleRate())
                   .arg(Stream->Channels())
                   .arg(Rate)
                   .arg(Channels);
    }
  }
  return Lines;
}

// Returns empty when a copy join can go ahead, and a reason otherwise. Modes other than the two
// copy modes always pass.
QString TEncodeThread::CheckStreamCopy(TEncoderMode AMode, const QStringList &ASources, int ASilenceSeconds) {
  if (AMode == TEncoderMode::emToMP3Copy)
    return TMP3FrameCopy::CheckSources(ASources);
  if (AMode != TEncoderMode::emToM4ACopy)
    return {};
  // MPEG audio has silent frames of any format; AAC would need an encoder of the very same
  // configuration.
  if (ASilenceSeconds > 0)
    return QStringLiteral("silence between sources cannot be put into AAC without re-encoding; set it to 0 seconds.");
  QStringList Shown;
  for (const QString &S : ASources)
    Shown << TSWFileNames::Shown(S);
  QString Why = TAACRemuxer::CheckSources(ASources);
  // The remuxer's reason names sources by path, so each path is swapped for its shown form before
  // display.
  for (int I = 0; I < ASources.size(); ++I)
    Why.replace(ASources[I], Shown[I]);
  return Why;
}

// Marks the active source with its state and reason, and logs the reason with its first letter
// raised. For example, "not readable: x" becomes "Not readable: x. File: " followed by the source
// name.
void TEncodeThread::SourceFailed(TJoinSourceState AState, const QString &AReason) {
  TJoinSourceResult &R = FOutcome.Sources[size_t(FActiveIndex)];
  R.State = AState;
  R.Reason = AReason;
  QString Line = AReason;
  if (!Line.isEmpty())
    Line[0] = Line[0].toUpper();
  AddErrorLine(Line + QStringLiteral(". File: %s"), AReason);
}

// Only the first encoder failure is kept as the result's error; later failures only set the flag.
// StopEncoder clears both so that an exit status can replace the message.
void TEncodeThread::EncoderFailed(const QString &AReason) {
  if (!FEncoderBroken)
    FOutcome.ResultError = AReason;
  FEncoderBroken = true;
}

// Every source starts as not reached and changes only when it is tried. Sources skipped by a
// cancel or a broken encoder keep that state.
void TEncodeThread::Execute() {
  FJoinedFilename.clear();
  FOutcome = {};
  FOutcome.Target = FEncodeParams.JoinedFilename;
  for (int I = 0; I < FFileList->Count(); ++I)
    FOutcome.Sources.push_back(TJoinSourceResult{FFileList->Filename(I), TJoinSourceState::jsNotReached, {}, 0, 0, 0});
  // The target is checked, and the result committed, only for a join written to a named file. With
  // EncodeToTempFolder the target is neither checked nor replaced.
  const bool Joining = FEncodeParams.JoinMode && !FEncodeParams.EncodeToTempFolder;
  if (Joining) {
    QStringList Sources;
    FFileList->GetFileList(Sources);
    QString Error;
    if (!CheckTarget(FEncodeParams.JoinedFilename, Sources, &Error)) {
      FOutcome.ResultError = Error;
      return;
    }
  }
  // Folders of runs that were killed go first; ours is marked as belonging to this process.
  TSWCacheFolder::Sweep(FTempPath);
  auto Work = std::make_unique<TSWCacheFolder>();
  QString Error;
  if (!Work->Create(FTempPath, &Error)) {
    FOutcome.ResultError = Error;
    return;
  }
  {
    // FLocalFolder is set under FEncoderLock because LocalFolder() reads it from another thread.
    QMutexLocker L(&FEncoderLock);
    FLocalFolder = Work->Path();
    FWorkFolder = std::move(Work);
  }
  const QString OutExt = TEncodingHelpers::GetFileExtByType(FEncodeParams.EncoderMode);
  // The copy modes take their own paths and never start an encoder. The working folder is released
  // when they return.
  if (TEncodingHelpers::IsStreamCopy(FEncodeParams.EncoderMode)) {
    if (FEncodeParams.EncoderMode == TEncoderMode::emToM4ACopy)
      ExecuteAACCopy();
    else
      ExecuteFrameCopy();
    FWorkFolder.reset();
    return;
  }

  // The loop stops once the encoder is broken. Later sources stay not reached and get their reason
  // after the loop.
  for (int I = 0; I < FFileList->Count() && !FEncoderBroken; ++I) {
    WaitWhilePaused();
    if (FTerminated)
      break;
    FActiveIndex = I;
    FEncoderOperation = TEncoderOperation::eoTranscoding;
    FCurrentFile = I;
    FSourceFile = FFileList->Filename(I);
    // A pipe or device would block the reader or never end: only regular files are read.
    QString NotAFile;
    struct stat St {};
    // Only a path that exists and fails the readability check is left out here. A path that stat
    // cannot find goes on to EncodeFile, where opening its stream decides its fate.
    if (::stat(TSWFileNames::Encode(FSourceFile).constData(), &St) == 0 &&
        !TSWFileChecks::CheckReadableFile(FSourceFile, &NotAFile)) {
      FOrgSourceName = FSourceFile;
      SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("not readable: ") + NotAFile);
      continue;
    }

    QString D = FLocalFolder + TPMKClassHelper::GetNewGUID() + OutExt;
    if (QFileInfo::exists(D))
      D = TPMKClassHelper::GetUniqueFilename(QFileInfo(D).path(), QFileInfo(D).fileName(), OutExt, QString());
    const QString SourceExt = TPMKClassHelper::ExtractFileExt(FSourceFile);
    FFileList->SetCopyOriginalContents(I, SourceExt.toLower() == OutExt);
    FFileList->UpdateFilenames(I, D, FSourceFile);
    FEncoderString = TEncodingHelpers::BuildEncoderString(FEncodeParams, D);

    // Decoded through a second name in the working folder, so two sources with one name never
    // collide. It is a hard link: it shares the user's file, so it does not protect against the
    // file changing while it is read (nor would a copy made from a file being changed). What
    // protects the result is the check at the source's end: one that ends before the length
    // measured when it was opened is reported as cut short. Across file systems the file is
    // read where it is: a copy would only double the space a join needs in the working folder.
    FOrgSourceName = FSourceFile;
    FSourceFile = FLocalFolder + TPMKClassHelper::GetNewGUID() + SourceExt.toLower();
    // AT_SYMLINK_FOLLOW links the file a symbolic link points to, not the link itself. On any
    // failure, such as a target on another file system, the original path is read instead.
    if (::linkat(AT_FDCWD, TSWFileNames::Encode(FOrgSourceName).constData(), AT_FDCWD,
                 TSWFileNames::Encode(FSourceFile).constData(), AT_SYMLINK_FOLLOW) != 0)
      FSourceFile = FOrgSourceName;

    FEncodedFileName = D;
    EncodeFile();

    // Only the link is removed, never the user's file. FSourceFile is then restored so later code
    // names the original.
    if (FSourceFile != FOrgSourceName)
      QFile::remove(FSourceFile);
    FSourceFile = FOrgSourceName;
    if (FTerminated)
      break;
  }

  if (FTerminated) {
    // Cancelled: the encoder is ended before the working folder goes, so nothing writes into
    // a removed folder; no gain and nothing put in place.
    StopEncoder(true);
    FOutcome.Cancelled = true;
    FWorkFolder.reset();
    return;
  }
  for (TJoinSourceResult &R : FOutcome.Sources)
    if (R.State == TJoinSourceState::jsNotReached && FEncoderBroken)
      R.Reason = QStringLiteral("not joined: the encoder had stopped");
  // StopEncoder ends the encoder and reports whether it finished cleanly. Gain and commit follow
  // only when it did and at least one source delivered audio.
  const bool Finished = StopEncoder(false);
  const bool AnyAudio = std::any_of(FOutcome.Sources.begin(), FOutcome.Sources.end(),
                                    [](const TJoinSourceResult &R) { return R.Frames > 0; });
  // When nothing was joined and no other error was recorded, a start error from StartEncoder is
  // the more specific reason.
  if (Finished && !AnyAudio && FOutcome.ResultError.isEmpty())
    FOutcome.ResultError = FStartError.isEmpty() ? QStringLiteral("None of the sources could be joined.") : FStartError;
  if (Finished && AnyAudio) {
    ApplyReplayGain();
    if (Joining)
      FOutcome.ResultWritten = CommitResult();
  }
  FWorkFolder.reset();
}

// Fills ASources from the file list and records a failed copy check as the result error.
bool TEncodeThread::StreamCopySources(QStringList &ASources) {
  FFileList->GetFileList(ASources);
  FEncoderOperation = TEncoderOperation::eoTranscoding;
  // Every source must be of one stream format; the reason names the one that is not.
  const QString Why = CheckStreamCopy(FEncodeParams.EncoderMode, ASources, FEncodeParams.InsertSilenceBetweenTracks);
  if (Why.isEmpty())
    return true;
  FOutcome.ResultError = QStringLiteral("The sources cannot be joined without re-encoding: ") + Why;
  return false;
}

// Joins MPEG audio by copying frames, without decoding. All sources are scanned first, then their
// frames are copied with a seam between each pair. Finally, each source's place in the result is
// worked out in samples.
void TEncodeThread::ExecuteFrameCopy() {
  QStringList Sources;
  if (!StreamCopySources(Sources))
    return;
  TMP3CopyFormat Format;
  QString Error;
  // The first listed source sets the format of the whole join, and its rate and channels become
  // the outcome's.
  if (!TMP3FrameCopy::ReadFormat(Sources.front(), Format, &Error)) {
    FOutcome.ResultError = TSWFileNames::Shown(Sources.front()) + QLatin1Char(' ') + Error;
    return;
  }
  FOutcome.SampleRate = Format.SampleRate;
  FOutcome.Channels = Format.Channels;
  const int Spf = Format.SamplesPerFrame;

  // Silence is counted in samples: 2 seconds at 44100 Hz is 88200.
  const qint64 Silence =
      FEncodeParams.InsertSilenceBetweenTracks > 0
          ? qint64(std::llround(double(FEncodeParams.InsertSilenceBetweenTracks) * Format.SampleRate))
          : 0;
  // First every source is walked, so that the frames a join leaves out are known before
  // anything is written; the seams between them are made on a second thread meanwhile and
  // while the frames are copied.
  std::vector<TMP3CopySource> Scans(size_t(FFileList->Count()));
  // Sources are added in Joinable order, so Take(K) later returns the seam between Joinable[K] and
  // Joinable[K+1].
  TMP3SeamQueue SeamQueue(Format, Silence);
  std::vector<int> Joinable;
  for (int I = 0; I < FFileList->Count(); ++I) {
    WaitWhilePaused();
    if (FTerminated)
      break;
    FActiveIndex = FCurrentFile = I;
    FOrgSourceName = FSourceFile = FFileList->Filename(I);
    FPercent = 0;
    DoProgress();
    QString NotAFile;
    if (!TSWFileChecks::CheckReadableFile(FSourceFile, &NotAFile)) {
      SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("not readable: ") + NotAFile);
      continue;
    }
    if (!TMP3FrameCopy::ScanSource(FSourceFile, Format, Scans[size_t(I)], &Error)) {
      SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("left out: ") + Error);
      continue;
    }
    // The expected length in samples is the frame count times the samples per frame; 1000 frames
    // of 1152 give 1152000.
    FOutcome.Sources[size_t(I)].ExpectedFrames = qint64(Scans[size_t(I)].Frames.size()) * Spf;
    Joinable.push_back(I);
    SeamQueue.Add(FSourceFile, &Scans[size_t(I)]);
  }

  FJoinedFilename =
      FLocalFolder + TPMKClassHelper::GetNewGUID() + TEncodingHelpers::GetFileExtByType(FEncodeParams.EncoderMode);
  TMP3FrameWriter Writer(Format);
  // When every source was left out, or the run was cancelled, no file is opened and the loop below
  // does nothing.
  if (!FTerminated && !Joinable.empty() && !Writer.Open(FJoinedFilename, &Error)) {
    EncoderFailed(QStringLiteral("The joined file could not be written: ") + Error);
    return;
  }
  // Where each source's audio starts and ends in the joined stream (samples from its first
  // audio frame), and where its first frame would start.
  struct TPlace {
    qint64 Offset = 0, Start = 0, End = 0;
  };
  std::vector<TPlace> Places(Scans.size());
  std::vector<int> Joined; // sources whose frames are in the stream, in order
  int FirstFrame = 0;      // of the source being copied: the frames before it went into a seam
  qint64 Offset = 0;
  QStringList Files;
  for (const int I : Joinable)
    Files << FFileList->Filename(I);
  for (size_t K = 0; K < Joinable.size() && !FTerminated && !FEncoderBroken; ++K) {
    const int I = Joinable[K];
    const TMP3CopySource &Scan = Scans[size_t(I)];
    TJoinSourceResult &Result = FOutcome.Sources[size_t(I)];
    FActiveIndex = FCurrentFile = I;
    FOrgSourceName = FSourceFile = FFileList->Filename(I);
    const int Count = int(Scan.Frames.size());
    FLength = FormatSeconds(double(Count) * Spf / Format.SampleRate);
    const bool Last = K + 1 == Joinable.size();
    const QString NextFile = Last ? QString() : Files[qsizetype(K + 1)];
    const auto Copy = [&](int AFrom, int ATo) {
      return Writer.AppendSource(
          FSourceFile, Scan, AFrom, ATo,
          [&](double ADone) {
            // Progress covers only the frames of this source still to copy. With FirstFrame 2,
            // Count 102, a call for frames 2..52 and ADone 0.5, Done is (2 + 25 − 2) / 100 = 0.25.
            const double Done = (AFrom + ADone * (ATo - AFrom) - FirstFrame) / std::max(1, Count - FirstFrame);
            FCurrentPosition = FormatSeconds(Done * double(Count) * Spf / Format.SampleRate);
            return CopyProgress(Done);
          },
          &Error);
    };
    // The frames that stay whatever the seam to the next source turns out to be go first; the
    // seam decides where the rest ends.
    const qint64 Before = Writer.FrameCount();
    // Safe is where the frames that no seam can change end. It never falls below FirstFrame, so no
    // range runs backwards. The last source has no seam and is copied whole from FirstFrame.
    const int Safe = Last ? Count : std::max(FirstFrame, TMP3SeamMaker::SafeEnd(Scan, Spf));
    bool Copied = Copy(FirstFrame, Safe);
    TMP3Seam Seam;
    if (Copied && !Last) {
      Seam = SeamQueue.Take(K);
      // The seam's OffsetB is counted from where this source starts in the stream, so the running
      // Offset is added.
      Seam.OffsetB += Offset;
      if (Seam.EndA < Safe) {
        // Not to happen: the next source then follows whole, behind the frames copied.
        Seam = TMP3Seam{};
        Seam.EndA = Safe;
        // The fallback places the next source after the Safe frames plus the silence rounded to
        // whole frames. With Offset 0, Safe 100, Spf 1152 and Silence 88200, this gives 115200 +
        // 77 × 1152 = 203904.
        Seam.OffsetB = Offset + qint64(Safe) * Spf + std::llround(double(Silence) / Spf) * qint64(Spf);
        Seam.Why = QStringLiteral("its frames were copied before the seam was made");
      }
      Copied = Seam.EndA == Safe || Copy(Safe, Seam.EndA);
    }
    if (FTerminated)
      break;
    // Errors from writing the joined file, recognised by their prefix, stop the whole join. Other
    // copy errors affect only this source.
    if (!Copied && Error.startsWith(QLatin1String("The joined file"))) {
      EncoderFailed(Error);
      break;
    }
    const qint64 Written = Writer.FrameCount() - Before;
    if (Written > 0) {
      TPlace &Place = Places[size_t(I)];
      Place.Offset = Offset;
      Place.Start = Offset + TMP3FrameCopy::AudioStart(Scan);
      // A fully copied source ends where its audio ends. One that was cut short ends where the
      // stream now stands.
      Place.End = Copied ? Offset + TMP3FrameCopy::AudioEnd(Scan, Spf) : Writer.FrameCount() * Spf;
      Joined.push_back(I);
    }
    if (!Copied) {
      SourceFailed(Written > 0 ? TJoinSourceState::jsCutShort : TJoinSourceState::jsLeftOut,
                   (Written > 0 ? QStringLiteral("cut short: ") : QStringLiteral("left out: ")) + Error);
      // The next source follows whole, where the stream stands.
      FirstFrame = 0;
      // Offset moves to the stream's end in samples, so the next source is placed after whatever
      // of this one got written.
      Offset = Writer.FrameCount() * Spf;
      continue;
    }
    Result.State = TJoinSourceState::jsJoined;
    FFileList->SetModified(I, true);
    if (FCompletedFiles)
      FCompletedFiles->append(FSourceFile);
    // Logged only when some of the silenced frames were copied here, that is, when they were not
    // already taken into the seam before this source.
    if (Scan.SilencedFrames > 0 && FirstFrame < Scan.SilencedFrames)
      AddToLog(QStringLiteral("%1 frame(s) at the start of %2 point back into audio that is not in the join; they "
                              "were copied as silence.")
                   .arg(Scan.SilencedFrames)
                   .arg(TSWFileNames::Shown(FSourceFile)));
    if (Last)
      break;
    bool SeamWritten = true;
    if (Seam.Remade) {
      SeamWritten = Writer.AppendFrames(Seam.Frames, &Error);
    } else {
      // Without a remade seam, the gap is filled with silent frames. It is the distance in frames
      // from this source's offset to the next one's, less the frames copied: OffsetB − Offset of
      // 230400 at Spf 1152 is 200 frames, and less EndA 150 leaves 50.
      const qint64 Gap = (Seam.OffsetB - Offset) / Spf - Seam.EndA;
      SeamWritten = Gap <= 0 || Writer.AppendSilence(Gap, &Error);
      // The log is skipped for the one reason that means there was no gap to keep.
      if (Seam.Why != QLatin1String("layers I and II have no encoder gaps"))
        AddToLog(QStringLiteral("The join of %1 and %2 keeps their encoder gap: %3.")
                     .arg(TSWFileNames::Shown(FSourceFile), TSWFileNames::Shown(NextFile), Seam.Why));
    }
    if (!SeamWritten) {
      EncoderFailed(Error);
      break;
    }
    // The next source starts at the seam's first frame for it and at the seam's offset.
    FirstFrame = Seam.FirstB;
    Offset = Seam.OffsetB;
  }
  if (FTerminated) {
    FOutcome.Cancelled = true;
    return;
  }
  if (FEncoderBroken)
    return;
  if (Joined.empty()) {
    if (FOutcome.ResultError.isEmpty())
      FOutcome.ResultError = QStringLiteral("None of the sources could be joined.");
    return;
  }
  // The joined stream plays from the first source's encoder delay to the last one's padding,
  // as its LAME tag says.
  const TMP3CopySource &FirstJoined = Scans[size_t(Joined.front())];
  const TMP3CopySource &LastJoined = Scans[size_t(Joined.back())];
  // Delay comes from the first joined source and padding from the last. Padding is 0 when the last
  // source has no delay information.
  const bool Delays = FirstJoined.HasDelays;
  const int Padding = LastJoined.HasDelays ? LastJoined.EndPadding : 0;
  if (!Writer.Finish(Delays, FirstJoined.EncoderDelay, Padding, FirstJoined.LAMETag, FirstJoined.XingQuality, &Error)) {
    EncoderFailed(Error);
    return;
  }
  // Each source from where its audio starts to where the next one's starts; what lies between
  // the end of one and the start of the next is silence before the next.
  TPlace &Final = Places[size_t(Joined.back())];
  // Without delays, the last source's end is stretched to the stream's end, so trailing frames
  // count toward it.
  if (!Delays)
    Final.End = std::max(Final.End, Writer.FrameCount() * Spf);
  // Each joined source runs from its start (never before the previous end) to the earlier of its
  // own end and the next source's start; any gap before it is silence. With starts 0 and 1000 and
  // a first end of 900, the first gets 900 frames and the second gets 100 frames of silence before
  // it.
  qint64 Previous = Places[size_t(Joined.front())].Start;
  for (size_t K = 0; K < Joined.size(); ++K) {
    const TPlace &Place = Places[size_t(Joined[K])];
    const qint64 Next = K + 1 < Joined.size() ? Places[size_t(Joined[K + 1])].Start : Place.End;
    const qint64 Start = std::max(Place.Start, Previous);
    TJoinSourceResult &Result = FOutcome.Sources[size_t(Joined[K])];
    Result.SilenceFramesBefore = K > 0 ? std::max<qint64>(0, Start - Previous) : 0;
    Result.Frames = std::max<qint64>(0, std::min(Place.End, Next) - Start);
    Previous = Start + Result.Frames;
  }
  if (FEncodeParams.JoinMode && !FEncodeParams.EncodeToTempFolder)
    FOutcome.ResultWritten = CommitResult();
}

// Joins AAC sources by remuxing them into one M4A or M4B file without re-encoding. The remuxer
// opens with the first readable source, and each source's sample count serves as both its expected
// and its delivered length.
void TEncodeThread::ExecuteAACCopy() {
  QStringList Sources;
  if (!StreamCopySources(Sources))
    return;
  TAACCopyFormat Format;
  QString Error;
  if (!TAACRemuxer::ReadFormat(Sources.front(), Format, &Error)) {
    FOutcome.ResultError = TSWFileNames::Shown(Sources.front()) + QLatin1Char(' ') + Error;
    return;
  }
  FOutcome.SampleRate = Format.SampleRate;
  FOutcome.Channels = Format.Channels;
  // The writer picks the M4B brand by the name, so the working file carries the target's.
  const bool M4B = TPMKClassHelper::ExtractFileExt(FEncodeParams.JoinedFilename).toLower() == QLatin1String(".m4b");
  FJoinedFilename =
      FLocalFolder + TPMKClassHelper::GetNewGUID() + (M4B ? QStringLiteral(".m4b") : QStringLiteral(".m4a"));
  TAACRemuxer Remuxer;
  bool Opened = false;
  bool Any = false;
  for (int I = 0; I < FFileList->Count() && !FTerminated && !FEncoderBroken; ++I) {
    WaitWhilePaused();
    if (FTerminated)
      break;
    TJoinSourceResult &Result = FOutcome.Sources[size_t(I)];
    FActiveIndex = FCurrentFile = I;
    FOrgSourceName = FSourceFile = FFileList->Filename(I);
    QString NotAFile;
    if (!TSWFileChecks::CheckReadableFile(FSourceFile, &NotAFile)) {
      SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("not readable: ") + NotAFile);
      continue;
    }
    // Opening uses the first readable source, so an unreadable first file does not stop the join.
    if (!Opened) {
      if (!Remuxer.Open(FJoinedFilename, FSourceFile, &Error)) {
        EncoderFailed(Error);
        break;
      }
      Opened = true;
    }
    qint64 Samples = 0;
    const bool Copied = Remuxer.AppendSource(
        FSourceFile, [&](double ADone) { return CopyProgress(ADone); }, &Samples, &Error);
    Result.Frames = Samples;
    Result.ExpectedFrames = Samples;
    if (FTerminated)
      break;
    if (!Copied && Error.startsWith(QLatin1String("The joined file"))) {
      EncoderFailed(Error);
      break;
    }
    if (!Copied) {
      SourceFailed(Samples > 0 ? TJoinSourceState::jsCutShort : TJoinSourceState::jsLeftOut,
                   (Samples > 0 ? QStringLiteral("cut short: ") : QStringLiteral("left out: ")) + Error);
      // A source that was cut short still put samples in the file, so the result is finished and
      // kept.
      Any = Any || Samples > 0;
      continue;
    }
    Any = Any || Samples > 0;
    Result.State = TJoinSourceState::jsJoined;
    FFileList->SetModified(I, true);
    if (FCompletedFiles)
      FCompletedFiles->append(FSourceFile);
  }
  if (FTerminated) {
    FOutcome.Cancelled = true;
    return;
  }
  if (FEncoderBroken)
    return;
  if (!Any) {
    if (FOutcome.ResultError.isEmpty())
      FOutcome.ResultError = QStringLiteral("None of the sources could be joined.");
    return;
  }
  if (!Remuxer.Finish(&Error)) {
    EncoderFailed(Error);
    return;
  }
  if (FEncodeParams.JoinMode && !FEncodeParams.EncodeToTempFolder)
    FOutcome.ResultWritten = CommitResult();
}

// Returns true only when the target was replaced. A failure leaves its message in ResultError, and
// a late cancel marks the outcome as cancelled.
bool TEncodeThread::CommitResult() {
  // Only a complete result replaces the target, through a temporary file beside it; the
  // working file moves there when it can, and is copied otherwise.
  TSWSafeReplace Result(FEncodeParams.JoinedFilename);
  Result.SetKeepModificationTime(false);
  QString Error;
  if (!Result.Open(&Error) || !Result.AdoptFile(FJoinedFilename, &Error)) {
    FOutcome.ResultError = Error;
    return false;
  }
  // The last moment a cancel wins; after this the join is done and says so.
  if (FTerminated) {
    FOutcome.Cancelled = true;
    return false;
  }
  if (!Result.Commit(&Error)) {
    FOutcome.ResultError = Error;
    return false;
  }
  return true;
}

// Takes the encoder and the WMA writer out under the lock, so Terminate finds nothing to kill
// while they are stopped outside it. Returns whether the encoder is still counted as unbroken.
bool TEncodeThread::StopEncoder(bool AKill) {
  std::unique_ptr<TAudioEncoder> Encoder;
  std::unique_ptr<TWMAWriter> WMA;
  {
    QMutexLocker L(&FEncoderLock);
    Encoder = std::move(FEncoder);
    WMA = std::move(FWMAWriter);
  }
  FChan.reset();
  if (Encoder) {
    if (AKill)
      Encoder->Kill();
    const int Code = Encoder->Stop();
    // A non-zero exit on a normal stop replaces any earlier failure message. On a kill, a non-zero
    // code is expected and is not reported.
    if (Code != 0 && !AKill) {
      AddToLog(QStringLiteral("The encoder ended with exit code %1: %2").arg(Code).arg(FEncoderString));
      // Its exit status says more than that it stopped.
      FOutcome.ResultError.clear();
      // The flag is cleared first so EncoderFailed takes this message instead of keeping the old
      // one. A negative code is reported as an abnormal end.
      FEncoderBroken = false;
      EncoderFailed(FEncoderName.isEmpty() ? QStringLiteral("The joined file could not be written completely.")
                    : Code < 0
                        ? QStringLiteral("The encoder (%1) ended abnormally.").arg(FEncoderName)
                        : QStringLiteral("The encoder (%1) ended with exit status %2.").arg(FEncoderName).arg(Code));
    }
  }
  if (WMA && !WMA->Close() && !AKill) {
    AddToLog(QStringLiteral("The WMA file could not be finished: ") + FJoinedFilename);
    EncoderFailed(QStringLiteral("The WMA file could not be finished."));
  }
  return !FEncoderBroken;
}

// Chooses the in-process WAVE writer, the WMA writer or a translated command line by mode, and
// installs the result under FEncoderLock. On failure, FStartError holds the first specific reason,
// or a generic one built from the audio error.
bool TEncodeThread::StartEncoder() {
  TAudioError Err = TAudioError::aeOK;
  const TEncoderMode Mode = FEncodeParams.EncoderMode;
  std::unique_ptr<TAudioEncoder> Encoder;
  std::unique_ptr<TWMAWriter> WMA;
  FEncoderName.clear();
  if (Mode == TEncoderMode::emToWAVE) {
    Encoder = TAudioEncoder::StartWave(*FChan, FEncoderString, &Err);
  } else if (Mode == TEncoderMode::emToWMA) {
    const TWMAEncodeParams &P = FEncodeParams.WMAEncodeParams;
    // The CBR bitrate is given in kbps and multiplied to bits per second; the VBR value is passed
    // as it is.
    WMA = TWMAWriter::OpenFile(P.Frequency, P.Channels, P.IsCBR ? P.CBRBitrate * 1000 : P.VBRBitrate, FEncoderString,
                               &Err);
    if (!WMA && Err == TAudioError::aeFormat)
      FStartError = QStringLiteral("The WMA encoder cannot encode %1 channels at %2 Hz and %3; it encodes 1 or 2 "
                                   "channels. Choose other WMA settings.")
                        .arg(P.Channels)
                        .arg(P.Frequency)
                        .arg(P.IsCBR ? QStringLiteral("%1 kbps").arg(P.CBRBitrate)
                                     : QStringLiteral("quality %1").arg(P.VBRBitrate));
  } else if (IsCommandLineFormat(Mode)) {
    // The destination stays one argument whatever the temporary folder's name holds.
    const TTranslatedCommand Command =
        TCommandLineTranslator::Translate(FEncoderString, FEncodersFolder, {FEncodedFileName});
    const TAACEncodeParams *AAC = AACRecord(FEncodeParams);
    if (AAC && !Command.Found()) {
      // Without a faac program, AAC is encoded in-process at the settings' nominal bitrate.
      const int Kbps = TEncodingHelpers::GetAACBitrate(*AAC);
      if (!AAC->CustomString.isEmpty())
        AddToLog(QStringLiteral("faac was not found: encoding AAC at %1 kbps; the custom switches are ignored: %2")
                     .arg(Kbps)
                     .arg(AAC->CustomString));
      Encoder = TAudioEncoder::StartAAC(*FChan, FEncodedFileName, Kbps * 1000, &Err);
    } else if (Command.Found()) {
      FEncoderName = Command.Name;
      Encoder = TAudioEncoder::StartCommand(*FChan, Command, &Err);
      if (!Encoder)
        FStartError = QStringLiteral("The encoder %1 could not be started.").arg(Command.Program);
    } else {
      FStartError = QStringLiteral("The encoder %1 was not found in the encoders folder (%2) or on the search path.")
                        .arg(Command.Name.isEmpty() ? FEncoderString : Command.Name, FEncodersFolder);
    }
  }
  if (!Encoder && !WMA) {
    if (FStartError.isEmpty())
      FStartError = QStringLiteral("The encoder could not be started: %1")
                        .arg(AudioErrorText(Err).isEmpty() ? QStringLiteral("the output file could not be created.")
                                                           : AudioErrorText(Err));
    return false;
  }
  // In the encode path, the joined file becomes the file the first started encoder writes.
  if (FJoinedFilename.isEmpty())
    FJoinedFilename = FEncodedFileName;
  QMutexLocker L(&FEncoderLock);
  FEncoder = std::move(Encoder);
  FWMAWriter = std::move(WMA);
  // A cancel that arrived while the encoder was starting kills it at once, since Terminate found
  // no encoder to kill.
  if (FTerminated && FEncoder)
    FEncoder->Kill();
  return true;
}

// Writes AFrames frames of zeroed 2-byte samples, 4096 frames at a time, to whichever of the
// encoder or the WMA writer exists. A cancel stops it early and it still returns true. For
// example, 2 s at 44100 Hz in stereo is 88200 frames of 4 bytes, written in 22 blocks.
bool TEncodeThread::WriteSilence(qint64 AFrames, int ARate, int AChannels) {
  Q_UNUSED(ARate);
  // Whole sample frames of the format the encoder is fed, in blocks.
  const qint64 FrameBytes = qint64(std::max(1, AChannels)) * 2;
  const std::vector<char> Zeros(size_t(FrameBytes) * 4096, 0);
  for (qint64 Left = AFrames; Left > 0 && !FTerminated;) {
    const qint64 N = std::min<qint64>(Left, 4096);
    const bool Ok = FEncoder ? FEncoder->Write(Zeros.data(), N * FrameBytes)
                             : FWMAWriter && FWMAWriter->Write(Zeros.data(), N * FrameBytes);
    if (!Ok)
      return false;
    Left -= N;
  }
  return true;
}

// Decodes the active source into the shared encoder. It opens the source's stream and starts the
// encoder on the first source, so that source's format becomes the result's. It then writes any
// pending silence, pumps blocks until the stream ends, and records how many frames arrived along
// with the source's state.
void TEncodeThread::EncodeFile() {
  FActiveSplitFile = 0;
  int LastPercent = -1;
  FFileList->SetModified(FActiveIndex, false);
  TJoinSourceResult &Result = FOutcome.Sources[size_t(FActiveIndex)];

  TAudioError Err = TAudioError::aeOK;
  FChan = TDecodeStream::CreateFile(FSourceFile, &Err);
  if (!FChan) {
    FErrorList.append(QStringLiteral("Unable to create source stream. File: ") + FOrgSourceName);
    const QString Text = AudioErrorText(Err);
    if (!Text.isEmpty())
      FErrorList.append(Text);
    AddErrorItem(Text);
    Result.State = TJoinSourceState::jsLeftOut;
    Result.Reason = Text.isEmpty() ? QStringLiteral("not readable") : QStringLiteral("not readable: ") + Text;
    return;
  }
  // Asked for, another rate or channel count becomes the result's before anything is read.
  if (FEncodeParams.ConvertSources && FEncoder &&
      (FChan->SampleRate() != FEncoder->SampleRate() || FChan->Channels() != FEncoder->Channels()) &&
      !FChan->ConvertTo(FEncoder->SampleRate(), FEncoder->Channels())) {
    FChan.reset();
    SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("left out: it could not be converted to the result's "
                                                             "sample rate and channels"));
    return;
  }
  // FPos holds the stream length in bytes for progress. Expected frames are bytes divided by block
  // alignment: 1764000 bytes at 4 bytes a frame is 441000.
  FPos = FChan->Length();
  FLength = FormatSeconds(FChan->BytesToSeconds(FPos));
  const int Align = FChan->BlockAlign();
  const int Rate = FChan->SampleRate();
  const int Channels = FChan->Channels();
  Result.ExpectedFrames = FPos / Align;

  const bool IsWMA = FEncodeParams.EncoderMode == TEncoderMode::emToWMA;
  if (!FEncoder && !FWMAWriter) {
    if (!StartEncoder()) {
      FEncoderString = QStringLiteral("Could not start encoder");
      AddErrorItem(QStringLiteral("Could not start encoder"));
      Result.State = TJoinSourceState::jsLeftOut;
      Result.Reason = QStringLiteral("not joined: the encoder could not be started");
      FChan.reset();
      return;
    }
    FOutcome.SampleRate = IsWMA ? FEncodeParams.WMAEncodeParams.Frequency : FEncoder->SampleRate();
    FOutcome.Channels = IsWMA ? FEncodeParams.WMAEncodeParams.Channels : FEncoder->Channels();
  } else if (FEncoder && !FEncoder->SetChannel(*FChan)) {
    FChan.reset();
    if (FEncoder->State() == TEncodeState::esStopped) {
      EncoderFailed(QStringLiteral("The encoder stopped before the join was complete."));
      SourceFailed(TJoinSourceState::jsNotReached, QStringLiteral("not joined: the encoder had stopped"));
      return;
    }
    // The encoder takes one format, the first source's; another is left out, not converted.
    QStringList Other;
    if (Rate != FEncoder->SampleRate())
      Other
          << QStringLiteral("another sample rate (%1 Hz; the result has %2 Hz)").arg(Rate).arg(FEncoder->SampleRate());
    if (Channels != FEncoder->Channels())
      Other << QStringLiteral("another channel count (%1; the result has %2)").arg(Channels).arg(FEncoder->Channels());
    SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("left out: ") + Other.join(QStringLiteral(" and ")));
    return;
  } else if (FEncoder) {
    // The encoder is paused between sources and resumed here for the next one.
    FEncoder->SetPaused(false);
  }
  // The WMA writer is told each source's format and converts it, so no source plays at the
  // wrong speed or as noise.
  if (IsWMA && FWMAWriter && FWMAWriter->SetInputFormat(Rate, Channels)) {
    // These are kept only when the writer accepts the format, and they set the silence's format
    // for the next source.
    FWMAInputRate = Rate;
    FWMAInputChannels = Channels;
  }
  // Silence goes between the sources that are in the result: in front of this one when one
  // came before it, N seconds of the format the encoder is fed.
  if (FSilencePending && FEncodeParams.InsertSilenceBetweenTracks > 0) {
    const int InRate = FEncoder ? FEncoder->SampleRate() : FWMAInputRate;
    const int InChannels = FEncoder ? FEncoder->Channels() : FWMAInputChannels;
    if (!WriteSilence(qint64(FEncodeParams.InsertSilenceBetweenTracks) * InRate, InRate, InChannels)) {
      FChan.reset();
      if (!FTerminated) {
        EncoderFailed(QStringLiteral("The encoder stopped before the join was complete."));
        SourceFailed(TJoinSourceState::jsNotReached, QStringLiteral("not joined: the encoder had stopped"));
      }
      return;
    }
    // Silence is counted at the result's rate, which is the rate the outcome's frame counts use.
    Result.SilenceFramesBefore = qint64(FEncodeParams.InsertSilenceBetweenTracks) * FOutcome.SampleRate;
  }

  std::vector<char> Buffer(static_cast<size_t>(DecodeBlockSize));
  bool DecodeFailed = false;
  while (FChan->IsActive() && !FTerminated && !FEncoderBroken) {
    WaitWhilePaused();
    if (FTerminated)
      break;
    const qint64 Pos = FChan->Position();
    FCurrentPosition = FormatSeconds(FChan->BytesToSeconds(Pos));
    // Progress is the decoded position over the length taken at opening; a zero length shows 0%.
    const double Ratio = FPos > 0 ? double(Pos) / double(FPos) : 0.0;
    FPercent = quint8(std::clamp(std::nearbyint(Ratio * 100.0), 0.0, 100.0));
    if (FPercent != LastPercent) {
      LastPercent = FPercent;
      DoProgress();
    }
    const qint64 N = FChan->GetData(Buffer.data(), DecodeBlockSize);
    // A negative read is a decode error. A read of 0 is not; the loop ends when the stream is no
    // longer active.
    if (N < 0) {
      DecodeFailed = true;
      break;
    }
    if (IsWMA) {
      if (FWMAWriter && N > 0 && !FWMAWriter->Write(Buffer.data(), N)) {
        const TAudioError Code = FWMAWriter->LastError();
        if (Code == TAudioError::aeHandle) {
          AddErrorLine(QStringLiteral("The encoder handle is not valid. File: %s"),
                       QStringLiteral("The encoder handle is not valid"));
        } else if (Code == TAudioError::aeMemory) {
          AddErrorLine(QStringLiteral("There is insufficent memory. File: %s"),
                       QStringLiteral("There is insufficent memory"));
        } else if (Code == TAudioError::aeUnknown) {
          AddErrorLine(QStringLiteral("Some other mystery problem. File: %s"),
                       QStringLiteral("Some other mystery problem"));
        } else {
          // Errors other than these three are not treated as failures, and the loop goes on with
          // the next block.
          continue;
        }
        EncoderFailed(
            QStringLiteral("The WMA encoder failed while joining %1.").arg(TSWFileNames::Shown(FOrgSourceName)));
        break;
      }
    } else {
      // Stopped or paused here means the result cannot be complete, so the join ends with an
      // encoder failure.
      const TEncodeState State = FChan->EncoderState();
      if (State == TEncodeState::esStopped) {
        AddErrorLine(QStringLiteral("The encoder is not running. File: %s"),
                     QStringLiteral("The encoder is not running"));
        EncoderFailed(FEncoderName.isEmpty()
                          ? QStringLiteral("The joined file could not be written completely.")
                          : QStringLiteral("The encoder (%1) stopped before the join was complete.").arg(FEncoderName));
        break;
      }
      if (State == TEncodeState::esPaused) {
        AddErrorLine(QStringLiteral("The encoder is paused. File: %s"), QStringLiteral("The encoder is paused"));
        EncoderFailed(
            QStringLiteral("The encoder was paused while joining %1.").arg(TSWFileNames::Shown(FOrgSourceName)));
        break;
      }
    }
  }

  // What reached the result, at the result's rate (the WMA writer converts other rates).
  const qint64 Delivered = FChan->Position() / Align;
  // WMA output frames are scaled to the result's rate: 441000 frames at 44100 Hz in a 48000 Hz
  // result count as 480000.
  Result.Frames = IsWMA && Rate != FOutcome.SampleRate && Rate > 0
                      ? qint64(std::llround(double(Delivered) * FOutcome.SampleRate / Rate))
                      : Delivered;
  if (FEncoderBroken) {
    Result.State = TJoinSourceState::jsNotReached;
    Result.Reason = QStringLiteral("not joined: the encoder had stopped");
  } else if (!FTerminated) {
    // A source that ends before the length it had when it was opened was cut short: damaged,
    // or changed while it was read.
    if (DecodeFailed || Delivered < Result.ExpectedFrames) {
      // Nothing decoded means the source is left out. Anything less than expected means it was cut
      // short, and the message shows how much of it got through.
      if (Delivered == 0)
        SourceFailed(TJoinSourceState::jsLeftOut, QStringLiteral("left out: decoding stopped at its start"));
      else
        SourceFailed(TJoinSourceState::jsCutShort,
                     QStringLiteral("cut short: decoding stopped part way (%1 of %2 joined)")
                         .arg(FormatSeconds(FChan->BytesToSeconds(Delivered * Align)), FLength));
    } else {
      Result.State = TJoinSourceState::jsJoined;
      FFileList->SetModified(FActiveIndex, true);
      if (FCompletedFiles)
        FCompletedFiles->append(FSourceFile);
    }
    // Silence goes before the next source once any source has delivered frames, even one that was
    // cut short.
    FSilencePending = FSilencePending || Result.Frames > 0;
  }

  // The encoder stays paused until EncodeFile resumes it for the next source.
  if (FEncoder)
    FEncoder->SetPaused(true);
  FChan.reset();
}

// Runs a gain tool found by translating its command line. A tool that cannot be found is logged,
// and false is returned.
bool TEncodeThread::RunTool(const QString &ACommandLine, const QString &AFile, bool AShow) {
  const TTranslatedCommand Command = TCommandLineTranslator::Translate(ACommandLine, FEncodersFolder, {AFile});
  if (!Command.Found()) {
    AddToLog(QStringLiteral("Gain tool not found: ") + ACommandLine);
    return false;
  }
  return TPMKClassHelper::ExecNewProcess(Command.Program, Command.Arguments, true, AShow);
}

// Runs the gain tool chosen by the output mode: once per file for track gain, or once on the first
// file's folder for album gain. Modes without a gain setting do nothing, and FLAC always uses
// track gain.
void TEncodeThread::ApplyReplayGain() {
  FIsTrackGain = false;
  bool Gain = false;
  bool Verbose = false;
  const TEncodeParams &P = FEncodeParams;
  switch (P.EncoderMode) {
  case TEncoderMode::emToMP3:
    Gain = P.MP3EncodeParams.UseMP3Gain;
    FIsTrackGain = P.MP3EncodeParams.UseMP3TrackGain;
    Verbose = P.MP3EncodeParams.VerboseMP3Gain;
    break;
  case TEncoderMode::emToFLAC:
    Gain = P.FLACEncodeParams.UseFLACGain;
    FIsTrackGain = true;
    Verbose = P.FLACEncodeParams.VerboseFLACGain;
    break;
  case TEncoderMode::emToOgg:
    Gain = P.OggEncodeParams.UseVorbisGain;
    FIsTrackGain = P.OggEncodeParams.UseVorbisTrackGain;
    Verbose = P.OggEncodeParams.VerboseVorbisGain;
    break;
  case TEncoderMode::emToWAVPack:
    Gain = P.WAVPackEncodeParams.UseWVPackGain;
    FIsTrackGain = P.WAVPackEncodeParams.UseWVPackTrackGain;
    Verbose = P.WAVPackEncodeParams.VerboseWVPackGain;
    break;
  default:
    break;
  }
  const int Count = FFileList->Count();
  if (!Gain || Count == 0)
    return;
  if (FIsTrackGain) {
    for (int I = 0; I < Count; ++I) {
      FEncoderOperation = TEncoderOperation::eoNormalizing;
      FCurrentFile = I;
      // Progress counts files handled, so the second of four shows 50%.
      FPercent = quint8(std::nearbyint(double(I + 1) / Count * 100.0));
      DoProgress();
      // In a join only the joined file exists; the other entries name nothing.
      const QString File = FFileList->OldFilename(I);
      if (QFileInfo::exists(File))
        RunTool(TEncodingHelpers::TrackGainCommand(P, File), File, Verbose);
    }
  } else {
    FEncoderOperation = TEncoderOperation::eoNormalizing;
    FPercent = 100;
    DoProgress();
    const QString Folder =
        WithDelimiter(QFileInfo(TPMKClassHelper::GetShortFilename(FFileList->OldFilename(0))).path());
    RunTool(TEncodingHelpers::AlbumGainCommand(P, Folder), QString(), Verbose);
  }
}

// ---------------------------------------------------------------------------------------------
// TEncodeWaitThread

TEncodeWaitThread::TEncodeWaitThread(const TEncodeParams &AParams)
    : FEncodeThread(std::make_unique<TEncodeThread>(AParams)), FResultList(std::make_unique<TToolFileList>()) {
  // The worker's progress reports reach OnInternalThreadUpdate on the worker's own thread.
  FEncodeThread->SetThreadMethod([this] { OnInternalThreadUpdate(); });
  FEncodeThread->SetCompletedFiles(&FCompletedFiles);
  // Connected with this as the context object, so FOnDone runs in the thread this object lives in,
  // not in the wait thread that emits finished.
  connect(this, &QThread::finished, this, [this] {
    if (FOnDone)
      FOnDone();
  });
}

// FAbandoned is set first so a pending progress wait in OnInternalThreadUpdate returns and the
// worker can end. Then both threads are joined.
TEncodeWaitThread::~TEncodeWaitThread() {
  FAbandoned = true;
  FEncodeThread->Terminate();
  wait();
  FEncodeThread->wait();
}

// Starts the worker and blocks until it ends, then copies its results under FCopyLock for the
// getters.
void TEncodeWaitThread::run() {
  FEncodeThread->start();
  FEncodeThread->wait();
  OnInternalThreadDone();
}

void TEncodeWaitThread::PauseThread() { FEncodeThread->Pause(); }
void TEncodeWaitThread::UnpauseThread() { FEncodeThread->Unpause(); }

void TEncodeWaitThread::TerminateThread() {
  // A second cancel does nothing. The working folder's path is saved so it can still be read after
  // the run.
  if (FEncodeThread->Terminating())
    return;
  {
    QMutexLocker L(&FCopyLock);
    FLocalFolder = FEncodeThread->LocalFolder();
  }
  FAbandoned = true;
  FEncodeThread->Terminate();
}

void TEncodeWaitThread::OnInternalThreadUpdate() {
  {
    QMutexLocker L(&FCopyLock);
    FEncoderOperation = FEncodeThread->EncoderOperation();
    FCurrentFile = FEncodeThread->CurrentFile();
    FLength = FEncodeThread->Length();
    FPercent = FEncodeThread->Percent();
    FCurrentPosition = FEncodeThread->CurrentPosition();
    FIsTrackGain = FEncodeThread->IsTrackGain();
    FActiveSplitFile = FEncodeThread->ActiveSplitFile();
  }
  if (!FThreadMethod || FAbandoned)
    return;
  // Run the report on our owner's thread and wait for it; stop waiting once the run is
  // cancelled or this object is going away, so neither side can block the other for good.
  auto Done = std::make_shared<QSemaphore>(0);
  QMetaObject::invokeMethod(
      this,
      [this, Done] {
        if (!FAbandoned && FThreadMethod)
          FThreadMethod();
        Done->release();
      },
      Qt::QueuedConnection);
  // Polls every 50 ms, so a cancel or destruction ends the wait within that time even if the
  // queued report never runs.
  while (!Done->tryAcquire(1, 50))
    if (FAbandoned)
      return;
}

// Copies the lists, the file list and the outcome so they stay readable after the worker is gone;
// the error items are copied one by one, not shared.
void TEncodeWaitThread::OnInternalThreadDone() {
  QMutexLocker L(&FCopyLock);
  FErrorList = FEncodeThread->ErrorList();
  FEncodeThread->GetEncodedFileNames(FDestList);
  FResultList->CopyFrom(FEncodeThread->FileList(), false, false);
  FErrorFileList.clear();
  for (const auto &E : FEncodeThread->ErrorFileList())
    FErrorFileList.push_back(std::make_unique<TEncoderErrorItem>(*E));
  FOutcome = FEncodeThread->Outcome();
}

// Each getter reads its field under FCopyLock, so any thread can call it while the wait thread
// writes the fields.
#define SW_COPY_GETTER(Type, Name)                                                                                     \
  Type TEncodeWaitThread::Name() const {                                                                               \
    QMutexLocker L(&FCopyLock);                                                                                        \
    return F##Name;                                                                                                    \
  }
SW_COPY_GETTER(TEncoderOperation, EncoderOperation)
SW_COPY_GETTER(int, CurrentFile)
SW_COPY_GETTER(QString, Length)
SW_COPY_GETTER(quint8, Percent)
SW_COPY_GETTER(QString, CurrentPosition)
SW_COPY_GETTER(bool, IsTrackGain)
SW_COPY_GETTER(int, ActiveSplitFile)
SW_COPY_GETTER(QString, LocalFolder)
#undef SW_COPY_GETTER
