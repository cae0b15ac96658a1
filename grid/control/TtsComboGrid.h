#pragma once
// A combo drop-down's list: a complete grid with ten settings that say how
// it behaves as a list, owned by the combo settings of a grid, column, row
// or cell.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCombo.h"

#include <cstdint>
#include <string>
#include <vector>

// A list's value-column texts as searches read them, with what they were
// read from: one per data row, folded to lower case in ASCII for a
// case-blind list, and whether each is all ASCII.
struct TtsComboSearchTexts
{
    uint64_t StoreMark = 0;
    uint64_t ShownMark = 0;
    int32_t Rows = -1;
    int32_t Cols = -1;
    int32_t ValueCol = -1;
    bool Folded = false;
    std::vector<std::string> Texts;
    std::vector<char> Ascii;
};

// The list. It publishes what a stored combo carries: the ten list
// settings and the grid properties that concern a list.
class TtsComboGrid : public TtsGrid
{
public:
    TtsComboGrid(TComponent *AOwner, TtsBaseGrid *AParentGrid);
    ~TtsComboGrid() override;

    const TPropTable *PublishedProps() const override;
    TtsBaseGrid *CreateSameGrid(TComponent *AOwner) const override;

    TtsComboGrid *Grid() { return FGrid; }
    TtsBaseGrid *GetParentGrid() const override { return FParentGrid; }
    void SetParentGrid(TtsBaseGrid *Value) { FParentGrid = Value; }
    TtsCombo *GetParentGridCombo() const { return FParentGridCombo; }
    void SetParentGridCombo(TtsCombo *Value) { FParentGridCombo = Value; }

    int32_t GetDropDownRows() const { return FDropDownRows; }
    virtual void SetDropDownRows(int32_t Value);
    int32_t GetDropDownCols() const { return FDropDownCols; }
    virtual void SetDropDownCols(int32_t Value);
    int32_t GetValueCol() const { return FValueCol; }
    virtual void SetValueCol(int32_t Value) { FValueCol = Value; }
    int32_t ComboDisplayCol() const { return FComboDisplayCol; }
    void SetComboDisplayCol(int32_t Value) { FComboDisplayCol = Value; }
    bool GetValueColSorted() const { return FValueColSorted; }
    virtual void SetValueColSorted(bool Value) { FValueColSorted = Value; }
    TtsComboCompareType GetCompareType() const { return FCompareType; }
    virtual void SetCompareType(TtsComboCompareType Value) { FCompareType = Value; }
    TtsComboAutoSearchType GetAutoSearch() const { return FAutoSearch; }
    virtual void SetAutoSearch(TtsComboAutoSearchType Value) { FAutoSearch = Value; }
    bool GetAutoFill() const { return FAutoFill; }
    // Filling in typed text needs a search: turning it on outside a load
    // starts searching from the top.
    virtual void SetAutoFill(bool Value);
    TtsConvertCase AutoFillConvertCase() const { return FAutoFillConvertCase; }
    void SetAutoFillConvertCase(TtsConvertCase Value) { FAutoFillConvertCase = Value; }
    TtsDropDownStyle GetDropDownStyle() const { return FDropDownStyle; }
    virtual void SetDropDownStyle(TtsDropDownStyle Value);
    // Kept for stored layouts: always false.
    bool GetAutoLookup() const { return false; }
    void SetAutoLookup(bool) {}

    // A click in a list at run time picks its row into the parent grid's
    // cell, unless a handler of the click took it.
    bool DoClickCell(int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp, int32_t DataRowUp,
                     TtsClickPosition DownPos, TtsClickPosition UpPos) override;

    // Fits the list to its drop-down counts while it is shown.
    virtual void AdjustComboGridExtents();

    TtsComboSearchTexts &SearchTexts() { return FSearchTexts; }

private:
    TtsComboGrid *FGrid;
    TtsBaseGrid *FParentGrid;
    TtsCombo *FParentGridCombo = nullptr;
    int32_t FDropDownRows = 4;
    int32_t FDropDownCols = 1;
    int32_t FValueCol = 1;
    int32_t FComboDisplayCol = 1;
    bool FValueColSorted = false;
    TtsComboCompareType FCompareType = ctCaseInsensitive;
    TtsComboAutoSearchType FAutoSearch = ::asNone;
    bool FAutoFill = false;
    TtsConvertCase FAutoFillConvertCase = afcOnEdit;
    TtsDropDownStyle FDropDownStyle = ddDropDown;
    TtsComboSearchTexts FSearchTexts;
};
