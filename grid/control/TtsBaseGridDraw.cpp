// Drawing one cell: what the cell needs is gathered into a draw-data
// record, a program may change it or paint the cell itself, and the cell is
// then drawn by its kind: the row bar and headings as flat or raised
// buttons with their texts, data cells as text or empty, in the cell,
// selection or focus colours, with their 3D edges and the focus rectangle.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/parts/TtsGridCheckBox.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TtsImageList.h"
#include "grid/support/Tsglib.h"
#include "platform/vcl/TBitmap.h"

#include <algorithm>
#include <cstdint>

namespace {

// Line colour for the row bar and headings under the 3D look; the flat look draws the same lines
// in black.
constexpr TColor Gray3D = 0x808080;

// An inverted rectangle counts as empty too, since taking line or button widths off a narrow cell
// can push Right below Left.
bool Empty(const TRect &R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Keeps a canvas's font colour and restores it on the way out.
struct FontColorKeeper
{
    // The canvas is borrowed, not owned, so it must outlive the keeper. Only the font colour is
    // restored; brush and pen changes made meanwhile stay.
    TCanvas *C;
    TColor Kept;
    explicit FontColorKeeper(TCanvas *Canvas) : C(Canvas), Kept(Canvas->Font()->Color()) {}
    ~FontColorKeeper() { C->Font()->SetColor(Kept); }
};

} // namespace

// The draw state passed in is ignored; whether the cell is selected is asked from the grid itself.
void TtsBaseGrid::DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState)
{
    DoDrawCell(ACol, ARow, IsCellSelected(ACol, ARow), ARect);
}

// The order of steps matters. Fixed cells get their background and lines before PaintCell, so a
// program that paints the cell paints over them. The inversion for a selection comes last and is
// applied even when PaintCell returned true.
void TtsBaseGrid::DoDrawCell(int32_t ACol, int32_t ARow, bool Selected, const TRect &ARect)
{
    int32_t DataCol = GetDataCol(ACol);
    int32_t DataRow = GetDataRow(ARow);
    // Column 0 is the row bar and has no TtsCol, so only columns from 1 on are checked for being
    // hidden; likewise row 0, the heading, skips the row check.
    if (ACol >= 1) {
        TtsCol *Col = FGridCols->Col(DataCol);
        if (!Col || !Col->Visible())
            return;
    }
    if (ARow >= 1 && !IsRowVisible(DataRow))
        return;
    if (ACol < 1 || ARow < 1) {
        DrawFixedCellUnselected(ARect, ACol);
        DrawFixedLines(ARect, FHeading3D ? Gray3D : clBlack);
    }
    // Colours, font and alignment are left out here (Full is false). Data cells get them from
    // UpdateDrawData just before drawing, and headings fetch a full record of their own in
    // DrawHeadingText.
    TtsDrawData DD;
    GetDrawData(ACol, ARow, false, DD);
    if (!PaintCell(DD, ARect, Selected)) {
        bool InsertGrid = FGridMode == gmEditInsert;
        int32_t LastRow = RowCount() - 1;
        if (ACol < 1 && ARow >= 1) {
            // With only the heading and one row in insert mode (RowCount() is 2), the current row
            // 1 is also the last row. This test then fails, and the next branch lets CanDrawInsert
            // choose between the insert mark and the current mark. With more rows the current mark
            // wins on the current row, and another last row gets the insert mark.
            if (ARow == FCurDisplayRow && !(RowCount() <= 2 && InsertGrid))
                DrawCurrent(ARow);
            else if (ARow == LastRow && InsertGrid)
                ARow != FCurDisplayRow || CanDrawInsert() ? DrawInsert() : DrawCurrent(ARow);
        } else if (ACol >= 1 && ARow < 1) {
            DrawHeadingText(ACol, ARect);
        } else if (ACol >= 1 && ARow >= 1) {
            // The last row has no stored values while there are insertion rows, so it is drawn
            // empty without asking for data.
            if (DD.ControlType == ctNone || (ARow == LastRow && InsertionRows() > 0))
                DrawEmptyCell(DD, Selected);
            else
                CellLoaded(DD, Selected);
        }
    }
    // Selected data cells already carry the selection colours through CellColors, so inverting
    // them as well would spoil those. Fixed cells have no such colours and are always inverted, as
    // are data cells when selection colours are off.
    if (Selected && (ACol < 1 || ARow < 1 || !SelectionColorEnabled()))
        InvertCell(ACol, ARow, DD.VisibleRect, true, DrawCanvas());
}

// ---- The draw data ----

void TtsBaseGrid::GetDrawData(int32_t ACol, int32_t ARow, bool Full, TtsDrawData &DD)
{
    // Display positions serve for geometry and for comparison with the current cell; data
    // positions are what the Give functions are asked with.
    DD.DisplayCol = ACol;
    DD.DisplayRow = ARow;
    DD.DataCol = GetDataCol(ACol);
    DD.DataRow = GetDataRow(ARow);
    DD.Editing = false;
    DD.Is3D = GiveCell3D(DD.DataCol, DD.DataRow);
    // The row bar and headings count as text whatever the column holds.
    DD.ControlType = ACol >= 1 && ARow >= 1 ? GiveCellControlType(DD.DataCol, DD.DataRow) : ctText;
    if (Full) {
        DD.HorzAlignment = GiveCellHorzAlignment(DD.DataCol, DD.DataRow);
        DD.VertAlignment = GiveCellVertAlignment(DD.DataCol, DD.DataRow);
        DD.Color = GiveCellColor(DD.DataCol, DD.DataRow, DD.Is3D);
        DD.Font = GiveCellFont(DD.DataCol, DD.DataRow);
        DD.WordWrap = GiveCellWordWrap(DD.DataCol, DD.DataRow);
        DD.TransparentColor = clDefault;
    }
    DD.VisibleRect = TRect{};
    DD.CellRect = CellRect(ACol, ARow);
    // A cell without a visible area still gets its button type, but returns before SetDrawRect, so
    // the current button kept by Press is left alone. VisibleRect stays zero in this case.
    if (Empty(DD.CellRect)) {
        DD.TextRect = DD.CellRect;
        DD.ButtonRect = DD.CellRect;
        DD.ButtonType = ACol >= 1 && ARow >= 1
                            ? GiveCellButton(DD.DataCol, DD.DataRow, DD.DropDownStyle)
                            : btNone;
        DD.HasButton = DD.ButtonType != btNone;
        return;
    }
    // FetchDrawInfo runs after the cell's own attributes are set, because it hands them to the
    // program as starting values and takes back the changed ones.
    if (Full && ACol > 0 && ARow > 0 && ARow <= Rows())
        FetchDrawInfo(DD);
    // VisibleRect is taken before CellRect is resized below, and includes the grid lines, so an
    // inversion covers them too.
    DD.VisibleRect = DD.CellRect;
    DD.VisibleRect.Right += VertLineWidth();
    DD.VisibleRect.Bottom += HorzLineWidth();
    // A column or row near the largest extent ends at the largest
    // coordinate rather than wrapping.
    auto Saturated = [](int64_t V) {
        return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
    };
    // The cell is measured by its full column width without the line: with Left 100, width 64 and
    // a 1-pixel line, Right is 163. The sum is made in 64 bits, so Left 10 with width 2147483647
    // gives 2147483647 after clamping instead of a negative number.
    DD.CellRect.Right = Saturated(int64_t{DD.CellRect.Left} + GetColWidths(ACol) - VertLineWidth());
    DD.CellRect.Bottom =
        Saturated(int64_t{DD.CellRect.Top} + GetRowHeights(ARow) - HorzLineWidth());
    DD.TextRect = DD.CellRect;
    SetDrawRect(DD);
}

void TtsBaseGrid::SetDrawRect(TtsDrawData &DD)
{
    // Without a grid line a 3D cell gives up its last pixel column or row. Text, fill and the
    // raised edge, which covers just the top and left sides, all keep to TextRect.
    if (DD.Is3D) {
        if (VertLineWidth() == 0)
            DD.TextRect.Right -= 1;
        if (HorzLineWidth() == 0)
            DD.TextRect.Bottom -= 1;
    }
    // Headings have their own button layout and leave here, so measuring a heading does not
    // replace the current button kept by Press.
    if (DD.DisplayRow == 0) {
        GetHeadDrawData(DD.DisplayCol, DD);
        return;
    }
    DD.ButtonRect = TRect{};
    DD.ButtonType =
        DD.DisplayCol >= 1 ? GiveCellButton(DD.DataCol, DD.DataRow, DD.DropDownStyle) : btNone;
    DD.HasButton = DD.ButtonType != btNone;
    // Press is told of the button for each cell measured here, null included, so a cell without a
    // button does not leave the previous cell's button current.
    TtsCustomButton *Button = DD.HasButton ? GridCellButton(DD.DisplayCol, DD.ButtonType) : nullptr;
    FTopics->Press.SetCurrentButton(Button);
    if (Button) {
        // The button takes the right end of the cell, never reaching into
        // the text's 3-pixel margin.
        int32_t W = Button->FullWidth();
        int32_t OldRight = DD.TextRect.Right;
        DD.TextRect.Right -= W;
        // With a cell from 0 to 100 and a 17-pixel button, the text ends at 83 and the button
        // takes 83 to 100. In a 15-pixel cell the text would end at -2, so the button starts at 3
        // and ends at 15. TextRect then has a negative width, which the drawing methods test for.
        DD.ButtonRect = TRect{std::max(DD.TextRect.Left + 3, OldRight - W), DD.TextRect.Top,
                              DD.TextRect.Right + W, DD.TextRect.Bottom};
    }
}

void TtsBaseGrid::GetHeadDrawData(int32_t ACol, TtsDrawData &DD)
{
    // DrawFixedLines draws a heading's lines even when the grid has none, so the cell leaves a
    // pixel for them. For a 3D cell SetDrawRect has already taken that pixel from TextRect, hence
    // the test for Is3D; without it the text would lose it twice.
    if (VertLineWidth() == 0) {
        DD.CellRect.Right -= 1;
        if (!DD.Is3D)
            DD.TextRect.Right -= 1;
    }
    if (HorzLineWidth() == 0) {
        DD.CellRect.Bottom -= 1;
        if (!DD.Is3D)
            DD.TextRect.Bottom -= 1;
    }
    DD.TextRect.Right -= 1;
    // The text sinks with a heading held down as a whole.
    bool HeldAsCell = HeadingHeldAsCell(ACol);
    if (HeldAsCell) {
        DD.TextRect.Left += 1;
        DD.TextRect.Top += 1;
    }
    DD.ButtonRect = TRect{};
    TtsCol *Col = ACol >= 1 ? FGridCols->Col(DD.DataCol) : nullptr;
    if (!Col) {
        DD.HasButton = false;
        return;
    }
    // The column's own setting wins, and cbGrid defers to the grid's. When the whole heading acts
    // as the button, room is set aside only if there is a sort picture to show.
    TtsColHeadingButton Own = Col->HeadingButton();
    bool SmallButton = Own == cbButton || (Own == cbGrid && FHeadingButton == hbButton);
    bool CellButton = Own == cbCell || (Own == cbGrid && FHeadingButton == hbCell);
    DD.HasButton = SmallButton || (CellButton && Col->SortPicture() != spNone);
    if (!DD.HasButton)
        return;
    int32_t X = 0;
    int32_t Width = 0;
    // The button goes to the side away from the text and is 14 pixels wide either way. For a
    // heading from 0 to 100 with grid lines, right-aligned text starts at 12 and the button takes
    // 0 to 14; otherwise the text ends at 86 and the button takes 86 to 100.
    if (GiveCellHorzAlignment(DD.DataCol, 0) == htaRight) {
        DD.TextRect.Left += 12;
        X = DD.CellRect.Left;
        Width = std::min(DD.CellRect.Width(), 14);
    } else {
        DD.TextRect.Right -= 13;
        X = std::max(DD.CellRect.Left + 3, DD.TextRect.Right);
        Width = DD.CellRect.Right - X;
    }
    int32_t Bottom = std::min(DD.CellRect.Bottom + 1, GetHeadingHeight() + DD.CellRect.Top - 1);
    if (HeldAsCell) {
        Width += 1;
        Bottom -= 1;
    }
    DD.ButtonRect = TRect{X, DD.CellRect.Top + 1, X + Width, Bottom + 1};
}

void TtsBaseGrid::UpdateDrawData(TtsDrawData &DD, bool Editing)
{
    // Loading a value runs CellLoadedEvent between measuring and drawing, so the attributes are
    // asked for at this point rather than taken from GetDrawData.
    bool Was3D = DD.Is3D;
    DD.Is3D = GiveCell3D(DD.DataCol, DD.DataRow);
    DD.HorzAlignment = GiveCellHorzAlignment(DD.DataCol, DD.DataRow);
    DD.VertAlignment = GiveCellVertAlignment(DD.DataCol, DD.DataRow);
    DD.WordWrap = GiveCellWordWrap(DD.DataCol, DD.DataRow);
    DD.Color = GiveCellColor(DD.DataCol, DD.DataRow, DD.Is3D);
    DD.Font = GiveCellFont(DD.DataCol, DD.DataRow);
    DD.TransparentColor = clDefault;
    if (DD.DisplayCol > 0 && DD.DisplayRow > 0 && DD.DisplayRow <= Rows())
        FetchDrawInfo(DD);
    // Edit colours are applied last, so they override both the cell's own colours and those a
    // program set in GetDrawInfo.
    GetEditColor(DD, Editing);
    // Only a change of the 3D look affects the layout here. TextRect must go back to the whole
    // cell first, because SetDrawRect subtracts from it; otherwise the button's width would come
    // off twice.
    if (Was3D != DD.Is3D && DD.DisplayRow != 0) {
        DD.TextRect = DD.CellRect;
        SetDrawRect(DD);
    }
}

// Doing nothing leaves Info as FetchDrawInfo filled it, so the cell keeps its own attributes.
void TtsBaseGrid::GetDrawInfo(int32_t, int32_t, TtsDrawInfo &) {}

// False means that the cell was not painted, and DoDrawCell goes on to draw it.
bool TtsBaseGrid::PaintCell(TtsDrawData &, const TRect &, bool) { return false; }

void TtsBaseGrid::SetDrawFont(TtsDrawData &DD)
{
    // A font that is already the working copy is kept, so changes made to it earlier in the same
    // drawing, such as a program's in GetDrawInfo, survive a second call.
    if (FDrawFont && DD.Font == FDrawFont.get())
        return;
    if (!FDrawFont)
        FDrawFont = std::make_unique<TFont>();
    // The font is copied so that colouring it for one cell does not change the font shared by a
    // column or the whole grid. There is one copy per grid, so it holds good only until another
    // cell's font is assigned to it.
    FDrawFont->Assign(DD.Font ? DD.Font : Font());
    DD.Font = FDrawFont.get();
}

void TtsBaseGrid::FetchDrawInfo(TtsDrawData &DD)
{
    if (!ActivateDoGetDrawInfo())
        return;
    SetDrawFont(DD);
    // The initialisers follow the field order of TtsDrawInfo. The font is the working copy, so a
    // program may change it in place or put in another one; the pointer is read back afterwards.
    TtsDrawInfo Info{DD.Font,          DD.Color,        DD.WordWrap, DD.TransparentColor,
                     DD.VertAlignment, DD.HorzAlignment};
    GetDrawInfo(DD.DataCol, DD.DataRow, Info);
    // A default alignment is settled as left here, so DD does not carry htaDefault on from this
    // method.
    if (Info.HorzAlignment == htaDefault)
        Info.HorzAlignment = htaLeft;
    DD.Font = Info.Font;
    DD.Color = Info.Color;
    DD.WordWrap = Info.WordWrap;
    DD.TransparentColor = Info.TransparentColor;
    DD.VertAlignment = Info.VertAlignment;
    DD.HorzAlignment = Info.HorzAlignment;
}

void TtsBaseGrid::GetEditColor(TtsDrawData &DD, bool Editing)
{
    DD.Editing = Editing;
    // The Editing flag is stored in every case, but the edit colours apply just to the current
    // cell, and only if it is a text cell below the heading.
    if (!Editing || DD.DisplayRow < 1 || DD.DisplayCol != FCurDisplayCol ||
        DD.DisplayRow != FCurDisplayRow || DD.ControlType != ctText)
        return;
    if (FEditColor != clNone)
        DD.Color = FEditColor;
    if (FEditFontColor != clNone) {
        // The copy has to be made before the colour is set, or the edit colour would stay in the
        // font other cells use.
        SetDrawFont(DD);
        DD.Font->SetColor(FEditFontColor);
    }
}

// ---- Fixed cells ----

void TtsBaseGrid::DrawFixedCellUnselected(const TRect &R, int32_t ACol)
{
    TCanvas *C = DrawCanvas();
    // The last pixel column and row are left out because DrawFixedLines draws there.
    TRect Inner{R.Left, R.Top, R.Right - 1, R.Bottom - 1};
    // The row bar takes the heading colour; a column heading may have a colour of its own, asked
    // for as row 0 of that column.
    C->Brush()->SetColor(ACol <= 0 ? FHeadingColor : GiveCellColor(GetDataCol(ACol), 0, false));
    C->FillRect(Inner);
    // A heading held down as a button shows sunken, whatever the 3D look.
    if (ACol != -1 && HeadingHeldAsCell(ACol))
        C->DrawEdge(Inner, BDR_SUNKENINNER, BF_TOPLEFT);
    else if (FHeading3D)
        C->DrawEdge(Inner, BDR_RAISEDINNER, BF_TOPLEFT);
}

void TtsBaseGrid::DrawFixedCellSelected(const TRect &R)
{
    TCanvas *C = DrawCanvas();
    TRect Inner{R.Left, R.Top, R.Right - 1, R.Bottom - 1};
    if (Empty(Inner))
        return;
    C->Brush()->SetColor(FHeadingColor);
    C->FillRect(Inner);
    // The fill gives the inversion a known background, so the result is the exact inverse of the
    // heading colour. The edge is drawn afterwards, so that it is not inverted.
    C->PatBlt(Inner.Left, Inner.Top, Inner.Width(), Inner.Height(), DSTINVERT);
    if (FHeading3D)
        C->DrawEdge(Inner, BDR_SUNKENINNER, BF_TOPLEFT);
}

void TtsBaseGrid::DrawGridCellUnselected(const TRect &R)
{
    TCanvas *C = DrawCanvas();
    C->Brush()->SetColor(Color());
    C->FillRect(TRect{R.Left, R.Top, R.Right - 1, R.Bottom - 1});
}

void TtsBaseGrid::DrawFixedLines(const TRect &R, TColor Colour)
{
    TCanvas *C = DrawCanvas();
    // Kept is declared before the guard and so is destroyed after it: the saved pen still exists
    // when the guard puts it back.
    TPen Kept;
    Kept.Assign(C->Pen());
    struct Restore
    {
        TCanvas *C;
        TPen &P;
        ~Restore() { C->SetPen(&P); }
    } Guard{C, Kept};
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetMode(pmCopy);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(Colour);
    // A line stops short of its end point, so the last one runs to Top - 1. For a cell from (0,0)
    // to (10,5) it goes from (0,4) to (9,4) and on towards (9,-1), which covers rows 4 to 0 of the
    // right side, corner included.
    C->MoveTo(R.Left, R.Bottom - 1);
    C->LineTo(R.Right - 1, R.Bottom - 1);
    C->LineTo(R.Right - 1, R.Top - 1);
}

void TtsBaseGrid::DrawHeadingText(int32_t ACol, const TRect &)
{
    TtsCol *Col = FGridCols->Col(GetDataCol(ACol));
    if (!Col || !Col->Visible())
        return;
    int32_t Accel = 0;
    AnsiString Text = TextAccelKey(Col->GetHeading(), Accel);
    TtsColHeadingButton Own = Col->HeadingButton();
    bool AnyButton = Own == cbButton || Own == cbCell ||
                     (Own == cbGrid && (FHeadingButton == hbButton || FHeadingButton == hbCell));
    // DoDrawCell has already drawn the background and lines, so a heading with no text, button or
    // sort picture needs nothing more.
    if (Text.empty() && !AnyButton && Col->SortPicture() == spNone)
        return;
    TtsDrawData DD;
    GetDrawData(ACol, 0, true, DD);
    TCanvas *C = DrawCanvas();
    C->Brush()->SetColor(DD.Color);
    C->SetFont(DD.Font);
    if (DD.TextRect.Width() >= 3 && !Text.empty()) {
        TRect R = WrappedTextRect(*C, DD, GetHeadingHeight());
        // A held heading's sunken text may use the pixel its edge gave up.
        if (DD.HorzAlignment != htaLeft && FTopics->Press.HeadingDownCol() >= 0 &&
            !ButtonInColHeading(ACol))
            R.Right += 1;
        DisplayText(*C, Text.c_str(), GetHeadingHeight(), R, DD.TextRect.Left + 3, DD.TextRect.Top,
                    HorzAlignmentToAlignment(DD.HorzAlignment), DD.VertAlignment,
                    DD.WordWrap != wwOff, Accel);
    }
    // The edge comes after the text because WrappedTextRect may fill the whole text area, which
    // would wipe out an edge drawn earlier.
    if (DD.Is3D && !HeadingHeldAsCell(ACol)) {
        TRect Edge = DD.CellRect;
        C->DrawEdge(Edge, BDR_RAISEDINNER, BF_TOPLEFT);
    }
    DrawHeadingButton(C, ACol, DD);
}

// ---- Data cells ----

void TtsBaseGrid::CellLoaded(TtsDrawData &DD, bool Selected)
{
    // FLastDrawn tells whether a cell was drawn: it is cleared here, the drawing methods set it to
    // the cell they finish, and it is compared below.
    FLastDrawn = TGridCoord{-1, -1};
    {
        auto Loading = FTopics->Editing.WhileLoading(DD.DataCol, DD.DataRow);
        Variant &Loaded = FTopics->Editing.LoadedValue();
        // The cell being edited shows its buffer, not the stored value.
        if (FCurrentCell && FCurrentCell->ValueSet(DD.DataCol, DD.DataRow)) {
            Loaded = FCurrentCell->BufferValue();
        } else {
            Loaded = GetDataValue(DD.DataCol, DD.DataRow, DD.ControlType);
            CellLoadedEvent(DD.DataCol, DD.DataRow, Loaded, DD.ControlType);
        }
    }
    // The loading scope has ended by now, but the loaded value is still read from Editing below.
    FTopics->Editing.ControlCellLoaded(DD);
    if (!FTopics->Editing.LoadedValue().IsEmpty())
        AssignCellValue(FTopics->Editing.LoadedValue(), DD, Selected);
    // Reached without a match when the value was empty or nothing drew it; the cell is then drawn
    // as empty rather than left with old pixels.
    if (FLastDrawn.X != DD.DisplayCol || FLastDrawn.Y != DD.DisplayRow)
        DrawEmptyCell(DD, Selected);
    FLastDrawn = TGridCoord{-1, -1};
}

void TtsBaseGrid::AssignCellValue(const Variant &Value, TtsDrawData &DD, bool Selected)
{
    // Passing false also clears DD.Editing, so a check cell drawn from here shows its picture
    // rather than the check box control.
    UpdateDrawData(DD, false);
    switch (DD.ControlType) {
    case ctText:
        DrawText(VarToStr(Value), DD, Selected);
        break;
    case ctPicture: {
        // A picture is a bitmap held by reference or the name of a picture
        // of the grid's image list.
        TBitmap *Bitmap = nullptr;
        // Bitmap and Item stay null for an unknown name, for an image list of another class and
        // for an object that is not a bitmap; DrawPicture is called all the same.
        TtsImage *Item = nullptr;
        if (Value.IsString()) {
            auto *List = dynamic_cast<TtsImageList *>(ImageList());
            if (List && List->IndexExists(Value)) {
                Item = List->GetImage(Value);
                Bitmap = Item ? Item->GetBitmap() : nullptr;
            }
        } else if (Value.IsNumeric()) {
            Bitmap = dynamic_cast<TBitmap *>(VariantToObject(Value));
        }
        DrawPicture(Bitmap, Item, DD, Selected);
        break;
    }
    case ctCheck:
        DrawCheck(Value, DD, Selected);
        break;
    // Control types without a drawing of their own here get the background, the edge and their
    // button, if they have one.
    default:
        DrawEmpty(DD, DD.ControlType, Selected);
        break;
    }
}

Variant TtsBaseGrid::EmptyCellValue(TtsControlType ControlType)
{
    // Text, check and picture cells have a blank value that is drawn like any other. The remaining
    // types return an unset Variant, by which DrawEmptyCell knows to call DrawEmpty directly.
    switch (ControlType) {
    case ctText:
        return Variant("");
    case ctCheck:
        return Variant(int32_t{cbGrayed});
    case ctPicture:
        return Variant(int32_t{0});
    default:
        return Variant();
    }
}

void TtsBaseGrid::DrawEmptyCell(TtsDrawData &DD, bool Selected)
{
    // Drawing an empty value starts no edit.
    StartEditOff Guard(this);
    Variant Value = EmptyCellValue(DD.ControlType);
    if (!Value.IsEmpty()) {
        AssignCellValue(Value, DD, Selected);
        return;
    }
    // AssignCellValue would have refreshed the attributes; on this path it was not called, so
    // colours and font must be fetched before filling.
    UpdateDrawData(DD, false);
    DrawEmpty(DD, DD.ControlType, Selected);
}

void TtsBaseGrid::DrawEmpty(TtsDrawData &DD, TtsControlType ControlType, bool Selected)
{
    if (!CanPaint())
        return;
    // A cell narrower than its button has a text part of negative width, and there is then nothing
    // to fill but the button part.
    if (!Empty(DD.CellRect) && DD.TextRect.Width() >= 0) {
        FillCellRect(DD, DD.TextRect, ControlType, Selected);
        if (DD.Is3D) {
            TRect R = DD.TextRect;
            DrawCanvas()->DrawEdge(R, BDR_RAISEDINNER, BF_TOPLEFT);
        }
    }
    // The focus rectangle goes on top of the filled areas, and the button is drawn after it, so
    // the rectangle does not run across the button.
    FillButtonPart(DD, Selected);
    DrawCellFocusRect(DD.DisplayCol, DD.DisplayRow);
    if (DD.HasButton)
        DrawButtonInCell(DD, Selected);
    FLastDrawn = TGridCoord{DD.DisplayCol, DD.DisplayRow};
}

void TtsBaseGrid::DrawText(const AnsiString &Text, TtsDrawData &DD, bool Selected)
{
    // Outside a paint the cell is only marked for repainting. FLastDrawn is not set, as nothing
    // has been drawn.
    if (!CanPaint()) {
        InvalidateCell(DD.DisplayCol, DD.DisplayRow);
        return;
    }
    if (Empty(DD.CellRect))
        return;
    // Text starts 3 pixels in, so a narrower part has no room for it. FillSelectionPart then
    // paints the first 3 pixels, which is just where a squeezed button begins.
    if (DD.TextRect.Width() > 3)
        DrawTextInRect(Text, DD, Selected, DD.Editing);
    else
        FillSelectionPart(ctText, DD, Selected);
    FillButtonPart(DD, Selected);
    DrawCellFocusRect(DD.DisplayCol, DD.DisplayRow);
    // A read-only cell shows its button only when the grid detects buttons
    // everywhere.
    bool Editable = FGridMode != gmBrowse && !CellIsReadOnly(DD.DataCol, DD.DataRow);
    if (DD.HasButton && FGridMode != gmListBox && (Editable || AlwaysDetectButton))
        DrawButtonInCell(DD, Selected);
    FLastDrawn = TGridCoord{DD.DisplayCol, DD.DisplayRow};
}

void TtsBaseGrid::CellColors(const TtsDrawData &DD, bool Selected, TColor &Back, TColor &FontColor)
{
    // Selection comes before focus, and clNone means keeping the cell's own colour. A selected
    // current cell gets no focus colours even when selection colours are off, since DoDrawCell
    // inverts it instead.
    Back = DD.Color;
    FontColor = DD.Font ? DD.Font->Color() : Font()->Color();
    if (Selected && SelectionColorEnabled()) {
        Back = FSelectionColor;
        if (FSelectionFontColor != clNone)
            FontColor = FSelectionFontColor;
    } else if (!Selected && DisplayFocusRect(DD.DisplayCol, DD.DisplayRow, true)) {
        if (FFocusColor != clNone)
            Back = FFocusColor;
        if (FFocusFontColor != clNone)
            FontColor = FFocusFontColor;
    }
}

TRect TtsBaseGrid::WrappedTextRect(TCanvas &C, const TtsDrawData &DD, int32_t Height)
{
    // Lines wrapped to the bottom end the text margin above the cell's
    // lower edge, as they start that margin right of its left edge, so that
    // descenders stay clear of the line below. The strip left is filled
    // with the cell's colour first.
    TRect R = DD.TextRect;
    if (DD.WordWrap == wwOff || DD.VertAlignment != vtaBottom)
        return R;
    // The measurement uses the font set on the canvas, so callers must select the cell's font
    // first. A cell without room for one line plus the margin keeps its full rectangle.
    const int32_t LineHeight = C.TextHeight("Ag");
    if (LineHeight <= 0 || !IsMultiLineText(Height, LineHeight) ||
        R.Bottom - R.Top < LineHeight + CellTextMargin)
        return R;
    // This fills with the current brush, so the caller must have set the cell's background colour
    // before.
    C.FillRect(R);
    R.Bottom -= CellTextMargin;
    return R;
}

void TtsBaseGrid::DrawTextInRect(const AnsiString &Text, TtsDrawData &DD, bool Selected, bool)
{
    TCanvas *C = DrawCanvas();
    // The font must be set before its colour, which it would otherwise replace, and before
    // WrappedTextRect measures the line height.
    C->SetFont(DD.Font ? DD.Font : Font());
    TColor Back = 0;
    TColor FontColor = 0;
    CellColors(DD, Selected, Back, FontColor);
    C->Brush()->SetColor(Back);
    C->Font()->SetColor(FontColor);
    const int32_t Height = GetRowHeights(DD.DisplayRow) - HorzLineWidth();
    DisplayText(*C, Text.c_str(), Height, WrappedTextRect(*C, DD, Height), DD.TextRect.Left + 3,
                DD.TextRect.Top, HorzAlignmentToAlignment(DD.HorzAlignment), DD.VertAlignment,
                DD.WordWrap != wwOff, 0);
    if (DD.Is3D) {
        TRect R = DD.TextRect;
        C->DrawEdge(R, BDR_RAISEDINNER, BF_TOPLEFT);
    }
}

TBitmap *TtsBaseGrid::GetCheckBoxBitmap(TCheckBoxState State, uint32_t &CopyMode, TRect &Source)
{
    // The check box keeps the program's pictures; without one the grid's
    // style picks a built-in picture.
    if (auto *Box = dynamic_cast<TtsGridCheckBox *>(GridCellControl(ctCheck)->ControlWindow()))
        return Box->GetCheckBoxBitmap(State, CopyMode, Source, false);
    return TtsGridCheckBox::BuiltInCheckBoxBitmap(static_cast<TtsGridCheckBoxStyle>(FCheckBoxStyle),
                                                  State, CopyMode, Source);
}

TRect TtsBaseGrid::CalcCheckRect(bool Is3D, const TRect &Source, const TRect &R, int32_t Margin)
{
    // Centred whatever the cell's alignment, one pixel left of the middle
    // and, for a 3D cell, one lower.
    const int32_t W = Source.Width();
    const int32_t H = Source.Height();
    TRect T;
    // In a 64-pixel cell with margin 3, a 13-pixel picture starts at 3 + 24 - 1 = 26 and ends at
    // 39. In a 10-pixel cell the sum would be -1, so it starts at the margin, 3, and is cut off at
    // 10. In height, 17 against 13 gives an offset of 2, or 3 for a 3D cell.
    T.Left = std::max(R.Left + Margin, R.Left + Margin + (R.Width() - Margin - W) / 2 - 1);
    T.Top = std::max(R.Top, R.Top + (R.Height() - H) / 2 + (Is3D ? 1 : 0));
    T.Right = std::min(R.Right, T.Left + W);
    T.Bottom = std::min(R.Bottom, T.Top + H);
    return T;
}

void TtsBaseGrid::DrawCheckOnCanvas(const TRect &Target, TBitmap *Bitmap, const TRect &Source,
                                    uint32_t CopyMode)
{
    if (!Bitmap || Empty(Target))
        return;
    TCanvas *C = DrawCanvas();
    // The source is cut to the target's size, so a picture in a narrow cell loses its right or
    // lower part instead of being squeezed by CopyRect.
    const TRect From{Source.Left, Source.Top, Source.Left + Target.Width(),
                     Source.Top + Target.Height()};
    // The canvas is shared by the other drawing methods, so the copy mode a picture needs must not
    // stay set.
    TCopyMode Kept = C->CopyMode;
    C->CopyMode = CopyMode;
    C->CopyRect(Target, Bitmap->Canvas(), From);
    C->CopyMode = Kept;
}

void TtsBaseGrid::DrawCheck(const Variant &Value, TtsDrawData &DD, bool Selected)
{
    if (!CanPaint()) {
        InvalidateCell(DD.DisplayCol, DD.DisplayRow);
        return;
    }
    if (Empty(DD.CellRect))
        return;
    TCanvas *C = DrawCanvas();
    TColor Back = 0;
    TColor FontColor = 0;
    CellColors(DD, Selected, Back, FontColor);
    C->Brush()->SetColor(Back);
    if (DD.TextRect.Width() > 3) {
        if (DD.Editing) {
            // The control is asked for by type and not by cell, so it is given this cell's 3D look
            // before it draws.
            TtsCustomGridControl *Box = GridCellControl(ctCheck);
            Box->ControlWindow()->SetCtl3D(DD.Is3D);
            Box->DrawControl(C, GetRowHeights(DD.DisplayRow) - HorzLineWidth(), DD.TextRect,
                             DD.TextRect.Left + 3, DD.TextRect.Top, Focused() || FAlwaysShowFocus);
        } else {
            // The whole text part is filled first because the picture covers only its own centred
            // area; the edge comes last, over the fill.
            C->FillRect(DD.TextRect);
            // Any value reads as one of the three states: a number outside
            // them shows grayed.
            TCheckBoxState State =
                VariantToCheckBox(Value, GiveCellCheckBoxValues(DD.DataCol, DD.DataRow));
            uint32_t Mode = SRCCOPY;
            TRect Source;
            TBitmap *Picture = GetCheckBoxBitmap(State, Mode, Source);
            DrawCheckOnCanvas(CalcCheckRect(DD.Is3D, Source, DD.TextRect, 3), Picture, Source,
                              Mode);
            if (DD.Is3D) {
                TRect R = DD.TextRect;
                C->DrawEdge(R, BDR_RAISEDINNER, BF_TOPLEFT);
            }
        }
    }
    FillButtonPart(DD, Selected);
    DrawCellFocusRect(DD.DisplayCol, DD.DisplayRow);
    if (DD.HasButton)
        DrawButtonInCell(DD, Selected);
    FLastDrawn = TGridCoord{DD.DisplayCol, DD.DisplayRow};
}

void TtsBaseGrid::FillCellRect(const TtsDrawData &DD, const TRect &R, TtsControlType, bool Selected)
{
    TColor Back = 0;
    TColor FontColor = 0;
    // Only the background is used; the font colour is asked for because CellColors returns both.
    CellColors(DD, Selected, Back, FontColor);
    TCanvas *C = DrawCanvas();
    C->Brush()->SetColor(Back);
    C->FillRect(R);
}

void TtsBaseGrid::FillSelectionPart(TtsControlType ControlType, TtsDrawData &DD, bool Selected)
{
    if (!CanPaint())
        return;
    // Covers the 3-pixel strip left of the button in a cell too narrow for text. It starts from
    // CellRect because TextRect may have a negative width here.
    TRect R = DD.CellRect;
    R.Right = std::min(R.Left + 3, R.Right);
    // The strip ends where SetDrawRect puts the bottom of a 3D cell: with no line it loses 1
    // pixel, and with a 1-pixel line it stays as it is.
    if (DD.Is3D)
        R.Bottom += HorzLineWidth() - 1;
    FillCellRect(DD, R, ControlType, Selected);
    if (DD.Is3D && !(DD.Editing && ControlType == ctText))
        DrawCanvas()->DrawEdge(R, BDR_RAISEDINNER, BF_TOPLEFT);
}

void TtsBaseGrid::FillButtonPart(TtsDrawData &DD, bool Selected)
{
    if (!DD.HasButton || Empty(DD.ButtonRect))
        return;
    // This is needed even when the button itself is not drawn, as in a read-only cell, because the
    // text drawing stops where the button part begins.
    FillCellRect(DD, DD.ButtonRect, DD.ControlType, Selected);
    // Only the top edge is drawn here; a left edge would separate the button part from the rest of
    // the cell.
    if (DD.Is3D && !(DD.Editing && DD.ControlType == ctText)) {
        TRect R = DD.ButtonRect;
        DrawCanvas()->DrawEdge(R, BDR_RAISEDINNER, BF_TOP);
    }
}

// ---- The focus rectangle ----

bool TtsBaseGrid::FocusEnabled() const
{
    // A focus colour alone is enough: the current cell can stand out by its colours with no border
    // set.
    return FFocusBorder != fbNone || FFocusColor != clNone || FFocusFontColor != clNone;
}

bool TtsBaseGrid::FocusRectActive() const
{
    // While a selection, move or other operation is under way the grid status is not normal, and
    // the focus is hidden along with its colours.
    return FocusEnabled() && FGridMode != gmListBox && GridStatus() == grNormal;
}

bool TtsBaseGrid::FocusRectVisible(int32_t ACol, int32_t ARow)
{
    // No in-cell control shows over the cell while the grid has none open.
    return ACol > 0 && ARow > 0;
}

bool TtsBaseGrid::CheckCellFocusRect(int32_t ACol, int32_t ARow, bool CheckFocus)
{
    // ClearCurrentFocusRect sets the disabled flag for the length of one repaint.
    if (GetFocusRectDisabled() || ACol == 0 || ARow == 0 || !FocusRectActive())
        return false;
    if (CheckFocus && !Focused() && !FAlwaysShowFocus)
        return false;
    return FocusRectVisible(ACol, ARow);
}

bool TtsBaseGrid::DisplayFocusRect(int32_t ACol, int32_t ARow, bool CheckFocus)
{
    // The cheap comparisons come first, as this is asked for each cell drawn. The limits reject a
    // current position beyond the last column or row.
    return ACol == FCurDisplayCol && ARow == FCurDisplayRow && ACol <= Cols() &&
           ARow <= RowCount() - 1 && CheckCellFocusRect(ACol, ARow, CheckFocus);
}

void TtsBaseGrid::DrawCellFocusRect(int32_t ACol, int32_t ARow)
{
    if (DisplayFocusRect(ACol, ARow, true))
        DrawFocusRect(DrawCanvas(), ACol, ARow);
}

void TtsBaseGrid::DrawFocusRect(TCanvas *ACanvas, int32_t ACol, int32_t ARow)
{
    TRect Box = BoxRect(ACol, ARow, ACol, ARow);
    switch (FFocusBorder) {
    case fbNone:
        return;
    case fbDot:
    case fbDash: {
        FontColorKeeper Keep(ACanvas);
        // The focus colours are used only as a pair; if either is missing, both come from the
        // grid, so that the rectangle does not mix the two sources.
        if (FFocusColor != clNone && FFocusFontColor != clNone) {
            ACanvas->Brush()->SetColor(FFocusColor);
            ACanvas->Font()->SetColor(FFocusFontColor);
        } else {
            ACanvas->Brush()->SetColor(Color());
            ACanvas->Font()->SetColor(Font()->Color());
        }
        // The size comes from the column width and row height less the grid lines, with just the
        // corner taken from the box.
        TRect R{Box.Left, Box.Top, Box.Left + GetColWidths(ACol) - VertLineWidth(),
                Box.Top + GetRowHeights(ARow) - HorzLineWidth()};
        if (FFocusBorder == fbDot) {
            ACanvas->DrawFocusRect(R);
        } else {
            ACanvas->Pen()->SetColor(FFocusBorderColor);
            ACanvas->Pen()->SetStyle(psDash);
            ACanvas->Pen()->SetMode(pmCopy);
            // Polyline does not close a figure, so the fifth point repeats the first.
            TPoint Points[] = {{R.Left + 1, R.Top},
                               {R.Right - 1, R.Top},
                               {R.Right - 1, R.Bottom - 1},
                               {R.Left + 1, R.Bottom - 1},
                               {R.Left + 1, R.Top}};
            ACanvas->Polyline(Points, 5);
            // The canvas pen is shared, so a dashed style left on it would show in lines drawn
            // later.
            ACanvas->Pen()->SetStyle(psSolid);
        }
        return;
    }
    case fbSingle:
    case fbDouble: {
        // A zero box means that the cell has no place on screen, so no frame is drawn.
        if (Box == TRect{})
            return;
        TBrushStyle Style = ACanvas->Brush()->Style();
        // FrameRect draws with the brush and not the pen, which is why the border colour goes
        // there.
        ACanvas->Brush()->SetColor(FFocusBorderColor);
        // For a cell at 100 with width 64 the frame runs from 100 to 163; the double border adds a
        // second one from 101 to 162.
        TRect R{Box.Left, Box.Top, Box.Left + GetColWidths(ACol) - 1,
                Box.Top + GetRowHeights(ARow) - 1};
        ACanvas->FrameRect(R);
        if (FFocusBorder == fbDouble)
            ACanvas->FrameRect(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
        ACanvas->Brush()->SetStyle(Style);
        return;
    }
    }
}

void TtsBaseGrid::InvalidateFocusRect(int32_t ACol, int32_t ARow, bool WholeFrame)
{
    if (GetFastAssign())
        return;
    // Dotted and dashed borders lie inside the cell, so repainting the cell is enough unless the
    // caller asks for the whole frame.
    if (!WholeFrame && FFocusBorder != fbSingle && FFocusBorder != fbDouble) {
        InvalidateCell(ACol, ARow);
        return;
    }
    TRect Box = BoxRect(ACol, ARow, ACol, ARow);
    // The area takes in one more pixel on the left and top and the full width and height: a cell
    // at 100 with width 64 gives 99 to 164. The background is not erased first, since the cells
    // fill themselves.
    TRect R{Box.Left - 1, Box.Top - 1, Box.Left + GetColWidths(ACol),
            Box.Top + GetRowHeights(ARow)};
    InvalidateRect(&R, false);
}

void TtsBaseGrid::ClearCurrentFocusRect()
{
    // This test has to come before the flag is set, as it would fail afterwards.
    if (!DisplayFocusRect(FCurDisplayCol, FCurDisplayRow, true))
        return;
    SetFocusRectDisabled(true);
    struct Enable
    {
        TtsBaseGrid *G;
        ~Enable() { G->SetFocusRectDisabled(false); }
    } Guard{this};
    // The repaint in Update must happen while the flag is still set: DisplayFocusRect then answers
    // false, and the cell is drawn without border or focus colours. The guard clears the flag on
    // leaving, also after an exception.
    InvalidateFocusRect(FCurDisplayCol, FCurDisplayRow, false);
    if (CanPaint())
        Update();
}

void TtsBaseGrid::DrawCurrentFocusRect()
{
    if (!DisplayFocusRect(FCurDisplayCol, FCurDisplayRow, true))
        return;
    // Nothing is drawn directly: the repainted cell draws its own focus rectangle and takes the
    // focus colours with it.
    InvalidateFocusRect(FCurDisplayCol, FCurDisplayRow, false);
    if (CanPaint())
        Update();
}

void TtsBaseGrid::FocusChanged(bool WholeFrame)
{
    CheckPictureMask(false);
    // The same call serves for gaining and losing the focus, because the repaint asks Focused()
    // afresh.
    InvalidateFocusRect(FCurDisplayCol, FCurDisplayRow, WholeFrame);
}

TtsPaintCellState TtsBaseGrid::GetPaintCellPars(int32_t ACol, int32_t ARow)
{
    // The flags add up, so a selected current cell carries both psSelected and psCurrent.
    TtsPaintCellState State = 0;
    if (IsCellSelected(ACol, ARow))
        State |= psSelected;
    if (ACol == FCurDisplayCol && ARow == FCurDisplayRow)
        State |= psCurrent;
    // Fixed is judged by the number of fixed columns and rows, so data columns held in place count
    // too, unlike in DoDrawCell, which treats just column 0 and row 0 separately.
    if (ACol < FixedCols() || ARow < FixedRows())
        State |= psFixed;
    return State;
}
