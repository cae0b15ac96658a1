#pragma once
// Column widths and heading heights of a grid that shows a report or a
// small table, measured in the fonts the cells are drawn in.
#include <cstdint>

class TListView;

class TtsGrid;

// Sizes each column of the grid to the widest line of its values (the
// cells below the fixed rows, and below the headings of row 1), measured
// with the list view in the cell's font, then widens it in steps of 12
// pixels while a word of its heading (the text of row 1, or the column's
// heading) with a blank after it is wider in the heading font; each column
// is 12 pixels and two button edges wider than that. The heading row (row
// 1, or the grid's heading) becomes as high as the heading with the most
// lines, scaled with the screen. With FitGridWidth the grid becomes as wide
// as its columns and its row bar plus 20 and scrolls only up and down. A
// grid without rows is left alone.
void SetGridColumnWidths(TtsGrid *Grid, TListView *Measure, bool HeadingsInFirstRow = true,
                         bool FitGridWidth = false);
