/*
 * Lets the user pick one or more databases and writes them to a single file. On each showing the
 * list is rebuilt from the catalog, kind after kind, and the current database is preselected.
 * Export then collects the selected rows, asks for a file name and passes both to the catalog.
 * Rows are identified by position alone, so the order in which FormShow adds them must not change
 * without the code that counts on it.
 */
#include "app/TdlgExportDatabase.h"

#include "app/Catalog.h"
#include "database/DbKind.h"
#include "platform/vcl/FormBuilding.h"
#include "app/TfrmException.h"
#include "app/WindowUtils.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/VirtualKeys.h"

namespace {

void ShowFailure(const KqException &Failure, const char *Method, const AnsiString &Before = "")
{
    // Works on a copy, since the caught exception is const and text and call path are added to it.
    KqException E(Failure);
    if (!Before.empty())
        E.AddToMessage(Before.c_str(), true);
    E.AddCallpath(Method, "TdlgExportDatabase");
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

} // namespace

TdlgExportDatabase::TdlgExportDatabase(TComponent *AOwner) : TForm(AOwner)
{
    SetName("dlgExportDatabase");
    SetCaption("Export Database");
    SetBorderStyle(bsSizeable);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 427, 260);
    SetMinSize(427, 177);
    Label1 = MakeControl<TLabel>(this, this, 12, 10, 300, 16);
    Label1->SetCaption("Select a database to export:");
    lbDatabases = MakeControl<TListBox>(this, this, 12, 30, 310, 210);
    lbDatabases->SetMultiSelect(true);
    lbDatabases->OnDblClick = [this](TObject *S) { btnExportClick(S); };
    btnExport = MakeControl<TButton>(this, this, 334, 30, 80, 25);
    btnExport->SetCaption("&Export");
    btnExport->SetDefault(true);
    // Export has no modal result of its own, unlike Cancel: the click handler closes the dialog,
    // and only once the export has succeeded.
    btnExport->OnClick = [this](TObject *S) { btnExportClick(S); };
    btnCancel = MakeControl<TButton>(this, this, 334, 62, 80, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeControl<TButton>(this, this, 334, 94, 80, 25);
    btnHelp->SetCaption("&Help");
    btnHelp->OnClick = [this](TObject *) {
        ShowHelpTopic(this, "Exporting_and_Importing_a_Database");
    };
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->DefaultExt = "lmd";
    SaveDialog1->Filter = "Perlix Databases (*.lmd)|*.lmd";
    SaveDialog1->Title = "Export Database";
    OnShow = [this](TObject *S) { FormShow(S); };
}

void TdlgExportDatabase::FormShow(TObject *)
{
    lbDatabases->Clear();
    try {
        // Comes before the counting, so that the names and numbers listed are those of the
        // reloaded catalog.
        dbCatalog->ReloadIfChanged();
        // Kept for finding the current database's row further down.
        int16_t Counts[kDbKindCount];
        for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
            Counts[Kind] = dbCatalog->GetNumDatabases(Kind);
            for (int16_t Number = 1; Number <= Counts[Kind]; ++Number)
                lbDatabases->Add(dbCatalog->GetDbName(Kind, Number));
        }
        const int16_t Kind = dbCatalog->GetCurrentDbType();
        const int16_t Number = dbCatalog->GetCurrentDbNumber();
        if (Kind >= kDbProtected && Kind < kDbKindCount && Number > 0) {
            // The row is the number less one, plus the counts of all earlier kinds. With 2 and 3
            // databases in the first two kinds, number 2 of the third is at 1 + 2 + 3 = 6.
            int32_t Position = Number - 1;
            for (int16_t K = kDbProtected; K < Kind; ++K)
                Position += Counts[K];
            if (Position < lbDatabases->Count()) {
                // In a multi-select list the focused row and the selected rows are separate
                // things. The export reads both, so both are set.
                lbDatabases->SetItemIndex(Position);
                lbDatabases->SetSelected(Position, true);
            }
        }
    } catch (const KqException &E) {
        // Rows added before the failure stay in the list.
        ShowFailure(E, "FormShow()", "Error loading some or all of the available databases:\r\n");
    }
    // Outside the try, so the button is set after a failed load as well.
    btnExport->SetEnabled(lbDatabases->ItemIndex() >= 0);
}

void TdlgExportDatabase::btnExportClick(TObject *)
{
    const int32_t Focused = lbDatabases->ItemIndex();
    if (Focused < 0) {
        Application->MessageBox("Please select a database to export.", "Alert", MB_OK);
        return;
    }
    try {
        // The databases are those selected when Export was pressed, read
        // before the save dialog lets any other key in.
        std::vector<int16_t> Positions;
        // Positions count from 0 across all kinds, just as FormShow filled the list.
        for (int32_t I = 0; I < lbDatabases->Count(); ++I)
            if (lbDatabases->Selected(I))
                Positions.push_back(static_cast<int16_t>(I));
        // The title names the focused row only, even when several databases are selected.
        SaveDialog1->Title = "Export \"" + lbDatabases->Item(Focused) + "\"";
        // Cancelling the save dialog leaves this one open with its selection, so the user can try
        // again.
        if (!SaveDialog1->Execute())
            return;
        dbCatalog->ExportDB(SaveDialog1->FileName, Positions);
        // Reached only when ExportDB did not throw; after a failure the dialog stays open.
        SetModalResult(mrOk);
    } catch (const KqException &E) {
        ShowFailure(E, "btnExportClick()");
    }
}

void TdlgExportDatabase::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        ShowHelpTopic(this, "Exporting_and_Importing_a_Database");
        // Clearing the key marks it as handled. Other keys go on to the base form.
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}
