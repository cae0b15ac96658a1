#pragma once
// A row of tabs over one area: unlike a page control there are no pages,
// the owner shows in the area whatever the chosen tab stands for. A change
// of tab by the user asks OnChanging first (which may refuse it) and then
// runs OnChange; setting TabIndex in code runs neither.
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TStrings.h"

#include <memory>

class TTabControl;

// The captions of the tabs, kept in the tab row itself.
class TTabStrings : public TStrings
{
public:
    explicit TTabStrings(TTabControl *AControl) : FControl(AControl) {}

    int32_t Count() const override;
    AnsiString Get(int32_t Index) const override;
    void Put(int32_t Index, const AnsiString &S) override;
    void Insert(int32_t Index, const AnsiString &S) override;
    void Delete(int32_t Index) override;
    void Clear() override;

private:
    TTabControl *FControl;
};

class TTabControl : public TWinControl
{
public:
    explicit TTabControl(TComponent *AOwner);
    ~TTabControl() override;

    TStrings *Tabs() const { return FTabs.get(); }
    // -1 when there are no tabs.
    int32_t TabIndex() const;
    void SetTabIndex(int32_t Value);
    // Clicks the tab as the mouse would: OnChanging may refuse it.
    void SelectTab(int32_t Index);
    // Chooses the tab after (or before) the current one, as the arrow keys
    // and Ctrl+Tab do: OnChanging may refuse it. With Wrap the last tab is
    // followed by the first. True when another tab was chosen.
    bool SelectNextTab(bool Forward, bool Wrap);

    // A fixed size for every tab; 0 sizes each to its caption.
    int32_t TabWidth() const { return FTabWidth; }
    void SetTabWidth(int32_t Value);
    int32_t TabHeight() const { return FTabHeight; }
    void SetTabHeight(int32_t Value);

    // The area under the tabs, in client coordinates.
    TRect DisplayRect() const;
    // Where the tab lies, in client coordinates: what a click aims at.
    TRect TabRect(int32_t Index) const;

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    // Focused, the control takes Left and Right to move between its tabs.
    void WMGetDlgCode(TWMGetDlgCode &Message) override;
    void WMSetFocus(TWMSetFocus &Message) override;
    void WMKillFocus(TWMKillFocus &Message) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    friend class TTabStrings;
    class Impl;
    void TabClicked(int Tab);
    void PlaceTabs();
    int32_t RowHeight() const;
    void BoundsChanged(bool Moved, bool Sized) override;

    std::unique_ptr<Impl> FImpl;
    std::unique_ptr<TTabStrings> FTabs;
    int32_t FTabWidth = 0;
    int32_t FTabHeight = 0;
    int32_t FShownTab = -1;
    bool FUpdating = false;
};
