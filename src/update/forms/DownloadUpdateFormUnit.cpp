/*
 * Shows a progress window while a worker thread downloads and checks the update package, then
 * passes the package to the installer. DoDownloadUpdate creates a private temporary folder, starts
 * the thread and runs the window modally until the thread's finished signal calls Finish. It reads
 * the thread's result only after waiting for the thread to end. Failures are logged, explained
 * through the Misc strings and remove the folder; a handed-over package keeps its folder and the
 * main window is closed.
 */
#include "DownloadUpdateFormUnit.h"

#include "DownloadUpdateUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "UpdateInstallerUnit.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

void ShowError(QWidget *AParent, const QString &AText) {
  QMessageBox Box(QMessageBox::Critical, QStringLiteral("Splicewell"), AText, QMessageBox::Ok, AParent);
  Box.setObjectName(QStringLiteral("SWMessageBox"));
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

// Without the global object the caller gets an empty text.
QString Misc(int AIndex) {
  const TSWGlobal *Global = TSWGlobal::Instance();
  return Global ? Global->TM().MiscString(AIndex) : QString();
}

} // namespace

TDownloadUpdateForm::TDownloadUpdateForm(QWidget *AParent)
    : TUIBaseForm(QStringLiteral("DownloadUpdateForm"), AParent) {
  setWindowTitle(QStringLiteral("Downloading, please wait"));
  SetCenterOnParent(true);
  // Only the end of the download closes this window.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(16, 14, 16, 14);
  ProgressBar = new QProgressBar(ClientArea());
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setFormat(QStringLiteral("%p%"));
  ProgressBar->setTextVisible(true);
  ProgressBar->setRange(0, 0);
  ProgressBar->setMinimumWidth(320);
  Layout->addWidget(ProgressBar);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  FinishCreate();
}

void TDownloadUpdateForm::SetProgress(const TDownloadUpdateEvent &AEvent) {
  // The bar counts in int; large packages are shown in kilobytes.
  const int Shift = AEvent.Max > std::numeric_limits<int>::max() / 2 ? 10 : 0;
  const int Max = int(AEvent.Max >> Shift);
  ProgressBar->setMaximum(Max); // 0 while the size is unknown: a busy bar
  if (Max > 0)
    ProgressBar->setValue(int(std::min(AEvent.Current, AEvent.Max) >> Shift));
}

void TDownloadUpdateForm::Finish() {
  // Set before closing, so reject stops ignoring close requests from now on.
  FFinished = true;
  done(QDialog::Accepted);
}

void TDownloadUpdateForm::reject() {
  // Escape and other attempts to close the window do nothing while the download runs.
  if (FFinished)
    QDialog::reject();
}

QString TDownloadUpdateForm::FailureText(const TDownloadUpdateResult &AResult) {
  using S = TDownloadUpdateStatus;
  switch (AResult.Status) {
  case S::dusOK: return {};
  case S::dusNotSecure: return SWFormat(Misc(808), {AResult.Detail});
  case S::dusFailed: return SWFormat(Misc(802), {AResult.Detail});
  case S::dusIncomplete: return SWFormat(Misc(803), {AResult.Received, AResult.Expected});
  case S::dusTooLarge: return SWFormat(Misc(804), {AResult.Detail});
  case S::dusNoSignature: return Misc(805);
  case S::dusBadSignature: return Misc(806);
  case S::dusNoKey: return Misc(807);
  case S::dusNotSaved: return SWFormat(Misc(809), {AResult.Detail});
  }
  // Reached only for a status outside the listed values; it yields no text, like dusOK.
  return {};
}

bool TDownloadUpdateForm::DoDownloadUpdate(QWidget *AMainWindow) {
  TSWGlobal *Global = TSWGlobal::Instance();
  if (!Global)
    return false;
  // A folder of our own: a fixed name in a shared temporary folder could be planted by another user.
  QTemporaryDir Folder(QDir(Global->GetTempPath()).filePath(QStringLiteral("splicewell-update-XXXXXX")));
  if (!Folder.isValid()) {
    ShowError(AMainWindow, SWFormat(Misc(809), {Folder.errorString()}));
    return false;
  }
  const QString Filename = Folder.filePath(QStringLiteral("newspw.deb"));

  QApplication::setOverrideCursor(Qt::WaitCursor);
  TDownloadUpdateForm Progress(AMainWindow);
  const auto Wait = TDownloadUpdateWaitThread::CreateThread(
      Filename, [&Progress](const TDownloadUpdateEvent &AEvent) { Progress.SetProgress(AEvent); },
      TDownloadUpdateSource::FromSettings(*Global));
  // Connected before start, so a thread that ends at once still closes the window; the signal
  // comes from the worker thread and Finish runs in the window's thread.
  connect(Wait.get(), &QThread::finished, &Progress, &TDownloadUpdateForm::Finish);
  Wait->start();
  Progress.exec();
  // The window closes as soon as the signal arrives; waiting makes sure the thread has fully ended
  // before its result is read.
  Wait->wait();
  QApplication::restoreOverrideCursor();

  const TDownloadUpdateResult &Result = Wait->DownloadThread().Result();
  if (!Result.Ok()) {
    Global->AddToLog(QStringLiteral("Update download failed (") + QString::number(int(Result.Status)) +
                     QStringLiteral("): ") + Result.Detail);
    ShowError(AMainWindow, FailureText(Result));
    return false; // the folder goes with Folder
  }
  const auto Command = TUpdateInstaller::HandOver(Filename);
  if (!Command) {
    // The package stays on disk so the user can install it from the path shown in the message.
    Folder.setAutoRemove(false);
    ShowError(AMainWindow, SWFormat(Misc(810), {Filename}));
    return false;
  }
  // The installer reads the package after we have gone.
  Folder.setAutoRemove(false);
  Global->AddToLog(QStringLiteral("Update package ") + Filename + QStringLiteral(" handed to ") + Command->Program);
  Global->SetNeedsRestart(true);
  if (AMainWindow)
    AMainWindow->close();
  return true;
}
