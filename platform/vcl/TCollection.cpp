/*
 * Keeps items in a vector that owns them, so Delete destroys the item and moves those after it
 * down by one.
 */
#include "platform/vcl/TCollection.h"

#include "platform/vcl/Exception.h"

int32_t TCollectionItem::Index() const
{
    for (int32_t I = 0; I < FCollection->Count(); ++I)
        if (FCollection->Item(I) == this)
            return I;
    // Also the answer while the factory is still constructing the item, as Add appends it
    // afterwards.
    return -1;
}

TCollection::~TCollection() = default;

TCollectionItem *TCollection::Add()
{
    FItems.emplace_back(FFactory(this));
    return FItems.back().get();
}

void TCollection::Delete(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds");
    FItems.erase(FItems.begin() + Index);
}
