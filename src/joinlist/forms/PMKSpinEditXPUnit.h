#pragma once

#include <QAbstractSpinBox>

// A number field that may also be empty: Value() is the integer written in it, or -1 when the
// text is not an integer (an empty field included).
class TPMKSpinEditXP : public QAbstractSpinBox {
  Q_OBJECT
public:
  explicit TPMKSpinEditXP(QWidget *AParent = nullptr);
  int Value() const;
  void SetValue(int AValue);
  void Clear();
  QString Text() const;
  void stepBy(int ASteps) override;
  QValidator::State validate(QString &AInput, int &APos) const override;

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};
