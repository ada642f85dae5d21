/*
 * Shows the tag examiner's result for one file as a three-column tree, with a group row for each
 * examined group and that group's items beneath it. PopulateFromFile runs TTagExaminer, keeps the
 * groups in FGroups and rebuilds the tree. Each row stores item data under the rl roles: a group
 * flag and an item count, which the delegate paints from, and a copy text, which the Copy action
 * puts on the clipboard for the first selected row.
 */
#include "TagExaminerFrameUnit.h"

#include "PropertiesIconsUnit.h"
#include "SWFormatUnit.h"
#include "SWGlobalUnit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Without a global instance, a static default-constructed engine is returned, so the delegate and
// the examiner still have texts to look up.
const TCWTranslationEngine &Texts() {
  if (TSWGlobal *G = TSWGlobal::Instance())
    return G->TM();
  static const TCWTranslationEngine None;
  return None;
}

QColor GroupColour(const QPalette &APalette) { return APalette.color(QPalette::Highlight).darker(135); }

// Group rows: the caption in bold white on the header colour, the item count behind it.
class TExaminerDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Only group rows are painted here, and the default selection highlight is not drawn for them,
  // so a focus frame is drawn by hand further down.
  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override {
    if (!AIndex.data(TTagExaminerFrame::rlIsGroup).toBool()) {
      QStyledItemDelegate::paint(APainter, AOption, AIndex);
      return;
    }
    APainter->save();
    APainter->fillRect(AOption.rect, GroupColour(AOption.palette));
    QFont Bold = AOption.font;
    Bold.setBold(true);
    const QString Caption = AIndex.data(Qt::DisplayRole).toString();
    const QRect Text = AOption.rect.adjusted(6, 0, -4, 0);
    APainter->setPen(Qt::white);
    APainter->setFont(Bold);
    APainter->drawText(Text, Qt::AlignVCenter | Qt::AlignLeft, Caption);
    // The count starts 8 pixels past the bold caption's width. For a caption 100 pixels wide, the
    // count begins 114 pixels from the row's left edge.
    const int Behind = QFontMetrics(Bold).horizontalAdvance(Caption) + 8;
    APainter->setFont(AOption.font);
    APainter->drawText(Text.adjusted(Behind, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       SWFormat(Texts().MiscString(28), {AIndex.data(TTagExaminerFrame::rlItemCount).toInt()}));
    if (AOption.state & QStyle::State_HasFocus) {
      APainter->setPen(QPen(Qt::white, 1, Qt::DotLine));
      APainter->drawRect(AOption.rect.adjusted(0, 0, -1, -1));
    }
    APainter->restore();
  }
};

} // namespace

TTagExaminerFrame::TTagExaminerFrame(QWidget *AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("TagExaminerFrame"));
  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  FTitleBand = new QLabel(this);
  FTitleBand->setObjectName(QStringLiteral("TitleBand"));
  Layout->addWidget(FTitleBand);

  FVST = new QTreeWidget(this);
  FVST->setObjectName(QStringLiteral("VST"));
  FVST->setColumnCount(3);
  FVST->setHeaderLabels({QStringLiteral("Tag frame"), QStringLiteral("Content"), QStringLiteral("Extended properties")});
  FVST->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FVST->setSelectionBehavior(QAbstractItemView::SelectRows);
  FVST->setUniformRowHeights(true);
  // The delegate is parented to the tree, so it is deleted along with the tree.
  FVST->setItemDelegate(new TExaminerDelegate(FVST));
  FVST->header()->setStretchLastSection(true);
  FVST->header()->setDefaultSectionSize(220);
  QFont Browser = FVST->font();
  Browser.setStyleHint(QFont::SansSerif);
  FVST->setFont(Browser);
  Layout->addWidget(FVST, 1);

  FCopyAction = new QAction(QStringLiteral("Copy"), this);
  FCopyAction->setObjectName(QStringLiteral("CopyAction"));
  FCopyAction->setShortcut(QKeySequence::Copy);
  // With this context, Ctrl+C fires only while the focus is inside the frame.
  FCopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FCopyAction, &QAction::triggered, this, &TTagExaminerFrame::CopyActionExecute);
  FVST->addAction(FCopyAction);
  FVST->setContextMenuPolicy(Qt::ActionsContextMenu);

  if (TSWGlobal *G = TSWGlobal::Instance())
    G->TM().Translate(this);
}

void TTagExaminerFrame::PopulateFromFile(const QString &AFilename) {
  FFilename = AFilename;
  FTitleBand->setText(QStringLiteral("  ") + AFilename);
  FGroups = TTagExaminer(Texts()).Examine(AFilename);

  // Repainting is off while the tree is cleared and refilled, and it is turned back on at the end
  // of this method.
  FVST->setUpdatesEnabled(false);
  FVST->clear();
  const QColor Alternate = FVST->palette().color(QPalette::AlternateBase);
  const QColor Window = FVST->palette().color(QPalette::Base);
  for (const TExaminerGroup &G : FGroups) {
    auto *Group = new QTreeWidgetItem(FVST, {G.Caption});
    Group->setData(0, rlIsGroup, true);
    Group->setData(0, rlItemCount, int(G.Items.size()));
    Group->setData(0, rlCopyText, G.Caption);
    Group->setFirstColumnSpanned(true);
    // The index restarts at 0 in each group, so the first item of every group gets the
    // AlternateBase colour and the shading alternates from there.
    for (size_t I = 0; I < G.Items.size(); ++I) {
      const TExaminerItem &Item = G.Items[I];
      auto *Row = new QTreeWidgetItem(Group, {Item.FrameIdentifier, Item.Content, Item.Extended});
      Row->setIcon(0, TPropertiesIcons::KindIcon(Item.Kind));
      Row->setData(0, rlPosition, int(I));
      Row->setData(0, rlCopyText, TTagExaminer::CopyText(Item));
      for (int C = 0; C < 3; ++C) {
        Row->setBackground(C, I % 2 == 0 ? Alternate : Window);
        // Long texts (lyrics, comments) show their first line; the tooltip has them whole.
        Row->setToolTip(C, Row->text(C));
      }
    }
  }
  FVST->expandAll();
  // The identifiers whole, unless one is very long (a description): the content comes first.
  FVST->resizeColumnToContents(0);
  // The content width is clamped to 160–380 pixels. For example, a content width of 500 becomes
  // 380, and one of 100 becomes 160.
  FVST->setColumnWidth(0, qBound(160, FVST->columnWidth(0), 380));
  FVST->setUpdatesEnabled(true);
}

QString TTagExaminerFrame::SelectedText() const {
  const QList<QTreeWidgetItem *> Selected = FVST->selectedItems();
  QTreeWidgetItem *First = nullptr;
  // The first selected row in list order, not in the order it was selected.
  for (QTreeWidgetItemIterator It(FVST); *It && !First; ++It)
    if (Selected.contains(*It))
      First = *It;
  // Nothing selected gives an empty string.
  return First ? First->data(0, rlCopyText).toString() : QString();
}

void TTagExaminerFrame::CopyActionExecute() {
  const QString Text = SelectedText();
  // An empty text leaves the clipboard as it was.
  if (!Text.isEmpty())
    QApplication::clipboard()->setText(Text);
}
