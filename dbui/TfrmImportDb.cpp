/*
 * Leads the user through picking a database and then what to copy from it: either values of one
 * cohort variable, or data columns of one cohort. TfrmImportDb comes first, creates the other
 * three dialogs and chooses the path by its mode. Each dialog is handed the database before it is
 * shown, because its show handler reads from it. A dialog closes with mrOk when the one it opened
 * did, so a final OK folds up the whole chain, while Cancel goes back one step. The results stay
 * in the dialogs, where Choice, SelectedCodes and SelectedLabels collect them.
 */
#include "dbui/TfrmImportDb.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/DataWindowHost.h"
#include "dbui/ListHelpers.h"
#include "dbui/TfrmSAEditData.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/VirtualKeys.h"

#include <string>

namespace {

constexpr const char *kHelpTopic = "Adding_Rates_to_a_Cohort_Definition";
// Picking a database to copy a cohort variable's values from is taught with
// the cohort-variable editor that opens it.
constexpr const char *kValuesHelpTopic = "Adding_and_Editing_a_Cohort_Variable";
// The order is shared with the check box arrays and with the Columns of Choice: index 0 is
// incidence and 1 to 3 are the mortality columns. A change of order must be made in all of them.
const char *const kColumnNames[] = {"Incidence", "Cancer Mortality", "Other Causes Mortality",
                                    "All Causes Mortality"};

// The form is passed twice, as owner and as parent, and all buttons of these dialogs share the
// size 75 by 25.
TButton *MakeButton(TForm *Form, int32_t Left, int32_t Top, const char *Caption)
{
    TButton *B = MakeControl<TButton>(Form, Form, Left, Top, 75, 25);
    B->SetCaption(Caption);
    return B;
}

void Report(DataWindowHost *Host, const KqException &Failure, const char *Prefix,
            const char *Method, const char *ClassName)
{
    // The caught exception is const, so the heading text and the call path are added to a copy.
    // Callers without a heading pass an empty prefix.
    KqException E(Failure);
    E.AddToMessage(Prefix, true);
    E.AddCallpath(Method, ClassName);
    Host->ShowError(E);
}

} // namespace

// ---- Select Variable Values ----------------------------------------------------------

TfrmSelectVariable::TfrmSelectVariable(TComponent *AOwner, DataWindowHost *Host)
    : TForm(AOwner), FHost(Host)
{
    SetName("frmSelectVariable");
    SetCaption("Select Variable Values");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 420, 300);
    Label1 = MakeControl<TLabel>(this, this, 8, 8, 150, 16);
    Label1->SetCaption("Select a variable:");
    lbVariables = MakeControl<TListBox>(this, this, 8, 26, 150, 200);
    lbVariables->OnClick = [this](TObject *) { lbVariablesClick(); };
    Label2 = MakeControl<TLabel>(this, this, 168, 8, 240, 16);
    Label2->SetCaption("Select values to import:");
    lvValues = MakeControl<TListView>(this, this, 168, 26, 240, 200);
    lvValues->AddColumn("Value", 60);
    lvValues->AddColumn("Label", 170);
    // Any selection event in the list ends the state in which all values are taken; see UpdateOK.
    lvValues->OnSelectItem = [this](TObject *) { UpdateOK(); };
    btnOK = MakeButton(this, 252, 238, "&OK");
    btnOK->SetDefault(true);
    // OK closes the dialog by its modal result without a handler, so disabling the button is what
    // keeps an empty choice from being accepted.
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeButton(this, 332, 238, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    OnShow = [this](TObject *) { FormShow(); };
}

// Needs the database to be set beforehand. Both lists start afresh, since the dialog object is
// kept and may have been shown for another database.
void TfrmSelectVariable::FormShow()
{
    try {
        lbVariables->Clear();
        for (int16_t V = 0; V < FDatabase->GetNumCohortVariables(); ++V)
            lbVariables->Add(FDatabase->GetVariableName(V).GetCString());
        lvValues->Clear();
        btnOK->SetEnabled(false);
    } catch (const KqException &E) {
        Report(FHost, E, "", "FormShow(TObject *)", "TfrmSelectVariable");
    }
}

// Fills the value list for the clicked variable, with the code in the first column and the label
// in the second. SelectedCodes and SelectedLabels read these same two texts back, so the list is
// also the store of the choice.
void TfrmSelectVariable::lbVariablesClick()
{
    try {
        lvValues->Clear();
        const int32_t V = lbVariables->ItemIndex();
        if (V < 0)
            return;
        const int16_t Variable = static_cast<int16_t>(V);
        // The list is held still while rows are added, so it is redrawn once and not for every
        // row.
        lvValues->BeginUpdate();
        for (int16_t J = 0; J < FDatabase->GetVariableFormatCount(Variable); ++J) {
            TListItem *Item = lvValues->AddItem();
            Item->Caption = FDatabase->GetVariableKey(Variable, J).GetCString();
            Item->SubItems = {FDatabase->GetVariableValue(Variable, J).GetCString()};
            lvValues->ItemChanged(J);
        }
        lvValues->EndUpdate();
        // Every value starts chosen.
        FSelectAll = true;
        // A variable without values leaves OK disabled. The choice of all values is set after the
        // fill, so a select event raised by adding rows could not cancel it.
        btnOK->SetEnabled(lvValues->ItemCount() > 0);
    } catch (const KqException &E) {
        Report(FHost, E, "", "lbVariablesClick(TObject *)", "TfrmSelectVariable");
    }
}

// The first selection narrows the choice from all values to the one selected row. If the selection
// is then lost, nothing is chosen and OK is disabled; the choice of all comes back when a variable
// is clicked again.
void TfrmSelectVariable::UpdateOK()
{
    FSelectAll = false;
    btnOK->SetEnabled(lvValues->ItemIndex() >= 0);
}

// With rows coded 0, 1 and 2 and no row selected yet, the result is all three codes; once the
// second row is selected it is just the 1.
KqVector<KqString> TfrmSelectVariable::SelectedCodes() const
{
    KqVector<KqString> Codes;
    for (int32_t I = 0; I < lvValues->ItemCount(); ++I) {
        if (FSelectAll || I == lvValues->ItemIndex())
            Codes.push_back(KqString(lvValues->Item(I)->Caption.c_str()));
    }
    return Codes;
}

// Uses the same test and order as SelectedCodes, so the label at an index belongs to the code at
// that index. The two must be changed together.
KqVector<KqString> TfrmSelectVariable::SelectedLabels() const
{
    KqVector<KqString> Labels;
    for (int32_t I = 0; I < lvValues->ItemCount(); ++I) {
        if (FSelectAll || I == lvValues->ItemIndex())
            Labels.push_back(KqString(lvValues->Item(I)->SubItems.at(0).c_str()));
    }
    return Labels;
}

// ---- Import Cohort -----------------------------------------------------------------------

TfrmImportCohort::TfrmImportCohort(TComponent *AOwner, DataWindowHost *Host)
    : TForm(AOwner), FHost(Host)
{
    SetName("frmImportCohort");
    SetCaption("Import Cohort");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 480, 330);
    Label1 = MakeControl<TLabel>(this, this, 8, 8, 60, 16);
    Label1->SetCaption("Database:");
    lblDatabaseName = MakeControl<TLabel>(this, this, 72, 8, 400, 16);
    Label2 = MakeControl<TLabel>(this, this, 8, 28, 60, 16);
    Label2->SetCaption("Columns:");
    lblImportColumns = MakeControl<TLabel>(this, this, 72, 28, 400, 16);
    lvVariables = MakeControl<TListView>(this, this, 8, 52, 220, 200);
    lvVariables->AddColumn("Cohort Variable", 100);
    lvVariables->AddColumn("Selected Value", 116);
    lvVariables->SetHideSelection(false);
    lvVariables->OnSelectItem = [this](TObject *) { lvVariablesSelectItem(); };
    lbValues = MakeControl<TListBox>(this, this, 236, 52, 236, 180);
    lbValues->OnClick = [this](TObject *) { lbValuesClick(); };
    Label3 = MakeControl<TLabel>(this, this, 236, 236, 100, 16);
    Label3->SetCaption("Number of Items:");
    lblItemCount = MakeControl<TLabel>(this, this, 400, 236, 67, 16);
    lblItemCount->SetAlignment(taRightJustify);
    btnImport = MakeButton(this, 236, 268, "Import");
    btnImport->SetDefault(true);
    // Stays disabled until lbValuesClick finds a value for every variable.
    btnImport->SetEnabled(false);
    // Import has a handler in place of a modal result, because the note has to be put together
    // before the dialog closes.
    btnImport->OnClick = [this](TObject *) { btnImportClick(); };
    btnCancel = MakeButton(this, 316, 268, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeButton(this, 396, 268, "&Help");
    btnHelp->OnClick = [this](TObject *) { FHost->ShowHelp(this, kHelpTopic); };
    OnShow = [this](TObject *) { FormShow(); };
}

// Keeps plain pointers to the column dialog and the workspace, which this dialog does not own.
// Must be called before the dialog is shown, as FormShow lists the ticked columns.
void TfrmImportCohort::SetChoices(TfrmImportDbColumns *Columns, TfrmSAEditData *Workspace)
{
    FColumns = Columns;
    FWorkspace = Workspace;
}

void TfrmImportCohort::FormShow()
{
    try {
        // Cleared on each showing, so that the note of an earlier import is not handed out when
        // this one writes none.
        ImportNote.clear();
        btnImport->SetEnabled(false);
        lblItemCount->SetCaption("");
        lbValues->Clear();
        lbValues->SetItemIndex(-1);
        lblDatabaseName->SetCaption(FDatabase->GetDbName().GetCString());
        std::string Names;
        if (FColumns) {
            const TCheckBox *Boxes[] = {FColumns->chkIncidence, FColumns->chkCancerMortality,
                                        FColumns->chkOtherCausesMortality,
                                        FColumns->chkAllCausesMortality};
            for (int I = 0; I < 4; ++I) {
                // The comma goes in front of each name but the first: ticking the first two boxes
                // gives "Incidence, Cancer Mortality".
                if (Boxes[I]->Checked())
                    Names += (Names.empty() ? "" : ", ") + std::string(kColumnNames[I]);
            }
        }
        lblImportColumns->SetCaption(Names);
        FillVariableList(*FHost->DataManager(), lvVariables, FDatabase);
        // One entry per cohort variable, with -1 standing for no pick yet. The vector must have
        // its full size here, since lbValuesClick writes to it by index.
        SelectedPositions.clear();
        for (int16_t V = 0; V < FDatabase->GetNumCohortVariables(); ++V)
            SelectedPositions.push_back(-1);
        lvVariables->SetFocusedItem(0);
        lvVariables->SetFocus();
    } catch (const KqException &E) {
        Report(FHost, E, "Error loading cohort information:\r\n", "FormShow(TObject *)",
               "TfrmImportCohort");
    }
}

// Refills the values for the chosen variable and marks the one picked earlier, so going back to a
// variable shows its pick. It changes the display and leaves SelectedPositions as it is.
void TfrmImportCohort::lvVariablesSelectItem()
{
    lblItemCount->SetCaption("");
    lbValues->Clear();
    const int32_t V = lvVariables->ItemIndex();
    if (V < 0)
        return;
    const int16_t Variable = static_cast<int16_t>(V);
    for (int16_t J = 0; J < FDatabase->GetVariableFormatCount(Variable); ++J)
        lbValues->Add(FDatabase->GetVariableValue(Variable, J).GetCString());
    lblItemCount->SetCaption(std::to_string(lbValues->Count()));
    // Puts the right end of the number 5 pixels inside the right edge of the list, whatever the
    // label's width. With the list at 236 and 236 wide that edge is 467, so a label 67 wide starts
    // at 400.
    lblItemCount->SetLeft(lbValues->Left() + lbValues->Width() - 5 - lblItemCount->Width());
    // The earlier pick is found by its text in the list's second column, not by its position. If
    // no value has that text, none is marked.
    const AnsiString Current = lvVariables->Item(V)->SubItems.at(0);
    for (int32_t J = 0; J < lbValues->Count(); ++J) {
        if (lbValues->Item(J) == Current)
            lbValues->SetItemIndex(J);
    }
}

// Records a pick twice: as a position for the import and as text for the user. A click with no
// variable or no value selected is ignored.
void TfrmImportCohort::lbValuesClick()
{
    const int32_t V = lvVariables->ItemIndex();
    if (V < 0 || lbValues->ItemIndex() < 0)
        return;
    SelectedPositions[static_cast<size_t>(V)] = static_cast<int16_t>(lbValues->ItemIndex());
    // The text shown here is what lvVariablesSelectItem later looks for, so it must be the
    // unchanged text of the list entry.
    lvVariables->Item(V)->SubItems = {lbValues->Item(lbValues->ItemIndex())};
    lvVariables->ItemChanged(V);
    btnImport->SetEnabled(EveryVariableHasValue(lvVariables));
}

void TfrmImportCohort::btnImportClick()
{
    try {
        // Without a workspace, or with its automatic notes switched off, ImportNote keeps the
        // empty text from FormShow and the dialog just closes.
        if (FWorkspace && FWorkspace->chkAutonotes->Checked()) {
            std::string Note = "* Importing *\r\n   Database:\r\n      ";
            Note += FDatabase->GetDbName().GetCString();
            Note += "\r\n   Columns:\r\n";
            const TCheckBox *Boxes[] = {FColumns->chkIncidence, FColumns->chkCancerMortality,
                                        FColumns->chkOtherCausesMortality,
                                        FColumns->chkAllCausesMortality};
            int Mortality = 0;
            for (int I = 0; I < 4; ++I) {
                if (Boxes[I]->Checked()) {
                    Note += std::string("      ") + kColumnNames[I] + "\r\n";
                    // Incidence, at index 0, does not count: the dependent column concerns the
                    // three mortality columns.
                    Mortality += I > 0 ? 1 : 0;
                }
            }
            // With two mortality columns ticked, the dependent one is the third and can be read
            // from the list. With one ticked, two remain and the note has to say which is
            // dependent. Incidence and cancer mortality together give a count of 1, so the line is
            // written.
            if (Mortality == 1) {
                Note += "   Dependent Column:\r\n      ";
                // All causes is what remains when neither of the other two buttons is checked.
                Note += FColumns->rdoCancerMortalityDependent->Checked()        ? kColumnNames[1]
                        : FColumns->rdoOtherCausesMortalityDependent->Checked() ? kColumnNames[2]
                                                                                : kColumnNames[3];
                Note += "\r\n";
            }
            Note += "   Selection:\r\n";
            // Writes one line per variable, its name and the picked value. The list rows, the
            // database's variables and SelectedPositions all share the same index.
            for (int16_t V = 0; V < FDatabase->GetNumCohortVariables(); ++V) {
                Note += "      " + lvVariables->Item(V)->Caption + " = " +
                        FDatabase->GetVariableValue(V, SelectedPositions[static_cast<size_t>(V)])
                            .GetCString() +
                        "\r\n";
            }
            // Stored when the text is complete, so an error on the way leaves the note empty and
            // not half written.
            ImportNote = Note;
        }
        // Skipped when an exception is thrown above, so the dialog then stays open after the error
        // is shown.
        SetModalResult(mrOk);
    } catch (const KqException &E) {
        Report(FHost, E, "Error importing cohort:\r\n", "btnImportClick(TObject *)",
               "TfrmImportCohort");
    }
}

void TfrmImportCohort::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    // A key set to 0 counts as used up, so F1 is not handled again further on. Other keys go to
    // the base form.
    if (Key == VK_F1) {
        FHost->ShowHelp(this, kHelpTopic);
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

// ---- Select Import Columns ---------------------------------------------------------------

TfrmImportDbColumns::TfrmImportDbColumns(TComponent *AOwner, DataWindowHost *Host,
                                         TfrmImportCohort *Cohort)
    : TForm(AOwner), FHost(Host), FCohort(Cohort)
{
    SetName("frmImportDbColumns");
    SetCaption("Select Import Columns");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 360, 250);
    Label1 = MakeControl<TLabel>(this, this, 8, 8, 60, 16);
    Label1->SetCaption("Database:");
    lblDatabaseName = MakeControl<TLabel>(this, this, 72, 8, 280, 16);
    Label2 = MakeControl<TLabel>(this, this, 8, 36, 160, 16);
    Label2->SetCaption("Columns to Import:");
    lblDependentColumn = MakeControl<TLabel>(this, this, 220, 36, 130, 16);
    lblDependentColumn->SetCaption("Dependent Column:");
    const char *Captions[] = {"&Incidence", "&Cancer Mortality", "&Other Causes Mortality",
                              "&All Causes Mortality"};
    // Holds the addresses of the member pointers, so that the loop below can both create the boxes
    // and store them in their members. The order has to match Captions.
    TCheckBox **Boxes[] = {&chkIncidence, &chkCancerMortality, &chkOtherCausesMortality,
                           &chkAllCausesMortality};
    for (int I = 0; I < 4; ++I) {
        *Boxes[I] = MakeControl<TCheckBox>(this, this, 16, 56 + 26 * I, 190, 20);
        (*Boxes[I])->SetCaption(Captions[I]);
        (*Boxes[I])->OnClick = [this](TObject *) { UpdateOKButton(); };
    }
    TRadioButton **Radios[] = {&rdoCancerMortalityDependent, &rdoOtherCausesMortalityDependent,
                               &rdoAllCausesMortalityDependent};
    for (int I = 0; I < 3; ++I) {
        *Radios[I] = MakeControl<TRadioButton>(this, this, 270, 56 + 26 * (I + 1), 17, 17);
        (*Radios[I])->OnClick = [this](TObject *) {
            // The boxes in this dialog are brought into line first, then the workspace is told of
            // the new dependent column.
            UpdateColumnChecks();
            CopyDependentToWorkspace();
        };
    }
    btnOK = MakeButton(this, 112, 188, "&OK");
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](TObject *) { btnOKClick(); };
    btnCancel = MakeButton(this, 192, 188, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeButton(this, 272, 188, "&Help");
    btnHelp->OnClick = [this](TObject *) { FHost->ShowHelp(this, kHelpTopic); };
    OnShow = [this](TObject *) { FormShow(); };
}

void TfrmImportDbColumns::FormShow()
{
    // The dialog starts from the workspace's dependent column. Without a workspace the buttons
    // keep the state they have.
    if (FWorkspace) {
        rdoCancerMortalityDependent->SetChecked(FWorkspace->rdoCancerDeathsDependent->Checked());
        rdoOtherCausesMortalityDependent->SetChecked(
            FWorkspace->rdoOtherDeathsDependent->Checked());
        rdoAllCausesMortalityDependent->SetChecked(FWorkspace->rdoAllDeathsDependent->Checked());
    }
    // All mortality boxes are ticked before UpdateColumnChecks runs, which then clears the
    // dependent one. In the opposite order the dependent column would end up ticked.
    for (TCheckBox *Box : {chkCancerMortality, chkOtherCausesMortality, chkAllCausesMortality})
        Box->SetChecked(true);
    const bool Incidence = FDatabase->GetDbIncludesIncidence();
    // A database without incidence data gets this box cleared and disabled, so that the column
    // cannot be asked for.
    chkIncidence->SetChecked(Incidence);
    chkIncidence->SetEnabled(Incidence);
    UpdateColumnChecks();
    UpdateOKButton();
    lblDatabaseName->SetCaption(FDatabase->GetDbName().GetCString());
    btnOK->SetFocus();
}

// The dependent column follows from the other two, so its box is cleared and locked. When the
// dependent column changes, the box that was locked becomes available but stays unticked: after a
// move from other causes to all causes, the user must tick other causes to import it.
void TfrmImportDbColumns::UpdateColumnChecks()
{
    TCheckBox *Boxes[] = {chkCancerMortality, chkOtherCausesMortality, chkAllCausesMortality};
    TRadioButton *Radios[] = {rdoCancerMortalityDependent, rdoOtherCausesMortalityDependent,
                              rdoAllCausesMortalityDependent};
    for (int I = 0; I < 3; ++I) {
        Boxes[I]->SetEnabled(true);
        if (Radios[I]->Checked()) {
            Boxes[I]->SetChecked(false);
            Boxes[I]->SetEnabled(false);
        }
    }
}

// Keeps OK available while at least one of the four columns is ticked. FormShow calls it directly,
// so the first state does not depend on a click.
void TfrmImportDbColumns::UpdateOKButton()
{
    btnOK->SetEnabled(chkIncidence->Checked() || chkCancerMortality->Checked() ||
                      chkOtherCausesMortality->Checked() || chkAllCausesMortality->Checked());
}

// Carries the dependent column over to the workspace as soon as a button is clicked. The workspace
// therefore keeps the new setting even if this dialog is cancelled afterwards.
void TfrmImportDbColumns::CopyDependentToWorkspace()
{
    if (!FWorkspace)
        return;
    TRadioButton *Mine[] = {rdoCancerMortalityDependent, rdoOtherCausesMortalityDependent,
                            rdoAllCausesMortalityDependent};
    TRadioButton *Theirs[] = {FWorkspace->rdoCancerDeathsDependent,
                              FWorkspace->rdoOtherDeathsDependent,
                              FWorkspace->rdoAllDeathsDependent};
    for (int I = 0; I < 3; ++I) {
        // The matching button is clicked and not just checked, so what the workspace does on a
        // click is done here too. The two arrays must stay in the same order.
        if (Mine[I]->Checked())
            Theirs[I]->ClickButton();
    }
}

void TfrmImportDbColumns::btnOKClick()
{
    // The same test as in UpdateOKButton, made again at the moment of going on, since the next
    // dialog and its note rely on a column being ticked.
    if (!(chkIncidence->Checked() || chkCancerMortality->Checked() ||
          chkOtherCausesMortality->Checked() || chkAllCausesMortality->Checked())) {
        Application->MessageBox("You must select at least one column of data to import.", "Alert",
                                MB_OK | MB_ICONWARNING);
        return;
    }
    // Both calls come before ShowModal, because the cohort dialog reads the database and the
    // ticked boxes while it is being shown.
    FCohort->SetDatabase(FDatabase);
    FCohort->SetChoices(this, FWorkspace);
    // If the cohort dialog is cancelled, this one stays open with its ticks, so the columns can be
    // changed and the step repeated.
    if (FCohort->ShowModal() == mrOk)
        SetModalResult(mrOk);
}

void TfrmImportDbColumns::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    // Same handling as in the cohort dialog: F1 opens the help page that the Help button shows and
    // is then marked as used.
    if (Key == VK_F1) {
        FHost->ShowHelp(this, kHelpTopic);
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

// ---- Select Import Database -----------------------------------------------------------

TfrmImportDb::TfrmImportDb(TComponent *AOwner, DataWindowHost *Host) : TForm(AOwner), FHost(Host)
{
    SetName("frmImportDb");
    SetCaption("Select Import Database");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 300, 300);
    lbDatabases = MakeControl<TListBox>(this, this, 8, 8, 284, 210);
    lbDatabases->OnClick = [this](TObject *) { btnOK->SetEnabled(lbDatabases->ItemIndex() >= 0); };
    // A double click takes the same path as OK. On an empty part of the list it does nothing, as
    // GetDatabase returns null without a selected row.
    lbDatabases->OnDblClick = [this](TObject *) { btnOKClick(); };
    btnOK = MakeButton(this, 56, 232, "&OK");
    btnOK->SetDefault(true);
    btnOK->SetEnabled(false);
    btnOK->OnClick = [this](TObject *) { btnOKClick(); };
    btnCancel = MakeButton(this, 136, 232, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeButton(this, 216, 232, "&Help");
    btnHelp->OnClick = [this](TObject *) { ShowHelp(); };
    // The three dialogs are made once and owned by this form, so what the user entered is still
    // there after they close, which is what Choice depends on. The cohort dialog must exist before
    // the column dialog, whose constructor takes it.
    frmSelectVariable = new TfrmSelectVariable(this, Host);
    frmImportCohort = new TfrmImportCohort(this, Host);
    frmImportDbColumns = new TfrmImportDbColumns(this, Host, frmImportCohort);
    OnShow = [this](TObject *) { FormShow(); };
}

// Nothing is deleted by hand: the dialogs were created with this form as their owner and are freed
// with it.
TfrmImportDb::~TfrmImportDb() = default;

// The mode is stored before the dialog is shown, since both the OK button and the help page depend
// on it. Any mode other than kImportColumns means picking a variable's values.
int32_t TfrmImportDb::Execute(int16_t Mode)
{
    FMode = Mode;
    return ShowModal();
}

void TfrmImportDb::SetWorkspace(TfrmSAEditData *Workspace)
{
    // Handed to the column dialog, which passes it on to the cohort dialog when its OK is clicked.
    frmImportDbColumns->SetWorkspace(Workspace);
}

void TfrmImportDb::FormShow()
{
    btnOK->SetEnabled(false);
    lbDatabases->Clear();
    lbDatabases->SetItemIndex(-1);
    try {
        DbMgr *Manager = FHost->DataManager();
        // The names are listed kind by kind, each kind numbered from 1. GetDatabase turns a row
        // back into a kind and number by this order, so nothing may be sorted, skipped or inserted
        // here. If reading fails midway, the names already added stay in the list.
        for (int16_t Kind = kDbProtected; Kind <= kDbUserDefined; ++Kind) {
            for (int16_t N = 1; N <= Manager->GetNumDatabases(Kind); ++N)
                lbDatabases->Add(Manager->GetDbName(Kind, N).GetCString());
        }
    } catch (const KqException &E) {
        Report(FHost, E, "Error loading some or all of the available databases:\r\n",
               "FormShow(TObject *)", "TfrmImportDb");
    }
}

// With 2 databases of the first kind listed, row 2 is the first one of the next kind. Null means
// that no row is selected or that the row could not be matched to a database.
TLMDatabase *TfrmImportDb::GetDatabase()
{
    const int32_t Index = lbDatabases->ItemIndex();
    if (Index < 0)
        return nullptr;
    int16_t Kind = kDbProtected, Number = 0;
    DbMgr *Manager = FHost->DataManager();
    // List rows count from 0 and the combined index from 1. Note the order of the arguments: the
    // number comes before the kind here, but after it in GetDatabase. Number starts at 0, so a row
    // left untranslated is caught by the test below.
    Manager->TranslateCombinedDbIndex(static_cast<int16_t>(Index + 1), Number, Kind);
    return Number < 1 ? nullptr : Manager->GetDatabase(Kind, Number);
}

void TfrmImportDb::btnOKClick()
{
    try {
        TLMDatabase *Database = GetDatabase();
        if (!Database)
            return;
        // Both paths set the database before showing the next dialog and close this one when that
        // dialog ended with OK. After a Cancel the list is still open for another pick.
        if (FMode != kImportColumns) {
            frmSelectVariable->SetDatabase(Database);
            if (frmSelectVariable->ShowModal() == mrOk)
                SetModalResult(mrOk);
        } else {
            frmImportDbColumns->SetDatabase(Database);
            if (frmImportDbColumns->ShowModal() == mrOk)
                SetModalResult(mrOk);
        }
    } catch (const KqException &E) {
        Report(FHost, E, "", "btnOKClick(TObject *)", "TfrmImportDb");
    }
}

// Gathers the result from controls that are already closed but still hold their state, so it is
// meaningful after Execute has returned mrOk in the column mode. The dependent column comes out as
// false, because its box is kept clear, and Note is empty when automatic notes are off.
TImportChoice TfrmImportDb::Choice() const
{
    TImportChoice C;
    C.Positions = frmImportCohort->SelectedPositions;
    C.Columns[0] = frmImportDbColumns->chkIncidence->Checked();
    C.Columns[1] = frmImportDbColumns->chkCancerMortality->Checked();
    C.Columns[2] = frmImportDbColumns->chkOtherCausesMortality->Checked();
    C.Columns[3] = frmImportDbColumns->chkAllCausesMortality->Checked();
    C.Note = frmImportCohort->ImportNote;
    return C;
}

void TfrmImportDb::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    // Goes through ShowHelp, so that F1 and the Help button open the same page for the current
    // mode.
    if (Key == VK_F1) {
        ShowHelp();
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

void TfrmImportDb::ShowHelp()
{
    // Opened for a cohort variable's values, the window is part of that
    // editor's work; a Help button that showed nothing there would leave the
    // user with no page at all.
    FHost->ShowHelp(this, FMode == kImportColumns ? kHelpTopic : kValuesHelpTopic);
}
