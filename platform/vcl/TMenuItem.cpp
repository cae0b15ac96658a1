/*
 * Keeps a menu as a tree of entries linked both ways: the parent lists the child in FItems and the
 * child points back through FParent. Insert and Remove change both ends together, and the other
 * methods that alter the tree go through them. While an action is linked, the getters and Click
 * use it instead of the entry's own fields, which take over again once it is gone.
 */
#include "platform/vcl/TMenuItem.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/TAction.h"

#include <algorithm>

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
    // The children go first, then the entry takes itself out of its parent, so no list keeps a
    // pointer to it.
    Clear();
    if (FParent)
        FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem *Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem *Item)
{
    // An entry has at most one parent. To move it, call Remove first; a null Item raises the same
    // error.
    if (!Item || Item->FParent)
        throw EInvalidOperation("Menu inserted twice");
    // An Index equal to Count is allowed and appends, which is how Add works.
    if (Index < 0 || Index > Count())
        throw EListError("Menu index out of bounds");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem *Item)
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end())
        return;
    FItems.erase(It);
    Item->FParent = nullptr;
}

void TMenuItem::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError("Menu index out of bounds");
    TMenuItem *Item = FItems[static_cast<size_t>(Index)];
    // Remove clears FParent, so the destructor run by the delete below does not come back to this
    // list.
    Remove(Item);
    // An entry no component owns belongs to the menu.
    if (!Item->Owner())
        delete Item;
}

void TMenuItem::Clear()
{
    // Each Delete shortens the list by one, whether or not it frees the entry, so the loop ends.
    while (!FItems.empty())
        Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem *Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

AnsiString TMenuItem::Caption() const { return FAction ? FAction->Caption() : FCaption; }

bool TMenuItem::Checked() const { return FAction ? FAction->Checked() : FChecked; }

bool TMenuItem::Enabled() const { return FAction ? FAction->Enabled() : FEnabled; }

uint16_t TMenuItem::ShortCut() const { return FAction ? FAction->ShortCut() : FShortCut; }

int32_t TMenuItem::ImageIndex() const { return FAction ? FAction->ImageIndex() : FImageIndex; }

void TMenuItem::SetAction(TAction *Value)
{
    if (FAction)
        FAction->RemoveClient(this);
    FAction = Value;
    // The entry reads the action's state whenever it is shown.
    if (FAction)
        FAction->AddClient(this, [] {});
}

void TMenuItem::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The action is going away, so the pointer must be dropped before a getter uses it again.
    if (Operation == opRemove && AComponent == FAction)
        FAction = nullptr;
}

void TMenuItem::Click()
{
    if (FAction) {
        FAction->Execute();
        return;
    }
    if (FEnabled && OnClick)
        OnClick(this);
}

TMenuItem *TMenuItem::FindShortCut(uint16_t ShortCutKey)
{
    // 0 means no shortcut and would otherwise match the first entry without one.
    if (ShortCutKey == 0)
        return nullptr;
    for (TMenuItem *Item : FItems) {
        // Skipping a hidden or disabled entry skips its whole submenu too.
        if (!Item->Visible() || !Item->Enabled())
            continue;
        // An entry with a submenu never matches by its own shortcut; only its descendants are
        // searched. The first match in menu order wins.
        if (Item->Count() == 0 && Item->ShortCut() == ShortCutKey)
            return Item;
        if (TMenuItem *Found = Item->FindShortCut(ShortCutKey))
            return Found;
    }
    return nullptr;
}
