/*
 * Shows one cohort's age-group rows in a grid and, unless the database is protected, lets them be
 * edited and saved. FormShow resets the state, then replays a pick for each variable through the
 * list handlers. Each pick goes into the manager's selection, and once every variable has a value
 * the positions become an index into FEdits. A cohort is read on its first visit and kept in
 * memory afterwards, so edits to several cohorts wait there until Save checks and writes them
 * together. The selection belongs to the manager and is shared with the main window, so it is
 * copied on opening and put back on closing.
 */
#include "dbui/TfrmEditViewData.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/DataWindowHost.h"
#include "dbui/ListHelpers.h"
#include "dbui/RawDataGrid.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr const char *kClassName = "TfrmEditViewData";
constexpr const char *kHelpTopic = "Viewing_and_Editing_a_Database";
constexpr int32_t kGridTop = 176;
constexpr int32_t kButtonGap = 12;

// The pieces of a text cut at a separator.
std::vector<std::string> Split(const std::string &Text, const std::string &Separator)
{
    // Cutting "A / B" at " / " gives "A" and "B". Two separators in a row give an empty piece
    // between them, which keeps later pieces at their own positions.
    std::vector<std::string> Pieces;
    size_t Start = 0;
    for (size_t At; (At = Text.find(Separator, Start)) != std::string::npos;
         Start = At + Separator.size())
        Pieces.push_back(Text.substr(Start, At - Start));
    // The rest after the last separator is added even when empty, so the result has at least one
    // piece; an empty text gives one empty piece.
    Pieces.push_back(Text.substr(Start));
    return Pieces;
}

} // namespace

// Builds the controls and ties them to their handlers. No database is known yet: captions, button
// places and grid mode that depend on one are set in FormShow, each time the window opens.
TfrmEditViewData::TfrmEditViewData(TComponent *AOwner, DataWindowHost *Host)
    : TRawDataWindow(AOwner, Host, kClassName, kHelpTopic)
{
    SetName("frmEditViewData");
    SetCaption("Edit Data");
    SetBorderIcons(biSystemMenu | biMaximize);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 560, 420);
    SetMinSize(360, 368);

    lvVariables = MakeControl<TListView>(this, this, 8, 8, 260, 128);
    lvVariables->AddColumn("Variable", 110);
    lvVariables->AddColumn("Selected Value", 146);
    // The chosen variable stays highlighted while the focus is in the values list, so the user can
    // see which variable the values belong to.
    lvVariables->SetHideSelection(false);
    lvVariables->OnSelectItem = [this](TObject *S) { lvVariablesSelectItem(S); };
    Label1 = MakeControl<TLabel>(this, this, 280, 8, 240, 16);
    Label1->SetCaption("Available values for selected variable:");
    lbValues = MakeControl<TListBox>(this, this, 280, 26, 260, 110);
    lbValues->OnClick = [this](TObject *S) { lbValuesClick(S); };

    MakeDependentColumnChoice(146, 200, 80);

    MakeDataGrid(8, kGridTop, 532, 194, true);
    tsData->SetCols(5);
    tsData->SetRows(10);
    tsData->SetHeadingHeight(30);
    tsData->OnStartCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
        tsDataStartCellEdit(C, R, Cancel);
    };
    tsData->OnEndCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
        tsDataEndCellEdit(C, R, Cancel);
    };
    tsData->OnCellChanged = [this](TObject *, int32_t, int32_t, int32_t, int32_t) {
        TakeBackUndoneRow();
    };

    MakeButtons(382, {12, 99, 186, 272});
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    // Cancel closes the window through its modal result alone; a cell still open at that moment is
    // dealt with in FormClose.
    btnCancel->SetModalResult(mrCancel);
    btnApply->OnClick = [this](TObject *S) { btnApplyClick(S); };

    OnShow = [this](TObject *S) { FormShow(S); };
    OnClose = [this](TObject *S, TCloseAction &A) { FormClose(S, A); };
}

bool TfrmEditViewData::EditMode() const
{
    // The null test lets this be asked before a database is set, and the answer is then false.
    return FDatabase && FDatabase->GetDbType() != kDbProtected;
}

// Treats the positions as digits of a number whose place values are the strides. With 2, 3 and 4
// values the strides are 1, 2 and 6, so positions {1, 2, 3} give 1 + 4 + 18 = 23, the last of 24
// cohorts. The strides are built by FormShow for an editable database, so this must not be relied
// on in a view.
int32_t TfrmEditViewData::Map(const KqVector<int16_t> &Positions) const
{
    // A database may have more cohorts than a short number counts.
    int32_t Index = 0;
    for (size_t V = 0; V < Positions.size() && V < FStrides.size(); ++V)
        Index += Positions[static_cast<int32_t>(V)] * FStrides[V];
    return Index;
}

// Reads one position per variable from the manager's shared selection. Both callers first make
// sure that every variable has a value, because a cohort cannot be named from a partial set.
KqVector<int16_t> TfrmEditViewData::GetCurrentPositions()
{
    KqVector<int16_t> Positions;
    KqVector<KqVector<bool>> &Bits = FManager->GetSelection();
    for (int16_t V = 0; V < FDatabase->GetNumCohortVariables(); ++V)
        Positions.push_back(FManager->GetFirstSelected(Bits.at(static_cast<size_t>(V))));
    return Positions;
}

void TfrmEditViewData::FormShow(TObject *)
{
    // Sized afresh for the database shown now.
    FWidthSettled = false;
    try {
        FChanged = false;
        btnApply->SetEnabled(false);
        FManager = FHost->DataManager();
        FDatabase = FManager->GetDatabase(-1, -1);
        FEdits.clear();
        // With no current cohort, the cell handlers leave FEdits alone while the grid is emptied
        // and refilled below.
        FCurrentCohort = -1;
        FUndoneRow = 0;
        // The rows of the last showing (another database's, or edits never
        // saved) go before this one's are read: a file that cannot be read
        // would leave them shown under this database's name.
        tsData->SetRows(0);
        FUsesRates = FDatabase->GetUsesRates();
        FOpenEnded = FDatabase->IsOpenEnded(-1);
        FIncludesIncidence = FDatabase->GetDbIncludesIncidence();
        FDependentColumn = kOtherColumn;
        CheckDependentColumn();
        // Taken before the replayed picks below, since each of them overwrites part of the
        // manager's selection.
        FSavedSelection = FManager->GetSelection();

        const bool Edit = EditMode();
        const char *Word = Edit ? "Edit" : "View";
        tsData->SetGridMode(Edit ? gmEdit : gmListBox);
        btnApply->SetVisible(Edit);
        btnCancel->SetVisible(Edit);
        lblDependentCol->SetVisible(Edit);
        rdoCancerDeathsDependent->SetVisible(Edit);
        rdoOtherDeathsDependent->SetVisible(Edit);
        rdoAllDeathsDependent->SetVisible(Edit);
        if (Edit) {
            // In an editable database OK must not answer Escape, because Escape would then save.
            // In a view, where Cancel is hidden, OK takes that key over.
            btnOK->SetCancel(false);
            btnOK->SetLeft(kButtonGap);
            btnHelp->SetLeft(272);
            // Each stride is the product of the value counts of the variables before it, so the
            // first variable runs fastest. The final Count is the number of cohorts.
            FStrides.clear();
            int32_t Count = 1;
            for (int16_t V = 0; V < FDatabase->GetNumCohortVariables(); ++V) {
                FStrides.push_back(Count);
                Count *= FDatabase->GetVariableFormatCount(V);
            }
            // One entry per possible cohort, none of them loaded yet. The rows are read when a
            // cohort is first picked, so opening the window does not read the whole database.
            FEdits.resize(static_cast<size_t>(Count));
        } else {
            btnOK->SetCancel(true);
            // OK and Help move into the places of the hidden Cancel and Apply buttons.
            btnOK->SetLeft(btnCancel->Left());
            btnHelp->SetLeft(btnApply->Left());
        }
        SetCaption(AnsiString(Word) + " Data - " + FDatabase->GetDbName().GetCString());
        FillVariableList(*FManager, lvVariables, FDatabase);

        const int16_t Variables = FDatabase->GetNumCohortVariables();
        // A completed label holds one value text per variable, in variable order, such as "X / Y"
        // for two variables. Each piece is looked up among the values of the variable at the same
        // position.
        const AnsiString Completed = FHost->CompletedSelectionLabel();
        if (!Completed.empty()) {
            const std::vector<std::string> Pieces = Split(Completed, " / ");
            for (size_t I = 0; I < Pieces.size() && I < static_cast<size_t>(Variables); ++I) {
                // The variable has to be selected first: its select handler fills lbValues, which
                // the loop below searches. A piece that matches no value leaves the choice that
                // handler made.
                lvVariables->SetItemIndex(static_cast<int32_t>(I));
                for (int32_t J = 0; J < lbValues->Count(); ++J) {
                    if (lbValues->Item(J) == Pieces[I]) {
                        lbValues->SetItemIndex(J);
                        break;
                    }
                }
                // Setting the index in code does not count as a click, so the handler is called by
                // hand to store the pick and, when every variable has a value, to show the cohort.
                lbValuesClick(nullptr);
            }
        } else {
            // Every variable starts at its first selected value when all
            // have one in the main window, else at its first value.
            bool AllPicked = true;
            KqVector<KqVector<bool>> &Bits = FManager->GetSelection();
            for (int16_t V = 0; V < Variables; ++V) {
                const KqVector<bool> &B = Bits.at(static_cast<size_t>(V));
                AllPicked = AllPicked && std::find(B.begin(), B.end(), true) != B.end();
            }
            // All starting positions are read before the loop, because the clicks in it write to
            // the same selection. When a variable has no selected value the vector stays empty and
            // position 0 is used for each variable.
            const KqVector<int16_t> Start = AllPicked ? GetCurrentPositions() : KqVector<int16_t>();
            for (int16_t V = 0; V < Variables; ++V) {
                lvVariables->SetItemIndex(V);
                lbValues->SetItemIndex(AllPicked ? Start[static_cast<size_t>(V)] : 0);
                lbValuesClick(nullptr);
            }
        }
        // The window opens with its cohort in the grid but no variable highlighted and an empty
        // values list; the focus mark rests on the first variable.
        lvVariables->SetItemIndex(-1);
        lvVariables->SetFocusedItem(0);
        lbValues->Clear();
        lbValues->SetItemIndex(-1);
        SizeDataColumns(true);
        LayoutStep();
    } catch (const KqException &E) {
        ShowError(E, "FormShow(TObject *)");
    }
    // Set after the catch, so it holds even when the loading failed.
    FWidthSettled = true;
}

// Must run after the grid's columns have been sized, because everything here is derived from the
// grid's width.
void TfrmEditViewData::LayoutStep()
{
    CentreDependentColumnChoice();
    // The window follows the grid's width; the two lists share it.
    const int32_t Width = tsData->Left() + tsData->Width() + 15;
    SetMinSize(Width, 368);
    SetClientSize(Width, ClientHeight());
    // The 35 pixels taken off are the left margin 8, the right margin 15 and the gap 12. A grid
    // 532 wide at 8 gives a Width of 555 and a Half of 260, so the second list starts at 280 and
    // ends at 540. Below 120 the lists stop shrinking.
    const int32_t Half = std::max<int32_t>(120, (Width - 8 - 15 - 12) / 2);
    lvVariables->SetWidth(Half);
    // The second column gets what the first leaves, less 4 pixels: 260 - 110 - 4 = 146. It keeps
    // at least 40 when the first column is wide.
    lvVariables->SetColumnWidth(1, std::max<int32_t>(40, Half - lvVariables->ColumnWidth(0) - 4));
    Label1->SetLeft(8 + Half + 12);
    lbValues->SetBounds(8 + Half + 12, lbValues->Top(), Half, lbValues->Height());
}

// Refills the values list for the chosen variable and marks its first selected value from the
// manager's selection. Since it reads the stored selection, lbValuesClick also uses it to undo a
// click that could not be accepted.
void TfrmEditViewData::lvVariablesSelectItem(TObject *)
{
    try {
        lbValues->Clear();
        lbValues->SetItemIndex(-1);
        const int32_t Variable = lvVariables->ItemIndex();
        if (Variable < 0)
            return;
        const int16_t V = static_cast<int16_t>(Variable);
        for (int16_t J = 0; J < FDatabase->GetVariableFormatCount(V); ++J)
            lbValues->Add(FDatabase->GetVariableValue(V, J).GetCString());
        const KqVector<bool> &Bits = FManager->GetSelection().at(static_cast<size_t>(V));
        for (size_t J = 0; J < Bits.size(); ++J) {
            if (Bits[J]) {
                lbValues->SetItemIndex(static_cast<int32_t>(J));
                break;
            }
        }
    } catch (const KqException &E) {
        ShowError(E, "lvVariablesSelectItem(TObject *, TListItem *, bool)");
    }
}

// Rows is not const because filling the grid can change it: a cohort without records gets its rows
// of zeros here. The layout comes last, as it follows the width the sizing gives the grid.
void TfrmEditViewData::ShowCohort(KqVector<RawDataStruct> &Rows, bool ReadOnly)
{
    FillTsGrid(tsData, FDependentColumn, Rows, FDatabase->GetLastAgeEnd(-1), FOpenEnded, FUsesRates,
               FIncludesIncidence);
    tsData->SetGridMode(EditMode() && !ReadOnly ? gmEdit : gmListBox);
    SizeDataColumns(true, FWidthSettled);
    LayoutStep();
}

// Turns a click on a value into the cohort shown. The pick is stored first, then all positions are
// read back, and the cohort comes from memory if it was visited before, else from the database.
void TfrmEditViewData::lbValuesClick(TObject *)
{
    try {
        // A number still being typed belongs to the cohort shown so far;
        // when it cannot end there, the list shows that cohort's value
        // again and nothing changes.
        bool Found = true;
        const int32_t Variable = lvVariables->ItemIndex();
        if (!FinishCellEdit()) {
            lvVariablesSelectItem(nullptr);
            return;
        }
        if (Variable < 0)
            return;
        TListItem *Item = lvVariables->Item(Variable);
        // StoreSelectedValues does two things here: it records the pick in the manager's
        // selection, which GetCurrentPositions reads below, and returns the text for the list's
        // second column.
        Item->SubItems.assign(
            1,
            StoreSelectedValues(*FManager, lbValues, static_cast<int16_t>(Variable)).GetCString());
        lvVariables->ItemChanged(Variable);
        // While a variable still lacks a value no cohort is current, and tsDataStartCellEdit
        // refuses edits because of that.
        if (!EveryVariableHasValue(lvVariables)) {
            FCurrentCohort = -1;
            return;
        }
        const KqVector<int16_t> Positions = GetCurrentPositions();
        const KqString Statement = FDatabase->GetSearchString(Positions);
        if (EditMode()) {
            FCurrentCohort = Map(Positions);
            TEditData &Edit = FEdits.at(static_cast<size_t>(FCurrentCohort));
            if (!Edit.loaded) {
                Edit.rows = std::make_unique<KqVector<RawDataStruct>>();
                Edit.selection = Statement;
                // Kept so that ShowRefusedCohortRow can find its way back to this cohort; the
                // index alone would have to be taken apart again.
                Edit.positions = Positions;
                // A cohort whose records hold no valid rows is shown as its
                // records stand and cannot be edited: its rows would go to
                // records by position.
                FDatabase->GetRawRows(Statement, &Found, Edit.rows.get(), 0);
                Edit.readOnly = !Found && !Edit.rows->empty();
                if (!Found && !Edit.readOnly)
                    Edit.rows->clear();
                // Set after the read, so a read that throws leaves the cohort unloaded and the
                // next click tries again.
                Edit.loaded = true;
                ShowCohort(*Edit.rows, Edit.readOnly);
                // A cohort without records is shown with rows of zeros;
                // those are what it holds until a save.
                Edit.saved = *Edit.rows;
            } else {
                // A cohort seen before is shown from memory with its unsaved edits. Found is still
                // true on this path, so the alert below does not come up a second time.
                ShowCohort(*Edit.rows, Edit.readOnly);
            }
        } else {
            // A view keeps nothing between picks: the rows are read anew for each one and dropped
            // after the grid is filled.
            KqVector<RawDataStruct> Rows;
            FDatabase->GetRawData(Statement, &Found, &Rows, 0);
            ShowCohort(Rows, true);
        }
        if (!Found)
            Application->MessageBox("There is no data available in the database for those "
                                    "selections.",
                                    "Alert", MB_OK | MB_ICONWARNING);
    } catch (const KqException &E) {
        ShowError(E, "lbValuesClick(TObject *)");
    }
}

// The index test stands before the access to FEdits, since -1 would be out of range there. In a
// view FCurrentCohort stays -1, so each edit is refused by the same test.
void TfrmEditViewData::tsDataStartCellEdit(int32_t DataCol, int32_t, bool &Cancel)
{
    TakeBackUndoneRow();
    // No edit reaches a cohort while none is current, and the dependent
    // column only shows what the other two imply.
    Cancel = DataCol == FDependentColumn || FCurrentCohort < 0 ||
             FEdits.at(static_cast<size_t>(FCurrentCohort)).readOnly;
}

// Compares the typed value with the one in memory, marks the cohort as changed if they differ,
// then recomputes the dependent cell and copies the row to memory. Setting Cancel keeps the cell
// from closing on a number that cannot be taken.
void TfrmEditViewData::tsDataEndCellEdit(int32_t DataCol, int32_t DataRow, bool &Cancel)
{
    try {
        if (FCurrentCohort < 0)
            return;
        TEditData &Edit = FEdits.at(static_cast<size_t>(FCurrentCohort));
        const AnsiString Text = VarToStr(tsData->GetCellValue(DataCol, DataRow));
        // Grid rows count from 1 below the heading and stored rows from 0, so grid row 3 is
        // element 2.
        const RawDataStruct &Stored = Edit.rows->at(static_cast<size_t>(DataRow - 1));
        bool Differs = false;
        if (FUsesRates) {
            const double Value = CellNumber(Text);
            const double Old = DataCol == 2               ? Stored.incidenceRate
                               : DataCol == kCancerColumn ? Stored.cancerMortalityRate
                               : DataCol == kOtherColumn  ? Stored.otherMortalityRate
                                                          : Stored.allMortalityRate;
            Differs = Value != Old;
        } else {
            int32_t Value = 0;
            if (!CellCount(Text, Value)) {
                // A user who is on the way to Cancel is not stopped by a message about a number
                // that is being given up anyway.
                if (!tsData->LeavingForCancel())
                    Application->MessageBox(kCountTooLarge, "Invalid Data", MB_OK | MB_ICONWARNING);
                Cancel = true;
                return;
            }
            // Column 6 changes its meaning with the layout: with seven or more columns it is the
            // incidence population, with fewer it is the mortality population.
            const bool Seven = tsData->Cols() >= 7;
            // The other-causes count is not stored but derived: 100 deaths in all and 30 from
            // cancer give 70. The subtraction is done in 64 bits, so it cannot overflow.
            const int64_t Old = DataCol == 2               ? Stored.incidenceCount
                                : DataCol == kCancerColumn ? Stored.cancerMortalityCount
                                : DataCol == kOtherColumn  ? int64_t(Stored.allMortalityCount) -
                                                                Stored.cancerMortalityCount
                                : DataCol == kAllColumn ? Stored.allMortalityCount
                                : DataCol == 6 && Seven ? Stored.incidencePopulation
                                                        : Stored.mortalityPopulation;
            Differs = Value != Old;
        }
        // The flags are set here but not taken back. Changing 5 to 6 and then back to 5 leaves the
        // cohort marked, because the second comparison is made against the 6 already in memory.
        if (Differs) {
            Edit.changed = true;
            FChanged = true;
        }
        btnApply->SetEnabled(FChanged);
        // The dependent cell is updated before the row is copied, so memory receives three
        // mortality values that agree.
        UpdateDependentTsCell(tsData, FDependentColumn, DataRow, FUsesRates);
        WriteTsRowToMemory(*Edit.rows, tsData, DataRow, FUsesRates, FIncludesIncidence);
    } catch (const KqException &E) {
        Cancel = true;
        ShowError(E, "tsDataCellEdit(TObject *, int, int, bool)");
    }
}

// Copies the grid row noted in FUndoneRow back into the current cohort's rows. The note is cleared
// first, so a second call does nothing, and a row beyond the grid's present size is ignored.
void TfrmEditViewData::TakeBackUndoneRow()
{
    const int32_t Row = FUndoneRow;
    FUndoneRow = 0;
    if (Row < 1 || FCurrentCohort < 0 || Row > tsData->Rows())
        return;
    try {
        TEditData &Edit = FEdits.at(static_cast<size_t>(FCurrentCohort));
        if (Edit.rows && !Edit.readOnly)
            WriteTsRowToMemory(*Edit.rows, tsData, Row, FUsesRates, FIncludesIncidence);
    } catch (const KqException &E) {
        ShowError(E, "TakeBackUndoneRow()");
    }
}

bool TfrmEditViewData::Save()
{
    return KqWithCallpath("Save()", kClassName, [&] {
        // Brings memory level with the grid before the checks, which look at FEdits and not at the
        // cells.
        TakeBackUndoneRow();
        if (!FDatabase)
            return false;
        if (const std::optional<RefusedCohortRow> Refused =
                FindRefusedCohortRow(*FDatabase, FEdits)) {
            ShowRefusedCohortRow(*Refused);
            return false;
        }
        // A number the data file cannot hold is refused as the load's
        // checks are, at its cell.
        RefusedCohortRow TooWide;
        if (!SaveCohortEdits(*FDatabase, FEdits, &TooWide)) {
            ShowRefusedCohortRow(TooWide);
            return false;
        }
        // Reached after a successful write alone. A refusal leaves the changes marked and Apply
        // enabled, so the user can mend the number and try again.
        FChanged = false;
        btnApply->SetEnabled(false);
        return true;
    });
}

void TfrmEditViewData::ShowRefusedCohortRow(const RefusedCohortRow &Refused)
{
    // The user mends the number where the message points: its cohort is
    // shown, with the cell of the first value at fault that is typed into
    // (not the dependent column) as the current one.
    const TEditData &Edit = FEdits.at(Refused.Cohort);
    // The cohort is reached by replaying its stored picks. Each click shows a cohort of its own on
    // the way: going from {0, 0} to {1, 2} passes through {1, 0}. Edit stays a valid reference
    // meanwhile, because the clicks do not resize FEdits.
    if (FCurrentCohort != static_cast<int32_t>(Refused.Cohort)) {
        const int32_t Variable = lvVariables->ItemIndex();
        for (int16_t V = 0; V < FDatabase->GetNumCohortVariables(); ++V) {
            lvVariables->SetItemIndex(V);
            lbValues->SetItemIndex(Edit.positions.at(static_cast<size_t>(V)));
            lbValuesClick(nullptr);
        }
        lvVariables->SetItemIndex(Variable);
    }
    int32_t Col = 0;
    // If the cohort could not be brought up, Col stays 0: the message is still shown, but no cell
    // is moved to or opened.
    if (FCurrentCohort == static_cast<int32_t>(Refused.Cohort)) {
        const auto ColumnOf = [&](RawField F) {
            return GridColumnOf(F, *Edit.rows, FUsesRates, FIncludesIncidence);
        };
        Col = ColumnOf(Refused.Fault.First);
        // The dependent column cannot be typed into, so the second field of the fault is used
        // instead when it has a column in this grid.
        if (Col == FDependentColumn && ColumnOf(Refused.Fault.Second) > 0)
            Col = ColumnOf(Refused.Fault.Second);
        if (Col > 0) {
            tsData->CurrentCell()->MoveTo(Col, static_cast<int32_t>(Refused.Row) + 1);
            tsData->CurrentCell()->PutInView();
        }
        if (tsData->CanFocus())
            tsData->SetFocus();
    }
    Application->MessageBox(RefusedCohortRowText(*FDatabase, FEdits, Refused), "Invalid Data",
                            MB_OK | MB_ICONWARNING);
    // The number at fault is open in its cell to be mended; Escape gives
    // it up alone.
    if (Col > 0) {
        // The row as last saved is passed along when there is one; a row beyond the saved ones
        // gets null.
        const RawDataStruct *Saved =
            Refused.Row < Edit.saved.size() ? &Edit.saved.at(Refused.Row) : nullptr;
        OpenRefusedCell(Col, static_cast<int32_t>(Refused.Row) + 1, Saved, FUsesRates,
                        FIncludesIncidence);
    }
}

void TfrmEditViewData::btnOKClick(TObject *)
{
    // A cell still being typed in is ended first, as leaving it would.
    if (!FinishCellEdit())
        return;
    // With nothing left to save, OK closes as Cancel does. This also holds after Apply has saved
    // the changes, so mrCancel does not mean that the database is unchanged.
    if (!FChanged) {
        SetModalResult(mrCancel);
        return;
    }
    try {
        // After a refusal the window stays open at the cell that ShowRefusedCohortRow opened.
        if (Save())
            SetModalResult(mrOk);
    } catch (const KqException &E) {
        ShowError(E, "btnOKClick(TObject *)");
    }
}

// Saves and leaves the window open. The result of Save needs no handling, as a refusal has already
// been shown to the user.
void TfrmEditViewData::btnApplyClick(TObject *)
{
    if (!FinishCellEdit())
        return;
    try {
        Save();
    } catch (const KqException &E) {
        ShowError(E, "btnApplyClick(TObject *)");
    }
}

void TfrmEditViewData::FormClose(TObject *, TCloseAction &)
{
    // A number still open in its cell (one the cell refused, left by Cancel
    // or the close box) goes with the window, rather than wait to be
    // refused again when the window opens next.
    if (tsData->CellEditing())
        tsData->EndEdit(true);
    // Browsing here changed the picks; the main window keeps its own.
    if (FManager)
        FManager->GetSelection() = FSavedSelection;
}
