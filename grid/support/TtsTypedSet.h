// A set of plain values: each node copies its key into Item and orders keys
// by the value type's own comparison. The string, integer, real and Variant
// sets are instances of it.
#pragma once

#include "grid/support/TtsCustomSet.h"

// Order answers how key compares with item: ordSmaller when it sorts before.
template <class T, TtsSetOrder (*Order)(const T &key, const T &item)>
class TtsTypedSetNode : public TtsSetNode
{
public:
    T Item;

    explicit TtsTypedSetNode(const void *key) : TtsSetNode(key), Item(*static_cast<const T *>(key))
    {
    }

    void Assign(const TtsSetNode &other) override
    {
        TtsSetNode::Assign(other);
        if (auto typed = dynamic_cast<const TtsTypedSetNode *>(&other))
            Item = typed->Item;
    }

    TtsSetOrder Compare(TtsCustomSet *, const void *key) const override
    {
        return Order(*static_cast<const T *>(key), Item);
    }

    void *Value() const override { return const_cast<T *>(&Item); }
};

template <class Node, class T> class TtsTypedSet : public TtsCustomSet
{
public:
    // The address of the stored value, new or already present.
    T *Add(const T &key) { return static_cast<T *>(AddNode(&key)->Value()); }

    // The address of the stored value equal to key, or nil.
    T *Get(const T &key)
    {
        TtsSetNode *node = GetNode(Root(), &key);
        return node ? static_cast<T *>(node->Value()) : nullptr;
    }

    // Removes and frees the value equal to key; false when there was none.
    bool Remove(const T &key)
    {
        TtsSetNode *node = RemoveNode(&key);
        if (!node)
            return false;
        node->Release(false);
        return true;
    }

protected:
    TtsSetNode *NewNode(const void *key) override { return new Node(key); }
};
