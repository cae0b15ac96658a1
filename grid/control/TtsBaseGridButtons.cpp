// A cell's button at its right end: flat, raised or pressed, with its
// picture, in the button's colours or the cell's.
#include "grid/parts/TSGridUnit.h"
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomButton.h"
#include "platform/vcl/TBitmap.h"

#include <algorithm>

namespace {

constexpr TColor ButtonLine = 0xC0C0C0; // the separator between text and button

// An inverted rectangle counts as empty too; the clipping in this file can yield one, such as a
// top of 13 with a bottom of 12.
bool Empty(const TRect &R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// A button's face in R, raised or pressed, with the separator lines left of
// and above it where asked. The far (bottom and right) edges show only
// where the whole button of FullWidth by FullHeight fits; a pressed face
// sinks by a pixel, so its bottom edge shows while one pixel is missing.
// The edge drawn last takes the corners the two share: raised, the far
// edges go over the top-left; pressed, the dark top-left goes over them.
void DrawButtonFace(TCanvas &C, const TRect &R, TColor LineColour, int32_t FullWidth,
                    int32_t FullHeight, bool TopLine, bool LeftLine, bool Pressed)
{
    // The fill uses whatever brush the canvas holds, so the caller sets the button's colour before
    // it asks for a face.
    C.FillRect(R);
    C.Pen()->SetColor(LineColour);
    // Both separator lines lie one pixel outside R, so callers that ask for them start R one pixel
    // further in.
    if (LeftLine) {
        C.MoveTo(R.Left - 1, R.Top);
        C.LineTo(R.Left - 1, R.Bottom);
    }
    if (TopLine) {
        C.MoveTo(R.Left - 1, R.Top - 1);
        C.LineTo(R.Right, R.Top - 1);
    }
    // FullWidth counts the separator column left of R, hence the minus one: with R.Left 101 and
    // FullWidth 17 the right edge shows from R.Right 117 on.
    const bool WholeWidth = R.Left + FullWidth - 1 <= R.Right;
    const bool WholeHeight = R.Top + FullHeight <= R.Bottom + (Pressed ? 1 : 0);
    const uint32_t Far = WholeWidth    ? (WholeHeight ? BF_BOTTOMRIGHT : BF_RIGHT)
                         : WholeHeight ? BF_BOTTOM
                                       : 0;
    const uint32_t Near = Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
    const uint32_t FarEdge = Pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER;
    // E is copied afresh from R before each edge, so each one is laid along the full face whatever
    // DrawEdge leaves in its rectangle.
    TRect E = R;
    if (!Pressed)
        C.DrawEdge(E, Near, BF_TOPLEFT);
    E = R;
    if (Far != 0)
        C.DrawEdge(E, FarEdge, Far);
    E = R;
    if (Pressed)
        C.DrawEdge(E, Near, BF_TOPLEFT);
}

} // namespace

void TtsButtonDeleter::operator()(TtsCustomButton *Button) const { delete Button; }

// Buttons are made on first request and kept in their slots, so the grid owns the result and
// callers must not delete it. The pointer dies when its slot is reset, by a size change or by one
// of the Create and Destroy methods. ACol is a display column and matters for btNormal alone.
TtsCustomButton *TtsBaseGrid::GridCellButton(int32_t ACol, TtsButtonType Type)
{
    // The factory runs only when the slot is empty, so later calls return the same object and the
    // sizes it was built with.
    auto Make = [](auto &Slot, auto Factory) -> TtsCustomButton * {
        if (!Slot)
            Slot.reset(Factory());
        return Slot.get();
    };
    switch (Type) {
    case btCombo:
        return Make(FComboButton, [this] {
            return new TtsComboButton(this, nullptr, clNone, DefaultButtonWidth(),
                                      DefaultButtonHeight());
        });
    case btNormal:
        // A column's own button goes before the grid's shared one. The range test comes first
        // because the column is looked up by the data column that ACol maps to; with ColCount 5,
        // columns 1 to 4 pass and the others use the shared button.
        if (ACol >= 1 && ACol < ColCount())
            if (TtsCol *Col = FGridCols->Col(GetDataCol(ACol)); Col && Col->Button())
                return Col->Button();
        return Make(FNormalButton, [this] {
            return new TtsNormalButton(this, nullptr, clNone, DefaultButtonWidth(),
                                       DefaultButtonHeight());
        });
    case btVertSpin:
        return Make(FVertSpinButton, [this] {
            return new TtsVertSpinButton(this, FSpinButtonWidth, FSpinButtonHeight);
        });
    case btHorzSpin:
        return Make(FHorzSpinButton, [this] {
            // The two size settings are swapped against the vertical pair: settings of width 16
            // and height 20 reach this constructor as 20 and 16.
            return new TtsHorzSpinButton(this, FSpinButtonHeight, FSpinButtonWidth);
        });
    case btDateTimeDropDown:
        return Make(FDateTimeDropButton, [this] {
            return new TtsDateTimeButton(this, TSGridUnit::Bitmap(ubArrowCombo), clNone,
                                         DefaultButtonWidth(), DefaultButtonHeight());
        });
    case btDateTimePopup:
        return Make(FDateTimePopupButton, [this] {
            return new TtsDateTimeButton(this, TSGridUnit::Bitmap(ubButDetail), clNone,
                                         DefaultButtonWidth(), DefaultButtonHeight());
        });
    default:
        // Other types get the combo slot as it stands, without creating anything. It is null until
        // a combo button has been made, so callers must test the result.
        return FComboButton.get();
    }
}

void TtsBaseGrid::CreateDefaultButton(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                                      int32_t Height)
{
    // The current button may be the one that reset is about to delete. Clearing it first keeps
    // Press from handing out a dangling pointer through CurrentButton.
    FTopics->Press.SetCurrentButton(nullptr);
    FNormalButton.reset(new TtsNormalButton(this, Bitmap, TransparentColor, Width, Height));
    Invalidate();
}

void TtsBaseGrid::CreateDefaultCombo(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                                     int32_t Height)
{
    FTopics->Press.SetCurrentButton(nullptr);
    FComboButton.reset(new TtsComboButton(this, Bitmap, TransparentColor, Width, Height));
    Invalidate();
}

// This drops the button and any picture it was given, but does not rule out buttons: the next
// btNormal request without a column button makes a new one with the built-in picture.
void TtsBaseGrid::DestroyDefaultButton()
{
    FTopics->Press.SetCurrentButton(nullptr);
    FNormalButton.reset();
    Invalidate();
}

// As with the normal button, GridCellButton makes a built-in replacement at the next btCombo
// request.
void TtsBaseGrid::DestroyDefaultCombo()
{
    FTopics->Press.SetCurrentButton(nullptr);
    FComboButton.reset();
    Invalidate();
}

// True for the current cell alone, and there only in the two edit modes and while the focus
// rectangle is not disabled.
bool TtsBaseGrid::DrawCurrentButton(int32_t ACol, int32_t ARow)
{
    return ACol == FCurDisplayCol && ARow == FCurDisplayRow &&
           (FGridMode == gmEdit || FGridMode == gmEditInsert) && !GetFocusRectDisabled();
}

// Without Check the answer is yes for any cell. With it the cell must be the current one in an
// edit mode and also not read-only; that last test takes data coordinates, so both display indexes
// are mapped.
bool TtsBaseGrid::CanDrawButton(int32_t ACol, int32_t ARow, bool Check)
{
    if (!Check)
        return true;
    return DrawCurrentButton(ACol, ARow) && !CellIsReadOnly(GetDataCol(ACol), GetDataRow(ARow));
}

// Decides whether a button in mode bmFlat, neither pressed nor raised by the mouse, still gets a
// raised face. FlatButtons rules it out, ibsBackGround grants it in each cell, and otherwise only
// an editable current cell has it.
bool TtsBaseGrid::DrawFlatButtonUp(int32_t ACol, int32_t ARow)
{
    if (FlatButtons)
        return false;
    if (InactiveButtonState == ibsBackGround)
        return true;
    return CanDrawButton(ACol, ARow, true);
}

// clNone is the signal for "no box": DrawButtonInCell then skips the box, and the picture is drawn
// on the cell's own colour.
TColor TtsBaseGrid::ButtonColor(int32_t ACol, int32_t ARow)
{
    if (InactiveButtonState == ibsBackGround)
        return clBtnFace;
    return CanDrawButton(ACol, ARow, true) ? clBtnFace : clNone;
}

// The first match wins: the button's own colour, then the selection, then the focus, then the
// cell. A focused cell that is also selected therefore shows the selection colour.
TColor TtsBaseGrid::ButtonBrushColor(TColor Colour, const TtsDrawData &DD, bool Selected)
{
    if (Colour != clNone)
        return Colour;
    if (Selected && SelectionColorEnabled())
        return FSelectionColor;
    if (FFocusColor != clNone && DisplayFocusRect(DD.DisplayCol, DD.DisplayRow, true))
        return FFocusColor;
    return DD.Color;
}

// Settles state and colour first, pressed before raised before flat, then draws the box and lays
// the picture over it. The order matters, since the box fills its area and would wipe out a
// picture drawn earlier.
void TtsBaseGrid::DrawButtonInCell(TtsDrawData &DD, bool Selected)
{
    TtsButtonMode Mode = bmFlat;
    TColor Colour = clNone;
    const TGridCoord Cell{DD.DisplayCol, DD.DisplayRow};
    // The cell where the press began looks pressed only while the mouse status is still
    // msButtonDown; the remembered cell alone is not enough.
    bool Down = FTopics->Mouse.Status() == msButtonDown && FTopics->Press.DownCell() == Cell;
    if (Down) {
        Mode = bmDown;
        Colour = clBtnFace;
    } else if (FTopics->Press.UpCell() == Cell) {
        Mode = bmUp;
        Colour = clBtnFace;
    } else {
        Colour = ButtonColor(DD.DisplayCol, DD.DisplayRow);
    }
    // Spin buttons paint box and arrows together, so without a colour nothing of them appears.
    // Other types still show their picture in that case.
    if (IsSpinButton(DD.ButtonType)) {
        if (Colour != clNone)
            DrawSpinButtons(DD.ButtonType,
                            SpinButtonBit(spbIncrement) | SpinButtonBit(spbDecrement),
                            Down ? FTopics->Press.PressedSpin() : spbNone, Colour, DD, Selected);
        return;
    }
    if (Colour != clNone)
        DrawButtonBox(Colour, Mode, DD, Selected);
    DrawButtonPicture(DD, Colour, Mode);
}

void TtsBaseGrid::DrawButtonBox(TColor Colour, TtsButtonMode Mode, TtsDrawData &DD, bool Selected)
{
    TtsCustomButton *Button = GridCellButton(DD.DisplayCol, DD.ButtonType);
    if (Empty(DD.ButtonRect) || !Button)
        return;
    TRect R = DD.ButtonRect;
    int32_t Height = 0;
    // The flat look uses the button's own width and height, inset by ButtonEdgeWidth. The other
    // looks use the full area, with one column kept for the separator.
    bool FlatLook = Mode == bmFlat && FlatButtons;
    if (!FlatLook) {
        R.Left = std::min(R.Left + 1, R.Right);
        // Without horizontal grid lines the face starts one pixel lower, which leaves the row
        // where DrawButtonFace puts its top line; with a line width of 1 the top stays put.
        R.Top += 1 - HorzLineWidth();
        Height = Button->FullHeight();
    } else {
        // Aligns the box to the right end, but never past the left inset. With an edge of 2, a
        // width of 17 and a ButtonRect from 100 to 140, the box runs from 121 to 138.
        R.Left = std::max(R.Left + ButtonEdgeWidth, R.Right - Button->GetWidth() - ButtonEdgeWidth);
        R.Right = std::max(R.Left, R.Right - ButtonEdgeWidth);
        R.Top += ButtonEdgeWidth;
        Height = Button->GetHeight();
    }
    // In a tall row the button keeps its height and stays at the top; in a low row it is cut off
    // at the bottom.
    R.Bottom = std::min(R.Bottom, R.Top + Height);
    TCanvas *C = DrawCanvas();
    C->Brush()->SetColor(ButtonBrushColor(Colour, DD, Selected));
    bool TopLine = HorzLineWidth() == 0;
    if (Mode == bmUp || (Mode == bmFlat && DrawFlatButtonUp(DD.DisplayCol, DD.DisplayRow))) {
        DrawUpButton(R, ButtonLine, Button->FullWidth(), Button->FullHeight(), TopLine, true);
    } else if (Mode == bmDown) {
        DrawDownButton(R, ButtonLine, Button->FullWidth(), Button->FullHeight(), TopLine, true);
    } else {
        // From DrawButtonInCell only a bmFlat button with FlatButtons set arrives here, because
        // each other one that has a colour is drawn raised or pressed above.
        C->FillRect(R);
        bool Current = DD.DisplayCol == FCurDisplayCol && DD.DisplayRow == FCurDisplayRow;
        bool FramedFocus = FFocusBorder != fbNone && FFocusBorder != fbSingle &&
                           DisplayFocusRect(DD.DisplayCol, DD.DisplayRow, true);
        bool EditingText = DD.Editing && DD.ControlType == ctText && GridStatus() == grNormal;
        // A 3D cell's raised top edge runs over the whole ButtonRect, not the inset R. The current
        // cell goes without it while it has a framed focus or its text is being edited.
        if (DD.Is3D && !(Current && (FramedFocus || EditingText))) {
            TRect Edge = DD.ButtonRect;
            C->DrawEdge(Edge, BDR_RAISEDINNER, BF_TOP);
        }
    }
}

void TtsBaseGrid::DrawUpButton(TRect R, TColor LineColour, int32_t FullWidth, int32_t FullHeight,
                               bool TopLine, bool LeftLine)
{
    DrawButtonFace(*DrawCanvas(), R, LineColour, FullWidth, FullHeight, TopLine, LeftLine, false);
}

void TtsBaseGrid::DrawDownButton(TRect R, TColor LineColour, int32_t FullWidth, int32_t FullHeight,
                                 bool TopLine, bool LeftLine)
{
    DrawButtonFace(*DrawCanvas(), R, LineColour, FullWidth, FullHeight, TopLine, LeftLine, true);
}

void TtsBaseGrid::DrawButtonPicture(const TtsDrawData &DD, TColor Colour, TtsButtonMode Mode)
{
    if (DD.ButtonType == btNone || Empty(DD.ButtonRect))
        return;
    // With ibsNone a flat button shows its picture only in the editable current cell. For a raised
    // or pressed one Check is false, so its picture is drawn anywhere.
    if (InactiveButtonState == ibsNone &&
        !CanDrawButton(DD.DisplayCol, DD.DisplayRow, Mode == bmFlat))
        return;
    TtsCustomButton *Button = GridCellButton(DD.DisplayCol, DD.ButtonType);
    TBitmap *Picture = Button ? Button->GetBitmap() : nullptr;
    if (!Picture || Picture->Empty())
        return;
    TCanvas *C = DrawCanvas();
    // Both ways of copying below use the brush for the picture's background, so it must be set
    // even when no box was drawn.
    C->Brush()->SetColor(Colour == clNone ? DD.Color : Colour);
    bool Pressed = Mode == bmDown;
    int32_t PW = Picture->Width();
    int32_t PH = Picture->Height();
    const TRect &Cell = DD.CellRect;
    int32_t Dx = std::max(0, (Button->GetWidth() - PW) / 2);
    TRect T;
    // Placed from the cell's right end, then centred in the button. With a cell from 0 to 100, an
    // edge of 2, FullWidth 20, width 16 and a picture 10 wide: max(5, 82) + 3 gives 85, or 86 when
    // pressed.
    T.Left = std::max(Cell.Left + ButtonEdgeWidth + 3,
                      Cell.Right + ButtonEdgeWidth - Button->FullWidth()) +
             Dx + (Pressed ? 1 : 0);
    T.Right = std::min(T.Left + PW, Cell.Right - ButtonEdgeWidth);
    T.Top = Cell.Top + 1 - HorzLineWidth() + std::max(0, (Button->GetHeight() - PH) / 2) +
            ButtonEdgeWidth + (Pressed ? 1 : 0);
    // A pressed picture starts one pixel lower, so it may be one pixel less tall and still end
    // within the button.
    T.Bottom = std::min(
        T.Top + std::min(Pressed ? Button->GetHeight() - 1 : Button->GetHeight(), PH), Cell.Bottom);
    if (Empty(T))
        return;
    // Taking the source at the target's size keeps the copy unscaled: a picture that does not fit
    // loses its right and bottom parts.
    TRect Source{0, 0, T.Width(), T.Height()};
    if (Button->GetTransparentColor() == clNone) {
        // Picture AND brush: the picture's white takes the button colour.
        TCopyMode Kept = C->CopyMode;
        C->CopyMode = MERGECOPY;
        C->CopyRect(T, Picture->Canvas(), Source);
        C->CopyMode = Kept;
    } else {
        // Pixels of the transparent colour come out in the brush colour set above.
        C->BrushCopy(T, Picture, Source, Button->GetTransparentColor());
    }
}

// ---- Spin buttons ----

void TtsBaseGrid::GetVertSpinRects(const TRect &R, TRect &Increment, TRect &Decrement,
                                   int32_t &HalfWidth, int32_t &HalfHeight)
{
    int32_t Top = R.Top - HorzLineWidth() + 1;
    // Each half is at least 3 high, but at most half the current button's full height. With a top
    // of 10, a bottom of 30 and a full height of 17, H goes from 10 to 8, so the halves run from
    // 10 to 18 and from 18 to 26.
    int32_t H = std::max(3, (R.Bottom - Top) / 2);
    if (const TtsCustomButton *Button = FTopics->Press.CurrentButton())
        H = std::min(H, Button->FullHeight() / 2);
    Increment = TRect{std::min(R.Left + 1, R.Right), Top, R.Right, std::min(R.Bottom, Top + H)};
    Decrement = Increment;
    OffsetRect(Decrement, 0, H);
    // In a very low area the lower half comes out empty: from 10 to 12, H is 3 and the half would
    // run from 13 to 12. Drawing skips it.
    Decrement.Bottom = std::min(Decrement.Bottom, R.Bottom);
    HalfWidth = Increment.Width();
    // The height before clipping is returned, so DrawButtonFace can tell that a half is cut off
    // and leave out its bottom edge.
    HalfHeight = H;
}

void TtsBaseGrid::GetHorzSpinRects(const TRect &R, TRect &Increment, TRect &Decrement,
                                   int32_t &HalfWidth, int32_t &HalfHeight)
{
    int32_t Left = R.Left + 1;
    // For an area from 100 to 140 and a full width of 30, W goes from 19 to 15. The halves are
    // first laid at 101 to 116 and 116 to 131, then both move right by 9 to end at 140.
    int32_t W = std::max(3, (R.Right - Left) / 2);
    int32_t FullHeight = R.Height();
    if (const TtsCustomButton *Button = FTopics->Press.CurrentButton()) {
        W = std::min(W, Button->FullWidth() / 2);
        FullHeight = Button->FullHeight();
    }
    int32_t Top = R.Top - HorzLineWidth() + 1;
    Decrement = TRect{std::min(Left, R.Right), Top, std::min(Left + W, R.Right),
                      std::min(R.Bottom, Top + FullHeight)};
    Increment = Decrement;
    OffsetRect(Increment, W, 0);
    Increment.Right = std::min(Increment.Right, R.Right);
    // A pair narrower than the area ends at its right edge.
    if (Increment.Right < R.Right) {
        int32_t Shift = R.Right - Increment.Right;
        OffsetRect(Increment, Shift, 0);
        OffsetRect(Decrement, Shift, 0);
    }
    HalfWidth = W;
    HalfHeight = Decrement.Height();
}

// Drawing and hit testing both take the halves from here, so a change in layout reaches both. Any
// type other than btVertSpin is laid out as horizontal.
void TtsBaseGrid::GetSpinRects(TtsButtonType Type, const TRect &R, TRect &Increment,
                               TRect &Decrement, int32_t &HalfWidth, int32_t &HalfHeight)
{
    if (Type == btVertSpin)
        GetVertSpinRects(R, Increment, Decrement, HalfWidth, HalfHeight);
    else
        GetHorzSpinRects(R, Increment, Decrement, HalfWidth, HalfHeight);
}

void TtsBaseGrid::DrawSpinButtons(TtsButtonType Type, TtsSpinButtons Halves, TtsSpinButton Pressed,
                                  TColor Colour, TtsDrawData &DD, bool Selected)
{
    TRect Inc, Dec;
    int32_t HW = 0, HH = 0;
    // Must come before GetSpinRects, which takes the button's size from the current button and not
    // from a parameter.
    FTopics->Press.SetCurrentButton(GridCellButton(DD.DisplayCol, Type));
    GetSpinRects(Type, DD.ButtonRect, Inc, Dec, HW, HH);
    DrawCanvas()->Brush()->SetColor(ButtonBrushColor(Colour, DD, Selected));
    int32_t Full = FTopics->Press.CurrentButton() ? FTopics->Press.CurrentButton()->FullWidth() : 0;
    bool NoHorzLines = HorzLineWidth() == 0;
    auto Half = [&](TtsSpinButton Which, const TRect &R, bool Left, bool Top, int32_t FW,
                    int32_t FH, TtsUnitBitmap Arrow) {
        // Halves is a bit mask, so a caller can paint one half alone; a half that was clipped away
        // is skipped.
        if (!(Halves & SpinButtonBit(Which)) || Empty(R))
            return;
        if (Pressed == Which)
            DrawDownButton(R, ButtonLine, FW, FH, Top, Left);
        else
            DrawUpButton(R, ButtonLine, FW, FH, Top, Left);
        DrawSpinPicture(Type, Which, R, R.Width(), R.Height(), TSGridUnit::Bitmap(Arrow),
                        Pressed == Which);
    };
    if (Type == btVertSpin) {
        // The lower half never asks for a top line, as it adjoins the upper one. Both pass the
        // unclipped half height, so a half that is cut off shows no bottom edge.
        Half(spbIncrement, Inc, true, NoHorzLines, Full, HH, ubSpinUp);
        Half(spbDecrement, Dec, true, false, Full, HH, ubSpinDown);
    } else {
        // The added pixel makes up for the separator column that DrawButtonFace takes off the
        // width. Only the left half has that separator. Passing each half's own height means the
        // bottom edge shows even when the row cuts the button short.
        Half(spbDecrement, Dec, true, NoHorzLines, HW + 1, Dec.Height(), ubSpinLeft);
        Half(spbIncrement, Inc, false, NoHorzLines, HW + 1, Inc.Height(), ubSpinRight);
    }
}

// Centres the arrow in its half, shrinks it by cropping and not by scaling, and copies it with the
// brush that DrawSpinButtons has set.
void TtsBaseGrid::DrawSpinPicture(TtsButtonType Type, TtsSpinButton Half, const TRect &R,
                                  int32_t Width, int32_t Height, TBitmap *Picture, bool Pressed)
{
    if (Empty(R) || !Picture || Picture->Empty())
        return;
    int32_t PW = Picture->Width(), PH = Picture->Height();
    int32_t W = 0, H = 0;
    bool Vert = Type == btVertSpin;
    if (Vert) {
        W = std::min(PW, Width - 3);
        H = std::min(PH, Height - 4);
        Width -= 1;
    } else {
        W = std::min(PW, Width - 4);
        H = std::min(PH, Height - 2);
    }
    // Aims for at least 2 pixels each way but leaves 2 free; a half too small for that gets no
    // arrow.
    W = std::min(std::max(2, W), Width - 2);
    H = std::min(std::max(2, H), Height - 2);
    if (W <= 0 || H <= 0)
        return;
    TRect T{R.Left + (Width - W) / 2, R.Top + (Height - H) / 2, 0, 0};
    // An odd remainder is split so that a vertical pair mirrors: with 5 rows free the upper arrow
    // has 2 above it and the lower one 3. In a horizontal pair both arrows move down, and only the
    // right one moves across.
    if ((Height - H) % 2 != 0 && (!Vert || Half == spbDecrement))
        T.Top += 1;
    if ((Width - W) % 2 != 0 && !Vert && Half == spbIncrement)
        T.Left += 1;
    if (Pressed) {
        T.Left += 1;
        T.Top += 1;
    }
    T.Right = T.Left + W;
    T.Bottom = T.Top + H;
    TRect Clipped;
    if (!IntersectRect(Clipped, T, R))
        return;
    TRect S{0, 0, 0, 0};
    // When the picture is larger than its space, the part at the pair's outer end is kept: top
    // rows for the upper half, bottom rows for the lower, and likewise left and right columns. A
    // picture 5 high cut to 3 starts at row 2 in the lower half.
    if (Vert) {
        S.Left = (PW - W) / 2;
        S.Top = Half == spbDecrement ? PH - H : 0;
    } else if (Half == spbIncrement) {
        S.Left = PW - W;
    }
    // Whatever clipping took off the target's left or top is skipped in the source as well, so the
    // visible part does not shift.
    S.Left += Clipped.Left - T.Left;
    S.Top += Clipped.Top - T.Top;
    S.Right = S.Left + Clipped.Width();
    S.Bottom = S.Top + Clipped.Height();
    TCanvas *C = DrawCanvas();
    TCopyMode Kept = C->CopyMode;
    C->CopyMode = MERGECOPY;
    C->CopyRect(Clipped, Picture->Canvas(), S);
    C->CopyMode = Kept;
}

// Returns 1 for the increment half, 2 for the decrement half and 0 for anything else. PtInRect
// leaves out the right and bottom edges, so a point on the border between the halves belongs to
// just one of them.
int32_t TtsBaseGrid::GetSpinButtonXY(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    TtsDrawData DD;
    GetDrawData(ACol, ARow, false, DD);
    if (!IsSpinButton(DD.ButtonType))
        return 0;
    TRect Inc, Dec;
    int32_t HW = 0, HH = 0;
    GetSpinRects(DD.ButtonType, DD.ButtonRect, Inc, Dec, HW, HH);
    if (PtInRect(Inc, TPoint{X, Y}))
        return 1;
    if (PtInRect(Dec, TPoint{X, Y}))
        return 2;
    return 0;
}

// ---- The heading's small button ----

void TtsBaseGrid::DrawHeadingButton(TCanvas *C, int32_t ACol, const TtsDrawData &DD)
{
    // The sort picture appears with or without the small button. With it, the background is
    // cleared before the picture and the frame is drawn last.
    TtsCol *Col = ACol >= 1 && ACol < ColCount() ? FGridCols->Col(DD.DataCol) : nullptr;
    if (!DD.HasButton || !Col)
        return;
    const TRect &B = DD.ButtonRect;
    bool Small = ButtonInColHeading(ACol);
    bool Right = DD.HorzAlignment == htaRight;
    C->Brush()->SetColor(GiveCellColor(DD.DataCol, 0, false));
    if (Small) {
        // The cleared area starts one pixel left of the button, or one pixel right of its left
        // edge in a right-aligned heading, and stays within the cell.
        TRect Clear{B.Left - 1 + (Right ? 2 : 0), B.Top, std::min(B.Right + 1, DD.CellRect.Right),
                    B.Bottom - 1};
        if (!Empty(Clear))
            C->FillRect(Clear);
    }
    // Only the held heading's picture sinks: only its cell is painted again
    // when the press starts and ends.
    bool Held = FTopics->Press.HeadingHeld(DD.DataCol);
    int32_t P = Held ? 1 : 0;
    TBitmap *Picture = nullptr;
    switch (Col->SortPicture()) {
    case spUp:
        Picture = TSGridUnit::Bitmap(ubSortUp);
        break;
    case spDown:
        Picture = TSGridUnit::Bitmap(ubSortDown);
        break;
    case spBullet:
        Picture = TSGridUnit::Bitmap(ubSortBullet);
        break;
    default:
        break;
    }
    if (Picture && !Picture->Empty()) {
        int32_t S = Right && Col->SortPicture() != spBullet ? 1 : 0;
        // A 13 by 13 button leaves room for 11 by 12 pixels, or 10 by 11 while held, because the
        // sunken picture starts one pixel further in. The picture's own size then limits it again.
        TRect Source{0, 0, std::min(B.Width() - P - 2, 11), std::min(13 - P, B.Height() - P - 1)};
        Source.Right = std::min(Source.Right, Picture->Width());
        Source.Bottom = std::min(Source.Bottom, Picture->Height());
        if (!Empty(Source)) {
            TRect Target{B.Left + P - S + 2, B.Top + P, 0, 0};
            Target.Right = Target.Left + Source.Width();
            Target.Bottom = Target.Top + Source.Height();
            // Black counts as transparent here and takes the heading's background colour.
            C->BrushCopy(Target, Picture, Source, clBlack);
        }
    }
    if (!Small)
        return;
    TColor KeptColour = C->Pen()->Color();
    int32_t KeptWidth = C->Pen()->Width();
    TPenStyle KeptStyle = C->Pen()->Style();
    // The canvas belongs to the caller, so its pen is put back when Guard leaves scope, however
    // the drawing ends.
    struct Restore
    {
        TCanvas *C;
        TColor Colour;
        int32_t Width;
        TPenStyle Style;
        ~Restore()
        {
            C->Pen()->SetColor(Colour);
            C->Pen()->SetWidth(Width);
            C->Pen()->SetStyle(Style);
        }
    } Guard{C, KeptColour, KeptWidth, KeptStyle};
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
    // A heading held by some other part than its button sinks the picture but keeps the raised
    // frame.
    if (Held && FTopics->Press.HeadingByButton())
        DrawHeadingButtonDown(C, DD, ACol);
    else
        DrawHeadingButtonUp(C, DD, ACol);
}

void TtsBaseGrid::DrawHeadingButtonUp(TCanvas *C, const TtsDrawData &DD, int32_t ACol)
{
    const TRect &B = DD.ButtonRect;
    const int32_t L = B.Left, T = B.Top, W = B.Width(), H = B.Height();
    auto Line = [C](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
    };
    C->Pen()->SetColor(clBtnFace);
    if (DD.HorzAlignment == htaRight) {
        if (W >= 14)
            Line(B.Right - 1, T - 1, B.Right - 1, std::min(H, 14));
    } else {
        Line(L - 1, T - 1, L - 1, std::min(H, 14));
    }
    C->Pen()->SetColor(clWhite);
    Line(L, T, L, std::min(H, 13));
    Line(L, T - 1, L + std::min(W, 13), T - 1);
    // Too small for the shadow sides; the light top and left lines are already drawn.
    if (H < 3 || W < 2)
        return;
    C->Pen()->SetColor(clBtnShadow);
    if (H > 13)
        Line(L, T + 12, L + std::min(W, 13), T + 12);
    // The right shadow needs the column at L + 13, hence a width of 14, and is left out while the
    // heading is held as a cell. LineTo stops short of its end point, so the line covers rows T +
    // 12 up to T.
    if (W >= 14 && !HeadingHeldAsCell(ACol))
        Line(L + 13, T + 12, L + 13, T - 1);
}

void TtsBaseGrid::DrawHeadingButtonDown(TCanvas *C, const TtsDrawData &DD, int32_t)
{
    const TRect &B = DD.ButtonRect;
    const int32_t L = B.Left, T = B.Top, W = B.Width(), H = B.Height();
    bool Right = DD.HorzAlignment == htaRight;
    auto Line = [C](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
    };
    C->Pen()->SetColor(clBlack);
    // Drawn from right to left, this line leaves out the pixel at L, which the next line covers as
    // its starting point.
    Line(L + std::min(W, Right ? 13 : 14), T - 1, L, T - 1);
    Line(L, T - 1, L, std::min(H, 14));
    C->Pen()->SetColor(clBtnShadow);
    if (Right && DD.CellRect.Right >= L + 13)
        Line(L + 13, T + 12, L + 13, T - 1);
    if (T + 14 < B.Bottom)
        Line(L + 1, T + 12, L + std::min(W, 13) + 1, T + 12);
}

void TtsBaseGrid::CheckResizeButtons()
{
    // Default buttons with their built-in pictures follow the default size;
    // one given the program's own picture keeps the size it was given.
    for (auto *Slot : {&FComboButton, &FNormalButton, &FDateTimeDropButton, &FDateTimePopupButton})
        if (*Slot && (*Slot)->IsDefault())
            Slot->reset();
}

void TtsBaseGrid::CheckResizeSpinButtons()
{
    // GridCellButton builds both from the size settings alone, with no picture to keep, so no
    // IsDefault test is needed here.
    FVertSpinButton.reset();
    FHorzSpinButton.reset();
}

// Defines the setters by joining names, so a search for SetDefaultButtonWidth will not find its
// body. An unchanged value returns early and keeps the existing buttons. The new size is stored
// before the slots are emptied, so a button made afterwards is built with it.
#define TS_BUTTON_SIZE(Name, Resize)                                                               \
    void TtsBaseGrid::Set##Name(int32_t Value)                                                     \
    {                                                                                              \
        if (Value == F##Name)                                                                      \
            return;                                                                                \
        F##Name = Value;                                                                           \
        Resize();                                                                                  \
        Invalidate();                                                                              \
        RedisplayControl(true);                                                                    \
    }
TS_BUTTON_SIZE(DefaultButtonHeight, CheckResizeButtons)
TS_BUTTON_SIZE(DefaultButtonWidth, CheckResizeButtons)
TS_BUTTON_SIZE(SpinButtonHeight, CheckResizeSpinButtons)
TS_BUTTON_SIZE(SpinButtonWidth, CheckResizeSpinButtons)
#undef TS_BUTTON_SIZE
