/*
 * Runs the quality analysis of a list of files on a worker thread. TAnalyserSettings holds the
 * four verdict strings and the FLAC tester path, and decides per file whether it is MPEG, FLAC or
 * not analysable. For each file, TMP3AnalyzeThread calls AnalyseFile and appends the result and,
 * for MPEG, a bitrate histogram to lists the caller owns. TMP3AnalyzeWaitThread starts that
 * worker, waits for it to end, and forwards its per-file callback.
 */
#include "MPEGAnalyserThreadUnit.h"

#include "FLACTesterUnit.h"
#include "MPEGCheckerObjectUnit.h"
#include "MPEGFileFactsUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"
#include "PMKAudioFileErrorUnit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

#include <exception>

// Verdicts 0 to 3 are taken from text indexes 2 to 5 and read from best to worst. Without the
// global instance, both lists stay empty.
TAnalyserSettings TAnalyserSettings::FromGlobal() {
  TAnalyserSettings S;
  if (TSWGlobal *G = TSWGlobal::Instance()) {
    for (int I = 2; I <= 5; ++I)
      S.Verdicts.append(G->TM().MPEGAString(I));
    S.FLACPath = TPMKClassHelper::GetShortFilename(G->Session().FLACPath());
  }
  return S;
}

// A verdict's position gives its rating. Example: Verdicts[2] gives qrPoor. Only the first four
// entries count, and an empty or unknown verdict gives qrNotScanned.
TQualityRating TAnalyserSettings::RatingOf(const QString &AVerdict) const {
  if (AVerdict.isEmpty())
    return TQualityRating::qrNotScanned;
  for (int I = 0; I < Verdicts.size() && I < 4; ++I)
    if (Verdicts[I] == AVerdict)
      return TQualityRating(I + 1);
  return TQualityRating::qrNotScanned;
}

// MPEG is tested first. A FLAC file counts as analysable only when the tester executable exists.
TAnalysable TAnalyserSettings::Analysable(const QString &AFilename) const {
  if (TPMKClassHelper::IsMPEGFile(AFilename))
    return TAnalysable::anMPEG;
  if (!TPMKClassHelper::IsFLACFile(AFilename))
    return TAnalysable::anOtherFormat;
  return HasFLACTester() ? TAnalysable::anFLAC : TAnalysable::anNoFLACTester;
}

// The tester must be an existing regular file; a directory at that path does not count.
bool TAnalyserSettings::HasFLACTester() const { return !FLACPath.isEmpty() && QFileInfo(FLACPath).isFile(); }

bool TAnalyserSettings::CanAnalyse(const QString &AFilename) const {
  const TAnalysable A = Analysable(AFilename);
  return A == TAnalysable::anMPEG || A == TAnalysable::anFLAC;
}

// Returns an empty string for files that can be analysed.
QString TAnalyserSettings::NotAnalysedReason(const QString &AFilename) const {
  switch (Analysable(AFilename)) {
  case TAnalysable::anNoFLACTester:
    if (const TSWGlobal *G = TSWGlobal::Instance())
      return G->TM().MPEGAString(36);
    return QStringLiteral("FLAC files could not be checked: the FLAC encoder was not found.");
  case TAnalysable::anOtherFormat:
    return QStringLiteral("the analyser checks MPEG audio and FLAC files only");
  default: return {};
  }
}

// ---------------------------------------------------------------------------------------------
TMP3AnalyzeThread::TMP3AnalyzeThread(const QStringList &AFileList, TBitrateList *ABitrateList,
                                     TAnalyzeResultList *AResultList, const TAnalyserSettings &ASettings,
                                     QObject *AParent)
    : QThread(AParent), FFileList(AFileList), FBitrateList(ABitrateList), FResultList(AResultList),
      FSettings(ASettings), FChecker(std::make_unique<TMPEGCheckerObject>(ASettings.Verdicts)) {}

// The stop flag is checked only between files, so the file being analysed finishes before wait
// returns.
TMP3AnalyzeThread::~TMP3AnalyzeThread() {
  FStop = true;
  wait();
}

// Locked because the worker thread writes this name while other threads read it.
QString TMP3AnalyzeThread::ActiveFilename() const {
  QMutexLocker Lock(&FLock);
  return FActiveFilename;
}

// For a FLAC file, a clean decode gives Verdicts[0] and a failed one gives Verdicts[3]. For MPEG,
// the checker's verdict is used. Any other kind leaves the verdict empty, so its rating is
// qrNotScanned. value() returns an empty string when a list has fewer entries, and that verdict is
// then rated qrNotScanned too.
std::unique_ptr<TMPEGAnalyzeItem> TMP3AnalyzeThread::AnalyseFile(TMPEGCheckerObject &AChecker,
                                                                  const QString &AFilename,
                                                                  const TAnalyserSettings &ASettings,
                                                                  TBitrateList &ABitrateList) {
  // A pipe would block the reading and a device never ends: refused before anything opens them.
  if (QString Why; !TSWFileChecks::CheckReadableFile(AFilename, &Why))
    throw EPMKAudioFile(Why);
  auto Result = std::make_unique<TMPEGAnalyzeItem>();
  TMPEGNode &N = Result->Item;
  N.Filename = AFilename;
  QString Verdict;
  const TAnalysable Kind = ASettings.Analysable(AFilename);
  if (Kind == TAnalysable::anFLAC) {
    TFLACTester Tester;
    if (Tester.TestFile(ASettings.FLACPath, AFilename)) {
      Verdict = ASettings.Verdicts.value(0);
    } else {
      Verdict = ASettings.Verdicts.value(3);
      N.HasFLACError = true;
      N.FLACError = Tester.ErrorMessage().isEmpty() ? QStringLiteral("<Undefined>") : Tester.ErrorMessage();
      N.FLACState = Tester.DecoderState().isEmpty() ? QStringLiteral("<Undefined>") : Tester.DecoderState();
    }
    N.FLACHasID3v2 = FileHasID3v2(AFilename);
  } else if (Kind == TAnalysable::anMPEG) {
    auto Histogram = std::make_unique<TBitrateItem>();
    Verdict = AChecker.CheckMPEG(AFilename, Histogram.get(), false);
    // The number of bars is read before the histogram is moved into the list.
    const int Bars = int(Histogram->NumberList.size());
    ABitrateList.push_back(std::move(Histogram));
    // Varying bitrates without a VBR header are worth a look even when nothing else is wrong.
    if (AChecker.IsVBRButNotDetected() && Verdict == ASettings.Verdicts.value(0))
      Verdict = ASettings.Verdicts.value(1);
    N.Bitrate = quint32(AChecker.CalculatedBitrate());
    N.StartOffset = quint64(AChecker.MPEGStart());
    // The histogram was appended just above, so the last index is the one for this file.
    N.BRCIndex = int(ABitrateList.size()) - 1;
    N.BadLastFrame = !AChecker.IsComplete();
    N.SyncErrors = quint32(AChecker.SyncErrors());
    // More than three bitrate bars are required, so a few stray bitrates do not mark the file as
    // mixed.
    N.CBRButVBR = (AChecker.IsVBRButNotDetected() || AChecker.IncorrectVBR()) && Bars > 3;
    N.NullFile = AChecker.NullFile();
    N.BadAPE = AChecker.BadAPE();
    N.FileSize = quint64(AChecker.AudioSize());
    N.IllegalStartData = AChecker.BadLeadingData();
    N.BrokenXINGHeader = AChecker.BrokenXINGHeader();
    N.VBRFile = AChecker.IsVBR();
    // Every MPEG field is read from the checker that ran on this file, before the next file's
    // check replaces its state.
    N.Report = AChecker.ExtractReport();
    N.IsVBRButNotDetected = AChecker.IsVBRButNotDetected();
    N.Truncated = AChecker.Truncated() || AChecker.LastFrameCut();
    N.DamagedStretches = quint32(AChecker.DamagedStretches());
    N.TrailingJunk = AChecker.TrailingJunk();
    N.VBRCountMismatch = AChecker.VBRCountMismatch();
    N.BadLyrics3 = AChecker.BadLyrics3();
    for (const TMPEGFinding &F : AChecker.Findings())
      N.Findings.append(F.Text);
  }
  N.Verdict = Verdict;
  N.Quality = ASettings.RatingOf(Verdict);
  return Result;
}

void TMP3AnalyzeThread::run() {
  try {
    for (int I = 0; I < FFileList.size() && !FStop; ++I) {
      {
        QMutexLocker Lock(&FLock);
        FActiveFilename = FFileList[I];
      }
      FIterator = I;
      if (ThreadMethod)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ThreadMethod(); },
                                  Qt::BlockingQueuedConnection);
      FResultList->push_back(AnalyseFile(*FChecker, FFileList[I], FSettings, *FBitrateList));
      FIterator = I + 1;
    }
  } catch (const std::exception &E) {
    // A file that cannot be read ends the run; the files before it keep their results.
    if (TSWGlobal *G = TSWGlobal::Instance())
      G->AddToLog(QStringLiteral("MPEG analysis stopped: ") + QString::fromLocal8Bit(E.what()));
  }
}

// ---------------------------------------------------------------------------------------------
TMP3AnalyzeWaitThread::TMP3AnalyzeWaitThread(const QStringList &AFileList, TBitrateList *ABitrateList,
                                             TAnalyzeResultList *AResultList, const TAnalyserSettings &ASettings,
                                             QObject *AParent)
    : QThread(AParent),
      FWorker(std::make_unique<TMP3AnalyzeThread>(AFileList, ABitrateList, AResultList, ASettings)),
      FIteratorMax(int(AFileList.size())) {
  // ThreadMethod is read at call time, so it can be set after construction.
  FWorker->ThreadMethod = [this] {
    if (ThreadMethod)
      ThreadMethod();
  };
}

TMP3AnalyzeWaitThread::~TMP3AnalyzeWaitThread() {
  TerminateThread();
  wait();
}

// This only asks the worker to stop; the destructor's wait is what waits for it to end.
void TMP3AnalyzeWaitThread::TerminateThread() { FWorker->RequestStop(); }

// This thread blocks until the worker ends, so its finished state follows the worker's.
void TMP3AnalyzeWaitThread::run() {
  FWorker->start();
  FWorker->wait();
}
