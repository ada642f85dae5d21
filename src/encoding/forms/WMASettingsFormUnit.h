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
  // The channel counts the list offers, in its order: what the WMA encoder can encode.
  static QList<int> OfferedChannels();
  int ChosenChannels() const;

  QRadioButton *CBRRadioButton, *VBRRadioButton;
  QLabel *CBRLabel, *VBRLabel;
  QComboBox *CBRComboBox, *VBRComboBox, *FrequencyComboBox, *ChannelsComboBox;
  QLabel *ChannelsNoteLabel; // shown when the stored channel count could not be offered

protected:
  void UpdateEnabled() override;

private:
  bool FLoading = false;
};
