#pragma once
// The root of every component: an owner that frees what it owns, a name,
// and the state flags that say whether the component is being loaded,
// designed or destroyed.
#include "platform/vcl/TPersistent.h"

#include <cstdint>
#include <string>
#include <vector>

enum TComponentStateFlag : uint32_t {
    csLoading = 0x0001,
    csReading = 0x0002,
    csWriting = 0x0004,
    csDestroying = 0x0008,
    csDesigning = 0x0010,
    csUpdating = 0x0020,
};
using TComponentState = uint32_t;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent
{
public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;

    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const { return FOwner; }
    const std::string &Name() const { return FName; }
    virtual void SetName(const std::string &Value);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent *Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    TComponent *FindComponent(const std::string &AName) const;

    TComponentState ComponentState() const { return FComponentState; }
    bool InState(TComponentStateFlag Flag) const { return (FComponentState & Flag) != 0; }
    // Marks the component as read from a form description until Loaded.
    void BeginLoading();
    virtual void Loaded();

    // Another component this one refers to asks to be told when it goes.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);

protected:
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    void SetComponentStateFlag(TComponentStateFlag Flag, bool On);

private:
    // The property stream marks a component it writes.
    friend void WriteComponent(class TStream &Stream, TComponent *Component);

    void InsertComponent(TComponent *AComponent);
    void RemoveComponent(TComponent *AComponent);

    TComponent *FOwner = nullptr;
    std::string FName;
    std::vector<TComponent *> FComponents;
    std::vector<TComponent *> FFreeNotifies;
    TComponentState FComponentState = 0;
};
