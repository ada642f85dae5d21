#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

class TWMASettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TWMASettingsForm(QWidget *AParent = nullptr);
  static bool WMASettings(TWMAEncodeParams &ASettings, QWidget *AParent = nullptr);
  void Load(const TWMAEncodeParams &ASettings);
  void Store(TWMAEncodeParams &ASettings) const;
  // Asks the WMA encoder which rates it offers for the chosen frequency and channels.
  void RefillRateLists();

  QRadioButton *CBRRadioButton, *VBRRadioButton;
  QLabel *CBRLabel, *VBRLabel;
  QComboBox *CBRComboBox, *VBRComboBox, *FrequencyComboBox, *ChannelsComboBox;

protected:
  void UpdateEnabled() override;

private:
  bool FLoading = false;
};
