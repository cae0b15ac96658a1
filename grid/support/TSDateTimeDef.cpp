/*
 * Supplies the base behaviour for date-time pickers: settings whose accessors raise EAbstractError
 * unless a picker replaces them, a table that reads and writes those settings by name, and a
 * definition component that keeps track of its users. A table entry casts the object to
 * TtsDateTimeProps, calls the matching accessor and carries the value in a Variant. Users register
 * through TtsDateTimeLink, and the component counts registrations in two parallel vectors, FLinks
 * and FCounts. Its destructor tells the links still listed that it is going away. The component
 * does not own its links, so a link must be fully removed before it is destroyed, or the component
 * would later call through a dangling pointer.
 */
#include "grid/support/TSDateTimeDef.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TypInfo.h"

#include <algorithm>

// ---- Settings: a picker supplies every accessor ----

#define ABSTRACT_PAIR(Type, Name)                                                                  \
    Type TtsDateTimeProps::Get##Name() const { throw EAbstractError(); }                           \
    void TtsDateTimeProps::Set##Name(Type) { throw EAbstractError(); }

// Each line defines a getter and a setter that both raise, so a setting that a picker leaves out
// shows up on first use instead of quietly yielding a made-up value.
ABSTRACT_PAIR(TColor, Color)
ABSTRACT_PAIR(int32_t, CalendarRows)
ABSTRACT_PAIR(TtsDateTimeDisplay, DateTimeDisplay)
ABSTRACT_PAIR(TColor, DayNameFontColor)
ABSTRACT_PAIR(TColor, DisabledFontColor)
ABSTRACT_PAIR(TtsFirstDayOfWeek, FirstDayOfWeek)
ABSTRACT_PAIR(bool, ParentFont)
ABSTRACT_PAIR(TColor, LineColor)
ABSTRACT_PAIR(TDateTime, MaxDate)
ABSTRACT_PAIR(TDateTime, MinDate)
ABSTRACT_PAIR(TColor, MonthColor)
ABSTRACT_PAIR(TColor, MonthFontColor)
ABSTRACT_PAIR(bool, SelectSaturday)
ABSTRACT_PAIR(bool, SelectSunday)
ABSTRACT_PAIR(TtsShowDayNames, ShowDayNames)
ABSTRACT_PAIR(bool, ShowSeconds)
ABSTRACT_PAIR(bool, ShowToday)
ABSTRACT_PAIR(bool, ShowWeekNumbers)
ABSTRACT_PAIR(bool, ShowSingleMonth)
ABSTRACT_PAIR(TColor, WeekFontColor)
ABSTRACT_PAIR(bool, PopupForm)
#undef ABSTRACT_PAIR

TFont *TtsDateTimeProps::GetFont() const { throw EAbstractError(); }
void TtsDateTimeProps::SetFont(const TFont *) { throw EAbstractError(); }
// These pairs are written by hand because the setter takes a const reference, while the macro
// gives getter and setter the same type.
AnsiString TtsDateTimeProps::GetOkCaption() const { throw EAbstractError(); }
void TtsDateTimeProps::SetOkCaption(const AnsiString &) { throw EAbstractError(); }
AnsiString TtsDateTimeProps::GetCancelCaption() const { throw EAbstractError(); }
void TtsDateTimeProps::SetCancelCaption(const AnsiString &) { throw EAbstractError(); }
AnsiString TtsDateTimeProps::GetCaption() const { throw EAbstractError(); }
void TtsDateTimeProps::SetCaption(const AnsiString &) { throw EAbstractError(); }
Variant TtsDateTimeProps::GetDateTime() const { throw EAbstractError(); }
void TtsDateTimeProps::SetDateTime(const Variant &) { throw EAbstractError(); }

namespace {

using P = TtsDateTimeProps;
// The position in the list is the ordinal: False at 0, True at 1.
const std::vector<const char *> BoolNames{"False", "True"};

// Builds the entry for a setting that fits in a 32-bit integer: a number, a colour or an
// enumeration. Enum holds the names of an enumeration and is empty for the other kinds.
template <class T>
TPropInfo Prop(const char *Name, TTypeKind Kind, std::vector<const char *> Enum,
               T (P::*Get)() const, void (P::*Set)(T), bool HasDefault, Variant Default)
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = Kind;
    Info.EnumNames = std::move(Enum);
    // The accessor pointer is captured by value, because the closure outlives this call. The cast
    // to TtsDateTimeProps is unchecked, so the entry may only be used on objects of that class.
    // The value goes through int32_t so that the Variant holds the ordinal for every T; dowSunday,
    // for instance, travels as its integer value.
    Info.Get = [Get](const TPersistent *O) {
        return Variant(static_cast<int32_t>((static_cast<const P *>(O)->*Get)()));
    };
    Info.Set = [Set](TPersistent *O, const Variant &V) {
        (static_cast<P *>(O)->*Set)(static_cast<T>(V.AsInteger()));
    };
    Info.HasDefault = HasDefault;
    Info.Default = std::move(Default);
    return Info;
}

TPropInfo Colour(const char *Name, TColor (P::*Get)() const, void (P::*Set)(TColor), TColor Default)
{
    return Prop<TColor>(Name, tkInteger, {}, Get, Set, true, Variant(int32_t{Default}));
}

// Separate from Prop so that the Variant holds a real boolean and is read back with AsBoolean.
// With HasDefault false, as for ParentFont, the Default argument is still stored but only fills
// the place.
TPropInfo Flag(const char *Name, bool (P::*Get)() const, void (P::*Set)(bool), bool HasDefault,
               bool Default)
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = tkBool;
    Info.EnumNames = BoolNames;
    Info.Get = [Get](const TPersistent *O) { return Variant((static_cast<const P *>(O)->*Get)()); };
    Info.Set = [Set](TPersistent *O, const Variant &V) {
        (static_cast<P *>(O)->*Set)(V.AsBoolean());
    };
    Info.HasDefault = HasDefault;
    Info.Default = Variant(Default);
    return Info;
}

// Prop cannot serve here, since its setter takes the value itself and these take a const
// reference. HasDefault and Default keep whatever TPropInfo starts with.
TPropInfo Text(const char *Name, AnsiString (P::*Get)() const, void (P::*Set)(const AnsiString &))
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = tkString;
    Info.Get = [Get](const TPersistent *O) { return Variant((static_cast<const P *>(O)->*Get)()); };
    Info.Set = [Set](TPersistent *O, const Variant &V) {
        (static_cast<P *>(O)->*Set)(V.AsString());
    };
    return Info;
}

// The date travels as a floating-point day count with the time of day as the fraction, so 2.25 is
// 1 January 1900 at 06:00. No default is set.
TPropInfo Date(const char *Name, TDateTime (P::*Get)() const, void (P::*Set)(TDateTime))
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = tkFloat;
    Info.Get = [Get](const TPersistent *O) { return Variant((static_cast<const P *>(O)->*Get)()); };
    Info.Set = [Set](TPersistent *O, const Variant &V) {
        (static_cast<P *>(O)->*Set)(V.AsDouble());
    };
    return Info;
}

} // namespace

// The accessors for DateTime and PopupForm have no entry, so those two settings cannot be reached
// through this table.
const TPropTable *TtsDateTimeProps::PublishedProps() const
{
    TPropInfo FontInfo;
    FontInfo.Name = "Font";
    FontInfo.Kind = tkClass;
    // The font goes out as its address in a 64-bit integer, because a 32-bit one would cut the
    // pointer. No Set is assigned: the table hands out the font object but does not replace it.
    FontInfo.Get = [](const TPersistent *O) {
        return Variant(static_cast<long long>(
            reinterpret_cast<intptr_t>(static_cast<const P *>(O)->GetFont())));
    };
    // Built once, on the first call, and shared by all instances; the returned pointer stays valid
    // until the program ends. The entries are in alphabetical order by name.
    static const TPropTable Table(
        "TtsDateTimeProps", nullptr,
        {Prop<int32_t>("CalendarRows", tkInteger, {}, &P::GetCalendarRows, &P::SetCalendarRows,
                       true, Variant(int32_t{8})),
         Text("CancelCaption", &P::GetCancelCaption, &P::SetCancelCaption),
         Text("Caption", &P::GetCaption, &P::SetCaption),
         Colour("Color", &P::GetColor, &P::SetColor, clWindow),
         Prop<TtsDateTimeDisplay>("DateTimeDisplay", tkEnumeration,
                                  {"dtDate", "dtTime", "dtDateTime"}, &P::GetDateTimeDisplay,
                                  &P::SetDateTimeDisplay, true, Variant(int32_t{dtDate})),
         Colour("DayNameFontColor", &P::GetDayNameFontColor, &P::SetDayNameFontColor, clHighlight),
         Colour("DisabledFontColor", &P::GetDisabledFontColor, &P::SetDisabledFontColor,
                clInactiveBorder),
         Prop<TtsFirstDayOfWeek>("FirstDayOfWeek", tkEnumeration, {"dowSunday", "dowMonday"},
                                 &P::GetFirstDayOfWeek, &P::SetFirstDayOfWeek, true,
                                 Variant(int32_t{dowSunday})),
         FontInfo,
         Colour("LineColor", &P::GetLineColor, &P::SetLineColor, clGrayText),
         Date("MaxDate", &P::GetMaxDate, &P::SetMaxDate),
         Date("MinDate", &P::GetMinDate, &P::SetMinDate),
         Colour("MonthColor", &P::GetMonthColor, &P::SetMonthColor, clHighlight),
         Colour("MonthFontColor", &P::GetMonthFontColor, &P::SetMonthFontColor, clHighlightText),
         Text("OkCaption", &P::GetOkCaption, &P::SetOkCaption),
         Flag("ParentFont", &P::GetParentFont, &P::SetParentFont, false, false),
         Flag("SelectSaturday", &P::GetSelectSaturday, &P::SetSelectSaturday, true, true),
         Flag("SelectSunday", &P::GetSelectSunday, &P::SetSelectSunday, true, true),
         Prop<TtsShowDayNames>(
             "ShowDayNames", tkEnumeration, {"sdnNone", "sdnFirstLetter", "sdnShortDayNames"},
             &P::GetShowDayNames, &P::SetShowDayNames, true, Variant(int32_t{sdnFirstLetter})),
         Flag("ShowSeconds", &P::GetShowSeconds, &P::SetShowSeconds, true, false),
         Flag("ShowSingleMonth", &P::GetShowSingleMonth, &P::SetShowSingleMonth, true, true),
         Flag("ShowToday", &P::GetShowToday, &P::SetShowToday, true, true),
         Flag("ShowWeekNumbers", &P::GetShowWeekNumbers, &P::SetShowWeekNumbers, true, true),
         Colour("WeekFontColor", &P::GetWeekFontColor, &P::SetWeekFontColor, clHighlight)});
    return &Table;
}

// ---- Links ----

void TtsDateTimeLink::Add(TtsDateTimeDefComponent *Component)
{
    // A null component is ignored, so a caller may pass a reference that was never set.
    if (Component)
        Component->AddLink(this);
}

// Gives back one registration only, so each Add needs its own Remove.
void TtsDateTimeLink::Remove(TtsDateTimeDefComponent *Component)
{
    if (Component)
        Component->RemoveLink(this, false);
}

// ---- The definition ----

TtsDateTimeDefComponent::~TtsDateTimeDefComponent() { NotifyLinks(); }

// From here to InitializeFocus the methods raise until a picker replaces them. The link
// bookkeeping further down does not depend on them.
TtsDateTimeDefComponent *TtsDateTimeDefComponent::NewInstance(TComponent *) const
{
    throw EAbstractError();
}
TWinControl *TtsDateTimeDefComponent::GetControl() { throw EAbstractError(); }
void TtsDateTimeDefComponent::SetSelect(const TNotifyEvent &) { throw EAbstractError(); }
TNotifyEvent TtsDateTimeDefComponent::GetSelect() const { throw EAbstractError(); }
void TtsDateTimeDefComponent::SetCancel(const TNotifyEvent &) { throw EAbstractError(); }
TNotifyEvent TtsDateTimeDefComponent::GetCancel() const { throw EAbstractError(); }
void TtsDateTimeDefComponent::SetDateTime(const Variant &) { throw EAbstractError(); }
Variant TtsDateTimeDefComponent::GetDateTime() const { throw EAbstractError(); }
void TtsDateTimeDefComponent::SetDateTimeDisplay(TtsDateTimeDisplay) { throw EAbstractError(); }
TtsDateTimeDisplay TtsDateTimeDefComponent::GetDateTimeDisplay() const { throw EAbstractError(); }
void TtsDateTimeDefComponent::SetPopupForm(bool) { throw EAbstractError(); }
bool TtsDateTimeDefComponent::GetPopupForm() const { throw EAbstractError(); }
void TtsDateTimeDefComponent::SetDateTimeProps(TtsDateTimeProps *) { throw EAbstractError(); }
TtsDateTimeProps *TtsDateTimeDefComponent::GetDateTimeProps() const { throw EAbstractError(); }
void TtsDateTimeDefComponent::InitializeDisplay() { throw EAbstractError(); }
void TtsDateTimeDefComponent::InitializeFocus() { throw EAbstractError(); }

// A link is listed once, however often it registers. Adding the same link twice gives one entry
// with count 2; the first Remove leaves 1 and the second drops the entry.
void TtsDateTimeDefComponent::AddLink(TtsDateTimeLink *Link)
{
    auto It = std::find(FLinks.begin(), FLinks.end(), Link);
    if (It != FLinks.end()) {
        ++FCounts[static_cast<size_t>(It - FLinks.begin())];
        return;
    }
    // Both vectors grow together, because the count of a link is found by its index in FLinks.
    FLinks.push_back(Link);
    FCounts.push_back(1);
}

// Takes off one registration, or the whole entry when All is true. An unknown link is ignored, so
// removing once too often does no harm.
void TtsDateTimeDefComponent::RemoveLink(TtsDateTimeLink *Link, bool All)
{
    auto It = std::find(FLinks.begin(), FLinks.end(), Link);
    if (It == FLinks.end())
        return;
    // The index is taken before erasing, since erase invalidates the iterator and FCounts still
    // needs the position.
    size_t At = static_cast<size_t>(It - FLinks.begin());
    if (--FCounts[At] <= 0 || All) {
        FLinks.erase(It);
        FCounts.erase(FCounts.begin() + static_cast<std::ptrdiff_t>(At));
    }
}

// When the destructor calls this, the derived part of the component is already gone. A link may
// compare the pointer or call Remove with it, but the picker's own overrides can no longer be
// reached.
void TtsDateTimeDefComponent::NotifyLinks()
{
    // A told link usually unregisters itself, which changes the list: walk
    // a copy, and tell only links that are still listed.
    std::vector<TtsDateTimeLink *> Links = FLinks;
    // A link is told once, whatever its count. The lookup compares addresses only, so a link that
    // an earlier call removed and destroyed is skipped without being touched. Links added during
    // the walk are not told.
    for (TtsDateTimeLink *Link : Links)
        if (std::find(FLinks.begin(), FLinks.end(), Link) != FLinks.end())
            Link->DateTimeDefDeleted(this);
}

// The number of registrations still held by the link, 0 when it is not listed.
int32_t TtsDateTimeDefComponent::LinkCount(const TtsDateTimeLink *Link) const
{
    auto It = std::find(FLinks.begin(), FLinks.end(), Link);
    return It == FLinks.end() ? 0 : FCounts[static_cast<size_t>(It - FLinks.begin())];
}
