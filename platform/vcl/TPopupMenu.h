#pragma once
// A menu that pops up at a point of the screen, usually over the control
// it belongs to (PopupComponent). It shows as a Qt menu built afresh from
// its entries each time; choosing an entry clicks it.
#include "platform/vcl/TMenuItem.h"

#include <memory>

class QMenu;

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
    // The menu on the screen, while it is shown.
    QMenu *Menu() const { return FMenu.get(); }

private:
    std::unique_ptr<TMenuItem> FItems;
    std::unique_ptr<QMenu> FMenu;
};
