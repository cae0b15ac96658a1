#include "platform/vcl/TListBox.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/private/ItemViewClicks.h"
#include "platform/vcl/private/StdControlInner.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

// Notes where the selection stood when a mouse button went down on the
// list, so that the click that follows runs OnClick only when the press
// changed nothing.
class TListBoxMouseWatch : public QObject
{
public:
    TListBoxMouseWatch(TListBox *List, QObject *Parent) : QObject(Parent), FList(List) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonPress ||
            Event->type() == QEvent::MouseButtonDblClick)
            FList->FChangesAtPress = FList->FChanges;
        return false;
    }

private:
    TListBox *FList;
};

namespace {

// Marks the program's own changes of the selection for the life of the
// object.
// The first Up or Down in a list where nothing is chosen chooses the first
// line, as a list does when the keyboard reaches it; the widget would take
// the line it marks as current on getting the focus (the first) as the one
// to move from, and choose the second.
class TListBoxFirstKey : public QObject
{
public:
    explicit TListBoxFirstKey(QListWidget *AList) : QObject(AList), List(AList) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto *Key = static_cast<QKeyEvent *>(Event);
        if ((Key->key() != Qt::Key_Down && Key->key() != Qt::Key_Up) ||
            Key->modifiers() != Qt::NoModifier || List->count() == 0 ||
            !List->selectedItems().isEmpty())
            return false;
        List->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        return true;
    }

private:
    QListWidget *List;
};

class QuietChange
{
public:
    explicit QuietChange(int32_t &Depth) : FDepth(Depth) { ++FDepth; }
    ~QuietChange() { --FDepth; }
    QuietChange(const QuietChange &) = delete;
    QuietChange &operator=(const QuietChange &) = delete;

private:
    int32_t &FDepth;
};

} // namespace

TListBox::TListBox(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *L = new QListWidget;
    L->setUniformItemSizes(true);
    TStdControlInner::Embed(this, L);
    QObject::connect(L, &QListWidget::itemDoubleClicked, [this](QListWidgetItem *) { DblClick(); });
    QObject::connect(L, &QListWidget::itemClicked, [this](QListWidgetItem *) { ItemClicked(); });
    QObject::connect(L, &QListWidget::itemSelectionChanged, [this] { SelectionChanged(); });
    L->viewport()->installEventFilter(new TListBoxMouseWatch(this, L));
    IgnoreClicksOffItems(L);
    L->installEventFilter(new TListBoxFirstKey(L));
    SetBounds(0, 0, 121, 97);
}

void TListBox::SelectionChanged()
{
    if (FQuiet > 0)
        return;
    ++FChanges;
    Click();
}

void TListBox::ItemClicked()
{
    if (FChanges == FChangesAtPress)
        Click();
}

void TListBox::Check(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int32_t TListBox::Count() const { return Inner()->As<QListWidget>()->count(); }

void TListBox::Add(const AnsiString &Line)
{
    Inner()->As<QListWidget>()->addItem(QString::fromStdString(Line));
}

void TListBox::Clear()
{
    QuietChange Quiet(FQuiet);
    Inner()->As<QListWidget>()->clear();
}

AnsiString TListBox::Item(int32_t Index) const
{
    Check(Index);
    return Inner()->As<QListWidget>()->item(Index)->text().toStdString();
}

void TListBox::SetMultiSelect(bool Value)
{
    FMultiSelect = Value;
    QuietChange Quiet(FQuiet);
    Inner()->As<QListWidget>()->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int32_t Index) const
{
    Check(Index);
    return Inner()->As<QListWidget>()->item(Index)->isSelected();
}

void TListBox::SetSelected(int32_t Index, bool Value)
{
    Check(Index);
    QuietChange Quiet(FQuiet);
    Inner()->As<QListWidget>()->item(Index)->setSelected(Value);
}

int32_t TListBox::ItemIndex() const { return Inner()->As<QListWidget>()->currentRow(); }

void TListBox::SetItemIndex(int32_t Value)
{
    if (Value != -1)
        Check(Value);
    QuietChange Quiet(FQuiet);
    Inner()->As<QListWidget>()->setCurrentRow(Value);
}

void TListBox::SetHorizontalExtent(int32_t Pixels)
{
    FHorizontalExtent = Pixels;
    auto *L = Inner()->As<QListWidget>();
    L->setHorizontalScrollBarPolicy(Pixels > L->viewport()->width() ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAsNeeded);
}
