// The join command of the main window: checks, save dialog, the pipeline behind its progress
// window, and the finishing steps.
#include "SPWMainFormUnit.h"

#include "CueCreatorUnit.h"
#include "EncodeThreadUnit.h"
#include "JoinListModelUnit.h"
#include "PMKClassHelperUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "SWSummaryFormUnit.h"
#include "ToolFileListUnit.h"
#include "TranscodeProgressFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {

TSWGlobal *Global() { return TSWGlobal::Instance(); }
QString Misc(int AIndex) { return Global() ? Global()->TM().MiscString(AIndex) : QString(); }

} // namespace

TSPWMainForm::~TSPWMainForm() {
  // A join still running is told to stop; its thread is waited for here.
  if (FEncodeThread)
    FEncodeThread->TerminateThread();
  FEncodeThread.reset();
  TUIFormHelper::StoreFormDimensions(this);
}

void TSPWMainForm::JoinActionExecute() {
  FEncodeMode = ActiveEncoderMode();
  FMinimized = false;
  if (Model->Count() < 2) {
    MessageBox(QMessageBox::Critical, Misc(35));
    return;
  }
  if (Global() && Global()->Reg().GetBoolean(QStringLiteral("WarnMixedFileModes"))) {
    bool Lossless = false, Lossy = false;
    for (const TJoinListRow &R : Model->Rows())
      (TPMKClassHelper::IsLosslessFile(R.FileName) ? Lossless : Lossy) = true;
    if (Lossless && Lossy &&
        MessageBox(QMessageBox::Question, QStringLiteral("Mixed file types. Continue?"),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  FAborted = false;
  Model->FillFileList(*FFileList, {}, true);
  FTotalFiles = FFileList->Count();
  FResultFilename.clear();

  const QString Ext = TEncodingHelpers::GetFileExtByType(FEncodeMode);
  const QString Filter =
      QStringLiteral("%1 %2 (*%3)").arg(TEncodingHelpers::DisplayName(FEncodeMode), Misc(14), Ext);
  FResultFilename = FHooks.GetSaveFileName ? FHooks.GetSaveFileName(this, QStringLiteral("joined") + Ext, Filter, Ext)
                                           : QString();
  if (FResultFilename.trimmed().isEmpty()) {
    MessageBox(QMessageBox::Critical, Misc(34));
    return;
  }
  const int Silence = Global() ? Global()->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0) : 0;
  const QString Encoders = Global() ? Global()->GetEncoderPaths() : QString();
  RunJoin(TEncodingHelpers::FillJoinParams(FSettings, FEncodeMode, FResultFilename, std::max(0, Silence), Encoders,
                                           FFileList.get()));
}

void TSPWMainForm::RunJoin(const TEncodeParams &AParams) {
  FLastJoin = {};
  FLastJoin.ResultFilename = FResultFilename;
  FCompletedFiles.clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPointer<TTranscodeProgressForm> Progress = new TTranscodeProgressForm(this);
  FProgressForm = Progress;
  Progress->ProgressBar1->setMaximum(FTotalFiles);
  TTranscodeProgressForm::AttachAction(Progress->CancelButton, StopThreadAction);
  TTranscodeProgressForm::AttachAction(Progress->MinimizeButton, MinimizeAction);
  connect(Progress, &TTranscodeProgressForm::CancelRequested, this, &TSPWMainForm::StopThreadActionExecute);

  FEncodeThread = std::make_unique<TEncodeWaitThread>(AParams);
  FEncodeThread->SetThreadMethod([this] { JoinProgress(); });
  FEncodeThread->SetOnDone([this] { JoinDone(); });
  FEncodeThread->start();

  Progress->setWindowTitle(SWFormat(Misc(3), {FTotalFiles, TEncodingHelpers::DisplayName(FEncodeMode)}));
  Progress->exec();
  FProgressForm = nullptr;
  if (Progress)
    Progress->deleteLater();
  QApplication::restoreOverrideCursor();
  if (FAborted) {
    FLastJoin.Aborted = true;
    return;
  }
  FinishJoin();
}

void TSPWMainForm::JoinProgress() {
  TTranscodeProgressForm *P = FProgressForm;
  if (!P || FAborted || !FEncodeThread)
    return;
  const TEncodeWaitThread &W = *FEncodeThread;
  const int Current = W.CurrentFile();
  const QString Name = Current >= 0 && Current < FFileList->Count() ? FFileList->Filename(Current) : QString();
  switch (W.EncoderOperation()) {
  case TEncoderOperation::eoTranscoding:
    P->Label3->setText(Misc(49));
    P->ProgressBar1->setValue(Current);
    P->Label2->setText(SWFormat(Misc(4), {Current + 1, FTotalFiles}));
    P->ProgressBar2->setValue(W.Percent());
    P->Label5->SetPath(Name);
    P->Label4->setText(SWFormat(Misc(5), {W.CurrentPosition(), W.Length()}));
    break;
  case TEncoderOperation::eoNormalizing:
    P->ProgressBar1->setValue(P->ProgressBar1->maximum());
    if (W.IsTrackGain()) {
      P->Label3->setText(Misc(50));
      P->Label4->setText(SWFormat(Misc(6), {Current + 1, FTotalFiles}));
      P->ProgressBar2->setValue(W.Percent());
      P->Label5->SetPath(Name);
      P->Label2->clear();
      P->ProgressBar1->hide();
      P->Label1->hide();
      P->Label2->hide();
    } else {
      P->Label3->setText(Misc(48));
      for (QWidget *W2 : {static_cast<QWidget *>(P->ProgressBar1), static_cast<QWidget *>(P->ProgressBar2),
                          static_cast<QWidget *>(P->Label1), static_cast<QWidget *>(P->Label2),
                          static_cast<QWidget *>(P->Label4), static_cast<QWidget *>(P->Label5)})
        W2->hide();
    }
    break;
  case TEncoderOperation::eoTranscodingTags:
    P->ProgressBar1->setValue(Current);
    P->Label4->setText(Misc(7));
    break;
  case TEncoderOperation::eoApplyTags:
    P->ProgressBar1->setValue(Current);
    P->Label4->setText(Misc(8));
    break;
  default: break;
  }
}

void TSPWMainForm::JoinDone() {
  if (!FEncodeThread)
    return;
  if (FAborted) {
    const QString Folder = FEncodeThread->LocalFolder();
    if (!Folder.isEmpty() && QDir(Folder).exists()) {
      QDir Dir(Folder);
      for (const QString &F : Dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        Dir.remove(F);
      QDir().rmdir(Folder);
    }
  } else {
    FCompletedFiles = FEncodeThread->CompletedFiles();
    FLastJoin.Errors = FEncodeThread->ErrorList();
    FLastJoin.Finished = FEncodeThread->ResultWritten();
    if (FProgressForm)
      FProgressForm->close();
    if (!FLastJoin.Errors.isEmpty())
      MessageBox(QMessageBox::Critical, FLastJoin.Errors.join(QLatin1Char('\n')));
  }
  DeleteLeftoverTempFiles();
  // The thread object goes once its finished signal has been handled.
  FEncodeThread.release()->deleteLater();
}

void TSPWMainForm::StopThreadActionExecute() {
  if (!FEncodeThread || FAborted)
    return;
  FEncodeThread->PauseThread();
  QMessageBox Box(QMessageBox::Question, QStringLiteral("Splicewell"), Misc(1), QMessageBox::Yes | QMessageBox::No,
                  FProgressForm ? static_cast<QWidget *>(FProgressForm) : this);
  Box.setObjectName(QStringLiteral("SWMessageBox"));
  const int Answer = Box.exec();
  if (!FEncodeThread) // the join ended meanwhile
    return;
  FEncodeThread->UnpauseThread();
  if (Answer != QMessageBox::Yes)
    return;
  FEncodeThread->TerminateThread();
  FAborted = true;
  if (FProgressForm)
    FProgressForm->close();
}

void TSPWMainForm::MinimizeActionExecute() {
  FMinimized = true;
  showMinimized();
}

bool TSPWMainForm::WriteCueSheet() {
  std::vector<std::unique_ptr<TCueItem>> Items;
  // One track per joined source: a path listed in several rows was joined once.
  for (const TJoinListRow &R : Model->DistinctRows()) {
    auto Item = std::make_unique<TCueItem>();
    Item->Title = R.Title;
    Item->Performer = R.Artist;
    Item->Length = R.LengthSeconds;
    Items.push_back(std::move(Item));
  }
  const TSPWTagInformation Tags = TagInformation();
  const int Silence =
      std::max(0, Global() ? Global()->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0) : 0);
  return TCueCreator::CreateCueFile(TPMKClassHelper::ChangeFileExt(FResultFilename, QStringLiteral(".cue")),
                                    Tags.Artist, QString(), Items, Silence, Tags.Year,
                                    QFileInfo(FResultFilename).fileName(), Tags.Genre, Tags.Title);
}

void TSPWMainForm::FinishJoin() {
  // Nothing was written (every source failed): the error box has said so; there is nothing to
  // tag, describe or analyse.
  if (!FLastJoin.Finished || !QFileInfo::exists(FResultFilename)) {
    if (FMinimized)
      showNormal();
    return;
  }
  if (FHooks.TagResult)
    FHooks.TagResult(FResultFilename, TagInformation());
  bool CueWritten = false;
  if (GenerateCueCheckBox->isChecked())
    CueWritten = WriteCueSheet();
  FAnalyseResultList.clear();
  // The box counts only where it is offered (MP3 and FLAC output): a result the analyser does
  // not take must not be reported as damaged.
  const bool PostAnalyse = PostAnalyseCheckBox->isChecked() &&
                           (FEncodeMode == TEncoderMode::emToMP3 || FEncodeMode == TEncoderMode::emToFLAC);
  if (PostAnalyse && FHooks.SilentAnalysis)
    FAnalyseResultList = FHooks.SilentAnalysis(FResultFilename);
  // An analysis that gave no entry (the file could not be read) is not OK.
  const bool AnalysisOK = !FAnalyseResultList.isEmpty() && FAnalyseResultList.first() == 0;
  if (FMinimized) {
    showNormal();
    raise();
    activateWindow();
  }
  FLastJoin.PostAnalysed = PostAnalyse;
  FLastJoin.AnalysisOK = AnalysisOK;
  FLastJoin.CueFile = CueWritten;
  TSWSummaryForm::ShowSummary(FResultFilename, Model->Count(), PostAnalyse, AnalysisOK, CueWritten, this);
}
