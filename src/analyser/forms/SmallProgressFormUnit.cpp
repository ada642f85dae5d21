/*
 * A progress box that its owner drives from outside. SetParams moves the bar and the status text,
 * and SetFilename with ActivateFilename adds an elided file line. Cancel and Escape only emit
 * CancelClicked, so the owner has to stop the work and close the box. While the box is visible it
 * holds the application's wait cursor: showEvent takes it, and hideEvent or the destructor gives
 * it back, with FCursorSet matching each set to one restore.
 */
#include "SmallProgressFormUnit.h"

#include "SWGlobalUnit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <exception>

// CustomizeWindowHint with only the title hint leaves the title bar without its close button, so
// the box is left through Cancel, Escape or its owner.
TSmallProgressForm::TSmallProgressForm(QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("SmallProgressForm"));
  // The box deletes itself once it is closed, so an owner must not keep using its pointer after
  // close().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Working..."));
  auto *Layout = new QGridLayout(this);
  FStatusLabel = new QLabel(QStringLiteral("Working..."), this);
  FStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  FProgressBar = new QProgressBar(this);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  FProgressBar->setFormat(QStringLiteral("%p%"));
  FProgressBar->setMinimumWidth(320);
  FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  FCancelButton->setObjectName(QStringLiteral("CancelButton"));
  FFileNameLabel = new QLabel(this);
  FFileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
  FFileNameLabel->hide();
  Layout->addWidget(FStatusLabel, 0, 0, 1, 2);
  Layout->addWidget(FProgressBar, 1, 0);
  Layout->addWidget(FCancelButton, 1, 1);
  Layout->addWidget(FFileNameLabel, 2, 0, 1, 2);
  connect(FCancelButton, &QPushButton::clicked, this, &TSmallProgressForm::CancelClicked);
  if (TSWGlobal *G = TSWGlobal::Instance())
    G->TM().Translate(this);
  // Over the centre of the window that opened it.
  if (AParent)
    move(AParent->window()->geometry().center() - rect().center());
}

TSmallProgressForm::~TSmallProgressForm() {
  // Covers destruction while the wait cursor is still held.
  if (FCursorSet)
    QApplication::restoreOverrideCursor();
}

void TSmallProgressForm::showEvent(QShowEvent *AEvent) {
  // Qt keeps override cursors on a stack. The flag stops a second show from pushing a wait cursor
  // that a single hide would leave behind.
  if (!FCursorSet) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FCursorSet = true;
  }
  QDialog::showEvent(AEvent);
}

void TSmallProgressForm::hideEvent(QHideEvent *AEvent) {
  if (FCursorSet) {
    QApplication::restoreOverrideCursor();
    FCursorSet = false;
  }
  QDialog::hideEvent(AEvent);
}

void TSmallProgressForm::resizeEvent(QResizeEvent *AEvent) {
  QDialog::resizeEvent(AEvent);
  ElideFilename();
}

void TSmallProgressForm::reject() {
  // Escape emits CancelClicked only while the button is shown, and QDialog::reject is never
  // called, so the box stays open until its owner closes it. After ActivateFilename(true), or
  // SetParams with AMax -1, Escape does nothing.
  if (FCancelButton->isVisible())
    Q_EMIT CancelClicked();
}

void TSmallProgressForm::ActivateFilename(bool AHideCancel) {
  FFileNameLabel->show();
  if (AHideCancel) {
    FCancelButton->hide();
    FProgressBar->setFixedWidth(412);
  }
  // The height never drops below 72 pixels and is fixed, so the extra file line grows the box
  // instead of squeezing the other rows.
  setFixedHeight(std::max(72, sizeHint().height()));
}

void TSmallProgressForm::SetParams(int ACurrent, int AMax, const QString &ACaption, const QString &AText) {
  try {
    if (!ACaption.isEmpty())
      setWindowTitle(ACaption);
    if (AMax == -1) {
      // Nothing here shows the bar or the button again once they are hidden.
      FProgressBar->hide();
      FCancelButton->hide();
    } else {
      // With the minimum at 1 the bar reads (value - 1) / (max - 1), so AMax 10 with ACurrent 5
      // shows 44%. The range is only touched when AMax changes.
      if (AMax != FProgressBar->maximum()) {
        FProgressBar->setMinimum(1);
        FProgressBar->setMaximum(AMax);
      }
      FProgressBar->setValue(ACurrent);
    }
    FStatusLabel->setText(AText);
  } catch (const std::exception &) {
    // Progress is only a display; a failure here must not stop the work behind it.
  }
}

void TSmallProgressForm::SetFilename(const QString &AFilename) {
  FFilename = AFilename;
  FFileNameLabel->setToolTip(AFilename);
  ElideFilename();
}

void TSmallProgressForm::ElideFilename() {
  // Before the layout has sized the label its width can be 0. The 100-pixel floor still leaves
  // part of the name to show.
  const int Width = std::max(100, FFileNameLabel->width());
  FFileNameLabel->setText(FFileNameLabel->fontMetrics().elidedText(FFilename, Qt::ElideMiddle, Width));
}
