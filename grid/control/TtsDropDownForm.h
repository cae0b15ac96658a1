#pragma once
// The borderless pop-up form a combo list or a date-time picker drops down
// in, and the hooks that close an open drop-down when the user clicks
// elsewhere or another window is activated.
#include "platform/vcl/TForm.h"

#include <vector>

class TtsBaseGrid;

class TtsDropDownForm : public TForm
{
public:
    // The grid holds the form and frees it; the form has no parent.
    explicit TtsDropDownForm(TtsBaseGrid *AGrid);

    // A drop-down shows without a frame and without taking the activation
    // from the grid's form; otherwise the form is a tool window (the
    // date-time picker's modal pop-up).
    bool IsDropDown() const { return FIsDropDown; }
    void SetIsDropDown(bool Value);
    TtsBaseGrid *Grid() const { return FGrid; }

private:
    TtsBaseGrid *FGrid;
    bool FIsDropDown = true;
};

// The grids with an open drop-down, watched by the hooks: a grid is listed
// once; the hooks exist exactly while the list is not empty.
void AddDropDownGrid(TtsBaseGrid *Grid);
void RemoveDropDownGrid(TtsBaseGrid *Grid);
const std::vector<TtsBaseGrid *> &DropDownGrids();
