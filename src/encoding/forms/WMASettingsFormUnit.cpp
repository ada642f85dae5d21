/*
 * Builds the WMA options dialog and moves TWMAEncodeParams in and out of it. The bitrate lists are
 * not fixed: RefillRateLists asks TWMAWriter for the rates that fit the chosen sample rate and
 * channel count, so changing either combo rebuilds both lists. Load sets the mode, channels and
 * frequency while FLoading is raised, refills once, and then picks the bitrates; Store reads
 * everything back. WMASettings runs Load, the modal dialog and Store, in that order.
 */
#include "WMASettingsFormUnit.h"

#include "AudioLibraryUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

TWMASettingsForm::TWMASettingsForm(QWidget *AParent)
    : TEncoderSettingsFormBase(QStringLiteral("WMASettingsForm"), QStringLiteral("WMA Encoding Options"), AParent) {
  CBRRadioButton = new QRadioButton(QStringLiteral("Constant bitrate"), ClientArea());
  CBRRadioButton->setObjectName(QStringLiteral("CBRRadioButton"));
  VBRRadioButton = new QRadioButton(QStringLiteral("Variable bitrate"), ClientArea());
  VBRRadioButton->setObjectName(QStringLiteral("VBRRadioButton"));
  Grid()->addWidget(CBRRadioButton, 0, 0, 1, 2);
  CBRLabel = AddLabel("CBRLabel", "Bitrate (kbps):", 1);
  // The rate lists start empty here; only RefillRateLists fills them, and Load is what calls it.
  CBRComboBox = AddCombo("CBRComboBox", {}, 1);
  Grid()->addWidget(VBRRadioButton, 2, 0, 1, 2);
  VBRLabel = AddLabel("VBRLabel", "Quality (higher value = better quality)", 3);
  VBRComboBox = AddCombo("VBRComboBox", {}, 3);
  AddLabel("FrequencyLabel", "Sample rate (Hz):", 4);
  FrequencyComboBox = AddCombo("FrequencyComboBox", {QStringLiteral("44100"), QStringLiteral("48000")}, 4);
  AddLabel("ChannelsLabel", "Channels:", 5);
  // Only what the WMA encoder can encode: it takes one or two channels.
  ChannelsComboBox = AddCombo("ChannelsComboBox", {QStringLiteral("1 channel"), QStringLiteral("2 channels")}, 5);
  ChannelsNoteLabel =
      new QLabel(QStringLiteral("The WMA encoder encodes one or two channels; 2 channels are used."), ClientArea());
  ChannelsNoteLabel->setObjectName(QStringLiteral("ChannelsNoteLabel"));
  ChannelsNoteLabel->setWordWrap(true);
  ChannelsNoteLabel->hide();
  Grid()->addWidget(ChannelsNoteLabel, 6, 0, 1, 2);
  CBRLabel->setIndent(20);
  VBRLabel->setIndent(20);
  CBRRadioButton->setChecked(true);
  // CBR is checked before these connections exist, so that check does not run UpdateEnabled.
  connect(CBRRadioButton, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
  connect(VBRRadioButton, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
  // While Load sets both combos, FLoading is true, so the lists are rebuilt once after both hold
  // their final values instead of once per change.
  connect(FrequencyComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading)
      RefillRateLists();
  });
  connect(ChannelsComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading)
      RefillRateLists();
  });
  Finish();
}

void TWMASettingsForm::UpdateEnabled() {
  // A mode's label and list are enabled only when that mode is chosen and its list has entries; an
  // empty list stays disabled even when its mode is checked.
  const bool CBR = CBRRadioButton->isChecked();
  CBRComboBox->setEnabled(CBR && CBRComboBox->count() > 0);
  CBRLabel->setEnabled(CBR && CBRComboBox->count() > 0);
  VBRComboBox->setEnabled(!CBR && VBRComboBox->count() > 0);
  VBRLabel->setEnabled(!CBR && VBRComboBox->count() > 0);
}

QList<int> TWMASettingsForm::OfferedChannels() { return {1, 2}; }

int TWMASettingsForm::ChosenChannels() const {
  // An index outside the list, such as -1 when nothing is selected, falls back to 2 channels.
  return OfferedChannels().value(ChannelsComboBox->currentIndex(), 2);
}

void TWMASettingsForm::RefillRateLists() {
  // Only two frequencies exist: index 1 is 48000, and anything else, including -1, is 44100.
  const int Frequency = FrequencyComboBox->currentIndex() == 1 ? 48000 : 44100;
  const int Channels = ChosenChannels();
  CBRComboBox->clear();
  VBRComboBox->clear();
  // The two GetRates calls differ only in the third argument; the first fills the CBR list and the
  // second the VBR list. A CBR rate of 128000 shows as "128 kbps", while VBR values are shown as
  // returned.
  for (int Rate : TWMAWriter::GetRates(Frequency, Channels, 0))
    CBRComboBox->addItem(QStringLiteral("%1 kbps").arg(Rate / 1000));
  for (int Rate : TWMAWriter::GetRates(Frequency, Channels, 0x10000))
    VBRComboBox->addItem(QString::number(Rate));
  // A mode with no rates cannot be chosen, because its radio button is disabled.
  CBRRadioButton->setEnabled(CBRComboBox->count() > 0);
  VBRRadioButton->setEnabled(VBRComboBox->count() > 0);
  CBRComboBox->setCurrentIndex(CBRComboBox->count() > 0 ? 0 : -1);
  VBRComboBox->setCurrentIndex(VBRComboBox->count() > 0 ? 0 : -1);
  UpdateEnabled();
}

void TWMASettingsForm::Load(const TWMAEncodeParams &ASettings) {
  // Setting the radio buttons emits toggled, which runs UpdateEnabled before the lists are
  // refilled; the final UpdateEnabled call brings the enabled states up to date.
  CBRRadioButton->setChecked(ASettings.IsCBR);
  VBRRadioButton->setChecked(!ASettings.IsCBR);
  FLoading = true;
  // A channel count the encoder cannot take (5.1 or 7.1 from an older options file) becomes
  // two channels, and the window says so.
  const bool Offered = OfferedChannels().contains(ASettings.Channels);
  ChannelsComboBox->setCurrentIndex(int(OfferedChannels().indexOf(Offered ? ASettings.Channels : 2)));
  ChannelsNoteLabel->setVisible(!Offered);
  // What is shown is what is stored: a rate not offered shows the first one.
  FrequencyComboBox->setCurrentIndex(std::max(0, FrequencyComboBox->findText(QString::number(ASettings.Frequency))));
  FLoading = false;
  RefillRateLists();
  // A bitrate not offered for these settings gives way to the nearest one that is.
  int Best = -1;
  for (int I = 0; I < CBRComboBox->count(); ++I) {
    const int Rate = QString(CBRComboBox->itemText(I)).remove(QStringLiteral(" kbps")).toInt();
    const int Current = Best < 0 ? 0 : QString(CBRComboBox->itemText(Best)).remove(QStringLiteral(" kbps")).toInt();
    if (Best < 0 || std::abs(Rate - ASettings.CBRBitrate) < std::abs(Current - ASettings.CBRBitrate))
      Best = I;
  }
  CBRComboBox->setCurrentIndex(Best);
  // A VBR value that is not in the list gives -1 from findText, so no VBR item is selected.
  VBRComboBox->setCurrentIndex(VBRComboBox->findText(QString::number(ASettings.VBRBitrate)));
  UpdateEnabled();
}

void TWMASettingsForm::Store(TWMAEncodeParams &ASettings) const {
  ASettings.Frequency = FrequencyComboBox->currentIndex() == 1 ? 48000 : 44100;
  ASettings.Channels = ChosenChannels();
  ASettings.IsCBR = CBRRadioButton->isChecked();
  bool Ok = false;
  // With no current item the text is empty and toInt fails, so CBRBitrate becomes -1; VBRBitrate
  // falls back to 100 in the same way.
  int V = QString(CBRComboBox->currentText()).remove(QStringLiteral(" kbps")).toInt(&Ok);
  ASettings.CBRBitrate = Ok ? V : -1;
  V = QString(VBRComboBox->currentText()).remove(QStringLiteral(" kbps")).toInt(&Ok);
  ASettings.VBRBitrate = Ok ? V : 100;
}

bool TWMASettingsForm::WMASettings(TWMAEncodeParams &ASettings, QWidget *AParent) {
  TWMASettingsForm Form(AParent);
  Form.Load(ASettings);
  // On cancel ASettings is left untouched; Store runs only after Accepted.
  if (Form.exec() != QDialog::Accepted)
    return false;
  Form.Store(ASettings);
  return true;
}
