#pragma once
// A list of owned items of one kind, streamed as a sequence of items each
// with its published properties.
#include "platform/vcl/TPersistent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCollection;

class TCollectionItem : public TPersistent
{
public:
    explicit TCollectionItem(TCollection *ACollection) : FCollection(ACollection) {}
    TCollection *Collection() const { return FCollection; }
    int32_t Index() const;

private:
    TCollection *FCollection;
};

class TCollection : public TPersistent
{
public:
    using TItemFactory = std::function<TCollectionItem *(TCollection *)>;

    explicit TCollection(TItemFactory AFactory) : FFactory(std::move(AFactory)) {}
    ~TCollection() override;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TCollectionItem *Item(int32_t Index) const
    {
        return FItems.at(static_cast<size_t>(Index)).get();
    }
    // A new item of the collection's kind, appended.
    TCollectionItem *Add();
    void Clear() { FItems.clear(); }
    void Delete(int32_t Index);

private:
    TItemFactory FFactory;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
};
