/*
 * A FLAC dialog with a nine-level compression combo, a custom-parameters line and a lone
 * normalization checkbox. FLACSettings loads the values, runs the dialog modally and stores them
 * only on OK.
 */
#include "FLACSettingsFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

TFLACSettingsForm::TFLACSettingsForm(QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("FLACSettingsForm"), QStringLiteral("FLAC Encoding Options"), AParent) {
  AddLabel("QualityLabel", "Compression", 0);
  QualityComboBox = AddCombo("QualityComboBox",
                             {QStringLiteral("0 (Low)"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4 (Medium)"), QStringLiteral("5"), QStringLiteral("6"),
                              QStringLiteral("7"), QStringLiteral("8 (High)")},
                             0);
  AddLabel("CustomLabel", "Custom parameters", 1);
  CustomEdit = AddEdit("CustomEdit", 1);
  // No track or album radios are created, so those pointers stay null, and this form does not
  // override UpdateEnabled.
  AddNormalization(false);
  Finish();
}

void TFLACSettingsForm::Load(const TFLACEncodeParams &ASettings, bool AShowNormalize) {
  CustomEdit->setText(ASettings.CustomString);
  // FLACCompression is used as the combo index, 0 to 8.
  QualityComboBox->setCurrentIndex(ASettings.FLACCompression);
  UseNormCheckBox->setChecked(ASettings.UseFLACGain);
  ShowNormalization(AShowNormalize);
}

void TFLACSettingsForm::Store(TFLACEncodeParams &ASettings) const {
  ASettings.FLACCompression = QualityComboBox->currentIndex();
  ASettings.UseFLACGain = UseNormCheckBox->isChecked();
  ASettings.CustomString = CustomEdit->text();
}

bool TFLACSettingsForm::FLACSettings(TFLACEncodeParams &ASettings, bool AShowNormalize, QWidget *AParent) {
  TFLACSettingsForm Form(AParent);
  Form.Load(ASettings, AShowNormalize);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
