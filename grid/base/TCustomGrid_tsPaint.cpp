// How the base grid paints itself: the grid lines of the four areas (fixed
// corner, fixed rows, fixed columns, scrolling cells), then the cells of
// each area around the descendant's DrawCell with the background fill, the
// raised edges of fixed cells and the focus mark, and the window's colour
// beyond the last cell.
#include "grid/base/TCustomGrid_ts.h"
#include "platform/vcl/Gdi.h"

#include <algorithm>
#include <vector>

namespace {

// The lines of one direction over a bounds rectangle: one stroke of two
// points per line, all out in one call.
void DrawAxisLines(TCanvas *C, const TGridAxisDrawInfo &Axis, int32_t Start, bool Vertical,
                   const TRect &Bounds, TColor Colour, int32_t Width, bool Mirrored)
{
    if (Axis.LineExtent == 0)
        return;
    C->Pen()->SetStyle(TPenStyle::psSolid);
    C->Pen()->SetWidth(Width);
    C->Pen()->SetColor(Colour);
    int32_t From = Vertical ? Bounds.Left : Bounds.Top;
    int32_t End = Vertical ? Bounds.Right : Bounds.Bottom;
    std::vector<TPoint> Points;
    std::vector<int32_t> Counts;
    // Mirrored, a point lands one column right of the pixel it names, so a
    // vertical line moves one further to stay beside its cell.
    int64_t Pos = static_cast<int64_t>(From) + Axis.LineExtent / 2 +
                  (Start < Axis.CellCount ? Axis.ExtentOf(Start) : 0) + (Vertical && Mirrored);
    int32_t Cell = Start;
    do {
        int32_t P = static_cast<int32_t>(Pos);
        if (Vertical) {
            Points.push_back(TPoint{P, Bounds.Top});
            Points.push_back(TPoint{P, Bounds.Bottom});
        } else {
            Points.push_back(TPoint{Bounds.Left, P});
            Points.push_back(TPoint{Bounds.Right, P});
        }
        Counts.push_back(2);
        ++Cell;
        if (Cell >= Axis.CellCount)
            break;
        Pos += std::max(0, Axis.ExtentOf(Cell)) + Axis.LineExtent;
    } while (Pos <= static_cast<int64_t>(End) + Axis.LineExtent);
    C->PolyPolyline(Points.data(), Counts.data(), static_cast<int32_t>(Counts.size()));
}

} // namespace

void TCustomGrid_ts::ChangeGridOrientation(bool RightToLeft)
{
    // Mirrored, x runs leftwards from the client area's right edge.
    TCanvas *C = Canvas();
    C->SetWindowOrg(RightToLeft ? ClientWidth() : 0, 0);
    C->SetMirrored(RightToLeft);
    FCanvasMirrored = RightToLeft;
}

void TCustomGrid_ts::Paint()
{
    TCanvas *C = Canvas();
    if (UseRightToLeftAlignment())
        ChangeGridOrientation(true);
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    const TGridAxisDrawInfo &H = Info.Horz;
    const TGridAxisDrawInfo &V = Info.Vert;

    // ---- Lines ----
    if (H.LineExtent > 0 || V.LineExtent > 0) {
        TColor LineColour = clSilver;
        if (ColorToRGB(Color()) == ColorToRGB(clSilver))
            LineColour = clGray;
        auto Pass = [&](const TRect &Bounds, int32_t StartCol, int32_t StartRow, bool Fixed) {
            if (Bounds.Right <= Bounds.Left || Bounds.Bottom <= Bounds.Top)
                return;
            TGridOptions HorzOpt = Fixed ? goFixedHorzLine : goHorzLine;
            TGridOptions VertOpt = Fixed ? goFixedVertLine : goVertLine;
            TColor On = Fixed ? clBlack : LineColour;
            TColor Off = Fixed ? FFixedColor : Color();
            auto Vert = [&] {
                DrawAxisLines(C, H, StartCol, true, Bounds, (FOptions & VertOpt) ? On : Off,
                              FGridLineWidth, FCanvasMirrored);
            };
            auto Horz = [&] {
                DrawAxisLines(C, V, StartRow, false, Bounds, (FOptions & HorzOpt) ? On : Off,
                              FGridLineWidth, FCanvasMirrored);
            };
            // The enabled kind ends up on top.
            if (FOptions & HorzOpt) {
                Vert();
                Horz();
            } else {
                Horz();
                Vert();
            }
        };
        Pass(Rect(0, 0, H.FixedEdge, V.FixedEdge), 0, 0, true);
        Pass(Rect(H.FixedEdge, 0, H.ScrollEdge, V.FixedEdge), LeftCol(), 0, true);
        Pass(Rect(0, V.FixedEdge, H.FixedEdge, V.ScrollEdge), 0, TopRow(), true);
        Pass(Rect(H.FixedEdge, V.FixedEdge, H.ScrollEdge, V.ScrollEdge), LeftCol(), TopRow(),
             false);
    }

    // ---- Cells ----
    TGridRect Sel = Selection();
    uint32_t EdgesA = 0;
    uint32_t EdgesB = 0;
    if (FOptions & goFixedVertLine) {
        EdgesA |= BF_RIGHT;
        EdgesB |= BF_LEFT;
    }
    if (FOptions & goFixedHorzLine) {
        EdgesA |= BF_BOTTOM;
        EdgesB |= BF_TOP;
    }
    bool Designing = InState(csDesigning);
    // The editor may hold the focus for the grid: the grid stays active.
    bool Active = IsActiveControl();
    auto Cells = [&](int32_t ACol, int32_t ARow, int32_t StartX, int32_t StartY, int32_t StopX,
                     int32_t StopY, TColor Colour, TGridDrawState PassState) {
        int64_t CurY = StartY;
        for (int32_t Row = ARow; CurY < StopY && Row < FRowCount; ++Row) {
            TRect Where;
            Where.Top = static_cast<int32_t>(CurY);
            Where.Bottom =
                static_cast<int32_t>(std::min<int64_t>(CurY + GetRowHeights(Row), INT32_MAX));
            int64_t CurX = StartX;
            for (int32_t Col = ACol; CurX < StopX && Col < FColCount; ++Col) {
                Where.Left = static_cast<int32_t>(CurX);
                Where.Right =
                    static_cast<int32_t>(std::min<int64_t>(CurX + GetColWidths(Col), INT32_MAX));
                CurX = static_cast<int64_t>(Where.Right) + H.LineExtent;
                if (Where.Right <= Where.Left || !C->RectVisible(Where))
                    continue;
                TGridDrawState State = PassState;
                bool Focus = Active && Col == FCurrent.X && Row == FCurrent.Y;
                if (Focus)
                    State |= gdFocused;
                if (CellInGridRect(Col, Row, Sel))
                    State |= gdSelected;
                // The editor covers the cell it edits.
                if (Focus && (FOptions & goEditing) && FEditorWanted && !Designing)
                    continue;
                if (FDefaultDrawing || Designing) {
                    C->SetFont(Font());
                    if ((State & gdSelected) &&
                        (!(State & gdFocused) ||
                         (FOptions & (goDrawFocusSelected | goRowSelect)))) {
                        C->Brush()->SetColor(clHighlight);
                        C->Font()->SetColor(clHighlightText);
                    } else {
                        C->Brush()->SetColor(Colour);
                    }
                    C->FillRect(Where);
                }
                DrawCell(Col, Row, Where, State);
                if (FDefaultDrawing && (State & gdFixed) && Ctl3D() && (EdgesA | EdgesB)) {
                    TRect Edge = Where;
                    if (!(EdgesA & BF_RIGHT))
                        Edge.Right += H.LineExtent;
                    else if (!(EdgesA & BF_BOTTOM))
                        Edge.Bottom += V.LineExtent;
                    DrawEdge(C, &Edge, BDR_RAISEDINNER, EdgesA);
                    DrawEdge(C, &Edge, BDR_RAISEDINNER, EdgesB);
                }
                // The mirrored canvas keeps the rectangle's sides in order,
                // so it needs no swapping of left and right.
                if (FDefaultDrawing && !Designing && (State & gdFocused) &&
                    !((FOptions & goEditing) && (FOptions & goAlwaysShowEditor)) &&
                    !(FOptions & goRowSelect))
                    C->DrawFocusRect(Where);
            }
            CurY = static_cast<int64_t>(Where.Bottom) + V.LineExtent;
        }
    };
    Cells(0, 0, 0, 0, H.FixedEdge, V.FixedEdge, FFixedColor, gdFixed);
    Cells(LeftCol(), 0, H.FixedEdge - FPixelColOffset, 0, H.ScrollEdge, V.FixedEdge, FFixedColor,
          gdFixed);
    Cells(0, TopRow(), 0, V.FixedEdge, H.FixedEdge, V.ScrollEdge, FFixedColor, gdFixed);
    Cells(LeftCol(), TopRow(), H.FixedEdge - FPixelColOffset, V.FixedEdge, H.ScrollEdge,
          V.ScrollEdge, Color(), 0);

    // One focus mark around the whole selected rows.
    if ((FOptions & goRowSelect) && FDefaultDrawing && !Designing && Focused()) {
        TRect Focus;
        GridRectToScreenRect(Sel, Focus, false);
        C->DrawFocusRect(Focus);
    }

    // ---- Beyond the last cell ----
    C->Brush()->SetColor(Color());
    if (H.ScrollEdge < H.ClientExtent)
        C->FillRect(Rect(H.ScrollEdge, 0, H.ClientExtent, V.ScrollEdge));
    if (V.ScrollEdge < V.ClientExtent)
        C->FillRect(Rect(0, V.ScrollEdge, H.ClientExtent, V.ClientExtent));
    if (UseRightToLeftAlignment())
        ChangeGridOrientation(false);
}
