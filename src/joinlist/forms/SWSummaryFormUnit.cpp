#include "SWSummaryFormUnit.h"

#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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

  AnalysisLabel = new QLabel(ClientArea());
  AnalysisLabel->setObjectName(QStringLiteral("AnalysisLabel"));
  AnalysisLabel->setWordWrap(true);
  Layout->addWidget(AnalysisLabel);
  CueLabel = new QLabel(QStringLiteral("Cue file created"), ClientArea());
  CueLabel->setObjectName(QStringLiteral("CueLabel"));
  Layout->addWidget(CueLabel);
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
    if (!Global || Global->ExploreFolder(FResultFolder))
      return;
    // No file manager took the folder: say so rather than do nothing.
    QMessageBox Box(QMessageBox::Warning, QStringLiteral("Splicewell"),
                    SWFormat(Global->TM().MiscString(125), {FResultFolder}), QMessageBox::Ok, this);
    Box.setObjectName(QStringLiteral("SWMessageBox"));
    Box.exec();
  });
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  FinishCreate();
}

void TSWSummaryForm::Prepare(const QString &AResultFilename, int ACount, bool APostAnalysed, bool AAnalysisOK,
                             bool ACueFile) {
  const TCWTranslationEngine *TM = TSWGlobal::Instance() ? &TSWGlobal::Instance()->TM() : nullptr;
  ResultingFileEdit->setText(AResultFilename);
  ResultingFileEdit->setCursorPosition(0);
  FResultFolder = QFileInfo(AResultFilename).absolutePath() + QLatin1Char('/');
  ResultLabel->setText(SWFormat(TM ? TM->MiscString(36) : QStringLiteral("%d files joined"), {ACount}));
  // The layout keeps both labels; the one not shown leaves no gap.
  AnalysisLabel->setVisible(APostAnalysed);
  if (APostAnalysed) {
    AnalysisLabel->setText(TM ? TM->MiscString(AAnalysisOK ? 37 : 38) : QString());
    AnalysisLabel->setStyleSheet(AAnalysisOK ? QString() : QStringLiteral("color: red;"));
  }
  CueLabel->setVisible(ACueFile);
}

void TSWSummaryForm::ShowSummary(const QString &AResultFilename, int ACount, bool APostAnalysed, bool AAnalysisOK,
                                 bool ACueFile, QWidget *AParent) {
  TSWSummaryForm Form(AParent);
  Form.Prepare(AResultFilename, ACount, APostAnalysed, AAnalysisOK, ACueFile);
  Form.exec();
}
