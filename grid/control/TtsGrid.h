// The grid placed on forms: it adds no code and no state, and publishes the
// properties and events of the grid.
#pragma once

#include "grid/control/TtsCustomGrid.h"

class TtsGrid : public TtsCustomGrid
{
public:
    explicit TtsGrid(TComponent *AOwner) : TtsCustomGrid(AOwner) {}

    const TPropTable *PublishedProps() const override;
    TtsBaseGrid *CreateSameGrid(TComponent *AOwner) const override { return new TtsGrid(AOwner); }
};
