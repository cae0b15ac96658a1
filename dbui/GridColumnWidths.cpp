#include "dbui/GridColumnWidths.h"

#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TListView.h"
#include "reports/ScreenScale.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The step by which a column widens until every word of its heading fits.
constexpr int32_t kHeadingStep = 12;
// Room a cell's text leaves to the cell's edges, besides the button edges.
constexpr int32_t kCellPadding = 12;
// Room a grid fitted to its columns leaves beside them: the vertical scroll
// bar.
constexpr int32_t kGridMargin = 20;

// The pieces of a text between any of the separators.
std::vector<std::string> SplitAtAny(const std::string &Text, const char *Separators)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    for (;;) {
        size_t At = Text.find_first_of(Separators, Start);
        Parts.push_back(
            Text.substr(Start, At == std::string::npos ? std::string::npos : At - Start));
        if (At == std::string::npos)
            return Parts;
        Start = At + 1;
    }
}

// The widths of texts in the fonts of one grid. Each text is measured once
// in each font: a report's columns repeat many texts.
class TextWidths
{
public:
    explicit TextWidths(TListView *AMeasure) : Measure(AMeasure) {}

    void SetFont(TFont *Font)
    {
        if (Font == Current)
            return;
        Measure->SetFont(Font);
        Current = Font;
    }

    int32_t Width(const std::string &Text)
    {
        auto [At, Added] = Known[Current].try_emplace(Text, 0);
        if (Added)
            At->second = Measure->StringWidth(Text);
        return At->second;
    }

private:
    TListView *Measure;
    TFont *Current = nullptr;
    std::map<TFont *, std::unordered_map<std::string, int32_t>> Known;
};

} // namespace

void SetGridColumnWidths(TtsGrid *Grid, TListView *Measure, bool HeadingsInFirstRow,
                         bool FitGridWidth, const ColumnValues &WidestValues, bool NeverNarrower)
{
    if (Grid->Rows() < 1)
        return;
    TextWidths Widths(Measure);
    TFont *HeadingFont = Grid->HeadingFont();
    // The values lie below the fixed rows; headings in row 1 are never
    // values, or a column would be as wide as its heading on one line.
    const int32_t FirstValueRow = std::max(Grid->FixedRowCount(), HeadingsInFirstRow ? 1 : 0) + 1;
    int32_t Total = 0;
    int32_t MostLines = 1;
    for (int32_t Col = 1; Col <= Grid->Cols(); ++Col) {
        // The widest line of the values, each in the font it is drawn in.
        int32_t Widest = 0;
        if (WidestValues) {
            if (FirstValueRow <= Grid->Rows()) {
                Widths.SetFont(Grid->GiveCellFont(Col, FirstValueRow));
                for (const std::string &Value : WidestValues(Col))
                    for (const std::string &Line : SplitAtAny(Value, "\n"))
                        Widest = std::max(Widest, Widths.Width(Line));
            }
        } else {
            for (int32_t Row = FirstValueRow; Row <= Grid->Rows(); ++Row) {
                Widths.SetFont(Grid->GiveCellFont(Col, Row));
                for (const std::string &Line :
                     SplitAtAny(VarToStr(Grid->GetCellValue(Col, Row)), "\n"))
                    Widest = std::max(Widest, Widths.Width(Line));
            }
        }
        // Wider in steps while a word of the heading with a blank after it
        // is wider, in the font the heading is drawn in: the heading then
        // wraps between its words.
        const std::string Heading = HeadingsInFirstRow ? VarToStr(Grid->GetCellValue(Col, 1))
                                                       : Grid->Col(Col)->GetHeading();
        Widths.SetFont(HeadingsInFirstRow ? Grid->GiveCellFont(Col, 1)
                                          : Grid->GiveHeadingFont(Col));
        for (const std::string &Word : SplitAtAny(Heading, " \n"))
            while (Widths.Width(Word + " ") > Widest)
                Widest += kHeadingStep;
        int32_t Width = Widest + kCellPadding + 2 * Grid->ButtonEdgeWidth;
        if (NeverNarrower)
            Width = std::max(Width, Grid->Col(Col)->Width());
        Grid->Col(Col)->SetWidth(Width);
        Total += Width;
        MostLines = std::max(MostLines, HeadingsInFirstRow ? Grid->GetCellTextLines(Col, 1)
                                                           : Grid->GetHeadingTextLines(Col));
    }
    if (FitGridWidth) {
        // The row bar is no column: without its width beside them the last
        // column would be cut off, with no bar to scroll to it.
        int32_t Width = Total + kGridMargin + (Grid->GetRowBarOn() ? Grid->GetRowBarWidth() : 0);
        // Fewer columns than before: the last takes the room the others
        // leave.
        if (NeverNarrower && Width < Grid->Width() && Grid->Cols() > 0) {
            TtsCol *Last = Grid->Col(Grid->Cols());
            Last->SetWidth(Last->Width() + Grid->Width() - Width);
            Width = Grid->Width();
        }
        Grid->SetWidth(Width);
        Grid->SetScrollBars(ssVertical);
    }
    // The heading row as high as the heading with the most lines.
    TCanvas Canvas;
    Canvas.SetFont(HeadingFont);
    const int32_t Height = static_cast<int32_t>(
        (Canvas.TextHeight("Ag") * MostLines + 2 * Grid->ButtonEdgeWidth) * ScreenScaleFactor());
    if (HeadingsInFirstRow)
        Grid->SetRowHeight(1, Height);
    else
        Grid->SetHeadingHeight(Height);
}
