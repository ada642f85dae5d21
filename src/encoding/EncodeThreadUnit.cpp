#include "EncodeThreadUnit.h"

#include "AudioLibraryUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSemaphore>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString WithDelimiter(const QString &APath) { return TPMKClassHelper::IncludeTrailingPathDelimiter(APath); }

QString FormatSeconds(double ASeconds) {
  return TPMKClassHelper::FormatTime(qint64(std::nearbyint(std::isfinite(ASeconds) ? ASeconds : 0.0)), false);
}

bool IsCommandLineFormat(TEncoderMode AMode) {
  return AMode != TEncoderMode::emToWAVE && AMode != TEncoderMode::emToWMA && AMode != TEncoderMode::emUnknown;
}

const TAACEncodeParams *AACRecord(const TEncodeParams &AParams) {
  switch (AParams.EncoderMode) {
  case TEncoderMode::emToAAC: return &AParams.AACEncodeParams;
  case TEncoderMode::emToMP4: return &AParams.MP4EncodeParams;
  case TEncoderMode::emToM4A: return &AParams.M4AEncodeParams;
  default: return nullptr;
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TEncodeThread

TEncodeThread::TEncodeThread(const TEncodeParams &AParams)
    : FFileList(std::make_unique<TToolFileList>()), FEncodeParams(AParams) {
  if (AParams.FileList)
    FFileList->CopyFrom(*AParams.FileList, false, false);
  // The copy is ours; the caller's list may go away while we run.
  FEncodeParams.FileList = FFileList.get();
  if (const TSWGlobal *G = TSWGlobal::Instance()) {
    FTempPath = G->GetTempPath();
    FEncodersFolder = G->GetEncoderPaths();
  } else {
    FTempPath = WithDelimiter(QDir::tempPath());
  }
}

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
  FPauseChanged.wakeAll();
}

bool TEncodeThread::IsPaused() const {
  QMutexLocker L(&FPauseLock);
  return FIsPaused;
}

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

void TEncodeThread::AddToLog(const QString &AText) {
  FLog.append(AText);
  if (TSWGlobal *G = TSWGlobal::Instance())
    G->AddToLog(AText);
}

void TEncodeThread::AddErrorItem(const QString &AMessage) {
  FErrorFileList.push_back(std::make_unique<TEncoderErrorItem>(FOrgSourceName, AMessage));
}

void TEncodeThread::AddErrorLine(const QString &AFormat, const QString &AItemText) {
  FErrorList.append(QString(AFormat).replace(QStringLiteral("%s"), FOrgSourceName));
  AddErrorItem(AItemText);
}

void TEncodeThread::run() { Execute(); }

void TEncodeThread::Execute() {
  FJoinedFilename.clear();
  const QString T = FTempPath;
  {
    QMutexLocker L(&FEncoderLock);
    FLocalFolder = WithDelimiter(T) + TPMKClassHelper::GetNewGUID() + QLatin1Char('/');
  }
  QDir().mkpath(FLocalFolder);
  const QString OutExt = TEncodingHelpers::GetFileExtByType(FEncodeParams.EncoderMode);

  for (int I = 0; I < FFileList->Count(); ++I) {
    WaitWhilePaused();
    if (FTerminated)
      break;
    FActiveIndex = I;
    FEncoderOperation = TEncoderOperation::eoTranscoding;
    FCurrentFile = I;
    FSourceFile = FFileList->Filename(I);

    QString D = FLocalFolder + TPMKClassHelper::GetNewGUID() + OutExt;
    if (QFileInfo::exists(D))
      D = TPMKClassHelper::GetUniqueFilename(QFileInfo(D).path(), QFileInfo(D).fileName(), OutExt, QString());
    const QString SourceExt = TPMKClassHelper::ExtractFileExt(FSourceFile);
    FFileList->SetCopyOriginalContents(I, SourceExt.toLower() == OutExt);
    FFileList->UpdateFilenames(I, D, FSourceFile);
    FEncoderString = TEncodingHelpers::BuildEncoderString(FEncodeParams, D);

    // Decoded from a copy under a fresh name, so two sources with one name never collide and
    // the user's file is never held open. The temporary folder gets its delimiter: a path
    // stored without one would otherwise put the copy beside the folder.
    FOrgSourceName = FSourceFile;
    FSourceFile = WithDelimiter(T) + TPMKClassHelper::GetNewGUID() + SourceExt.toLower();
    QFile::remove(FSourceFile);
    // A hard link is a copy for a reader and costs nothing on the same file system.
    if (::linkat(AT_FDCWD, QFile::encodeName(FOrgSourceName).constData(), AT_FDCWD,
                 QFile::encodeName(FSourceFile).constData(), AT_SYMLINK_FOLLOW) != 0)
      QFile::copy(FOrgSourceName, FSourceFile);

    FEncodedFileName = D;
    EncodeFile();

    QFile::remove(FSourceFile);
    FSourceFile = FOrgSourceName;
    if (FTerminated)
      break;
  }

  if (FTerminated) {
    // Cancelled: the encoder is ended before the working folder goes, so nothing writes into
    // a removed folder; no gain and no copy to the chosen name.
    StopEncoder(true);
    ClearWorkFolder(FLocalFolder);
    return;
  }
  StopEncoder(false);
  ApplyReplayGain();
  if (FEncodeParams.JoinMode && !FEncodeParams.EncodeToTempFolder)
    FResultWritten = CopyResult();
  ClearWorkFolder(FLocalFolder);
}

void TEncodeThread::StopEncoder(bool AKill) {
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
    if (Code != 0 && !AKill)
      AddToLog(QStringLiteral("The encoder ended with exit code %1: %2").arg(Code).arg(FEncoderString));
  }
  if (WMA && !WMA->Close() && !AKill)
    AddToLog(QStringLiteral("The WMA file could not be finished: ") + FJoinedFilename);
}

bool TEncodeThread::StartEncoder() {
  TAudioError Err = TAudioError::aeOK;
  const TEncoderMode Mode = FEncodeParams.EncoderMode;
  std::unique_ptr<TAudioEncoder> Encoder;
  std::unique_ptr<TWMAWriter> WMA;
  if (Mode == TEncoderMode::emToWAVE) {
    Encoder = TAudioEncoder::StartWave(*FChan, FEncoderString, &Err);
  } else if (Mode == TEncoderMode::emToWMA) {
    const TWMAEncodeParams &P = FEncodeParams.WMAEncodeParams;
    WMA = TWMAWriter::OpenFile(P.Frequency, P.Channels, P.IsCBR ? P.CBRBitrate * 1000 : P.VBRBitrate,
                               FEncoderString, &Err);
  } else if (IsCommandLineFormat(Mode)) {
    const TTranslatedCommand Command = TCommandLineTranslator::Translate(FEncoderString, FEncodersFolder);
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
      Encoder = TAudioEncoder::StartCommand(*FChan, Command, &Err);
    }
  }
  if (!Encoder && !WMA)
    return false;
  if (FJoinedFilename.isEmpty())
    FJoinedFilename = FEncodedFileName;
  QMutexLocker L(&FEncoderLock);
  FEncoder = std::move(Encoder);
  FWMAWriter = std::move(WMA);
  if (FTerminated && FEncoder)
    FEncoder->Kill();
  return true;
}

void TEncodeThread::EncodeFile() {
  FActiveSplitFile = 0;
  int LastPercent = -1;
  FFileList->SetModified(FActiveIndex, false);

  TAudioError Err = TAudioError::aeOK;
  FChan = TDecodeStream::CreateFile(FSourceFile, &Err);
  if (!FChan) {
    FErrorList.append(QStringLiteral("Unable to create source stream. File: ") + FOrgSourceName);
    const QString Text = AudioErrorText(Err);
    if (!Text.isEmpty())
      FErrorList.append(Text);
    AddErrorItem(Text);
    return;
  }
  FPos = FChan->Length();
  FLength = FormatSeconds(FChan->BytesToSeconds(FPos));

  const bool IsWMA = FEncodeParams.EncoderMode == TEncoderMode::emToWMA;
  if (!FEncoder && !FWMAWriter) {
    if (!StartEncoder()) {
      FEncoderString = QStringLiteral("Could not start encoder");
      AddErrorItem(QStringLiteral("Could not start encoder"));
      FChan.reset();
      return;
    }
  } else if (FEncoder) {
    FEncoder->SetChannel(*FChan); // refused for another format; the state check reports it
    FEncoder->SetPaused(false);
  }
  // The WMA writer takes samples as they come, so a source of another format would be
  // garbled: it is reported like a refused encoder move.
  const bool WMAMismatch = IsWMA && (FChan->SampleRate() != FEncodeParams.WMAEncodeParams.Frequency ||
                                     FChan->Channels() != FEncodeParams.WMAEncodeParams.Channels);

  std::vector<char> Buffer(static_cast<size_t>(DecodeBlockSize));
  bool Error = false;
  while (FChan->IsActive() && !FTerminated) {
    WaitWhilePaused();
    if (FTerminated)
      break;
    const qint64 Pos = FChan->Position();
    FCurrentPosition = FormatSeconds(FChan->BytesToSeconds(Pos));
    const double Ratio = FPos > 0 ? double(Pos) / double(FPos) : 0.0;
    FPercent = quint8(std::clamp(std::nearbyint(Ratio * 100.0), 0.0, 100.0));
    if (FPercent != LastPercent) {
      LastPercent = FPercent;
      DoProgress();
    }
    if (IsWMA && WMAMismatch) {
      AddErrorLine(QStringLiteral("The encoder is not running. File: %s"), QStringLiteral("The encoder is not running"));
      Error = true;
      break;
    }
    const qint64 N = FChan->GetData(Buffer.data(), DecodeBlockSize);
    if (N < 0) {
      Error = true; // a decoding failure ends the source without a message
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
          continue;
        }
        Error = true;
        break;
      }
    } else {
      const TEncodeState State = FChan->EncoderState();
      if (State == TEncodeState::esStopped) {
        AddErrorLine(QStringLiteral("The encoder is not running. File: %s"),
                     QStringLiteral("The encoder is not running"));
        Error = true;
        break;
      }
      if (State == TEncodeState::esPaused) {
        AddErrorLine(QStringLiteral("The encoder is paused. File: %s"), QStringLiteral("The encoder is paused"));
        Error = true;
        break;
      }
    }
  }

  // A cancelled source is cut short, so it does not count as joined.
  if (!Error && !FTerminated) {
    FFileList->SetModified(FActiveIndex, true);
    if (FCompletedFiles)
      FCompletedFiles->append(FSourceFile);
  }

  if (FEncoder)
    FEncoder->SetPaused(true);
  FChan.reset();
  if (FEncodeParams.InsertSilenceBetweenTracks > 0 && FActiveIndex < FFileList->Count() - 1 && !FTerminated) {
    // Whole sample frames only, so the channels stay in step for any channel count.
    const int Channels = FEncoder ? FEncoder->Channels() : FEncodeParams.WMAEncodeParams.Channels;
    const qint64 Frame = std::max(1, Channels) * 2;
    const qint64 Size = SilenceBlockSize - SilenceBlockSize % Frame;
    const std::vector<char> Silence(static_cast<size_t>(SilenceBlockSize), 0);
    for (int S = 0; S < FEncodeParams.InsertSilenceBetweenTracks && !FTerminated; ++S) {
      if (FEncoder)
        FEncoder->Write(Silence.data(), Size);
      else if (FWMAWriter)
        FWMAWriter->Write(Silence.data(), Size);
    }
  }
}

bool TEncodeThread::RunTool(const QString &ACommandLine, bool AShow) {
  const TTranslatedCommand Command = TCommandLineTranslator::Translate(ACommandLine, FEncodersFolder);
  if (!Command.Found()) {
    AddToLog(QStringLiteral("Gain tool not found: ") + ACommandLine);
    return false;
  }
  return TPMKClassHelper::ExecNewProcess(Command.Program, Command.Arguments, true, AShow);
}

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
  default: break;
  }
  const int Count = FFileList->Count();
  if (!Gain || Count == 0)
    return;
  if (FIsTrackGain) {
    for (int I = 0; I < Count; ++I) {
      FEncoderOperation = TEncoderOperation::eoNormalizing;
      FCurrentFile = I;
      FPercent = quint8(std::nearbyint(double(I + 1) / Count * 100.0));
      DoProgress();
      // In a join only the joined file exists; the other entries name nothing.
      const QString File = FFileList->OldFilename(I);
      if (QFileInfo::exists(File))
        RunTool(TEncodingHelpers::TrackGainCommand(P, File), Verbose);
    }
  } else {
    FEncoderOperation = TEncoderOperation::eoNormalizing;
    FPercent = 100;
    DoProgress();
    const QString Folder =
        WithDelimiter(QFileInfo(TPMKClassHelper::GetShortFilename(FFileList->OldFilename(0))).path());
    RunTool(TEncodingHelpers::AlbumGainCommand(P, Folder), Verbose);
  }
}

bool TEncodeThread::CopyResult() {
  const QString Target = FEncodeParams.JoinedFilename;
  if (Target.trimmed().isEmpty() || FJoinedFilename.isEmpty() || !QFileInfo::exists(FJoinedFilename))
    return false;
  // Through a temporary name beside the target: a failed copy leaves an existing file intact.
  // The working file is removed afterwards anyway, so it is moved (a rename on the same file
  // system, a copy otherwise).
  const QString Temp = Target + QLatin1Char('~');
  QFile::remove(Temp);
  if (!QFile::rename(FJoinedFilename, Temp) && !QFile::copy(FJoinedFilename, Temp)) {
    AddToLog(QStringLiteral("Unable to copy the joined file to: ") + Target);
    return false;
  }
  if (std::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(Target).constData()) != 0) {
    QFile::remove(Temp);
    AddToLog(QStringLiteral("Unable to copy the joined file to: ") + Target);
    return false;
  }
  return true;
}

void TEncodeThread::ClearWorkFolder(const QString &AFolder) {
  if (AFolder.isEmpty())
    return;
  QDir Dir(AFolder);
  if (!Dir.exists())
    return;
  const QStringList Files = Dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &F : Files)
    Dir.remove(F);
  QDir().rmdir(AFolder);
}

// ---------------------------------------------------------------------------------------------
// TEncodeWaitThread

TEncodeWaitThread::TEncodeWaitThread(const TEncodeParams &AParams)
    : FEncodeThread(std::make_unique<TEncodeThread>(AParams)), FResultList(std::make_unique<TToolFileList>()) {
  FEncodeThread->SetThreadMethod([this] { OnInternalThreadUpdate(); });
  FEncodeThread->SetCompletedFiles(&FCompletedFiles);
  connect(this, &QThread::finished, this, [this] {
    if (FOnDone)
      FOnDone();
  });
}

TEncodeWaitThread::~TEncodeWaitThread() {
  FAbandoned = true;
  FEncodeThread->Terminate();
  wait();
  FEncodeThread->wait();
}

void TEncodeWaitThread::run() {
  FEncodeThread->start();
  FEncodeThread->wait();
  OnInternalThreadDone();
}

void TEncodeWaitThread::PauseThread() { FEncodeThread->Pause(); }
void TEncodeWaitThread::UnpauseThread() { FEncodeThread->Unpause(); }

void TEncodeWaitThread::TerminateThread() {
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
  while (!Done->tryAcquire(1, 50))
    if (FAbandoned)
      return;
}

void TEncodeWaitThread::OnInternalThreadDone() {
  QMutexLocker L(&FCopyLock);
  FErrorList = FEncodeThread->ErrorList();
  FEncodeThread->GetEncodedFileNames(FDestList);
  FResultList->CopyFrom(FEncodeThread->FileList(), false, false);
  FErrorFileList.clear();
  for (const auto &E : FEncodeThread->ErrorFileList())
    FErrorFileList.push_back(std::make_unique<TEncoderErrorItem>(*E));
  FResultWritten = FEncodeThread->ResultWritten();
}

#define SW_COPY_GETTER(Type, Name)                                                                          \
  Type TEncodeWaitThread::Name() const {                                                                   \
    QMutexLocker L(&FCopyLock);                                                                             \
    return F##Name;                                                                                         \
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
