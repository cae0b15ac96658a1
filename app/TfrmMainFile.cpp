// The main window's File menu: new, open and save sessions, the session
// file as the window reads and writes it, printing, the report text export
// and the data export.
#include "app/TfrmMain.h"

#include "app/SessionFile.h"
#include "app/TdlgClearSel.h"
#include "app/TfrmDataExport.h"
#include "app/OptionsSettings.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmProgress.h"
#include "app/ValueTexts.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/TRadioGroup.h"
#include "reports/ReportMgr.h"

#include <algorithm>
#include <exception>
#include <string>

namespace {

constexpr const char *ClassName = "TfrmMain";
// What the reader raises for a damaged file; the user's other refusals
// ("Cannot find the file ...", a foreign or newer file, a database that
// is gone) are plain messages.
constexpr const char *DamagedSession = "Cannot open session file ";

} // namespace

// ---- Session files ---------------------------------------------------------------

void TfrmMain::TakeSessionSelections(std::vector<std::vector<bool>> &Selections)
{
    Selections.clear();
    for (const KqVector<bool> &Variable : FDbManager->GetSelection())
        Selections.emplace_back(Variable.begin(), Variable.end());
}

void TfrmMain::ApplySessionSelections(const std::vector<std::vector<bool>> &Selections)
{
    // The picks go to the manager's bits, which the lists then show as
    // the user's clicks would have left them.
    KqVector<KqVector<bool>> &Bits = FDbManager->GetSelection();
    for (size_t J = 0; J < Selections.size() && J < Bits.size(); ++J)
        for (size_t Q = 0; Q < Selections[J].size() && Q < Bits[J].size(); ++Q)
            Bits[J][Q] = Selections[J][Q];
    if (FCurrentDb && FCurrentDb->GetDbType() != kDbSensitivityAnalysis)
        RestoreSelections();
}

void TfrmMain::WriteSessionFile(const AnsiString &Path)
{
    SessionStruct Session;
    if (FCurrentDb) {
        Session.dbKind = FCurrentDb->GetDbType();
        Session.dbNumber = FCurrentDb->GetDbNumber();
        Session.dbName = FCurrentDb->GetDbName();
        TakeSessionSelections(Session.selections);
    }
    if (appSettings)
        TakeSessionSettings(*appSettings, Session);
    // The file is written from the window's own results, which come back
    // to the window however the writing ends.
    Session.matrices = std::move(FMatrices);
    try {
        ::WriteSessionFile(Path, Session);
    } catch (...) {
        FMatrices = std::move(Session.matrices);
        throw;
    }
    FMatrices = std::move(Session.matrices);
}

void TfrmMain::ReportSessionProblem(const KqException &Failure)
{
    const AnsiString Text = Failure.GetMessage();
    if (Text.rfind(DamagedSession, 0) == 0)
        ShowError(Failure, nullptr);
    else
        ShowDeferredError(Text);
}

bool TfrmMain::ReadSessionFile(const AnsiString &Path, bool ReportProblems)
{
    SessionStruct Session;
    auto CloseProgress = [] {
        if (frmProgress.Made())
            frmProgress->Close();
    };
    try {
        try {
            if (!FDbManager || !appSettings)
                KqThrowException("There is no database to load the session into.", ClassName);
            int32_t AgeCount = 0;
            SessionReadHooks Hooks;
            Hooks.applySettings = [&](const SessionStruct &Read) {
                // A session of a database of rates holds no limits, which
                // says nothing of whether the user wants them.
                const bool WantedLimits = appSettings->CalculateCI;
                ApplySessionCalculation(Read, *appSettings);
                LoadDatabase(Read.dbKind, Read.dbNumber, false);
                if (!appSettings->CIPossible)
                    appSettings->SetCalculateCI(WantedLimits);
                ApplySessionAges(Read, *appSettings);
                ApplySessionSelections(Read.selections);
                CompletedReports()->Clear();
                OutputAgeStruct Ages;
                appSettings->GetOutputAgeStruct(Ages);
                AgeCount = static_cast<int32_t>(appSettings->OutputAges.size());
                return Ages;
            };
            Hooks.beforeMatrix = [&](int32_t Index, int32_t Count) {
                if (!frmProgress)
                    return;
                if (Index == 0) {
                    frmProgress->Init(Count, false);
                    frmProgress->SetCaption("Loading session results");
                    frmProgress->ShowProgress(this);
                }
                frmProgress->SetLabel(CountWithCommas(Index) + " / " + CountWithCommas(Count));
                frmProgress->SubInit(AgeCount);
            };
            ::ReadSessionFile(Path, *FDbManager, Session, Hooks);
            CloseProgress();
            if (!Session.matrices.empty()) {
                FMatrices = std::move(Session.matrices);
                for (const auto &M : FMatrices)
                    CompletedReports()->Add(M->Label());
                FReportManager->SetResultMatrices(Matrices());
                SetResultsLayout(true);
                InitializeReport();
            } else if (Session.resultsCancelled) {
                // The database, the options and the picks stay loaded.
                ResetWindow(false);
                EmptyMatrices();
            }
            appSettings->AddZeroInterval();
            actExecute->SetEnabled(FCurrentDb &&
                                   (FCurrentDb->GetDbType() == kDbSensitivityAnalysis ||
                                    AllVariablesSelected(lvVariables)));
            ActionList1->UpdateActions();
            return true;
        } catch (const KqException &) {
            throw;
        } catch (const std::exception &) {
            KqThrowException("Error loading session.", ClassName);
        }
    } catch (const KqException &E) {
        // No partly read results stay behind.
        CloseProgress();
        try {
            EmptyMatrices();
            if (FDbManager && FDbManager->GetCurrentDbType() >= kDbProtected && FCurrentDb)
                ResetWindow(false);
        } catch (const KqException &) {
            // The reason the session failed is what the user hears of.
        }
        if (ReportProblems)
            ReportSessionProblem(E);
        return false;
    }
}

void TfrmMain::actNewSessionExecute(TObject *)
{
    Handle("actNewSessionExecute()", [&] {
        TdlgClearSel &ClearSel = ClearSelDialog();
        ClearSel.SetCanClear(FCurrentDb && FCurrentDb->GetDbType() != kDbSensitivityAnalysis);
        if (AnyValuesSelected() && ClearSel.ShowModal() != mrOk)
            return;
        ResetWindow(ClearSel.chkClearSelections->Checked());
        EmptyMatrices();
    });
}

void TfrmMain::actOpenSessionExecute(TObject *)
{
    Handle("actOpenSessionExecute()", [&] {
        if (!dlgOpenSession->Execute())
            return;
        if (!ReadSessionFile(dlgOpenSession->FileName, true))
            LoadDefaultDatabase();
    });
}

void TfrmMain::actSaveSessionExecute(TObject *)
{
    Handle("actSaveSessionExecute()", [&] {
        if (!dlgSaveSession->Execute())
            return;
        const AnsiString Path = dlgSaveSession->FileName;
        try {
            WriteSessionFile(Path);
        } catch (KqException &E) {
            E.AddToMessage(("Error saving session file " + Path + ".\r\n\r\n").c_str(), true);
            throw;
        }
    });
}

// ---- Printing and the report text export ---------------------------------------------

bool TfrmMain::ChooseReports(ReportOutputMode Mode, KqVector<ReportStruct> &List)
{
    if (!frmPrintExportOptions || !FReportManager)
        KqThrowException("The report options are not available.", ClassName);
    frmPrintExportOptions->Init(Mode, FCurrentDb && FCurrentDb->GetDbIncludesIncidence(),
                                Report->GetCurrentSlot(), static_cast<int16_t>(OutputFormatIndex()),
                                Report->CrossCohortStartIndex(), Report->CrossCohortEndIndex());
    if (frmPrintExportOptions->ShowModal() != mrOk)
        return false;
    frmPrintExportOptions->GetSelectedReports(List);
    return !List.empty();
}

ReportOutputChoice TfrmMain::ReportChoice()
{
    ReportOutputChoice Choice;
    Choice.allCohorts = frmPrintExportOptions->AllCohorts();
    Choice.cohortCount = static_cast<int16_t>(MatrixCount());
    // The cohort the report area shows.
    TListBox *Shown = FCurrentDb && FCurrentDb->GetDbType() == kDbSensitivityAnalysis
                          ? SACohorts()
                          : CompletedReports();
    Choice.selectedCohort =
        static_cast<int16_t>(std::clamp(Shown->ItemIndex(), 0, std::max(MatrixCount() - 1, 0)));
    Choice.citationOnEachReport = frmPrintExportOptions->CitationOnEachReport();
    Choice.databaseNotes = frmPrintExportOptions->DatabaseNotes();
    return Choice;
}

ReportOutputHost TfrmMain::ReportHost()
{
    ReportOutputHost Host;
    Host.selectCohort = [this](int16_t Cohort) { Report->SetSelectedMatrix(Cohort); };
    Host.progress = frmProgress;
    Host.owner = this;
    return Host;
}

void TfrmMain::RestoreShownReport(int32_t Format)
{
    // The grid shows what it showed before, as the window's own controls
    // say: the format, the cohort, and the cross-cohort ages and risk (the
    // radio buttons), all of which the walk through the chosen reports set
    // in the report manager for each report it wrote.
    try {
        SetOutputFormatIndex(Format);
        FReportManager->SetOutputFormat(static_cast<int16_t>(Format));
        // The cohort first: choosing a matrix sets every report to its whole
        // span of ages.
        Report->SetSelectedMatrix(-1);
        const int32_t Start = Report->CrossCohortStartIndex();
        const int32_t End = Report->CrossCohortEndIndex();
        if (Start >= 0 && Start <= End)
            FReportManager->SetCrossCohortAges(static_cast<int16_t>(Start),
                                               static_cast<int16_t>(End + 1));
        FReportManager->SetRiskType(Report->CrossCohortRiskType());
        UpdateReport();
    } catch (const KqException &E) {
        ShowError(E, "RestoreShownReport()");
    }
}

void TfrmMain::actPrintExecute(TObject *)
{
    Handle("actPrintExecute()", [&] {
        const int32_t Format = OutputFormatIndex();
        KqVector<ReportStruct> List;
        if (!ChooseReports(ReportOutputMode::Print, List))
            return;
        try {
            PrintReports(*Printer(), *FReportManager, List, ReportChoice(), ReportHost());
        } catch (const KqException &E) {
            // The message and the trail say already that printing failed.
            RestoreShownReport(Format);
            ShowError(E, nullptr);
            return;
        }
        RestoreShownReport(Format);
    });
}

void TfrmMain::mitFileExportDataReportsClick(TObject *)
{
    Handle("mitFileExportDataReportsClick()", [&] {
        const int32_t Format = OutputFormatIndex();
        KqVector<ReportStruct> List;
        if (!ChooseReports(ReportOutputMode::Export, List))
            return;
        AnsiString Path;
        if (!ChooseReportExportFile(Path))
            return;
        try {
            ExportReports(Path, *FReportManager, List, ReportChoice(), ReportHost());
        } catch (const KqException &E) {
            RestoreShownReport(Format);
            ShowError(E, nullptr);
            return;
        }
        RestoreShownReport(Format);
    });
}

// ---- Data export ------------------------------------------------------------------

void TfrmMain::ExportData(DataExportType ExportType, const char *Handler)
{
    Handle(Handler, [&] {
        std::vector<const TResultMatrix *> All;
        for (const auto &M : FMatrices)
            if (M)
                All.push_back(M.get());
        if (All.empty() || !FReportManager)
            return;
        TfrmDataExport::Execute(FDbManager.get(), FCurrentDb, All,
                                FReportManager->GetOutputFormat(), ExportType, appSettings);
    });
}
