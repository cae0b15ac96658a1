// The grid's image list and mask definitions, followed through links.
#include "grid/control/TtsBaseGrid.h"

#include "grid/parts/TtsGridLinks.h"

void TtsGridImageLink::ImageChanged(TtsImage *Image) { Grid->ImageChanged(Image); }
void TtsGridImageLink::ImageListDeleted() { Grid->ImageListDeleted(); }
void TtsGridMaskLink::MaskDefsDeleted() { Grid->MaskDefsDeleted(); }

// Both deletes stand here, where the link classes are complete, so that their destructors run.
void TtsGridLinkDeleter::operator()(TtsGridImageLink *Link) const { delete Link; }
void TtsGridLinkDeleter::operator()(TtsGridMaskLink *Link) const { delete Link; }

TtsGridPartsLink &PartsLinkOf(TtsBaseGrid &Grid) { return Grid.PartsLink(); }

void TtsBaseGrid::SetImageList(TComponent *Value)
{
    if (IsComboGrid() || Value == FImageList)
        return;
    // The link is made on first use and then kept; later lists are only handed to it.
    if (!FImageLink)
        FImageLink.reset(new TtsGridImageLink(this));
    FImageList = Value;
    // A null Value, or a component of another class, gives the link a null list to follow.
    FImageLink->SetImageList(dynamic_cast<TtsImageList *>(Value));
    if (!Reading())
        Invalidate();
}

void TtsBaseGrid::ImageChanged(TtsImage *)
{
    if (!Reading() && !Destroying())
        Invalidate();
}

void TtsBaseGrid::ImageListDeleted()
{
    // The pointer is dropped even while the grid is being destroyed, since the list is going away;
    // just the repaint is skipped then.
    FImageList = nullptr;
    if (!Destroying())
        Invalidate();
}

void TtsBaseGrid::SetMaskDefs(TComponent *Value)
{
    if (Value == FMaskDefs)
        return;
    if (!FMaskLink)
        FMaskLink.reset(new TtsGridMaskLink(this));
    FMaskDefs = Value;
    FMaskLink->SetMaskDefs(dynamic_cast<TtsMaskDefsComponent *>(Value));
}

// Unlike a deleted image list, this asks for no repaint.
void TtsBaseGrid::MaskDefsDeleted() { FMaskDefs = nullptr; }
