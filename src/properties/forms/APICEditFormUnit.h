#pragma once

#include "UIBaseFormUnit.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Attached picture" dialog: a picture file with its description and picture type. Two
// pictures of one file never share a description.
class TAPICEditForm : public TUIBaseForm {
  Q_OBJECT
public:
  // Results as the callers count them.
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  // The picture-open dialog of "Browse"; tests answer it.
  using TOpenPicture = std::function<QString(QWidget *AParent, const QString &AFolder)>;
  static TOpenPicture &OpenPictureDialog();

  explicit TAPICEditForm(QWidget *AParent = nullptr);

  // Shows the dialog for a new picture (AModifying false) or for changing one. ADescriptions holds
  // the descriptions of all pictures of the file, one per line. mrOk with the chosen description,
  // file and type; mrCancel (outputs empty) otherwise, also when the dialog fails.
  static int ModifyPicture(bool AModifying, const QString &ADescriptions, bool AM4AMode, const QString &ADescription,
                           const QString &AFilename, quint8 AInType, QString &ADesc, QString &APictureFilename,
                           quint8 &AType, QWidget *AParent = nullptr);

  // Sets the dialog up as ModifyPicture does before it shows it.
  void Setup(bool AModifying, const QString &ADescriptions, bool AM4AMode, const QString &ADescription,
             const QString &AFilename, quint8 AInType);
  // Enables "OK" when the picture file exists and, outside M4A mode, the description is free.
  void DataChanged();
  void BrowseButtonClick();

  QLabel *DescriptionLabel;
  QLineEdit *DescriptionEdit;
  QLabel *PictureTypeLabel;
  QComboBox *PictureTypeComboBox;
  QLabel *PictureFileLabel;
  QLineEdit *PictureFileEdit;
  QPushButton *BrowseButton;
  QPushButton *OKButton;
  QPushButton *CancelButton;

private:
  QString FOrgDescription;
  bool FModifying = false;
  QStringList FDescriptions;
  QString FFilename;
  bool FM4AMode = false;
  bool FInitialised = false;
};
