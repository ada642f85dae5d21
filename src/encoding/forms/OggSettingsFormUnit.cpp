/*
 * An Ogg Vorbis dialog with an eleven-step quality combo, a custom-parameters line and a
 * normalization group with a track or album choice. OggSettings loads the values, runs the dialog
 * modally and stores them only on OK. UpdateEnabled keeps the track and album radios usable only
 * while normalization is checked.
 */
#include "OggSettingsFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

TOggSettingsForm::TOggSettingsForm(QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("OggSettingsForm"), QStringLiteral("Ogg Vorbis Encoding Options"),
                               AParent) {
  AddLabel("QualityLabel", "Quality:", 0);
  QualityComboBox = AddCombo(
      "QualityComboBox",
      {QStringLiteral("0 (~64 kbps (64-80 kbps))"), QStringLiteral("1 (~80 kbps (80-96 kbps))"),
       QStringLiteral("2 (~96 kbps (96-112 kbps))"), QStringLiteral("3 (~112 kbps (112-128 kbps))"),
       QStringLiteral("4 (~128 kbps (128-160 kbps))"), QStringLiteral("5 (~160 kbps (160-192 kbps))"),
       QStringLiteral("6 (~192 kbps (192-224 kbps))"), QStringLiteral("7 (~224 kbps (224-256 kbps))"),
       QStringLiteral("8 (~256 kbps (256-320 kbps))"), QStringLiteral("9 (~320 kbps (320-500 kbps))"),
       QStringLiteral("10 (~500 kbps (500-1000 kbps))")},
      0);
  AddLabel("CustomParamsLabel", "Custom parameters:", 1);
  CustomParamsEdit = AddEdit("CustomParamsEdit", 1);
  AddNormalization(true);
  Finish();
}

// Runs on every toggle of the normalization checkbox, and once more at the end of Load.
void TOggSettingsForm::UpdateEnabled() {
  TrackNormRadioButton->setEnabled(UseNormCheckBox->isChecked());
  AlbumNormRadioButton->setEnabled(UseNormCheckBox->isChecked());
}

void TOggSettingsForm::Load(const TOggEncodeParams &ASettings, bool AShowNormalize) {
  // OggQuality is used as the combo index, and the index 0 to 10 matches the quality number at the
  // start of each item.
  QualityComboBox->setCurrentIndex(ASettings.OggQuality);
  UseNormCheckBox->setChecked(ASettings.UseVorbisGain);
  CustomParamsEdit->setText(ASettings.CustomString);
  // With gain off, the radios keep the track default from AddNormalization.
  if (ASettings.UseVorbisGain) {
    TrackNormRadioButton->setChecked(ASettings.UseVorbisTrackGain);
    AlbumNormRadioButton->setChecked(ASettings.UseVorbisAlbumGain);
  }
  ShowNormalization(AShowNormalize);
  // Needed because setChecked emits no toggled signal when the value does not change.
  UpdateEnabled();
}

void TOggSettingsForm::Store(TOggEncodeParams &ASettings) const {
  ASettings.OggQuality = QualityComboBox->currentIndex();
  ASettings.UseVorbisGain = UseNormCheckBox->isChecked();
  // The two radios are exclusive, so at most one of these flags is true.
  ASettings.UseVorbisAlbumGain = AlbumNormRadioButton->isChecked();
  ASettings.UseVorbisTrackGain = TrackNormRadioButton->isChecked();
  ASettings.CustomString = CustomParamsEdit->text();
}

bool TOggSettingsForm::OggSettings(TOggEncodeParams &ASettings, bool AShowNormalize, QWidget *AParent) {
  TOggSettingsForm Form(AParent);
  Form.Load(ASettings, AShowNormalize);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
