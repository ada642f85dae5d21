/*
 * Declares the WavPack options dialog: a quality list and a custom-parameters field, read from and
 * written to TWAVPackEncodeParams, plus a static call taking the settings, a normalize-visibility
 * flag and a parent.
 */
#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

class TWAVPackSettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TWAVPackSettingsForm(QWidget *AParent = nullptr);
  static bool WavPackSettings(TWAVPackEncodeParams &ASettings, bool AShowNormalize, QWidget *AParent = nullptr);
  void Load(const TWAVPackEncodeParams &ASettings, bool AShowNormalize);
  void Store(TWAVPackEncodeParams &ASettings) const;

  QComboBox *QualityComboBox;
  QLineEdit *CustomParamsEdit;

protected:
  void UpdateEnabled() override;
};
