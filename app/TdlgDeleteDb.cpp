/*
 * Confirms the deletion of one database and lets the user see which files belong to it. Init must
 * run before each showing: it names the database, lays the controls out around that name and fills
 * the file list. The list starts hidden, and the list button switches the window between a short
 * and a tall form. The dialog deletes nothing itself; the caller acts on the modal result and
 * DeleteDataFiles.
 */
#include "app/TdlgDeleteDb.h"

#include "app/Catalog.h"
#include "platform/vcl/FormBuilding.h"
#include "app/WindowUtils.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TBevel.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"

namespace {
// Converts a design size to screen pixels, dropping the fraction: at a factor of 1.25, 281 gives
// 351.25 and so 351.
int32_t Scaled(double Value) { return static_cast<int32_t>(Value * ScreenScaleFactor()); }
} // namespace

TdlgDeleteDb::TdlgDeleteDb(TComponent *AOwner) : TForm(AOwner)
{
    SetName("dlgDeleteDb");
    SetCaption("Warning");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 300, 136);
    Label1 = MakeControl<TLabel>(this, this, 12, 12, 276, 16);
    Bevel1 = MakeControl<TBevel>(this, this, 8, 36, 284, 2);
    btnOK = MakeControl<TButton>(this, this, 30, 70, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeControl<TButton>(this, this, 112, 70, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    chkDeleteDataFiles = MakeControl<TCheckBox>(this, this, 30, 46, 150, 17);
    chkDeleteDataFiles->SetCaption("&Delete Data Files");
    chkDeleteDataFiles->SetChecked(true);
    // Keeps the choice in DeleteDataFiles, from which Init sets the box the next time.
    chkDeleteDataFiles->OnClick = [this](TObject *) {
        DeleteDataFiles = chkDeleteDataFiles->Checked();
    };
    btnListFiles = MakeControl<TButton>(this, this, 194, 70, 90, 25);
    btnListFiles->SetCaption("&List Files >>");
    btnListFiles->OnClick = [this](TObject *S) { btnListFilesClick(S); };
    lbFiles = MakeControl<TListBox>(this, this, 8, 106, 284, 160);
    // The window's height counts only its inside here, so the collapsed
    // dialog would still show the top of the list under the buttons.
    lbFiles->SetVisible(false);
    // Never shown: it exists only to be passed to AddListBoxScroll in Init.
    FMeasure = MakeControl<TListView>(this, this, 0, 0, 0, 0);
    FMeasure->SetVisible(false);
    SetActiveControl(btnOK);
}

void TdlgDeleteDb::Init(int16_t Kind, int16_t Number)
{
    Label1->SetCaption("This will permanently delete \"" + dbCatalog->GetDbName(Kind, Number) +
                       "\"");
    Label1->FitToText();
    const int32_t LabelWidth = Label1->Width();
    // A long name widens the window, a short one keeps the standard width. At a factor of 1, a
    // label 320 wide gives a window of 420 and starts at 210 - 160 = 50; one 250 wide gives 300
    // and starts at 25.
    SetWidth(LabelWidth >= 300 ? Scaled(LabelWidth + 100) : Scaled(300));
    Label1->SetLeft(Width() / 2 - LabelWidth / 2);
    // Cancel is centred first because the other two buttons are placed from its edges, 8 pixels to
    // either side.
    btnCancel->SetLeft(Width() / 2 - btnCancel->Width() / 2);
    btnOK->SetLeft(btnCancel->Left() - 8 - btnOK->Width());
    btnListFiles->SetLeft(btnCancel->Left() + btnCancel->Width() + 8);
    btnListFiles->SetEnabled(true);
    chkDeleteDataFiles->SetEnabled(true);
    // The window's width is scaled already: scaling again would push the
    // bevel and the list past its right edge.
    Bevel1->SetWidth(Width() - 2 * Bevel1->Left());
    lbFiles->SetWidth(Width() - 2 * lbFiles->Left());
    chkDeleteDataFiles->SetLeft(btnOK->Left());
    chkDeleteDataFiles->SetChecked(DeleteDataFiles);
    lbFiles->Clear();
    try {
        for (const AnsiString &File : dbCatalog->GetDbFiles(Kind, Number))
            lbFiles->Add(File);
        // Needs the list already filled, so it comes after the loop.
        AddListBoxScroll(lbFiles, FMeasure);
        // With no files there is nothing to list or to delete, so both controls are disabled.
        const bool Any = lbFiles->Count() > 0;
        chkDeleteDataFiles->SetEnabled(Any);
        btnListFiles->SetEnabled(Any);
    } catch (const KqException &) {
        // Deleting stays possible, without the file list.
        btnListFiles->SetEnabled(false);
        // Without a list the user cannot see what would be deleted, so deleting the files is not
        // offered and the window goes back to its short form.
        chkDeleteDataFiles->SetChecked(false);
        chkDeleteDataFiles->SetEnabled(false);
        lbFiles->SetTabStop(false);
        lbFiles->SetVisible(false);
        SetHeight(Scaled(136));
    }
}

void TdlgDeleteDb::btnListFilesClick(TObject *)
{
    // The caption is the only record of the state: a '>' in it means the list is hidden. A
    // reworded caption must keep that sign in the one and out of the other.
    if (btnListFiles->Caption().find('>') != AnsiString::npos) {
        btnListFiles->SetCaption("&Hide Files <<");
        // The list ends at 106 + 160 = 266 in design units, so 281 shows all of it with a small
        // margin.
        SetHeight(Scaled(281));
        lbFiles->SetVisible(true);
        lbFiles->SetTabStop(true);
    } else {
        btnListFiles->SetCaption("&List Files >>");
        SetHeight(Scaled(136));
        lbFiles->SetVisible(false);
        lbFiles->SetTabStop(false);
    }
}
