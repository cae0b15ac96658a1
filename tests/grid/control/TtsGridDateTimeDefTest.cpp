// Date-time definitions: link counts, the grid's registration and a
// definition destroyed while grids name it.
#include "grid/control/TtsGrid.h"
#include "grid/support/TSDateTimeDef.h"
#include "platform/vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A link that counts what it hears.
class CountingLink : public TtsDateTimeLink
{
public:
    void DateTimeDefDeleted(TtsDateTimeDefComponent *Def) override
    {
        ++Told;
        // When asked to, the link takes itself off the definition's list in the middle of being
        // told. This makes the list shrink while the definition is still going through it.
        if (UnregisterWhenTold)
            Def->RemoveLink(this, true);
    }
    int Told = 0;
    bool UnregisterWhenTold = false;
};

// Adding the same link again raises its count and does not replace the entry. Remove takes off one
// registration and stays at 0 when there is none, while RemoveLink with true drops them all: after
// three adds the count goes from 3 straight to 0.
TEST(DateTimeDef, LinksCountTheirRegistrations)
{
    struct Step
    {
        char Op; // 'a' add, 'r' remove, 'R' remove all
        int32_t Count;
    };
    const std::vector<std::vector<Step>> Cases = {
        {{'a', 1}, {'a', 2}, {'r', 1}, {'r', 0}},
        {{'a', 1}, {'a', 2}, {'a', 3}, {'R', 0}},
        {{'r', 0}, {'a', 1}, {'r', 0}, {'r', 0}},
    };
    for (size_t C = 0; C < Cases.size(); ++C) {
        TtsDateTimeDefComponent Def(nullptr);
        // Link is destroyed before Def. Every case ends with a count of 0, so no registration is
        // left at that point.
        CountingLink Link;
        for (const Step &S : Cases[C]) {
            if (S.Op == 'a')
                Link.Add(&Def);
            else if (S.Op == 'r')
                Link.Remove(&Def);
            else
                Def.RemoveLink(&Link, true);
            EXPECT_EQ(Def.LinkCount(&Link), S.Count) << "case " << C << " op " << S.Op;
        }
    }
    // A null definition must be accepted by both calls without effect; there is nothing to check
    // but that they return.
    CountingLink Nowhere;
    Nowhere.Add(nullptr);
    Nowhere.Remove(nullptr);
}

// Every link is told once, also when the links unregister while they are
// told.
TEST(DateTimeDef, DestructionTellsEveryLinkOnce)
{
    for (bool Unregister : {false, true}) {
        // The links are held outside the inner block, so they are still alive when the definition
        // is destroyed at its end and can be asked afterwards how often they were told.
        std::vector<std::unique_ptr<CountingLink>> Links;
        {
            TtsDateTimeDefComponent Def(nullptr);
            for (int I = 0; I < 3; ++I) {
                Links.push_back(std::make_unique<CountingLink>());
                Links.back()->UnregisterWhenTold = Unregister;
                Links.back()->Add(&Def);
                // The second registration is deliberate: a definition that went through its
                // entries one by one would tell this link twice.
                Links.back()->Add(&Def);
            }
        }
        for (const auto &L : Links)
            EXPECT_EQ(L->Told, 1) << Unregister;
    }
}

// The bare definition throws EAbstractError for what a real picker must override, and calls made
// through Props end in the same error.
TEST(DateTimeDef, APickerSuppliesWhatTheDefinitionOnlyDeclares)
{
    TtsDateTimeDefComponent Def(nullptr);
    TtsDateTimeProps Props(&Def);
    EXPECT_EQ(Props.Owner(), &Def);
    const std::vector<std::pair<const char *, std::function<void()>>> Calls = {
        {"GetControl", [&] { Def.GetControl(); }},
        {"GetDateTime", [&] { Def.GetDateTime(); }},
        {"InitializeDisplay", [&] { Def.InitializeDisplay(); }},
        {"SetPopupForm", [&] { Def.SetPopupForm(true); }},
        {"Props.GetDateTime", [&] { Props.GetDateTime(); }},
        {"Props.SetCalendarRows", [&] { Props.SetCalendarRows(3); }},
    };
    for (const auto &[Name, Call] : Calls) {
        try {
            Call();
            // This line is reached only if the call did not throw, which is a failure here.
            ADD_FAILURE() << Name;
        } catch (const EAbstractError &E) {
            EXPECT_EQ(std::string(E.Message()), "Abstract Error") << Name;
        }
    }
    const TPropTable *Table = Props.PublishedProps();
    // The check is fatal because the next line uses the pointer that Find returned.
    ASSERT_NE(Table->Find("CalendarRows"), nullptr);
    EXPECT_EQ(Table->Find("CalendarRows")->Default.AsInteger(), 8);
    EXPECT_EQ(Table->Find("DateTime"), nullptr) << "the picked value is not stored";
    EXPECT_EQ(Table->Find("PopupForm"), nullptr);
}

TEST(DateTimeDef, GridsForgetADefinitionDestroyedUnderThem)
{
    auto Def = std::make_unique<TtsDateTimeDefComponent>(nullptr);
    TtsGrid First(nullptr);
    TtsGrid Second(nullptr);
    First.SetDateTimeDef(Def.get());
    Second.SetDateTimeDef(Def.get());
    EXPECT_EQ(Def->LinkEntries(), 2);
    // Registrations are counted, so a setter that did not notice the same definition would add a
    // third entry.
    First.SetDateTimeDef(Def.get());
    EXPECT_EQ(Def->LinkEntries(), 2) << "naming it again changes nothing";
    // Neither grid is told by the test; each must clear its pointer through its own registration,
    // or it would keep the address of a destroyed object.
    Def.reset();
    EXPECT_EQ(First.DateTimeDef(), nullptr);
    EXPECT_EQ(Second.DateTimeDef(), nullptr);

    // A grid that goes first unregisters.
    TtsDateTimeDefComponent Kept(nullptr);
    {
        // The reverse order: the grid ends with this block while the definition lives on, and an
        // entry left behind would point to a grid that is gone.
        TtsGrid Short(nullptr);
        Short.SetDateTimeDef(&Kept);
        EXPECT_EQ(Kept.LinkEntries(), 1);
    }
    EXPECT_EQ(Kept.LinkEntries(), 0);
    TtsGrid Other(nullptr);
    Other.SetDateTimeDef(&Kept);
    Other.SetDateTimeDef(nullptr);
    EXPECT_EQ(Kept.LinkEntries(), 0);
}

} // namespace
