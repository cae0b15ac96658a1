#pragma once
// Column widths and heading heights of a grid that shows a report or a
// small table, measured in the fonts the cells are drawn in.
#include <cstdint>

class TListView;

class TtsGrid;

// Sizes each column of the grid to its widest text, measured with the list
// view in the cell's font. With headings in the first row a heading may
// wrap at blanks: its column is made wide enough for its longest word, and
// for the heading to need no more than three lines; the heading row then
// grows to hold the heading with the most lines (GridHeadingRowHeight).
// With FitGridWidth the grid becomes as wide as its columns plus 20.
void SetGridColumnWidths(TtsGrid *Grid, TListView *Measure, bool HeadingsInFirstRow = true,
                         bool FitGridWidth = false);
// The height that row 1 needs to show every column's heading whole,
// wrapped at blanks within the column's width.
int32_t GridHeadingRowHeight(TtsGrid *Grid, TListView *Measure);
