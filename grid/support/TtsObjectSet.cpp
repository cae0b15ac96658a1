/*
 * Keeps objects in a set whose order the objects themselves decide: a node passes each comparison
 * on to its Item. Add hands an element over to the set, which from then on ends it through
 * Release; Get only lends it out, and Remove releases it before answering.
 */
#include "grid/support/TtsObjectSet.h"

// ---- TtsSetElement -------------------------------------------------------

TtsSetElement::~TtsSetElement() = default;

TtsSetElement *TtsSetElement::Release(bool)
{
    delete this;
    return nullptr;
}

TtsSetOrder TtsSetElement::Compare(TtsCustomSet *, const TtsSetElement *) const { return ordEqual; }

TtsSetOrder TtsSetElement::CompareKey(TtsCustomSet *, TtsConstArray) const { return ordEqual; }

std::string TtsSetElement::StringValue() const { return {}; }

// ---- TtsObjectSetNode ----------------------------------------------------

TtsObjectSetNode::TtsObjectSetNode(const void *key)
    : TtsSetNode(key), Item(static_cast<TtsSetElement *>(const_cast<void *>(key)))
{
}

void *TtsObjectSetNode::Release(bool flag)
{
    TtsSetElement *answer = Item ? Item->Release(flag) : nullptr;
    delete this;
    return answer;
}

TtsSetOrder TtsObjectSetNode::Compare(TtsCustomSet *set, const void *key) const
{
    return Item->Compare(set, static_cast<const TtsSetElement *>(key));
}

TtsSetOrder TtsObjectSetNode::CompareKey(TtsCustomSet *set, const void *key) const
{
    return Item->CompareKey(set, *static_cast<const TtsConstArray *>(key));
}

// ---- TtsObjectSet --------------------------------------------------------

TtsSetNode *TtsObjectSet::NewNode(const void *key) { return new TtsObjectSetNode(key); }

TtsSetElement *TtsObjectSet::Add(TtsSetElement *element)
{
    auto *node = static_cast<TtsObjectSetNode *>(AddNode(element));
    if (node->Item == element)
        return nullptr; // new, or this very element was already there
    // The new element is in place before the old one is released, so the node does not point at a
    // freed object while Release runs.
    TtsSetElement *old = node->Item;
    node->Item = element;
    return old->Release(false);
}

TtsSetElement *TtsObjectSet::Get(TtsConstArray key)
{
    // The address of the span itself travels as the untyped key. CompareKey casts it back to a
    // TtsConstArray, so another key type here would be misread.
    TtsSetNode *node = GetNode(Root(), &key);
    return node ? static_cast<TtsObjectSetNode *>(node)->Item : nullptr;
}

TtsSetElement *TtsObjectSet::Remove(TtsConstArray key)
{
    TtsSetNode *node = RemoveNode(&key);
    if (!node)
        return nullptr;
    return static_cast<TtsSetElement *>(node->Release(false));
}
