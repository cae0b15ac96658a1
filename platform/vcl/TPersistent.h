#pragma once
// Objects that can copy their state from another of a compatible kind.
#include "platform/vcl/TObject.h"

class TFiler;
class TPropTable;

class TPersistent : public TObject
{
public:
    // Copies Source's state into this object. The base asks Source to copy
    // itself here (AssignTo); when neither knows the other an
    // EConvertError is raised. A null Source is refused the same way.
    virtual void Assign(const TPersistent *Source);
    // The table of the class's published properties (TypInfo.h); none for
    // a class that publishes nothing.
    virtual const TPropTable *PublishedProps() const { return nullptr; }
    // The properties the class stores itself in a property stream (TFiler.h).
    virtual void DefineProperties(TFiler &) {}

protected:
    virtual void AssignTo(TPersistent *Dest) const;
};
