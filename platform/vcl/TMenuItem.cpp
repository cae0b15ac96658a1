#include "platform/vcl/TMenuItem.h"

#include "platform/vcl/Exception.h"

#include <algorithm>

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
    Clear();
    if (FParent)
        FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem *Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem *Item)
{
    if (!Item || Item->FParent)
        throw EInvalidOperation("Menu inserted twice");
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
    Remove(Item);
    // An entry no component owns belongs to the menu.
    if (!Item->Owner())
        delete Item;
}

void TMenuItem::Clear()
{
    while (!FItems.empty())
        Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem *Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TMenuItem::Click()
{
    if (FEnabled && OnClick)
        OnClick(this);
}
