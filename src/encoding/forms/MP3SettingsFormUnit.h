/*
 * Declares the MP3 settings dialog and its controls.
 */
#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

class TMP3SettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TMP3SettingsForm(QWidget *AParent = nullptr);
  // Edits ASettings in place; true on OK.
  static bool MP3Settings(TMP3EncodeParams &ASettings, bool AShowNormalize, QWidget *AParent = nullptr);
  void Load(const TMP3EncodeParams &ASettings, bool AShowNormalize);
  void Store(TMP3EncodeParams &ASettings) const;

  QRadioButton *CBRRadioButton, *VBRRadioButton, *CustomRadioButton;
  QComboBox *CBRComboBox, *VBRComboBox;
  QLineEdit *CustomParamsEdit;

protected:
  // Enables each field only while its radio is checked, and the track and album radios only while
  // normalization is on.
  void UpdateEnabled() override;
};
