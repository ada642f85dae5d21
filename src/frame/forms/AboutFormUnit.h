#pragma once

#include "SWLibraryInfoUnit.h"
#include "UIBaseFormUnit.h"

class QLabel;
class QPushButton;
class QTextBrowser;

// "About Splicewell": the version, and every library the program uses with its licence.
class TAboutForm : public TUIBaseForm {
  Q_OBJECT
public:
  explicit TAboutForm(const TLibraryInfoList &ALibraries, QWidget *AParent = nullptr);
  static void ShowAbout(const TLibraryInfoList &ALibraries, QWidget *AParent = nullptr);
  // Qt's own modules, as this program links them.
  static TLibraryInfoList QtLibraries();

  QLabel *VersionLabel;
  QTextBrowser *LibrariesBrowser;
  QPushButton *CloseButton;
};
