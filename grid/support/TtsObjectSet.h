// A set of objects that order themselves. The grid keeps its cell property
// elements and the bitmaps of its value store in such sets.
#pragma once

#include "grid/support/TtsCustomSet.h"

#include <span>
#include <string>
#include <variant>

// One entry of a lookup key: the grid looks elements up by numbers (a
// column and a row) or by an object's identity.
using TtsConst = std::variant<int32_t, const void *>;
using TtsConstArray = std::span<const TtsConst>;

class TtsSetElement
{
public:
    TtsSetElement() = default;
    virtual ~TtsSetElement();
    TtsSetElement(const TtsSetElement &) = delete;
    TtsSetElement &operator=(const TtsSetElement &) = delete;

    // Frees the element; answers nil. A descendant that outlives its set
    // answers something else.
    virtual TtsSetElement *Release(bool flag);
    // How other (the key) compares with this element.
    virtual TtsSetOrder Compare(TtsCustomSet *set, const TtsSetElement *other) const;
    // How a key given as constants compares with this element. Must agree
    // with Compare.
    virtual TtsSetOrder CompareKey(TtsCustomSet *set, TtsConstArray key) const;
    virtual std::string StringValue() const;

    TtsSetElement *Copy() { return this; }
    void AssignCopy() {}
};

class TtsObjectSetNode : public TtsSetNode
{
public:
    TtsSetElement *Item;

    // Keeps the element itself; key is a TtsSetElement.
    explicit TtsObjectSetNode(const void *key);

    // Releases the element, then frees the node; answers the element's answer.
    void *Release(bool flag) override;
    // key is a TtsSetElement.
    TtsSetOrder Compare(TtsCustomSet *set, const void *key) const override;
    // key is a TtsConstArray.
    TtsSetOrder CompareKey(TtsCustomSet *set, const void *key) const override;
    void *Value() const override { return Item; }
};

// The base keeps each element it is given; a descendant that is to be
// assigned from another set overrides NewNode to copy the elements while
// GetAssigning is true, since two sets must never share an element.
class TtsObjectSet : public TtsCustomSet
{
public:
    // Adds the element; an equal element already held is released and
    // replaced. Answers the replaced element's Release answer, or nil.
    TtsSetElement *Add(TtsSetElement *element);
    TtsSetElement *Get(TtsConstArray key);
    // Removes and releases the element found by key; answers its Release
    // answer, nil when none was found.
    TtsSetElement *Remove(TtsConstArray key);

protected:
    TtsSetNode *NewNode(const void *key) override;
};
