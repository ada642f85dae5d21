#pragma once

#include <QDialog>

class QLabel;
class QVBoxLayout;
class QWidget;

// What every window and dialog shares: the header band with the tool name and a line of
// information, translation by component name, and a size that is restored when the window
// opens and stored when it goes away.
class TUIFormHelper {
public:
  // Restores the stored size (resizable windows only) and centres the window on its screen.
  static void SetFormDimensions(QWidget *AForm);
  static void StoreFormDimensions(const QWidget *AForm);
  // The header band: `ToolNameLabel` over `HeaderInfoLabel`.
  static QWidget *CreateHeaderBand(QWidget *AParent, const QString &AInfo = {});
  // Translates AForm and copies its title into the header band.
  static void Translate(QWidget *AForm);
};

class TUIBaseForm : public QDialog {
  Q_OBJECT
public:
  // AName is the component name: translation and the stored size are looked up by it.
  TUIBaseForm(const QString &AName, QWidget *AParent = nullptr);
  ~TUIBaseForm() override;

  // The area below the header band that the window fills with its controls.
  QWidget *ClientArea() const { return FClient; }
  QLabel *ToolNameLabel() const;
  QLabel *HeaderInfoLabel() const;
  void SetHeaderInfo(const QString &AText);
  // Dialogs that belong to the main window open over its centre instead of the screen's.
  void SetCenterOnParent(bool AValue) { FCenterOnParent = AValue; }

protected:
  // Call at the end of the subclass constructor, once every control exists.
  void FinishCreate();
  void showEvent(QShowEvent *AEvent) override;

private:
  QWidget *FClient = nullptr;
  bool FCreated = false;
  bool FCenterOnParent = false;
};
