#pragma once
// The root of the class library's objects: a polymorphic base so that lists
// of objects and notifications can carry any of them, and the notify event
// that controls and graphics objects fire when they change.
#include <functional>

class TObject
{
public:
    virtual ~TObject() = default;
};

// An event handler taking the object that sent it; empty means unassigned.
using TNotifyEvent = std::function<void(TObject *Sender)>;
