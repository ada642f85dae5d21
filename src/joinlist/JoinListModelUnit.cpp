/*
 * Holds the join list rows in display order and serves them to views as ten text columns, a
 * filename tooltip with the full path and any problem, and a problem role. Insertions and removals
 * go through the model's begin/end notifications; every reorder is one permutation in ApplyOrder,
 * which also moves persistent indexes. Each sort pushes its inverse order so it can be undone, and
 * AddRow, AddRows, Clear and MoveBlock call ForgetSort, which drops those steps.
 */
#include "JoinListModelUnit.h"

#include "PMKClassHelperUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"
#include "ToolFileListUnit.h"

#include <QFileInfo>

#include <QSet>

#include <algorithm>

TJoinListModel::TJoinListModel(QObject *AParent) : QAbstractTableModel(AParent) {
  // English defaults; setHeaderData replaces them with translated titles.
  FHeaders = {QStringLiteral("Filename"), QStringLiteral("Artist"), QStringLiteral("Title"),
              QStringLiteral("Album"),    QStringLiteral("Length"), QStringLiteral("Bitrate"),
              QStringLiteral("Size"),     QStringLiteral("Format"), QStringLiteral("Genre"),
              QStringLiteral("Year")};
}

int TJoinListModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : Count(); }

int TJoinListModel::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : colCount; }

QString TJoinListModel::CellText(const TJoinListRow &ARow, int AColumn) {
  switch (AColumn) {
  // The name is what tells files apart; the folder is in the tooltip.
  case colFilename: return QFileInfo(ARow.FileName).fileName();
  case colArtist: return ARow.Artist;
  case colTitle: return ARow.Title;
  case colAlbum: return ARow.Album;
  // A file that cannot be joined has no length or bitrate to show, and an unknown value is
  // blank rather than 0.
  case colLength:
    return ARow.Problem != TRowProblem::rpNone ? QString() : TPMKClassHelper::FormatTime(qint64(ARow.Duration), false);
  case colBitrate: return ARow.Bitrate > 0 ? QStringLiteral("%1 kbps").arg(ARow.Bitrate) : QString();
  case colSize:
    // Only an unreadable file blanks the size; an empty or non-audio file still shows its size.
    return ARow.Problem == TRowProblem::rpUnreadable ? QString() : TPMKClassHelper::FixSize(qint64(ARow.FileSize), 2);
  case colFormat: return ARow.FileType;
  case colGenre: return ARow.Genre;
  case colYear: return ARow.Year > 0 ? QString::number(ARow.Year) : QString();
  default: return {};
  }
}

QString TJoinListModel::ProblemText(const TJoinListRow &ARow) {
  // The English words stand in when no language is loaded, so a marked row always says why.
  const TSWGlobal *G = TSWGlobal::Instance();
  const auto Misc = [G](int AIndex, const char *AEnglish) {
    const QString Text = G ? G->TM().MiscString(AIndex) : QString();
    return Text.isEmpty() ? QString::fromLatin1(AEnglish) : Text;
  };
  switch (ARow.Problem) {
  case TRowProblem::rpUnreadable: return SWFormat(Misc(122, "The file cannot be read: %s"), {ARow.ProblemDetail});
  case TRowProblem::rpEmpty: return Misc(123, "The file is empty.");
  case TRowProblem::rpNotAudio: return Misc(124, "The file holds no audio that Splicewell can read.");
  case TRowProblem::rpNone: break;
  }
  return {};
}

double TJoinListModel::TotalSeconds() const {
  double Total = 0;
  // A positive LengthSeconds is preferred, otherwise Duration counts: a row of 2.5 and one with
  // LengthSeconds 0 and Duration 3 add up to 5.5.
  for (const TJoinListRow &R : FRows)
    Total += R.LengthSeconds > 0 ? R.LengthSeconds : double(R.Duration);
  return Total;
}

QVariant TJoinListModel::data(const QModelIndex &AIndex, int ARole) const {
  // A stale index past the end gives nothing instead of reading past FRows.
  if (!AIndex.isValid() || AIndex.row() >= Count())
    return {};
  const TJoinListRow &R = Row(AIndex.row());
  switch (ARole) {
  case Qt::DisplayRole: return CellText(R, AIndex.column());
  case Qt::ToolTipRole: {
    if (AIndex.column() != colFilename)
      return {};
    const QString Problem = ProblemText(R);
    // The full path, with the reason on a second line for a marked row.
    return Problem.isEmpty() ? R.FileName : R.FileName + QLatin1Char('\n') + Problem;
  }
  case ProblemRole: return ProblemText(R);
  case Qt::TextAlignmentRole:
    switch (AIndex.column()) {
    case colLength:
    case colBitrate:
    case colSize:
    case colYear: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
  default: return {};
  }
}

QVariant TJoinListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= colCount)
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
  if (ARole == Qt::DisplayRole)
    return FHeaders[ASection];
  return {};
}

bool TJoinListModel::setHeaderData(int ASection, Qt::Orientation AOrientation, const QVariant &AValue, int ARole) {
  // Both edit and display roles are taken, so a caller setting either role changes the title.
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= colCount ||
      (ARole != Qt::EditRole && ARole != Qt::DisplayRole))
    return false;
  FHeaders[ASection] = AValue.toString();
  Q_EMIT headerDataChanged(AOrientation, ASection, ASection);
  return true;
}

int TJoinListModel::AddRow(const TJoinListRow &ARow, int AAfterRow) {
  ForgetSort();
  // An AAfterRow outside the list appends: with 5 rows, 2 inserts at 3, while -1 or 7 inserts at
  // 5.
  const int Index = (AAfterRow >= 0 && AAfterRow < Count()) ? AAfterRow + 1 : Count();
  beginInsertRows({}, Index, Index);
  FRows.insert(FRows.begin() + Index, ARow);
  endInsertRows();
  return Index;
}

int TJoinListModel::AddRows(std::vector<TJoinListRow> ARows, int AAfterRow) {
  // An empty list changes nothing, not even the sort state.
  if (ARows.empty())
    return AAfterRow;
  ForgetSort();
  const int Index = (AAfterRow >= 0 && AAfterRow < Count()) ? AAfterRow + 1 : Count();
  const int N = int(ARows.size());
  beginInsertRows({}, Index, Index + N - 1);
  FRows.insert(FRows.begin() + Index, std::make_move_iterator(ARows.begin()), std::make_move_iterator(ARows.end()));
  endInsertRows();
  // Three rows after row 1 go to 2, 3 and 4, and 4 is returned.
  return Index + N - 1;
}

void TJoinListModel::RemoveRows(QList<int> ARows) {
  // Duplicates and indexes outside the list are dropped, so each listed row is removed exactly
  // once.
  std::sort(ARows.begin(), ARows.end());
  ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
  ARows.removeIf([this](int R) { return R < 0 || R >= Count(); });
  // What remains is still sorted, but the undo steps no longer fit the rows.
  if (!ARows.isEmpty() && !FSortUndo.empty()) {
    FSortUndo.clear();
    Q_EMIT SortStateChanged();
  }
  // Runs of adjacent rows go at once, from the bottom up, so the indexes still to remove stay
  // valid; removing thousands of rows one by one would redo the view's bookkeeping each time.
  qsizetype End = ARows.size();
  // With {2, 3, 7, 9} the runs removed are 9, then 7, then 2 to 3.
  while (End > 0) {
    qsizetype Begin = End - 1;
    while (Begin > 0 && ARows[Begin - 1] == ARows[Begin] - 1)
      --Begin;
    const int First = ARows[Begin], Last = ARows[End - 1];
    beginRemoveRows({}, First, Last);
    FRows.erase(FRows.begin() + First, FRows.begin() + Last + 1);
    endRemoveRows();
    End = Begin;
  }
}

void TJoinListModel::Clear() {
  ForgetSort();
  // A reset instead of a removal: views drop all rows and their selection at once.
  beginResetModel();
  FRows.clear();
  endResetModel();
}

void TJoinListModel::ApplyOrder(const std::vector<int> &ANewOrder) {
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // ANewOrder must hold every current row index once; NewIndexOf is its inverse, mapping an old
  // row to its new place.
  std::vector<int> NewIndexOf(ANewOrder.size());
  std::vector<TJoinListRow> Rows;
  Rows.reserve(FRows.size());
  for (size_t I = 0; I < ANewOrder.size(); ++I) {
    NewIndexOf[size_t(ANewOrder[I])] = int(I);
    Rows.push_back(std::move(FRows[size_t(ANewOrder[I])]));
  }
  FRows = std::move(Rows);
  // Persistent indexes, such as a view's selection and current item, move to the rows they pointed
  // at before layoutChanged lets views redraw.
  const QModelIndexList Old = persistentIndexList();
  QModelIndexList New;
  New.reserve(Old.size());
  for (const QModelIndex &I : Old)
    New.append(index(NewIndexOf[size_t(I.row())], I.column()));
  changePersistentIndexList(Old, New);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TJoinListModel::MoveBlock(QList<int> ASelected, int AN, bool ANotify) {
  std::sort(ASelected.begin(), ASelected.end());
  ASelected.erase(std::unique(ASelected.begin(), ASelected.end()), ASelected.end());
  ASelected.removeIf([this](int R) { return R < 0 || R >= Count(); });
  if (ASelected.isEmpty())
    return false;
  // Every selected row is shifted by the same D, the distance of the first selected row from AN.
  const int D = AN - ASelected.first();
  if (D == 0)
    return false;
  // Order[i] is the original index of the row now at i; rows are moved one by one.
  std::vector<int> Order(FRows.size());
  for (size_t I = 0; I < Order.size(); ++I)
    Order[I] = int(I);
  auto PositionOf = [&Order](int AOriginal) {
    return int(std::find(Order.begin(), Order.end(), AOriginal) - Order.begin());
  };
  auto MoveTo = [&Order](int AFrom, int ATo) {
    const int V = Order[size_t(AFrom)];
    Order.erase(Order.begin() + AFrom);
    Order.insert(Order.begin() + ATo, V);
  };
  // Walking up in ascending order and down in descending order keeps selected neighbours from
  // passing each other: with rows 0 to 5, {2, 3} moved down by 1 first moves 3 to 4, then 2 to 3,
  // giving 0, 1, 4, 2, 3, 5.
  if (D < 0) {
    // Selected {0, 3} moved up by 1: row 0 cannot go higher and stays, while row 3 still goes to
    // 2.
    for (int S : ASelected) {
      const int Pos = PositionOf(S);
      const int Target = Pos + D; // the row reached walking back
      if (Target < 0)
        continue; // the walk runs off the top: the row stays
      MoveTo(Pos, Target);
    }
  } else {
    for (auto It = ASelected.crbegin(); It != ASelected.crend(); ++It) {
      const int Pos = PositionOf(*It);
      const int Target = Pos + D;
      if (Target >= int(Order.size()))
        continue; // the walk runs off the end: the row stays
      MoveTo(Pos, Target);
    }
  }
  bool Moved = false;
  // When every walk ran off the list the order is unchanged: no layout change, no signal, and the
  // sort state is kept.
  for (size_t I = 0; I < Order.size() && !Moved; ++I)
    Moved = Order[I] != int(I);
  if (!Moved)
    return false;
  ApplyOrder(Order);
  ForgetSort();
  if (ANotify)
    Q_EMIT RowsMovedByUser();
  return true;
}

bool TJoinListModel::MoveSelectionUp(const QList<int> &ASelected) {
  if (ASelected.isEmpty())
    return false;
  // MoveBlock takes the smallest selected row as the first, so AN one above it makes D = -1 and
  // each selected row goes up one.
  return MoveBlock(ASelected, *std::min_element(ASelected.begin(), ASelected.end()) - 1);
}

bool TJoinListModel::MoveSelectionDown(const QList<int> &ASelected) {
  if (ASelected.isEmpty())
    return false;
  return MoveBlock(ASelected, *std::min_element(ASelected.begin(), ASelected.end()) + 1);
}

bool TJoinListModel::MoveAfterRow(const QList<int> &ASelected, int ARow) {
  if (ARow < 0 || ARow >= Count())
    return false;
  // AN is the index just after ARow; e.g. selected {5, 6} with ARow 1 gives AN 2 and D -3, so they
  // land at 2 and 3.
  return MoveBlock(ASelected, ARow + 1);
}

int TJoinListModel::CompareRows(const TJoinListRow &A, const TJoinListRow &B, int AColumn) {
  switch (AColumn) {
  // Length, bitrate, size and year compare the row values, not their display text; other columns
  // compare CellText, so the filename column sorts by name without its folder.
  case colLength: return TPMKClassHelper::CompareInt(A.Duration, B.Duration);
  case colBitrate: return TPMKClassHelper::CompareInt(A.Bitrate, B.Bitrate);
  case colSize: return TPMKClassHelper::CompareInt(A.FileSize, B.FileSize);
  case colYear: return TPMKClassHelper::CompareInt(A.Year, B.Year);
  default: return TPMKClassHelper::CompareLogical(CellText(A, AColumn), CellText(B, AColumn));
  }
}

void TJoinListModel::SortByColumn(int AColumn, Qt::SortOrder AOrder) {
  if (AColumn < 0 || AColumn >= colCount)
    return;
  std::vector<int> Order(FRows.size());
  for (size_t I = 0; I < Order.size(); ++I)
    Order[I] = int(I);
  // A stable sort of indexes: rows that compare equal keep their current order, and a descending
  // sort only reverses the comparison.
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) {
    const int C = CompareRows(FRows[size_t(A)], FRows[size_t(B)], AColumn);
    return AOrder == Qt::AscendingOrder ? C < 0 : C > 0;
  });
  // Row Order[i] goes to i; putting it back takes it from i to Order[i].
  std::vector<int> Restore(Order.size());
  // Order {2, 0, 1} gives Restore {1, 2, 0}, which applied later puts old row 0 back at 0.
  for (size_t I = 0; I < Order.size(); ++I)
    Restore[size_t(Order[I])] = int(I);
  // The step records the column and order from before this sort, so UndoSort returns to them.
  FSortUndo.push_back({std::move(Restore), FSortColumn, FSortOrder});
  FSortColumn = AColumn;
  FSortOrder = AOrder;
  ApplyOrder(Order);
  Q_EMIT SortStateChanged();
}

bool TJoinListModel::UndoSort() {
  if (FSortUndo.empty())
    return false;
  TSortStep Step = std::move(FSortUndo.back());
  FSortUndo.pop_back();
  // If the row count no longer matches, only the sort state comes back and the rows stay as they
  // are.
  if (Step.Restore.size() == FRows.size())
    ApplyOrder(Step.Restore);
  FSortColumn = Step.Column;
  FSortOrder = Step.Order;
  Q_EMIT SortStateChanged();
  return true;
}

void TJoinListModel::ForgetSort() {
  // With nothing to forget no signal is sent.
  if (FSortColumn < 0 && FSortUndo.empty())
    return;
  FSortColumn = -1;
  FSortOrder = Qt::AscendingOrder;
  FSortUndo.clear();
  Q_EMIT SortStateChanged();
}

void TJoinListModel::FillFileList(TToolFileList &AList, const QList<int> &ASelected, bool AAllRows) const {
  AList.ClearList();
  // No selection counts as all rows.
  if (AAllRows || ASelected.isEmpty()) {
    for (const TJoinListRow &R : FRows)
      AList.AddFile(R.FileName, -1, true);
    return;
  }
  // Sorted so the work list follows display order, not selection order; indexes outside the list
  // are skipped.
  QList<int> Sorted = ASelected;
  std::sort(Sorted.begin(), Sorted.end());
  for (int I : Sorted)
    if (I >= 0 && I < Count())
      AList.AddFile(Row(I).FileName, -1, true);
}

std::vector<TJoinListRow> TJoinListModel::DistinctRows() const {
  std::vector<TJoinListRow> Result;
  QSet<QString> Seen;
  // Rows are told apart by exact FileName, and the first row with each path is kept.
  for (const TJoinListRow &R : FRows)
    if (!Seen.contains(R.FileName)) {
      Seen.insert(R.FileName);
      Result.push_back(R);
    }
  return Result;
}
