#pragma once
// Column widths and heading heights of a grid that shows a report or a
// small table, measured in the fonts the cells are drawn in.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
//
// WidestValues, when given, names for a column (from 1) the values among
// which lie its widest, all drawn in the font of its first value: a grid
// whose cells are worded as they are drawn need not word them all to be
// measured.
//
// With NeverNarrower a column already wider than that keeps its width, and
// a grid fitted to its columns never narrows (with fewer columns than
// before, the last takes the room): a grid that shows one set of rows
// after another keeps its width, and the window round it with it.
using ColumnValues = std::function<std::vector<std::string>(int32_t Col)>;
void SetGridColumnWidths(TtsGrid *Grid, TListView *Measure, bool HeadingsInFirstRow = true,
                         bool FitGridWidth = false, const ColumnValues &WidestValues = {},
                         bool NeverNarrower = false);
