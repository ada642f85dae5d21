/*
 * A spin box whose only state is the text in its line edit. Value parses that text, SetValue
 * writes it (blank for a negative value), and stepBy parses, adjusts and writes it back. validate
 * accepts an empty field, a lone "-" while typing, and any integer.
 */
#include "PMKSpinEditXPUnit.h"

#include <QLineEdit>

#include <algorithm>

TPMKSpinEditXP::TPMKSpinEditXP(QWidget *AParent) : QAbstractSpinBox(AParent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString TPMKSpinEditXP::Text() const { return lineEdit()->text(); }

int TPMKSpinEditXP::Value() const {
  bool Ok = false;
  const int V = lineEdit()->text().trimmed().toInt(&Ok);
  return Ok ? V : -1;
}

// A negative value is no value: the field stays blank rather than showing "-1".
void TPMKSpinEditXP::SetValue(int AValue) {
  if (AValue < 0)
    lineEdit()->clear();
  else
    lineEdit()->setText(QString::number(AValue));
}

void TPMKSpinEditXP::Clear() { lineEdit()->clear(); }

void TPMKSpinEditXP::stepBy(int ASteps) {
  bool Ok = false;
  const int V = lineEdit()->text().trimmed().toInt(&Ok);
  // A blank or non-numeric field steps from 0, and the result never goes below 0: blank plus one
  // step up gives "1", and "0" stepped down stays "0".
  SetValue(std::max(0, (Ok ? V : 0) + ASteps));
}

QValidator::State TPMKSpinEditXP::validate(QString &AInput, int &APos) const {
  Q_UNUSED(APos);
  const QString T = AInput.trimmed();
  if (T.isEmpty())
    return QValidator::Acceptable;
  if (T == QLatin1String("-"))
    return QValidator::Intermediate;
  bool Ok = false;
  T.toInt(&Ok);
  return Ok ? QValidator::Acceptable : QValidator::Invalid;
}
