/*
 * Shows a tree of menu entries as a Qt menu. Popup builds a new MenuWidget with Fill, which calls
 * itself for submenus, and shows it without waiting. The widget stays in FMenu after it closes,
 * until the next Popup replaces it.
 */
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/private/QtBridge.h"

#include <QAction>
#include <QMenu>

namespace {

// Qt's menus mark accelerators with '&' as the program's captions do.
void Fill(QMenu *Menu, TMenuItem *Items)
{
    for (int I = 0; I < Items->Count(); ++I) {
        TMenuItem *Item = Items->Items(I);
        if (!Item->Visible())
            continue;
        if (Item->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        if (Item->Count() > 0) {
            QMenu *Sub = Menu->addMenu(QString::fromUtf8(Item->Caption().c_str()));
            Sub->setEnabled(Item->Enabled());
            Fill(Sub, Item);
            continue;
        }
        QAction *A = Menu->addAction(QString::fromUtf8(Item->Caption().c_str()));
        A->setEnabled(Item->Enabled());
        // Only a checked entry is made checkable, because setChecked has no effect on an
        // uncheckable action.
        A->setCheckable(Item->Checked());
        A->setChecked(Item->Checked());
        // The action keeps a plain pointer to the entry, so an entry must not be freed while the
        // menu can still be used.
        QObject::connect(A, &QAction::triggered, A, [Item] { Item->Click(); });
    }
}

} // namespace

struct TPopupMenu::MenuWidget : QMenu
{};

// The root entry has no component as owner; the unique_ptr alone frees it.
TPopupMenu::TPopupMenu(TComponent *AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr))
{
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int32_t X, int32_t Y)
{
    // Runs before the menu is built, so a handler can still change the entries about to be shown.
    if (OnPopup)
        OnPopup(this);
    FMenu = std::make_unique<MenuWidget>();
    // FMenu owns the widget; if closing deleted it too, it would be freed twice.
    FMenu->setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(FMenu.get(), FItems.get());
    FMenu->popup(QPoint(X, Y));
}

QMenu *QtBridge::Menu(const TPopupMenu &Popup) { return Popup.FMenu.get(); }

bool TPopupMenu::Showing() const { return FMenu && FMenu->isVisible(); }

int32_t TPopupMenu::ShownItemCount() const
{
    return Showing() ? static_cast<int32_t>(FMenu->actions().size()) : 0;
}

void TPopupMenu::CloseUp()
{
    if (FMenu)
        FMenu->close();
}
