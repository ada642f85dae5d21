#pragma once

#include <QPoint>
#include <QString>
#include <QTreeView>

class QMenu;
class TJoinListModel;

// Receives files and folders dropped onto the list from the desktop's file manager.
class IDropListener {
public:
  virtual ~IDropListener() = default;
  virtual void DisplayDropIndexDebug(int AIndex) = 0;
  virtual void OnFileDroppedAdd(const QString &AFilename) = 0;
  virtual void OnFileDroppedInsert(const QString &AFilename, int AAtIndex) = 0;
  virtual void OnFileDroppedDone(int ANumberOfDroppedItems) = 0;
  virtual void OnFileDroppedStart(bool AInsertDrop, int ADropPosition) = 0;
  virtual void PendingRepaint() = 0;
};

// The join list control: rows in alternating colours, the sort column tinted, a text painted
// into the empty list, live reordering by dragging the selection, and drops of files.
class TPMKDragVirtualStringTree : public QTreeView {
  Q_OBJECT
public:
  explicit TPMKDragVirtualStringTree(QWidget *AParent = nullptr);

  void SetJoinModel(TJoinListModel *AModel);
  TJoinListModel *JoinModel() const { return FModel; }
  void SetDropListener(IDropListener *AListener) { FDropListener = AListener; }
  void SetEmptyTexts(const QString &ACaption, const QString &ADescription);

  // Selected rows in display order.
  QList<int> SelectedRows() const;
  int LastSelectedIndex() const;
  void SelectRows(const QList<int> &ARows);

  void MoveSelectionUp();
  void MoveSelectionDown();
  void MoveAfterNode(int ARow);
  void InvertSelection();
  void SelectNone();

  // The sort state lives in the model; the header shows it.
  int SortColumn() const;
  Qt::SortOrder SortDirection() const;
  // A click on the sort column flips the direction; another column becomes the sort column.
  void ClickColumn(int AColumn);
  void ResetSortColumn();
  bool UndoSort();
  // The column that takes the width the others leave free, so that the columns always fill the
  // list (a maximised window included); -1: none.
  void SetFillColumn(int AColumn);
  // The width the fill column has been given beyond its own (kept out of the stored layout).
  int FillExtra() const { return FFillExtra; }
  void AdjustFillColumn();
  // The header's pop-up menu: one checkable entry per column; the last visible column stays.
  QMenu *CreateColumnMenu(QWidget *AParent);
  void SetColumnVisible(int AColumn, bool AVisible);

  // The live drag of the selection: the row under the mouse at the start, then each row the
  // mouse passes over, then the end.
  void BeginInternalDrag(int APressRow);
  void DragOverRow(int ARow);
  void EndInternalDrag();

  // Hands dropped paths to the listener as a drop at ARow (-1: not on a row).
  void DropFiles(const QStringList &APaths, int ARow);

  static QColor OddRowColor() { return QColor(238, 243, 250); }
  static QColor TextColor() { return QColor(68, 68, 68); }

Q_SIGNALS:
  void DeleteKeyReleased();
  // Ctrl+Up (-1) or Ctrl+Down (+1): the view would otherwise only move its current row.
  void MoveKeyPressed(int ADirection);
  void SelectionChanged();
  void ContextMenuWanted(const QPoint &AGlobalPos);

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void keyReleaseEvent(QKeyEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void dragEnterEvent(QDragEnterEvent *AEvent) override;
  void dragMoveEvent(QDragMoveEvent *AEvent) override;
  void dropEvent(QDropEvent *AEvent) override;
  void selectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected) override;
  void contextMenuEvent(QContextMenuEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void ShowSortState();
  TJoinListModel *FModel = nullptr;
  IDropListener *FDropListener = nullptr;
  QString FNoFilesCaption;
  QString FNoFilesDesc;
  int FFillColumn = -1;
  int FFillExtra = 0;
  bool FAdjustingFill = false;
  // Live drag state.
  bool FPressedOnSelection = false;
  bool FInternalMove = false;
  bool FMoved = false;
  QPoint FPressPos;
  int FPressRow = -1;
  int FDragP = -1, FDragT = -1, FDragB = -1;
};
