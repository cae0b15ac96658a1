/*
 * Draws a three-state check box and turns mouse and space-bar input into value changes. Pictures
 * come from one bitmap strip shared by the check boxes or from copies of the program's bitmaps;
 * GetCheckBoxBitmap picks the part to copy, and DrawCheck centres, clips and paints it. A press
 * must first pass CheckCanEdit, is then held in FPressedInside or FSpaceHeld, and toggles only on
 * release, after which ReportChange runs the handlers. Values set from outside go through
 * SetCheckBoxValue, which drops the undo data saved by the first toggle.
 */
#include "grid/parts/TtsGridCheckBox.h"

#include "grid/support/TSCommon.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

namespace {

constexpr int32_t S = TtsGridCheckBox::PictureSize;
// The paper of the strip. AddBitmapMask looks for this colour to make the pressed looks, so the
// interiors must be filled with exactly it.
constexpr TColor White = 0xFFFFFF;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor Gray = 0x808080;
constexpr TColor Black = 0x000000;

// Owns the strip and is empty until CreateCheckBoxBitmaps fills it. The reference lets the callers
// store, read and reset the one static pointer.
std::unique_ptr<TBitmap> &Strip()
{
    static std::unique_ptr<TBitmap> Bitmap;
    return Bitmap;
}

// The first picture of a style in the strip.
int32_t StyleBase(TtsGridCheckBoxStyle Style)
{
    // The strip runs NT, 95, flat, the reverse of the enum, so the base cannot be computed as the
    // style times three.
    return Style == cbFlat ? 6 : Style == cbWin95 ? 3 : 0;
}

TRect Box(int32_t K) { return Rect(0, S * K, S, S * K + S); }
// Leaves out the two-pixel sunken edge: a 13 x 13 box has a 9 x 9 interior, offsets 0 to 8.
TRect Inner(int32_t K)
{
    TRect R = Box(K);
    return Rect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
}

// LineTo leaves out the end point, so callers pass an end one step past the last pixel they want.
void Line(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

void Pen(TCanvas *C, TColor Colour)
{
    C->Pen()->SetColor(Colour);
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
}

void AddCheckBox3DOff(TCanvas *C, int32_t K)
{
    TRect R = Box(K);
    C->DrawEdge(R, EDGE_SUNKEN, BF_RECT);
    C->Brush()->SetColor(White);
    C->FillRect(Inner(K));
}

void AddCheckBoxWinNTOn(TCanvas *C, int32_t K)
{
    AddCheckBox3DOff(C, K);
    TRect I = Inner(K);
    // Each diagonal is three strokes, a middle one and a neighbour on either side. The middle one
    // runs from offset 1 to 7 of the interior, as the end at 8 is not drawn, which leaves a margin
    // of one pixel.
    Pen(C, Black);
    Line(C, I.Left + 1, I.Top + 1, I.Right - 1, I.Bottom - 1);
    Line(C, I.Left + 2, I.Top + 1, I.Right - 1, I.Bottom - 2);
    Line(C, I.Left + 1, I.Top + 2, I.Right - 2, I.Bottom - 1);
    Line(C, I.Right - 2, I.Top + 1, I.Left, I.Bottom - 1);
    Line(C, I.Right - 3, I.Top + 1, I.Left, I.Bottom - 2);
    Line(C, I.Right - 2, I.Top + 2, I.Left + 1, I.Bottom - 1);
}

void AddCheckBoxWinNTGrayed(TCanvas *C, int32_t K)
{
    AddCheckBox3DOff(C, K);
    TRect I = Inner(K);
    Pen(C, Black);
    Line(C, I.Left + 1, I.Top + 1, I.Right - 1, I.Bottom - 1);
    // Diagonals two pixels apart, one set starting on the top row and one on the left column,
    // together make a checkerboard of the pixels whose x - y is even. At B = 6 each line is a
    // single pixel in a corner.
    for (int32_t B = 0; B <= 6; B += 2) {
        Line(C, I.Left + B + 1, I.Top + 1, I.Right - 1, I.Bottom - B - 1);
        Line(C, I.Left + 1, I.Top + B + 1, I.Right - B - 1, I.Bottom - 1);
    }
}

void CheckMark95(TCanvas *C, int32_t K, TColor Colour)
{
    TRect I = Inner(K);
    Pen(C, Colour);
    // Each pair gives the start's distance from the top and the corner's distance from the bottom.
    // For {3, 4} the stroke goes from (1, 3) down to (3, 5) and up towards (8, 0) in the interior;
    // the other two lie one and two pixels lower, making the mark three pixels thick.
    const int32_t AB[3][2] = {{3, 4}, {4, 3}, {5, 2}};
    for (const auto &P : AB) {
        TPoint Points[3] = {{I.Left + 1, I.Top + P[0]},
                            {I.Right - 6, I.Bottom - P[1]},
                            {I.Right - 1, I.Top + P[0] - 3}};
        C->Polyline(Points, 3);
    }
}

void AddCheckBoxWin95On(TCanvas *C, int32_t K)
{
    AddCheckBox3DOff(C, K);
    CheckMark95(C, K, Black);
}

void AddCheckBoxWin95Grayed(TCanvas *C, int32_t K)
{
    AddCheckBox3DOff(C, K);
    TRect I = Inner(K);
    Pen(C, Silver);
    // Here the pixels with an odd x - y are coloured, over the whole interior. The mark has to
    // follow, or the silver lines would cut through it.
    for (int32_t B = 0; B <= 8; B += 2) {
        Line(C, I.Left + B + 1, I.Top, I.Right, I.Bottom - B - 1);
        Line(C, I.Left, I.Top + B + 1, I.Right - B - 1, I.Bottom);
    }
    CheckMark95(C, K, Gray);
}

void AddCheckBoxFlatOn(TCanvas *C, int32_t K)
{
    TRect R = Box(K);
    C->DrawEdge(R, BDR_RAISEDOUTER, BF_RECT | BF_MONO);
    // Taken afresh, so that the cross spans the full box whatever DrawEdge did with R.
    R = Box(K);
    Pen(C, Black);
    Line(C, R.Left, R.Top, R.Right - 1, R.Bottom - 1);
    Line(C, R.Left, R.Bottom - 1, R.Right - 1, R.Top);
}

void AddCheckBoxFlatOff(TCanvas *C, int32_t K)
{
    TRect R = Box(K);
    C->DrawEdge(R, EDGE_SUNKEN, BF_RECT | BF_MONO);
}

void AddCheckBoxFlatGrayed(TCanvas *C, int32_t K)
{
    AddCheckBoxFlatOff(C, K);
    TRect R = Box(K);
    Pen(C, Black);
    // The same odd checkerboard as the grayed 95 picture, but over all 13 pixels and so across the
    // frame too.
    for (int32_t B = 0; B <= 10; B += 2) {
        Line(C, R.Left + B + 1, R.Top, R.Right, R.Bottom - B - 1);
        Line(C, R.Left, R.Top + B + 1, R.Right - B - 1, R.Bottom);
    }
}

} // namespace

// ---- The pictures ----

TBitmap *TtsGridCheckBox::CheckBoxBitmaps() { return Strip().get(); }

// Does nothing once the strip exists, so it may be called before every use. The strip is stored
// only when it is complete; an exception on the way leaves none, and the next call starts again.
void TtsGridCheckBox::CreateCheckBoxBitmaps()
{
    if (Strip())
        return;
    auto Bitmap = std::make_unique<TBitmap>(S, 18 * S);
    TCanvas *C = Bitmap->Canvas();
    C->Brush()->SetColor(White);
    C->FillRect(Rect(0, 0, S, 18 * S));
    // The order here is what StyleBase, SetCheckBoxStyle and BuiltInCheckBoxBitmap count on:
    // checked, unchecked, grayed within each style. The pressed looks are derived afterwards, as
    // they are copies of these nine.
    AddCheckBoxWinNTOn(C, 0);
    AddCheckBox3DOff(C, 1);
    AddCheckBoxWinNTGrayed(C, 2);
    AddCheckBoxWin95On(C, 3);
    AddCheckBox3DOff(C, 4);
    AddCheckBoxWin95Grayed(C, 5);
    AddCheckBoxFlatOn(C, 6);
    AddCheckBoxFlatOff(C, 7);
    AddCheckBoxFlatGrayed(C, 8);
    for (int32_t K = 0; K < 9; ++K)
        AddBitmapMask(Bitmap.get(), 9, K, K >= 6, White, Silver);
    Strip() = std::move(Bitmap);
}

// Pointers handed out earlier are dead after this. A later StripPicture builds a new strip.
void TtsGridCheckBox::DeleteCheckBoxBitmaps() { Strip().reset(); }

// Makes the pressed look of picture Index, Count places further down. The bitmap must already have
// room for twice Count pictures, all of the same height.
void TtsGridCheckBox::AddBitmapMask(TBitmap *Bitmap, int32_t Count, int32_t Index, bool Flat,
                                    TColor From, TColor To)
{
    int32_t W = Bitmap->Width();
    // The height of one picture, rounded: (234 + 9) / 18 gives 13 for the strip, and a program's
    // picture of height 12 gives (24 + 1) / 2 = 12.
    int32_t H = (Bitmap->Height() + Count) / (2 * Count);
    TRect Source = Rect(0, H * Index, W, H * Index + H);
    TRect Dest = Rect(0, H * (Index + Count), W, H * (Index + Count) + H);
    TCanvas *C = Bitmap->Canvas();
    C->CopyMode = cmSrcCopy;
    C->CopyRect(Dest, C, Source);
    if (Flat) {
        // A flat picture shows the press by a second frame just inside its own, with no colour
        // changed.
        TRect Frame = Rect(Dest.Left + 1, Dest.Top + 1, Dest.Right - 1, Dest.Bottom - 1);
        C->DrawEdge(Frame, BDR_RAISEDOUTER, BF_RECT | BF_MONO);
        return;
    }
    // The pressed look: the picture with its paper coloured, from a copy so
    // that the picture is read as it was.
    TBitmap Copy;
    Copy.Assign(Bitmap);
    C->Brush()->SetColor(To);
    // Every From pixel takes the brush's colour To. The outermost pixel line is left out, so the
    // border keeps the colours of the plain copy made above.
    C->BrushCopy(Rect(Dest.Left + 1, Dest.Top + 1, Dest.Right - 1, Dest.Bottom - 1), &Copy,
                 Rect(Source.Left + 1, Source.Top + 1, Source.Right - 1, Source.Bottom - 1), From);
}

// Returns the field itself, so SetCheckBoxBitmap can redirect a state to another picture through
// it.
int32_t &TtsGridCheckBox::IndexOf(TCheckBoxState State)
{
    switch (State) {
    case cbChecked:
        return FCheckedIndex;
    case cbGrayed:
        return FGrayedIndex;
    default:
        return FUncheckedIndex;
    }
}

void TtsGridCheckBox::SetCheckBoxStyle(TtsGridCheckBoxStyle Style)
{
    int32_t Base = StyleBase(Style);
    // A state with a picture of the program's keeps its index; only the others follow the style.
    if (!FBitmaps[0])
        FCheckedIndex = Base;
    if (!FBitmaps[1])
        FUncheckedIndex = Base + 1;
    if (!FBitmaps[2])
        FGrayedIndex = Base + 2;
    FStyle = Style;
}

void TtsGridCheckBox::SetCheckBoxBitmap(TCheckBoxState State, const TBitmap *Bitmap)
{
    int32_t Slot = State == cbUnchecked ? 1 : State == cbGrayed ? 2 : 0;
    // Must be empty before SetCheckBoxStyle runs below, since that skips occupied slots and would
    // leave the state off the style's picture.
    FBitmaps[static_cast<size_t>(Slot)].reset();
    if (!Bitmap) {
        SetCheckBoxStyle(FStyle);
        Invalidate();
        return;
    }
    auto Copy = std::make_unique<TBitmap>(Bitmap->Width(), 2 * Bitmap->Height());
    Copy->Canvas()->CopyMode = cmSrcCopy;
    Copy->Canvas()->Draw(0, 0, Bitmap);
    // The mask colours are applied now, into the copy; setting them later does not change a
    // picture already stored.
    AddBitmapMask(Copy.get(), 1, 0, false, FMaskColor, FMaskToColor);
    FBitmaps[static_cast<size_t>(Slot)] = std::move(Copy);
    IndexOf(State) = Slot;
    Invalidate();
}

// While the mouse is tracked the look follows the pointer in and out; otherwise the space bar
// decides.
bool TtsGridCheckBox::CheckBoxMasked() const
{
    return FMouseTracking ? FPressedInside : FSpaceHeld;
}

TBitmap *TtsGridCheckBox::GetCheckBoxBitmap(TCheckBoxState State, uint32_t &CopyMode,
                                            TRect &SourceRect, bool Pressable)
{
    int32_t Index = IndexOf(State);
    bool Pressed = Pressable && CheckBoxMasked();
    CopyMode = SRCCOPY;
    // Indexes 0 to 2 mean either a program's slot or an NT picture of the strip. The filled slot
    // tells them apart.
    if (Index < 3 && FBitmaps[static_cast<size_t>(Index)]) {
        TBitmap *B = FBitmaps[static_cast<size_t>(Index)].get();
        int32_t H = B->Height() / 2;
        SourceRect = Rect(0, Pressed ? H : 0, B->Width(), Pressed ? 2 * H : H);
        return B;
    }
    return StripPicture(Index, Pressed, CopyMode, SourceRect);
}

TBitmap *TtsGridCheckBox::StripPicture(int32_t Index, bool Pressed, uint32_t &CopyMode,
                                       TRect &SourceRect)
{
    CreateCheckBoxBitmaps();
    // The pressed looks start at 9: pressed 95 checked is 3 + 9 = 12, at rows 156 to 168. The copy
    // mode below tests the unshifted Index, so pressed flat pictures merge as well.
    int32_t K = Index + (Pressed ? 9 : 0);
    SourceRect = Rect(0, S * K, S, S * K + S);
    // The flat pictures take on the background through their white.
    CopyMode = Index >= 6 && Index <= 8 ? MERGECOPY : SRCCOPY;
    return Strip().get();
}

// Needs no check box and ignores the program's pictures. Grayed in cbWin95 is 3 + 2 = 5, the part
// from row 65 up to 78.
TBitmap *TtsGridCheckBox::BuiltInCheckBoxBitmap(TtsGridCheckBoxStyle Style, TCheckBoxState State,
                                                uint32_t &CopyMode, TRect &SourceRect)
{
    int32_t Base = StyleBase(Style);
    int32_t Offset = State == cbChecked ? 0 : State == cbGrayed ? 2 : 1;
    return StripPicture(Base + Offset, false, CopyMode, SourceRect);
}

void TtsGridCheckBox::DrawCheck(TCanvas *ACanvas, const TRect &R, bool Focused)
{
    int32_t W = R.Width();
    int32_t H = R.Height();
    if (W <= 0 || H <= 0)
        return;
    TBitmap Off(W, H);
    TCanvas *C = Off.Canvas();
    // The brush fills the background and is also what MERGECOPY combines the flat pictures with,
    // so it must be set before the picture is copied.
    C->Brush()->Assign(ACanvas->Brush());
    C->FillRect(Rect(0, 0, W, H));

    uint32_t Mode = SRCCOPY;
    TRect Source;
    TBitmap *Picture = GetCheckBoxBitmap(FState, Mode, Source, true);
    int32_t PW = Source.Width();
    int32_t PH = Source.Height();
    // In a 20 x 17 rectangle without Ctl3D the picture lands at (2, 2): 7 / 2 - 1 and 4 / 2.
    int32_t Left = (W - PW) / 2 - 1;
    int32_t Top = (H - PH) / 2 + (Ctl3D() ? 1 : 0);
    TRect Pic = Rect(Left, Top, Left + PW, Top + PH);

    if (Focused) {
        // With the 20 x 17 example the frame is cut to 0 on the left, a margin of 2, while the
        // right margin is 5; it is then pulled in from 20 to 17.
        TRect F = Rect(Pic.Left - 5, Pic.Top - 2, Pic.Right + 5, Pic.Bottom + 2);
        F.Left = std::max(F.Left, 0);
        F.Top = std::max(F.Top, 0);
        F.Right = std::min(F.Right, W);
        F.Bottom = std::min(F.Bottom, H);
        if (Ctl3D()) {
            if (F.Left == 0)
                F.Left = 1;
            if (F.Top == 0)
                F.Top = 1;
        }
        // Even margins on both sides of the picture.
        if (F.Right - Pic.Right > Pic.Left - F.Left)
            F.Right = Pic.Right + (Pic.Left - F.Left);
        if (F.Bottom - Pic.Bottom > Pic.Top - F.Top)
            F.Bottom = Pic.Bottom + (Pic.Top - F.Top);
        if (F.Right > F.Left && F.Bottom > F.Top)
            C->DrawFocusRect(F);
    }

    // The picture clipped to the rectangle.
    TRect Dest = Pic;
    TRect Src = Source;
    // Source and destination shrink by the same amount on each side, so the picture is cut and not
    // scaled. With W = 9, Left is -3: the destination becomes 0 to 9 and the source 3 to 12.
    if (Dest.Left < 0) {
        Src.Left -= Dest.Left;
        Dest.Left = 0;
    }
    if (Dest.Top < 0) {
        Src.Top -= Dest.Top;
        Dest.Top = 0;
    }
    if (Dest.Right > W) {
        Src.Right -= Dest.Right - W;
        Dest.Right = W;
    }
    if (Dest.Bottom > H) {
        Src.Bottom -= Dest.Bottom - H;
        Dest.Bottom = H;
    }
    if (Dest.Right > Dest.Left && Dest.Bottom > Dest.Top)
        C->BitBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Picture->Canvas(), Src.Left,
                  Src.Top, Mode);
    ACanvas->BitBlt(R.Left, R.Top, W, H, C, 0, 0, SRCCOPY);
    if (Ctl3D()) {
        // Drawn after the copy, which covers all of R and would wipe it out.
        TRect Edge = R;
        ACanvas->DrawEdge(Edge, BDR_RAISEDINNER, BF_TOP);
    }
}

// ---- The control ----

TtsGridCheckBox::TtsGridCheckBox(TComponent *AOwner) : TtsGridControl(AOwner)
{
    AllowDblClick = false;
    SetCursor(crDefault);
    SetClickEvents(false);
    CreateCheckBoxBitmaps();
    SetCheckBoxStyle(cbWin95);
}

TtsGridCheckBox::~TtsGridCheckBox() = default;

bool TtsGridCheckBox::IsEditKey(char Key) { return Key == ' '; }

void TtsGridCheckBox::Paint()
{
    TtsGridControl::Paint();
    TCanvas *C = PaintCanvas();
    // DrawCheck takes its background from this brush, so the colour is set first.
    C->Brush()->SetColor(Color());
    bool ShowFocus = Focused() || (Grid && Grid->Focused()) || AlwaysShowFocus;
    DrawCheck(C, Rect(0, 0, ClientWidth(), ClientHeight()), ShowFocus);
}

void TtsGridCheckBox::ReportChange()
{
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnChanged)
        OnChanged(this, true, false, 1);
}

// Changes only the state and value; the callers repaint and report.
void TtsGridCheckBox::ToggleCheckBoxState()
{
    // Saved by the first toggle only, so an undo after several toggles goes back to the value
    // before all of them.
    if (!FHasUndoData) {
        FOldState = FState;
        FOldValue = FValue;
        FHasUndoData = true;
    }
    TCheckBoxState Next = cbUnchecked;
    if (FState == cbUnchecked)
        Next = cbChecked;
    else if (FState == cbChecked)
        Next = FAllowGrayed ? cbGrayed : cbUnchecked;
    if (!FCheckBoxValues.empty()) {
        FValue = CheckBoxToVariant(Next, FCheckBoxValues);
        // Read back from the value, so that the state shown is the one the value stands for.
        FState = VariantToCheckBox(FValue, FCheckBoxValues);
    } else {
        FState = Next;
        FValue = Variant(static_cast<int32_t>(Next));
    }
}

void TtsGridCheckBox::ResetSelectState()
{
    // Looked up before the flags are cleared, as only a visible press needs a repaint.
    bool Was = FPressedInside || FSpaceHeld;
    FMouseTracking = false;
    FPressedInside = false;
    FSpaceHeld = false;
    if (Was)
        Invalidate();
}

void TtsGridCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!InState(csDesigning) && CanFocus() && !Focused())
        SetFocus();
    // The capture was taken by WMLButtonDown before this runs. A refused edit ends the tracking,
    // so the release toggles nothing.
    if (Button == mbLeft && KeyEdit && MouseCapture()) {
        FMouseTracking = true;
        if (CheckCanEdit(true)) {
            FPressedInside = true;
            Invalidate();
        } else {
            FMouseTracking = false;
        }
    }
    TtsGridControl::MouseDown(Button, Shift, X, Y);
}

void TtsGridCheckBox::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FMouseTracking) {
        // With the capture gone the release may not arrive here, so the press is dropped without
        // toggling.
        if (!MouseCapture()) {
            FMouseTracking = false;
            if (FPressedInside) {
                FPressedInside = false;
                Invalidate();
            }
        } else {
            // Three pixels of slack on the left, where the picture sits one
            // pixel left of the centre.
            bool Inside = X >= -3 && X < Width() && Y >= 0 && Y < Height();
            // Tracking goes on outside: the box looks released there and pressed again when the
            // pointer returns.
            if (Inside != FPressedInside) {
                FPressedInside = Inside;
                Invalidate();
            }
        }
    }
    TtsGridControl::MouseMove(Shift, X, Y);
}

void TtsGridCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        if (FMouseTracking) {
            // Both flags are cleared before the handlers run, so they see a finished press. The
            // base MouseUp comes last and raises the click after the change has been reported.
            FMouseTracking = false;
            if (FPressedInside) {
                FPressedInside = false;
                ToggleCheckBoxState();
                Invalidate();
                ReportChange();
            }
        }
        SetMouseCapture(false);
    }
    TtsGridControl::MouseUp(Button, Shift, X, Y);
}

void TtsGridCheckBox::SpaceKeyDown()
{
    if (FSpaceHeld || FSpaceRefused)
        return;
    // Set before asking, so that a space arriving while the handlers run does not ask again. After
    // a refusal it stays set, which keeps key repeat from asking until the key is released or the
    // focus comes back.
    FSpaceRefused = true;
    if (CheckCanEdit(true)) {
        FSpaceRefused = false;
        FSpaceHeld = true;
        Invalidate();
    }
}

void TtsGridCheckBox::KeyPress(char &Key)
{
    // Characters typed during a press are swallowed, including the repeats of a held space.
    if (FSpaceHeld || FPressedInside || FSpaceRefused) {
        Key = 0;
        return;
    }
    if (Key == ' ') {
        SpaceKeyDown();
        Key = 0;
        return;
    }
    TtsGridControl::KeyPress(Key);
    // What the check box has no use for goes on to the grid.
    if (Key != 0 && OnEndKeyPress)
        OnEndKeyPress(this, Key);
}

void TtsGridCheckBox::KeyUp(uint16_t &Key, TShiftState Shift)
{
    // The toggle happens on release. Unlike the mouse, the space bar raises the click here itself,
    // before the change is reported.
    if (Key == VK_SPACE && FSpaceHeld) {
        FSpaceHeld = false;
        ToggleCheckBoxState();
        Invalidate();
        Click();
        ReportChange();
        Key = 0;
    } else if (Key == VK_SPACE && FSpaceRefused) {
        FSpaceRefused = false;
        Key = 0;
    }
    if (Key != 0)
        TtsGridControl::KeyUp(Key, Shift);
    if (Key != 0 && OnEndKeyUp)
        OnEndKeyUp(this, Key, Shift);
}

void TtsGridCheckBox::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (FSpaceHeld || FPressedInside || FSpaceRefused) {
        Key = 0;
        return;
    }
    bool Undone = false;
    // UndoEdit clears Key if there was something to undo; otherwise Escape and Ctrl+Z go on to the
    // base class and OnEndKeyDown.
    if ((Key == VK_ESCAPE && Shift.Empty()) || (Key == 'Z' && Shift == TShiftState{ssCtrl}))
        Undone = UndoEdit(Key);
    if (Key != 0)
        TtsGridControl::KeyDown(Key, Shift);
    // Keys left over move the grid's current cell, as from the edit box.
    if (Key != 0 && OnEndKeyDown)
        OnEndKeyDown(this, Key, Shift);
    if (Undone && OnNotifyChanged)
        OnNotifyChanged(this, true);
}

bool TtsGridCheckBox::UndoEdit(uint16_t &Key)
{
    if (!FHasUndoData)
        return false;
    // The key counts as used even if the handler refuses. The undo data then stays for another
    // try.
    Key = 0;
    bool Refuse = false;
    if (OnUndoChanged)
        OnUndoChanged(this, true, Refuse);
    if (Refuse)
        return false;
    RestoreOldState();
    return true;
}

void TtsGridCheckBox::RestoreOldState()
{
    // A copy, because the handlers that SetCheckBoxValue runs could toggle again and overwrite
    // FOldValue.
    Variant Old = FOldValue;
    SetCheckBoxValue(Old, false, false);
    FHasUndoData = false;
}

void TtsGridCheckBox::SetCheckBoxValue(const Variant &Value, bool ByEdit, bool Flag)
{
    FHasUndoData = false;
    // Null, empty and text values are kept exactly as given; only the state is derived from them.
    if (Value.IsNull() || Value.IsEmpty() || Value.IsString()) {
        FValue = Value;
        FState = VariantToCheckBox(Value, FCheckBoxValues);
    } else {
        // A number outside the three states shows as grayed rather than
        // reaching past the pictures.
        TCheckBoxState State = VariantToCheckBox(Variant(Value.AsInteger()), AnsiString());
        FState = State;
        // Without FCheckBoxValues a 7 stays 7 in FValue; with them it becomes whatever
        // CheckBoxToVariant gives for its state.
        FValue = FCheckBoxValues.empty() ? Value : CheckBoxToVariant(State, FCheckBoxValues);
    }
    Invalidate();
    if (OnNotifyChanged)
        OnNotifyChanged(this, true);
    if (OnChanged)
        OnChanged(this, ByEdit, false, Flag ? 1 : 0);
}

// Asks only OnCanChange, and a refused value is dropped silently.
void TtsGridCheckBox::SetValue(const Variant &Value)
{
    if (CheckCanChange(false))
        SetCheckBoxValue(Value, false, false);
}

void TtsGridCheckBox::SetCheckBoxState(TCheckBoxState State)
{
    if (CheckCanChange(false))
        SetCheckBoxValue(Variant(static_cast<int32_t>(State)), false, false);
}

// Asks OnEdit and then OnCanChange. Passing false skips the KeyEdit test, so this also works where
// typing is off.
void TtsGridCheckBox::SetEditValue(const Variant &Value, bool Flag)
{
    if (CheckCanEdit(false))
        SetCheckBoxValue(Value, true, Flag);
}

void TtsGridCheckBox::SetEditCheckBoxState(TCheckBoxState State, bool Flag)
{
    if (CheckCanEdit(false))
        SetCheckBoxValue(Variant(static_cast<int32_t>(State)), true, Flag);
}

void TtsGridCheckBox::WMSetFocus(TWMSetFocus &Message)
{
    TtsGridControl::WMSetFocus(Message);
    // A refused space may have been released in another window, and its KeyUp would then never
    // clear the flag.
    FSpaceRefused = false;
    Invalidate();
}

void TtsGridCheckBox::WMKillFocus(TWMKillFocus &Message)
{
    TtsGridControl::WMKillFocus(Message);
    // Tested after the base call, whose OnKillFocus handler may have hidden the box.
    if (!InState(csDestroying) && Visible())
        Invalidate();
}
