/*
 * An MP3 dialog where three radios choose constant bitrate, variable bitrate or custom LAME
 * parameters. Each radio enables only its own field, and the normalization group offers a track or
 * album choice. Load maps the settings onto the controls, Store reads them back, and MP3Settings
 * stores only when OK is pressed.
 */
#include "MP3SettingsFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>

TMP3SettingsForm::TMP3SettingsForm(QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("MP3SettingsForm"), QStringLiteral("MP3 Encoding Options"), AParent) {
  // These radios sit in grid column 0 in place of labels. Because all three have ClientArea as
  // parent, Qt makes them mutually exclusive, apart from the normalization radios, which live in
  // the group box.
  auto Radio = [this](const char *AName, const char *ACaption, int ARow) {
    auto *R = new QRadioButton(QLatin1String(ACaption), ClientArea());
    R->setObjectName(QLatin1String(AName));
    Grid()->addWidget(R, ARow, 0);
    connect(R, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    return R;
  };
  CBRRadioButton = Radio("CBRRadioButton", "Constant bitrate", 0);
  CBRComboBox = AddCombo("CBRComboBox",
                         {QStringLiteral("96 kbps"), QStringLiteral("128 kbps"), QStringLiteral("160 kbps"),
                          QStringLiteral("192 kbps"), QStringLiteral("256 kbps"), QStringLiteral("320 kbps")},
                         0);
  VBRRadioButton = Radio("VBRRadioButton", "Variable bitrate", 1);
  VBRComboBox = AddCombo("VBRComboBox",
                         {QStringLiteral("96-128 kbps"), QStringLiteral("128-160 kbps"), QStringLiteral("160-192 kbps"),
                          QStringLiteral("192-256 kbps"), QStringLiteral("256-320 kbps")},
                         1);
  CustomRadioButton = Radio("CustomRadioButton", "Custom parameters", 2);
  CustomParamsEdit = AddEdit("CustomParamsEdit", 2);
  AddNormalization(true);
  // This must come after AddNormalization, because the toggled signal calls UpdateEnabled, and
  // that uses the normalization radios.
  CBRRadioButton->setChecked(true);
  Finish();
}

void TMP3SettingsForm::UpdateEnabled() {
  CBRComboBox->setEnabled(CBRRadioButton->isChecked());
  VBRComboBox->setEnabled(VBRRadioButton->isChecked());
  CustomParamsEdit->setEnabled(CustomRadioButton->isChecked());
  TrackNormRadioButton->setEnabled(UseNormCheckBox->isChecked());
  AlbumNormRadioButton->setEnabled(UseNormCheckBox->isChecked());
}

void TMP3SettingsForm::Load(const TMP3EncodeParams &ASettings, bool AShowNormalize) {
  CBRRadioButton->setChecked(ASettings.EncodeInCBR);
  // The checkbox was set just before; the explicit UpdateEnabled at the end also covers the case
  // where no toggle signal fired because nothing changed.
  VBRRadioButton->setChecked(!ASettings.EncodeInCBR);
  CBRComboBox->setCurrentIndex(ASettings.CBRPreset);
  VBRComboBox->setCurrentIndex(ASettings.VBRPreset);
  UseNormCheckBox->setChecked(ASettings.UseMP3Gain);
  // Saved custom parameters win over EncodeInCBR, since checking Custom clears the CBR or VBR
  // radio.
  if (!ASettings.CustomLameParams.isEmpty()) {
    CustomRadioButton->setChecked(true);
    CustomParamsEdit->setText(ASettings.CustomLameParams);
  }
  // With gain off, the radios keep the track default set in AddNormalization.
  if (ASettings.UseMP3Gain) {
    TrackNormRadioButton->setChecked(ASettings.UseMP3TrackGain);
    AlbumNormRadioButton->setChecked(ASettings.UseMP3AlbumGain);
  }
  ShowNormalization(AShowNormalize);
  UpdateEnabled();
}

void TMP3SettingsForm::Store(TMP3EncodeParams &ASettings) const {
  ASettings.EncodeInCBR = CBRRadioButton->isChecked();
  ASettings.CBRPreset = CBRComboBox->currentIndex();
  ASettings.VBRPreset = VBRComboBox->currentIndex();
  ASettings.UseMP3Gain = UseNormCheckBox->isChecked();
  ASettings.UseMP3AlbumGain = AlbumNormRadioButton->isChecked();
  ASettings.UseMP3TrackGain = TrackNormRadioButton->isChecked();
  // The text is stored trimmed, and only while Custom is chosen. An empty string makes the next
  // Load fall back to the CBR or VBR choice.
  ASettings.CustomLameParams = CustomRadioButton->isChecked() ? CustomParamsEdit->text().trimmed() : QString();
}

bool TMP3SettingsForm::MP3Settings(TMP3EncodeParams &ASettings, bool AShowNormalize, QWidget *AParent) {
  TMP3SettingsForm Form(AParent);
  Form.Load(ASettings, AShowNormalize);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
