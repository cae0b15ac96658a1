/*
 * Prompts for one line of text and, built on that, for a database or cohort name the catalog does
 * not yet hold. Ask fills in the texts and runs the form modally, and the OK handler closes it
 * only for a text that is not blank. The two name methods repeat Ask, reading Edit after each
 * mrOk, until the name is accepted or the user cancels.
 */
#include "app/TdlgTextEntry.h"

#include "app/Catalog.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"

MadeOnUse<TdlgTextEntry> dlgTextEntry;

namespace {

// Without the characters of code 32 and below at either end.
AnsiString Trimmed(const AnsiString &Text)
{
    size_t Start = 0, End = Text.size();
    // The cast keeps bytes above 127 from comparing as negative and being trimmed. For two blanks,
    // "ab" and a blank, Start stops at 2 and End at 4; for blanks alone they meet and the result
    // is empty.
    while (Start < End && static_cast<unsigned char>(Text[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Text[End - 1]) <= 32)
        --End;
    return Text.substr(Start, End - Start);
}

} // namespace

TdlgTextEntry::TdlgTextEntry(TComponent *AOwner) : TForm(AOwner)
{
    SetName("dlgTextEntry");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 340, 120);
    Label = MakeControl<TLabel>(this, this, 12, 10, 316, 16);
    Edit = MakeControl<TEdit>(this, this, 12, 30, 316, 22);
    btnOK = MakeControl<TButton>(this, this, 90, 66, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    // OK has no modal result of its own, so a blank entry can keep the dialog open.
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnCancel = MakeControl<TButton>(this, this, 175, 66, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    SetActiveControl(Edit);
}

void TdlgTextEntry::btnOKClick(TObject *)
{
    // Trimming serves this test alone: Edit keeps its outer blanks, and the name methods return
    // them.
    if (Trimmed(Edit->Text()).empty()) {
        Application->MessageBox("The field may not be blank.", "Invalid Entry",
                                MB_OK | MB_ICONWARNING);
        return;
    }
    SetModalResult(mrOk);
}

int32_t TdlgTextEntry::Ask(const AnsiString &Caption, const AnsiString &LabelText,
                           const AnsiString &InitialText)
{
    SetCaption(Caption);
    Label->SetCaption(LabelText);
    Edit->SetText(InitialText);
    return ShowModal();
}

AnsiString TdlgTextEntry::GetUniqueDatabaseName(Catalog &Db, const AnsiString &Caption)
{
    AnsiString Initial;
    while (Ask(Caption, "Enter a unique name for the new database:", Initial) == mrOk) {
        const AnsiString Name = Edit->Text();
        if (!Db.GetDbNameIsInUse(Name, false))
            return Name;
        Application->MessageBox("The name '" + Name +
                                    "' is already being used by another "
                                    "database.",
                                "Invalid Database Name", MB_OK | MB_ICONWARNING);
        // The rejected name is offered again for editing instead of an empty field.
        Initial = Name;
    }
    // OK refuses blank text, so an empty result can stand for Cancel.
    return AnsiString();
}

AnsiString TdlgTextEntry::GetUniqueCohortName(Catalog &Db, const AnsiString &Caption,
                                              bool CheckUnchanged, bool IsInitial,
                                              const AnsiString &CurrentName)
{
    const AnsiString Prompt =
        AnsiString("Enter a name for ") + (IsInitial ? "the initial" : "this") + " cohort:";
    AnsiString Initial = CurrentName;
    while (Ask(Caption, Prompt, Initial) == mrOk) {
        const AnsiString Name = Edit->Text();
        // With CheckUnchanged false, a name equal to CurrentName is accepted without a lookup, so
        // a cohort can keep its own name. With it true, that name is looked up as well.
        if ((CheckUnchanged || Name != CurrentName) && Db.GetSACohortNameInUse(Name, -1)) {
            Application->MessageBox("The name '" + Name +
                                        "' is already being used by another cohort.",
                                    "Invalid Cohort Name", MB_OK | MB_ICONWARNING);
            Initial = Name;
            continue;
        }
        return Name;
    }
    return AnsiString();
}
