// The properties one data row gives to all its cells. A row has this
// object only while one of its properties differs from the initial value
// (the heading row always has one); its place in the display order, its id,
// its changed mark and its selection live in the row table and the grid, so
// they exist for rows without an object too.
#pragma once

#include "grid/parts/TtsLine.h"

#include <cstdint>
#include <memory>

class TtsBaseGrid;
class TtsCombo;
class TComponent;

class TtsRow : public TtsLine
{
public:
    explicit TtsRow(TtsBaseGrid *AGrid);
    ~TtsRow() override;

    int32_t DataRow() const { return FDataRow; }
    void SetDataRow(int32_t Value) { FDataRow = Value; }
    int32_t GetDisplayRow() const;
    void SetDisplayRow(int32_t Value);
    int32_t GetId() const;
    bool GetFixed() const;

    TAlignment Alignment() const { return FLook.Alignment; }
    bool Align() const { return FLook.Align; }
    TtsHorzAlignment HorzAlignment() const { return FLook.HorzAlignment; }

    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value);
    int32_t OldHeight() const { return FOldHeight; }
    void SetOldHeight(int32_t Value) { FOldHeight = Value; }
    void CopyHeight(int32_t Value);
    void CheckHeight(int32_t Previous);
    void InitHeight(int32_t Value)
    {
        FHeight = Value;
        FOldHeight = Value;
    }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ReadOnly() const { return FLook.ReadOnly; }

    virtual bool DefaultProps() const;
    virtual bool Empty() const { return DefaultProps(); }
    virtual void AssignProperties(const TtsRow &Source);
    void Assign(const TPersistent *Source) override;
    const TPropTable *PublishedProps() const override;
    void DefineProperties(TFiler &Filer) override;
    virtual void Reset(TtsProperties Props);

    // Gives the row combo settings of its own.
    void AssignCombo() override;
    void ResetCombo() override;

protected:
    bool InvalidateCells() override;
    bool IsCurrent() const override;
    void CheckCellData() override;
    void ReadOnlyChanged() override;
    TtsIntegerList &FontList() override;
    int32_t FontListIndex() const override { return FDataRow; }

private:
    int32_t FDataRow = 0;
    int32_t FHeight = 0;
    int32_t FOldHeight = 0;
    bool FVisible = true;
};
