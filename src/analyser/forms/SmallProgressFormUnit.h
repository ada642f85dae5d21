#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// A small "Working..." box over the main window: a status line, a bar with the percentage,
// "Cancel" beside it and an optional file name line.
class TSmallProgressForm : public QDialog {
  Q_OBJECT
public:
  explicit TSmallProgressForm(QWidget *AParent = nullptr);
  ~TSmallProgressForm() override;

  // Shows the file name line; AHideCancel hides the button and widens the bar.
  void ActivateFilename(bool AHideCancel);
  // AMax -1 hides the bar and the button; a non-empty ACaption becomes the window title.
  void SetParams(int ACurrent, int AMax, const QString &ACaption, const QString &AText);
  void SetFilename(const QString &AFilename);

  QLabel *StatusLabel() const { return FStatusLabel; }
  QProgressBar *ProgressBar() const { return FProgressBar; }
  QPushButton *CancelButton() const { return FCancelButton; }
  QLabel *FileNameLabel() const { return FFileNameLabel; }

Q_SIGNALS:
  void CancelClicked();

protected:
  void showEvent(QShowEvent *AEvent) override;
  void hideEvent(QHideEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void reject() override; // Escape cancels like the button; the window closes when the work ends

private:
  void ElideFilename();
  QLabel *FStatusLabel = nullptr;
  QProgressBar *FProgressBar = nullptr;
  QPushButton *FCancelButton = nullptr;
  QLabel *FFileNameLabel = nullptr;
  QString FFilename;
  bool FCursorSet = false;
};
