#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

// One dialog for the three AAC outputs; the caption and header name the one being edited.
class TAACSettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TAACSettingsForm(TEncoderMode AType, QWidget *AParent = nullptr);
  static bool AACSettings(TAACEncodeParams &ASettings, TEncoderMode AType, QWidget *AParent = nullptr);
  void Load(const TAACEncodeParams &ASettings);
  void Store(TAACEncodeParams &ASettings) const;

  QComboBox *VBRComboBox;
  QLineEdit *CustomParamsEdit;
};
