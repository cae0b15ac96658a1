// The main window's commands that reach windows of their own: options,
// help, about and the printer set-up, and the keys that reach the menus and
// actions.
#include "app/TfrmMain.h"

#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/TfrmAbout.h"
#include "app/TfrmException.h"
#include "app/TfrmOptions.h"
#include "app/WindowUtils.h"
#include "database/DbKind.h"
#include "database/TLMDatabase.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMainMenu.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/VirtualKeys.h"

#include <exception>

namespace {
constexpr const char *ClassName = "TfrmMain";
} // namespace

void TfrmMain::ShowError(const KqException &Failure, const char *Handler)
{
    KqException E(Failure);
    if (Handler)
        E.AddCallpath(Handler, ClassName);
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

void TfrmMain::Handle(const char *Handler, const std::function<void()> &Run)
{
    try {
        Run();
    } catch (const KqException &E) {
        ShowError(E, Handler);
    } catch (const std::exception &E) {
        // What the library did not turn into its own error is shown all
        // the same: it would end the program on its way through the
        // window system.
        ShowError(KqException(E, Handler, ClassName), nullptr);
    }
}

void TfrmMain::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    // F1 opens the page of what has the focus: choosing values, or the
    // report shown; the main page elsewhere. The menus' and actions'
    // shortcuts come before the controls.
    if (Key == VK_F1 && Shift.Bits() == 0) {
        Key = 0;
        Handle("HandleDialogKey()", [&] { ShowHelpTopic(this, FocusedHelpTopic()); });
        return;
    }
    if (MainMenu1->IsShortCut(Key, Shift) || ActionList1->IsShortCut(Key, Shift)) {
        Key = 0;
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

void TfrmMain::actOptionsExecute(TObject *)
{
    Handle("actOptionsExecute()", [&] {
        if (!frmOptions || !appSettings)
            return;
        if (frmOptions->Edit(*appSettings) == mrOk && frmOptions->OptionsChangedFlag) {
            ResetWindow(false);
            EmptyMatrices();
        }
        UpdateReport();
    });
}

AnsiString TfrmMain::FocusedHelpTopic()
{
    const bool NotSensitivity = !FCurrentDb || FCurrentDb->GetDbType() != kDbSensitivityAnalysis;
    // A workspace's cohorts and their notes, where its cohorts are picked.
    if (!NotSensitivity &&
        ((lbSACohorts && lbSACohorts->Focused()) || (memSANotes && memSANotes->Focused())))
        return "Sensitivity_Analysis_Workspace_Dialog";
    // The lists where values are picked, and the list of the computed
    // combinations that takes their place (the page tells of both).
    if ((!HaveResults() && (lbValues->Focused() || (NotSensitivity && lvVariables->Focused()))) ||
        (lbCompletedReports && lbCompletedReports->Focused()))
        return "Choosing_Values";
    const AnsiString ReportTopic = Report->FocusedHelpTopic();
    return ReportTopic.empty() ? AnsiString("About_PERLIX") : ReportTopic;
}

void TfrmMain::actHelpExecute(TObject *)
{
    Handle("actHelpExecute()", [&] { ShowHelpTopic(this, "About_PERLIX"); });
}

void TfrmMain::actIconUpdate(TObject *Sender)
{
    auto *A = static_cast<TAction *>(Sender);
    A->SetImageIndex(A->Tag + (A->Enabled() ? 1 : 0));
}

void TfrmMain::mitAboutPerlixClick(TObject *)
{
    Handle("mitAboutPerlixClick()", [&] { AboutWindow().ShowModal(); });
}

TfrmAbout &TfrmMain::AboutWindow()
{
    if (!FAboutWindow)
        FAboutWindow = std::make_unique<TfrmAbout>(this);
    return *FAboutWindow;
}

void TfrmMain::mitPrintSetupClick(TObject *)
{
    Handle("mitPrintSetupClick()", [&] {
        // Reports are printed across the page.
        Printer()->SetOrientation(poLandscape);
        dlgPrinterSetup->Execute();
    });
}

bool TfrmMain::WarnUserAboutClearingReports(const AnsiString &Text)
{
    if (FMatrices.empty())
        return true;
    const int32_t Answer =
        TdlgQuestionWithDoNotAskAgain::Ask(Text + "\r\nDo you wish to export the current reports?",
                                           "Warning", mrNo, kAskBeforeDiscardingReports);
    if (Answer == mrCancel)
        return false;
    if (Answer == mrYes)
        mitFileExportDataReports->Click();
    return true;
}
