// The cross-cohort summary's options (age range, developing or dying) and
// the display settings the user changes (output format, limits), with the
// error window the area's handlers report to.
#include "app/ReportArea.h"

#include "app/TfrmException.h"
#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"
#include "engine/OutputAgeStruct.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TRadioButton.h"
#include "reports/CrossCohortReport.h"
#include "reports/ReportMgr.h"

#include <cstdio>

namespace {
// Call paths in this file carry the main window's name, although the methods belong to ReportArea.
constexpr const char *kClassName = "TfrmMain";
}

// The formats are added in the order of their codes from 0, so a line's index in the list is the
// format's code. OutputFormat, SetOutputFormat and cmbOutputFormatChange all rely on this, so the
// list must be neither sorted nor filtered.
void ReportArea::FillOutputFormats()
{
    for (int16_t F = 0; F < kChoosableFormatCount; ++F)
        cmbOutputFormat->Items()->Add(GetOutputFormatName(F).GetCString());
    cmbOutputFormat->SetItemIndex(kFormatOneInN);
}

int32_t ReportArea::OutputFormatCount() const { return cmbOutputFormat->Items()->Count(); }

int32_t ReportArea::OutputFormat() const { return cmbOutputFormat->ItemIndex(); }

void ReportArea::SetOutputFormat(int32_t Format)
{
    if (Format >= 0 && Format < OutputFormatCount())
        cmbOutputFormat->SetItemIndex(Format);
}

// Goes through the handler itself, so the report manager gets the format and the report is redrawn
// just as after a choice in the list.
void ReportArea::ApplyOutputFormat() { cmbOutputFormatChange(cmbOutputFormat); }

// ---- Cross-cohort options ----

void ReportArea::InitCrossCohortReportOptions()
{
    KqWithCallpath("InitCrossCohortReportOptions()", kClassName, [&] {
        // Checking a radio button below can run rdoDevelopingDyingClick, which would draw the
        // report with half-set options; while the flag is true it only passes the risk type on.
        // The destructor of Done clears the flag also when an exception leaves the lambda.
        FSettingOptions = true;
        struct Done
        {
            bool &Flag;
            ~Done() { Flag = false; }
        } SettingOptions{FSettingOptions};
        ReportMgr *Reports = Host->ReportManager();
        CrossCohortReport *Cross = Reports ? Reports->GetCrossCohortReport() : nullptr;
        const std::vector<double> Ages = Host->OutputAges();
        int16_t Start = 0;
        int16_t End = 0;
        // A range the report already holds is kept as long as both lists are filled.
        // ResetCrossCohortOptions empties the lists and sets the range to -1, and either one leads
        // to the rebuild in the other branch.
        if (Cross && Cross->GetStartAgeIndex() >= 0 && Cross->GetEndAgeIndex() >= 0 &&
            cmbAgeStart->Items()->Count() > 0 && cmbAgeEnd->Items()->Count() > 0) {
            Start = Cross->GetStartAgeIndex();
            End = Cross->GetEndAgeIndex();
        } else {
            const int Decimals = GetMaxDecimalPlaces(Ages);
            cmbAgeStart->Items()->Clear();
            cmbAgeEnd->Items()->Clear();
            const bool Open = Host->LastIntervalOpen();
            for (size_t I = 0; I < Ages.size(); ++I) {
                char Text[64];
                // An open last interval has no end age of its own, so it is named after the age
                // before it. Output ages 50, 60, 85 and kOpenAge, shown without decimals, give the
                // start list 50, 60, 85 and the end list 60, 85, 85+.
                if (Open && Ages[I] == kOpenAge && I > 0) {
                    std::snprintf(Text, sizeof Text, "%.*f+", Decimals, Ages[I - 1]);
                } else {
                    std::snprintf(Text, sizeof Text, "%.*f", Decimals, Ages[I]);
                }
                // The first age can't end a range and the last can't start one, so each list
                // leaves one out.
                if (I > 0)
                    cmbAgeEnd->Items()->Add(Text);
                if (I + 1 < Ages.size())
                    cmbAgeStart->Items()->Add(Text);
            }
            // The count equals the index of the last output age: four ages give three end items
            // and End 3, shown as item 2. By default the range thus spans all ages.
            End = static_cast<int16_t>(cmbAgeEnd->Items()->Count());
        }
        cmbAgeStart->SetItemIndex(Start);
        cmbAgeEnd->SetItemIndex(End - 1);
        // Neither button is checked after a reset; an earlier choice of the user is left alone.
        if (!rdoDeveloping->Checked() && !rdoDying->Checked())
            rdoDeveloping->SetChecked(true);
        // Without incidence only dying can be shown, so this overrides both the default above and
        // an earlier choice.
        rdoDeveloping->SetEnabled(DbHasIncidence());
        if (!rdoDeveloping->Enabled())
            rdoDying->SetChecked(true);
        // Written to the report directly, since a button that was already checked runs no click
        // that would pass its value on.
        if (Cross) {
            Cross->SetRiskType(rdoDeveloping->Checked() ? kProbDeveloping : kProbDying);
            Cross->SetAgeRange(Start, End);
        }
    });
}

void ReportArea::ResetCrossCohortOptions()
{
    cmbAgeStart->Items()->Clear();
    cmbAgeEnd->Items()->Clear();
    if (ReportMgr *Reports = Host->ReportManager())
        Reports->SetCrossCohortAges(-1, -1);
    rdoDeveloping->SetChecked(false);
    rdoDying->SetChecked(false);
}

int16_t ReportArea::CrossCohortStartIndex() const
{
    return static_cast<int16_t>(cmbAgeStart->ItemIndex());
}

int16_t ReportArea::CrossCohortEndIndex() const
{
    return static_cast<int16_t>(cmbAgeEnd->ItemIndex());
}

int16_t ReportArea::CrossCohortRiskType() const
{
    return rdoDeveloping->Checked() ? kProbDeveloping : kProbDying;
}

void ReportArea::cmbAgeChange(TObject *)
{
    try {
        KqWithCallpath("cmbAgeChange()", kClassName, [&] {
            ReportMgr *Reports = Host->ReportManager();
            const int32_t S = cmbAgeStart->ItemIndex();
            const int32_t E = cmbAgeEnd->ItemIndex();
            // Equal indices are valid because the end list starts one age later: S = 2 and E = 2
            // mean output ages 2 to 3. S = 3 and E = 2 both mean age 3 and are refused.
            if (S <= E) {
                if (Reports)
                    Reports->SetCrossCohortAges(static_cast<int16_t>(S),
                                                static_cast<int16_t>(E + 1));
                UpdateReport();
                return;
            }
            Application->MessageBox("End age must be greater than start age.", "Invalid Selection",
                                    MB_OK);
            // The report still holds the last accepted range, so the lists go back to it and
            // nothing needs redrawing.
            if (CrossCohortReport *Cross = Reports ? Reports->GetCrossCohortReport() : nullptr) {
                cmbAgeStart->SetItemIndex(Cross->GetStartAgeIndex());
                cmbAgeEnd->SetItemIndex(Cross->GetEndAgeIndex() - 1);
            }
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

void ReportArea::rdoDevelopingDyingClick(TObject *Sender)
{
    try {
        KqWithCallpath("rdoDevelopingDyingClick()", kClassName, [&] {
            // The buttons stand in one group: checking one has unchecked the
            // other. Unchecking runs no click, so only the checked one is here.
            if (Sender != rdoDeveloping && Sender != rdoDying)
                return;
            if (ReportMgr *Reports = Host->ReportManager()) {
                Reports->SetRiskType(rdoDeveloping->Checked() ? kProbDeveloping : kProbDying);
                if (!FSettingOptions)
                    UpdateReport();
            }
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

void ReportArea::cmbOutputFormatChange(TObject *)
{
    try {
        KqWithCallpath("cmbOutputFormatChange()", kClassName, [&] {
            ReportMgr *Reports = Host->ReportManager();
            if (!Reports)
                return;
            Reports->SetOutputFormat(static_cast<int16_t>(cmbOutputFormat->ItemIndex()));
            UpdateReport();
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// ---- Errors ----

void ReportArea::ShowError(const KqException &Failure, const char *Method)
{
    // Works on a copy, because Failure is const and the call path may be extended.
    KqException E(Failure);
    if (Method)
        E.AddCallpath(Method, kClassName);
    // The exception window may not exist, in which case a plain message box shows the text.
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}
