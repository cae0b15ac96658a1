/*
 * Gives the size limits their copying and their published property table, whose entries read and
 * write one field each through a member pointer, so the table is tied to no object.
 */
#include "platform/vcl/TControlFields.h"

#include "platform/vcl/TypInfo.h"

void TSizeConstraints::Assign(const TPersistent *Source)
{
    // Any other source, null included, is left to the base class.
    auto Other = dynamic_cast<const TSizeConstraints *>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    MaxHeight = Other->MaxHeight;
    MaxWidth = Other->MaxWidth;
    MinHeight = Other->MinHeight;
    MinWidth = Other->MinWidth;
}

namespace {

TPropInfo Limit(const char *Name, int32_t TSizeConstraints::*Field)
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = tkInteger;
    // The cast is unchecked: the object passed in must be a TSizeConstraints.
    Info.Get = [Field](const TPersistent *O) {
        return Variant(static_cast<const TSizeConstraints *>(O)->*Field);
    };
    Info.Set = [Field](TPersistent *O, const Variant &V) {
        static_cast<TSizeConstraints *>(O)->*Field = V.AsInteger();
    };
    Info.HasDefault = true;
    Info.Default = Variant(int32_t{0});
    return Info;
}

} // namespace

const TPropTable *TSizeConstraints::PublishedProps() const
{
    // Built on the first call and shared by all objects of the class.
    static const TPropTable Table("TSizeConstraints", nullptr,
                                  {Limit("MaxHeight", &TSizeConstraints::MaxHeight),
                                   Limit("MaxWidth", &TSizeConstraints::MaxWidth),
                                   Limit("MinHeight", &TSizeConstraints::MinHeight),
                                   Limit("MinWidth", &TSizeConstraints::MinWidth)});
    return &Table;
}
