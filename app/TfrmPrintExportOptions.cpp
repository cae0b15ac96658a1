/*
 * Turns ticked boxes into the list of reports to print or export. Init prepares a showing: it
 * stores the mode and format, ticks the boxes for the report in the main window and passes the
 * defaults to both sub-dialogs. While the dialog is up, click handlers keep the Options buttons in
 * step with their rows, and a sub-dialog left with nothing chosen unticks its row. OK calls
 * GetSelectedReports to see that the choice is not empty, and the list can be built again from the
 * same method. The report choices live only in the controls here and in the sub-dialogs, so the
 * next Init overwrites them.
 */
#include "app/TfrmPrintExportOptions.h"

#include "platform/vcl/FormBuilding.h"
#include "app/TfrmException.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "app/WindowUtils.h"
#include "engine/TResult.h"
#include "kq/core/KqException.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TBevel.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/VirtualKeys.h"
#include "reports/ReportSlot.h"

MadeOnUse<TfrmPrintExportOptions> frmPrintExportOptions;

namespace {

constexpr const char *kClassName = "TfrmPrintExportOptions";
constexpr const char *kHelpTopic = "Printing_Reports";
// The page drawing leaves a 250-unit margin on each side.
constexpr int kMargins = 500;

} // namespace

TfrmPrintExportOptions::TfrmPrintExportOptions(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmPrintExportOptions");
    SetCaption("Print Report Options");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 452, 346);

    // The grid of report boxes: a row per table, a column per risk.
    auto Caption = [this](int32_t Left, int32_t Top, int32_t Width, const char *Text) {
        auto *L = MakeControl<TLabel>(this, this, Left, Top, Width, 16);
        L->SetCaption(Text);
        return L;
    };
    Label1 = Caption(168, 8, 70, "Developing");
    Label2 = Caption(248, 8, 50, "Dying");
    Label3 = Caption(306, 8, 70, "Prevalence");
    Bevel1 = MakeControl<TBevel>(this, this, 8, 28, 428, 2);
    Label4 = Caption(12, 38, 150, "Life Table");
    Label5 = Caption(12, 64, 150, "Age Conditional Table");
    Label6 = Caption(12, 90, 150, "Intermediate Results");
    Label7 = Caption(12, 116, 150, "Cross-Cohort Summary");
    Bevel2 = MakeControl<TBevel>(this, this, 8, 140, 428, 2);
    // These boxes have no captions; a box is understood only from its row label and column
    // heading, so their positions must stay aligned. The columns start at 190, 260 and 330, and
    // only the intermediate results have a box in the third.
    auto Box = [this](int32_t Left, int32_t Top) {
        return MakeControl<TCheckBox>(this, this, Left, Top, 17, 17);
    };
    chkLifeTableInc = Box(190, 38);
    chkLifeTableMort = Box(260, 38);
    chkAgeCondInc = Box(190, 64);
    chkAgeCondMort = Box(260, 64);
    chkIntResultsInc = Box(190, 90);
    chkIntResultsMort = Box(260, 90);
    chkIntResultsPrev = Box(330, 90);
    chkCrossCohortInc = Box(190, 116);
    chkCrossCohortMort = Box(260, 116);
    btnAgeCondOptions = MakeControl<TButton>(this, this, 360, 60, 75, 23);
    btnAgeCondOptions->SetCaption("O&ptions");
    // Matches the boxes, which start unticked; the click handlers enable the button once a box in
    // its row is ticked.
    btnAgeCondOptions->SetEnabled(false);
    btnCrossCohortOptions = MakeControl<TButton>(this, this, 360, 112, 75, 23);
    btnCrossCohortOptions->SetCaption("Op&tions");
    btnCrossCohortOptions->SetEnabled(false);
    chkAgeCondInc->OnClick = [this](TObject *S) { chkAgeCondClick(S); };
    chkAgeCondMort->OnClick = [this](TObject *S) { chkAgeCondClick(S); };
    chkCrossCohortInc->OnClick = [this](TObject *S) { chkCrossCohortClick(S); };
    chkCrossCohortMort->OnClick = [this](TObject *S) { chkCrossCohortClick(S); };
    btnAgeCondOptions->OnClick = [this](TObject *S) { btnAgeCondOptionsClick(S); };
    btnCrossCohortOptions->OnClick = [this](TObject *S) { btnCrossCohortOptionsClick(S); };

    chkRawData = MakeControl<TCheckBox>(this, this, 12, 152, 150, 17);
    chkRawData->SetCaption("Raw Data");
    rgpCohortSelection = MakeControl<TRadioGroup>(this, this, 8, 178, 176, 64);
    rgpCohortSelection->SetCaption("Cohort Selection");
    // AllCohorts and CitationOnEachReport test for item index 1, so the order in which the items
    // are added to these two groups matters.
    rgpCohortSelection->AddItem("Selected Cohort");
    rgpCohortSelection->AddItem("All Computed Cohorts");
    rgpCohortSelection->SetItemIndex(0);
    rgpCitation = MakeControl<TRadioGroup>(this, this, 192, 178, 244, 64);
    rgpCitation->SetCaption("Include Database and Citation Info");
    rgpCitation->AddItem("On a Separate Cover Page");
    rgpCitation->AddItem("On Each Report");
    rgpCitation->SetItemIndex(0);
    chkDatabaseNotes = MakeControl<TCheckBox>(this, this, 12, 252, 200, 17);
    chkDatabaseNotes->SetCaption("Include Database Notes");
    chkDatabaseNotes->SetChecked(true);

    btnOK = MakeControl<TButton>(this, this, 186, 284, 80, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    // OK gets a click handler and no modal result, unlike Cancel, so that the dialog can stay open
    // when nothing is selected.
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnCancel = MakeControl<TButton>(this, this, 272, 284, 80, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeControl<TButton>(this, this, 358, 284, 80, 25);
    btnHelp->SetCaption("&Help");
    btnHelp->OnClick = [this](TObject *) { ShowHelpTopic(this, kHelpTopic); };
}

void TfrmPrintExportOptions::Init(ReportOutputMode Mode, bool HasIncidence, ReportSlot Slot,
                                  int16_t Format, int16_t Start, int16_t End)
{
    SetCaption(Mode == ReportOutputMode::Export ? "Export Report Options" : "Print Report Options");
    FMode = Mode;
    // Must be stored before the boxes are set below, because chkAgeCondClick reads FFormat when a
    // change of an age-conditional box runs it.
    FFormat = Format;
    // The place of the citation is a choice for printing only. For export the group is disabled
    // and fixed on the second item, so CitationOnEachReport returns true.
    rgpCitation->SetEnabled(Mode == ReportOutputMode::Print);
    if (!rgpCitation->Enabled())
        rgpCitation->SetItemIndex(1);
    // Without incidence these boxes are disabled, and the HasIncidence tests below also untick
    // them, so a tick from an earlier showing cannot survive in a box the user can no longer
    // reach.
    for (TCheckBox *Box :
         {chkIntResultsInc, chkIntResultsPrev, chkLifeTableInc, chkAgeCondInc, chkCrossCohortInc})
        Box->SetEnabled(HasIncidence);
    // Exactly the report the main window shows is chosen; each box's click
    // handler runs with the change, so the Options buttons follow.
    chkLifeTableInc->SetChecked(HasIncidence && Slot == kLifeTableDeveloping);
    chkIntResultsInc->SetChecked(HasIncidence && Slot == kIntermediateIncidence);
    chkIntResultsPrev->SetChecked(HasIncidence && Slot == kIntermediatePrevalence);
    chkLifeTableMort->SetChecked(Slot == kLifeTableDying);
    chkRawData->SetChecked(Slot == kRawData);
    chkIntResultsMort->SetChecked(Slot == kIntermediateMortality);
    chkAgeCondMort->SetChecked(Slot == kAgeConditionalDying);
    chkAgeCondInc->SetChecked(HasIncidence && Slot == kAgeConditionalDeveloping);
    // Has to follow the two age-conditional boxes, whose click handler may already have ticked a
    // format. This call has the last word: for a slot that is not age-conditional it clears all
    // the formats.
    frmPrintExportOptionsAgeCond->SetDefaults(Slot, Format);
    // One slot stands for the cross-cohort report of both risks, so both boxes are ticked for it,
    // or only the Dying one when there is no incidence.
    chkCrossCohortInc->SetChecked(HasIncidence && Slot == kCrossCohort);
    chkCrossCohortMort->SetChecked(Slot == kCrossCohort);
    frmPrintExportOptionsCrossCohort->SetDefaults(Format, Start, End);
}

// Ticking or unticking one box while at least one of the pair stays ticked puts the formats back
// to the main window's format alone, dropping what was picked in the sub-dialog. The slot passed
// only has to be an age-conditional one; SetDefaults treats both alike.
void TfrmPrintExportOptions::chkAgeCondClick(TObject *)
{
    btnAgeCondOptions->SetEnabled(chkAgeCondInc->Checked() || chkAgeCondMort->Checked());
    if (btnAgeCondOptions->Enabled())
        frmPrintExportOptionsAgeCond->SetDefaults(kAgeConditionalDying, FFormat);
}

// Only the button follows the boxes here; unlike the age-conditional row, the rows chosen in the
// sub-dialog are kept.
void TfrmPrintExportOptions::chkCrossCohortClick(TObject *)
{
    btnCrossCohortOptions->SetEnabled(chkCrossCohortInc->Checked() ||
                                      chkCrossCohortMort->Checked());
}

void TfrmPrintExportOptions::btnAgeCondOptionsClick(TObject *)
{
    frmPrintExportOptionsAgeCond->ShowModal();
    // The count is taken once, before a box changes. Say both boxes are ticked and no format is
    // left: unticking Developing runs chkAgeCondClick while Dying is still ticked, which ticks the
    // default format again. A fresh count would then find a format and leave Dying ticked.
    const bool Any = frmPrintExportOptionsAgeCond->CheckedCount() > 0;
    if (chkAgeCondInc->Checked())
        chkAgeCondInc->SetChecked(chkAgeCondInc->Enabled() && Any);
    if (chkAgeCondMort->Checked())
        chkAgeCondMort->SetChecked(Any);
}

void TfrmPrintExportOptions::btnCrossCohortOptionsClick(TObject *)
{
    frmPrintExportOptionsCrossCohort->ShowModal();
    // With no rows left the ticked boxes would add nothing to the list, so they are unticked,
    // which also disables the Options button.
    const bool Any = frmPrintExportOptionsCrossCohort->GetReportCount() > 0;
    if (chkCrossCohortInc->Checked())
        chkCrossCohortInc->SetChecked(chkCrossCohortInc->Enabled() && Any);
    if (chkCrossCohortMort->Checked())
        chkCrossCohortMort->SetChecked(Any);
}

// Adds to the end of List without clearing it, so the caller passes an empty one to get just this
// choice. The order of the blocks below is the order of the reports.
void TfrmPrintExportOptions::GetSelectedReports(KqVector<ReportStruct> &List)
{
    // The entries that are not age-conditional or cross-cohort rows carry
    // the main window's format and no ages or risk of their own.
    auto Add = [&](ReportSlot Slot, int16_t Format) {
        ReportStruct Entry;
        Entry.slot = Slot;
        Entry.format = Format;
        Entry.start = -1;
        Entry.end = -1;
        // A filler for these entries, set even for the Dying tables; there the slot tells the two
        // risks apart.
        Entry.risk = kProbDeveloping;
        Entry.crossCohort = false;
        List.push_back(Entry);
    };
    if (chkLifeTableInc->Checked())
        Add(kLifeTableDeveloping, FFormat);
    if (chkLifeTableMort->Checked())
        Add(kLifeTableDying, FFormat);
    if (chkAgeCondInc->Checked() || chkAgeCondMort->Checked()) {
        // The box index is also the format number. The format is the outer loop, so with formats 0
        // and 3 and both risks ticked the order is Developing 0, Dying 0, Developing 3, Dying 3.
        for (int16_t F = 0; F < TfrmPrintExportOptionsAgeCond::FormatCount; ++F) {
            if (!frmPrintExportOptionsAgeCond->FormatBox(F)->Checked())
                continue;
            if (chkAgeCondInc->Checked())
                Add(kAgeConditionalDeveloping, F);
            if (chkAgeCondMort->Checked())
                Add(kAgeConditionalDying, F);
        }
    }
    if (chkRawData->Checked())
        Add(kRawData, FFormat);
    if (chkIntResultsInc->Checked())
        Add(kIntermediateIncidence, FFormat);
    if (chkIntResultsMort->Checked())
        Add(kIntermediateMortality, FFormat);
    if (chkIntResultsPrev->Checked())
        Add(kIntermediatePrevalence, FFormat);
    const int16_t Rows = frmPrintExportOptionsCrossCohort->GetReportCount();
    // Here the risk is the outer loop, the reverse of the age-conditional block: two rows with
    // both risks give Developing rows 0 and 1, then Dying rows 0 and 1.
    for (const ProbabilityKind Risk : {kProbDeveloping, kProbDying}) {
        if (!(Risk == kProbDeveloping ? chkCrossCohortInc : chkCrossCohortMort)->Checked())
            continue;
        for (int16_t I = 0; I < Rows; ++I) {
            // A copy of the row, so setting the risk does not change what the sub-dialog holds.
            ReportStruct Entry = frmPrintExportOptionsCrossCohort->GetReport(I);
            Entry.risk = Risk;
            List.push_back(Entry);
        }
    }
}

bool TfrmPrintExportOptions::AllCohorts() const { return rgpCohortSelection->ItemIndex() == 1; }

bool TfrmPrintExportOptions::CitationOnEachReport() const { return rgpCitation->ItemIndex() == 1; }

bool TfrmPrintExportOptions::DatabaseNotes() const { return chkDatabaseNotes->Checked(); }

void TfrmPrintExportOptions::btnOKClick(TObject *)
{
    try {
        // Built only to learn whether it is empty. Testing the entries and not the boxes also
        // catches a ticked cross-cohort box that has no rows.
        KqVector<ReportStruct> Chosen;
        GetSelectedReports(Chosen);
        if (!Chosen.empty()) {
            // Setting the modal result ends the dialog; on the path below it stays unset, so the
            // user returns to the dialog after the message.
            SetModalResult(mrOk);
            return;
        }
        const AnsiString What = FMode == ReportOutputMode::Print ? "print" : "export";
        Application->MessageBox("No reports have been selected to " + What + "." +
                                    " Please select one or more reports to " + What + ".",
                                "Alert", MB_OK);
    } catch (KqException &E) {
        E.AddCallpath("btnOKClick(TObject *)", kClassName);
        if (frmException)
            frmException->ShowException(E);
    }
}

int TfrmPrintExportOptions::GetPrintableLines()
{
    // Whole lines only, as the integer division drops a partial one: a page 6600 units high with
    // text 100 high gives (6600 - 500) / 100 = 61. The font must be set on the printer canvas
    // before the call.
    return (Printer()->PageHeight() - kMargins) / Printer()->Canvas()->TextHeight("A");
}

int TfrmPrintExportOptions::GetPrintableColumns()
{
    // The width of one letter stands for all characters, so the result is exact only for a
    // fixed-width font.
    return (Printer()->PageWidth() - kMargins) / Printer()->Canvas()->TextWidth("A");
}

void TfrmPrintExportOptions::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        ShowHelpTopic(this, kHelpTopic);
        // A zeroed key counts as handled, and the return keeps the base class from acting on F1 as
        // well.
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}
