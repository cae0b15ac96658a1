#pragma once
// A form: a window of its own with a caption, a border, a place on the
// screen, its events, a default and a cancel button, and a modal show that
// ends when a modal result other than 0 is set. Keys pass through the
// form's dialog-key handler before the focused control sees them.
#include "platform/vcl/TBorderStyle.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TWinControl.h"

#include <cstdint>

constexpr int32_t mrNone = 0;
constexpr int32_t mrOk = 1;
constexpr int32_t mrCancel = 2;
constexpr int32_t mrAbort = 3;
constexpr int32_t mrRetry = 4;
constexpr int32_t mrIgnore = 5;
constexpr int32_t mrYes = 6;
constexpr int32_t mrNo = 7;

// Where a window goes each time it is shown: where it was put, centred on
// its screen, or centred on the main window or its owner. Wherever it goes,
// a window of its own is kept on its screen with its title bar showing.
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsStayOnTop };
// Border icons, as bits.
constexpr uint32_t biSystemMenu = 1;
constexpr uint32_t biMinimize = 2;
constexpr uint32_t biMaximize = 4;
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TButton;
class TWindowPlacer;

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

class TForm : public TWinControl
{
public:
    explicit TForm(TComponent *AOwner);
    ~TForm() override;

    // Closes the windows that stay on top without taking the focus, so
    // that they do not cover a modal window (null: a message box) opening.
    static void GiveWayToModalWindow(const TForm *Modal);

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &Value);

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    void SetBorderIcons(uint32_t Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    void SetFormStyle(TFormStyle Value);

    // A window shown without activation does not take the activation or
    // the focus from the window that has them, and has no frame: a
    // drop-down list under a control of another form.
    void SetShowWithoutActivation(bool Value);
    // A drop-down list: shown without activation, and above every window
    // whenever it shows, outside the window manager's stacking. A window
    // manager keeps a window that takes no focus under the window that has
    // it, which would hide the list behind the dialog it drops down from.
    void SetDropDown(bool Value);

    // Maximised or not; a hidden form takes the state when it shows.
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    // The place and size the window has, or returns to, when it is neither
    // maximised nor minimised.
    TRect RestoredBounds() const { return FRestored; }

    // The smallest size the user may give the window.
    void SetMinSize(int32_t AWidth, int32_t AHeight);

    // The control that has the focus on the form, or had it last: each
    // window of the form reports itself as it gains the focus. It gets the
    // focus again when the form shows.
    TWinControl *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl *Value);
    // A window of the form gaining the focus (or one that holds it on
    // another control's behalf) names the control; false refuses it, and
    // the window then ignores its focus message.
    virtual bool SetFocusedControl(TWinControl *Control);
    // A control that leaves the form, with what it holds, is no longer its
    // active control.
    void DefocusControl(TWinControl *Control);

    // Shows the form and returns once a modal result is set (or the form
    // closes another way, giving mrCancel).
    int32_t ShowModal();
    int32_t ModalResult() const { return FModalResult; }
    void SetModalResult(int32_t Value);
    bool Modal() const { return FModal; }
    // Asks OnCloseQuery, then runs OnClose and hides the form.
    void Close();

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // The window layer hands a key here before the focused control; true
    // when the form used it.
    bool DialogKey(uint16_t Key, TShiftState Shift);

    bool HandleWidgetEvent(TWidgetEvent &Event) override;

protected:
    // A window of its own is placed by its frame, as the window system
    // places windows; a form inside another is placed like any control.
    void ApplyBounds() override;
    void UpdateWidgetVisibility() override;
    // Enter presses the button with the focus, else the default button;
    // Esc the cancel button. A handler that uses a key clears it.
    virtual void HandleDialogKey(uint16_t &Key, TShiftState Shift);
    // The same key handed on by a control of the form as a message.
    void CMDialogKey(TCMDialogKey &Message) override;
    virtual void DoShow();
    virtual void DoClose(TCloseAction &Action);
    // A window disabled while another works loses the focus it had; enabled
    // again, it gives it back.
    void CMEnabledChanged(TMessage &Message) override;

private:
    void ApplyWindowFlags();
    // The window manager's activation that reached this window once it
    // was hidden goes to the window the user sees.
    void GiveActivationBack();
    // A window of its own, shown and enabled, with no control holding the
    // focus: the control that had it last takes it again when it can.
    void RestoreFocus();
    // Whether the form is a window that places itself as it shows: not one
    // inside another, nor a drop-down, which its control places.
    bool PlacesItself() const;
    // Places the window as it shows, and keeps it placed while its size
    // or frame changes, until the user moves it.
    void PlaceAsShown();
    // A window of its own is placed by its frame: centred on its owner or
    // its screen, or where it was, and wholly on its screen.
    void PlaceOnScreen();
    // A frame the user moved is the window's place.
    void NoteFramePlace();
    // A window the program itself moves while it shows stays where put.
    void BoundsChanged(bool Moved, bool Sized) override;
    void FitDialogHeight();
    void PrepareWindowPicture();
    TButton *FindButton(bool Default) const;
    // The button with the focus in the form's window, when it can be
    // pressed.
    TButton *FocusedButton() const;

    AnsiString FCaption;
    TFormBorderStyle FBorderStyle = bsSizeable;
    uint32_t FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TFormStyle FFormStyle = fsNormal;
    TWinControl *FActiveControl = nullptr;
    int32_t FModalResult = mrNone;
    bool FModal = false;
    bool FClosing = false;
    bool FNoActivate = false;
    bool FDropDown = false;
    TWindowState FWindowState = wsNormal;
    TRect FRestored{};
    TWindowPlacer *FPlacer = nullptr;
    // Being placed by its position now, and moved by its code since it
    // showed.
    bool FPlacing = false;
    bool FPutByCode = false;
    void *FLoop = nullptr;
};

// The form a control stands on: its topmost parent when that is a form.
TForm *GetParentForm(const TControl *Control);
