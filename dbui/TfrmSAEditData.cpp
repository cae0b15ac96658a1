/*
 * Runs the modal window that edits the cohorts of a sensitivity analysis database: their names,
 * notes and yearly rates by age. Showing it copies the descriptor file to a backup and loads the
 * cohorts' rows into memory, where grid edits, multiplications and imports change them. The data
 * files are rewritten in SaveData, reached from OK and Apply; CancelChanges deletes a new database
 * or puts the backup back. The list box, FEdits, FIdentities and the database's cohort numbers
 * share one index, so adding or deleting a cohort must change them together. FNotesCohort is the
 * cohort whose notes and rows are on screen, which during a pick differs from the selected one.
 */
#include "dbui/TfrmSAEditData.h"

#include "database/DbMgr.h"
#include "database/OutputFormat.h"
#include "database/TLMSADatabase.h"
#include "dbui/DataFileRewrite.h"
#include "dbui/DataWindowHost.h"
#include "dbui/RawDataGrid.h"
#include "dbui/TfrmImportDb.h"
#include "engine/OutputAgeStruct.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqNullProgress.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char *kClassName = "TfrmSAEditData";
constexpr const char *kHelpTopic = "Sensitivity_Analysis_Workspace_Dialog";
// Picks the records whose SA field is 1, the value SaveData writes into each record it appends.
constexpr const char *kSelection = "{SA}=1";
// The order is that of grid columns 2 to 5: btnMultiplyClick adds 2 to the chosen index for the
// grid column and takes 2 off again for the name.
const char *const kColumnNames[] = {"Incidence", "Cancer Mortality", "Other Causes Mortality",
                                    "All Causes Mortality"};

// The lines of a memo's text.
KqVector<KqString> MemoLines(const std::string &Text)
{
    // Splits at line feeds and drops a carriage return before them. Empty lines inside the text
    // are kept, but a final line break adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
    KqVector<KqString> Lines;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        Lines.push_back(KqString(Line.c_str()));
        Start = End + 1;
    }
    return Lines;
}

// The search goes on behind the inserted text, so a New that contains Old is not replaced again.
// Old must not be empty, as it would be found at each position and the loop would not end.
std::string Replaced(std::string Text, const std::string &Old, const std::string &New)
{
    for (size_t At = 0; (At = Text.find(Old, At)) != std::string::npos; At += New.size())
        Text.replace(At, Old.size(), New);
    return Text;
}

// Fixed notation with the decimals asked for: Number(0.5, 8) gives "0.50000000". A text longer
// than 63 characters is cut to fit the buffer.
std::string Number(double Value, int Decimals)
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, Value);
    return Buffer;
}

// Copies a file over another so that the target is never half written.
void CopyWhole(const KqString &Target, const KqString &Source)
{
    // The source is first copied in full to a temporary name in the target's own folder. If that
    // copy fails, the target has not been touched.
    KqFileName Name(Target.GetCString());
    KqString Beside;
    KqIOInterface::GetTempFileName(Beside, Name.GetLocation(), "bak");
    try {
        KqNullProgress Progress;
        KqIOInterface::Copy(Beside.GetCString(), Source.GetCString(), Progress);
        KqIOInterface::PutInPlace(Target.GetCString(), Beside.GetCString());
    } catch (KqException &) {
        // The failure may have come before the temporary file existed, so it is looked for before
        // it is deleted. The exception then goes on to the caller.
        if (KqIOInterface::Exists(Beside.GetCString()))
            KqIOInterface::Delete(Beside.GetCString());
        throw;
    }
}

} // namespace

// Builds the controls and connects their events. The database and its manager are not fetched here
// but in FormShow, so each showing starts from the host's current ones.
TfrmSAEditData::TfrmSAEditData(TComponent *AOwner, DataWindowHost *Host, TfrmImportDb *Import)
    : TRawDataWindow(AOwner, Host, kClassName, kHelpTopic), FImport(Import)
{
    SetName("frmSAEditData");
    SetCaption("Sensitivity Analysis/Workspace");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 700, 520);
    SetMinSize(700, 400);

    gbxCohort = MakeControl<TGroupBox>(this, this, 8, 4, 224, 196);
    gbxCohort->SetCaption("Cohort");
    lbCohorts = MakeControl<TListBox>(this, gbxCohort, 8, 18, 124, 168);
    lbCohorts->OnClick = [this](TObject *S) { lbCohortsClick(S); };
    btnCohortNew = MakeControl<TButton>(this, gbxCohort, 140, 18, 75, 25);
    btnCohortNew->SetCaption("&New");
    btnCohortNew->OnClick = [this](TObject *S) { btnCohortNewClick(S); };
    btnCohortClone = MakeControl<TButton>(this, gbxCohort, 140, 48, 75, 25);
    btnCohortClone->SetCaption("Clon&e");
    btnCohortClone->OnClick = [this](TObject *S) { btnCohortCloneClick(S); };
    btnCohortRename = MakeControl<TButton>(this, gbxCohort, 140, 78, 75, 25);
    btnCohortRename->SetCaption("&Rename");
    btnCohortRename->OnClick = [this](TObject *S) { btnCohortRenameClick(S); };
    btnCohortDelete = MakeControl<TButton>(this, gbxCohort, 140, 108, 75, 25);
    btnCohortDelete->SetCaption("&Delete");
    btnCohortDelete->OnClick = [this](TObject *S) { btnCohortDeleteClick(S); };

    gbxNotes = MakeControl<TGroupBox>(this, this, 240, 4, 264, 196);
    gbxNotes->SetCaption("Notes");
    memNotes = MakeControl<TMemo>(this, gbxNotes, 8, 18, 248, 138);
    memNotes->SetVerticalScrollBar(true);
    memNotes->SetWordWrap(false);
    memNotes->OnChange = [this](TObject *S) { memNotesChange(S); };
    chkAutonotes = MakeControl<TCheckBox>(this, gbxNotes, 8, 164, 100, 20);
    chkAutonotes->SetCaption("&Autonotes");
    // Of the handlers below only btnMultiplyClick asks this box; cloning, zeroing and importing
    // write their note whatever its state.
    chkAutonotes->SetChecked(true);
    btnClear = MakeControl<TButton>(this, gbxNotes, 172, 162, 84, 25);
    btnClear->SetCaption("Clear Notes");
    // FFilling is not set here, so clearing the notes counts as a change by the user.
    btnClear->OnClick = [this](TObject *) { memNotes->SetText(""); };

    gbxData = MakeControl<TGroupBox>(this, this, 512, 4, 180, 196);
    gbxData->SetCaption("Data");
    lblMultiplyColumn = MakeControl<TLabel>(this, gbxData, 8, 18, 160, 16);
    lblMultiplyColumn->SetCaption("Col&umn:");
    cmbMultiplyColumn = MakeControl<TComboBox>(this, gbxData, 8, 34, 164, 22);
    cmbMultiplyColumn->SetStyle(csDropDownList);
    for (const char *Name : kColumnNames)
        cmbMultiplyColumn->Items()->Add(Name);
    lblMultiplyFactor = MakeControl<TLabel>(this, gbxData, 8, 60, 80, 16);
    lblMultiplyFactor->SetCaption("Multiply &By:");
    cmbMultiplyFactor = MakeControl<TComboBox>(this, gbxData, 8, 76, 80, 22);
    // Unlike the column list, this box accepts typed text, which is why btnMultiplyClick has to
    // check that the factor is a number.
    cmbMultiplyFactor->SetStyle(csDropDown);
    cmbMultiplyFactor->SetDropDownCount(4);
    for (const char *Factor : {".70", ".80", ".90", ".95", "1.05", "1.10", "1.20", "1.30"})
        cmbMultiplyFactor->Items()->Add(Factor);
    btnMultiply = MakeControl<TButton>(this, gbxData, 96, 74, 75, 25);
    btnMultiply->SetCaption("&Multiply");
    btnMultiply->OnClick = [this](TObject *S) { btnMultiplyClick(S); };
    btnDataImport = MakeControl<TButton>(this, gbxData, 8, 120, 75, 25);
    btnDataImport->SetCaption("&Import");
    btnDataImport->OnClick = [this](TObject *S) { btnDataImportClick(S); };
    btnDataZero = MakeControl<TButton>(this, gbxData, 96, 120, 75, 25);
    btnDataZero->SetCaption("&Zero");
    btnDataZero->OnClick = [this](TObject *S) { btnDataZeroClick(S); };

    MakeDependentColumnChoice(210, 260, 100);

    MakeDataGrid(8, 232, 684, 240, false);
    // A row noted in FUndoneRow is read back from the grid before the next edit begins, so that
    // memory and grid agree again.
    tsData->OnStartCellEdit = [this](TObject *, int32_t, int32_t, bool &) { TakeBackUndoneRow(); };
    tsData->OnEndCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
        tsDataEndCellEdit(C, R, Cancel);
    };
    tsData->OnInvalidMaskValue = [this](TObject *, int32_t C, int32_t R, bool &Accept) {
        tsDataInvalidMaskValue(C, R, Accept);
    };

    MakeButtons(484, {372, 452, 532, 612});
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnCancel->OnClick = [this](TObject *S) { btnCancelClick(S); };
    btnApply->OnClick = [this](TObject *S) { btnApplyClick(S); };

    OnShow = [this](TObject *S) { FormShow(S); };
    // Closing the window by its title bar goes through the same questions as the Cancel button,
    // and a refusal there keeps it open.
    OnCloseQuery = [this](TObject *S, bool &CanClose) { FormCloseQuery(S, CanClose); };
}

// The list index is also the cohort's number in the database and its place in FEdits. It is -1
// when nothing is selected.
int16_t TfrmSAEditData::Selected() const { return static_cast<int16_t>(lbCohorts->ItemIndex()); }

// Needs a selected cohort: an index of -1 would turn into a huge number in the cast.
TEditData &TfrmSAEditData::SelectedEdit() { return FEdits.at(static_cast<size_t>(Selected())); }

KqString TfrmSAEditData::DescriptorPath()
{
    return KqString(FManager->GetDesFile(kDbSensitivityAnalysis)->GetName());
}

// The ending is added to the descriptor's whole name, so the backup lies beside it in the same
// folder.
KqString TfrmSAEditData::BackupPath()
{
    KqString Path = DescriptorPath();
    Path += ".bak";
    return Path;
}

// Two flags are kept because Apply clears only FUnsaved. After Apply, Cancel has nothing to take
// back, but OK still sees FDataChanged and tells the host about the database.
void TfrmSAEditData::Changed()
{
    FDataChanged = true;
    FUnsaved = true;
    btnApply->SetEnabled(true);
}

// Mode decides what Cancel does: with kSANewDatabase it deletes the database, otherwise it returns
// to the last save. The result is mrOk only after OK has saved; the other ways out give mrCancel.
int32_t TfrmSAEditData::Execute(int16_t Mode)
{
    FMode = Mode;
    return ShowModal();
}

// Resets what an earlier showing left behind, since the same window object can be shown again,
// then makes the backup and loads the rows before the list is filled.
void TfrmSAEditData::FormShow(TObject *)
{
    try {
        FManager = FHost->DataManager();
        FDatabase = FManager->GetSADatabase(-1);
        FDataChanged = false;
        FUnsaved = false;
        btnApply->SetEnabled(false);
        FCancelHandled = false;
        FAdded.clear();
        FEdits.clear();
        FIdentities.clear();
        FDeletedFiles.clear();
        // While FFilling is set, memNotesChange does not take the emptied memo for a change by the
        // user.
        FFilling = true;
        memNotes->SetText("");
        FFilling = false;
        // With -1 WriteNotes does nothing, so the first pick in the list does not store the empty
        // memo as a cohort's notes.
        FNotesCohort = -1;
        FUndoneRow = 0;
        // The backup has to be made before anything can be edited: CancelChanges copies it back
        // over the descriptor.
        CopyWhole(BackupPath(), DescriptorPath());
        // The sixth entry of the factor list, "1.10".
        cmbMultiplyFactor->SetItemIndex(5);
        cmbMultiplyColumn->SetItemIndex(0);
        SetCaption(AnsiString("Sensitivity Analysis / Workspace - \"") +
                   FDatabase->GetDbName().GetCString() + "\"");
        // An existing database already has its cohort names, so the question for an initial one
        // counts as asked.
        FInitialNameAsked = FMode == kSAEditDatabase;
        const int16_t Count = FDatabase->GetNumCohorts();
        for (int16_t I = 0; I < Count; ++I) {
            TEditData Edit;
            Edit.rows = std::make_unique<KqVector<RawDataStruct>>();
            Edit.selection = kSelection;
            bool Found = false;
            FDatabase->GetRawData(kSelection, &Found, Edit.rows.get(), I);
            // The second copy stays as loaded while the rows are edited; OpenFirstRefusedRate
            // hands its values on for a refused cell.
            Edit.saved = *Edit.rows;
            Edit.loaded = true;
            FEdits.push_back(std::move(Edit));
            // An identity stays with its cohort while list positions move down after a deletion,
            // so FAdded can name cohorts by it.
            FIdentities.push_back(FNextIdentity++);
        }
        CheckDependentColumn();
        FillCohortListBox();
        CentreDependentColumnChoice();
        FormActivate();
    } catch (const KqException &E) {
        ShowError(E, "FormShow(TObject *)");
    }
}

// Clears the change flags once the window is filled, then asks for the first cohort's name if the
// database is new. It needs the filled list, as it offers the name of entry 0. An empty answer
// keeps that name.
void TfrmSAEditData::FormActivate()
{
    FDataChanged = false;
    FUnsaved = false;
    btnApply->SetEnabled(false);
    if (FMode != kSANewDatabase || FInitialNameAsked)
        return;
    FInitialNameAsked = true;
    const AnsiString Current = lbCohorts->Item(0);
    const AnsiString Name = FHost->AskCohortName("Initial Cohort", false, true, Current);
    if (Name.empty())
        return;
    FDatabase->SetCohortName(Name.c_str(), Selected());
    lbCohorts->Clear();
    for (int16_t I = 0; I < FDatabase->GetNumCohorts(); ++I)
        lbCohorts->Add(FDatabase->GetCohortName(I).GetCString());
    lbCohorts->SetItemIndex(0);
    // The new name counts as an unsaved change, so it has to come after the flags were cleared
    // above.
    Changed();
}

// Ends with a pick of the first cohort, which is what fills the notes and the grid.
void TfrmSAEditData::FillCohortListBox()
{
    lbCohorts->Clear();
    for (int16_t I = 0; I < FDatabase->GetNumCohorts(); ++I)
        lbCohorts->Add(FDatabase->GetCohortName(I).GetCString());
    lbCohorts->SetItemIndex(0);
    lbCohortsClick(nullptr);
}

// Goes by FNotesCohort and not by the list's selection, which may already have moved on to the
// cohort about to be shown.
void TfrmSAEditData::WriteNotes()
{
    if (FNotesCohort >= 0)
        FDatabase->SetNotes(MemoLines(memNotes->Text()), FNotesCohort);
}

void TfrmSAEditData::lbCohortsClick(TObject *)
{
    try {
        // The grid still shows the cohort picked before: a number being
        // typed ends into that one, or the pick goes back to it.
        const int32_t Wanted = lbCohorts->ItemIndex();
        // tsDataEndCellEdit writes into the cohort that is selected, so the old one is selected
        // again until the edit has ended. On the first showing and after a deletion FNotesCohort
        // is -1 and there is none to go back to.
        if (FNotesCohort >= 0 && FNotesCohort < lbCohorts->Count())
            lbCohorts->SetItemIndex(FNotesCohort);
        if (!FinishCellEdit())
            return;
        lbCohorts->SetItemIndex(Wanted);
        // Filling the memo runs memNotesChange, which would report a change. The flags are noted
        // here and put back below, so merely picking a cohort does not count as an edit.
        const bool Apply = btnApply->Enabled(), WasChanged = FDataChanged, WasUnsaved = FUnsaved;
        // The old cohort's notes must be stored before FNotesCohort moves on, or they would go to
        // the newly picked one.
        WriteNotes();
        FNotesCohort = Selected();
        // Each pair of line feeds in the stored notes becomes one line break in the memo: "a\n\nb"
        // shows as two lines.
        memNotes->SetText(
            Replaced(FDatabase->GetNotes(false, FNotesCohort).GetCString(), "\n\n", "\r\n"));
        FillGrid();
        btnApply->SetEnabled(Apply);
        FDataChanged = WasChanged;
        FUnsaved = WasUnsaved;
    } catch (const KqException &E) {
        ShowError(E, "lbCohortsClick(TObject *)");
    }
}

// Shows the selected cohort from memory, so unsaved edits survive switching between cohorts. Only
// a cohort not loaded yet, as btnCohortNewClick adds it, is read from the database.
void TfrmSAEditData::FillGrid()
{
    const int16_t Cohort = Selected();
    if (Cohort < 0)
        return;
    TEditData &Edit = SelectedEdit();
    if (!Edit.loaded) {
        Edit.rows = std::make_unique<KqVector<RawDataStruct>>();
        Edit.selection = kSelection;
        bool Found = false;
        FDatabase->GetRawData(kSelection, &Found, Edit.rows.get(), Cohort);
        Edit.saved = *Edit.rows;
        Edit.loaded = true;
    }
    // A closed cohort whose end is not known is labelled as open: every
    // start age still shows, and the rows keep the ages themselves.
    const double End = FDatabase->GetLastAgeEnd(Cohort);
    const bool Open = FDatabase->IsOpenEnded(Cohort) || End < 0 || End >= kOpenAge;
    FillTsGrid(tsData, FDependentColumn, *Edit.rows, End, Open, true, true);
    // A cohort without data shows rows of zeros: those are what it holds.
    if (Edit.saved.empty())
        Edit.saved = *Edit.rows;
    SizeDataColumns(false);
    TCanvas Canvas;
    Canvas.SetFont(tsData->HeadingFont());
    // Room for three lines of heading text and the button edges. With a text height of 14, an edge
    // of 2 and a scale of 1.5 this is (42 + 4) * 1.5 = 69.
    tsData->SetHeadingHeight(static_cast<int32_t>(
        (3 * Canvas.TextHeight("Ag") + 2 * tsData->ButtonEdgeWidth) * FHost->ScreenScale()));
}

void TfrmSAEditData::btnCohortNewClick(TObject *)
{
    try {
        if (!FinishCellEdit())
            return;
        const AnsiString Name = FHost->AskCohortName("New Cohort", false, false, "");
        if (Name.empty())
            return;
        // Created in the database first, so that a failure leaves FEdits, FIdentities and the list
        // as they were.
        FManager->CreateSACohort(FDatabase->GetDbNumber(), Name.c_str());
        // Left unloaded; the lbCohortsClick below reaches FillGrid, which reads its rows.
        FEdits.emplace_back();
        FIdentities.push_back(FNextIdentity);
        // The same identity goes into both lists, and only then is the counter raised. FAdded lets
        // CancelChanges find the cohorts made since the last save.
        FAdded.push_back(FNextIdentity++);
        lbCohorts->Add(Name);
        lbCohorts->SetItemIndex(lbCohorts->Count() - 1);
        lbCohortsClick(nullptr);
        Changed();
    } catch (const KqException &E) {
        ShowError(E, "btnCohortNewClick(TObject *)");
    }
}

// Makes a new cohort from the selected one, taking the rows from memory, so that the clone
// includes edits not saved yet.
void TfrmSAEditData::btnCohortCloneClick(TObject *)
{
    try {
        if (!FinishCellEdit())
            return;
        const int16_t Source = Selected();
        if (Source < 0)
            return;
        const AnsiString SourceName = lbCohorts->Item(Source);
        const AnsiString Name = FHost->AskCohortName("Clone Cohort", true, false, SourceName);
        // An unchanged name is treated like an empty one: no clone is made.
        if (Name.empty() || Name == SourceName)
            return;
        FManager->CreateSACohort(FDatabase->GetDbNumber(), Name.c_str());
        lbCohorts->Add(Name);
        const int16_t Clone = static_cast<int16_t>(lbCohorts->Count() - 1);
        // ValidateAndDefineColumns compares later imports with these two properties, so the clone
        // needs them along with the rows they describe.
        FDatabase->SetColumnDefined(FDatabase->GetColumnDefined(Source), Clone);
        FDatabase->SetOpenEnded(FDatabase->IsOpenEnded(Source), Clone);
        // A row the grid shows but memory does not hold yet must be written back before the rows
        // are copied.
        TakeBackUndoneRow();
        FEdits.push_back(FEdits.at(static_cast<size_t>(Source)));
        FIdentities.push_back(FNextIdentity);
        FAdded.push_back(FNextIdentity++);
        lbCohorts->SetItemIndex(Clone);
        lbCohortsClick(nullptr);
        // Added after the pick, when the memo shows the clone's notes; before it, the line would
        // land in the source's.
        AddNoteLine("* Cloning '" + SourceName + "' *");
        Changed();
    } catch (const KqException &E) {
        ShowError(E, "btnCohortCloneClick(TObject *)");
    }
}

void TfrmSAEditData::btnCohortRenameClick(TObject *)
{
    try {
        if (!FinishCellEdit())
            return;
        const int16_t Cohort = Selected();
        if (Cohort < 0)
            return;
        const AnsiString Current = lbCohorts->Item(Cohort);
        const AnsiString Name = FHost->AskCohortName("Rename Cohort", false, false, Current);
        if (Name.empty() || Name == Current)
            return;
        FDatabase->SetCohortName(Name.c_str(), Cohort);
        // The list is rebuilt from the database, so it shows the name as stored there. The cohort
        // keeps its index, so notes and grid need no refilling.
        lbCohorts->Clear();
        for (int16_t I = 0; I < FDatabase->GetNumCohorts(); ++I)
            lbCohorts->Add(FDatabase->GetCohortName(I).GetCString());
        lbCohorts->SetItemIndex(Cohort);
        Changed();
    } catch (const KqException &E) {
        ShowError(E, "btnCohortRenameClick(TObject *)");
    }
}

// Takes the cohort out of the database and the lists at once but leaves its files until SaveData,
// so that Cancel can still bring it back.
void TfrmSAEditData::btnCohortDeleteClick(TObject *)
{
    try {
        if (!FinishCellEdit())
            return;
        const int16_t Cohort = Selected();
        if (Cohort < 0)
            return;
        if (lbCohorts->Count() < 2) {
            Application->MessageBox(
                "You cannot delete a cohort if it is the only one in a Sensitivity Analysis.\n\n"
                "You must either add a cohort with \"New\" or \"Clone\" or delete the entire\n"
                "Sensitivity Analysis database.",
                "Cannot Delete", MB_OK | MB_ICONWARNING);
            return;
        }
        // The file names must be fetched while the index still means this cohort; after the
        // deletion the next one moves into its place.
        for (const KqString &File : FDatabase->GetDbFiles(Cohort))
            FDeletedFiles.push_back(File);
        FManager->DeleteSACohort(FDatabase->GetDbNumber(), Cohort, false);
        // Read before FIdentities is shortened. A cohort made since the last save also leaves
        // FAdded, as Cancel no longer has to remove it.
        const int32_t Identity = FIdentities.at(static_cast<size_t>(Cohort));
        FAdded.erase(std::remove(FAdded.begin(), FAdded.end(), Identity), FAdded.end());
        FIdentities.erase(FIdentities.begin() + Cohort);
        FEdits.erase(FEdits.begin() + Cohort);
        lbCohorts->Clear();
        for (int16_t I = 0; I < FDatabase->GetNumCohorts(); ++I)
            lbCohorts->Add(FDatabase->GetCohortName(I).GetCString());
        lbCohorts->SetItemIndex(0);
        // The memo still holds the deleted cohort's notes. Without this, lbCohortsClick would
        // store them for the cohort that took over its index.
        FNotesCohort = -1;
        FFilling = true;
        memNotes->SetText("");
        FFilling = false;
        lbCohortsClick(nullptr);
        Changed();
    } catch (const KqException &E) {
        ShowError(E, "btnCohortDeleteClick(TObject *)");
    }
}

void TfrmSAEditData::memNotesChange(TObject *)
{
    if (!FFilling)
        Changed();
}

// Starts on a new line if the text does not end with a line break: "abc" becomes "abc", a break,
// the new line and a break. The text is set without FFilling, so a note counts as a change.
void TfrmSAEditData::AddNoteLine(const AnsiString &Line)
{
    AnsiString Text = memNotes->Text();
    if (!Text.empty() && Text.size() >= 2 && Text.substr(Text.size() - 2) != "\r\n")
        Text += "\r\n";
    memNotes->SetText(Text + Line + "\r\n");
}

void TfrmSAEditData::TakeBackUndoneRow()
{
    const int32_t Row = FUndoneRow;
    // Cleared before the checks, so that a noted row is taken back once at most. Grid rows count
    // from 1 and 0 means none.
    FUndoneRow = 0;
    // The noted row may lie beyond the grid's end if a shorter cohort is shown by now.
    if (Row < 1 || Selected() < 0 || Row > tsData->Rows())
        return;
    WriteTsRowToMemory(*SelectedEdit().rows, tsData, Row, true, true);
}

void TfrmSAEditData::tsDataEndCellEdit(int32_t, int32_t DataRow, bool &Cancel)
{
    try {
        if (Selected() < 0)
            return;
        // The dependent cell is worked out before the row is written, so that memory receives the
        // derived rate together with the typed one.
        UpdateDependentTsCell(tsData, FDependentColumn, DataRow, true);
        WriteTsRowToMemory(*SelectedEdit().rows, tsData, DataRow, true, true);
        Changed();
    } catch (const KqException &E) {
        // A value that could not be stored is also refused in the grid, so the two do not drift
        // apart.
        Cancel = true;
        ShowError(E, "tsDataCellEdit(TObject *, int, int, bool)");
    }
}

void TfrmSAEditData::tsDataInvalidMaskValue(int32_t DataCol, int32_t DataRow, bool &Accept)
{
    // A rate typed with more decimals than the grid keeps is rounded to
    // eight of them.
    const double Value = CellNumber(VarToStr(tsData->GetCellValue(DataCol, DataRow)));
    // For 0.1234567891 this takes the floor of 12345678.91 + 0.5, which is 12345679, and gives
    // 0.12345679.
    const double Rounded = std::floor(Value * 1e8 + 0.5) / 1e8;
    tsData->SetCellValue(DataCol, DataRow, Variant(AnsiString(Number(Rounded, 8))));
    // The cell now holds the rounded number, so the edit may end with it.
    Accept = true;
}

void TfrmSAEditData::btnMultiplyClick(TObject *)
{
    try {
        // The list's entries 0 to 3 stand for grid columns 2 to 5.
        const int Column = cmbMultiplyColumn->ItemIndex() + 2;
        // The dependent column is recalculated from the others row by row, so a product written
        // there would be overwritten.
        if (Column == FDependentColumn) {
            Application->MessageBox("Cannot multiply a dependent column.", "Invalid Selection",
                                    MB_OK | MB_ICONWARNING);
            return;
        }
        // A factor that is not a number would multiply by 0.
        const std::string Text = cmbMultiplyFactor->Text();
        const char *Start = Text.c_str();
        char *End = nullptr;
        const double Factor = std::strtod(Start, &End);
        while (End && *End == ' ')
            ++End;
        // The whole text must be a finite number; blanks may follow it. "1.10 " passes, while an
        // empty text, "1.1x" and "inf" are refused.
        if (End == Start || *End != '\0' || !std::isfinite(Factor)) {
            Application->MessageBox("The factor to multiply by must be a number.",
                                    "Invalid Selection", MB_OK | MB_ICONWARNING);
            return;
        }
        // The loop reads the grid's cells, so a number still being typed has to be in its cell
        // first.
        if (!FinishCellEdit())
            return;
        if (chkAutonotes->Checked())
            AddNoteLine(AnsiString("Multiplied ") + kColumnNames[Column - 2] + " column by " +
                        Text);
        KqVector<RawDataStruct> &Rows = *SelectedEdit().rows;
        for (int32_t R = 1; R <= tsData->Rows(); ++R) {
            const double Value = CellNumber(VarToStr(tsData->GetCellValue(Column, R)));
            // The product is rounded to eight decimals, and the next multiplication starts from
            // the rounded value: 0.00000004 times .70 is stored as 0.00000003.
            tsData->SetCellValue(Column, R, Variant(AnsiString(Number(Value * Factor, 8))));
            UpdateDependentTsCell(tsData, FDependentColumn, R, true);
            WriteTsRowToMemory(Rows, tsData, R, true, true);
        }
        // The result is not used here. Rates that left their range stay in the grid, and SaveData
        // refuses to write them.
        ValidateRates(Rows, true);
        Changed();
    } catch (const KqException &E) {
        ShowError(E, "btnMultiplyClick(TObject *)");
    }
}

void TfrmSAEditData::btnDataZeroClick(TObject *)
{
    try {
        if (Application->MessageBox("This will zero all the rates in the grid.", "Warning",
                                    MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return;
        if (tsData->GridMode() == gmEdit)
            tsData->EndEdit(true);
        // A row waiting to be taken back has no meaning once all rows are overwritten.
        FUndoneRow = 0;
        KqVector<RawDataStruct> &Rows = *SelectedEdit().rows;
        for (int32_t R = 1; R <= tsData->Rows(); ++R) {
            // Starts at 2 to leave the start ages alone. The dependent column needs no calculation
            // of its own, as sums and differences of zeros are zero.
            for (int C = 2; C <= kAllColumn; ++C)
                tsData->SetCellValue(C, R, Variant(RateText(0.0)));
            WriteTsRowToMemory(Rows, tsData, R, true, true);
        }
        AddNoteLine("*All Grid Data Set To Zero*");
        Changed();
    } catch (const KqException &E) {
        ShowError(E, "btnDataZeroClick(TObject *)");
    }
}

void TfrmSAEditData::btnDataImportClick(TObject *)
{
    try {
        if (!FImport || Selected() < 0 || !FinishCellEdit())
            return;
        // The import window gets this workspace before it runs; any result other than mrOk leaves
        // the cohort as it was.
        FImport->SetWorkspace(this);
        if (FImport->Execute(kImportColumns) != mrOk)
            return;
        TLMDatabase *Source = FImport->GetDatabase();
        const TImportChoice Choice = FImport->Choice();
        const KqString Statement = Source->GetSearchString(Choice.Positions);
        KqVector<RawDataStruct> Rows;
        bool Found = false;
        Source->GetRawData(Statement, &Found, &Rows, Selected());
        // The note loses its last two characters, since AddNoteLine ends the line itself. The
        // check for an empty note matters: its size less 2 would wrap round to a huge length.
        if (ImportColumns(Rows, Source->GetUsesRates(), Source->IsOpenEnded(-1), Choice.Columns))
            AddNoteLine(Choice.Note.empty() ? AnsiString()
                                            : Choice.Note.substr(0, Choice.Note.size() - 2));
        // The dependent rate follows its two columns again.
        for (RawDataStruct &R : *SelectedEdit().rows) {
            // The import may have changed any of the three mortality rates, so the dependent one
            // is set from the other two. With all causes at 0.010 and other causes at 0.007,
            // cancer mortality becomes 0.003.
            if (FDependentColumn == kCancerColumn)
                R.cancerMortalityRate = R.allMortalityRate - R.otherMortalityRate;
            else if (FDependentColumn == kOtherColumn)
                R.otherMortalityRate = R.allMortalityRate - R.cancerMortalityRate;
            else
                R.allMortalityRate = R.cancerMortalityRate + R.otherMortalityRate;
        }
        // Memory was changed directly, so the grid is filled again, after the dependent rates are
        // right.
        FillGrid();
        Changed();
        ValidateRates(*SelectedEdit().rows, true);
    } catch (const KqException &E) {
        ShowError(E, "btnDataImportClick(TObject *)");
    }
}

// The first import into a cohort defines its age groups and open end; later ones must match them.
// Open end, last age, number of groups and the single ages are compared in that order, and the
// first difference is the one reported.
bool TfrmSAEditData::ValidateAndDefineColumns(const KqVector<RawDataStruct> &Source,
                                              bool SourceOpenEnded)
{
    const int16_t Cohort = Selected();
    KqVector<RawDataStruct> &Rows = *SelectedEdit().rows;
    // The largest start age, wherever it stands in the rows; 0 if there are none.
    double SourceLast = 0;
    for (const RawDataStruct &R : Source)
        SourceLast = std::max(SourceLast, R.age);
    std::string Message;
    if (!FDatabase->GetColumnDefined(Cohort)) {
        // A selection without data would leave the cohort without rows yet
        // defined by them.
        if (Source.empty()) {
            Message = "The cohort selection you have made contains no valid data.";
        } else {
            FDatabase->SetColumnDefined(true, Cohort);
            FDatabase->SetOpenEnded(SourceOpenEnded, Cohort);
            // Only the number of rows is set here. ImportColumns then writes the ages and the
            // chosen rates.
            Rows.resize(Source.size());
            return true;
        }
    } else {
        double Last = 0;
        for (const RawDataStruct &R : Rows)
            Last = std::max(Last, R.age);
        const bool Open = FDatabase->IsOpenEnded(Cohort);
        if (Open != SourceOpenEnded) {
            Message = std::string("The data being imported does not match the current\n") +
                      "open ended property definition." + "Current defintion is " +
                      (Open ? "" : "not ") + " open ended.\n" + "Import definition is " +
                      (SourceOpenEnded ? "" : "not ") + " open ended.\n";
        } else if (Last != SourceLast) {
            Message = "The starting age of the last interval does not match the\ncurrent "
                      "definition.\nLast age defined as " +
                      Number(Last, GetDecimalPlaces(Last)) +
                      " and attempting to import column(s)\nwith last age of " +
                      Number(SourceLast, GetDecimalPlaces(SourceLast)) + ".";
        } else if (Rows.size() != Source.size()) {
            // An empty source has a last age of 0, so it gets this far only when the cohort's own
            // last age is 0 too.
            if (!Source.empty())
                Message = "The column(s) being imported have " + std::to_string(Source.size()) +
                          " age groups defined\nand the current definition is for " +
                          std::to_string(Rows.size()) + ".";
            else
                Message = "The cohort selection you have made contains no valid data.";
        } else {
            KqVector<double> Mine, Theirs;
            for (const RawDataStruct &R : Rows)
                Mine.push_back(R.age);
            for (const RawDataStruct &R : Source)
                Theirs.push_back(R.age);
            // The ages must be equal exactly and in the same order; no tolerance is allowed.
            if (!(Mine == Theirs)) {
                // Both lists use as many decimals as their most precise age needs, so ages 0 and
                // 2.5 read "0.0,2.5".
                auto Join = [](const KqVector<double> &Ages) {
                    const int D = GetMaxDecimalPlaces(Ages);
                    std::string Out;
                    for (size_t I = 0; I < Ages.size(); ++I)
                        Out += (I ? "," : "") + Number(Ages[I], D);
                    return Out;
                };
                Message = "The age intervals being imported do not match the current "
                          "defintion.\nCurrent Definition : {" +
                          Join(Mine) + "}\n            Import : {" + Join(Theirs) + "}\n";
            }
        }
    }
    // An empty message stands for a match, so each refusal above must set one.
    if (Message.empty())
        return true;
    Application->MessageBox(Message, "Cannot execute import", MB_OK | MB_ICONWARNING);
    return false;
}

// Copies the chosen columns into the selected cohort, turning counts into rates where needed.
// Columns stands for incidence, cancer, other causes and all causes, in that order; columns not
// chosen keep their values. False means nothing was copied.
bool TfrmSAEditData::ImportColumns(const KqVector<RawDataStruct> &Source, bool SourceRates,
                                   bool SourceOpenEnded, const bool Columns[4])
{
    if (!ValidateAndDefineColumns(Source, SourceOpenEnded))
        return false;
    KqVector<RawDataStruct> &Rows = *SelectedEdit().rows;
    // An age group without population gets a rate of 0 instead of a division by zero; 5 cases
    // among 1000 give 0.005.
    auto Ratio = [](double Count, double Population) {
        return Population > 0 ? Count / Population : 0.0;
    };
    for (size_t I = 0; I < Source.size(); ++I) {
        const RawDataStruct &S = Source[I];
        // In range because the check above has made or found both row counts equal.
        RawDataStruct &T = Rows[I];
        T.age = S.age;
        if (Columns[0])
            T.incidenceRate =
                SourceRates ? S.incidenceRate : Ratio(S.incidenceCount, S.incidencePopulation);
        if (Columns[1])
            T.cancerMortalityRate = SourceRates
                                        ? S.cancerMortalityRate
                                        : Ratio(S.cancerMortalityCount, S.mortalityPopulation);
        // Counts hold no column for other causes, so it is all deaths less cancer deaths: 30 and
        // 12 in a population of 9000 give 18 / 9000 = 0.002. The subtraction is done in double.
        if (Columns[2])
            T.otherMortalityRate = SourceRates
                                       ? S.otherMortalityRate
                                       : Ratio(double(S.allMortalityCount) - S.cancerMortalityCount,
                                               S.mortalityPopulation);
        if (Columns[3])
            T.allMortalityRate = SourceRates ? S.allMortalityRate
                                             : Ratio(S.allMortalityCount, S.mortalityPopulation);
    }
    return true;
}

// Checks all loaded cohorts before it writes any, so a bad rate in one keeps the files of the
// others unchanged too. Returns false when an edit cannot be ended or a rate is refused; the
// callers then keep the window open.
bool TfrmSAEditData::SaveData()
{
    return KqWithCallpath("SaveData()", kClassName, [&] {
        if (!FinishCellEdit())
            return false;
        // Picking the current cohort again stores its notes and fills the grid anew from memory.
        lbCohortsClick(nullptr);
        for (size_t I = 0; I < FEdits.size(); ++I) {
            const TEditData &Edit = FEdits[I];
            if (Edit.loaded && Edit.rows && !ValidateRates(*Edit.rows, true)) {
                // Shows the first cohort that failed, which need not be the one on screen, so that
                // its refused cell can be opened below.
                lbCohorts->SetItemIndex(static_cast<int32_t>(I));
                lbCohortsClick(nullptr);
                Application->MessageBox("Please correct the data and try again.",
                                        "Could not complete save", MB_OK | MB_ICONWARNING);
                OpenFirstRefusedRate(FEdits[I]);
                return false;
            }
        }
        WriteNotes();
        // Every cohort's file is written whole beside its old one, each
        // value checked against its field, before any is renamed.
        std::vector<std::unique_ptr<DataFileRewrite>> Files;
        for (size_t I = 0; I < FEdits.size(); ++I) {
            const TEditData &Edit = FEdits[I];
            if (!Edit.loaded || !Edit.rows)
                continue;
            KqString Path;
            FDatabase->GetFilePath(TLMDatabase::kIncidenceFile, static_cast<int16_t>(I), Path,
                                   true);
            auto File = std::make_unique<DataFileRewrite>(Path);
            // The old records are dropped and the rows appended afresh, so the number of age
            // groups may differ from before.
            File->Empty();
            const uint16_t Sa = File->Field("SA"), Age = File->Field("Age"),
                           Incidence = File->Field("Cancer Incidence Rate"),
                           Cancer = File->Field("Cancer Mortality Rate"),
                           All = File->Field("All Causes Mortality Rate");
            // The rate for other causes is not written: it is the all causes rate less the cancer
            // mortality rate.
            for (const RawDataStruct &R : *Edit.rows) {
                const int32_t Record = File->Append();
                File->PutText(Record, Sa, "1");
                File->PutText(Record, Age, File->FieldText(Age, R.age, false));
                File->PutNumber(Record, Incidence, R.incidenceRate, false);
                File->PutNumber(Record, Cancer, R.cancerMortalityRate, false);
                File->PutNumber(Record, All, R.allMortalityRate, false);
            }
            Files.push_back(std::move(File));
        }
        std::vector<DataFileRewrite *> Set;
        for (auto &File : Files)
            Set.push_back(File.get());
        DataFileRewrite::CommitAll(Set);
        // From here on Cancel returns to this save and no longer to the state when the window
        // opened.
        CopyWhole(BackupPath(), DescriptorPath());
        // Files of deleted cohorts go only after the new files and the backup are in place.
        // Earlier, a failed save followed by Cancel would restore cohorts whose data was gone.
        for (const KqString &File : FDeletedFiles) {
            if (KqIOInterface::Exists(File.GetCString()))
                KqIOInterface::Delete(File.GetCString());
        }
        // The added cohorts are now part of the saved state, so a later Cancel must not remove
        // them.
        FAdded.clear();
        FDeletedFiles.clear();
        for (TEditData &Edit : FEdits) {
            if (Edit.loaded && Edit.rows)
                Edit.saved = *Edit.rows;
        }
        return true;
    });
}

void TfrmSAEditData::OpenFirstRefusedRate(const TEditData &Edit)
{
    // The first rate outside 0..1, in the order the check reads them.
    const KqVector<RawDataStruct> &Rows = *Edit.rows;
    for (size_t R = 0; R < Rows.size(); ++R) {
        const double Rates[4] = {Rows[R].incidenceRate, Rows[R].cancerMortalityRate,
                                 Rows[R].otherMortalityRate, Rows[R].allMortalityRate};
        for (int32_t C = 0; C < 4; ++C) {
            // Tests for being inside the range, so a value that is not a number, for which both
            // comparisons fail, is found as well.
            if (Rates[C] >= 0.0 && Rates[C] <= 1.0)
                continue;
            if (tsData->CanFocus())
                tsData->SetFocus();
            // Grid rows count from 1 and the rates start in column 2: the cancer mortality of the
            // first row, C = 1 and R = 0, is column 3, row 1. A row added since the last save has
            // no saved values to pass.
            OpenRefusedCell(C + 2, static_cast<int32_t>(R) + 1,
                            R < Edit.saved.size() ? &Edit.saved.at(R) : nullptr, true, true);
            return;
        }
    }
}

void TfrmSAEditData::btnOKClick(TObject *)
{
    try {
        // A number still being typed is a change too; a save that was
        // refused or failed keeps the window open with what was typed.
        if (!FinishCellEdit())
            return;
        // Asks FDataChanged and not FUnsaved, so that OK after Apply still reaches
        // InitNewDatabase.
        if (FDataChanged) {
            if (!SaveData())
                return;
            FHost->InitNewDatabase();
            // Set before the window closes: FormCloseQuery calls CancelChanges, which then returns
            // at once instead of taking the save back.
            FCancelHandled = true;
            DeleteBackup();
            SetModalResult(mrOk);
            return;
        }
    } catch (const KqException &E) {
        ShowError(E, "btnOKClick(TObject *)");
        return;
    }
    // With nothing changed OK ends like Cancel, which for a new database includes the question
    // whether to delete it.
    if (CancelChanges())
        SetModalResult(mrCancel);
}

void TfrmSAEditData::btnApplyClick(TObject *)
{
    try {
        if (SaveData()) {
            FUnsaved = false;
            btnApply->SetEnabled(false);
            // Once saved, a new database is treated as an existing one, so Cancel no longer
            // deletes it.
            FMode = kSAEditDatabase;
        }
    } catch (const KqException &E) {
        ShowError(E, "btnApplyClick(TObject *)");
    }
}

void TfrmSAEditData::btnCancelClick(TObject *)
{
    if (CancelChanges())
        SetModalResult(mrCancel);
}

void TfrmSAEditData::FormCloseQuery(TObject *, bool &CanClose) { CanClose = CancelChanges(); }

// Returns true when the window may close. A new database is deleted, unsaved changes are taken
// back after a question, and otherwise only the backup goes. FCancelHandled keeps the question
// from coming twice when a button's close also runs FormCloseQuery.
bool TfrmSAEditData::CancelChanges()
{
    if (FCancelHandled)
        return true;
    try {
        if (FMode == kSANewDatabase) {
            if (Application->MessageBox("This Sensitivity Analysis Database will be deleted if "
                                        "you continue.",
                                        "Warning", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return false;
            // The main window lets go of the databases the manager rebuilds.
            FHost->ReleaseDatabases();
            FManager->DeleteDb(true, kDbSensitivityAnalysis, FDatabase->GetDbNumber());
            FDatabase = nullptr;
            DeleteBackup();
            FHost->LoadDefaultDatabase();
        } else if (FUnsaved) {
            if (Application->MessageBox("You will lose all changes made since the last save.",
                                        "Warning", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return false;
            // The cohorts added since the last save go, the last first, at
            // the places they hold now.
            for (auto It = FAdded.rbegin(); It != FAdded.rend(); ++It) {
                // Looked up by identity because positions may have moved since the cohort was
                // added.
                const auto At = std::find(FIdentities.begin(), FIdentities.end(), *It);
                if (At == FIdentities.end())
                    continue;
                const int16_t Cohort = static_cast<int16_t>(At - FIdentities.begin());
                // Has to run before the host releases the databases and FDatabase is cleared, as
                // it needs the database's number.
                FManager->DeleteSACohort(FDatabase->GetDbNumber(), Cohort, true);
                FIdentities.erase(At);
                FEdits.erase(FEdits.begin() + Cohort);
            }
            FAdded.clear();
            FHost->ReleaseDatabases();
            FDatabase = nullptr;
            // Comes after the cohort deletions, so that the descriptor ends up as last saved
            // whatever they wrote to it. The manager then reads the restored file again, and only
            // after that may the backup go.
            CopyWhole(DescriptorPath(), BackupPath());
            FManager->RefreshGlobalDes(kDbSensitivityAnalysis);
            DeleteBackup();
            FDataChanged = true;
        } else {
            DeleteBackup();
        }
    } catch (const KqException &E) {
        ShowError(E, "btnCancelClick(TObject *)");
        // FCancelHandled stays false, so the window remains open and the user can try again.
        return false;
    }
    FCancelHandled = true;
    return true;
}

// Called when the outcome is already settled, so a failure here must not keep the window from
// closing.
void TfrmSAEditData::DeleteBackup()
{
    try {
        const KqString Backup = BackupPath();
        if (KqIOInterface::Exists(Backup.GetCString()))
            KqIOInterface::Delete(Backup.GetCString());
    } catch (const KqException &) {
        // A backup that cannot go is overwritten at the next showing.
    }
}
