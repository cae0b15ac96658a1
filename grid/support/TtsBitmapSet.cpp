/*
 * Keeps bitmaps in a set ordered by address and counts the cells that use each. GetBitmap and
 * RemoveBitmap wrap the pointer in a one-entry key array, which CompareKey unwraps during the
 * search. AddBitmap leaves the count alone, so its caller must raise RefCount for each new use.
 * One process-wide set is made on demand by EnsureSharedBitmaps.
 */
#include "grid/support/TtsBitmapSet.h"

#include "platform/vcl/TBitmap.h"

#include <functional>
#include <memory>

namespace {

TtsSetOrder OrderOf(const void *key, const void *bitmap)
{
    // Built-in < on unrelated pointers has no guaranteed order; std::less gives the strict total
    // order the tree search depends on.
    std::less<const void *> less;
    if (less(key, bitmap))
        return ordSmaller;
    if (less(bitmap, key))
        return ordLarger;
    return ordEqual;
}

std::unique_ptr<TtsBitmapSet> &SharedSet()
{
    static std::unique_ptr<TtsBitmapSet> set;
    return set;
}

} // namespace

TtsBitmapElement::~TtsBitmapElement()
{
    if (OwnsBitmap)
        delete Bitmap;
}

TtsSetOrder TtsBitmapElement::Compare(TtsCustomSet *, const TtsSetElement *other) const
{
    return OrderOf(static_cast<const TtsBitmapElement *>(other)->Bitmap, Bitmap);
}

TtsSetOrder TtsBitmapElement::CompareKey(TtsCustomSet *, TtsConstArray key) const
{
    if (key.empty() || !std::holds_alternative<const void *>(key[0]))
        return ordEqual;
    return OrderOf(std::get<const void *>(key[0]), Bitmap);
}

void TtsBitmapSet::AddElement(TtsBitmapElement *element) { Add(element); }

TtsBitmapElement *TtsBitmapSet::GetBitmap(const TBitmap *bitmap)
{
    TtsConst key[] = {static_cast<const void *>(bitmap)};
    return static_cast<TtsBitmapElement *>(Get(key));
}

TtsBitmapElement *TtsBitmapSet::AddBitmap(TBitmap *bitmap)
{
    if (TtsBitmapElement *element = GetBitmap(bitmap))
        return element;
    auto *element = new TtsBitmapElement(bitmap);
    Add(element);
    return element;
}

void TtsBitmapSet::RemoveBitmap(const TBitmap *bitmap)
{
    TtsBitmapElement *element = GetBitmap(bitmap);
    if (!element)
        return;
    // With RefCount 2 the first call leaves 1 and keeps the element; the second reaches 0 and
    // removes it.
    if (--element->RefCount <= 0) {
        TtsConst key[] = {static_cast<const void *>(bitmap)};
        Remove(key);
    }
}

TtsBitmapSet *SharedBitmaps() { return SharedSet().get(); }

TtsBitmapSet &EnsureSharedBitmaps()
{
    if (!SharedSet())
        SharedSet() = std::make_unique<TtsBitmapSet>();
    return *SharedSet();
}

// Afterwards SharedBitmaps answers null until EnsureSharedBitmaps makes a new set.
void FreeSharedBitmaps() { SharedSet().reset(); }
