#pragma once
// The combo settings that the grid, a column, a row or a cell owns: they own
// one drop-down list (TtsComboGrid, a complete grid with ten settings that
// say how it behaves as a list) and forward every setting to it. The list
// is a grid, so the settings' members are defined where the grid is known.
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TPersistent.h"

#include <cstdint>
#include <memory>

class TStream;
class TtsBaseGrid;
class TtsComboGrid;

// The combo settings of a grid, column, row or cell.
class TtsCombo : public TPersistent
{
public:
    explicit TtsCombo(TtsBaseGrid *AGrid);
    ~TtsCombo() override;
    TtsCombo(const TtsCombo &) = delete;
    TtsCombo &operator=(const TtsCombo &) = delete;

    TtsComboGrid *GetGrid() const { return FComboGrid.get(); }
    // The list's default column width.
    void SetDefaultColWidth(int32_t Value);
    // The list as a component stream: read into the list (which keeps no
    // stored name) or written from it.
    void ReadList(TStream &Stream);
    void WriteList(TStream &Stream) const;
    void Assign(const TPersistent *Source) override;

    virtual int32_t GetDropDownRows() const;
    virtual int32_t GetDropDownCols() const;
    virtual int32_t GetValueCol() const;
    virtual int32_t GetComboDisplayCol() const;
    virtual bool GetValueColSorted() const;
    virtual TtsComboCompareType GetCompareType() const;
    virtual TtsComboAutoSearchType GetAutoSearch() const;
    virtual bool GetAutoFill() const;
    virtual TtsConvertCase GetAutoFillConvertCase() const;
    virtual bool GetAutoLookup() const;
    virtual TtsDropDownStyle GetDropDownStyle() const;
    virtual void SetDropDownRows(int32_t Value);
    virtual void SetDropDownCols(int32_t Value);
    virtual void SetValueCol(int32_t Value);
    virtual void SetComboDisplayCol(int32_t Value);
    virtual void SetValueColSorted(bool Value);
    virtual void SetCompareType(TtsComboCompareType Value);
    virtual void SetAutoSearch(TtsComboAutoSearchType Value);
    virtual void SetAutoFill(bool Value);
    virtual void SetAutoFillConvertCase(TtsConvertCase Value);
    virtual void SetAutoLookup(bool Value);
    virtual void SetDropDownStyle(TtsDropDownStyle Value);
    // Every property of the list back at its defaults.
    virtual void Reset();

private:
    std::unique_ptr<TtsComboGrid> FComboGrid;
};
