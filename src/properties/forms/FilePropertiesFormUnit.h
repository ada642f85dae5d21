#pragma once

#include "FilePropertiesFactsUnit.h"
#include "ListsUnit.h"
#include "UIBaseFormUnit.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TSWCacheFolder;
class TTagExaminerFrame;

// The "Properties" window of one audio file: where it lies, its times and attributes, its stream
// and replay gain and which tags it carries; every tag item (the tag examiner); its pictures. A
// viewer: the file is never written from here.
class TFilePropertiesForm : public TUIBaseForm {
  Q_OBJECT
public:
  // The boxes and dialogs the window opens, replaceable so that tests can answer them.
  struct TDialogs {
    std::function<void(QWidget *, const QString &AText)> Error;
    std::function<bool(QWidget *, const QString &AText)> Confirm;
    std::function<int(QWidget *AParent, bool AModifying, const QString &ADescriptions, bool AM4AMode,
                      const QString &ADescription, const QString &AFilename, quint8 AInType, QString &ADesc,
                      QString &APictureFilename, quint8 &AType)>
        ModifyPicture;
  };
  static TDialogs &Dialogs();

  // Item data of the picture list's rows (the first column's item).
  enum TPictureRole { prThumbnail = Qt::UserRole, prDescription, prType, prFilename, prWidth, prHeight };

  explicit TFilePropertiesForm(QWidget *AParent = nullptr);
  ~TFilePropertiesForm() override;

  // Shows the window modally for one file, on the pictures page with APicMode.
  static void DisplayProperties(const QString &AFilename, bool APicMode, QWidget *AParent = nullptr);
  // The same for a list of files, stepped through with "< Back" and "Next >"; nothing for an
  // empty list.
  static void DisplayPropertiesMF(const QStringList &AFileList, bool APicMode, QWidget *AParent = nullptr);

  // Fills all three pages for AFilename.
  void Populate(const QString &AFilename);
  // Steps through AFileList from its first file; "< Back" and "Next >" show for two files or more.
  void SetFileList(const QStringList &AFileList);
  void ShowPage(bool APicMode);
  void BackButtonClick();
  void NextButtonClick();

  const QString &Filename() const { return FFilename; }
  int ActiveIndex() const { return FActiveIndex; }
  const TFilePropertiesFacts &Facts() const { return FFacts; }
  bool CanTag() const { return FCanTag; }
  // The folder the pictures of the shown file were saved into; empty while none was made.
  QString PictureFolder() const;

  // Loads a picture file into a row: its thumbnail (at most 128 x 128, aspect kept) and size.
  // False without a row change when it cannot be loaded (with an error box) or is at most 4 x 4
  // pixels (silently).
  bool LoadPictureIntoRow(QTreeWidgetItem *ARow, const QString &AFilename);
  static QImage MakeThumbnail(const QImage &APicture);

  // Picture commands; each changes the list only, never the file.
  void AddPictureActionExecute();
  void EditPictureActionExecute();
  void DeletePicturesActionExecute();
  void ViewOriginalActionExecute();
  void PictureSelectionChanged();

  QTabWidget *PageControl;
  QWidget *OverviewTabSheet;
  QWidget *TagExaminerTabSheet;
  QWidget *PicturesTabSheet;
  QPushButton *BackButton;
  QPushButton *NextButton;
  QPushButton *CloseButton;
  QPushButton *ExploreButton;
  QLineEdit *FilePathEdit;
  QLineEdit *FileNameEdit;
  QLabel *CreatedValueLabel;
  QLabel *ModifiedValueLabel;
  QLabel *AccessedValueLabel;
  QCheckBox *ReadOnlyCheckBox;
  QCheckBox *HiddenCheckBox;
  QLabel *ProblemLabel;
  QLabel *SongLengthValueLabel;
  QLabel *BitrateValueLabel;
  QLabel *FrequencyValueLabel;
  QLabel *FileSizeValueLabel;
  QLabel *VBRValueLabel;
  QLabel *FormatValueLabel;
  QLabel *TrackGainValueLabel;
  QLabel *AlbumGainValueLabel;
  QLabel *TagsImage;
  TTagExaminerFrame *TagExaminerFrame;
  QTreeWidget *PictureList;
  QToolBar *PictureToolBar;
  QLabel *PictureMessageLabel;
  QLabel *PictureChangesLabel;
  QAction *AddPictureAction;
  QAction *EditPictureAction;
  QAction *DeletePicturesAction;
  QAction *ViewOriginalAction;

private:
  void BuildOverview();
  void BuildPictures();
  void FillOverview();
  void FillPictures();
  void UpdateStepButtons();
  // Stands in for writing picture changes back: this window keeps them in its list and says so.
  void ApplyPictureChanges();
  QTreeWidgetItem *AddPictureRow(const QString &ADescription, const QString &AFilename, quint8 AType);
  QString AllDescriptions() const;
  bool IsM4A() const;

  QString FFilename;
  bool FPicMode = false;
  int FActiveIndex = -1;
  QStringList FFileList;
  bool FCanTag = true;
  TPictureTypeList FPictureTypeList;
  TFilePropertiesFacts FFacts;
  std::unique_ptr<TSWCacheFolder> FPictureFolder;
};
