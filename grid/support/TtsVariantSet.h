// A set of Variants ordered by the class library's Variant comparison. A
// pair that compares neither less nor equal (an empty value against a
// number, say) counts as larger.
#pragma once

#include "grid/support/TtsTypedSet.h"
#include "platform/vcl/Variant.h"

inline TtsSetOrder TtsVariantOrder(const Variant &key, const Variant &item)
{
    switch (VarCompareValue(key, item)) {
    case TVariantRelationship::vrEqual:
        return ordEqual;
    case TVariantRelationship::vrLessThan:
        return ordSmaller;
    default:
        return ordLarger;
    }
}

using TtsVariantSetNode = TtsTypedSetNode<Variant, TtsVariantOrder>;

class TtsVariantSet : public TtsTypedSet<TtsVariantSetNode, Variant>
{};
