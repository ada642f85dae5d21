#pragma once

#include <QDialog>
#include <QLabel>

class QProgressBar;
class QPushButton;

// A label that shows a path shortened in the middle to fit its width.
class TPathLabel : public QLabel {
  Q_OBJECT
public:
  explicit TPathLabel(QWidget *AParent = nullptr);
  void SetPath(const QString &APath);
  const QString &Path() const { return FPath; }
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void Elide();
  QString FPath;
};

// The modal window in front of a running join: the current file and step, overall progress,
// Cancel and Minimize.
class TTranscodeProgressForm : public QDialog {
  Q_OBJECT
public:
  explicit TTranscodeProgressForm(QWidget *AParent = nullptr);

  QWidget *MainPanel;
  QLabel *Label3;     // "Current file:" or the phase
  TPathLabel *Label5; // the current file
  QProgressBar *ProgressBar2; // percentage of the current step
  QLabel *Label4;     // position text
  QLabel *Label1;     // "Overall progress"
  QProgressBar *ProgressBar1; // files done
  QLabel *Label2;     // file counter
  QPushButton *CancelButton;
  QPushButton *MinimizeButton;

  // Ties a button to an action: its texts, enabled state and trigger.
  static void AttachAction(QPushButton *AButton, QAction *AAction);

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;

Q_SIGNALS:
  void CancelRequested();
};
