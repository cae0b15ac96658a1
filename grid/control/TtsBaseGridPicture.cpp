// Picture cells: the bitmap drawn into the content area by the grid's and
// the cell's picture options, in the cell colour, with a selection or focus
// colour laid over every other pixel.
#include "grid/parts/TSGridUnit.h"
#include "grid/control/TtsBaseGrid.h"
#include "grid/support/TtsImageList.h"
#include "platform/vcl/TBitmap.h"

namespace {

bool Empty(const TRect &R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool Option(bool GridValue, TtsDrawOption Cell)
{
    return Cell == dopOn ? true : Cell == dopOff ? false : GridValue;
}

// Destination AND pattern.
constexpr uint32_t DstAndPattern = 0x00A000C9;

} // namespace

void TtsBaseGrid::DrawPicture(TBitmap *Bitmap, TtsImage *Item, TtsDrawData &DD, bool Selected)
{
    if (!CanPaint()) {
        InvalidateCell(DD.DisplayCol, DD.DisplayRow);
        return;
    }
    if (Empty(DD.CellRect))
        return;
    if (Bitmap && !Bitmap->Empty()) {
        if (DD.TextRect.Width() > 3)
            DrawPictureInRect(Bitmap, Item, DD, Selected);
        else
            FillSelectionPart(ctPicture, DD, Selected);
        FLastDrawn = TGridCoord{DD.DisplayCol, DD.DisplayRow};
    } else {
        DrawEmpty(DD, ctPicture, Selected);
        return;
    }
    FillButtonPart(DD, Selected);
    DrawCellFocusRect(DD.DisplayCol, DD.DisplayRow);
    if (DD.HasButton)
        DrawButtonInCell(DD, Selected);
}

TColor TtsBaseGrid::PictureTransparentColor(TBitmap *Bitmap, TtsImage *Item)
{
    if (Item)
        return Item->GetTransparent() ? Item->GetTransparentColor() : clNone;
    // A transparent bitmap's own colour serves this draw only: kept in the
    // grid's property, whose setter repaints, two such bitmaps in different
    // colours would repaint each other for ever.
    if (Bitmap && Bitmap->Transparent)
        return Bitmap->TransparentColor();
    return clNone;
}

void TtsBaseGrid::DrawPictureInRect(TBitmap *Bitmap, TtsImage *Item, TtsDrawData &DD, bool Selected)
{
    TCanvas *C = DrawCanvas();
    C->Brush()->SetColor(DD.Is3D ? clBtnFace : DD.Color);
    if (Empty(DD.TextRect))
        return;
    bool Stretch = Option(FStretchPicture, GiveCellStretchPicture(DD.DataCol, DD.DataRow));
    bool Shrink = Option(FShrinkPicture, GiveCellShrinkPicture(DD.DataCol, DD.DataRow));
    bool Center = Option(FCenterPicture, GiveCellCenterPicture(DD.DataCol, DD.DataRow));
    bool Keep = Option(FKeepAspectRatio, GiveCellKeepAspectRatio(DD.DataCol, DD.DataRow));
    TColor Transparent = DD.TransparentColor;
    if (Transparent == clDefault)
        Transparent = PictureTransparentColor(Bitmap, Item);
    if (Transparent == clNone)
        Transparent = FTransparentColor;
    tsStretchDraw(C, DD.TextRect, Bitmap, Transparent, Center, Stretch, Shrink, Keep);
    if (Selected && SelectionColorEnabled())
        DrawPictureMask(DD.TextRect, FSelectionColor);
    else if (!Selected && FFocusColor != clNone &&
             DisplayFocusRect(DD.DisplayCol, DD.DisplayRow, true))
        DrawPictureMask(DD.TextRect, FFocusColor);
    if (DD.Is3D) {
        TRect R = DD.TextRect;
        C->DrawEdge(R, BDR_RAISEDINNER, BF_TOPLEFT);
    }
}

void TtsBaseGrid::DrawPictureMask(const TRect &R, TColor Colour)
{
    TBitmap *Mask = GetPictureColorMask();
    TBitmap *Pattern = TSGridUnit::Pattern();
    if (!Mask || !Pattern)
        return;
    // A mask made before any colour was asked for is still empty.
    if (Mask->Empty() || ColorToRGB(Colour) != FPictureMaskRGB)
        InitPictureMaskColor(Colour);
    TCanvas *C = DrawCanvas();
    // Clear the even pixels, then lay the colour into them.
    C->Brush()->SetBitmap(Pattern);
    C->PatBlt(R.Left, R.Top, R.Width(), R.Height(), DstAndPattern);
    C->Brush()->SetBitmap(Mask);
    C->PatBlt(R.Left, R.Top, R.Width(), R.Height(), PATINVERT);
    C->Brush()->SetBitmap(nullptr);
}
