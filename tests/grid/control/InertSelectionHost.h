// A selection host that answers as a grid without lines, window or events:
// the selection's own rules ask nothing more of a grid, and fakes that
// answer only some of its questions start from it.
#pragma once

#include "grid/control/TtsGridSelectionHost.h"

class InertSelectionHost : public TtsGridSelectionHost
{
public:
    int32_t LineCount(TtsSelectType) const override { return 0; }
    int32_t DataRowCount() const override { return 0; }
    bool LineShown(TtsSelectType, int32_t) override { return false; }
    Modes SelectModes() const override { return Modes{}; }
    bool CheckDataCell(int32_t, int32_t) override { return false; }
    TGridCoord DisplayCellOf(int32_t, int32_t) override { return TGridCoord{}; }
    bool CellShownSelected(int32_t, int32_t) override { return false; }
    int32_t CurrentDisplayRow() const override { return 0; }
    void PutCurrentRowOn(int32_t) override {}
    bool StartSelectionChange() override { return false; }
    void DrawCurrentFocusRect() override {}
    void RedisplayControl(bool) override {}
    void CloseEditorForSelection() override {}
    void KeepCurrentRowSelected() override {}
    bool SelectionInColour() const override { return false; }
    void EnablePainting(bool) override {}
    LinesInView ViewOf(TtsSelectType) override { return LinesInView{}; }
    void ShowLineSelected(TtsSelectType, int32_t, bool) override {}
    void ShowRangeSelected(const TGridRect &, bool) override {}
    void DoRowSelection(int32_t, int32_t, bool, bool) override {}
    void AddRowSelection(int32_t, int32_t) override {}
    void DeleteRowSelection(int32_t, int32_t) override {}
    void DeleteAllRowSelection() override {}
    void AnnounceGridStatus() override {}
    void DoSelectChanged(TtsSelectType, bool) override {}
    void DoGridStatusChanged(TtsGridStatus, TtsGridStatus) override {}
};
