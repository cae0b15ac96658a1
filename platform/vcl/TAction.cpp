/*
 * Keeps one command's state and pushes changes to the components linked to it. The setters store a
 * value and call Changed, which runs the clients' callbacks. Lists and actions point at each
 * other, and SetActionList updates both ends. A key enters through IsShortCut, which packs it with
 * its shift keys, takes the first action in list order with that shortcut and calls Execute.
 */
#include "platform/vcl/TAction.h"

#include "platform/vcl/Exception.h"

#include <algorithm>

// Keeps the low byte of Key and sets the shift flags above it: 0x53 with Ctrl gives 0x4053.
TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    TShortCut Result = static_cast<TShortCut>(Key & 0xFF);
    if (Shift.Contains(ssShift))
        Result |= scShift;
    if (Shift.Contains(ssCtrl))
        Result |= scCtrl;
    if (Shift.Contains(ssAlt))
        Result |= scAlt;
    return Result;
}

TAction::TAction(TComponent *AOwner) : TComponent(AOwner) {}

TAction::~TAction()
{
    SetActionList(nullptr);
    // Each client hears through its free notification that the action goes.
    FClients.clear();
}

void TAction::SetCaption(const AnsiString &Value)
{
    FCaption = Value;
    Changed();
}

void TAction::SetHint(const AnsiString &Value)
{
    FHint = Value;
    Changed();
}

void TAction::SetShortCut(TShortCut Value)
{
    FShortCut = Value;
    Changed();
}

void TAction::SetImageIndex(int32_t Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TAction::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Changed();
}

void TAction::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    FChecked = Value;
    Changed();
}

void TAction::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    Changed();
}

void TAction::SetActionList(TActionList *Value)
{
    // Leaving the old list first keeps the action in one list at most; setting the same list again
    // moves it to the end.
    if (FActionList) {
        auto &List = FActionList->FActions;
        List.erase(std::remove(List.begin(), List.end(), this), List.end());
    }
    FActionList = Value;
    if (FActionList)
        FActionList->FActions.push_back(this);
}

bool TAction::Execute()
{
    // OnUpdate may change FEnabled, so it has to run before the test below.
    Update();
    if (!FEnabled || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TAction::Update()
{
    if (OnUpdate)
        OnUpdate(this);
}

void TAction::AddClient(TComponent *ClientComponent, std::function<void()> OnChanged)
{
    // Drops an earlier link of the same component, so linking twice replaces the callback instead
    // of doubling it.
    RemoveClient(ClientComponent);
    FClients.push_back({ClientComponent, std::move(OnChanged)});
    ClientComponent->FreeNotification(this);
    // Brings the new client up to date at once, without waiting for the next change.
    FClients.back().Changed();
}

void TAction::RemoveClient(TComponent *ClientComponent)
{
    auto It = std::find_if(FClients.begin(), FClients.end(),
                           [&](const Client &C) { return C.Component == ClientComponent; });
    if (It != FClients.end())
        FClients.erase(It);
}

void TAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        RemoveClient(AComponent);
}

void TAction::Changed()
{
    // A client may unlink itself while it hears of the change.
    std::vector<Client> Clients = FClients;
    for (Client &C : Clients)
        C.Changed();
}

TActionList::TActionList(TComponent *AOwner) : TComponent(AOwner) {}

TActionList::~TActionList()
{
    // Each call erases the action from FActions, which ends the loop, and clears its pointer to
    // this list.
    while (!FActions.empty())
        FActions.back()->SetActionList(nullptr);
}

TAction *TActionList::Actions(int32_t Index) const
{
    if (Index < 0 || Index >= ActionCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FActions[static_cast<size_t>(Index)];
}

void TActionList::UpdateActions()
{
    for (TAction *A : std::vector<TAction *>(FActions))
        A->Update();
}

bool TActionList::IsShortCut(uint16_t Key, TShiftState Shift)
{
    const TShortCut Wanted = ShortCut(Key, Shift);
    for (TAction *A : std::vector<TAction *>(FActions)) {
        // An action without a shortcut holds 0, and a packed key can be 0 too: 0x100 without shift
        // keys.
        if (A->ShortCut() != scNone && A->ShortCut() == Wanted) {
            A->Execute();
            return true;
        }
    }
    return false;
}
