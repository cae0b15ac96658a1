#include "app/TfrmProgress.h"

#include "engine/CancelException.h"
#include "kq/core/KqException.h"
#include "kq/core/KqString.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TProgressBar.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

template <class T> T *Make(TForm *Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return MakeControl<T>(Form, Form, Left, Top, Width, Height);
}

} // namespace

MadeOnUse<TfrmProgress> frmProgress;

TfrmProgress::TfrmProgress(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmProgress");
    TForm::SetCaption("Status - Generating Reports");
    SetBorderStyle(bsSingle);
    SetBorderIcons(0);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 440, 175);

    lblText = Make<TLabel>(this, 8, 8, 110, 13);
    lblText->SetCaption("Reports Completed:");
    Label = Make<TLabel>(this, 124, 8, 300, 13);
    Label1 = Make<TLabel>(this, 8, 28, 110, 13);
    Label1->SetCaption("Processing:");
    // A cohort's name, its values joined, runs long: two lines for it.
    SubLabel = Make<TLabel>(this, 124, 28, 300, 30);
    SubLabel->SetWordWrap(true);
    pbrTotal = Make<TProgressBar>(this, 8, 65, 416, 16);
    pbrCurrent = Make<TProgressBar>(this, 8, 87, 416, 16);
    btnCancel = Make<TButton>(this, 182, 111, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    btnCancel->OnClick = [this](TObject *S) { btnCancelClick(S); };
    lblCISpeedMessage = Make<TLabel>(this, 8, 143, 416, 13);
    lblCISpeedMessage->SetCaption(
        "To increase processing speed, turn off confidence intervals under Options.");
    SetActiveControl(btnCancel);

    OnShow = [this](TObject *S) { FormShow(S); };
    OnClose = [this](TObject *S, TCloseAction &A) { FormClose(S, A); };
    OnCloseQuery = [this](TObject *S, bool &CanClose) { FormCloseQuery(S, CanClose); };
    FPreviousSink = ProgressSink::Install(this);
}

TfrmProgress::~TfrmProgress()
{
    if (&ProgressSink::Current() == this)
        ProgressSink::Install(FPreviousSink);
}

void TfrmProgress::Init(int32_t Count, bool ShowHint)
{
    try {
        if (Count <= 0)
            throw KqException("Progress max must be greater than 0.", "frmProgress", 0);
        pbrTotal->SetPosition(0);
        pbrTotal->SetMax(Count);
        TotalCount = Count;
        TotalUnits = Count;
        TotalDone = 0;
        TotalScale = 1;
        lblCISpeedMessage->SetVisible(ShowHint);
        SetHeight(ShowHint ? lblCISpeedMessage->Top() + lblCISpeedMessage->Height() + 31
                           : lblCISpeedMessage->Top() + 26);
    } catch (KqException &E) {
        E.AddCallpath("Init(long, bool)", "TfrmProgress");
        throw;
    }
}

void TfrmProgress::SubInit(int32_t Max)
{
    try {
        if (Max <= 0)
            throw KqException("SubProgress max must be greater than 0.", "frmProgress", 0);
        pbrCurrent->SetMax(Max);
        TotalUnits = static_cast<int64_t>(Max) * TotalCount;
        TotalScale = TotalUnits / std::numeric_limits<int32_t>::max() + 1;
        pbrTotal->SetMax(static_cast<int32_t>(TotalUnits / TotalScale));
        ShowTotal();
        pbrCurrent->SetPosition(0);
    } catch (KqException &E) {
        E.AddCallpath("SubInit(long)", "TfrmProgress");
        throw;
    }
}

void TfrmProgress::Step()
{
    if (!FRunning)
        throw CancelException();
    pbrCurrent->StepBy(1);
    ++TotalDone;
    ShowTotal();
    LetMessagesRun();
}

void TfrmProgress::Skip()
{
    TotalDone += pbrCurrent->Max();
    ShowTotal();
    LetMessagesRun();
}

void TfrmProgress::LetMessagesRun()
{
    // Letting messages run paints whatever changed since the last time
    // (the bars, the status lines, the owner's disabled look) and costs a
    // poll of the window system even when nothing waits: a short item
    // takes a few milliseconds, so running them at every item would cost a
    // good share of the work. They run once a span has passed since the
    // window was shown or since they last ran: the bars move twenty times a
    // second, Cancel answers well before the user could tell, and work
    // done within a span ends without a window flashing past.
    const auto Now = std::chrono::steady_clock::now();
    if (Now - FMessagesRan >= MessageSpan) {
        Application->ProcessMessages();
        FMessagesRan = std::chrono::steady_clock::now();
    }
}

void TfrmProgress::ShowTotal()
{
    pbrTotal->SetPosition(static_cast<int32_t>(std::min(TotalDone, TotalUnits) / TotalScale));
}

void TfrmProgress::SetLabel(const AnsiString &Text) { Label->SetCaption(Text); }

void TfrmProgress::SetSubLabel(const AnsiString &Text)
{
    SubLabel->SetCaption(Text);
    SubLabel->SetHint(Text);
}

void TfrmProgress::SetSubLabel(const KqString &Text) { SetSubLabel(AnsiString(Text.GetCString())); }

void TfrmProgress::SetSubLabelColor(bool Valid)
{
    SubLabel->SetFontColor(Valid ? clBlack : static_cast<TColor>(255));
}

void TfrmProgress::ShowProgress(TForm *Owner)
{
    DisabledOwner = Owner;
    FMessagesRan = std::chrono::steady_clock::now();
    Show();
}

void TfrmProgress::FormShow(TObject *)
{
    FRunning = true;
    if (DisabledOwner)
        DisabledOwner->SetEnabled(false);
}

void TfrmProgress::Close()
{
    FWorkClosing = true;
    TForm::Close();
    FWorkClosing = false;
}

void TfrmProgress::FormCloseQuery(TObject *, bool &CanClose)
{
    if (FWorkClosing)
        return;
    // The window manager's close while the work runs acts as Cancel.
    CanClose = false;
    CancelWork();
}

void TfrmProgress::FormClose(TObject *, TCloseAction &)
{
    if (DisabledOwner)
        DisabledOwner->SetEnabled(true);
    DisabledOwner = nullptr;
}

void TfrmProgress::btnCancelClick(TObject *) { CancelWork(); }

void TfrmProgress::CancelWork()
{
    FRunning = false;
    Hide();
}
