#pragma once

#include "JoinListRowUnit.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <vector>

class TToolFileList;

// The rows of the join list in display order, with the row operations that reorder them.
// Selections are passed as row indexes; reordering keeps persistent indexes (and with them a
// view's selection) on the rows they pointed at.
class TJoinListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TColumn {
    colFilename,
    colArtist,
    colTitle,
    colAlbum,
    colLength,
    colBitrate,
    colSize,
    colFormat,
    colGenre,
    colYear,
    colCount
  };
  // The reason a row is marked, for the view's warning icon: empty for a row without problem.
  static constexpr int ProblemRole = Qt::UserRole + 1;
  // The file name column starts wider than the others.
  static constexpr int ColumnWidths[colCount] = {220, 100, 100, 100, 65, 65, 60, 60, 110, 65};

  explicit TJoinListModel(QObject *AParent = nullptr);

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  bool setHeaderData(int ASection, Qt::Orientation AOrientation, const QVariant &AValue,
                     int ARole = Qt::EditRole) override;

  int Count() const { return int(FRows.size()); }
  const TJoinListRow &Row(int AIndex) const { return FRows[size_t(AIndex)]; }
  const std::vector<TJoinListRow> &Rows() const { return FRows; }

  // Inserts just after AAfterRow, or appends when it is -1; returns the new row's index.
  int AddRow(const TJoinListRow &ARow, int AAfterRow = -1);
  // Inserts the rows in their order just after AAfterRow (-1: at the end) in one step; returns
  // the index of the last one, or AAfterRow when ARows is empty.
  int AddRows(std::vector<TJoinListRow> ARows, int AAfterRow = -1);
  void RemoveRows(QList<int> ARows);
  void Clear();

  // Block move of the selected rows so that the first one lands at index AN. Rows that are not
  // selected keep their order. True when a row moved; RowsMovedByUser follows once (unless
  // ANotify is false: a drag announces its moves when it ends).
  bool MoveBlock(QList<int> ASelected, int AN, bool ANotify = true);
  bool MoveSelectionUp(const QList<int> &ASelected);
  bool MoveSelectionDown(const QList<int> &ASelected);
  bool MoveAfterRow(const QList<int> &ASelected, int ARow);

  // Text columns in natural order, numeric columns by value; equal rows keep their order. A sort
  // rewrites the join order, so it can be undone step by step until rows are added, moved or
  // removed by hand.
  void SortByColumn(int AColumn, Qt::SortOrder AOrder);
  bool CanUndoSort() const { return !FSortUndo.empty(); }
  bool UndoSort();
  // The column the rows are sorted by, -1 when they are in an order of the user's own.
  int SortColumn() const { return FSortColumn; }
  Qt::SortOrder SortOrder() const { return FSortOrder; }
  // The rows are in the user's own order again (the sort indicator goes) and the sorts done so
  // far can no longer be undone.
  void ForgetSort();
  static int CompareRows(const TJoinListRow &A, const TJoinListRow &B, int AColumn);
  static QString CellText(const TJoinListRow &ARow, int AColumn);
  // Why the file cannot be joined, in the user's language; empty when it can.
  static QString ProblemText(const TJoinListRow &ARow);
  // The length of the whole list in seconds.
  double TotalSeconds() const;

  // The work list: every row, or only the selected ones when some are selected and not
  // AAllRows. A path that several rows share is listed once.
  void FillFileList(TToolFileList &AList, const QList<int> &ASelected, bool AAllRows) const;
  // The rows whose path is in the work list, once each, in display order.
  std::vector<TJoinListRow> DistinctRows() const;

Q_SIGNALS:
  void RowsMovedByUser();
  // The sort column or the undo steps changed.
  void SortStateChanged();

private:
  // ANewOrder[i] is the old index of the row that goes to index i.
  void ApplyOrder(const std::vector<int> &ANewOrder);

  std::vector<TJoinListRow> FRows;
  QStringList FHeaders;
  struct TSortStep {
    std::vector<int> Restore; // the order that puts the rows back as they were
    int Column;               // the sort state before the step
    Qt::SortOrder Order;
  };
  std::vector<TSortStep> FSortUndo;
  int FSortColumn = -1;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
