/*
 * Puts translated text into Qt widgets for the translation engine. SetStrings replaces the items
 * or text of combo boxes, list widgets, tab bars and text editors, and SetColumns sets the column
 * titles of tree, table and other item views. Each method tries the widget classes in turn and
 * returns false when AComponent is none of them.
 */
#include "SWWidgetAdapterUnit.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <stdexcept>

bool TSWWidgetAdapter::SetStrings(QObject *AComponent, const QStringList &AStrings) {
  if (auto *Combo = qobject_cast<QComboBox *>(AComponent)) {
    // Keep the choice: the list is replaced text for text.
    const int Current = Combo->currentIndex();
    Combo->clear();
    Combo->addItems(AStrings);
    // With an empty list the index becomes -1, no choice; a choice past the new list's end falls
    // back to the last item, e.g. index 5 with 3 strings gives 2.
    Combo->setCurrentIndex(std::min(Current, int(AStrings.size()) - 1));
    return true;
  }
  if (auto *List = qobject_cast<QListWidget *>(AComponent)) {
    List->clear();
    List->addItems(AStrings);
    return true;
  }
  if (auto *Tabs = qobject_cast<QTabWidget *>(AComponent)) {
    // Extra strings are ignored, and tabs past the list keep their text.
    for (int I = 0; I < Tabs->count() && I < AStrings.size(); ++I)
      Tabs->setTabText(I, AStrings[I]);
    return true;
  }
  if (auto *Plain = qobject_cast<QPlainTextEdit *>(AComponent)) {
    Plain->setPlainText(AStrings.join(QLatin1Char('\n')));
    return true;
  }
  if (auto *Text = qobject_cast<QTextEdit *>(AComponent)) {
    Text->setPlainText(AStrings.join(QLatin1Char('\n')));
    return true;
  }
  return false;
}

bool TSWWidgetAdapter::SetColumns(QObject *AComponent, const QStringList &ATitles) {
  // Tree and table widgets are item views too, so they are tested before the general case and
  // their header items are set directly instead of through the model.
  if (auto *Tree = qobject_cast<QTreeWidget *>(AComponent)) {
    for (int I = 0; I < ATitles.size() && I < Tree->columnCount(); ++I)
      Tree->headerItem()->setText(I, ATitles[I]);
    return true;
  }
  if (auto *Table = qobject_cast<QTableWidget *>(AComponent)) {
    for (int I = 0; I < ATitles.size() && I < Table->columnCount(); ++I) {
      // A table column can lack a header item, so one is created before its text is set.
      if (!Table->horizontalHeaderItem(I))
        Table->setHorizontalHeaderItem(I, new QTableWidgetItem);
      Table->horizontalHeaderItem(I)->setText(ATitles[I]);
    }
    return true;
  }
  if (auto *View = qobject_cast<QAbstractItemView *>(AComponent)) {
    QAbstractItemModel *Model = View->model();
    if (!Model)
      return false;
    for (int I = 0; I < ATitles.size() && I < Model->columnCount(); ++I)
      if (!Model->setHeaderData(I, Qt::Horizontal, ATitles[I]))
        throw std::runtime_error(QStringLiteral("Error translating columns: %1, index: %2")
                                     .arg(AComponent->objectName())
                                     .arg(I)
                                     .toStdString());
    return true;
  }
  return false;
}
