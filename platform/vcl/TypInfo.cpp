/*
 * Reads, writes and copies an object's published properties by name, through tables of getter and
 * setter functions instead of knowledge of the class. GetPropTable picks the table for an object,
 * TPropTable::Find searches it from the derived class up to the base, and the entry found moves
 * the value as a Variant. AssignObject walks the source's table and passes the names that are not
 * excluded to AssignNameValue, which looks them up again on both objects. The entry pointers lead
 * into the tables' vectors, so an Add to a table may leave pointers taken earlier dangling.
 */
#include "platform/vcl/TypInfo.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPersistent.h"

#include <algorithm>

bool TPropInfo::IsStored(const TPersistent *Object) const
{
    if (Stored)
        return Stored(Object);
    // Without a getter there is nothing to compare, so such a property counts as stored too.
    if (!HasDefault || !Get)
        return true;
    Variant Value = Get(Object);
    // These two kinds need the Variant comparison: AsInt64 would raise for a text that is no
    // number, and would round 0.4 to 0 and so take it for a default of 0.
    if (Kind == tkString || Kind == tkFloat)
        return !(Value == Default);
    // Integers of any width, booleans and object addresses against their
    // default: a none object (0) equals a default of 0.
    return Value.AsInt64() != Default.AsInt64();
}

std::vector<const TPropInfo *> TPropTable::All() const
{
    // The chain is gathered from the derived class to the base and then walked backwards, so that
    // base properties come first.
    std::vector<const TPropTable *> Chain;
    for (const TPropTable *T = this; T; T = T->FParent)
        Chain.push_back(T);
    std::vector<const TPropInfo *> Result;
    for (auto T = Chain.rbegin(); T != Chain.rend(); ++T)
        for (const TPropInfo &Info : (*T)->FProps) {
            auto Same = std::find_if(Result.begin(), Result.end(), [&](const TPropInfo *P) {
                return CompareText(P->Name, Info.Name) == 0;
            });
            // A property published again takes over the slot of the earlier entry: base A, B and
            // derived a, C give a, B, C.
            if (Same != Result.end())
                *Same = &Info;
            else
                Result.push_back(&Info);
        }
    return Result;
}

const TPropInfo *TPropTable::Find(const AnsiString &Name) const
{
    // Derived tables come first and each table is read from its end, so the entry found is the one
    // All would keep for that name.
    for (const TPropTable *T = this; T; T = T->FParent)
        for (auto I = T->FProps.rbegin(); I != T->FProps.rend(); ++I)
            if (CompareText(I->Name, Name) == 0)
                return &*I;
    return nullptr;
}

namespace {

// A font streams its name, height, style, colour, pitch and character set.
const TPropTable &FontTable()
{
    // Built on the first call and kept. The static_casts in the entries rely on GetPropTable
    // giving this table only to objects that are a TFont. Entries with HasDefault false are always
    // stored; Pitch and Style are stored only when they differ from their defaults.
    static const TPropTable Table(
        "TFont", nullptr,
        {TPropInfo{"Charset",
                   tkInteger,
                   {},
                   [](const TPersistent *O) {
                       return Variant(int32_t{static_cast<const TFont *>(O)->Charset()});
                   },
                   [](TPersistent *O, const Variant &V) {
                       static_cast<TFont *>(O)->SetCharset(static_cast<uint8_t>(V.AsInteger()));
                   },
                   false,
                   Variant(),
                   {}},
         TPropInfo{
             "Color",
             tkInteger,
             {},
             [](const TPersistent *O) { return Variant(static_cast<const TFont *>(O)->Color()); },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TFont *>(O)->SetColor(V.AsInteger());
             },
             false,
             Variant(),
             {}},
         TPropInfo{
             "Height",
             tkInteger,
             {},
             [](const TPersistent *O) { return Variant(static_cast<const TFont *>(O)->Height()); },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TFont *>(O)->SetHeight(V.AsInteger());
             },
             false,
             Variant(),
             {}},
         TPropInfo{
             "Name",
             tkString,
             {},
             [](const TPersistent *O) { return Variant(static_cast<const TFont *>(O)->Name()); },
             [](TPersistent *O, const Variant &V) {
                 static_cast<TFont *>(O)->SetName(V.AsString());
             },
             false,
             Variant(),
             {}},
         TPropInfo{"Pitch",
                   tkEnumeration,
                   {"fpDefault", "fpVariable", "fpFixed"},
                   [](const TPersistent *O) {
                       return Variant(int32_t{static_cast<const TFont *>(O)->Pitch()});
                   },
                   [](TPersistent *O, const Variant &V) {
                       static_cast<TFont *>(O)->SetPitch(static_cast<TFontPitch>(V.AsInteger()));
                   },
                   true,
                   Variant(int32_t{fpDefault}),
                   {}},
         TPropInfo{"Style",
                   tkSet,
                   {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
                   [](const TPersistent *O) {
                       // Bit i stands for the name at position i, so bold with underline travels
                       // as 1 + 4 = 5.
                       return Variant(int32_t{static_cast<const TFont *>(O)->Style().Bits()});
                   },
                   [](TPersistent *O, const Variant &V) {
                       static_cast<TFont *>(O)->SetStyle(
                           TFontStyles::FromBits(static_cast<uint8_t>(V.AsInteger())));
                   },
                   true,
                   Variant(int32_t{0}),
                   {}}});
    return Table;
}

} // namespace

const TPropTable *GetPropTable(const TPersistent *Object)
{
    if (!Object)
        return nullptr;
    // The class's own table wins; the font table serves only a TFont that returns none.
    if (const TPropTable *Table = Object->PublishedProps())
        return Table;
    if (dynamic_cast<const TFont *>(Object))
        return &FontTable();
    return nullptr;
}

const TPropInfo *GetPropInfo(const TPersistent *Object, const AnsiString &Name)
{
    const TPropTable *Table = GetPropTable(Object);
    return Table ? Table->Find(Name) : nullptr;
}

Variant GetPropValue(const TPersistent *Object, const AnsiString &Name)
{
    const TPropInfo *Info = GetPropInfo(Object, Name);
    // A null object, an unknown name and a property without a getter all end in this same error.
    if (!Info || !Info->Get)
        throw EConvertError("Property " + Name + " does not exist");
    return Info->Get(Object);
}

void SetPropValue(TPersistent *Object, const AnsiString &Name, const Variant &Value)
{
    const TPropInfo *Info = GetPropInfo(Object, Name);
    if (!Info || !Info->Set)
        throw EConvertError("Property " + Name + " does not exist");
    // The value goes to the setter unchecked by kind; a conversion the setter makes, such as
    // AsInteger, may raise its own error.
    Info->Set(Object, Value);
}

int32_t GetEnumValue(const TPropInfo &Info, const AnsiString &Name)
{
    // The position in EnumNames is the ordinal, so the names must stand in the order of the
    // enumeration's values: "FPFIXED" gives 2 for the font's Pitch.
    for (size_t I = 0; I < Info.EnumNames.size(); ++I)
        if (CompareText(Info.EnumNames[I], Name) == 0)
            return static_cast<int32_t>(I);
    return -1;
}

AnsiString GetEnumName(const TPropInfo &Info, int32_t Value)
{
    // Out of range gives an empty text, which also covers the -1 GetEnumValue returns for an
    // unknown name.
    if (Value < 0 || static_cast<size_t>(Value) >= Info.EnumNames.size())
        return {};
    return Info.EnumNames[static_cast<size_t>(Value)];
}

void AssignNameValue(TPersistent *Dest, const TPersistent *Source, const AnsiString &Name)
{
    const TPropInfo *From = GetPropInfo(Source, Name);
    const TPropInfo *To = GetPropInfo(Dest, Name);
    // Unlike SetPropValue, a mismatch is skipped silently. The kinds must be the same: an integer
    // is not copied into an enumeration, although both travel as 32-bit integers.
    if (From && To && From->Get && To->Set && From->Kind == To->Kind)
        To->Set(Dest, From->Get(Source));
}

void AssignObject(TPersistent *Dest, const TPersistent *Source, const AnsiString &Exclude)
{
    const TPropTable *Table = GetPropTable(Source);
    if (!Table)
        return;
    // The separators at both ends let the search match whole names only: "Name;Color" becomes
    // ";name;color;", which holds ";name;" but not ";nam;". A space beside a separator would keep
    // that name from matching.
    AnsiString List = ";" + Exclude + ";";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a char above 127 may be.
    for (char &C : List)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    for (const TPropInfo *Info : Table->All()) {
        AnsiString Key = ";" + AnsiString(Info->Name) + ";";
        for (char &C : Key)
            C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
        if (List.find(Key) == AnsiString::npos)
            AssignNameValue(Dest, Source, Info->Name);
    }
}
