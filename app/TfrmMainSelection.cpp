// The main window's current database and the user's picks of cohort
// values: the variable list, the value list with its count, the cohorts of
// a sensitivity-analysis database, and the reset every change of database
// goes through. The picks themselves live in the database manager.
#include "app/TfrmMain.h"

#include "app/TfrmException.h"
#include "app/OptionsSettings.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"
#include "dbui/ListHelpers.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "grid/control/TtsGrid.h"
#include "reports/ReportMgr.h"

namespace {
constexpr const char *ClassName = "TfrmMain";
} // namespace

// Makes the database of the given kind and number current and brings the window in line with it.
// The order matters: the manager loads first, the report manager is pointed at the new database
// before the old matrices are dropped, and the window is reset last, from lists already filled.
// Without a manager it only turns the lists off and returns, raising nothing.
void TfrmMain::LoadDatabase(int16_t Kind, int16_t Number, bool KeepSelection)
{
    KqWithCallpath("LoadDatabase(short, short, bool)", ClassName, [&] {
        if (!FDbManager) {
            SetResultsLayout(false);
            lvVariables->SetEnabled(false);
            lbValues->SetEnabled(false);
            return;
        }
        FDbManager->LoadDatabase(Kind, Number, KeepSelection);
        // The pointer is read back through the manager's own current kind and number, so the
        // window follows what the manager holds as current rather than what was asked for.
        FCurrentDb = FDbManager->GetDatabase(FDbManager->GetCurrentDbType(),
                                             FDbManager->GetCurrentDbNumber());
        FReportManager->SetDatabase(FCurrentDb);
        InitNewDatabase();
        // The rows must be there before UpdateWindowForNewDb, because ResetWindow walks them to
        // restore picks and judges from them whether a run is possible.
        FillVariableList(*FDbManager, lvVariables, nullptr);
        // The results of the old database go, after the report manager let
        // go of them.
        EmptyMatrices();
        // The flag turns round here: keeping the selection means not clearing it, which sends
        // ResetWindow to RestoreSelections instead of ClearSelCovars.
        UpdateWindowForNewDb(!KeepSelection);
    });
}

void TfrmMain::LoadDefaultDatabase()
{
    try {
        LoadDatabase(kDbProtected, 1, false);
    } catch (KqException &E) {
        E.AddToMessage("Error loading default database:\r\n", true);
        E.AddCallpath("LoadDefaultDatabase()", ClassName);
        throw;
    }
}

// Needs a current database, since FCurrentDb is used unchecked, unlike in ResetWindow.
void TfrmMain::UpdateWindowForNewDb(bool ClearSelection)
{
    KqWithCallpath("UpdateWindowForNewDb(bool)", ClassName, [&] {
        const int16_t Kind = FCurrentDb->GetDbType();
        SetCaption(AnsiString("Perlix ") + Version + " - \"" +
                   FCurrentDb->GetDbName().GetCString() + "\"");
        // A protected database can be deleted only if it was imported; the other kinds always can.
        mitDeleteDatabase->SetEnabled(Kind != kDbProtected || FCurrentDb->GetDbImported());
        mitEditDatabaseDefinition->SetEnabled(Kind == kDbUserDefined);
        mitEditViewData->SetCaption(Kind != kDbProtected ? "&Edit Data..." : "&View Data...");
        if (Kind == kDbSensitivityAnalysis)
            UpdateWindowForNewSADb();
        ResetWindow(ClearSelection);
    });
}

void TfrmMain::UpdateWindowForNewSADb()
{
    KqWithCallpath("UpdateWindowForNewSADb()", ClassName, [&] {
        TListBox *Cohorts = SACohorts();
        Cohorts->Clear();
        auto *SA = dynamic_cast<TLMSADatabase *>(FCurrentDb);
        // The pointer is tested in the loop condition, so a database of another class leaves the
        // list empty.
        for (int16_t I = 0; SA && I < SA->GetNumCohorts(); ++I)
            Cohorts->Add(SA->GetCohortName(I).GetCString());
        Cohorts->SetItemIndex(-1);
        memSANotes->SetText("");
        actExecute->SetEnabled(true);
    });
}

// Returns the window to its state without results, and also works with no database, when Kind is
// kDbNoKind. FMatrices is not touched here; callers drop the results themselves.
void TfrmMain::ResetWindow(bool ClearSelection)
{
    KqWithCallpath("ResetWindow(bool)", ClassName, [&] {
        SetResultsLayout(false);
        const int16_t Kind = FCurrentDb ? FCurrentDb->GetDbType() : int16_t{kDbNoKind};
        if (FDbManager && FDbManager->GetCurrentDbType() >= kDbProtected &&
            FDbManager->GetCurrentDbNumber() >= 0 && FCurrentDb && Kind != kDbSensitivityAnalysis) {
            if (ClearSelection) {
                FDbManager->ClearSelCovars();
                FillVariableList(*FDbManager, lvVariables, nullptr);
            } else {
                RestoreSelections();
            }
        }
        // This has to follow the clearing or restoring above, as it reads the variable rows. Every
        // variable needs a pick because the combinations are a product: picks of 3, 0 and 2 values
        // make 3 × 0 × 2 = 0 runs.
        actExecute->SetEnabled(Kind == kDbSensitivityAnalysis ||
                               (FCurrentDb && AllVariablesSelected(lvVariables)));
        lbValues->Clear();
        lbValues->SetItemIndex(-1);
        lvVariables->SetItemIndex(-1);
        if (Kind == kDbSensitivityAnalysis) {
            SACohorts()->SetFocus();
        } else if (lvVariables->ItemCount() > 0) {
            lvVariables->SetFocusedItem(0);
            lvVariables->SetFocus();
        }
        lblNumCovarsSelected->SetCaption("");
        if (lbCompletedReports)
            lbCompletedReports->Clear();
        if (lbSACohorts) {
            lbSACohorts->SetItemIndex(-1);
            memSANotes->SetText("");
        }
        Report->ShowNoReport();
        ActionList1->UpdateActions();
    });
}

// Rebuilds the rows' texts from the manager's bits by replaying the picks: each variable is
// selected in turn, its values are marked, and StoreSelectedValues turns the marked list into the
// row's text.
void TfrmMain::RestoreSelections()
{
    KqWithCallpath("RestoreSelections()", ClassName, [&] {
        KqVector<KqVector<bool>> &Bits = FDbManager->GetSelection();
        for (int32_t I = 0; I < lvVariables->ItemCount(); ++I) {
            // Selecting the item fills the value list with its picks.
            lvVariables->SetItemIndex(I);
            for (int32_t J = 0; J < lbValues->Count(); ++J) {
                // A value without a bit counts as not picked: with three bits and four values, the
                // fourth is set off.
                const bool On = static_cast<size_t>(I) < Bits.size() &&
                                static_cast<size_t>(J) < Bits[I].size() && Bits[I][J];
                lbValues->SetSelected(J, On);
            }
            TListItem *Item = lvVariables->Item(I);
            Item->SubItems = {
                StoreSelectedValues(*FDbManager, lbValues, static_cast<int16_t>(I)).GetCString()};
            lvVariables->ItemChanged(I);
        }
        lvVariables->SetItemIndex(-1);
    });
}

// Judges by the text in each row, not by the manager's bits, so it is right only while the rows
// are kept up to date with the picks.
bool TfrmMain::AnyValuesSelected()
{
    return KqWithCallpath("AnyValuesSelected()", ClassName, [&] {
        for (int32_t I = 0; I < lvVariables->ItemCount(); ++I) {
            const TListItem *Item = lvVariables->Item(I);
            if (!Item->SubItems.empty() && !Item->SubItems[0].empty())
                return true;
        }
        return false;
    });
}

// Shows, for example, "2 of 5" when two of five listed values are picked.
void TfrmMain::ShowValueCount()
{
    int32_t Picked = 0;
    for (int32_t I = 0; I < lbValues->Count(); ++I)
        Picked += lbValues->Selected(I) ? 1 : 0;
    lblNumCovarsSelected->SetCaption(std::to_string(Picked) + " of " +
                                     std::to_string(lbValues->Count()));
}

// Runs for the user's selection and also for each row RestoreSelections selects. The list and
// count are cleared before the index is checked, so having no variable selected leaves both empty.
void TfrmMain::lvVariablesSelectItem(TObject *)
{
    Handle("lvVariablesSelectItem()", [&] {
        lblNumCovarsSelected->SetCaption("");
        lbValues->Clear();
        const int32_t J = lvVariables->ItemIndex();
        if (J < 0 || !FCurrentDb)
            return;
        const KqVector<KqVector<bool>> &Bits = FDbManager->GetSelection();
        const int16_t Variable = static_cast<int16_t>(J);
        // Values are added in index order, so a list position is also the value's position in the
        // bits.
        for (int16_t I = 0; I < FCurrentDb->GetVariableFormatCount(Variable); ++I) {
            lbValues->Add(FCurrentDb->GetVariableValue(Variable, I).GetCString());
            if (static_cast<size_t>(J) < Bits.size() && static_cast<size_t>(I) < Bits[J].size() &&
                Bits[J][I])
                lbValues->SetSelected(I, true);
        }
        AddListBoxScroll(lbValues, lvVariables);
        ShowValueCount();
        lvVariables->ItemChanged(J);
    });
}

void TfrmMain::lbValuesClick(TObject *)
{
    Handle("lbValuesClick()", [&] {
        const int32_t J = lvVariables->ItemIndex();
        if (J < 0)
            return;
        TListItem *Item = lvVariables->Item(J);
        // The row gets one empty text first, so that element 0 exists when it is assigned.
        Item->SubItems = {AnsiString()};
        Item->SubItems[0] =
            StoreSelectedValues(*FDbManager, lbValues, static_cast<int16_t>(J)).GetCString();
        ShowValueCount();
        lvVariables->ItemChanged(J);
        // Checked again after each click, since unpicking a variable's last value must turn the
        // calculation off.
        actExecute->SetEnabled(AllVariablesSelected(lvVariables));
        ActionList1->UpdateActions();
    });
}

void TfrmMain::lbSACohortsClick(TObject *)
{
    Handle("SAListBoxClick()", [&] {
        memSANotes->SetText("");
        const int32_t I = lbSACohorts->ItemIndex();
        if (I < 0 || !FCurrentDb)
            return;
        KqString Notes = FCurrentDb->GetNotes(false, static_cast<int16_t>(I));
        // A blank line between notes becomes a single line break: "a\n\nb" turns into "a\r\nb",
        // while a lone "\n" stays as it is.
        Notes.Replace("\n\n", "\r\n", true);
        memSANotes->SetText(Notes.GetCString());
        // Before a run there is no matrix to select, so a click then changes only the notes.
        if (!FMatrices.empty()) {
            Report->SetSelectedMatrix(static_cast<int16_t>(I));
            UpdateReport();
        }
    });
}
