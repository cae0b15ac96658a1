// Combo settings and the list a combo owns: the list's settings at run
// time and at design time, settings that depend on each other, copying,
// resetting and storing a list.
#include "grid/control/TtsDropDownForm.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fresh grid is built for each case, and its design mode, selection colour and font are set
// before the first GetCombo call, because that call makes the list and the list is expected to
// start with those values.
TEST(GridCombo, TheGridsComboIsMadeOnceWithAListsSettings)
{
    struct Case
    {
        const char *Name;
        bool Design;
        int32_t Cols, Rows, DropDownCols;
        TtsGridMode Mode;
        TtsRowSelectMode RowSelect;
        TtsFocusBorder Focus;
    };
    const std::vector<Case> Cases = {
        {"run time", false, 1, 0, 1, gmListBox, rsSingle, fbDot},
        {"design time", true, 2, 4, 2, gmEdit, rsMulti, fbDouble},
    };
    for (const Case &C : Cases) {
        TtsGrid Grid(nullptr);
        Grid.SetName("Grid1");
        Grid.SetInDesignMode(C.Design);
        Grid.SetSelectionColor(clRed);
        Grid.Font()->SetName("Courier New");
        // Asking HasCombo must not create the combo, so this check has to stand before the first
        // GetCombo. The second GetCombo then has to return the same pointer.
        EXPECT_FALSE(Grid.HasCombo());
        TtsCombo *Combo = Grid.GetCombo();
        EXPECT_EQ(Grid.GetCombo(), Combo) << C.Name;
        TtsComboGrid *List = Combo->GetGrid();
        EXPECT_TRUE(List->IsComboGrid()) << C.Name;
        EXPECT_EQ(List->GetParentGrid(), &Grid) << C.Name;
        EXPECT_EQ(List->GetParentGridCombo(), Combo) << C.Name;
        // A list answers Grid() with itself; the grid that owns it is reached through
        // GetParentGrid.
        EXPECT_EQ(List->Grid(), List) << C.Name;
        // The grid's own list sits visible in its hidden drop-down form.
        EXPECT_TRUE(List->Visible()) << C.Name;
        EXPECT_EQ(List->Parent(), Grid.GetComboForm()) << C.Name;
        // Visible is the control's own flag, while Showing also depends on its parents, so a
        // visible list in a hidden form is not showing.
        EXPECT_FALSE(List->Showing()) << C.Name;
        EXPECT_EQ(List->Cols(), C.Cols) << C.Name;
        EXPECT_EQ(List->Rows(), C.Rows) << C.Name;
        EXPECT_EQ(Combo->GetDropDownRows(), 4) << C.Name;
        EXPECT_EQ(Combo->GetDropDownCols(), C.DropDownCols) << C.Name;
        EXPECT_EQ(Combo->GetValueCol(), 1) << C.Name;
        EXPECT_EQ(Combo->GetComboDisplayCol(), 1) << C.Name;
        EXPECT_EQ(Combo->GetCompareType(), ctCaseInsensitive) << C.Name;
        EXPECT_EQ(Combo->GetAutoSearch(), asNone) << C.Name;
        EXPECT_EQ(Combo->GetDropDownStyle(), ddDropDown) << C.Name;
        EXPECT_FALSE(List->StoreData()) << C.Name << ": the program turns the values on";
        EXPECT_EQ(List->GridMode(), C.Mode) << C.Name;
        EXPECT_EQ(List->RowSelectMode(), C.RowSelect) << C.Name;
        EXPECT_EQ(List->FocusBorder(), C.Focus) << C.Name;
        EXPECT_FALSE(List->GetHeadingOn()) << C.Name;
        EXPECT_FALSE(List->GetRowBarOn()) << C.Name;
        EXPECT_EQ(List->ScrollBars(), ssVertical) << C.Name;
        EXPECT_EQ(List->SelectionColor(), clRed) << C.Name;
        EXPECT_EQ(List->Font()->Name(), "Courier New") << C.Name;
        EXPECT_FALSE(List->Ctl3D()) << C.Name;
        EXPECT_EQ(List->DefaultRowHeight(), 14) << C.Name;
        // InvalidOp has to throw: ADD_FAILURE is reached only if it returns. The message is
        // prefixed with the owning grid's name, here "Grid1", followed by ".Combo".
        try {
            List->InvalidOp("bad");
            ADD_FAILURE();
        } catch (const EInvalidGridOperation &E) {
            EXPECT_EQ(std::string(E.Message()), "Grid1.Combo: bad") << C.Name;
        }
    }
}

TEST(GridCombo, AutoFillStartsASearchUnlessTheListIsRead)
{
    TtsGrid Grid(nullptr);
    TtsCombo *Combo = Grid.GetCombo();
    Combo->SetAutoFill(true);
    EXPECT_EQ(Combo->GetAutoSearch(), asTop);
    Combo->SetAutoSearch(asCenter);
    // Switching off and on again makes the setter run a real change; only a search of asNone is
    // replaced by asTop, so asCenter survives.
    Combo->SetAutoFill(false);
    Combo->SetAutoFill(true);
    EXPECT_EQ(Combo->GetAutoSearch(), asCenter) << "a search already chosen stays";

    // This order gives auto-fill without a search, a state that turning auto-fill on would not
    // leave by itself. A read that applied the setter's rule afterwards would end with asTop.
    Combo->SetAutoSearch(asNone);
    TMemoryStream S;
    WriteComponent(S, Combo->GetGrid());
    // Writing leaves the position at the end of the stream, so it must go back to 0 before
    // reading.
    S.SetPosition(0);
    TtsComboGrid Read(nullptr, &Grid);
    ReadComponent(S, &Read);
    EXPECT_TRUE(Read.GetAutoFill());
    EXPECT_EQ(Read.GetAutoSearch(), asNone) << "what the stream says stands";

    // With auto-fill on and the search at asNone, the setter leaves auto-lookup off.
    Combo->SetAutoLookup(true);
    EXPECT_FALSE(Combo->GetAutoLookup());
}

TEST(GridCombo, AStoredListKeepsItsSettings)
{
    TtsGrid Grid(nullptr);
    TtsCombo *Combo = Grid.GetCombo();
    Combo->SetDropDownRows(7);
    // The value column is set to 2 while the list still has one column; SetCols(2) follows below,
    // and the 2 must survive both that and the stream.
    Combo->SetValueCol(2);
    Combo->SetCompareType(ctCaseSensitive);
    Combo->SetDropDownStyle(ddDropDownList);
    Combo->SetValueColSorted(true);
    Combo->GetGrid()->SetCols(2);
    TMemoryStream S;
    WriteComponent(S, Combo->GetGrid());
    // The size is passed explicitly because the stream is binary and may hold zero bytes, at which
    // a plain C string would end.
    std::string Bytes(reinterpret_cast<const char *>(S.Memory()), static_cast<size_t>(S.Size()));
    // Property names are stored behind a length byte, and "DropDownCols" has 12 characters, hence
    // 0x0c. The literal is split because the D would otherwise be read as another hex digit of the
    // escape.
    EXPECT_NE(Bytes.find("\x0c"
                         "DropDownCols"),
              std::string::npos)
        << "always stored";
    EXPECT_EQ(Bytes.find("ComboDisplayCol"), std::string::npos) << "at its default";
    EXPECT_EQ(Bytes.find("Anchors"), std::string::npos) << "not a list's property";
    S.SetPosition(0);
    TtsComboGrid Read(nullptr, &Grid);
    ReadComponent(S, &Read);
    EXPECT_EQ(Read.GetDropDownRows(), 7);
    // Never set in this test, so it stays at 1 although the list has two columns.
    EXPECT_EQ(Read.GetDropDownCols(), 1);
    EXPECT_EQ(Read.GetValueCol(), 2);
    EXPECT_EQ(Read.GetCompareType(), ctCaseSensitive);
    EXPECT_EQ(Read.GetDropDownStyle(), ddDropDownList);
    EXPECT_TRUE(Read.GetValueColSorted());
    EXPECT_EQ(Read.Cols(), 2);
}

TEST(GridCombo, AssignCopiesTheListAndResetClearsIt)
{
    TtsGrid Grid(nullptr);
    TtsGrid Other(nullptr);
    TtsCombo *From = Grid.GetCombo();
    // Storing is off in a new list and a run-time list has no rows, so both are set before the
    // cell in row 2 gets its value.
    From->GetGrid()->SetStoreData(true);
    From->GetGrid()->SetRows(2);
    From->GetGrid()->SetCellValue(1, 2, Variant("Apple"));
    From->GetGrid()->SetLineColor(clRed);
    TtsCombo *To = Other.GetCombo();
    To->Assign(From);
    EXPECT_EQ(To->GetGrid()->Rows(), 2);
    EXPECT_EQ(VarToStr(To->GetGrid()->GetCellValue(1, 2)), "Apple");
    EXPECT_EQ(To->GetGrid()->LineColor(), clRed);
    EXPECT_EQ(To->GetGrid()->GetParentGridCombo(), To) << "the list still belongs to its combo";
    To->Reset();
    // Only the loss of the assigned red is checked, not which colour replaces it.
    EXPECT_NE(To->GetGrid()->LineColor(), clRed);
    EXPECT_TRUE(To->GetGrid()->GetEnablePaint());
}

} // namespace
