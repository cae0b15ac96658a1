#pragma once
// Published properties: per class a table of its properties (name, kind,
// enumeration names, how to read and write it, its default and when it is
// stored), linked to the table of its base class. A component stream, a
// copy by name and a reset to defaults walk these tables instead of knowing
// each class.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TObject.h"
#include "platform/vcl/Variant.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class TPersistent;

// What a property holds. Values travel as Variants: integers, enumerations
// (their ordinal) and sets (bit i for member i) as 32-bit integers, booleans
// as booleans, texts as strings, floats as doubles and objects as their
// address in a 64-bit integer.
enum TTypeKind : uint8_t {
    tkInteger,
    tkEnumeration,
    tkSet,
    tkBool,
    tkString,
    tkFloat,
    tkClass,
};

struct TPropInfo
{
    const char *Name = "";
    TTypeKind Kind = tkInteger;
    // The member names of an enumeration, or of the set's member type.
    std::vector<const char *> EnumNames;
    std::function<Variant(const TPersistent *)> Get;
    // None for a property that is only read.
    std::function<void(TPersistent *, const Variant &)> Set;
    // Without a default the property is always stored.
    bool HasDefault = false;
    Variant Default;
    // Overrides the default rule when given.
    std::function<bool(const TPersistent *)> Stored;

    // Whether the object's value is to be written to a stream.
    bool IsStored(const TPersistent *Object) const;
};

class TPropTable
{
public:
    TPropTable(const char *AClassName, const TPropTable *AParent,
               std::initializer_list<TPropInfo> AProps = {})
        : FClassName(AClassName), FParent(AParent), FProps(AProps)
    {
    }

    const char *ClassName() const { return FClassName; }
    const TPropTable *Parent() const { return FParent; }
    void Add(TPropInfo Info) { FProps.push_back(std::move(Info)); }
    const std::vector<TPropInfo> &Own() const { return FProps; }

    // Every property, the base classes' first, each name once (a class may
    // publish again what its base published: the last entry counts).
    std::vector<const TPropInfo *> All() const;
    const TPropInfo *Find(const AnsiString &Name) const;

private:
    const char *FClassName;
    const TPropTable *FParent;
    std::vector<TPropInfo> FProps;
};

// The table of the object's class; none for a class that publishes nothing.
const TPropTable *GetPropTable(const TPersistent *Object);
const TPropInfo *GetPropInfo(const TPersistent *Object, const AnsiString &Name);
Variant GetPropValue(const TPersistent *Object, const AnsiString &Name);
void SetPropValue(TPersistent *Object, const AnsiString &Name, const Variant &Value);
// The ordinal of an enumeration member's name, compared without regard to
// case; -1 when no member has it.
int32_t GetEnumValue(const TPropInfo &Info, const AnsiString &Name);
AnsiString GetEnumName(const TPropInfo &Info, int32_t Value);
// Copies one published property from Source to Dest by name.
void AssignNameValue(TPersistent *Dest, const TPersistent *Source, const AnsiString &Name);
// Copies every writable published property the two have in common except
// the names in Exclude, a list separated by ";" compared without case.
void AssignObject(TPersistent *Dest, const TPersistent *Source, const AnsiString &Exclude);
