#pragma once
// The catalogue's cohort variables and their picked values in the main
// window's controls: the list view of variables, and the list box of one
// variable's values.
#include "platform/vcl/AnsiString.h"

#include <vector>

class TListBox;
class TListView;

// One item per variable, its caption the variable's name and its first
// sub-item empty (the picked values go there).
void FillCoVarLV(TListView *ListView, const std::vector<AnsiString> &VariableNames);
// Stores the list box's selected lines as the variable's selection bits
// (one per line) and returns their texts joined by ", ".
AnsiString GetSelectedCovarString(TListBox *ListBox, std::vector<bool> &SelectionBits);
