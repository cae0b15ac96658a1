/*
 * Lets the user edit a list of report rows, each a lowered panel with a start age, an end age and
 * a format. FRows holds the rows: AddRow builds one and appends it, and RemoveReport takes one out
 * and closes the gap. A right-click passes through sbxAgesContextPopup, which stores the row under
 * the mouse in FClickedRow for the menu command that follows. FormShow takes a snapshot of the
 * rows; OK drops the unusable ones, and any other close rebuilds the rows from the snapshot.
 * Callers read the result by row index through GetReport.
 */
#include "app/TfrmPrintExportOptionsCrossCohort.h"

#include "platform/vcl/FormBuilding.h"
#include "app/TfrmException.h"
#include "app/OptionsSettings.h"
#include "database/OutputFormat.h"
#include "kq/core/KqException.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TScrollBox.h"
#include "reports/ReportSlot.h"

#include <cstdio>

MadeOnUse<TfrmPrintExportOptionsCrossCohort> frmPrintExportOptionsCrossCohort;

namespace {

constexpr const char *kClassName = "TfrmPrintExportOptionsCrossCohort";
// The distance between the tops of two rows. AddRow places rows with it and RemoveReport moves
// them up by it, so both must use the same value.
constexpr int32_t kRowStep = 28;

// The texts of the output ages; the open end reads as the age before it
// with "+".
std::vector<AnsiString> AgeTexts()
{
    std::vector<AnsiString> Texts;
    // Without settings there are no ages, and the age lists of a new row stay empty.
    if (appSettings == nullptr)
        return Texts;
    const std::vector<double> &Ages = appSettings->OutputAges;
    const int Decimals = GetMaxDecimalPlaces(Ages);
    for (size_t J = 0; J < Ages.size(); ++J) {
        char Text[64];
        // Ages 0, 50, 85 and an open end read "0", "50", "85" and "85+" when no decimals are
        // needed. An open end in first place has no age before it and is printed as its own
        // number.
        const bool Open = Ages[J] == OptionsSettings::OpenEnd && J > 0;
        std::snprintf(Text, sizeof Text, "%.*f%s", Decimals, Open ? Ages[J - 1] : Ages[J],
                      Open ? "+" : "");
        Texts.push_back(Text);
    }
    return Texts;
}

void ShowFailure(KqException &E, const char *Method)
{
    E.AddCallpath(Method, kClassName);
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

} // namespace

TfrmPrintExportOptionsCrossCohort::TfrmPrintExportOptionsCrossCohort(TComponent *AOwner)
    : TForm(AOwner)
{
    SetName("frmPrintExportOptionsCrossCohort");
    SetCaption("Cross-Cohort Summary Options");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 318, 300);
    Label1 = MakeControl<TLabel>(this, this, 8, 8, 300, 16);
    Label1->SetCaption("Right-click with the mouse below to add and remove reports");
    lblStartAge = MakeControl<TLabel>(this, this, 16, 30, 60, 16);
    lblStartAge->SetCaption("Start Age");
    lblEndAge = MakeControl<TLabel>(this, this, 80, 30, 60, 16);
    lblEndAge->SetCaption("End Age");
    lblFormat = MakeControl<TLabel>(this, this, 144, 30, 130, 16);
    lblFormat->SetCaption("Output Format");
    sbxAges = MakeControl<TScrollBox>(this, this, 8, 48, 300, 180);
    popReports = new TPopupMenu(this);
    popReports->PopupComponent = sbxAges;
    auto Item = [this](const char *Caption) {
        auto *I = new TMenuItem(this);
        I->SetCaption(Caption);
        popReports->Items()->Add(I);
        return I;
    };
    mitAddReport = Item("&Add Report");
    mitRemoveReport = Item("&Remove This Report");
    mitSeparator = Item("-");
    mitRemoveAllReports = Item("Remove &All Reports");
    // A KqException from adding a row is caught here and shown, so it does not leave the menu's
    // event handler.
    mitAddReport->OnClick = [this](TObject *) {
        try {
            AddReport();
        } catch (KqException &E) {
            ShowFailure(E, "mitAddReportClick(TObject *)");
        }
    };
    // FClickedRow comes from the right-click that opened the menu; at -1 RemoveReport does
    // nothing.
    mitRemoveReport->OnClick = [this](TObject *) { RemoveReport(FClickedRow); };
    mitRemoveAllReports->OnClick = [this](TObject *) { RemoveAllReports(); };
    sbxAges->SetPopupMenu(popReports);
    sbxAges->OnContextPopup = [this](TObject *, TPoint MousePos, bool &) {
        sbxAgesContextPopup(MousePos);
    };
    // Never shown: AddRow copies the style of this list to the three lists of each row.
    cmbStartAgeMold = MakeControl<TComboBox>(this, this, 8, 240, 60, 21);
    cmbStartAgeMold->SetStyle(csDropDownList);
    cmbStartAgeMold->SetVisible(false);
    btnOK = MakeControl<TButton>(this, this, 130, 240, 80, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnCancel = MakeControl<TButton>(this, this, 218, 240, 80, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    OnShow = [this](TObject *S) { FormShow(S); };
    OnClose = [this](TObject *S, TCloseAction &A) { FormClose(S, A); };
}

// A row index out of range throws std::out_of_range from at().
TComboBox *TfrmPrintExportOptionsCrossCohort::RowCombo(int32_t Index, RowList Which) const
{
    const Row &R = FRows.at(static_cast<size_t>(Index));
    switch (Which) {
    case RowList::StartAge:
        return R.Start;
    case RowList::EndAge:
        return R.End;
    case RowList::Format:
        break;
    }
    return R.Format;
}

void TfrmPrintExportOptionsCrossCohort::SetDefaults(int16_t Format, int16_t Start, int16_t End)
{
    FDefaultFormat = Format;
    FDefaultStart = Start;
    FDefaultEnd = End;
    // The defaults are stored before this, as AddReport reads them; with no rows left its check on
    // the last row cannot stop it, so exactly one row results.
    RemoveAllReports();
    AddReport();
}

void TfrmPrintExportOptionsCrossCohort::AddReport()
{
    if (!FRows.empty() &&
        (FRows.back().Start->ItemIndex() < 0 || FRows.back().End->ItemIndex() < 0))
        return;
    AddRow(FDefaultFormat, FDefaultStart, FDefaultEnd);
}

// Appends a row without the check in AddReport, so that FormClose can also restore rows that
// lacked an age.
void TfrmPrintExportOptionsCrossCohort::AddRow(int16_t Format, int16_t Start, int16_t End)
{
    auto *Panel = new TPanel(this);
    Panel->SetParent(sbxAges);
    // The first row sits at 6, the second at 34, the third at 62.
    const int32_t Top = FRows.empty() ? 6 : FRows.back().Panel->Top() + kRowStep;
    Panel->SetBevelOuter(bvLowered);
    Panel->SetCaption("");
    auto Combo = [&](int32_t Left, int32_t Width) {
        // The panel owns its lists, so deleting the panel in RemoveReport frees them too.
        auto *C = MakeControl<TComboBox>(Panel, Panel, Left, 4, Width, 21);
        C->SetStyle(cmbStartAgeMold->Style());
        C->OnChange = [this, C](TObject *) { ComboChange(C); };
        return C;
    };
    Row R;
    R.Panel = Panel;
    R.Start = Combo(8, 60);
    R.End = Combo(R.Start->Left() + R.Start->Width() + 4, 60);
    R.Format = Combo(R.End->Left() + R.End->Width() + 4, 130);
    Panel->SetBounds(6, Top, R.Format->Left() + R.Format->Width() + 8, 29);
    // Formats are added in number order: the item index is the format number, which GetReport
    // relies on.
    for (int16_t F = 0; F < kChoosableFormatCount; ++F)
        R.Format->Items()->Add(GetOutputFormatName(F).GetCString());
    const std::vector<AnsiString> Ages = AgeTexts();
    for (size_t J = 0; J < Ages.size(); ++J) {
        // The first age cannot end an interval and the last cannot start one. With ages 0, 50 and
        // 85 the start list holds 0 and 50, the end list 50 and 85.
        if (J > 0)
            R.End->Items()->Add(Ages[J]);
        if (J + 1 < Ages.size())
            R.Start->Items()->Add(Ages[J]);
    }
    R.Format->SetItemIndex(Format);
    R.Start->SetItemIndex(Start);
    R.End->SetItemIndex(End);
    FRows.push_back(R);
}

// An index outside the rows is ignored.
void TfrmPrintExportOptionsCrossCohort::RemoveReport(int16_t Index)
{
    if (Index < 0 || Index >= RowCount())
        return;
    // The rows below move up one step, so the next row added lands directly under the last one.
    for (size_t I = static_cast<size_t>(Index) + 1; I < FRows.size(); ++I) {
        TPanel *P = FRows[I].Panel;
        P->SetBounds(P->Left(), P->Top() - kRowStep, P->Width(), P->Height());
    }
    TPanel *Gone = FRows[static_cast<size_t>(Index)].Panel;
    // The row leaves FRows before its panel is deleted, so FRows never keeps pointers to destroyed
    // controls.
    FRows.erase(FRows.begin() + Index);
    Gone->SetParent(nullptr);
    delete Gone;
    // A remembered row that now lies past the end is forgotten: with three rows and row 2 clicked,
    // removing one leaves two, and 2 becomes -1.
    if (FClickedRow >= RowCount())
        FClickedRow = -1;
}

void TfrmPrintExportOptionsCrossCohort::RemoveAllReports()
{
    // Going from the last row to the first, no remaining panel has to be moved.
    for (int16_t I = static_cast<int16_t>(RowCount() - 1); I >= 0; --I)
        RemoveReport(I);
}

// Can be lower than RowCount while a row is incomplete, so it is no bound for GetReport's index
// until OK has removed such rows.
int16_t TfrmPrintExportOptionsCrossCohort::GetReportCount() const
{
    int16_t Count = 0;
    for (const Row &R : FRows)
        if (R.Start->ItemIndex() >= 0 && R.End->ItemIndex() >= 0 && R.Format->ItemIndex() >= 0)
            ++Count;
    return Count;
}

// A list without a choice gives -1 in its field, which btnOKClick tests for.
ReportStruct TfrmPrintExportOptionsCrossCohort::GetReport(int16_t Index) const
{
    const Row &R = FRows.at(static_cast<size_t>(Index));
    ReportStruct Entry;
    Entry.slot = kCrossCohort;
    Entry.format = static_cast<int16_t>(R.Format->ItemIndex());
    Entry.start = static_cast<int16_t>(R.Start->ItemIndex());
    Entry.end = static_cast<int16_t>(R.End->ItemIndex());
    Entry.crossCohort = true;
    return Entry;
}

// Start item i is output age i and end item e is output age e + 1: the end
// must lie above the start.
void TfrmPrintExportOptionsCrossCohort::ComboChange(TComboBox *Sender)
{
    for (const Row &R : FRows) {
        if (R.Start != Sender && R.End != Sender && R.Format != Sender)
            continue;
        const int32_t Start = R.Start->ItemIndex();
        const int32_t End = R.End->ItemIndex();
        // Start 1 with end 1 runs from age 1 to age 2 and passes; start 2 with end 1 is age 2 on
        // both sides and is refused. The message only warns: the choice stays, and OK drops the
        // row if it is still wrong.
        if (Start >= 0 && End >= 0 && Start - 1 >= End)
            Application->MessageBox("End age must be greater than start age.", "Invalid Selection",
                                    MB_OK);
        return;
    }
}

void TfrmPrintExportOptionsCrossCohort::sbxAgesContextPopup(TPoint MousePos)
{
    FClickedRow = -1;
    for (int32_t I = 0; I < RowCount(); ++I) {
        const TPanel *P = FRows[static_cast<size_t>(I)].Panel;
        // Panels are 29 high but 28 apart, so neighbours share one line: at Y 35 both row 0 and
        // row 1 match, and the upper one wins.
        if (P->Left() < MousePos.X && MousePos.X <= P->Left() + P->Width() &&
            P->Top() < MousePos.Y && MousePos.Y <= P->Top() + P->Height()) {
            FClickedRow = static_cast<int16_t>(I);
            break;
        }
    }
    mitRemoveReport->SetEnabled(FClickedRow >= 0);
    mitRemoveAllReports->SetEnabled(!FRows.empty());
}

void TfrmPrintExportOptionsCrossCohort::FormShow(TObject *)
{
    // Also discards the snapshot that a close with OK leaves behind.
    FShown.clear();
    for (int16_t I = 0; I < RowCount(); ++I)
        FShown.push_back(GetReport(I));
}

// OK keeps the rows whose ages make an interval.
void TfrmPrintExportOptionsCrossCohort::btnOKClick(TObject *)
{
    // Backwards, so that a removal does not shift the rows still to be checked.
    for (int16_t I = static_cast<int16_t>(RowCount() - 1); I >= 0; --I) {
        const ReportStruct R = GetReport(I);
        if (R.start < 0 || R.end < 0 || R.format < 0 || R.start - 1 >= R.end)
            RemoveReport(I);
    }
    // The window closes with OK even when no row is left.
    SetModalResult(mrOk);
}

// Cancel, Escape and the close box put the rows back as they were shown.
void TfrmPrintExportOptionsCrossCohort::FormClose(TObject *, TCloseAction &)
{
    if (ModalResult() == mrOk)
        return;
    // The current rows must go first, as AddRow appends to whatever is there.
    RemoveAllReports();
    for (const ReportStruct &R : FShown)
        AddRow(R.format, R.start, R.end);
    FShown.clear();
}
