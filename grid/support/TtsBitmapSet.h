// The distinct bitmaps that cells of value stores refer to, with how many
// cells use each. Bitmaps are told apart by identity, never by content.
#pragma once

#include "grid/support/TtsObjectSet.h"

#include <cstdint>

class TBitmap;

class TtsBitmapElement : public TtsSetElement
{
public:
    explicit TtsBitmapElement(TBitmap *bitmap) : Bitmap(bitmap) {}
    ~TtsBitmapElement() override;

    // Both order by the bitmap's address; key is a TtsBitmapElement, or a
    // key array whose first entry is the bitmap.
    TtsSetOrder Compare(TtsCustomSet *set, const TtsSetElement *other) const override;
    TtsSetOrder CompareKey(TtsCustomSet *set, TtsConstArray key) const override;

    TBitmap *Bitmap;
    int32_t RefCount = 0;    // cells that refer to the bitmap
    int32_t StreamIndex = 0; // picture number while a store is written
    bool OwnsBitmap = false; // the element frees the bitmap
};

class TtsBitmapSet : public TtsObjectSet
{
public:
    void AddElement(TtsBitmapElement *element);
    TtsBitmapElement *GetBitmap(const TBitmap *bitmap);
    // The bitmap's element, added (count 0, not owned) when absent.
    TtsBitmapElement *AddBitmap(TBitmap *bitmap);
    // One cell less refers to the bitmap; at no cell the element goes, and
    // with it a bitmap it owns.
    void RemoveBitmap(const TBitmap *bitmap);
};

// The bitmaps that loading stored cell values created, shared by every
// store of the process. Absent until the first picture is read.
TtsBitmapSet *SharedBitmaps();
// Makes SharedBitmaps when absent and answers it.
TtsBitmapSet &EnsureSharedBitmaps();
// Frees SharedBitmaps with the bitmaps it owns (at the unit's end).
void FreeSharedBitmaps();
