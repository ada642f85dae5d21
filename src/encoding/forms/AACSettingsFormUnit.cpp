/*
 * A dialog that edits TAACEncodeParams with an eleven-step quality combo and a custom-parameters
 * line. AACSettings builds the dialog, loads the values, runs it modally and writes back only when
 * OK is pressed. When the TSWGlobal instance exists, the caption, tool label and header come from
 * its translated strings and replace the fixed caption.
 */
#include "AACSettingsFormUnit.h"

#include "SWGlobalUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TAACSettingsForm::TAACSettingsForm(TEncoderMode AType, QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("AACSettingsForm"), QStringLiteral("AAC Encoding Options"), AParent) {
  AddLabel("QualityLabel", "Quality:", 0);
  VBRComboBox = AddCombo("VBRComboBox",
                         {QStringLiteral("~25-35 kbps"), QStringLiteral("~65-75 kbps"), QStringLiteral("~120-145 kbps"),
                          QStringLiteral("~175-205 kbps"), QStringLiteral("~200-230 kbps"),
                          QStringLiteral("~220-250 kbps"), QStringLiteral("~235-270 kbps"),
                          QStringLiteral("~250-285 kbps"), QStringLiteral("~260-300 kbps"),
                          QStringLiteral("~275-310 kbps"), QStringLiteral("~285-320 kbps")},
                         0);
  AddLabel("CustomParamsLabel", "Custom parameters:", 1);
  CustomParamsEdit = AddEdit("CustomParamsEdit", 1);
  Finish();
  if (const TSWGlobal *Global = TSWGlobal::Instance()) {
    // emToMP4 picks 1, emToM4A picks 2 and anything else picks 0. So captions come from MiscString
    // 15, 16 or 17, and headers from 18, 19 or 20.
    const int Offset = AType == TEncoderMode::emToMP4 ? 1 : AType == TEncoderMode::emToM4A ? 2 : 0;
    setWindowTitle(Global->TM().MiscString(15 + Offset));
    ToolNameLabel()->setText(windowTitle());
    SetHeaderInfo(Global->TM().MiscString(18 + Offset));
  }
}

void TAACSettingsForm::Load(const TAACEncodeParams &ASettings) {
  // VBRQuality is used directly as the combo index, so it must be between 0 and 10.
  VBRComboBox->setCurrentIndex(ASettings.VBRQuality);
  CustomParamsEdit->setText(ASettings.CustomString);
}

void TAACSettingsForm::Store(TAACEncodeParams &ASettings) const {
  ASettings.VBRQuality = VBRComboBox->currentIndex();
  ASettings.CustomString = CustomParamsEdit->text();
}

bool TAACSettingsForm::AACSettings(TAACEncodeParams &ASettings, TEncoderMode AType, QWidget *AParent) {
  TAACSettingsForm Form(AType, AParent);
  Form.Load(ASettings);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
