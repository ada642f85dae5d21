// The join command of the main window: checks, save dialog, the pipeline behind its progress
// window, and the finishing steps.
#include "SPWMainFormUnit.h"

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
#include <QEventLoop>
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
  // Copying frames needs sources of one stream format: say which one is not, before asking
  // for a name.
  if (TEncodingHelpers::IsStreamCopy(FEncodeMode)) {
    if (const QString Why = StreamCopyProblem(); !Why.isEmpty()) {
      MessageBox(QMessageBox::Critical, QStringLiteral("The sources cannot be joined without re-encoding: ") + Why);
      return;
    }
  }
  FAborted = false;
  Model->FillFileList(*FFileList, {}, true);
  FTotalFiles = FFileList->Count();
  FResultFilename.clear();

  const QString Ext = TEncodingHelpers::GetFileExtByType(FEncodeMode);
  const QString Filter = QStringLiteral("%1 %2 (*%3)").arg(TEncodingHelpers::DisplayName(FEncodeMode), Misc(14), Ext);
  FResultFilename =
      FHooks.GetSaveFileName ? FHooks.GetSaveFileName(this, QStringLiteral("joined") + Ext, Filter, Ext) : QString();
  if (FResultFilename.trimmed().isEmpty()) {
    MessageBox(QMessageBox::Critical, Misc(34));
    return;
  }
  // Refused before anything is encoded: a special file, or one of the sources, as the result.
  QStringList Sources;
  FFileList->GetFileList(Sources);
  QString TargetError;
  if (!TEncodeThread::CheckTarget(FResultFilename, Sources, &TargetError)) {
    MessageBox(QMessageBox::Critical, TargetError);
    return;
  }
  // Sources the join would leave out for their format are named first, with the offer to
  // convert them.
  if (!ConvertSourcesCheckBox->isChecked()) {
    const QStringList Other = TEncodeThread::FormatMismatches(FEncodeMode, Sources);
    if (!Other.isEmpty()) {
      const auto Answer = MessageBox(
          QMessageBox::Question,
          QStringLiteral("These sources have another sample rate or channel count than the first one and would be "
                         "left out:\n\n%1\n\nConvert sources to the output's sample rate and channels?")
              .arg(Other.join(QLatin1Char('\n'))),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      if (Answer == QMessageBox::Cancel)
        return;
      ConvertSourcesCheckBox->setChecked(Answer == QMessageBox::Yes);
    }
  }
  const int Silence = Global() ? Global()->Reg().GetInteger(QStringLiteral("InsertSilenceSeconds"), 0) : 0;
  const QString Encoders = Global() ? Global()->GetEncoderPaths() : QString();
  TEncodeParams Params = TEncodingHelpers::FillJoinParams(FSettings, FEncodeMode, FResultFilename, std::max(0, Silence),
                                                          Encoders, FFileList.get());
  Params.ConvertSources = ConvertSourcesCheckBox->isChecked();
  RunJoin(Params);
}

void TSPWMainForm::RunJoin(const TEncodeParams &AParams) {
  FLastJoin = {};
  FLastJoin.ResultFilename = FResultFilename;
  FCompletedFiles.clear();
  FJoinOutcome = {};
  FJoinEnded = false;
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
    // The pipeline stops at once (its encoder is ended); whether the result was already in
    // place decides what the user is told.
    QEventLoop Wait;
    FJoinWait = &Wait;
    if (!FJoinEnded)
      Wait.exec();
    FJoinWait = nullptr;
    if (!FJoinOutcome.ResultWritten) {
      FLastJoin.Aborted = true;
      return;
    }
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
  default:
    break;
  }
}

void TSPWMainForm::JoinDone() {
  if (!FEncodeThread)
    return;
  FJoinOutcome = FEncodeThread->Outcome();
  if (!FAborted) {
    FCompletedFiles = FEncodeThread->CompletedFiles();
    FLastJoin.Errors = FEncodeThread->ErrorList();
    if (FProgressForm)
      FProgressForm->close();
    // Without a result the finishing step says why, with these lines, in one box.
    if (!FLastJoin.Errors.isEmpty() && FJoinOutcome.ResultWritten)
      MessageBox(QMessageBox::Critical, FLastJoin.Errors.join(QLatin1Char('\n')));
  }
  FLastJoin.Finished = FJoinOutcome.ResultWritten;
  FJoinEnded = true;
  if (FJoinWait)
    FJoinWait->quit();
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

void TSPWMainForm::FinishJoin() {
  if (FMinimized) {
    showNormal();
    raise();
    activateWindow();
  }
  // No result (no encoder could start, nothing could be read, the result could not be put in
  // place): an error box names the cause; there is nothing to tag, describe or analyse.
  if (!FJoinOutcome.ResultWritten) {
    TJoinReport Report = TJoinFinisher::Finish(FJoinOutcome, {});
    FLastJoin.Report = Report;
    QString Text = Report.NoResultText();
    if (!FLastJoin.Errors.isEmpty())
      Text += QStringLiteral("\n\n") + FLastJoin.Errors.join(QLatin1Char('\n'));
    MessageBox(QMessageBox::Critical, Text);
    return;
  }
  TJoinFinishRequest Request;
  Request.Tag = true;
  Request.Tags = TagInformation();
  Request.Cue = GenerateCueCheckBox->isChecked();
  Request.Chapters = TJoinFinisher::ChaptersWanted(ChaptersSetting(), FJoinOutcome.Target);
  Request.KeepSourceChapters = KeepSourceChaptersCheckBox->isChecked();
  // Only where the box is offered: a box left checked for another format asks for nothing.
  Request.Analyse = PostAnalyseCheckBox->isChecked() && !PostAnalyseCheckBox->isHidden();
  // The CUE sheet names each source as its row shows it.
  Request.TrackInfo = [this](const QString &ASource, QString &ATitle, QString &AArtist) {
    for (const TJoinListRow &R : Model->DistinctRows())
      if (R.FileName == ASource) {
        ATitle = R.Title;
        AArtist = R.Artist;
        return;
      }
  };
  if (FHooks.SilentAnalysis)
    Request.Analysis = FHooks.SilentAnalysis;
  if (FHooks.TagResult)
    Request.Tagger = FHooks.TagResult;
  const TJoinReport Report = TJoinFinisher::Finish(FJoinOutcome, Request);
  FLastJoin.Report = Report;
  FLastJoin.PostAnalysed = Report.Analysis != TJoinAnalysis::jaNotRequested;
  FLastJoin.AnalysisOK = Report.Analysis == TJoinAnalysis::jaOK;
  FLastJoin.CueFile = Report.CueWritten;
  FAnalyseResultList.clear();
  if (Report.Analysis == TJoinAnalysis::jaOK || Report.Analysis == TJoinAnalysis::jaErrors)
    FAnalyseResultList = {Report.Analysis == TJoinAnalysis::jaOK ? 0 : 1};
  TSWSummaryForm::ShowSummary(Report, this);
}
