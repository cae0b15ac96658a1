#pragma once
// A list of text lines; with MultiSelect several can be selected. A bad
// index raises EListError. OnClick runs whenever the user changes the
// selection, with the keyboard as with the mouse, and for a click that
// changes nothing; changes the program makes do not run it.
#include "platform/vcl/TStdControl.h"

#include <vector>

class TListBox : public TStdControl
{
public:
    explicit TListBox(TComponent *AOwner);

    int32_t Count() const;
    void Add(const AnsiString &Line);
    void Clear();
    AnsiString Item(int32_t Index) const;

    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool Selected(int32_t Index) const;
    void SetSelected(int32_t Index, bool Value);
    // The focused line, -1 when none.
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);
    // How far the list scrolls sideways, in pixels.
    void SetHorizontalExtent(int32_t Pixels);
    int32_t HorizontalExtent() const { return FHorizontalExtent; }

private:
    friend class TListBoxMouseWatch;
    void Check(int32_t Index) const;
    void SelectionChanged();
    void ItemClicked();
    bool FMultiSelect = false;
    // Above 0 while the program itself changes the selection.
    int32_t FQuiet = 0;
    // Counts the user's changes of the selection; a click that changed
    // none runs OnClick when it ends, one that did has run it already.
    uint32_t FChanges = 0;
    uint32_t FChangesAtPress = 0;
    int32_t FHorizontalExtent = 0;
};
