/*
 * Declares the Ogg Vorbis settings dialog and its controls.
 */
#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

class TOggSettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TOggSettingsForm(QWidget *AParent = nullptr);
  static bool OggSettings(TOggEncodeParams &ASettings, bool AShowNormalize, QWidget *AParent = nullptr);
  void Load(const TOggEncodeParams &ASettings, bool AShowNormalize);
  void Store(TOggEncodeParams &ASettings) const;

  QComboBox *QualityComboBox;
  QLineEdit *CustomParamsEdit;

protected:
  void UpdateEnabled() override;
};
