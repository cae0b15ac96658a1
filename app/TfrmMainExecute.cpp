// The calculation: one result matrix for every combination of picked
// cohort values (every cohort of a sensitivity-analysis database), with
// the progress window showing how far it got and offering Cancel.
#include "app/TfrmMain.h"

#include "app/TfrmException.h"
#include "app/OptionsSettings.h"
#include "app/TfrmProgress.h"
#include "app/ValueTexts.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/CancelException.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "platform/os/Os.h"
#include "platform/vcl/TListBox.h"
#include "reports/ReportMgr.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char *ClassName = "TfrmMain";

// a × b, or the largest count when that does not fit.
int64_t SaturatedProduct(int64_t A, int64_t B)
{
    int64_t Product = 0;
    if (__builtin_mul_overflow(A, B, &Product))
        return std::numeric_limits<int64_t>::max();
    return Product;
}

// The memory a run takes grows with the square of the number of output
// ages: every matrix keeps a triangle of result cells, the one being
// computed needs work tables of the same shape, and the report shown holds
// a text for each of its cells. One combination of 1,702 output ages took
// about 2.1 GB, some 1,450 bytes for each of its cells, of which the
// matrix keeps its TResult.
constexpr double KeptBytesPerCell = sizeof(TResult);
constexpr double WorkBytesPerCell = 1450 - sizeof(TResult);

// Refuses, before anything is computed, a run whose matrices would not fit
// in the memory the machine has free: N ages (with the closing one) in
// every one of Combinations matrices.
void RefuseRunBeyondMemory(int64_t N, int64_t Combinations)
{
    const double Cells = static_cast<double>(N) * static_cast<double>(N + 1) / 2;
    const double Needed =
        Cells * (KeptBytesPerCell * static_cast<double>(Combinations) + WorkBytesPerCell);
    const int64_t Available = os::AvailableMemory();
    if (Available <= 0 || Needed <= static_cast<double>(Available))
        return;
    constexpr double MB = 1024.0 * 1024.0;
    const auto Megabytes = [&](double Bytes) {
        return CountWithCommas(static_cast<int64_t>(std::min(Bytes / MB, 1e15)) + 1);
    };
    KqThrowException("%s", ClassName,
                     ("The " + CountWithCommas(N - 1) + " output age intervals of " +
                      CountWithCommas(Combinations) +
                      (Combinations == 1 ? " combination" : " combinations") +
                      " would need about " + Megabytes(Needed) + " MB of memory, but only " +
                      Megabytes(static_cast<double>(Available)) +
                      " MB are free.\r\nPlease choose a larger interval size or fewer "
                      "combinations.")
                         .c_str());
}

// Each matrix gives its work tables back as it finishes, while the results
// of the ones before it stay: by the C library's own measures the heap then
// hands that memory back to the system after every matrix and takes it
// again for the next, page by page, a fault for each, which costs a run of
// short combinations a good share of its time (more on a busy machine).
// The program sets its heap to keep freed memory at its start; a window
// made without that start (as the tests make them) has it set here.
void KeepWorkMemoryForTheNextMatrix() { os::KeepFreedMemoryForReuse(); }

} // namespace

int64_t TfrmMain::GetNumberCombinations()
{
    return KqWithCallpath("GetNumberCombinations()", ClassName, [&] {
        if (!FCurrentDb)
            return int64_t(0);
        if (FCurrentDb->GetDbType() == kDbSensitivityAnalysis)
            return int64_t(FCurrentDb->GetNumCohorts());
        // The manager keeps one bit per value of each variable of the
        // current database.
        const KqVector<KqVector<bool>> &Bits = FDbManager->GetSelection();
        int64_t Count = 1;
        for (int16_t I = 0; I < FCurrentDb->GetNumCohortVariables(); ++I) {
            int64_t Picked = 0;
            if (static_cast<size_t>(I) < Bits.size()) {
                for (bool Bit : Bits[I])
                    Picked += Bit ? 1 : 0;
            }
            Count = SaturatedProduct(Count, Picked);
        }
        return Count;
    });
}

AnsiString TfrmMain::GetPageLabel(const KqVector<int16_t> &Indexes)
{
    return KqWithCallpath("GetPageLabel(KqVector<short>)", ClassName, [&] {
        AnsiString Label;
        for (int16_t I = 0; I < FCurrentDb->GetNumCohortVariables(); ++I) {
            if (I > 0)
                Label += " / ";
            Label +=
                FCurrentDb->GetVariableValue(I, Indexes.at(static_cast<size_t>(I))).GetCString();
        }
        return Label;
    });
}

void TfrmMain::actExecuteExecute(TObject *)
{
    Handle("actExecuteExecute()", [&] {
        EmptyMatrices();
        CompletedReports()->Clear();
        // The old results' selection would show over the new ones.
        Report->ClearGridSelection();
        // The settings are fitted to a run only when there is a database
        // to run on.
        CalculateAllCombinations(FCurrentDb && appSettings ? appSettings->PrepareRun()
                                                           : RunSettings());
        if (!FMatrices.empty()) {
            KqVector<TResultMatrix *> All;
            for (const auto &M : FMatrices)
                All.push_back(M.get());
            FReportManager->SetResultMatrices(All);
            InitializeReport();
            Report->FocusReport();
        }
    });
}

void TfrmMain::CalculateAllCombinations(const RunSettings &Run)
{
    int64_t Done = 0;
    try {
        if (!FCurrentDb || !frmProgress)
            KqThrowException("There is no database to calculate.", ClassName);
        KqVector<int16_t> Indexes;
        Indexes.assign(static_cast<size_t>(FCurrentDb->GetNumCohortVariables()), int16_t(0));

        const std::vector<double> &Ages = Run.Ages.outputAges;
        int64_t N = static_cast<int64_t>(Ages.size());
        if (N < 2)
            KqThrowException("%s", ClassName,
                             "There must be at least two output age intervals defined.\r\n"
                             "Please set the output age intervals in the Options dialog.");

        const bool SA = FCurrentDb->GetDbType() == kDbSensitivityAnalysis;
        const bool CI = Run.CalculateCI;
        const int64_t Combinations = GetNumberCombinations();
        if (Combinations > MaxCombinations)
            KqThrowException("%s", ClassName,
                             (AnsiString("The selected cohort values make ") +
                              CountWithCommas(Combinations) + " combinations; no more than " +
                              CountWithCommas(MaxCombinations) +
                              " can be calculated at once.\r\nPlease select fewer values.")
                                 .c_str());

        if (!SA) {
            const KqVector<KqVector<bool>> &Bits = FDbManager->GetSelection();
            for (size_t I = 0; I < Indexes.size(); ++I)
                Indexes[I] = I < Bits.size() ? FDbManager->GetFirstSelected(Bits[I]) : 0;
        }
        if (!Run.LastIntervalOpen)
            ++N;
        // The engine steps once for each start age of the estimates and,
        // with limits, once more for each cell: N - 1 and N (N - 1) / 2.
        const int64_t Units = CI ? (N - 1) * (N + 2) / 2 : N - 1;
        RefuseRunBeyondMemory(N, Combinations);
        KeepWorkMemoryForTheNextMatrix();

        frmProgress->Init(static_cast<int32_t>(Combinations), CI);
        frmProgress->SetCaption("Generating Reports");
        frmProgress->ShowProgress(this);
        FMatrices.clear();
        FMatrices.resize(static_cast<size_t>(Combinations));
        try {
            for (Done = 0; Done < Combinations; ++Done) {
                frmProgress->SetLabel(CountWithCommas(Done) + " / " +
                                      CountWithCommas(Combinations));
                KqString Search;
                AnsiString Label;
                int16_t Cohort = 0;
                if (SA) {
                    Search = "{SA}=1";
                    Label = SACohorts()->Item(static_cast<int32_t>(Done));
                    Cohort = static_cast<int16_t>(Done);
                    if (Ages.back() == TResultMatrix::kOpenAge && !FCurrentDb->IsOpenEnded(Cohort))
                        KqThrowException(
                            "%s", ClassName,
                            "The last output age group is open-ended, but the input data is not.  "
                            "Please uncheck the \"Last Interval Open Ended\" option under the "
                            "Options dialog, or double-check the database has been defined "
                            "properly.");
                } else {
                    Search = FCurrentDb->GetSearchString(Indexes);
                    Label = GetPageLabel(Indexes);
                }
                frmProgress->SubInit(static_cast<int32_t>(
                    std::min<int64_t>(Units, std::numeric_limits<int32_t>::max())));
                frmProgress->SetSubLabel(Label);
                frmProgress->SetSubLabelColor(true);

                auto &Slot = FMatrices[static_cast<size_t>(Done)];
                Slot = std::make_unique<TResultMatrix>(Run.Ages, FCurrentDb, Cohort, Search);
                Slot->SetCalculateCI(CI, Run.ConfidenceLevel);
                Slot->SetAbsenceOfOtherCauses(Run.AbsenceOfOtherCauses);
                Slot->SetLabel(Label.c_str());
                if (Slot->DataFound()) {
                    try {
                        Slot->Calculate();
                    } catch (KqException &) {
                        throw;
                    } catch (CancelException &) {
                        throw;
                    } catch (...) {
                        KqThrowException("Miscellaneous calculation error.  Check the data.",
                                         ClassName);
                    }
                } else {
                    frmProgress->Skip();
                }
                if (Done == 0)
                    SetResultsLayout(true);
                if (!SA)
                    FDbManager->GetNextCombination(Indexes, FCurrentDb);
                CompletedReports()->Add(Label);
            }
            frmProgress->Close();
        } catch (CancelException &) {
            if (Done > 0) {
                FMatrices.resize(static_cast<size_t>(Done));
            } else {
                ResetWindow(false);
                FMatrices.clear();
            }
            frmProgress->Close();
        }
    } catch (KqException &E) {
        if (frmProgress)
            frmProgress->Close();
        ResetWindow(false);
        FMatrices.clear();
        E.AddToMessage("Error calculating risk estimates:\r\n", true);
        E.AddCallpath("CalculateAllCombinations()", ClassName);
        throw;
    }
}
