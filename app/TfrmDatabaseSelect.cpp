/*
 * Lists the databases of the three kinds in one list box, previews the selected one, and checks
 * and loads it when the user confirms. A line's position is its sole link to a database:
 * FillDatabaseList adds the lines kind by kind, and DatabaseAt turns a position back into kind and
 * number for both UpdatePreview and VerifyAndLoad. After databases come or go, the list must be
 * refilled before a position is used again. FillDatabaseList and UpdatePreview add their names to
 * a failure's call path and rethrow it; the show, click and OK handlers catch it and pass it to
 * ShowError.
 */
#include "app/TfrmDatabaseSelect.h"

#include "platform/vcl/FormBuilding.h"
#include "app/TdlgClearSel.h"
#include "app/TdlgDeleteDb.h"
#include "app/TfrmException.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqException.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/VirtualKeys.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char *kClassName = "TfrmDatabaseSelect";

const char *KindText(int16_t Kind)
{
    switch (Kind) {
    case kDbProtected:
        return "Perlix database";
    case kDbUserDefined:
        return "User-defined database";
    // Takes kDbSensitivityAnalysis and every other value, so a kind added later needs its own case
    // or it shows under this text.
    default:
        return "Sensitivity Analysis";
    }
}

AnsiString OrDashes(const KqString &Text)
{
    return Text.GetIsEmpty() ? AnsiString("--") : AnsiString(Text.GetCString());
}

// "\n" becomes "\r\n", as the memo shows line ends.
AnsiString MemoText(const KqString &Text)
{
    // The text "a\nb" comes out as "a\r\nb", four characters from three. A "\r" already there is
    // copied as it is, so the notes are expected to hold bare "\n".
    AnsiString Out;
    for (const char *P = Text.GetCString(); *P; ++P) {
        if (*P == '\n')
            Out += '\r';
        Out += *P;
    }
    return Out;
}

} // namespace

TfrmDatabaseSelect::TfrmDatabaseSelect(TComponent *AOwner, DbMgr *Manager, DatabaseSelectHost *Host,
                                       TdlgClearSel *ClearSel, TdlgDeleteDb *DeleteDb)
    : TForm(AOwner), FManager(Manager), FHost(Host), FClearSel(ClearSel), FDeleteDb(DeleteDb)
{
    SetName("frmDatabaseSelect");
    SetCaption("Select Database");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 540, 392);

    gbxDatabases = MakeControl<TGroupBox>(this, this, 8, 8, 220, 336);
    gbxDatabases->SetCaption("Databases");
    lbDatabases = MakeControl<TListBox>(this, gbxDatabases, 8, 20, 204, 306);
    lbDatabases->OnClick = [this](TObject *S) { lbDatabasesClick(S); };
    lbDatabases->OnDblClick = [this](TObject *S) { lbDatabasesDblClick(S); };

    gbxDbPreview = MakeControl<TGroupBox>(this, this, 236, 8, 296, 336);
    gbxDbPreview->SetCaption("Selected Database Information:");
    // Each row holds the addresses of two label members, because the labels don't exist yet: the
    // loop makes them and stores them through these pointers. Text and place of a row are changed
    // here alone.
    const struct
    {
        TLabel **Caption;
        TLabel **Value;
        const char *Text;
        int32_t Top;
        int32_t Height;
    } Rows[] = {
        {&Label1, &lblDbName, "Database Name:", 22, 30},
        {&Label2, &lblDbType, "Database Type:", 56, 16},
        {&Label3, &lblContainsIncidence, "Contains Incidence Data:", 76, 16},
        {&Label4, &lblFollowbackYear, "Follow-back year:", 96, 16},
        {&Label5, &lblDataYear, "Data years:", 116, 16},
        {&Label6, &lblSubmission, "Submission:", 136, 16},
        {&Label7, &lblRatesOrCounts, "Rates or Counts:", 156, 16},
    };
    for (const auto &Row : Rows) {
        *Row.Caption = MakeControl<TLabel>(this, gbxDbPreview, 8, Row.Top, 136, 16);
        (*Row.Caption)->SetCaption(Row.Text);
        *Row.Value = MakeControl<TLabel>(this, gbxDbPreview, 148, Row.Top, 140, Row.Height);
    }
    // The name's row is 30 high where the others have 16, which gives a long name room to wrap. It
    // ends at 22 + 30 = 52, above the next row at 56.
    lblDbName->SetWordWrap(true);
    Label8 = MakeControl<TLabel>(this, gbxDbPreview, 8, 180, 136, 16);
    Label8->SetCaption("Notes:");
    memNotes = MakeControl<TMemo>(this, gbxDbPreview, 8, 198, 280, 128);
    memNotes->SetReadOnly(true);
    memNotes->SetVerticalScrollBar(true);

    btnOK = MakeControl<TButton>(this, this, 296, 356, 75, 25);
    btnOK->SetCaption("OK");
    btnOK->SetDefault(true);
    // OK gets a handler and no modal result of its own: VerifyAndLoad decides whether the dialog
    // closes, so a database that fails its check leaves the dialog open.
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnCancel = MakeControl<TButton>(this, this, 376, 356, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeControl<TButton>(this, this, 456, 356, 75, 25);
    btnHelp->SetCaption("&Help");
    btnHelp->OnClick = [this](TObject *S) { btnHelpClick(S); };

    // The list is filled when the dialog shows and not here, so a failure while reading the
    // databases is reported by FormShow instead of leaving the constructor.
    OnShow = [this](TObject *S) { FormShow(S); };
    SetActiveControl(lbDatabases);
}

void TfrmDatabaseSelect::ShowError(const KqException &Failure, const char *Method)
{
    // AddCallpath changes the exception, and the handlers hand it over as const, so a copy takes
    // the handler's name.
    KqException E(Failure);
    E.AddCallpath(Method, kClassName);
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

void TfrmDatabaseSelect::FillDatabaseList()
{
    try {
        lbDatabases->Clear();
        // This order of kinds, and of numbers within a kind, has to match how
        // TranslateCombinedDbIndex counts and how FormShow works out the current line. Another
        // order would make a line preview or load a different database than it names.
        for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
            // What another copy of the program saved since is shown too.
            if (FManager->GetDesFile(Kind) != nullptr)
                FManager->ReloadIfChanged(Kind);
            // Asked after the reload, since the reload can change how many there are. Numbers
            // within a kind run from 1 to Count.
            const int16_t Count = FManager->GetNumDatabases(Kind);
            for (int16_t Number = 1; Number <= Count; ++Number)
                lbDatabases->Add(FManager->GetDbName(Kind, Number).GetCString());
        }
    } catch (KqException &E) {
        E.AddCallpath("FillDatabaseList()", kClassName);
        throw;
    }
}

bool TfrmDatabaseSelect::DatabaseAt(int32_t Index, int16_t &Kind, int16_t &Number)
{
    // Kind and Number are left as the caller set them when nothing is selected, so callers must
    // test the result before using them.
    if (Index < 0)
        return false;
    FManager->TranslateCombinedDbIndex(static_cast<int16_t>(Index + 1), Number, Kind);
    return Number >= 1;
}

void TfrmDatabaseSelect::UpdatePreview()
{
    try {
        // Emptied before anything can fail, so the notes of the database selected earlier don't
        // stay beside an error or an empty selection.
        memNotes->SetText("");
        int16_t Kind = kDbNoKind, Number = -1;
        if (!DatabaseAt(lbDatabases->ItemIndex(), Kind, Number)) {
            for (TLabel *L : {lblDbName, lblDbType, lblContainsIncidence, lblFollowbackYear,
                              lblDataYear, lblSubmission, lblRatesOrCounts})
                L->SetCaption("");
            return;
        }
        try {
            TLMDatabase *Db = FManager->GetDatabase(Kind, Number);
            lblDbName->SetCaption(Db->GetDbName().GetCString());
            lblDbType->SetCaption(KindText(Kind));
            lblContainsIncidence->SetCaption(Db->GetDbIncludesIncidence() ? "Yes" : "No");
            lblRatesOrCounts->SetCaption(Db->GetUsesRates() ? "Rates" : "Counts and Populations");
            const int16_t Year = Db->GetFollowbackYear();
            // A year of 1900 or later is shown as it is; 1899 and below, 0 included, count as no
            // year and show "--".
            lblFollowbackYear->SetCaption(Year > 1899 ? std::to_string(Year) : AnsiString("--"));
            lblDataYear->SetCaption(OrDashes(Db->GetDataYears()));
            lblSubmission->SetCaption(OrDashes(Db->GetSubmission()));
            // The memo shows the notes from their first line.
            memNotes->SetText(MemoText(Db->GetNotes(false, -1)));
        } catch (KqException &E) {
            // DatabaseAt returned true on the way here, so the index is at least 0 and the line's
            // text can be asked for.
            const std::string Prefix = "Error loading database information for " +
                                       lbDatabases->Item(lbDatabases->ItemIndex()) + ":\r\n";
            E.AddToMessage(Prefix.c_str(), true);
            throw;
        }
    } catch (KqException &E) {
        E.AddCallpath("UpdatePreview()", kClassName);
        throw;
    }
}

void TfrmDatabaseSelect::FormShow(TObject *)
{
    try {
        FillDatabaseList();
        const int16_t Kind = FManager->GetCurrentDbType();
        const int16_t Number = FManager->GetCurrentDbNumber();
        // Without a current database no line gets selected here, and UpdatePreview below follows
        // whatever selection the list then has.
        if (Kind >= kDbProtected && Number >= 1) {
            // The current database's line is its number less 1, plus the sizes of the kinds before
            // it. With 3 databases of the first kind, number 2 of the second is at 2 - 1 + 3 = 4,
            // the fifth line.
            int32_t Index = Number - 1;
            for (int16_t K = kDbProtected; K < Kind; ++K)
                Index += FManager->GetNumDatabases(K);
            // The list may be shorter than the index worked out; then the selection is left alone.
            if (Index < lbDatabases->Count())
                lbDatabases->SetItemIndex(Index);
        }
        UpdatePreview();
    } catch (KqException &E) {
        E.AddToMessage("Error loading some or all of the available databases:\r\n", true);
        ShowError(E, "FormShow()");
    }
}

void TfrmDatabaseSelect::lbDatabasesClick(TObject *)
{
    try {
        UpdatePreview();
    } catch (const KqException &E) {
        ShowError(E, "lbDatabasesClick()");
    }
}

void TfrmDatabaseSelect::lbDatabasesDblClick(TObject *Sender)
{
    try {
        // A preview that fails ends the double-click here, so the user sees one error and no load
        // is tried on the same database.
        UpdatePreview();
    } catch (const KqException &E) {
        ShowError(E, "lbDatabasesDblClick()");
        return;
    }
    btnOKClick(Sender);
}

void TfrmDatabaseSelect::btnOKClick(TObject *)
{
    // The database is the one selected when OK was pressed (or the line
    // double-clicked): a key typed right after it, on its way to the main
    // window, must not move the list's selection first.
    const int32_t Chosen = lbDatabases->ItemIndex();
    // The message window lives while the handler runs, on every path.
    std::unique_ptr<TForm> Message(FHost ? FHost->MakeLoadingMessage(this) : nullptr);
    if (Message) {
        // Centres the message on this dialog. With the dialog at 100 and 540 wide and a message
        // 200 wide, its left edge is 100 + 270 - 100 = 270.
        Message->SetLeft(Left() + Width() / 2 - Message->Width() / 2);
        Message->SetTop(Top() + Height() / 2 - Message->Height() / 2);
        Message->Show();
        // Both windows paint before the check, which may take a while. The
        // keys typed meanwhile wait: they are meant for the window that has
        // the keys once this one has closed.
        Application->ProcessMessagesWithoutInput();
    }
    try {
        VerifyAndLoad(Chosen);
    } catch (const KqException &E) {
        // When a failure comes here the modal result has not been set to mrOk, so the dialog stays
        // open for another choice.
        ShowError(E, "btnOKClick()");
    }
}

void TfrmDatabaseSelect::VerifyAndLoad(int32_t Index)
{
    int16_t Kind = kDbNoKind, Number = -1;
    // With no line selected, OK does nothing and the dialog stays open.
    if (!DatabaseAt(Index, Kind, Number))
        return;
    TLMDatabase *Db = FManager->GetDatabase(Kind, Number);
    try {
        // The check reports a bad database by throwing. What the handler below does can throw too,
        // for instance the deletion; that leaves this method and is shown by btnOKClick.
        FManager->VerifyDatabase(Db);
    } catch (const KqException &E) {
        AnsiString Text =
            AnsiString(E.GetMessage()) + "\r\nThe selected database cannot be loaded.";
        // A protected database is never offered for deletion: its message has just an OK button,
        // and the test of Kind is repeated before the delete dialog opens.
        if (Kind != kDbProtected)
            Text += "\r\nWould you like to delete it?";
        const int32_t Answer = Application->MessageBox(Text, "Load Database Error",
                                                       Kind != kDbProtected ? MB_YESNO : MB_OK);
        if (Kind != kDbProtected && Answer == IDYES && FDeleteDb) {
            // Init tells the dialog which database is meant, so it comes before ShowModal;
            // DeleteDataFiles is read after the user has confirmed.
            FDeleteDb->Init(Kind, Number);
            if (FDeleteDb->ShowModal() == mrOk) {
                FManager->DeleteDb(FDeleteDb->DeleteDataFiles, Kind, Number);
                FillDatabaseList();
                const int32_t Count = lbDatabases->Count();
                lbDatabases->SetItemIndex(Index < Count ? Index : Count - 1);
                UpdatePreview();
            }
        }
        // No modal result is set on this path, deleted or not, so the user can choose another
        // database.
        return;
    }

    const bool Sensitivity = Kind == kDbSensitivityAnalysis;
    // Set before the dialog may open, because it decides whether clearing is offered; for a
    // sensitivity-analysis database it is not.
    if (FClearSel)
        FClearSel->SetCanClear(!Sensitivity);
    // The question comes up only when values are selected. Anything but OK closes this dialog as
    // cancelled, with nothing loaded.
    if (FHost && FHost->AnyValuesSelected() && FClearSel && FClearSel->ShowModal() != mrOk) {
        SetModalResult(mrCancel);
        return;
    }
    // Read even when the question was not shown, so the state the check box has at that moment
    // counts.
    const bool Clear = FClearSel && FClearSel->chkClearSelections->Checked();
    if (FHost)
        FHost->LoadDatabase(Kind, Number, !(Clear || Sensitivity));
    // Reached after LoadDatabase has returned; a load that throws skips it.
    SetModalResult(mrOk);
}

void TfrmDatabaseSelect::btnHelpClick(TObject *) { ShowHelpTopic(this, "Selecting_a_Database"); }

void TfrmDatabaseSelect::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        // A zeroed key counts as handled. F1 is not passed to the base class, which gets the other
        // keys.
        Key = 0;
        ShowHelpTopic(this, "Selecting_a_Database");
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}
