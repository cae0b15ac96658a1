/*
 * Keeps a tree in which an owner deletes the components it owns, and beside it two-way links
 * between components that must hear of each other's end. Both use plain pointers, so a link is
 * entered and removed on both sides. Insertion, removal and destruction reach the others through
 * Notification.
 */
#include "platform/vcl/TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent *AOwner)
{
    // Only the base part of this object exists here, so siblings told of opInsert cannot yet use
    // it as its derived type.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FComponentState |= csDestroying;
    // Those that asked to be told forget this component before it goes.
    while (!FFreeNotifies.empty()) {
        // The link is undone on both sides before the call, and the loop reads the list afresh
        // each time, so a Notification may itself change the links.
        TComponent *Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto &Back = Other->FFreeNotifies;
        Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
        Other->Notification(this, opRemove);
    }
    // Owned components go first, last made first.
    while (!FComponents.empty()) {
        TComponent *Child = FComponents.back();
        FComponents.pop_back();
        // Keeps the child's destructor from calling RemoveComponent on this dying owner. Siblings
        // therefore hear of the child's end only if linked by FreeNotification.
        Child->FOwner = nullptr;
        delete Child;
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string &Value) { FName = Value; }

TComponent *TComponent::FindComponent(const std::string &AName) const
{
    // Searches direct children only; an empty name finds nothing, though unnamed components have
    // one.
    for (TComponent *C : FComponents)
        if (!AName.empty() && C->FName == AName)
            return C;
    return nullptr;
}

void TComponent::BeginLoading() { FComponentState |= csLoading | csReading; }

void TComponent::Loaded() { FComponentState &= ~static_cast<uint32_t>(csLoading | csReading); }

void TComponent::SetComponentStateFlag(TComponentStateFlag Flag, bool On)
{
    if (On)
        FComponentState |= Flag;
    else
        FComponentState &= ~static_cast<uint32_t>(Flag);
}

void TComponent::FreeNotification(TComponent *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    // Whichever of the two dies first can then tell the other.
    auto &Back = AComponent->FFreeNotifies;
    if (std::find(Back.begin(), Back.end(), this) == Back.end())
        Back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent)
{
    if (!AComponent)
        return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
    auto &Back = AComponent->FFreeNotifies;
    Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
}

void TComponent::Notification(TComponent *, TOperation) {}

void TComponent::InsertComponent(TComponent *AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    for (TComponent *C : FComponents)
        if (C != AComponent)
            C->Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent)
{
    // Taken out before the others are told, so it gets no notice of its own removal.
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent),
                      FComponents.end());
    AComponent->FOwner = nullptr;
    for (TComponent *C : FComponents)
        C->Notification(AComponent, opRemove);
}
