#pragma once
// A menu that pops up at a point of the screen, usually over the control
// it belongs to (PopupComponent). It shows as a menu window built afresh from
// its entries each time; choosing an entry clicks it.
#include "platform/vcl/TMenuItem.h"

#include <memory>

class TPopupMenu : public TComponent
{
public:
    explicit TPopupMenu(TComponent *AOwner);
    ~TPopupMenu() override;

    TMenuItem *Items() const { return FItems.get(); }
    TComponent *PopupComponent = nullptr;
    bool AutoPopup = true;
    TNotifyEvent OnPopup;

    // Shows the menu at screen point (X, Y) and returns; the chosen entry
    // is clicked when the user picks it.
    virtual void Popup(int32_t X, int32_t Y);
    // Whether the menu is on the screen, and how many entries it shows
    // there (separators and submenus included; 0 when it is not shown).
    bool Showing() const;
    int32_t ShownItemCount() const;
    // Takes the menu off the screen, as Escape does, choosing nothing.
    void CloseUp();

private:
    // The menu window last shown (TPopupMenu.cpp).
    struct MenuWidget;
    friend struct QtBridge;
    std::unique_ptr<TMenuItem> FItems;
    std::unique_ptr<MenuWidget> FMenu;
};
