/*
 * Moves covariate data between the catalogue's plain strings and two controls, filling one list
 * view and reading one list box back.
 */
#include "app/CovariateControls.h"

#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"

void FillCoVarLV(TListView *ListView, const std::vector<AnsiString> &VariableNames)
{
    ListView->Clear();
    ListView->BeginUpdate();
    for (const AnsiString &Name : VariableNames) {
        TListItem *Item = ListView->AddItem();
        Item->Caption = Name;
        Item->SubItems = {AnsiString()};
        // The new item is the last one, hence count minus one.
        ListView->ItemChanged(ListView->ItemCount() - 1);
    }
    ListView->EndUpdate();
}

AnsiString GetSelectedCovarString(TListBox *ListBox, std::vector<bool> &SelectionBits)
{
    AnsiString Joined;
    // Sizing afresh clears bits left from an earlier selection.
    SelectionBits.assign(static_cast<size_t>(ListBox->Count()), false);
    for (int32_t I = 0; I < ListBox->Count(); ++I) {
        if (!ListBox->Selected(I))
            continue;
        SelectionBits[static_cast<size_t>(I)] = true;
        // Lines "A" and "C" give "A, C".
        if (!Joined.empty())
            Joined += ", ";
        Joined += ListBox->Item(I);
    }
    return Joined;
}
