/*
 * Shows one page at a time under a Qt tab bar. FPages holds the pages in order, FActive the chosen
 * one, and UpdateTabs rebuilds the bar from them whenever a page, caption or tab visibility
 * changes. A choice by mouse, key or SelectPage moves the bar's current tab, whose signal leads to
 * TabClicked; that asks OnChanging, switches FActive and runs OnChange. SetActivePage and the
 * removal of a page set FActive directly and run neither event.
 */
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/private/TControlWidget.h"
#include "platform/vcl/private/TabRowBar.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/VirtualKeys.h"

#include <QTabBar>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int32_t TabHeight = 24;
}

// Tab numbers leave out pages whose tab is hidden, so they index TabPages and not FPages. With
// three pages and the second hidden, tab 1 is the third page.
class TPageControl::Impl
{
public:
    QTabBar *Tabs = nullptr;
    // Which page each tab stands for.
    std::vector<TTabSheet *> TabPages;
};

TTabSheet::TTabSheet(TComponent *AOwner) : TWinControl(AOwner)
{
    // Qt skips the background fill while either attribute is set, so both are cleared for the auto
    // fill to work.
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    FWidget->setAttribute(Qt::WA_NoSystemBackground, false);
    FWidget->setAutoFillBackground(true);
}

// Leaves the page control, so that FPages keeps no pointer to a destroyed sheet.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetCaption(const AnsiString &Value)
{
    FCaption = Value;
    if (FPageControl)
        FPageControl->UpdateTabs();
}

void TTabSheet::SetPageControl(TPageControl *Value)
{
    if (Value == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    FPageControl = Value;
    if (Value) {
        // The parent is set before AddPage, because AddPage also places and shows the pages within
        // the control.
        SetParent(Value);
        Value->AddPage(this);
    }
}

void TTabSheet::SetTabVisible(bool Value)
{
    FTabVisible = Value;
    if (FPageControl)
        FPageControl->UpdateTabs();
}

TPageControl::TPageControl(TComponent *AOwner)
    : TWinControl(AOwner), FImpl(std::make_unique<Impl>())
{
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    FWidget->setAttribute(Qt::WA_NoSystemBackground, false);
    FImpl->Tabs = new TabRowBar(FWidget);
    FImpl->Tabs->setDrawBase(true);
    QObject::connect(FImpl->Tabs, &QTabBar::currentChanged, [this](int Tab) { TabClicked(Tab); });
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    // Sheets may outlive the control. Without this their destructors would call RemovePage on a
    // destroyed object.
    for (TTabSheet *P : FPages)
        P->FPageControl = nullptr;
}

TTabSheet *TPageControl::Pages(int32_t Index) const
{
    if (Index < 0 || Index >= PageCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FPages[static_cast<size_t>(Index)];
}

void TPageControl::AddPage(TTabSheet *Page)
{
    FPages.push_back(Page);
    // The first page added becomes active, even if its tab is hidden.
    if (!FActive)
        FActive = Page;
    UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet *Page)
{
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    // When the active page leaves, the first remaining one takes over, or none if the list is
    // empty.
    if (FActive == Page)
        FActive = FPages.empty() ? nullptr : FPages.front();
    UpdateTabs();
}

void TPageControl::UpdateTabs()
{
    // Removing and adding tabs makes the bar signal a new current tab. The flag makes TabClicked
    // ignore those signals, which would otherwise run the events and change FActive in the middle
    // of the rebuild.
    FUpdating = true;
    QTabBar *Tabs = FImpl->Tabs;
    while (Tabs->count() > 0)
        Tabs->removeTab(0);
    FImpl->TabPages.clear();
    for (TTabSheet *P : FPages) {
        if (!P->TabVisible())
            continue;
        Tabs->addTab(QString::fromStdString(P->Caption()));
        FImpl->TabPages.push_back(P);
    }
    for (size_t I = 0; I < FImpl->TabPages.size(); ++I)
        if (FImpl->TabPages[I] == FActive)
            Tabs->setCurrentIndex(static_cast<int>(I));
    FUpdating = false;
    PlacePages();
}

void TPageControl::SetActivePage(TTabSheet *Value)
{
    FActive = Value;
    UpdateTabs();
}

void TPageControl::SelectPage(TTabSheet *Page)
{
    // A page without a shown tab is not found, and nothing happens.
    for (size_t I = 0; I < FImpl->TabPages.size(); ++I)
        if (FImpl->TabPages[I] == Page)
            FImpl->Tabs->setCurrentIndex(static_cast<int>(I));
}

bool TPageControl::SelectNextPage(bool Forward, bool Wrap)
{
    const int Count = FImpl->Tabs->count();
    const int From = FImpl->Tabs->currentIndex();
    if (Count < 2 || From < 0 || !Enabled())
        return false;
    int To = From + (Forward ? 1 : -1);
    if (To < 0 || To >= Count) {
        if (!Wrap)
            return false;
        // Count is added first so that the remainder is not negative. With three tabs, back from 0
        // gives (-1 + 3) % 3 = 2, and on from 2 gives (3 + 3) % 3 = 0.
        To = (To + Count) % Count;
    }
    TTabSheet *Before = FActive;
    // The signal runs TabClicked before this call returns, so FActive already shows whether
    // OnChanging refused.
    FImpl->Tabs->setCurrentIndex(To);
    return FActive != Before;
}

TRect TPageControl::TabRect(int32_t Index) const
{
    if (Index < 0 || Index >= FImpl->Tabs->count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    const QRect R = FImpl->Tabs->tabRect(Index).translated(FImpl->Tabs->pos());
    // QRect's right and bottom are the last pixels inside, while TRect gets the edge just past
    // them: a tab 50 wide at 0 has right() 49 and yields 50.
    return TRect{R.left(), R.top(), R.right() + 1, R.bottom() + 1};
}

void TPageControl::WMGetDlgCode(TWMGetDlgCode &Message) { Message.Result = DLGC_WANTARROWS; }

void TPageControl::WMSetFocus(TWMSetFocus &Message)
{
    TWinControl::WMSetFocus(Message);
    FImpl->Tabs->update();
}

void TPageControl::WMKillFocus(TWMKillFocus &Message)
{
    TWinControl::WMKillFocus(Message);
    FImpl->Tabs->update();
}

void TPageControl::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TWinControl::KeyDown(Key, Shift);
    // Key is tested after the inherited call, so a handler that sets it to 0 there stops the page
    // change. Left and Right are used up even at the first or last tab, where no page follows.
    if ((Key == VK_LEFT || Key == VK_RIGHT) && Shift == TShiftState()) {
        SelectNextPage(Key == VK_RIGHT, false);
        Key = 0;
    }
}

void TPageControl::TabClicked(int Tab)
{
    // The bar reports -1 when it has no current tab.
    if (FUpdating || Tab < 0 || static_cast<size_t>(Tab) >= FImpl->TabPages.size())
        return;
    TTabSheet *Target = FImpl->TabPages[static_cast<size_t>(Tab)];
    if (Target == FActive)
        return;
    // Stays true when there is no handler or the handler leaves it alone.
    bool Allow = true;
    if (OnChanging)
        OnChanging(this, Allow);
    if (!Allow) {
        // The bar has already moved to the refused tab, so it must be set back.
        UpdateTabs(); // the tab of the page that stays
        return;
    }
    FActive = Target;
    PlacePages();
    if (OnChange)
        OnChange(this);
}

void TPageControl::PlacePages()
{
    FImpl->Tabs->setGeometry(0, 0, Width(), TabHeight);
    for (TTabSheet *P : FPages) {
        // Leaves a margin of 2 around the page below the tabs. At the initial 289 by 193 a page
        // lies at (2, 26) and measures 285 by 165. The limit of 0 keeps a very small control from
        // giving negative sizes.
        P->SetBounds(2, TabHeight + 2, std::max(Width() - 4, 0),
                     std::max(Height() - TabHeight - 4, 0));
        P->SetVisible(P == FActive);
    }
}

void TPageControl::BoundsChanged(bool Moved, bool Sized)
{
    TWinControl::BoundsChanged(Moved, Sized);
    // Page bounds are relative to the control, so a mere move leaves them right.
    if (Sized)
        PlacePages();
}
