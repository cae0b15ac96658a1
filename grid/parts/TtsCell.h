#pragma once
// The published stand-in of one cell: it holds a cell's address and passes
// every property to the grid's cell accessors, so that streaming a cell's
// properties reads and writes the grid's cell property set.
#include "platform/vcl/TPersistent.h"

#include <cstdint>

class TtsBaseGrid;

class TtsCell : public TPersistent
{
public:
    TtsCell(TtsBaseGrid *AGrid, int32_t ACol, int32_t ARow)
        : Grid(AGrid), DataCol(ACol), DataRow(ARow)
    {
    }

    const TPropTable *PublishedProps() const override;
    // "Combo": the cell's own combo list, while the cell shows a combo.
    void DefineProperties(TFiler &Filer) override;
    // From another cell, of this grid or another: every published property,
    // the combo settings, and the font only where the source has its own.
    void Assign(const TPersistent *Source) override;

    TtsBaseGrid *GetGrid() const { return Grid; }
    void SetGrid(TtsBaseGrid *Value) { Grid = Value; }
    bool GetAutoCreateFont() const;
    void SetAutoCreateFont(bool Value);

    TtsBaseGrid *Grid;
    int32_t DataCol;
    int32_t DataRow;
};
