#include "app/GridColumnWidths.h"

#include "grid/control/TtsGrid.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TListView.h"

#include <algorithm>
#include <string>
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

// The lines a text takes when wrapped at blanks within Width pixels; a word
// wider than Width takes a line of its own.
int32_t WrappedLines(const std::string &Text, int32_t Width, TListView *Measure)
{
    int32_t Lines = 0;
    const int32_t Blank = Measure->StringWidth(" ");
    for (const std::string &Line : SplitAt(Text, '\n')) {
        ++Lines;
        int32_t Used = -1;
        for (const std::string &Word : SplitAt(Line, ' ')) {
            const int32_t W = Measure->StringWidth(Word);
            if (Used >= 0 && Used + Blank + W > Width) {
                ++Lines;
                Used = W;
            } else {
                Used = Used < 0 ? W : Used + Blank + W;
            }
        }
    }
    return Lines;
}

int32_t WidestPiece(const std::string &Text, char Separator, TListView *Measure)
{
    int32_t Widest = 0;
    for (const std::string &Line : SplitAt(Text, '\n'))
        for (const std::string &Piece :
             Separator == '\n' ? std::vector<std::string>{Line} : SplitAt(Line, Separator))
            Widest = std::max(Widest, Measure->StringWidth(Piece));
    return Widest;
}

} // namespace

void SetGridColumnWidths(TtsGrid *Grid, TListView *Measure, bool HeadingsInFirstRow,
                         bool FitGridWidth)
{
    int32_t Total = 0;
    for (int32_t Col = 1; Col <= Grid->Cols(); ++Col) {
        int32_t Widest = 0;
        for (int32_t Row = HeadingsInFirstRow ? 2 : 1; Row <= Grid->Rows(); ++Row) {
            Measure->SetFont(Grid->GiveCellFont(Col, Row));
            Widest = std::max(Widest,
                              WidestPiece(VarToStr(Grid->GetCellValue(Col, Row)), '\n', Measure));
        }
        if (HeadingsInFirstRow && Grid->Rows() >= 1) {
            const std::string Heading = VarToStr(Grid->GetCellValue(Col, 1));
            Measure->SetFont(Grid->GiveCellFont(Col, 1));
            // Wider until the heading fits its lines; never wider than the
            // heading on one line.
            Widest = std::max(Widest, WidestPiece(Heading, ' ', Measure));
            const int32_t Whole = WidestPiece(Heading, '\n', Measure);
            while (Widest < Whole && WrappedLines(Heading, Widest, Measure) > kMaxHeadingLines)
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
    for (int32_t Col = 1; Col <= Grid->Cols(); ++Col) {
        TFont *Font = Grid->GiveCellFont(Col, 1);
        Measure->SetFont(Font);
        TCanvas Canvas;
        Canvas.SetFont(Font);
        const int32_t Lines = WrappedLines(VarToStr(Grid->GetCellValue(Col, 1)),
                                           Grid->Col(Col)->Width() - kCellPadding, Measure);
        Height = std::max(Height, Lines * Canvas.TextHeight("Ag") + 4);
    }
    return Height;
}
