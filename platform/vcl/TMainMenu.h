#pragma once
// A form's menu bar: one drop-down menu per top entry, built afresh from
// the entries each time it opens, so captions, check marks and enabling are
// always the entries' own. Shortcut keys reach the entries through the
// form's dialog keys (IsShortCut).
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TShiftState.h"

#include <cstdint>
#include <memory>

class TForm;
class TMainMenuBar;

class TMainMenu : public TComponent
{
public:
    explicit TMainMenu(TComponent *AOwner);
    ~TMainMenu() override;

    TMenuItem *Items() const { return FItems.get(); }

    // Puts the bar across the top of the form's window, where it follows
    // the window's width.
    void Attach(TForm *Form);
    // After top entries were added, removed or renamed.
    void Rebuild();
    // The bar's height in pixels (0 before it is attached).
    int32_t Height() const;
    // Clicks the enabled entry whose shortcut the key is; true when one was.
    bool IsShortCut(uint16_t Key, TShiftState Shift);
    // The captions of the top menus as the bar shows them.
    AnsiString BarCaption(int32_t Index) const;

private:
    std::unique_ptr<TMenuItem> FItems;
    std::unique_ptr<TMainMenuBar> FBar;
};
