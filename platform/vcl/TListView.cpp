/*
 * Shows items with sub-items as the rows of an embedded QTreeWidget. FItems owns the data and runs
 * parallel to the tree's top-level rows, so the same index must mean the same item in both.
 * Callers change a TListItem directly; its text reaches the tree only through Show, which
 * ItemChanged calls for one row and the outermost EndUpdate for all of them. Selection is read
 * from the tree and not stored here.
 */
#include "platform/vcl/TListView.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/private/ItemViewClicks.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>

namespace {

// Qt measures every heading in bold, ready to show the heading of a chosen
// column in bold; a list view never does, and measuring so would load a
// bold face as the window first shows. The heading is measured in the font
// it is drawn in, as tall as the bold one.
class ListViewHeader : public QHeaderView
{
public:
    // Set up as the tree view's own heading is.
    explicit ListViewHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
    {
        setSectionsMovable(true);
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    QSize sectionSizeFromContents(int Logical) const override
    {
        const QVariant Hint = model()->headerData(Logical, orientation(), Qt::SizeHintRole);
        if (Hint.isValid())
            return Hint.toSize();
        // Polishing can change the header's font, so it has to be done before the font metrics are
        // read below.
        ensurePolished();
        QStyleOptionHeader Option;
        initStyleOption(&Option);
        Option.section = Logical;
        Option.fontMetrics = fontMetrics();
        Option.text = model()->headerData(Logical, orientation(), Qt::DisplayRole).toString();
        if (isSortIndicatorShown())
            Option.sortIndicator = QStyleOptionHeader::SortDown;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &Option, QSize(), this);
    }
};

} // namespace

TListView::TListView(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *T = new QTreeWidget;
    T->setHeader(new ListViewHeader(T));
    T->setRootIsDecorated(false);
    T->setUniformRowHeights(true);
    // A new QTreeWidget already has one column; without this the view would show it before
    // AddColumn is first called.
    T->setColumnCount(0);
    T->setSelectionMode(QAbstractItemView::SingleSelection);
    T->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TStdControlInner::Embed(this, T);
    IgnoreClicksOffItems(T);
    // The signal does not tell who made the change, so a selection set by the program runs
    // OnSelectItem as well.
    QObject::connect(T, &QTreeWidget::itemSelectionChanged, [this] {
        if (OnSelectItem)
            OnSelectItem(this);
    });
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView()
{
    for (TListItem *I : FItems)
        delete I;
}

void TListView::AddColumn(const AnsiString &Caption, int32_t Width)
{
    FColumns.push_back(Caption);
    auto *T = Inner()->As<QTreeWidget>();
    QStringList Labels;
    for (const AnsiString &C : FColumns)
        Labels << QString::fromStdString(C);
    // The labels are set as a whole, and the new column must exist before its width is set: the
    // third column has index 2.
    T->setColumnCount(static_cast<int>(FColumns.size()));
    T->setHeaderLabels(Labels);
    T->setColumnWidth(static_cast<int>(FColumns.size()) - 1, Width);
}

TListItem *TListView::AddItem()
{
    // Both lists grow together. The row stays blank until ItemChanged or EndUpdate, and the
    // returned pointer holds until Clear or the destructor, since growing the vector moves only
    // the pointers.
    FItems.push_back(new TListItem);
    Inner()->As<QTreeWidget>()->addTopLevelItem(new QTreeWidgetItem);
    return FItems.back();
}

int32_t TListView::ColumnWidth(int32_t Index) const
{
    if (Index < 0 || Index >= ColumnCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return Inner()->As<QTreeWidget>()->columnWidth(Index);
}

void TListView::SetColumnWidth(int32_t Index, int32_t Width)
{
    // Called just for its index check, which throws before the widget is touched.
    ColumnWidth(Index);
    Inner()->As<QTreeWidget>()->setColumnWidth(Index, Width);
}

int32_t TListView::ItemIndex() const
{
    auto *T = Inner()->As<QTreeWidget>();
    const QList<QTreeWidgetItem *> Chosen = T->selectedItems();
    return Chosen.isEmpty() ? -1 : T->indexOfTopLevelItem(Chosen.first());
}

void TListView::SetItemIndex(int32_t Value)
{
    auto *T = Inner()->As<QTreeWidget>();
    if (Value == -1) {
        T->clearSelection();
        return;
    }
    Item(Value);
    // The old selection is cleared first so that one row at most is selected. Both steps can run
    // OnSelectItem: going from row 2 to row 5, a handler may read ItemIndex as -1 and then as 5.
    T->clearSelection();
    T->topLevelItem(Value)->setSelected(true);
}

void TListView::SetFocusedItem(int32_t Value)
{
    auto *T = Inner()->As<QTreeWidget>();
    if (Value != -1)
        Item(Value);
    const QModelIndex Where =
        Value == -1 ? QModelIndex() : T->model()->index(Value, 0, QModelIndex());
    // NoUpdate moves the focus mark and leaves the selection alone; the invalid index used for -1
    // leaves no row current.
    T->selectionModel()->setCurrentIndex(Where, QItemSelectionModel::NoUpdate);
}

void TListView::SetHideSelection(bool Value)
{
    // Qt draws an inactive selection unless told otherwise; hiding it means
    // drawing it in the base colour when the view has no focus.
    auto *T = Inner()->As<QTreeWidget>();
    QPalette P = T->palette();
    if (Value) {
        P.setColor(QPalette::Inactive, QPalette::Highlight, P.color(QPalette::Base));
        P.setColor(QPalette::Inactive, QPalette::HighlightedText, P.color(QPalette::Text));
    } else {
        // Copying the active colours over the inactive ones undoes an earlier hiding, and the
        // selection then looks the same with and without the focus.
        P.setColor(QPalette::Inactive, QPalette::Highlight,
                   P.color(QPalette::Active, QPalette::Highlight));
        P.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   P.color(QPalette::Active, QPalette::HighlightedText));
    }
    T->setPalette(P);
}

TListItem *TListView::Item(int32_t Index) const
{
    if (Index < 0 || Index >= ItemCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

void TListView::ItemChanged(int32_t Index)
{
    // The index is checked even during an update, when the showing itself is left to EndUpdate.
    Item(Index);
    if (FUpdating == 0)
        Show(Index);
}

void TListView::Show(int32_t Index)
{
    const TListItem *I = FItems[static_cast<size_t>(Index)];
    QTreeWidgetItem *Row = Inner()->As<QTreeWidget>()->topLevelItem(Index);
    Row->setText(0, QString::fromStdString(I->Caption));
    // Column 0 holds the caption, so SubItems[0] goes to column 1.
    for (size_t S = 0; S < I->SubItems.size(); ++S)
        Row->setText(static_cast<int>(S) + 1, QString::fromStdString(I->SubItems[S]));
}

void TListView::Clear()
{
    for (TListItem *I : FItems)
        delete I;
    // Emptied before the tree, so that a handler run by the tree's clearing cannot reach the
    // deleted items. The columns stay.
    FItems.clear();
    Inner()->As<QTreeWidget>()->clear();
}

void TListView::BeginUpdate()
{
    // Calls nest: two BeginUpdate calls need two EndUpdate calls, and only the outermost pair
    // switches painting.
    if (FUpdating++ == 0)
        Inner()->Widget()->setUpdatesEnabled(false);
}

void TListView::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing, which keeps the count from going
    // below 0.
    if (FUpdating == 0 || --FUpdating > 0)
        return;
    // Changes made meanwhile were not noted one by one, so every row is written again before
    // painting resumes.
    for (int32_t I = 0; I < ItemCount(); ++I)
        Show(I);
    Inner()->Widget()->setUpdatesEnabled(true);
}

int32_t TListView::StringWidth(const AnsiString &Text) const
{
    // This is the bare advance of the text; a column meant to fit it needs its cell margins added.
    return QFontMetrics(Inner()->Widget()->font()).horizontalAdvance(QString::fromStdString(Text));
}
