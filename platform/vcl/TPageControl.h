#pragma once
// Pages behind tabs. Each page is a TTabSheet whose parent is the page
// control; only the active page shows. A change of page asks OnChanging
// first (which may refuse it) and then runs OnChange.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TWinControl.h"

#include <memory>
#include <vector>

class TPageControl;

class TTabSheet : public TWinControl
{
public:
    explicit TTabSheet(TComponent *AOwner);
    ~TTabSheet() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &Value);
    void SetPageControl(TPageControl *Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);

private:
    friend class TPageControl;
    AnsiString FCaption;
    TPageControl *FPageControl = nullptr;
    bool FTabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject *Sender, bool &AllowChange)>;

class TPageControl : public TWinControl
{
public:
    explicit TPageControl(TComponent *AOwner);
    ~TPageControl() override;

    int32_t PageCount() const { return static_cast<int32_t>(FPages.size()); }
    TTabSheet *Pages(int32_t Index) const;
    TTabSheet *ActivePage() const { return FActive; }
    // Makes the page active without asking OnChanging.
    void SetActivePage(TTabSheet *Value);
    // Clicks the page's tab as the mouse would: OnChanging may refuse it.
    void SelectPage(TTabSheet *Page);
    // Chooses the page after (or before) the active one, as the arrow keys
    // and Ctrl+Tab do: OnChanging may refuse it. With Wrap the last page is
    // followed by the first. True when another page was chosen.
    bool SelectNextPage(bool Forward, bool Wrap);
    // Where the tab of the Index-th shown page lies, in the control's own
    // pixels.
    TRect TabRect(int32_t Index) const;

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    // Focused, the control takes Left and Right to move between its pages.
    void WMGetDlgCode(TWMGetDlgCode &Message) override;
    void WMSetFocus(TWMSetFocus &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    friend class TTabSheet;
    class Impl;
    void AddPage(TTabSheet *Page);
    void RemovePage(TTabSheet *Page);
    void UpdateTabs();
    void TabClicked(int Tab);
    void PlacePages();
    void BoundsChanged(bool Moved, bool Sized) override;

    std::unique_ptr<Impl> FImpl;
    std::vector<TTabSheet *> FPages;
    TTabSheet *FActive = nullptr;
    bool FUpdating = false;
};
