#pragma once
// The grid's links to the image list and the mask definitions it names:
// through them the grid hears that pictures changed or that the component
// went, so that it never keeps a reference to a freed one.
#include "grid/support/TSMask.h"
#include "grid/support/TtsImageList.h"

class TtsBaseGrid;

class TtsGridImageLink : public TtsImageLink
{
public:
    explicit TtsGridImageLink(TtsBaseGrid *AGrid) : Grid(AGrid) {}
    void ImageChanged(TtsImage *Image) override;
    void ImageListDeleted() override;

    TtsBaseGrid *Grid;
};

class TtsGridMaskLink : public TtsMaskLink
{
public:
    explicit TtsGridMaskLink(TtsBaseGrid *AGrid) : Grid(AGrid) {}
    void MaskDefsDeleted() override;

    TtsBaseGrid *Grid;
};
