// The grid's published properties read from its property table: each reads
// its default after construction and is stored only once it differs.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TypInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(GridPublished, TableHoldsTheInheritedAndTheGridsOwnProperties)
{
    TtsGrid Grid(nullptr);
    const TPropTable *Table = GetPropTable(&Grid);
    ASSERT_NE(Table, nullptr);
    // All counts the inherited properties and Own the grid's, so 123 - 113 = 10 come from
    // ancestors; publishing one more property on the grid moves both numbers.
    EXPECT_EQ(Table->All().size(), 123u);
    EXPECT_EQ(Table->Own().size(), 113u);
    EXPECT_NE(Table->Find("rowbarwidth"), nullptr);
    EXPECT_EQ(Table->Find("NoSuchProperty"), nullptr);
}

TEST(GridPublished, EveryDefaultHoldsAfterConstruction)
{
    TtsGrid Grid(nullptr);
    for (const TPropInfo *Info : GetPropTable(&Grid)->All()) {
        if (!Info->HasDefault)
            continue;
        // Reading both sides as 64-bit integers lets one comparison serve boolean, enumeration and
        // integer properties alike.
        Variant Value = Info->Get(&Grid);
        EXPECT_EQ(Value.AsInt64(), Info->Default.AsInt64()) << Info->Name;
        EXPECT_FALSE(Info->IsStored(&Grid)) << Info->Name;
    }
}

TEST(GridPublished, PropertiesWithoutDefaultAreAlwaysStored)
{
    TtsGrid Grid(nullptr);
    for (const char *Name : {"CheckBoxStyle", "CheckBoxValues", "Cols", "Rows", "Version"}) {
        const TPropInfo *Info = GetPropInfo(&Grid, Name);
        ASSERT_NE(Info, nullptr) << Name;
        EXPECT_TRUE(Info->IsStored(&Grid)) << Name;
    }
    EXPECT_EQ(GetPropValue(&Grid, "CheckBoxStyle").AsInteger(), stCheck);
    EXPECT_EQ(GetPropValue(&Grid, "CheckBoxValues").AsString(), "");
    EXPECT_EQ(GetPropValue(&Grid, "Cols").AsInteger(), 4);
    // Setting the version goes through without effect: the read below still gives the grid's own
    // number, not "1.0".
    SetPropValue(&Grid, "Version", Variant("1.0"));
    EXPECT_EQ(GetPropValue(&Grid, "Version").AsString(), "2.20.26");
}

TEST(GridPublished, EachPropertyIsStoredOnceItDiffers)
{
    TtsGrid Grid(nullptr);
    for (const TPropInfo *Info : GetPropTable(&Grid)->All()) {
        // Without a default there is nothing to differ from, and without a setter no way to
        // differ.
        if (!Info->HasDefault || !Info->Set)
            continue;
        Variant Other;
        switch (Info->Kind) {
        case tkBool:
            Other = Variant(!Info->Default.AsBoolean());
            break;
        case tkEnumeration:
            // The next ordinal, wrapping at the end: with 3 names a default of 2 gives (2 + 1) % 3
            // = 0. This needs at least two names, as a single one would wrap back to the default.
            Other = Variant(static_cast<int32_t>((Info->Default.AsInteger() + 1) %
                                                 static_cast<int32_t>(Info->EnumNames.size())));
            break;
        default:
            Other = Variant(Info->Default.AsInteger() + 1);
            break;
        }
        Info->Set(&Grid, Other);
        EXPECT_TRUE(Info->IsStored(&Grid)) << Info->Name;
        // Going back to the default must clear the stored state, and it keeps this change from
        // reaching the properties tested after it on the same grid.
        Info->Set(&Grid, Info->Default);
        EXPECT_FALSE(Info->IsStored(&Grid)) << Info->Name;
    }
}

TEST(GridPublished, CopyByNameAndAllButAList)
{
    TtsGrid Source(nullptr);
    TtsGrid Dest(nullptr);
    Source.SetLineColor(clRed);
    Source.SetGridMode(gmBrowse);
    Source.SetCols(7);
    AssignNameValue(&Dest, &Source, "LineColor");
    EXPECT_EQ(Dest.LineColor(), clRed);
    // Only the named property is copied, so the mode keeps its default.
    EXPECT_EQ(Dest.GridMode(), gmEdit);
    // The list names what to leave out, separated by semicolons: the mode goes over, while Cols
    // stays 4 and not 7.
    AssignObject(&Dest, &Source, "Cols;Name");
    EXPECT_EQ(Dest.GridMode(), gmBrowse);
    EXPECT_EQ(Dest.Cols(), 4);
}

} // namespace
