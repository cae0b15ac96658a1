#include "app/GridColumnWidths.h"

#include "grid/control/TtsGrid.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TListView.h"
#include "grid/parts/TtsCol.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Room a cell's text leaves to the cell's edges, in pixels.
constexpr int32_t kCellPadding = 8;
// A heading wraps into no more lines than this unless a word is wider.
constexpr int32_t kMaxHeadingLines = 3;

std::vector<std::string> SplitAt(const std::string &Text, char Separator)
{
    std::vector<std::string> Parts;
    size_t Start = 0;
    for (;;) {
        size_t At = Text.find(Separator, Start);
        Parts.push_back(
            Text.substr(Start, At == std::string::npos ? std::string::npos : At - Start));
        if (At == std::string::npos)
            return Parts;
        Start = At + 1;
    }
}

// The widths of texts in the fonts of one grid. Each text is measured once
// in each font: a report's columns repeat many texts, and fitting a heading
// tries width after width with the same words.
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

// A text to be wrapped at blanks: the widths of the words of each of its
// lines, measured once for every width it is wrapped within.
class WrappedText
{
public:
    WrappedText(const std::string &Text, TextWidths &Widths) : Blank(Widths.Width(" "))
    {
        for (const std::string &Line : SplitAt(Text, '\n')) {
            std::vector<int32_t> &Words = Lines.emplace_back();
            for (const std::string &Word : SplitAt(Line, ' '))
                Words.push_back(Widths.Width(Word));
        }
    }

    // The lines the text takes within Width pixels; a word wider than
    // Width takes a line of its own.
    int32_t LinesWithin(int32_t Width) const
    {
        int32_t Count = 0;
        for (const std::vector<int32_t> &Words : Lines) {
            ++Count;
            int32_t Used = -1;
            for (int32_t W : Words) {
                if (Used >= 0 && Used + Blank + W > Width) {
                    ++Count;
                    Used = W;
                } else {
                    Used = Used < 0 ? W : Used + Blank + W;
                }
            }
        }
        return Count;
    }

private:
    int32_t Blank;
    std::vector<std::vector<int32_t>> Lines;
};

int32_t WidestPiece(const std::string &Text, char Separator, TextWidths &Widths)
{
    int32_t Widest = 0;
    for (const std::string &Line : SplitAt(Text, '\n'))
        for (const std::string &Piece :
             Separator == '\n' ? std::vector<std::string>{Line} : SplitAt(Line, Separator))
            Widest = std::max(Widest, Widths.Width(Piece));
    return Widest;
}

} // namespace

void SetGridColumnWidths(TtsGrid *Grid, TListView *Measure, bool HeadingsInFirstRow,
                         bool FitGridWidth)
{
    TextWidths Widths(Measure);
    int32_t Total = 0;
    for (int32_t Col = 1; Col <= Grid->Cols(); ++Col) {
        int32_t Widest = 0;
        for (int32_t Row = HeadingsInFirstRow ? 2 : 1; Row <= Grid->Rows(); ++Row) {
            Widths.SetFont(Grid->GiveCellFont(Col, Row));
            Widest =
                std::max(Widest, WidestPiece(VarToStr(Grid->GetCellValue(Col, Row)), '\n', Widths));
        }
        if (HeadingsInFirstRow && Grid->Rows() >= 1) {
            const std::string Heading = VarToStr(Grid->GetCellValue(Col, 1));
            Widths.SetFont(Grid->GiveCellFont(Col, 1));
            // Wider until the heading fits its lines; never wider than the
            // heading on one line.
            Widest = std::max(Widest, WidestPiece(Heading, ' ', Widths));
            const int32_t Whole = WidestPiece(Heading, '\n', Widths);
            const WrappedText Wrapped(Heading, Widths);
            while (Widest < Whole && Wrapped.LinesWithin(Widest) > kMaxHeadingLines)
                Widest += 4;
        }
        Grid->Col(Col)->SetWidth(Widest + kCellPadding);
        Total += Widest + kCellPadding;
    }
    if (FitGridWidth)
        Grid->SetWidth(Total + 20);
}

int32_t GridHeadingRowHeight(TtsGrid *Grid, TListView *Measure)
{
    int32_t Height = Grid->DefaultRowHeight();
    if (Grid->Rows() < 1)
        return Height;
    TextWidths Widths(Measure);
    for (int32_t Col = 1; Col <= Grid->Cols(); ++Col) {
        TFont *Font = Grid->GiveCellFont(Col, 1);
        Widths.SetFont(Font);
        TCanvas Canvas;
        Canvas.SetFont(Font);
        const int32_t Lines = WrappedText(VarToStr(Grid->GetCellValue(Col, 1)), Widths)
                                  .LinesWithin(Grid->Col(Col)->Width() - kCellPadding);
        Height = std::max(Height, Lines * Canvas.TextHeight("Ag") + 4);
    }
    return Height;
}
