/*
 * Builds the modal progress window for a running join and the label that shows its current file.
 * The constructor lays out a file row, a bar for the current step with its position text, an
 * overall bar with its counter, and the Minimize and Cancel buttons. Other code fills these public
 * widgets, and AttachAction binds a button to a QAction. A title-bar close and the Escape key do
 * not close the window; they emit CancelRequested, so the window goes only when its owner closes
 * it from code.
 */
#include "TranscodeProgressFormUnit.h"

#include "SWGlobalUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The Ignored horizontal policy lets the layout shrink the label below its text width, so a long
// path is elided instead of widening the window.
TPathLabel::TPathLabel(QWidget *AParent) : QLabel(AParent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The full path stays in FPath and in the tooltip, while the visible text is only its elided form,
// so Path() is the way to read the path back.
void TPathLabel::SetPath(const QString &APath) {
  FPath = APath;
  setToolTip(APath);
  Elide();
}

// The 40-pixel floor matches the smallest width Elide works with.
QSize TPathLabel::minimumSizeHint() const { return {40, QLabel::minimumSizeHint().height()}; }

// The base handler runs first so that width() already holds the new size when the text is elided
// again.
void TPathLabel::resizeEvent(QResizeEvent *AEvent) {
  QLabel::resizeEvent(AEvent);
  Elide();
}

// Elides from FPath and never from the current text, so widening the label brings back the hidden
// middle. Until the label has a real width, at least 40 pixels are used.
void TPathLabel::Elide() { setText(fontMetrics().elidedText(FPath, Qt::ElideMiddle, std::max(40, width()))); }

TTranscodeProgressForm::TTranscodeProgressForm(QWidget *AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("TranscodeProgressForm"));
  setWindowTitle(QStringLiteral("Please wait. Transcoding files."));
  // With CustomizeWindowHint and only the title hint, the title bar has no close, minimize or
  // maximize buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // The window deletes itself once closed, so any pointer kept to it is no longer usable after
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::BusyCursor);
  setAutoFillBackground(true);
  QPalette Palette = palette();
  Palette.setColor(QPalette::Window, Qt::white);
  setPalette(Palette);

  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(16, 14, 16, 12);
  Layout->setSpacing(8);
  MainPanel = new QWidget(this);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  auto *Panel = new QVBoxLayout(MainPanel);
  Panel->setContentsMargins(0, 0, 0, 0);
  Panel->setSpacing(4);
  QFont Bold = font();
  Bold.setBold(true);

  auto *FileRow = new QHBoxLayout;
  Label3 = new QLabel(QStringLiteral("Current file:"), MainPanel);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setFont(Bold);
  Label5 = new TPathLabel(MainPanel);
  Label5->setObjectName(QStringLiteral("Label5"));
  FileRow->addWidget(Label3);
  FileRow->addWidget(Label5, 1);
  Panel->addLayout(FileRow);

  ProgressBar2 = new QProgressBar(MainPanel);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  ProgressBar2->setRange(0, 101);
  ProgressBar2->setTextVisible(false);
  Panel->addWidget(ProgressBar2);
  Label4 = new QLabel(MainPanel);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Panel->addWidget(Label4);
  Panel->addSpacing(6);

  Label1 = new QLabel(QStringLiteral("Overall progress"), MainPanel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(Bold);
  Panel->addWidget(Label1);
  ProgressBar1 = new QProgressBar(MainPanel);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  Panel->addWidget(ProgressBar1);
  Label2 = new QLabel(MainPanel);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Panel->addWidget(Label2);
  Layout->addWidget(MainPanel, 1);

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  MinimizeButton = new QPushButton(QStringLiteral("Minimize"), this);
  MinimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
  // Stays hidden until AttachAction gives it an action and makes it visible.
  MinimizeButton->setVisible(false);
  // With auto-default off, Enter does not press Minimize or Cancel.
  MinimizeButton->setAutoDefault(false);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setAutoDefault(false);
  Buttons->addWidget(MinimizeButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);

  // Runs after every child widget exists, so the translation pass reaches all of them; it is
  // skipped when there is no global instance.
  if (TSWGlobal *Global = TSWGlobal::Instance())
    Global->TM().Translate(this);
  resize(432, 216);
  setMinimumSize(432, 216);
}

// Text, tooltip and enabled state are copied once, so later changes to the action are not
// followed. Each call adds another connection, so attaching the same pair twice triggers the
// action twice per click.
void TTranscodeProgressForm::AttachAction(QPushButton *AButton, QAction *AAction) {
  AButton->setText(AAction->text());
  AButton->setToolTip(AAction->toolTip());
  AButton->setEnabled(AAction->isEnabled());
  AButton->setVisible(true);
  QObject::connect(AButton, &QPushButton::clicked, AAction, &QAction::trigger);
}

void TTranscodeProgressForm::closeEvent(QCloseEvent *AEvent) {
  // The window goes away only when the join ends or is cancelled; the title bar asks to cancel.
  if (isVisible() && AEvent->spontaneous()) {
    AEvent->ignore();
    Q_EMIT CancelRequested();
    return;
  }
  QDialog::closeEvent(AEvent);
}

void TTranscodeProgressForm::keyPressEvent(QKeyEvent *AEvent) {
  // QDialog would treat Escape as a reject and close the window; here it only asks for a cancel
  // and leaves the window open.
  if (AEvent->key() == Qt::Key_Escape) {
    Q_EMIT CancelRequested();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}
