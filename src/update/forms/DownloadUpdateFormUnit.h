#pragma once

#include "UIBaseFormUnit.h"

struct TDownloadUpdateEvent;
struct TDownloadUpdateResult;
class QProgressBar;

// "Downloading, please wait": the progress of the update download. It cannot be closed by the
// user; it closes when the download has ended.
class TDownloadUpdateForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TDownloadUpdateForm(QWidget *AParent = nullptr);

  void SetProgress(const TDownloadUpdateEvent &AEvent);
  // The download has ended: the window closes.
  void Finish();

  // Downloads the update into a private temporary folder, checks its size and signature and
  // hands the package to the desktop's software installer; then the main window closes without
  // asking. A download that fails any check is deleted and the user is told why. True when the
  // package was handed over.
  static bool DoDownloadUpdate(QWidget *AMainWindow);
  // What the user is told about a failed download.
  static QString FailureText(const TDownloadUpdateResult &AResult);

  QProgressBar *ProgressBar;

protected:
  void reject() override;

private:
  bool FFinished = false;
};
