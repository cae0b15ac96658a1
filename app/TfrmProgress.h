#pragma once
// The one progress window: a total bar over every item, a current bar over
// the item being worked on, two status lines and Cancel. Long work steps it
// through the engine's progress sink, which this window installs; the steps
// let pending window messages run now and then and, once Cancel was
// pressed, raise CancelException. While it shows, the window that opened it is disabled.
#include "app/MadeOnUse.h"
#include "engine/ProgressSink.h"
#include "platform/vcl/TForm.h"

#include <chrono>
#include <cstdint>

class TButton;
class TLabel;
class TProgressBar;

class TfrmProgress : public TForm, public ProgressSink
{
public:
    explicit TfrmProgress(TComponent *AOwner);
    ~TfrmProgress() override;

    // The total bar counts Count items; the hint about confidence intervals
    // shows when asked, and the window's height follows it.
    void Init(int32_t Count, bool ShowHint);
    // The current item has Max units; the total bar spans Max units per
    // item and keeps its position.
    void SubInit(int32_t Max);
    void Step() override;
    void Skip() override;
    void SetCaption(const AnsiString &Text) { TForm::SetCaption(Text); }
    void SetLabel(const AnsiString &Text);
    void SetSubLabel(const AnsiString &Text);
    void SetSubLabel(const KqString &Text) override;
    void SetSubLabelColor(bool Valid) override;
    // Shows the window without blocking; Owner is disabled until the work
    // closes the window.
    void ShowProgress(TForm *Owner);
    // The work's own close, once it has stopped (finished, failed or
    // cancelled): hides the window and enables its owner again. Closing a
    // window that is already closed does nothing. The user's ways of
    // closing it (Cancel, Esc, the close box, the window manager's close)
    // only stop the work: the owner stays disabled while the work still
    // runs, so no command of the owner starts inside it.
    void Close();

    bool Running() const { return FRunning; }

    // The longest the steps go without letting messages run.
    static constexpr std::chrono::milliseconds MessageSpan{50};

    TLabel *lblText;
    TLabel *Label;
    TLabel *Label1;
    TLabel *SubLabel;
    TProgressBar *pbrTotal;
    TProgressBar *pbrCurrent;
    TButton *btnCancel;
    TLabel *lblCISpeedMessage;

private:
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void btnCancelClick(TObject *Sender);
    // Stops the work at its next step and hides the window.
    void CancelWork();

    bool FRunning = false;
    TForm *DisabledOwner = nullptr;
    // The work's own close is running.
    bool FWorkClosing = false;
    int32_t TotalCount = 0;
    // The total bar in units: many large items pass the bar's 32-bit
    // range, so the bar shows the units divided by TotalScale.
    int64_t TotalUnits = 0;
    int64_t TotalDone = 0;
    int64_t TotalScale = 1;
    void ShowTotal();
    ProgressSink *FPreviousSink = nullptr;
    // Lets pending messages run at most once a span, counted from the
    // window's show.
    void LetMessagesRun();
    std::chrono::steady_clock::time_point FMessagesRan;
};

// The progress window of the run, made at start-up.
extern MadeOnUse<TfrmProgress> frmProgress;
