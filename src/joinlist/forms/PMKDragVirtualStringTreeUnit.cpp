/*
 * Implements the join list view and the delegate that paints its cells. The delegate tints even
 * rows and the sort column, marks problem files with a warning icon and sets a minimum row height.
 * The sort state lives in the attached TJoinListModel, and the header only mirrors it. A fill
 * column takes whatever width the other columns leave free, and FFillExtra records how much was
 * added so that the user's resizes don't feed back into it. A press on a selected row, then moves,
 * then a release form a live drag that moves the selected block through the model, and
 * RowsMovedByUser is emitted once at the end. Dropped local files reach the IDropListener as one
 * start call, one add or insert call per path, then one done call.
 */
#include "PMKDragVirtualStringTreeUnit.h"

#include "JoinListModelUnit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>

namespace {

// Even rows and every cell of the sort column get the tint; the rest stays white.
class TRowDelegate : public QStyledItemDelegate {
public:
  explicit TRowDelegate(TPMKDragVirtualStringTree *AView) : QStyledItemDelegate(AView), FView(AView) {}
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    // Row indices are counted from 0, so rows 0, 2, 4 and so on get OddRowColor. SortColumn() is
    // -1 without a model, so then no column matches.
    const bool Tinted = AIndex.row() % 2 == 0 || AIndex.column() == FView->SortColumn();
    AOption->backgroundBrush = Tinted ? TPMKDragVirtualStringTree::OddRowColor() : QColor(Qt::white);
    AOption->palette.setColor(QPalette::Text, TPMKDragVirtualStringTree::TextColor());
    // A file that cannot be joined carries a warning sign; its tooltip says why.
    if (AIndex.column() == TJoinListModel::colFilename &&
        !AIndex.data(TJoinListModel::ProblemRole).toString().isEmpty()) {
      AOption->icon = FView->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, FView);
      AOption->features |= QStyleOptionViewItem::HasDecoration;
      const int Size = FView->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, FView);
      AOption->decorationSize = QSize(Size, Size);
    }
  }
  QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override {
    QSize S = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // The row is at least the font height plus 8 pixels: with a 16-pixel font it is at least 24
    // high, even when the base hint is smaller.
    S.setHeight(std::max(S.height(), AOption.fontMetrics.height() + 8));
    return S;
  }

private:
  TPMKDragVirtualStringTree *FView;
};

} // namespace

TPMKDragVirtualStringTree::TPMKDragVirtualStringTree(QWidget *AParent) : QTreeView(AParent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setTextElideMode(Qt::ElideMiddle); // long paths keep their file name in view
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAcceptDrops(true);
  // Drops arrive at the viewport widget, so it must accept drops as well as the view.
  viewport()->setAcceptDrops(true);
  // DropOnly: the view never starts drags of its own, and the internal reordering is done by the
  // mouse handlers below.
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
  setItemDelegate(new TRowDelegate(this));
  setContextMenuPolicy(Qt::DefaultContextMenu);
  header()->setSectionsMovable(true);
  header()->setSectionsClickable(true);
  header()->setStretchLastSection(false);
  header()->setHighlightSections(false);
  connect(header(), &QHeaderView::sectionClicked, this, &TPMKDragVirtualStringTree::ClickColumn);
  // A column the user widens or narrows changes what the fill column may take; the fill column
  // itself, set by hand, keeps that width as its own.
  connect(header(), &QHeaderView::sectionResized, this, [this](int ASection, int, int) {
    // AdjustFillColumn's own resizeSection fires this signal too. The flag keeps that resize from
    // being taken as the user's, which would reset FFillExtra.
    if (FAdjustingFill)
      return;
    // With FFillExtra at 0, the fill column's whole current width counts as its own.
    if (ASection == FFillColumn)
      FFillExtra = 0;
    else
      AdjustFillColumn();
  });
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    // The menu is built anew on each request and deleted when it closes, so its check marks match
    // the current visibility.
    QMenu *Menu = CreateColumnMenu(this);
    Menu->setAttribute(Qt::WA_DeleteOnClose);
    Menu->popup(header()->viewport()->mapToGlobal(APos));
  });
}

QMenu *TPMKDragVirtualStringTree::CreateColumnMenu(QWidget *AParent) {
  auto *Menu = new QMenu(AParent);
  Menu->setObjectName(QStringLiteral("ColumnMenu"));
  if (!model())
    return Menu;
  // Visible counts the shown columns. When it is 1, the checked entry is disabled so that the last
  // column cannot be hidden.
  int Visible = 0;
  for (int I = 0; I < header()->count(); ++I)
    Visible += header()->isSectionHidden(I) ? 0 : 1;
  // Entries in the order the columns are shown.
  for (int V = 0; V < header()->count(); ++V) {
    // Sections can be moved, so logicalIndex turns the visual position V into the model column.
    const int Column = header()->logicalIndex(V);
    QAction *A = Menu->addAction(model()->headerData(Column, Qt::Horizontal).toString());
    A->setCheckable(true);
    A->setChecked(!header()->isSectionHidden(Column));
    A->setEnabled(!(A->isChecked() && Visible == 1));
    connect(A, &QAction::toggled, this, [this, Column](bool AOn) { SetColumnVisible(Column, AOn); });
  }
  return Menu;
}

void TPMKDragVirtualStringTree::SetColumnVisible(int AColumn, bool AVisible) {
  if (AColumn < 0 || AColumn >= header()->count())
    return;
  // Hiding is refused when only one column remains shown: with 5 columns and 4 hidden, 4 >= 4 and
  // nothing changes.
  if (!AVisible && header()->hiddenSectionCount() >= header()->count() - 1)
    return;
  header()->setSectionHidden(AColumn, !AVisible);
  // A column shown again after a hide of zero width needs its width back.
  if (AVisible && header()->sectionSize(AColumn) < 20 && AColumn < TJoinListModel::colCount)
    header()->resizeSection(AColumn, TJoinListModel::ColumnWidths[AColumn]);
}

void TPMKDragVirtualStringTree::SetJoinModel(TJoinListModel *AModel) {
  FModel = AModel;
  setModel(AModel);
  for (int I = 0; I < TJoinListModel::colCount; ++I)
    header()->resizeSection(I, TJoinListModel::ColumnWidths[I]);
  // The empty-list text is painted only when there are no rows, so a repaint is needed whenever
  // rows come or go.
  connect(AModel, &QAbstractItemModel::rowsInserted, viewport(), qOverload<>(&QWidget::update));
  connect(AModel, &QAbstractItemModel::rowsRemoved, viewport(), qOverload<>(&QWidget::update));
  connect(AModel, &QAbstractItemModel::modelReset, viewport(), qOverload<>(&QWidget::update));
  connect(AModel, &TJoinListModel::SortStateChanged, this, &TPMKDragVirtualStringTree::ShowSortState);
}

void TPMKDragVirtualStringTree::SetEmptyTexts(const QString &ACaption, const QString &ADescription) {
  FNoFilesCaption = ACaption;
  FNoFilesDesc = ADescription;
  viewport()->update();
}

QList<int> TPMKDragVirtualStringTree::SelectedRows() const {
  QList<int> Rows;
  if (!selectionModel())
    return Rows;
  // selectedRows() gives one index per fully selected row in selection order. Sorting turns this
  // into ascending row numbers.
  for (const QModelIndex &I : selectionModel()->selectedRows())
    Rows.append(I.row());
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

int TPMKDragVirtualStringTree::LastSelectedIndex() const {
  const QList<int> Rows = SelectedRows();
  // Returns -1 when nothing is selected.
  return Rows.isEmpty() ? -1 : Rows.last();
}

void TPMKDragVirtualStringTree::SelectRows(const QList<int> &ARows) {
  QItemSelection Selection;
  for (int R : ARows)
    if (R >= 0 && R < model()->rowCount())
      Selection.select(model()->index(R, 0), model()->index(R, model()->columnCount() - 1));
  selectionModel()->select(Selection, QItemSelectionModel::ClearAndSelect);
  if (!ARows.isEmpty())
    selectionModel()->setCurrentIndex(model()->index(ARows.first(), 0), QItemSelectionModel::NoUpdate);
}

void TPMKDragVirtualStringTree::MoveSelectionUp() {
  if (FModel)
    FModel->MoveSelectionUp(SelectedRows());
  // SelectedRows is read again after the move, so the scroll uses the selection as it stands after
  // the model's change.
  if (!SelectedRows().isEmpty())
    scrollTo(model()->index(SelectedRows().first(), 0));
}

void TPMKDragVirtualStringTree::MoveSelectionDown() {
  if (FModel)
    FModel->MoveSelectionDown(SelectedRows());
  if (!SelectedRows().isEmpty())
    scrollTo(model()->index(SelectedRows().last(), 0));
}

void TPMKDragVirtualStringTree::MoveAfterNode(int ARow) {
  if (FModel)
    FModel->MoveAfterRow(SelectedRows(), ARow);
}

void TPMKDragVirtualStringTree::InvertSelection() {
  // Toggle over the whole rectangle flips every cell, which flips every row. The guard avoids
  // building a selection from row -1 on an empty list.
  QItemSelection All(model()->index(0, 0), model()->index(model()->rowCount() - 1, model()->columnCount() - 1));
  if (model()->rowCount() > 0)
    selectionModel()->select(All, QItemSelectionModel::Toggle);
}

void TPMKDragVirtualStringTree::SelectNone() { selectionModel()->clearSelection(); }

int TPMKDragVirtualStringTree::SortColumn() const { return FModel ? FModel->SortColumn() : -1; }

Qt::SortOrder TPMKDragVirtualStringTree::SortDirection() const {
  return FModel ? FModel->SortOrder() : Qt::AscendingOrder;
}

void TPMKDragVirtualStringTree::ClickColumn(int AColumn) {
  if (!FModel)
    return;
  // If sorted ascending by column 2, a click on column 2 gives descending, a second click gives
  // ascending again, and a click on column 3 gives ascending.
  const Qt::SortOrder Order = AColumn == FModel->SortColumn() && FModel->SortOrder() == Qt::AscendingOrder
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  FModel->SortByColumn(AColumn, Order);
}

void TPMKDragVirtualStringTree::ResetSortColumn() {
  if (FModel)
    FModel->ForgetSort();
  // The header is refreshed here directly, which also works when there is no model.
  ShowSortState();
}

bool TPMKDragVirtualStringTree::UndoSort() { return FModel && FModel->UndoSort(); }

void TPMKDragVirtualStringTree::ShowSortState() {
  const int Column = SortColumn();
  // A column of -1 shows no indicator.
  header()->setSortIndicatorShown(Column >= 0);
  header()->setSortIndicator(Column, SortDirection());
  viewport()->update();
}

void TPMKDragVirtualStringTree::SetFillColumn(int AColumn) {
  FFillColumn = AColumn;
  FFillExtra = 0;
  AdjustFillColumn();
}

void TPMKDragVirtualStringTree::AdjustFillColumn() {
  if (FFillColumn < 0 || FFillColumn >= header()->count() || header()->isSectionHidden(FFillColumn))
    return;
  // Example: viewport 800, other columns 500, fill column 200 of which 50 is extra. Then Own = 150
  // and Extra = 800 - 500 - 150 = 150, so the fill column becomes 300. If the viewport shrinks to
  // 600, Extra becomes 0 and the column drops back to 150.
  const int Own = header()->sectionSize(FFillColumn) - FFillExtra;
  const int Others = header()->length() - header()->sectionSize(FFillColumn);
  const int Extra = std::max(0, viewport()->width() - Others - Own);
  // An unchanged extra width skips the resize and the signal it would fire.
  if (Extra == FFillExtra)
    return;
  FAdjustingFill = true;
  header()->resizeSection(FFillColumn, Own + Extra);
  FAdjustingFill = false;
  FFillExtra = Extra;
}

void TPMKDragVirtualStringTree::resizeEvent(QResizeEvent *AEvent) {
  QTreeView::resizeEvent(AEvent);
  // This runs after the base resize, so viewport()->width() is already the new width.
  AdjustFillColumn();
}

void TPMKDragVirtualStringTree::paintEvent(QPaintEvent *AEvent) {
  QTreeView::paintEvent(AEvent);
  // The base class paints the rows. The caption and description are drawn only when there is no
  // model or no rows.
  if (model() && model()->rowCount() > 0)
    return;
  QPainter P(viewport());
  P.setPen(palette().color(QPalette::PlaceholderText));
  QFont Bold = font();
  Bold.setBold(true);
  const int W = viewport()->width();
  // Each band is at least 20 pixels high. The caption starts 20 pixels down and the description
  // sits directly below it.
  const int Band = std::max(20, fontMetrics().height() + 4);
  P.setFont(Bold);
  P.drawText(QRect(0, 20, W, Band), Qt::AlignCenter, FNoFilesCaption);
  P.setFont(font());
  P.drawText(QRect(0, 20 + Band, W, Band), Qt::AlignCenter, FNoFilesDesc);
}

void TPMKDragVirtualStringTree::keyPressEvent(QKeyEvent *AEvent) {
  // Only Ctrl on its own counts, so Ctrl+Shift+Up goes to the base view.
  if (AEvent->modifiers() == Qt::ControlModifier && (AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down)) {
    Q_EMIT MoveKeyPressed(AEvent->key() == Qt::Key_Up ? -1 : 1);
    AEvent->accept();
    return;
  }
  QTreeView::keyPressEvent(AEvent);
}

void TPMKDragVirtualStringTree::keyReleaseEvent(QKeyEvent *AEvent) {
  // Delete acts on release, not on press. Every other key goes to the base view.
  if (AEvent->key() == Qt::Key_Delete) {
    Q_EMIT DeleteKeyReleased();
    AEvent->accept();
    return;
  }
  QTreeView::keyReleaseEvent(AEvent);
}

void TPMKDragVirtualStringTree::mousePressEvent(QMouseEvent *AEvent) {
  const QModelIndex Index = indexAt(AEvent->position().toPoint());
  // The flag is reset on every press, so a flag left over from an earlier press cannot steer the
  // move and release handlers.
  FPressedOnSelection = false;
  if (AEvent->button() == Qt::LeftButton && Index.isValid() && AEvent->modifiers() == Qt::NoModifier &&
      selectionModel()->isRowSelected(Index.row(), {})) {
    // Keep the selection: this may be the start of a drag of all selected rows.
    FPressedOnSelection = true;
    FPressPos = AEvent->position().toPoint();
    FPressRow = Index.row();
    // The view's own setCurrentIndex would replace the selection with this one row.
    selectionModel()->setCurrentIndex(Index, QItemSelectionModel::NoUpdate);
    AEvent->accept();
    return;
  }
  QTreeView::mousePressEvent(AEvent);
}

void TPMKDragVirtualStringTree::mouseMoveEvent(QMouseEvent *AEvent) {
  if (FPressedOnSelection && (AEvent->buttons() & Qt::LeftButton)) {
    const QPoint Pos = AEvent->position().toPoint();
    // The drag begins once the Manhattan distance reaches the platform's start distance: from
    // (10,10) to (14,17) the distance is 4 + 7 = 11.
    if (!FInternalMove && (Pos - FPressPos).manhattanLength() >= QApplication::startDragDistance())
      BeginInternalDrag(FPressRow);
    if (FInternalMove) {
      const QModelIndex Index = indexAt(Pos);
      if (Index.isValid())
        DragOverRow(Index.row());
      AEvent->accept();
      return;
    }
    // Until the threshold is reached, the move is swallowed, so the base view never sees it and
    // cannot change the selection.
    return;
  }
  QTreeView::mouseMoveEvent(AEvent);
}

void TPMKDragVirtualStringTree::mouseReleaseEvent(QMouseEvent *AEvent) {
  if (FPressedOnSelection) {
    FPressedOnSelection = false;
    if (FInternalMove) {
      EndInternalDrag();
    } else {
      // A plain click on a selected row selects that row alone.
      const QModelIndex Index = indexAt(AEvent->position().toPoint());
      if (Index.isValid())
        SelectRows({Index.row()});
    }
    AEvent->accept();
    return;
  }
  QTreeView::mouseReleaseEvent(AEvent);
}

void TPMKDragVirtualStringTree::BeginInternalDrag(int APressRow) {
  const QList<int> Rows = SelectedRows();
  if (Rows.isEmpty())
    return;
  FInternalMove = true;
  FMoved = false;
  // These stay fixed for the whole drag. FDragP is the pressed row, and FDragT and FDragB are the
  // top and bottom of the selection at the start. Each target is FDragT plus the mouse's offset
  // from FDragP.
  FDragP = APressRow;
  FDragT = Rows.first();
  FDragB = Rows.last();
}

void TPMKDragVirtualStringTree::DragOverRow(int ARow) {
  if (!FInternalMove || !FModel)
    return;
  // Example: the selection is rows 3 to 5, pressed on 4. Over row 6, Delta is 2 and the block's
  // top goes to 5, which needs at least 8 rows. Over row 0, Delta is -4, so 3 - 4 < 0 and the move
  // is refused.
  const int Delta = ARow - FDragP;
  // The whole block must stay inside the list.
  if (Delta < 0 && FDragT + Delta < 0)
    return;
  if (Delta > 0 && FDragB + Delta > FModel->Count() - 1)
    return;
  // The moved event follows once, when the drag ends.
  if (FModel->MoveBlock(SelectedRows(), FDragT + Delta, false))
    FMoved = true;
}

void TPMKDragVirtualStringTree::EndInternalDrag() {
  if (!FInternalMove)
    return;
  FInternalMove = false;
  // The signal is emitted only if at least one MoveBlock call reported a move.
  if (FMoved && FModel)
    Q_EMIT FModel->RowsMovedByUser();
  FMoved = false;
}

void TPMKDragVirtualStringTree::dragEnterEvent(QDragEnterEvent *AEvent) {
  if (AEvent->mimeData()->hasUrls())
    AEvent->acceptProposedAction();
  else
    AEvent->ignore();
}

// The drag must also be accepted on each move, or the drop is refused while the mouse travels.
void TPMKDragVirtualStringTree::dragMoveEvent(QDragMoveEvent *AEvent) {
  if (AEvent->mimeData()->hasUrls())
    AEvent->acceptProposedAction();
  else
    AEvent->ignore();
}

void TPMKDragVirtualStringTree::dropEvent(QDropEvent *AEvent) {
  QStringList Paths;
  for (const QUrl &Url : AEvent->mimeData()->urls())
    if (Url.isLocalFile())
      Paths.append(Url.toLocalFile());
  if (Paths.isEmpty()) {
    AEvent->ignore(); // a link alone is not a file list
    return;
  }
  const QModelIndex Index = indexAt(AEvent->position().toPoint());
  // A drop below the last row gives -1, which means the files are appended.
  DropFiles(Paths, Index.isValid() ? Index.row() : -1);
  AEvent->acceptProposedAction();
}

void TPMKDragVirtualStringTree::DropFiles(const QStringList &APaths, int ARow) {
  if (!FDropListener || APaths.isEmpty())
    return;
  // A single .gif dropped alone is ignored, but a .gif among several files passes.
  if (APaths.size() == 1 && QFileInfo(APaths.first()).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0)
    return;
  FDropListener->OnFileDroppedStart(ARow >= 0, ARow);
  // At++ keeps the drop order: three files dropped on row 2 are inserted at rows 2, 3 and 4.
  int At = ARow;
  for (const QString &P : APaths) {
    if (ARow >= 0)
      FDropListener->OnFileDroppedInsert(P, At++);
    else
      FDropListener->OnFileDroppedAdd(P);
  }
  FDropListener->OnFileDroppedDone(int(APaths.size()));
}

void TPMKDragVirtualStringTree::selectionChanged(const QItemSelection &ASelected, const QItemSelection &ADeselected) {
  QTreeView::selectionChanged(ASelected, ADeselected);
  // The signal follows the base call, so the selection model is already up to date when listeners
  // read it.
  Q_EMIT SelectionChanged();
}

void TPMKDragVirtualStringTree::contextMenuEvent(QContextMenuEvent *AEvent) {
  // From the keyboard the menu opens under the current row, not in the middle of the list.
  if (AEvent->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
    const QRect Row = visualRect(currentIndex());
    // From the keyboard, the menu opens 8 pixels right of the bottom-left corner of the current
    // row, but only when that row is visible. Otherwise the event's own position is used.
    if (viewport()->rect().intersects(Row)) {
      Q_EMIT ContextMenuWanted(viewport()->mapToGlobal(Row.bottomLeft() + QPoint(8, 0)));
      return;
    }
  }
  Q_EMIT ContextMenuWanted(AEvent->globalPos());
}
