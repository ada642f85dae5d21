/*
 * Declares the MPC settings dialog, which has no normalization group.
 */
#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

class TMPCSettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TMPCSettingsForm(QWidget *AParent = nullptr);
  static bool MPCSettings(TMPCEncodeParams &ASettings, QWidget *AParent = nullptr);
  void Load(const TMPCEncodeParams &ASettings);
  void Store(TMPCEncodeParams &ASettings) const;

  QComboBox *QualityComboBox;
  QLineEdit *CustomParamsEdit;
};
