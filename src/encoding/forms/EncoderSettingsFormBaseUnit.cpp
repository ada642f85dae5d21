/*
 * Gives every encoder settings dialog a vertical layout inside ClientArea. It holds a two-column
 * grid, with labels in column 0 and fields in a stretching column 1. Subclasses fill grid rows
 * with AddLabel, AddCombo and AddEdit, may call AddNormalization, and must then call Finish once.
 * Finish appends the normalization group, a stretch and the right-aligned OK and Cancel row, fixes
 * the dialog's size and calls FinishCreate.
 */
#include "EncoderSettingsFormBaseUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TEncoderSettingsFormBase::TEncoderSettingsFormBase(const QString &AName, const QString &ACaption, QWidget *AParent)
    : TUIBaseForm(AName, AParent) {
  setWindowTitle(ACaption);
  auto *Layout = new QVBoxLayout(ClientArea());
  Layout->setContentsMargins(16, 14, 16, 14);
  Layout->setSpacing(12);
  FGrid = new QGridLayout;
  FGrid->setHorizontalSpacing(10);
  FGrid->setVerticalSpacing(8);
  // Only the field column takes extra width, so labels stay at their natural size.
  FGrid->setColumnStretch(1, 1);
  Layout->addLayout(FGrid);
  // The buttons are created now but placed only by Finish, so every row added in between sits
  // above them.
  OKButton = new QPushButton(QStringLiteral("OK"), ClientArea());
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), ClientArea());
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  // OK and Cancel close the dialog through accept and reject, which the static helpers of the
  // subclasses test after exec.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel *TEncoderSettingsFormBase::AddLabel(const char *AName, const char *ACaption, int ARow, int AColumn) {
  auto *Label = new QLabel(QLatin1String(ACaption), ClientArea());
  Label->setObjectName(QLatin1String(AName));
  FGrid->addWidget(Label, ARow, AColumn);
  return Label;
}

QComboBox *TEncoderSettingsFormBase::AddCombo(const char *AName, const QStringList &AItems, int ARow, int AColumn) {
  auto *Combo = new QComboBox(ClientArea());
  Combo->setObjectName(QLatin1String(AName));
  Combo->addItems(AItems);
  Combo->setMinimumContentsLength(16);
  FGrid->addWidget(Combo, ARow, AColumn);
  return Combo;
}

QLineEdit *TEncoderSettingsFormBase::AddEdit(const char *AName, int ARow, int AColumn) {
  auto *Edit = new QLineEdit(ClientArea());
  Edit->setObjectName(QLatin1String(AName));
  Edit->setMinimumWidth(260);
  FGrid->addWidget(Edit, ARow, AColumn);
  return Edit;
}

// The group is not put into a layout here; Finish adds it below the grid, so this must be called
// before Finish. Without AWithRadios the track and album radio pointers stay null, so an
// UpdateEnabled that touches them needs AWithRadios true.
void TEncoderSettingsFormBase::AddNormalization(bool AWithRadios) {
  NormalizationGroupBox = new QGroupBox(QStringLiteral(" Normalization "), ClientArea());
  NormalizationGroupBox->setObjectName(QStringLiteral("NormalizationGroupBox"));
  auto *Layout = new QVBoxLayout(NormalizationGroupBox);
  UseNormCheckBox = new QCheckBox(QStringLiteral("Use normalization"), NormalizationGroupBox);
  UseNormCheckBox->setObjectName(QStringLiteral("UseNormCheckBox"));
  Layout->addWidget(UseNormCheckBox);
  if (AWithRadios) {
    auto *Radios = new QHBoxLayout;
    Radios->setContentsMargins(20, 0, 0, 0);
    TrackNormRadioButton = new QRadioButton(QStringLiteral("Track normalization"), NormalizationGroupBox);
    TrackNormRadioButton->setObjectName(QStringLiteral("TrackNormRadioButton"));
    TrackNormRadioButton->setChecked(true);
    AlbumNormRadioButton = new QRadioButton(QStringLiteral("Album normalization"), NormalizationGroupBox);
    AlbumNormRadioButton->setObjectName(QStringLiteral("AlbumNormRadioButton"));
    Radios->addWidget(TrackNormRadioButton);
    Radios->addWidget(AlbumNormRadioButton);
    Radios->addStretch(1);
    Layout->addLayout(Radios);
  }
  // Every toggle of the checkbox re-runs the virtual UpdateEnabled, which does nothing in this
  // base.
  connect(UseNormCheckBox, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
}

void TEncoderSettingsFormBase::ShowNormalization(bool AShow) {
  if (NormalizationGroupBox)
    NormalizationGroupBox->setVisible(AShow);
  // Resizes the dialog after the group is hidden or shown.
  adjustSize();
}

void TEncoderSettingsFormBase::Finish() {
  // The cast relies on the constructor having installed a QVBoxLayout on ClientArea.
  auto *Layout = static_cast<QVBoxLayout *>(ClientArea()->layout());
  if (NormalizationGroupBox)
    Layout->addWidget(NormalizationGroupBox);
  Layout->addStretch(1);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(OKButton);
  Buttons->addWidget(CancelButton);
  Layout->addLayout(Buttons);
  // With SetFixedSize the dialog keeps to its size hint and cannot be resized by the user.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  FinishCreate();
}
