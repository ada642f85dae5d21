#pragma once

#include "UIBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the encoder settings dialogs share: a grid of controls over the OK and Cancel buttons,
// and the normalization group of the formats that have a gain tool.
class TEncoderSettingsFormBase : public TUIBaseForm {
  Q_OBJECT
public:
  TEncoderSettingsFormBase(const QString &AName, const QString &ACaption, QWidget *AParent);

  QPushButton *OKButton;
  QPushButton *CancelButton;
  // Present in the dialogs with a gain tool.
  QGroupBox *NormalizationGroupBox = nullptr;
  QCheckBox *UseNormCheckBox = nullptr;
  QRadioButton *TrackNormRadioButton = nullptr;
  QRadioButton *AlbumNormRadioButton = nullptr;

protected:
  QGridLayout *Grid() const { return FGrid; }
  QLabel *AddLabel(const char *AName, const char *ACaption, int ARow, int AColumn = 0);
  QComboBox *AddCombo(const char *AName, const QStringList &AItems, int ARow, int AColumn = 1);
  QLineEdit *AddEdit(const char *AName, int ARow, int AColumn = 1);
  // The normalization group below the grid; AWithRadios adds the track and album choice.
  void AddNormalization(bool AWithRadios);
  // Hides the group when the caller does not offer normalization; the values stay.
  void ShowNormalization(bool AShow);
  void Finish();
  virtual void UpdateEnabled() {}

private:
  QGridLayout *FGrid;
};
