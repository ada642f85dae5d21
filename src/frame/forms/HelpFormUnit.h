#pragma once

#include "UIBaseFormUnit.h"

class QAction;
class QTextBrowser;
class QUrl;

// The manual that ships with the program, in a window of its own beside the main window.
class THelpForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit THelpForm(const QString &AManual, QWidget *AParent = nullptr);
  // Opens the manual (or brings its window forward) at AAnchor; false when the manual file is
  // missing.
  static bool ShowManual(QWidget *AParent, const QString &AAnchor = {});
  // The open manual window, if any.
  static THelpForm *Current();
  void GoTo(const QString &AAnchor);

  QTextBrowser *ManualBrowser;
  QAction *BackAction, *ForwardAction, *ContentsAction, *OpenInBrowserAction;

private:
  void OpenLink(const QUrl &AUrl);
  QString FManual;
};
