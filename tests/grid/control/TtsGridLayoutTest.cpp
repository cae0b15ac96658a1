// Grid layouts through the layout carrier: what a saved layout holds, and
// how loading it applies columns by number or by field name.
#include "grid/control/TtsGrid.h"
#include "grid/control/TtsGridStreamComponent.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/Tts2DStorage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the layout carrier over a memory stream and copies out what it wrote. The copy is needed
// because the stream's buffer goes away with the stream, while the tests search and patch the
// bytes afterwards.
Bytes Save(TtsBaseGrid &Grid, TtsPropKinds Kinds, TtsProperties Props, bool Data)
{
    TMemoryStream S;
    TtsGridStreamComponent::SaveLayout(Grid, S, Kinds, Props, Data);
    return Bytes(S.Memory(), S.Memory() + S.Size());
}

// Replays saved or patched bytes through the layout carrier. Match chooses how stored columns find
// their targets: cmaNone by number, cmaFieldName by field name. What the carrier throws passes
// straight through, which the refusal tests rely on.
void Load(TtsBaseGrid &Grid, const Bytes &Data, TtsColMatch Match)
{
    TMemoryStream S;
    S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    // Writing leaves the position at the end of the stream, so without this the loader would find
    // nothing to read.
    S.SetPosition(0);
    TtsGridStreamComponent::LoadLayout(Grid, S, Match);
}

// Where a property name stands in the stream (its length byte), or npos.
size_t Find(const Bytes &Data, const std::string &Name)
{
    // The length byte in front keeps a short name from matching inside a longer one: "Data" is
    // sought as 4,D,a,t,a, while in "SaveData" the byte before the D is an e. The first match
    // wins, and a name must fit a one-byte length.
    Bytes Key{static_cast<uint8_t>(Name.size())};
    Key.insert(Key.end(), Name.begin(), Name.end());
    auto It = std::search(Data.begin(), Data.end(), Key.begin(), Key.end());
    return It == Data.end() ? std::string::npos : static_cast<size_t>(It - Data.begin());
}

// Replaces the 32-bit value stored under a name.
void PatchInt(Bytes &Data, const std::string &Name, int32_t Value)
{
    // Returns void because gtest's ASSERT macros return from the function they stand in; a failure
    // here ends the patching, not the calling test.
    size_t At = Find(Data, Name);
    ASSERT_NE(At, std::string::npos);
    // Steps over the length byte and the characters to the value's type byte, five bytes on for
    // "Rows".
    At += 1 + Name.size();
    // Only a value stored with four bytes can be overwritten in place; with a narrower type the
    // loop would run into the next property.
    ASSERT_EQ(Data[At], vaInt32);
    // The lowest byte goes first, so 2 becomes 02 00 00 00 and -1 becomes four FF bytes. The
    // stream keeps its length.
    for (int I = 0; I < 4; ++I)
        Data[At + 1 + static_cast<size_t>(I)] = static_cast<uint8_t>(Value >> (8 * I));
}

// Checks the stream by its property names alone: saving columns brings the common header entries
// and the column section, and nothing of the grid, the rows or the cell data.
TEST(GridLayout, ColumnsOnlyWithAllPropertiesHoldTheirCountsAndItems)
{
    TtsGrid Grid(nullptr);
    Grid.Col(2)->SetColor(clRed);
    Bytes Data = Save(Grid, PropKindBit(pkCols), TtsProperties::All(), false);
    for (const char *Present : {"SavePropKinds", "SaveData", "Properties", "AllProperties",
                                "ResetProps", "Cols", "DefaultColWidth", "ColProperties"})
        EXPECT_NE(Find(Data, Present), std::string::npos) << Present;
    // "Data" can be asked for here although "SaveData" is present, because Find compares the
    // length byte too.
    for (const char *Absent : {"Grid", "Rows", "DefaultRowHeight", "RowProperties", "Data"})
        EXPECT_EQ(Find(Data, Absent), std::string::npos) << Absent;
}

// Two column properties are set but only prColor is asked for. The stream must lack the other one,
// and a second grid loaded from it must get the colour and keep its own default for Is3D.
TEST(GridLayout, ChosenPropertiesAloneAreStored)
{
    TtsGrid Source(nullptr);
    Source.Col(2)->SetColor(clRed);
    Source.Col(2)->SetIs3D(true);
    Bytes Data = Save(Source, PropKindBit(pkCols), TtsProperties{prColor}, false);
    // The default width belongs to the column section as a whole, so it too is left out when only
    // chosen properties are saved.
    EXPECT_EQ(Find(Data, "DefaultColWidth"), std::string::npos);
    EXPECT_EQ(Find(Data, "Is3D"), std::string::npos);
    EXPECT_TRUE(Source.Col(2)->Is3D()) << "the copy is reset, not the grid";

    TtsGrid Target(nullptr);
    Load(Target, Data, cmaNone);
    EXPECT_EQ(Target.Col(2)->Color(), clRed);
    EXPECT_FALSE(Target.Col(2)->Is3D());
}

// The set is stored as a bit map, lowest bit first. The three chosen members show up as bit 0 of
// byte 0, bit 7 of byte 3 and bit 0 of byte 4, which are members 0, 31 and 32, so the map needs
// five bytes. Renumbering the property enum would change the meaning of saved layouts and breaks
// this test.
TEST(GridLayout, PropertiesBitNOfByteKIsMember8KPlusN)
{
    TtsGrid Grid(nullptr);
    Bytes Data = Save(Grid, PropKindBit(pkCells), TtsProperties{prColor, prTag, prData}, false);
    size_t At = Find(Data, "Properties");
    ASSERT_NE(At, std::string::npos);
    // One length byte and the ten characters of "Properties" lie before the value's type byte.
    At += 1 + 10;
    ASSERT_EQ(Data[At], vaString);
    ASSERT_EQ(Data[At + 1], 5);
    const uint8_t Expected[5] = {0x01, 0x00, 0x00, 0x80, 0x01};
    for (int K = 0; K < 5; ++K)
        EXPECT_EQ(Data[At + 5 + static_cast<size_t>(K)], Expected[K]) << K;
}

// Saves the cells with their data and compares the block under "Data" with what the store writes
// when asked directly, so the carrier may add nothing of its own inside the block.
TEST(GridLayout, DataIsTheStoresOwnBytes)
{
    TtsGrid Grid(nullptr);
    Grid.SetStoreData(true);
    Grid.SetCellValue(1, 2, Variant("one"));
    Grid.SetCellValue(3, 4, Variant("two"));
    Bytes Data = Save(Grid, PropKindBit(pkCells), TtsProperties::All(), true);
    TMemoryStream Own;
    Grid.Store()->SaveToStream(Own);
    size_t At = Find(Data, "Data");
    ASSERT_NE(At, std::string::npos);
    // Skips the length byte and the four letters of "Data".
    At += 5;
    ASSERT_EQ(Data[At], vaBinary);
    // A binary value has one type byte and a four-byte length before its contents, hence the
    // offset of 5. The slice is cut to the size of the store's own stream.
    Bytes Stored(Data.begin() + static_cast<std::ptrdiff_t>(At + 5),
                 Data.begin() +
                     static_cast<std::ptrdiff_t>(At + 5 + static_cast<size_t>(Own.Size())));
    EXPECT_EQ(Stored, Bytes(Own.Memory(), Own.Memory() + Own.Size()));

    TtsGrid Target(nullptr);
    Load(Target, Data, cmaNone);
    // The target was given no values itself, so this text can only have come through the loaded
    // block.
    EXPECT_EQ(VarToStr(Target.GetCellValue(3, 4)), "two");
}

// One layout is loaded twice. By name, stored column 3 lands in the target's column 1 and the
// column named "Unknown" goes nowhere; by number, both keep their places and the stored column
// count is taken over.
TEST(GridLayout, FieldNamesFindTheirColumnsAndUnknownOnesAreDropped)
{
    TtsGrid Source(nullptr);
    Source.SetStoreData(true);
    Source.Col(3)->SetFieldName("Age");
    Source.Col(3)->SetColor(clBlue);
    Source.Col(4)->SetFieldName("Unknown");
    Source.Col(4)->SetColor(clRed);
    Source.SetCellValue(3, 1, Variant("42"));
    Source.SetCellValue(4, 1, Variant("lost"));
    // Five differs from the six columns of the first target and from the four a new grid starts
    // with, so the two count checks below can tell a kept count from a loaded one.
    Source.SetCols(5);
    Bytes Data =
        Save(Source, PropKindBit(pkCols) | PropKindBit(pkCells), TtsProperties::All(), true);

    TtsGrid Target(nullptr);
    Target.SetCols(6);
    Target.Col(1)->SetFieldName("Age");
    Load(Target, Data, cmaFieldName);
    EXPECT_EQ(Target.Cols(), 6) << "matching by name keeps the grid's columns";
    EXPECT_EQ(Target.Col(1)->Color(), clBlue);
    EXPECT_EQ(VarToStr(Target.GetCellValue(1, 1)), "42");
    // Column 2 has no matching field name, so neither "42" nor "lost" may have strayed into it.
    EXPECT_TRUE(Target.GetCellValue(2, 1).IsEmpty());

    TtsGrid ByNumber(nullptr);
    Load(ByNumber, Data, cmaNone);
    EXPECT_EQ(ByNumber.Cols(), 5);
    EXPECT_EQ(ByNumber.Col(4)->Color(), clRed);
}

// Data row 3 is shown at display row 1. After loading, the mapping is checked both ways, since a
// move must update both directions together.
TEST(GridLayout, AMovedRowIsStoredAndMovedBack)
{
    TtsGrid Source(nullptr);
    Source.SetDisplayRownr(3, 1);
    Bytes Data = Save(Source, PropKindBit(pkRows), TtsProperties::All(), false);
    TtsGrid Target(nullptr);
    Load(Target, Data, cmaNone);
    EXPECT_EQ(Target.GetDisplayRow(3), 1);
    EXPECT_EQ(Target.GetDataRow(1), 3);
}

// A stored row or column that the grid or the layout does not have is
// refused, not filed past the end of the grid's tables.
TEST(GridLayout, ItemsOutsideTheGridAreRefused)
{
    TtsGrid Source(nullptr);
    Source.SetRows(9);
    // Colouring the last row gives it something to store, so the layout holds an item for row 9.
    Source.SetRowColor(9, clRed);
    Bytes Rows = Save(Source, PropKindBit(pkRows), TtsProperties::All(), false);
    // The count now says 4 while the item for row 9 is still in the stream.
    PatchInt(Rows, "Rows", 4);
    TtsGrid Target(nullptr);
    EXPECT_THROW(Load(Target, Rows, cmaNone), EReadError);

    TtsGrid Wide(nullptr);
    Wide.SetCols(6);
    Wide.Col(6)->SetFieldName("Last");
    Bytes Cols = Save(Wide, PropKindBit(pkCols), TtsProperties::All(), false);
    // Column 6 now lies beyond the layout's own count of 2.
    PatchInt(Cols, "Cols", 2);
    TtsGrid Named(nullptr);
    // The name does exist in this grid, so the match itself would succeed; the load must still be
    // refused because the stored column number exceeds the stored count.
    Named.Col(1)->SetFieldName("Last");
    EXPECT_THROW(Load(Named, Cols, cmaFieldName), EReadError);
    TtsGrid Numbered(nullptr);
    EXPECT_THROW(Load(Numbered, Cols, cmaNone), EReadError);
}

// Two stored picture columns with one field name go to one grid column;
// the pictures the store loaded must stay whole until the grid is gone.
TEST(GridLayout, TwoPictureColumnsOfOneNameIntoOneColumn)
{
    TBitmap First(4, 4);
    TBitmap Second(6, 6);
    Bytes Data;
    {
        // The source lives only in this block, so it is gone before the load and the target cannot
        // lean on any picture of the source grid.
        TtsGrid Source(nullptr);
        Source.SetStoreData(true);
        Source.Col(1)->SetFieldName("Photo");
        Source.Col(2)->SetFieldName("Photo");
        Source.Col(1)->SetControlType(ctPicture);
        Source.Col(2)->SetControlType(ctPicture);
        Source.SetCellValue(1, 1, BitmapToVariant(&First));
        Source.SetCellValue(2, 1, BitmapToVariant(&Second));
        Data = Save(Source, PropKindBit(pkCols) | PropKindBit(pkCells), TtsProperties::All(), true);
    }
    TtsGrid Target(nullptr);
    Target.Col(1)->SetFieldName("Photo");
    Target.Col(1)->SetControlType(ctPicture);
    Load(Target, Data, cmaFieldName);
    // Which of the two pictures wins is left open; the test only asks that the one in the cell is
    // still a usable bitmap. Reading its width and then destroying the grid both touch the loaded
    // picture.
    TBitmap *Shown = VariantToBitmap(Target.Store()->GetValue(1, 1));
    ASSERT_NE(Shown, nullptr);
    EXPECT_GT(Shown->Width(), 0);
}

} // namespace

namespace {

// Sets one property of each sort the grid section carries (a colour, an enumeration, a text, a
// nested font and a control field) and reads them all back from a fresh grid.
TEST(GridLayout, TheWholeGridTravelsUnderGrid)
{
    TtsGrid Source(nullptr);
    Source.SetLineColor(clRed);
    Source.SetGridMode(gmBrowse);
    Source.SetCheckBoxValues("Y|N");
    Source.HeadingFont()->SetName("Courier New");
    Source.ControlFields.Anchors = 0x0F;
    Bytes Data = Save(Source, PropKindBit(pkGrid), TtsProperties::All(), false);
    EXPECT_NE(Find(Data, "Grid"), std::string::npos);
    TtsGrid Target(nullptr);
    Load(Target, Data, cmaNone);
    EXPECT_EQ(Target.LineColor(), clRed);
    EXPECT_EQ(Target.GridMode(), gmBrowse);
    EXPECT_EQ(Target.CheckBoxValues(), "Y|N");
    EXPECT_EQ(Target.HeadingFont()->Name(), "Courier New");
    EXPECT_EQ(Target.ControlFields.Anchors, 0x0F);
    // The loading state is raised only while a layout is read; a grid left in it would go on
    // behaving as if half loaded.
    EXPECT_FALSE(Target.InState(csLoading));
}

} // namespace

namespace {

// Tries a negative count, 2097152 and the largest 32-bit value for rows and for columns, six loads
// in all, each on a fresh grid.
TEST(GridLayout, CountsBeyondTheLayoutBoundsAreRefused)
{
    TtsGrid Source(nullptr);
    Bytes Data =
        Save(Source, PropKindBit(pkRows) | PropKindBit(pkCols), TtsProperties::All(), false);
    for (const char *Name : {"Rows", "Cols"})
        for (int32_t Count : {-1, 1 << 21, INT32_MAX}) {
            // Patches a copy, so every load sees exactly one damaged count.
            Bytes Damaged = Data;
            PatchInt(Damaged, Name, Count);
            TtsGrid Target(nullptr);
            EXPECT_THROW(Load(Target, Damaged, cmaNone), EReadError) << Name << " " << Count;
            // The refusal has to come before the count is applied: the grid still has the four
            // rows and columns it started with.
            EXPECT_EQ(Target.Rows(), 4);
            EXPECT_EQ(Target.Cols(), 4);
        }
}

} // namespace

namespace {

// Older streams name alignments the older way and the grid mode as an edit
// mode; both are read and turned into today's properties.
TEST(GridLayout, OlderPropertiesAreReadIntoTodaysOnes)
{
    // The stream is written by hand as name and value pairs closed by a list end, which is what
    // ReadProperties expects; without the end mark the reader would run on past the last pair.
    TMemoryStream S;
    TWriter W(S);
    W.WriteShortText("Alignment");
    // Written in capitals on purpose: identifiers are matched without regard to case.
    W.WriteIdent("TARIGHTJUSTIFY");
    W.WriteShortText("Align");
    W.WriteBoolean(true);
    W.WriteShortText("HeadingAlignment");
    W.WriteIdent("taCenter");
    W.WriteShortText("HeadingAlign");
    W.WriteBoolean(true);
    W.WriteListEnd();
    S.SetPosition(0);
    TtsGrid Grid(nullptr);
    TReader R(S);
    R.ReadProperties(Grid.Col(1));
    EXPECT_EQ(Grid.Col(1)->GetHorzAlignment(), htaRight);
    EXPECT_EQ(Grid.Col(1)->HeadingHorzAlignment(), htaCenter);

    TMemoryStream G;
    TWriter GW(G);
    GW.WriteShortText("EditMode");
    GW.WriteIdent("emBrowse");
    GW.WriteListEnd();
    G.SetPosition(0);
    TReader GR(G);
    GR.ReadProperties(&Grid);
    EXPECT_EQ(Grid.GridMode(), gmBrowse);
    // Names are compared without case. Text that names no mode gives emEdit and the number 9 gives
    // gmEdit, so odd values fall back to editing instead of failing.
    EXPECT_EQ(EditModeStrValue("EMNONE"), emNone);
    EXPECT_EQ(EditModeStrValue("anything"), emEdit);
    EXPECT_EQ(EditModeToGridMode(static_cast<TtsEditMode>(9)), gmEdit);
}

} // namespace
