/*
 * Declares the FLAC settings dialog, which has a normalization checkbox but no track or album
 * choice.
 */
#pragma once

#include "EncoderSettingsFormBaseUnit.h"
#include "EncoderUnitTypesUnit.h"

class TFLACSettingsForm : public TEncoderSettingsFormBase {
  Q_OBJECT
public:
  explicit TFLACSettingsForm(QWidget *AParent = nullptr);
  /* Edits ASettings in place and returns true only on OK. */
  static bool FLACSettings(TFLACEncodeParams &ASettings, bool AShowNormalize, QWidget *AParent = nullptr);
  void Load(const TFLACEncodeParams &ASettings, bool AShowNormalize);
  void Store(TFLACEncodeParams &ASettings) const;

  QComboBox *QualityComboBox;
  QLineEdit *CustomEdit;
};
