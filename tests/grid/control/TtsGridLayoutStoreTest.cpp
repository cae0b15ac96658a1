// Saving and loading a grid's layout through the grid: streams, files and
// the registry, the names a form description carries, and damaged layouts.
#include "grid/control/TtsGrid.h"
#include "grid/control/TtsGridStreamComponent.h"
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/TStream.h"
#include "tests/support/ScratchDir.h"
#include "grid/parts/TtsCol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Layouts are turned into plain byte vectors and back, so a check can compare, cut or alter them
// before a grid reads them. SaveGrid and LoadGrid go through the grid's own stream methods,
// WriteForm and ReadForm treat the grid as a component, and Properties with ReadProps handles a
// bare property list. Model reduces a grid to named strings for comparing source and target, and
// Holds looks for a stored name in the bytes. The registry checks run against a file in a scratch
// folder that the fixture sets up.
Bytes SaveGrid(TtsBaseGrid &Grid, bool Data = true)
{
    TMemoryStream S;
    Grid.SaveToStream(S, Data);
    return Bytes(S.Memory(), S.Memory() + S.Size());
}

// An empty vector writes nothing, which leaves an empty stream for the load to refuse. The
// position goes back to 0 because writing left it behind the last byte.
void LoadGrid(TtsBaseGrid &Grid, const Bytes &Data, TtsColMatch Match = cmaNone)
{
    TMemoryStream S;
    if (!Data.empty())
        S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    S.SetPosition(0);
    Grid.LoadFromStream(S, Match);
}

// Names are stored with a length byte in front, and the search includes it: "Grid" is looked up as
// 4, G, r, i, d and so does not match inside a longer name such as GridMode. The length must fit
// in one byte.
bool Holds(const Bytes &Data, const std::string &Name)
{
    Bytes Key{static_cast<uint8_t>(Name.size())};
    Key.insert(Key.end(), Name.begin(), Name.end());
    return std::search(Data.begin(), Data.end(), Key.begin(), Key.end()) != Data.end();
}

// What a user sees of a layout, kept in plain containers: compared after a
// round trip, so that a setting lost or misplaced shows by name.
std::map<std::string, std::string> Model(TtsBaseGrid &Grid)
{
    std::map<std::string, std::string> M;
    M["cols"] = std::to_string(Grid.Cols());
    M["rows"] = std::to_string(Grid.Rows());
    M["linecolor"] = std::to_string(Grid.LineColor());
    M["mode"] = std::to_string(Grid.GridMode());
    for (int32_t C = 1; C <= Grid.Cols(); ++C) {
        TtsCol *Col = Grid.Col(C);
        std::string K = "col" + std::to_string(C);
        M[K + ".width"] = std::to_string(Col->Width());
        M[K + ".color"] = std::to_string(Col->Color());
        M[K + ".heading"] = Col->GetHeading();
        M[K + ".field"] = Col->FieldName();
        M[K + ".align"] = std::to_string(Col->GetHorzAlignment());
        M[K + ".display"] = std::to_string(Grid.GetDisplayCol(C));
    }
    for (int32_t R = 1; R <= Grid.Rows(); ++R) {
        std::string K = "row" + std::to_string(R);
        M[K + ".height"] = std::to_string(Grid.GetRowHeight(R));
        M[K + ".color"] = std::to_string(Grid.GetRowColor(R));
        M[K + ".display"] = std::to_string(Grid.GetDisplayRow(R));
        for (int32_t C = 1; C <= Grid.Cols(); ++C) {
            std::string Cell = "cell" + std::to_string(C) + "," + std::to_string(R);
            M[Cell + ".color"] = std::to_string(Grid.GetCellColor(C, R));
            // Values count only where the grid stores them itself, so two grids that differ in
            // StoreData have models with different keys.
            if (Grid.StoreData())
                M[Cell + ".value"] = VarToStr(Grid.GetCellValue(C, R));
        }
    }
    return M;
}

struct LayoutCase
{
    const char *Name;
    std::function<void(TtsGrid &)> Change;
};

TEST(GridLayoutStore, SavedLayoutsLoadBackAsTheyWere)
{
    const std::vector<LayoutCase> Cases = {
        {"defaults", [](TtsGrid &) {}},
        {"counts",
         [](TtsGrid &G) {
             G.SetCols(7);
             G.SetRows(12);
         }},
        {"column settings",
         [](TtsGrid &G) {
             G.Col(2)->SetColor(clRed);
             G.Col(2)->SetWidth(91);
             G.Col(3)->SetHeading("Two words");
             G.Col(4)->SetFieldName("Age");
             G.Col(1)->SetHorzAlignment(htaRight);
         }},
        {"moved column", [](TtsGrid &G) { G.SetDisplayColnr(4, 1); }},
        {"row settings",
         [](TtsGrid &G) {
             G.SetRowColor(2, clBlue);
             G.SetRowHeight(3, 40);
         }},
        {"moved rows",
         [](TtsGrid &G) {
             G.SetDisplayRownr(4, 1);
             G.SetDisplayRownr(2, 3);
         }},
        {"cell settings",
         [](TtsGrid &G) {
             G.SetCellColor(1, 1, clYellow);
             G.SetCellColor(4, 3, clGreen);
         }},
        {"values",
         [](TtsGrid &G) {
             G.SetStoreData(true);
             G.SetCellValue(1, 1, Variant("one"));
             G.SetCellValue(4, 4, Variant("\"&'<"));
         }},
        {"grid settings",
         [](TtsGrid &G) {
             G.SetLineColor(clRed);
             G.SetGridMode(gmBrowse);
         }},
    };
    for (const LayoutCase &Case : Cases) {
        TtsGrid Source(nullptr);
        Case.Change(Source);
        Bytes Data = SaveGrid(Source);
        TtsGrid Target(nullptr);
        // The target has to store values like the source before the models are compared, since
        // Model leaves the value entries out otherwise.
        if (Source.StoreData())
            Target.SetStoreData(true);
        LoadGrid(Target, Data);
        EXPECT_EQ(Model(Target), Model(Source)) << Case.Name;
        // Comparing the bytes of a second save also covers settings that Model does not read.
        Bytes Again = SaveGrid(Target);
        EXPECT_EQ(Again, Data) << Case.Name << ": saved again, the bytes are the same";
        EXPECT_FALSE(Target.Reading()) << Case.Name;
        EXPECT_FALSE(Target.FastAssign()) << Case.Name;
        EXPECT_EQ(Target.LoadColMatch(), cmaNone) << Case.Name;
    }
}

// Each damaged form is refused with the reader's own message, and the grid
// leaves its loading state.
TEST(GridLayoutStore, DamagedLayoutsAreRefusedWithTheirMessage)
{
    TtsGrid Source(nullptr);
    Source.Col(2)->SetColor(clRed);
    Bytes Good = SaveGrid(Source);
    Bytes OtherClass;
    {
        TMemoryStream S;
        // Writing the grid directly puts TtsGrid at the root, where a layout has the carrier
        // TtsGridStreamComponent, so the bytes are well formed but of the wrong class.
        WriteComponent(S, &Source);
        OtherClass.assign(S.Memory(), S.Memory() + S.Size());
    }
    Bytes Unknown = Good;
    // The first property name is "SavePropKinds"; one letter changed makes
    // a name no carrier knows.
    auto At = std::search(Unknown.begin(), Unknown.end(), std::begin("SavePropKinds"),
                          std::end("SavePropKinds") - 1);
    ASSERT_NE(At, Unknown.end());
    *At = 'X';
    struct Damage
    {
        const char *Name;
        Bytes Data;
        const char *Message;
    };
    // One byte makes the difference: a stream that lacks just its last byte is refused like one
    // cut in half, with the same message.
    const std::vector<Damage> Cases = {
        {"empty", {}, "Stream read error"},
        {"another signature", Bytes{'P', 'X', 'C', '0', 0, 0}, "Invalid stream format"},
        {"cut in half", Bytes(Good.begin(), Good.begin() + static_cast<long>(Good.size() / 2)),
         "Stream read error"},
        {"cut before the end", Bytes(Good.begin(), Good.end() - 1), "Stream read error"},
        {"another class", OtherClass, "Stream holds a TtsGrid, not a TtsGridStreamComponent"},
        {"unknown name", Unknown, "Property XavePropKinds does not exist"},
    };
    for (const Damage &Case : Cases) {
        TtsGrid Target(nullptr);
        try {
            LoadGrid(Target, Case.Data);
            ADD_FAILURE() << Case.Name << ": accepted";
        } catch (const EReadError &E) {
            EXPECT_EQ(std::string(E.Message()), Case.Message) << Case.Name;
        }
        // These are checked after the exception, so a load that fails part of the way has to reset
        // the states it entered, just as a complete one does.
        EXPECT_FALSE(Target.Reading()) << Case.Name;
        EXPECT_FALSE(Target.FastAssign()) << Case.Name;
        EXPECT_FALSE(Target.InState(csLoading)) << Case.Name;
    }
}

TEST(GridLayoutStore, TwoLoadsByFieldNameInARow)
{
    TtsGrid Source(nullptr);
    Source.SetStoreData(true);
    Source.Col(1)->SetFieldName("Age");
    Source.Col(1)->SetColor(clBlue);
    Source.SetCellValue(1, 2, Variant("42"));
    Bytes Data = SaveGrid(Source);

    TtsGrid Target(nullptr);
    // The field Age sits in column 1 of the source and column 3 here, so the value of cell 1,2 has
    // to arrive at 3,2 and cell 1,2 has to stay empty. The second round shows that matching by
    // name leaves nothing in the grid that upsets a later load.
    Target.Col(3)->SetFieldName("Age");
    for (int Load = 0; Load < 2; ++Load) {
        LoadGrid(Target, Data, cmaFieldName);
        EXPECT_EQ(Target.Col(3)->Color(), clBlue) << Load;
        EXPECT_EQ(VarToStr(Target.GetCellValue(3, 2)), "42") << Load;
        EXPECT_TRUE(Target.GetCellValue(1, 2).IsEmpty()) << Load;
    }
}

// ---- The grid in a form description ----

Bytes WriteForm(TtsGrid &Grid)
{
    // Unlike SaveGrid, this writes the grid itself as the root component, the way a form
    // description holds it, and so uses the grid's own property names.
    TMemoryStream S;
    WriteComponent(S, &Grid);
    return Bytes(S.Memory(), S.Memory() + S.Size());
}

void ReadForm(TtsGrid &Grid, const Bytes &Data)
{
    TMemoryStream S;
    S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    S.SetPosition(0);
    ReadComponent(S, &Grid);
}

TEST(GridLayoutStore, AFormDescriptionNamesOnlyWhatTheGridHolds)
{
    struct FormCase
    {
        const char *Name;
        std::function<void(TtsGrid &)> Change;
        std::vector<const char *> Present;
    };
    const std::vector<FormCase> Cases = {
        {"defaults", [](TtsGrid &) {}, {}},
        {"column colour", [](TtsGrid &G) { G.Col(2)->SetColor(clRed); }, {"ColProperties"}},
        {"moved rows only", [](TtsGrid &G) { G.SetDisplayRownr(3, 1); }, {"RowProperties"}},
        {"cell colour", [](TtsGrid &G) { G.SetCellColor(2, 2, clRed); }, {"CellProperties"}},
        {"values",
         [](TtsGrid &G) {
             G.SetStoreData(true);
             G.SetCellValue(1, 1, Variant("x"));
         },
         {"Data"}},
        {"image lists", [](TtsGrid &G) { G.ImageListIds().Add("{A}"); }, {"ImageListIds"}},
    };
    // The last four names are in no Present list, so a form description must never contain them;
    // they are older names that the grid still reads, as OlderFormPropertiesAreRead shows.
    const std::vector<const char *> All = {"ColProperties", "RowProperties", "CellProperties",
                                           "Data",          "ImageListIds",  "ColWidths",
                                           "RowHeights",    "EditMode",      "HeadingAlignment"};
    for (const FormCase &Case : Cases) {
        TtsGrid Source(nullptr);
        Case.Change(Source);
        Bytes Form = WriteForm(Source);
        for (const char *Name : All) {
            // Compared as strings, because == on two const char pointers would compare addresses.
            bool Wanted = std::find_if(Case.Present.begin(), Case.Present.end(), [&](auto P) {
                              return std::string(P) == Name;
                          }) != Case.Present.end();
            EXPECT_EQ(Holds(Form, Name), Wanted) << Case.Name << ": " << Name;
        }
        TtsGrid Target(nullptr);
        ReadForm(Target, Form);
        EXPECT_EQ(Model(Target), Model(Source)) << Case.Name;
        EXPECT_EQ(Target.ImageListIds().CommaText(), Source.ImageListIds().CommaText());
    }
    // A moved row writes one item per display position holding another row.
    TtsGrid Moved(nullptr);
    Moved.SetDisplayRownr(3, 1);
    TtsGridStreamComponent Carrier(&Moved);
    EXPECT_EQ(Carrier.FillRows()->Count(), 3) << "rows 3, 1 and 2 all moved";
}

TEST(GridLayoutStore, TheCarrierWritesTheCollectionsNotTheGridInside)
{
    TtsGrid Source(nullptr);
    Source.Col(2)->SetColor(clRed);
    Source.SetStoreData(true);
    Source.SetCellValue(1, 1, Variant("x"));
    TMemoryStream S;
    // Only the grid kind is asked for, so the red column and the stored value must not bring their
    // collections into the stream, even with all properties and data switched on.
    TtsGridStreamComponent::SaveLayout(Source, S, PropKindBit(pkGrid), TtsProperties::All(), true);
    Bytes Data(S.Memory(), S.Memory() + S.Size());
    EXPECT_TRUE(Holds(Data, "Grid"));
    EXPECT_FALSE(Holds(Data, "ColProperties"));
    EXPECT_FALSE(Holds(Data, "CellProperties"));
    EXPECT_TRUE(Source.GetSaveAllProps()) << "the count is back at 0";
    Source.SetSaveAllProps(true);
    EXPECT_TRUE(Source.GetSaveAllProps()) << "the count does not go below 0";
    // Passing false counts up and passing true counts down, and the answer is true only at 0: two
    // calls take the count to 2 and the third back to 1, so the answer is still false.
    Source.SetSaveAllProps(false);
    Source.SetSaveAllProps(false);
    Source.SetSaveAllProps(true);
    EXPECT_FALSE(Source.GetSaveAllProps());
}

// Hand-written property lists as older form descriptions carry them.
Bytes Properties(const std::function<void(TWriter &)> &Write)
{
    TMemoryStream S;
    TWriter W(S);
    Write(W);
    // This end mark closes the whole property list; lists inside it, such as those of IntList,
    // close themselves.
    W.WriteListEnd();
    return Bytes(S.Memory(), S.Memory() + S.Size());
}

// The bytes carry no signature or class name, so the reader is used directly instead of
// ReadComponent.
void ReadProps(TtsGrid &Grid, const Bytes &Data)
{
    TMemoryStream S;
    S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    S.SetPosition(0);
    TReader R(S);
    R.ReadProperties(&Grid);
}

// Writes a name followed by integers between list marks; no count is stored, so the end mark tells
// how many there are.
void IntList(TWriter &W, const char *Name, std::initializer_list<int32_t> Values)
{
    W.WriteShortText(Name);
    W.WriteListBegin();
    for (int32_t V : Values)
        W.WriteInteger(V);
    W.WriteListEnd();
}

TEST(GridLayoutStore, OlderFormPropertiesAreRead)
{
    TtsGrid Grid(nullptr);
    ReadProps(Grid, Properties([](TWriter &W) {
                  W.WriteShortText("EditMode");
                  W.WriteIdent("emBrowse");
                  W.WriteShortText("HeadingAlignment");
                  W.WriteIdent("taRightJustify");
              }));
    EXPECT_EQ(Grid.GridMode(), gmBrowse);
    EXPECT_EQ(Grid.HeadingAlignment(), 1);
    EXPECT_EQ(Grid.HeadingHorzAlignment(), htaRight);

    // The grid is reused and still has right alignment from above, so TACENTER has to replace it
    // and taLeftJustify has to replace the centre. Letter case does not matter, and an unknown
    // word gives the default instead of an error.
    const std::vector<std::pair<const char *, TtsHorzAlignment>> Alignments = {
        {"TACENTER", htaCenter}, {"taLeftJustify", htaDefault}, {"other", htaDefault}};
    for (const auto &Case : Alignments) {
        ReadProps(Grid, Properties([&](TWriter &W) {
                      W.WriteShortText("HeadingAlignment");
                      W.WriteIdent(Case.first);
                  }));
        EXPECT_EQ(Grid.HeadingHorzAlignment(), Case.second) << Case.first;
    }

    // Entry 0 is the row bar; entries past the last column are dropped.
    ReadProps(Grid, Properties([](TWriter &W) {
                  IntList(W, "ColWidths", {20, 30, 40, 50, 60, 70, 80});
                  IntList(W, "RowHeights", {18, 25});
              }));
    // With four columns, widths 0 to 4 go to the row bar and columns 1 to 4, while 70 and 80 find
    // no column and add none. Height 25 is entry 1 and belongs to row 1.
    EXPECT_EQ(Grid.GetRowBarWidth(), 20);
    EXPECT_EQ(Grid.Col(1)->Width(), 30);
    EXPECT_EQ(Grid.Col(4)->Width(), 60);
    EXPECT_EQ(Grid.Cols(), 4);
    EXPECT_EQ(Grid.GetRowHeight(1), 25);
}

TEST(GridLayoutStore, NegativeStoredExtentsAreRefused)
{
    for (const char *Name : {"ColWidths", "RowHeights"}) {
        TtsGrid Grid(nullptr);
        int32_t Width = Grid.Col(2)->Width();
        try {
            // Entry 2 holds the -5, after the row bar's 14 and column 1's 30, so for ColWidths
            // column 2 is the one that would take it, and its width has to stay as it was.
            ReadProps(Grid, Properties([&](TWriter &W) { IntList(W, Name, {14, 30, -5}); }));
            ADD_FAILURE() << Name;
        } catch (const EReadError &E) {
            EXPECT_EQ(std::string(E.Message()),
                      std::string("Stored ") + (Name[0] == 'C' ? "column width" : "row height") +
                          " -5 is negative");
        }
        EXPECT_EQ(Grid.Col(2)->Width(), Width);
    }
}

// ---- Files and the registry ----

std::string TextOf(const Bytes &Data) { return std::string(Data.begin(), Data.end()); }

TEST(GridLayoutStore, FilesHoldTheStreamAndAFailedSaveKeepsTheOldFile)
{
    ScratchDir Dir("gridlayout");
    TtsGrid Source(nullptr);
    Source.Col(2)->SetColor(clRed);
    std::string Path = Dir / "grid.lay";
    Source.SaveToFile(Path, false);
    EXPECT_EQ(ReadWholeFile(Path), TextOf(SaveGrid(Source, false)));
    TtsGrid Target(nullptr);
    Target.LoadFromFile(Path, cmaNone);
    EXPECT_EQ(Target.Col(2)->Color(), clRed);

    // A grid whose name cannot be stored fails half-way through the stream.
    TtsGrid Broken(nullptr);
    // The name is written with a one-byte length, which reaches 255, so 300 letters raise
    // EWriteError while the stream is being written.
    Broken.SetName(std::string(300, 'n'));
    EXPECT_THROW(Broken.SaveToFile(Path, false), EWriteError);
    EXPECT_EQ(ReadWholeFile(Path), TextOf(SaveGrid(Source, false)));
    EXPECT_FALSE(Broken.LayoutWriting());
    EXPECT_FALSE(Broken.FastAssign());
    // Counts the entries of the folder: grid.lay alone may remain, so anything a failed save made
    // on the way has to be gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no file left beside it";

    std::string Missing = Dir / "missing.lay";
    try {
        Target.LoadFromFile(Missing, cmaNone);
        ADD_FAILURE();
    } catch (const EFOpenError &E) {
        EXPECT_EQ(std::string(E.Message()),
                  "Cannot open file \"" + Missing + "\". No such file or directory");
    }
}

// The registry's file name is set by a static call and so is shared by the whole process; each
// test sets it anew, and TearDown replaces it before Dir, a member, is destroyed.
class GridLayoutRegistry : public ::testing::Test
{
protected:
    void SetUp() override { TRegistry::SetFileName(Dir / "registry.ini"); }
    void TearDown() override { TRegistry::SetFileName(""); }
    ScratchDir Dir{"gridreg"};
};

TEST_F(GridLayoutRegistry, LayoutsAsBinaryValuesAndAsFiles)
{
    TtsGrid Source(nullptr);
    Source.Col(3)->SetColor(clRed);
    Source.SaveToRegistry("Software\\Perlix\\Grids", "Binary", "", false);
    {
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Perlix\\Grids", false));
        EXPECT_EQ(Reg.GetDataType("Binary"), rdBinary);
        EXPECT_EQ(Reg.ReadBinaryData("Binary"), SaveGrid(Source, false));
    }
    TtsGrid FromBinary(nullptr);
    EXPECT_TRUE(FromBinary.LoadFromRegistry("Software\\Perlix\\Grids", "Binary", cmaNone));
    EXPECT_EQ(FromBinary.Col(3)->Color(), clRed);

    std::string Relative = "layout.lay";
    std::filesystem::path Old = std::filesystem::current_path();
    // The relative name is resolved against the folder current at the time of saving, and the full
    // path goes into the registry. The old folder is restored before loading, so a stored relative
    // name would not be found.
    std::filesystem::current_path(Dir.Path());
    Source.SaveToRegistry("\\\\HKEY_CURRENT_USER\\Software\\Perlix\\Grids", "File", Relative,
                          false);
    std::filesystem::current_path(Old);
    {
        TRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Perlix\\Grids", false));
        EXPECT_EQ(Reg.GetDataType("File"), rdString);
        EXPECT_EQ(Reg.ReadString("File"), (Dir.Path() / Relative).string());
        Reg.WriteString("Empty", "");
        Reg.WriteInteger("Number", 3);
    }
    TtsGrid FromFile(nullptr);
    EXPECT_TRUE(FromFile.LoadFromRegistry("Software\\Perlix\\Grids", "File", cmaNone));
    EXPECT_EQ(FromFile.Col(3)->Color(), clRed);

    struct Miss
    {
        const char *Key;
        const char *Value;
    };
    // A missing key, a missing value and values that lead to no layout answer false instead of
    // raising. The blue line colour is set first to show that the grid was left alone.
    for (const Miss &Case :
         {Miss{"Software\\Perlix\\None", "Binary"}, Miss{"Software\\Perlix\\Grids", "Empty"},
          Miss{"Software\\Perlix\\Grids", "Number"}, Miss{"Software\\Perlix\\Grids", "Absent"}}) {
        TtsGrid Grid(nullptr);
        Grid.SetLineColor(clBlue);
        EXPECT_FALSE(Grid.LoadFromRegistry(Case.Key, Case.Value, cmaNone)) << Case.Value;
        EXPECT_EQ(Grid.LineColor(), clBlue) << Case.Value;
    }
    TRegistry Reg;
    EXPECT_FALSE(Reg.KeyExists("\\Software\\Perlix\\None")) << "loading creates no key";
    try {
        // Saving is stricter than loading from a missing key: a root name that is not known
        // raises, and the message names it without the rest of the path.
        Source.SaveToRegistry("\\\\HKEY_NOWHERE\\Software", "X", "", false);
        ADD_FAILURE();
    } catch (const ERegistryException &E) {
        EXPECT_EQ(std::string(E.Message()), "Unknown registry key HKEY_NOWHERE");
    }
}

TEST(GridLayoutStore, AlignmentIsSavedAsOneSetting)
{
    TtsGrid Source(nullptr);
    Source.Col(2)->SetHorzAlignment(htaRight);
    Source.Col(2)->SetColor(clRed);
    TMemoryStream S;
    // The set holds prAlign alone, so the red of the same column stays out of the stream although
    // the source has it.
    TtsProperties Align;
    Align.Include(prAlign);
    Source.SavePropToStream(S, PropKindBit(pkCols), Align, false);
    S.SetPosition(0);
    TtsGrid Target(nullptr);
    Target.LoadFromStream(S, cmaNone);
    EXPECT_EQ(Target.Col(2)->GetHorzAlignment(), htaRight);
    EXPECT_NE(Target.Col(2)->Color(), clRed) << "only the chosen properties travel";
}

} // namespace
