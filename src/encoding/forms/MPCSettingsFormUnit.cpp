/*
 * An MPC dialog with a five-step quality combo and a custom-parameters line, loaded and stored
 * through MPCSettings only on OK.
 */
#include "MPCSettingsFormUnit.h"

#include <QComboBox>
#include <QLineEdit>

TMPCSettingsForm::TMPCSettingsForm(QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("MPCSettingsForm"), QStringLiteral("MPC Encoding Options"), AParent) {
  AddLabel("QualityLabel", "Quality:", 0);
  QualityComboBox = AddCombo("QualityComboBox",
                             {QStringLiteral("Low/Medium (~90 kbps)"), QStringLiteral("Medium (~130 kbps)"),
                              QStringLiteral("High (~180 kbps)"), QStringLiteral("Excellent (~210 kbps)"),
                              QStringLiteral("Insane (~240 kbps)")},
                             0);
  AddLabel("CustomParamsLabel", "Custom parameters:", 1);
  CustomParamsEdit = AddEdit("CustomParamsEdit", 1);
  Finish();
}

void TMPCSettingsForm::Load(const TMPCEncodeParams &ASettings) {
  // Quality is used as the combo index, 0 to 4.
  QualityComboBox->setCurrentIndex(ASettings.Quality);
  CustomParamsEdit->setText(ASettings.CustomString);
}

void TMPCSettingsForm::Store(TMPCEncodeParams &ASettings) const {
  ASettings.Quality = QualityComboBox->currentIndex();
  ASettings.CustomString = CustomParamsEdit->text();
}

bool TMPCSettingsForm::MPCSettings(TMPCEncodeParams &ASettings, QWidget *AParent) {
  TMPCSettingsForm Form(AParent);
  Form.Load(ASettings);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
