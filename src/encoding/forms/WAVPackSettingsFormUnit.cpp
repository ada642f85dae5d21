/*
 * A WavPack dialog with a fast or high-quality combo, a custom-parameters line and a normalization
 * group with a track or album choice. WavPackSettings loads the values, runs the dialog modally
 * and stores them only on OK.
 */
#include "WAVPackSettingsFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

TWAVPackSettingsForm::TWAVPackSettingsForm(QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("WAVPackSettingsForm"), QStringLiteral("WavPack Encoding Options"),
                               AParent) {
  AddLabel("QualityLabel", "Quality:", 0);
  QualityComboBox = AddCombo("QualityComboBox", {QStringLiteral("Fast mode"), QStringLiteral("High quality")}, 0);
  AddLabel("CustomParamsLabel", "Custom parameters:", 1);
  CustomParamsEdit = AddEdit("CustomParamsEdit", 1);
  AddNormalization(true);
  Finish();
}

void TWAVPackSettingsForm::UpdateEnabled() {
  TrackNormRadioButton->setEnabled(UseNormCheckBox->isChecked());
  AlbumNormRadioButton->setEnabled(UseNormCheckBox->isChecked());
}

void TWAVPackSettingsForm::Load(const TWAVPackEncodeParams &ASettings, bool AShowNormalize) {
  CustomParamsEdit->setText(ASettings.CustomString);
  // Quality 0 selects fast mode and 1 selects high quality.
  QualityComboBox->setCurrentIndex(ASettings.Quality);
  UseNormCheckBox->setChecked(ASettings.UseWVPackGain);
  // The saved track or album choice is restored only when gain is on; otherwise track stays
  // checked.
  if (ASettings.UseWVPackGain) {
    TrackNormRadioButton->setChecked(ASettings.UseWVPackTrackGain);
    AlbumNormRadioButton->setChecked(ASettings.UseWVPackAlbumGain);
  }
  ShowNormalization(AShowNormalize);
  // Needed because setChecked emits no toggled signal when the checkbox already held the value.
  UpdateEnabled();
}

void TWAVPackSettingsForm::Store(TWAVPackEncodeParams &ASettings) const {
  ASettings.Quality = QualityComboBox->currentIndex();
  ASettings.UseWVPackGain = UseNormCheckBox->isChecked();
  ASettings.UseWVPackAlbumGain = AlbumNormRadioButton->isChecked();
  ASettings.UseWVPackTrackGain = TrackNormRadioButton->isChecked();
  ASettings.CustomString = CustomParamsEdit->text();
}

bool TWAVPackSettingsForm::WavPackSettings(TWAVPackEncodeParams &ASettings, bool AShowNormalize, QWidget *AParent) {
  TWAVPackSettingsForm Form(AParent);
  Form.Load(ASettings, AShowNormalize);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
