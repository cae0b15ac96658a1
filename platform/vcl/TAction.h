#pragma once
// Actions: one command with its caption, hint, shortcut, tag, image and
// enabled state, shared by the menu items and buttons linked to it, which
// show its state and run it when clicked. An action list holds a form's
// actions, finds the one a shortcut key belongs to and lets each action
// update its own state.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TShiftState.h"

#include <cstdint>
#include <functional>
#include <vector>

class TActionList;
class TImageList;

// A key with its shift keys, as menus and actions store it.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;
// The shortcut of a virtual key and shift state (only Shift, Ctrl and Alt
// count).
TShortCut ShortCut(uint16_t Key, TShiftState Shift);

class TAction : public TComponent
{
public:
    explicit TAction(TComponent *AOwner);
    ~TAction() override;

    AnsiString Caption() const { return FCaption; }
    void SetCaption(const AnsiString &Value);
    AnsiString Hint() const { return FHint; }
    void SetHint(const AnsiString &Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    int32_t ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int32_t Tag = 0;

    void SetActionList(TActionList *Value);

    // Runs OnExecute when the action is enabled; false when it did not run.
    bool Execute();
    // Runs OnUpdate, which may change the action's state.
    void Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // A linked control or item asks to hear of every change of the action;
    // Client stops hearing when it goes or calls RemoveClient.
    void AddClient(TComponent *Client, std::function<void()> Changed);
    void RemoveClient(TComponent *Client);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void Changed();

    AnsiString FCaption;
    AnsiString FHint;
    TShortCut FShortCut = scNone;
    int32_t FImageIndex = -1;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    TActionList *FActionList = nullptr;
    struct Client
    {
        TComponent *Component;
        std::function<void()> Changed;
    };
    std::vector<Client> FClients;
};

class TActionList : public TComponent
{
public:
    explicit TActionList(TComponent *AOwner);
    ~TActionList() override;

    int32_t ActionCount() const { return static_cast<int32_t>(FActions.size()); }
    TAction *Actions(int32_t Index) const;
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value) { FImages = Value; }

    // Runs every action's update, as the application does when it is idle.
    void UpdateActions();
    // Runs the enabled action that owns the shortcut; true when one did.
    bool IsShortCut(uint16_t Key, TShiftState Shift);

private:
    friend class TAction;
    std::vector<TAction *> FActions;
    TImageList *FImages = nullptr;
};
