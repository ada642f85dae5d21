/*
 * Builds and fills the "Join results" dialog. The constructor creates every label, the problems
 * list, the file row and the buttons once, with the optional ones hidden. Prepare sets their texts
 * and visibility from one TJoinReport. ShowSummary creates a form on the stack, prepares it and
 * runs it modally. The "Open Output Folder..." button uses the folder that Prepare stores, so
 * Prepare has to run before the dialog is shown.
 */
#include "SWSummaryFormUnit.h"

#include "JoinFinisherUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "SWSafeFileUnit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSWSummaryForm::TSWSummaryForm(QWidget *AParent) : TUIBaseForm(QStringLiteral("SWSummaryForm"), AParent) {
  setWindowTitle(QStringLiteral("Join results"));
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(16, 14, 16, 14);
  Layout->setSpacing(10);

  ResultLabel = new QLabel(ClientArea());
  ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
  QFont Big(QStringLiteral("Arial"), 14);
  Big.setBold(true);
  ResultLabel->setFont(Big);
  // Silver reads too pale on white; a darker grey keeps the heading's weight.
  ResultLabel->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
  Layout->addWidget(ResultLabel);
  // This fixed text is shown only when the report's LateCancel is set.
  NoteLabel = new QLabel(QStringLiteral("The join had finished before it could be cancelled."), ClientArea());
  NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
  NoteLabel->setWordWrap(true);
  NoteLabel->hide();
  Layout->addWidget(NoteLabel);
  ProblemsList = new QPlainTextEdit(ClientArea());
  ProblemsList->setObjectName(QStringLiteral("ProblemsList"));
  ProblemsList->setReadOnly(true);
  ProblemsList->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Capped at 130 pixels so that a long problem list scrolls inside the box instead of enlarging
  // the fixed-size dialog.
  ProblemsList->setMaximumHeight(130);
  ProblemsList->setStyleSheet(QStringLiteral("QPlainTextEdit { color: rgb(160, 0, 0); }"));
  ProblemsList->hide();
  Layout->addWidget(ProblemsList);

  auto *FileRow = new QHBoxLayout;
  auto *FileLabel = new QLabel(QStringLiteral("Resulting file:"), ClientArea());
  FileLabel->setObjectName(QStringLiteral("ResultingFileLabel"));
  ResultingFileEdit = new QLineEdit(ClientArea());
  ResultingFileEdit->setObjectName(QStringLiteral("ResultingFileEdit"));
  ResultingFileEdit->setReadOnly(true);
  ResultingFileEdit->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(239, 239, 239); }"));
  ResultingFileEdit->setMinimumWidth(360);
  FileLabel->setBuddy(ResultingFileEdit);
  FileRow->addWidget(FileLabel);
  FileRow->addWidget(ResultingFileEdit, 1);
  Layout->addLayout(FileRow);

  TagsLabel = new QLabel(ClientArea());
  TagsLabel->setObjectName(QStringLiteral("TagsLabel"));
  TagsLabel->setWordWrap(true);
  TagsLabel->setStyleSheet(QStringLiteral("color: red;"));
  TagsLabel->hide();
  Layout->addWidget(TagsLabel);
  AnalysisLabel = new QLabel(ClientArea());
  AnalysisLabel->setObjectName(QStringLiteral("AnalysisLabel"));
  AnalysisLabel->setWordWrap(true);
  Layout->addWidget(AnalysisLabel);
  CueLabel = new QLabel(QStringLiteral("Cue file created"), ClientArea());
  CueLabel->setObjectName(QStringLiteral("CueLabel"));
  Layout->addWidget(CueLabel);
  CueProblemLabel = new QLabel(ClientArea());
  CueProblemLabel->setObjectName(QStringLiteral("CueProblemLabel"));
  CueProblemLabel->setWordWrap(true);
  CueProblemLabel->hide();
  Layout->addWidget(CueProblemLabel);
  Layout->addStretch(1);

  auto *Buttons = new QHBoxLayout;
  OpenFolderButton = new QPushButton(QStringLiteral("Open Output Folder..."), ClientArea());
  OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
  CloseButton = new QPushButton(QStringLiteral("Close"), ClientArea());
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setDefault(true);
  Buttons->addWidget(OpenFolderButton);
  Buttons->addStretch(1);
  Buttons->addWidget(CloseButton);
  Layout->addLayout(Buttons);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(OpenFolderButton, &QPushButton::clicked, this, [this] {
    TSWGlobal *Global = TSWGlobal::Instance();
    // ExploreFolder returning true means the folder was opened and nothing more is done. With no
    // TSWGlobal instance the click does nothing at all. FResultFolder stays empty until Prepare
    // runs.
    if (!Global || Global->ExploreFolder(FResultFolder))
      return;
    // No file manager took the folder: say so rather than do nothing.
    QMessageBox Box(QMessageBox::Warning, QStringLiteral("Splicewell"),
                    SWFormat(Global->TM().MiscString(125), {FResultFolder}), QMessageBox::Ok, this);
    Box.setObjectName(QStringLiteral("SWMessageBox"));
    Box.exec();
  });
  // With SetFixedSize the dialog always takes the layout's size hint, so the labels that Prepare
  // hides or shows also shrink or grow the window. activate computes that size now, before
  // FinishCreate.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  FinishCreate();
}

void TSWSummaryForm::Prepare(const TJoinReport &AReport) {
  const QString Shown = TSWFileNames::Shown(AReport.Target);
  ResultingFileEdit->setText(Shown);
  // Puts the cursor at 0 so that the start of a long path, and not its end, is what shows.
  ResultingFileEdit->setCursorPosition(0);
  // Takes the folder of the shown name and adds a trailing slash, e.g. "/music/out/joined.mp3"
  // gives "/music/out/".
  FResultFolder = QFileInfo(Shown).absolutePath() + QLatin1Char('/');
  ResultLabel->setText(AReport.JoinedText());
  NoteLabel->setVisible(AReport.LateCancel);
  const QStringList Problems = AReport.ProblemLines();
  ProblemsList->setVisible(!Problems.isEmpty());
  ProblemsList->setPlainText(Problems.join(QLatin1Char('\n')));
  // Either text is empty when there is nothing to report about it. removeAll drops the empty ones,
  // so a single message leaves no blank line and two empties hide the label.
  QStringList NotWritten{AReport.TagText(), AReport.ChapterText()};
  NotWritten.removeAll(QString());
  TagsLabel->setVisible(!NotWritten.isEmpty());
  TagsLabel->setText(NotWritten.join(QLatin1Char('\n')));
  // The layout keeps every label; the ones not shown leave no gap.
  const bool Analysed = AReport.Analysis != TJoinAnalysis::jaNotRequested;
  AnalysisLabel->setVisible(Analysed);
  AnalysisLabel->setText(AReport.AnalysisText);
  // Only jaErrors and jaFailed turn the text red. Any other state sets an empty style sheet, which
  // also clears red left over from an earlier Prepare on the same form.
  const bool Bad = AReport.Analysis == TJoinAnalysis::jaErrors || AReport.Analysis == TJoinAnalysis::jaFailed;
  AnalysisLabel->setStyleSheet(Bad ? QStringLiteral("color: red;") : QString());
  CueLabel->setVisible(AReport.CueWritten);
  // There are three cases. With no cue asked for, the text is empty and the label is hidden. If
  // one was asked for but not written, it is the fixed prefix plus CueError. If it was written, it
  // is CueWarning, which may itself be empty and so hidden.
  const QString CueProblem = !AReport.CueRequested ? QString()
                             : !AReport.CueWritten ? QStringLiteral("The CUE sheet could not be written: ") + AReport.CueError
                                                   : AReport.CueWarning;
  CueProblemLabel->setVisible(!CueProblem.isEmpty());
  CueProblemLabel->setText(CueProblem);
  // Red only for the not-written case; a warning about a written cue keeps the default colour.
  CueProblemLabel->setStyleSheet(AReport.CueWritten ? QString() : QStringLiteral("color: red;"));
}

void TSWSummaryForm::ShowSummary(const TJoinReport &AReport, QWidget *AParent) {
  // The form lives on the stack: exec blocks until the dialog closes and the form is destroyed on
  // return.
  TSWSummaryForm Form(AParent);
  Form.Prepare(AReport);
  Form.exec();
}
