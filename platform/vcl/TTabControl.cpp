/*
 * Shows a row of tabs on a Qt tab bar and reports a change of tab to the owner. The captions live
 * in the bar, so the string list reads and edits it directly. The bar's currentChanged signal
 * leads to TabClicked, which asks OnChanging and then either runs OnChange or puts back FShownTab,
 * the last accepted tab. Code that must change the tab silently sets FUpdating around the change
 * and then brings FShownTab up to date.
 */
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/private/TControlWidget.h"
#include "platform/vcl/private/TabRowBar.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/VirtualKeys.h"

#include <QTabBar>
#include <algorithm>

namespace {
// The height of the tab row when no tab height is set.
constexpr int32_t DefaultRowHeight = 24;

void CheckIndex(int32_t Index, int32_t Count)
{
    if (Index < 0 || Index >= Count)
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// A tab row whose tabs may all have one fixed size.
class FixedTabBar : public TabRowBar
{
public:
    explicit FixedTabBar(QWidget *Parent) : TabRowBar(Parent) {}
    int FixedWidth = 0;
    int FixedHeight = 0;

protected:
    QSize tabSizeHint(int Index) const override
    {
        QSize S = QTabBar::tabSizeHint(Index);
        // Width and height are replaced independently, so one can be fixed while the other keeps
        // Qt's measure.
        if (FixedWidth > 0)
            S.setWidth(FixedWidth);
        if (FixedHeight > 0)
            S.setHeight(FixedHeight);
        return S;
    }
};
} // namespace

class TTabControl::Impl
{
public:
    FixedTabBar *Bar = nullptr;
};

int32_t TTabStrings::Count() const { return FControl->FImpl->Bar->count(); }

AnsiString TTabStrings::Get(int32_t Index) const
{
    CheckIndex(Index, Count());
    return FControl->FImpl->Bar->tabText(Index).toStdString();
}

void TTabStrings::Put(int32_t Index, const AnsiString &S)
{
    CheckIndex(Index, Count());
    FControl->FImpl->Bar->setTabText(Index, QString::fromStdString(S));
}

void TTabStrings::Insert(int32_t Index, const AnsiString &S)
{
    // The limit is one more than the count, because inserting at the count appends.
    CheckIndex(Index, Count() + 1);
    // Qt makes the first tab inserted the current one and signals it; the flag keeps that from
    // reaching the owner's events.
    FControl->FUpdating = true;
    FControl->FImpl->Bar->insertTab(Index, QString::fromStdString(S));
    FControl->FUpdating = false;
    // A tab inserted before the current one shifts its index, so the index is read again.
    FControl->FShownTab = FControl->FImpl->Bar->currentIndex();
}

void TTabStrings::Delete(int32_t Index)
{
    CheckIndex(Index, Count());
    // Removing the current tab makes Qt choose another, which must not look like a click.
    FControl->FUpdating = true;
    FControl->FImpl->Bar->removeTab(Index);
    FControl->FUpdating = false;
    FControl->FShownTab = FControl->FImpl->Bar->currentIndex();
}

void TTabStrings::Clear()
{
    FControl->FUpdating = true;
    while (FControl->FImpl->Bar->count() > 0)
        FControl->FImpl->Bar->removeTab(0);
    FControl->FUpdating = false;
    FControl->FShownTab = -1;
}

TTabControl::TTabControl(TComponent *AOwner)
    : TWinControl(AOwner), FImpl(std::make_unique<Impl>()),
      FTabs(std::make_unique<TTabStrings>(this))
{
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    FWidget->setAttribute(Qt::WA_NoSystemBackground, false);
    // FWidget is the bar's Qt parent and deletes it, so Impl keeps a plain pointer.
    FImpl->Bar = new FixedTabBar(FWidget);
    FImpl->Bar->setDrawBase(true);
    FImpl->Bar->setExpanding(false);
    QObject::connect(FImpl->Bar, &QTabBar::currentChanged, [this](int Tab) { TabClicked(Tab); });
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TTabControl::~TTabControl() = default;

int32_t TTabControl::TabIndex() const { return FImpl->Bar->currentIndex(); }

void TTabControl::SetTabIndex(int32_t Value)
{
    // An index out of range is ignored here, where SelectTab raises an error; so -1 does not clear
    // the choice.
    if (Value < 0 || Value >= Tabs()->Count())
        return;
    FUpdating = true;
    FImpl->Bar->setCurrentIndex(Value);
    FUpdating = false;
    FShownTab = Value;
}

TRect TTabControl::TabRect(int32_t Index) const
{
    CheckIndex(Index, Tabs()->Count());
    // The bar measures its tabs from its own corner; adding its position gives client coordinates.
    const QRect R = FImpl->Bar->tabRect(Index).translated(FImpl->Bar->pos());
    // QRect's right and bottom are the last pixels inside: a tab at 0, 50 wide, has right() 49 and
    // gives 50 here.
    return TRect{R.left(), R.top(), R.right() + 1, R.bottom() + 1};
}

void TTabControl::SelectTab(int32_t Index)
{
    CheckIndex(Index, Tabs()->Count());
    // FUpdating stays false, so the change passes through TabClicked and can be refused.
    if (Enabled())
        FImpl->Bar->setCurrentIndex(Index);
}

bool TTabControl::SelectNextTab(bool Forward, bool Wrap)
{
    const int32_t Count = Tabs()->Count();
    const int32_t From = TabIndex();
    if (Count < 2 || From < 0 || !Enabled())
        return false;
    int32_t To = From + (Forward ? 1 : -1);
    if (To < 0 || To >= Count) {
        if (!Wrap)
            return false;
        // With three tabs, a step back from 0 gives -1 and then 2; a step on from 2 gives 3 and
        // then 0.
        To = (To + Count) % Count;
    }
    FImpl->Bar->setCurrentIndex(To);
    // TabClicked has already run by now; after a refusal the old index is back and the result is
    // false.
    return TabIndex() != From;
}

// Asking for the arrows is what lets WantsDialogKey pass Left and Right on to KeyDown.
void TTabControl::WMGetDlgCode(TWMGetDlgCode &Message) { Message.Result = DLGC_WANTARROWS; }

void TTabControl::WMSetFocus(TWMSetFocus &Message)
{
    TWinControl::WMSetFocus(Message);
    FImpl->Bar->update();
}

void TTabControl::WMKillFocus(TWMKillFocus &Message)
{
    TWinControl::WMKillFocus(Message);
    FImpl->Bar->update();
}

void TTabControl::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // OnKeyDown comes first and may change the key or set it to 0, which stops the tab from
    // moving.
    TWinControl::KeyDown(Key, Shift);
    if ((Key == VK_LEFT || Key == VK_RIGHT) && Shift == TShiftState()) {
        SelectNextTab(Key == VK_RIGHT, false);
        // The key counts as taken even at the end of the row, where no tab follows.
        Key = 0;
    }
}

void TTabControl::TabClicked(int Tab)
{
    if (FUpdating || Tab == FShownTab)
        return;
    bool Allow = true;
    if (OnChanging)
        OnChanging(this, Allow);
    if (!Allow) {
        // The tab that stays shows as chosen again.
        FUpdating = true;
        FImpl->Bar->setCurrentIndex(FShownTab);
        FUpdating = false;
        return;
    }
    // Recorded before OnChange, so that a change of tab made in the handler is judged against the
    // new tab.
    FShownTab = Tab;
    if (OnChange)
        OnChange(this);
}

void TTabControl::SetTabWidth(int32_t Value)
{
    FTabWidth = std::max(Value, 0);
    FImpl->Bar->FixedWidth = FTabWidth;
    PlaceTabs();
}

void TTabControl::SetTabHeight(int32_t Value)
{
    FTabHeight = std::max(Value, 0);
    FImpl->Bar->FixedHeight = FTabHeight;
    PlaceTabs();
}

int32_t TTabControl::RowHeight() const { return FTabHeight > 0 ? FTabHeight : DefaultRowHeight; }

TRect TTabControl::DisplayRect() const
{
    // With the default row, a control of 289 by 193 gives 2, 26, 287, 191. The lower limits keep a
    // very small control from getting a negative size.
    return Rect(2, RowHeight() + 2, std::max(Width() - 2, 2),
                std::max(Height() - 2, RowHeight() + 2));
}

void TTabControl::PlaceTabs()
{
    // Qt measures tabs again only when told their sizes changed.
    FImpl->Bar->setIconSize(FImpl->Bar->iconSize());
    FImpl->Bar->setGeometry(0, 0, Width(), RowHeight());
}

void TTabControl::BoundsChanged(bool Moved, bool Sized)
{
    TWinControl::BoundsChanged(Moved, Sized);
    if (Sized)
        PlaceTabs();
}
