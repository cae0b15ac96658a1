/*
 * Runs two modal dialogs that edit one cohort variable: a small one that asks for a value and its
 * label, and the editor that holds the ordered list of such pairs. The editor works on its own
 * copy in FLines; each handler changes that copy, redraws the list view from it and then selects a
 * row again. Init must come before the form is shown, because showing clears the change flag and
 * fills the view from what Init loaded. The result section receives its lines when OK passes its
 * checks, so a caller reads it after mrOk. The small dialog leaves its texts in its edit boxes,
 * where the editor picks them up.
 */
#include "dbui/TfrmEditCohortVariable.h"

#include "database/AppFiles.h"
#include "dbui/DataWindowHost.h"
#include "dbui/TfrmImportDb.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIniLine.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TUpDown.h"
#include "platform/vcl/VirtualKeys.h"

#include <cstdlib>

namespace {

constexpr const char *kClassName = "TfrmEditCohortVariable";
constexpr const char *kHelpTopic = "Adding_and_Editing_a_Cohort_Variable";
constexpr const char *kInvalidEntry = "Invalid Entry";
constexpr const char *kValueInUse = "The value you entered is already in use for this variable.";
// The editor works on the definition before its database has a number.
constexpr int16_t kUnsavedDatabase = -99;

TButton *MakeButton(TForm *Form, TWinControl *Parent, int32_t Left, int32_t Top,
                    const char *Caption)
{
    TButton *B = MakeControl<TButton>(Form, Parent, Left, Top, 75, 25);
    B->SetCaption(Caption);
    return B;
}

// Strips bytes up to 32 (space, tab, line ends) from both ends, so " 12" followed by a tab gives
// "12". The cast to unsigned char keeps bytes above 127 from comparing as negative and being cut
// off as blanks. For an all-blank text B runs up to E and the result is empty.
std::string Trim(const std::string &S)
{
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= 32)
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32)
        --E;
    return S.substr(B, E - B);
}

} // namespace

// ---- Enter New Format --------------------------------------------------------------------

TdlgFormatEntry::TdlgFormatEntry(TComponent *AOwner) : TForm(AOwner)
{
    SetName("dlgFormatEntry");
    SetCaption("Enter New Format");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 300, 130);
    lblValue = MakeControl<TLabel>(this, this, 8, 12, 50, 16);
    lblValue->SetCaption("&Value:");
    edtValue = MakeControl<TEdit>(this, this, 64, 8, 80, 22);
    // Codes are whole numbers from 0: only digits are typed; Backspace,
    // Tab, Enter and Escape keep their work.
    edtValue->OnKeyPress = [](TObject *, char &Key) {
        // Control characters, below the space, pass untouched; setting Key to 0 discards the
        // keystroke.
        if (static_cast<unsigned char>(Key) >= ' ' && (Key < '0' || Key > '9'))
            Key = 0;
    };
    lblLabel = MakeControl<TLabel>(this, this, 8, 44, 50, 16);
    lblLabel->SetCaption("&Label:");
    edtLabel = MakeControl<TEdit>(this, this, 64, 40, 224, 22);
    btnOK = MakeButton(this, this, 132, 92, "&OK");
    btnOK->SetDefault(true);
    // OK gets no modal result of its own, unlike Cancel: its handler sets one after the checks, so
    // a rejected entry leaves the dialog open.
    btnOK->OnClick = [this](TObject *) { btnOKClick(); };
    btnCancel = MakeButton(this, this, 213, 92, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    OnShow = [this](TObject *) { edtValue->SetFocus(); };
}

// After mrOk the caller reads the accepted texts from edtValue and edtLabel, which keep their
// contents until the next call overwrites them.
int32_t TdlgFormatEntry::Ask(const AnsiString &Value, const AnsiString &Label)
{
    edtValue->SetText(Value);
    edtLabel->SetText(Label);
    return ShowModal();
}

void TdlgFormatEntry::btnOKClick()
{
    const std::string Value = Trim(edtValue->Text());
    bool Valid = true;
    if (Value.empty()) {
        Application->MessageBox("Please enter a format value.", kInvalidEntry, MB_OK);
        // strtoll stops at its largest value when the digits overflow, so even a very long number
        // is caught here. 32767 passes and 32768 is refused.
        Valid = false;
    } else if (std::strtoll(Value.c_str(), nullptr, 10) > 32767) {
        Application->MessageBox("Format value must be between 0 and 32767.", kInvalidEntry, MB_OK);
        edtValue->SetText("");
        Valid = false;
    }
    // The label is tested once the value has passed, so the user gets one message at a time.
    if (Valid && Trim(edtLabel->Text()).empty()) {
        Application->MessageBox("Please enter a format label.", kInvalidEntry, MB_OK);
        Valid = false;
    }
    if (Valid)
        SetModalResult(mrOk);
}

// ---- Edit Cohort Variable ----------------------------------------------------------------

TfrmEditCohortVariable::TfrmEditCohortVariable(TComponent *AOwner, DataWindowHost *Host,
                                               TfrmImportDb *Import)
    : TForm(AOwner), FHost(Host), FImport(Import)
{
    SetName("frmEditCohortVariable");
    SetCaption("Edit Cohort Variable");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 420, 330);
    lblVariableName = MakeControl<TLabel>(this, this, 8, 12, 90, 16);
    lblVariableName->SetCaption("Variable name:");
    edtVariableName = MakeControl<TEdit>(this, this, 100, 8, 200, 22);
    gbxValues = MakeControl<TGroupBox>(this, this, 8, 40, 400, 240);
    gbxValues->SetCaption("Possible Values:");
    lvCovarFormats = MakeControl<TListView>(this, gbxValues, 8, 20, 286, 210);
    lvCovarFormats->AddColumn("Value", 60);
    lvCovarFormats->AddColumn("Label", 215);
    lvCovarFormats->SetHideSelection(false);
    lvCovarFormats->OnSelectItem = [this](TObject *) { lvCovarFormatsChange(); };
    btnFormatAdd = MakeButton(this, gbxValues, 312, 20, "A&dd");
    btnFormatAdd->OnClick = [this](TObject *) { btnFormatAddClick(); };
    btnFormatEdit = MakeButton(this, gbxValues, 312, 52, "Edi&t");
    btnFormatEdit->OnClick = [this](TObject *) { btnFormatEditClick(); };
    btnFormatDelete = MakeButton(this, gbxValues, 312, 84, "De&lete");
    btnFormatDelete->OnClick = [this](TObject *) { btnFormatDeleteClick(); };
    udFormat = MakeControl<TUpDown>(this, gbxValues, 341, 118, 17, 40);
    udFormat->SetRange(-32768, 32767);
    // The arrows serve as move buttons: the click's direction is used and the control's own
    // position is not read. btNext, the up arrow, moves the pair towards the top of the list.
    udFormat->OnClick = [this](TObject *, TUDBtnType B) { udFormatClick(B == btNext); };
    btnFormatImport = MakeButton(this, gbxValues, 312, 168, "Impo&rt");
    btnFormatImport->OnClick = [this](TObject *) { btnFormatImportClick(); };
    btnOK = MakeButton(this, this, 170, 292, "&OK");
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](TObject *) { btnOKClick(); };
    btnCancel = MakeButton(this, this, 251, 292, "&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeButton(this, this, 332, 292, "&Help");
    btnHelp->OnClick = [this](TObject *) { FHost->ShowHelp(this, kHelpTopic); };
    dlgFormatEntry = new TdlgFormatEntry(this);
    OnShow = [this](TObject *) { FormShow(); };
    // The list is still empty, so this starts Edit, Delete and the arrows disabled.
    lvCovarFormatsChange();
}

TfrmEditCohortVariable::~TfrmEditCohortVariable() = default;

// Drops the square brackets, then everything up to the first underscore. Later underscores stay,
// so "[Format=D1_Age_Group]" gives "Age_Group"; a name without an underscore comes back whole,
// less its brackets.
AnsiString TfrmEditCohortVariable::GetVarNameFromVarSectionName(const AnsiString &SectionName)
{
    std::string Name;
    for (char C : SectionName)
        if (C != '[' && C != ']')
            Name += C;
    const size_t At = Name.find('_');
    return At == std::string::npos ? Name : Name.substr(At + 1);
}

void TfrmEditCohortVariable::Init(const KqIniSection *Section, const std::vector<AnsiString> &Names,
                                  int16_t Index)
{
    FNames = Names;
    FIndex = Index;
    edtVariableName->SetText(Section ? GetVarNameFromVarSectionName(Section->GetName())
                                     : AnsiString());
    FLines.clear();
    // The section starts with a name alone; the pairs live in FLines until btnOKClick builds the
    // section anew.
    FSection = KqIniSection(Section ? Section->GetName() : nullptr);
    if (Section) {
        // The cast serves reading: keys and values are copied into FLines, so later edits, and a
        // Cancel, leave the caller's section as it was.
        auto *Source = const_cast<KqIniSection *>(Section);
        for (int32_t I = 0; I < Source->GetNumLines(); ++I)
            FLines.emplace_back(Source->GetLine(I)->GetKey(), Source->GetLine(I)->GetValue());
    }
    FillValueListView();
}

AnsiString TfrmEditCohortVariable::GetVariableName() const { return edtVariableName->Text(); }

// Compares the codes as text, not as numbers, so "1" and "01" count as two values.
int32_t TfrmEditCohortVariable::Find(const std::string &Value) const
{
    for (size_t I = 0; I < FLines.size(); ++I)
        if (FLines[I].first == Value)
            return static_cast<int32_t>(I);
    return -1;
}

void TfrmEditCohortVariable::FillValueListView()
{
    lvCovarFormats->BeginUpdate();
    lvCovarFormats->Clear();
    for (const auto &[Value, Label] : FLines) {
        TListItem *Item = lvCovarFormats->AddItem();
        Item->Caption = Value;
        Item->SubItems = {Label};
        lvCovarFormats->ItemChanged(lvCovarFormats->ItemCount() - 1);
    }
    lvCovarFormats->EndUpdate();
    lvCovarFormatsChange();
}

void TfrmEditCohortVariable::SelectItem(int32_t Index)
{
    // An index past the end selects nothing. Deleting the last of three pairs passes 2 with two
    // rows left, and the buttons go disabled; deleting the middle one passes 1, which is now the
    // pair that moved up.
    if (Index >= 0 && Index < lvCovarFormats->ItemCount()) {
        lvCovarFormats->SetItemIndex(Index);
        lvCovarFormats->SetFocusedItem(Index);
    }
    lvCovarFormatsChange();
    // The list has the keys, so that the arrows move on from the item and
    // Enter accepts the variable (the button just pressed would take it
    // again).
    lvCovarFormats->SetFocus();
}

void TfrmEditCohortVariable::FormShow()
{
    // Cleared at each showing, so the flag speaks for the latest one. It follows the value list; a
    // new variable name alone does not set it.
    FChanged = false;
    FillValueListView();
    edtVariableName->SetFocus();
}

void TfrmEditCohortVariable::lvCovarFormatsChange()
{
    const bool Selected = lvCovarFormats->ItemIndex() >= 0;
    btnFormatEdit->SetEnabled(Selected);
    btnFormatDelete->SetEnabled(Selected);
    udFormat->SetEnabled(Selected);
}

void TfrmEditCohortVariable::btnFormatAddClick()
{
    AnsiString Value, Label;
    // A value already in the list brings the dialog back with empty boxes; any result other than
    // mrOk ends the loop with nothing added.
    while (dlgFormatEntry->Ask("", "") == mrOk) {
        Value = Trim(dlgFormatEntry->edtValue->Text());
        Label = dlgFormatEntry->edtLabel->Text();
        if (Find(Value) >= 0) {
            Application->MessageBox(kValueInUse, kInvalidEntry, MB_OK);
            continue;
        }
        FLines.emplace_back(Value, Label);
        FillValueListView();
        SelectItem(static_cast<int32_t>(FLines.size()) - 1);
        FChanged = true;
        return;
    }
}

void TfrmEditCohortVariable::btnFormatEditClick()
{
    const int32_t P = lvCovarFormats->ItemIndex();
    if (P < 0)
        return;
    // Each retry offers the stored pair again, not the rejected entry.
    while (dlgFormatEntry->Ask(FLines[static_cast<size_t>(P)].first,
                               FLines[static_cast<size_t>(P)].second) == mrOk) {
        const std::string Value = Trim(dlgFormatEntry->edtValue->Text());
        const int32_t K = Find(Value);
        // A match at P is the pair being edited, which may keep its value while its label changes.
        // Turning row 0 from "1" into "2" while row 1 holds "2" gives K = 1 and is refused.
        if (K >= 0 && K != P) {
            Application->MessageBox(kValueInUse, kInvalidEntry, MB_OK);
            continue;
        }
        FLines[static_cast<size_t>(P)] = {Value, dlgFormatEntry->edtLabel->Text()};
        FillValueListView();
        SelectItem(P);
        FChanged = true;
        return;
    }
}

void TfrmEditCohortVariable::btnFormatDeleteClick()
{
    const int32_t P = lvCovarFormats->ItemIndex();
    if (P < 0)
        return;
    FLines.erase(FLines.begin() + P);
    FillValueListView();
    SelectItem(P);
    FChanged = true;
}

void TfrmEditCohortVariable::udFormatClick(bool Up)
{
    int32_t P = lvCovarFormats->ItemIndex();
    if (P < 0)
        return;
    // Up means a lower index. On row 0 it gives Q = -1, which fails the range test: nothing is
    // swapped and the change flag stays as it was.
    const int32_t Q = Up ? P - 1 : P + 1;
    if (Q >= 0 && Q < static_cast<int32_t>(FLines.size())) {
        std::swap(FLines[static_cast<size_t>(P)], FLines[static_cast<size_t>(Q)]);
        FChanged = true;
        P = Q;
    }
    FillValueListView();
    // P now names the pair's new row, so the selection travels with it and repeated clicks keep
    // moving the same pair.
    SelectItem(P);
}

void TfrmEditCohortVariable::btnFormatImportClick()
{
    try {
        if (FImport && FImport->Execute(kImportValues) == mrOk) {
            const KqVector<KqString> Codes = FImport->frmSelectVariable->SelectedCodes();
            const KqVector<KqString> Labels = FImport->frmSelectVariable->SelectedLabels();
            // 3 Yes To All and 4 No To All answer every later duplicate.
            int32_t ForAll = 0;
            for (size_t I = 0; I < Codes.size(); ++I) {
                const std::string Value = Codes.at(I).GetCString();
                const std::string Label = Labels.at(I).GetCString();
                // The search covers pairs added earlier in this loop, so a code that occurs twice
                // in the import is treated as a duplicate too.
                const int32_t K = Find(Value);
                // The same code with the same label needs no question.
                if (K >= 0 && FLines[static_cast<size_t>(K)].second == Label)
                    continue;
                if (K >= 0) {
                    int32_t Answer = ForAll;
                    if (Answer == 0) {
                        Answer = FHost->AskYesNoYesToAll(
                            "The value \"" + Value + "\" is already associated with the label\n" +
                                "\"" + FLines[static_cast<size_t>(K)].second + "\".\n\n" +
                                "Do you want to overwrite it with the label\n" + "\"" + Label +
                                "\"?",
                            "Duplicate Entry");
                        if (Answer == 3 || Answer == 4)
                            ForAll = Answer;
                    }
                    // 1 and 3 replace the label in place, so the pair keeps its position; any
                    // other answer keeps the old label. After a 3 or 4, ForAll supplies the answer
                    // and the question is not shown again during this import.
                    if (Answer == 1 || Answer == 3)
                        FLines[static_cast<size_t>(K)].second = Label;
                    continue;
                }
                FLines.emplace_back(Value, Label);
            }
            FillValueListView();
            FChanged = true;
        }
        // Also reached when the import was cancelled, which moves the selection to the first row,
        // if there is one.
        SelectItem(0);
    } catch (KqException &E) {
        // The exception ends here: this method is added to its call path and the host shows it, so
        // it does not escape from the click handler.
        E.AddCallpath("btnFormatImportClick(TObject *)", kClassName);
        FHost->ShowError(E);
    }
}

void TfrmEditCohortVariable::btnOKClick()
{
    const std::string Name = Trim(edtVariableName->Text());
    const char *Message = nullptr;
    if (Name.empty()) {
        Message = "Please enter a unique name for the cohort variable.";
    } else {
        // The variable's own entry at FIndex is skipped, so an unchanged name passes. For a new
        // variable FIndex is -1, which matches no position, and all names are compared.
        for (size_t I = 0; I < FNames.size() && !Message; ++I)
            if (static_cast<int32_t>(I) != FIndex && FNames[I] == Name)
                Message = "The specified variable name is already in use.  Please enter a "
                          "unique name for this cohort variable.";
    }
    if (!Message && FLines.empty())
        Message = "You must enter at least one value/label combination for this cohort variable.";
    if (Message) {
        Application->MessageBox(Message, "Cannot Save Cohort Variable", MB_OK);
        return;
    }
    // Built from scratch, so a changed name yields a new section name and no earlier lines remain.
    // The lines then follow in the order the user gave them in the list.
    FSection = KqIniSection(
        GetFormatSectionName(kUnsavedDatabase, edtVariableName->Text().c_str()).GetCString());
    for (const auto &[Value, Label] : FLines)
        FSection.AddLine(Value.c_str(), Label.c_str());
    SetModalResult(mrOk);
}

void TfrmEditCohortVariable::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        FHost->ShowHelp(this, kHelpTopic);
        // Marks F1 as handled; other keys go on to the base form.
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}
