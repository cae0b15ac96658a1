// The grid's CSV and XML exports, byte for byte, on a small grid with a
// hidden, a moved and a picture column.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/FileReplace.h"
#include "platform/vcl/TFont.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Exports a small grid to files in a scratch directory and compares what is read back with the
// expected text. Most cases compare raw bytes; the case with awkward headings and values runs the
// XML through a small start-tag reader instead, so it checks what a reader would see rather than
// how it was escaped. The export cases share a fixture that is built anew for each test, so a test
// may change columns, rows and handlers freely. The HTML cases at the end build their own grid and
// compare returned strings without touching a file.
std::string ReadFile(const std::string &Name)
{
    // Binary mode keeps "\r\n" as two bytes on every platform, which the byte comparisons need. A
    // file that cannot be opened reads as an empty string, so a missing export shows up as a
    // mismatch.
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Replaces any earlier content. The stream closes on return, so the bytes are in the file before
// the caller starts an export over it.
void WriteFile(const std::string &Name, const std::string &Bytes)
{
    std::ofstream Out(Name, std::ios::binary);
    Out << Bytes;
}

// A start tag of an XML text, its attribute values read as an XML reader
// reads them: references decoded, and a tab or line end written as itself
// taken as a blank.
struct XmlElement
{
    std::string Name;
    // Keyed by name, so the order of attributes is lost and a repeated attribute keeps its last
    // value.
    std::map<std::string, std::string> Attributes;
};

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string &Out, unsigned long Code)
{
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        // Two bytes: 0xE9 gives 0xC3 0xA9, the top five bits in the first byte and the low six in
        // the second.
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        // Three bytes of four, six and six bits: 0x20AC gives 0xE2 0x82 0xAC.
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

// The start tags of Text in order; Error names the first thing that is not
// XML as this reader knows it (an unquoted value, an unknown reference, a
// "<" or "&" left bare in a value).
std::vector<XmlElement> StartTags(const std::string &Text, std::string &Error)
{
    std::vector<XmlElement> Tags;
    size_t At = 0;
    // Keeps the first message and reads At when called, so the offset is where the reader stood at
    // the fault. Error is not cleared here; the caller must pass it in empty.
    auto Fail = [&](const std::string &What) {
        if (Error.empty())
            Error = What + " at byte " + std::to_string(At);
    };
    auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
    // A finished tag leaves At on its '>' or '/', so the next search skips the rest of that tag
    // and any text between tags.
    while ((At = Text.find('<', At)) != std::string::npos) {
        ++At;
        // Declarations, comments and end tags carry nothing the tests look at. At is already past
        // the '<', so the search moves on.
        if (At < Text.size() && (Text[At] == '?' || Text[At] == '!' || Text[At] == '/'))
            continue;
        XmlElement E;
        while (At < Text.size() && !Blank(Text[At]) && Text[At] != '>' && Text[At] != '/')
            E.Name += Text[At++];
        for (;;) {
            while (At < Text.size() && Blank(Text[At]))
                ++At;
            if (At >= Text.size()) {
                Fail("an unended tag");
                return Tags;
            }
            if (Text[At] == '>' || Text[At] == '/')
                break;
            std::string Name;
            while (At < Text.size() && Text[At] != '=' && !Blank(Text[At]))
                Name += Text[At++];
            // The length test comes before Text[At + 1] is read. A blank on either side of '=' is
            // refused as well, so the reader is stricter here than XML itself.
            if (At >= Text.size() || Text[At] != '=' || At + 1 >= Text.size() ||
                (Text[At + 1] != '"' && Text[At + 1] != '\'')) {
                Fail("an unquoted value");
                return Tags;
            }
            const char Quote = Text[At + 1];
            At += 2;
            std::string Value;
            while (At < Text.size() && Text[At] != Quote) {
                const char C = Text[At];
                if (C == '<') {
                    Fail("a bare '<' in a value");
                    return Tags;
                }
                if (C != '&') {
                    // A line break written raw comes back as blanks while one written as a
                    // reference is kept, so an export that fails to escape it fails the
                    // comparison.
                    Value += Blank(C) ? ' ' : C;
                    ++At;
                    continue;
                }
                const size_t End = Text.find(';', At);
                if (End == std::string::npos) {
                    Fail("an unended reference");
                    return Tags;
                }
                // The text between '&' and ';': for "&lt;" with At 0, End is 3 and the two
                // characters "lt" are taken.
                const std::string Ref = Text.substr(At + 1, End - At - 1);
                static const std::map<std::string, char> Named{
                    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
                // The hexadecimal form must be tried before the decimal one, because "#x41" also
                // begins with '#' and std::stoul would throw on "x41".
                if (Named.count(Ref))
                    Value += Named.at(Ref);
                else if (Ref.size() > 2 && Ref[0] == '#' && Ref[1] == 'x')
                    AppendUtf8(Value, std::stoul(Ref.substr(2), nullptr, 16));
                else if (Ref.size() > 1 && Ref[0] == '#')
                    AppendUtf8(Value, std::stoul(Ref.substr(1)));
                else {
                    Fail("an unknown reference &" + Ref + ";");
                    return Tags;
                }
                At = End + 1;
            }
            // Steps over the closing quote. If the text ended inside the value, At is now past the
            // end and the next round reports an unended tag.
            ++At;
            E.Attributes[Name] = Value;
        }
        Tags.push_back(E);
    }
    return Tags;
}

class GridExport : public ::testing::Test
{
protected:
    // Data columns: 1 "First name", 2 "Age" (hidden), 3 "Photo" (picture),
    // 4 "Note"; column 4 shown first. Two rows.
    GridExport()
    {
        Grid.SetName("tsGrid1");
        Grid.SetStoreData(true);
        // The column count is not set, so the expected files rely on the grid starting with four
        // columns.
        Grid.SetRows(2);
        Grid.Col(1)->SetHeading("First name");
        Grid.Col(2)->SetHeading("Age");
        Grid.Col(2)->SetVisible(false);
        Grid.Col(3)->SetHeading("Photo");
        Grid.Col(3)->SetControlType(ctPicture);
        Grid.Col(4)->SetHeading("Note");
        // Changes the display order only. The calls below still address cells by data column, so
        // column 4 remains "Note".
        Grid.MoveDisplayCol(4, 1);
        Grid.SetCellValue(1, 1, Variant("Ann"));
        Grid.SetCellValue(2, 1, Variant(41));
        Grid.SetCellValue(3, 1, Variant("pic"));
        // Holds the characters that need care in either format: CSV must double the quote, and XML
        // must write all four as references.
        Grid.SetCellValue(4, 1, Variant("\"&'<"));
        // The comma shows that the quotes keep a delimiter inside its field. Columns 2 and 3 of
        // this row stay unset, which gives Age="" in the XML.
        Grid.SetCellValue(1, 2, Variant("Bo, b"));
        Grid.SetCellValue(4, 2, Variant("x"));
    }

    std::string Path(const char *Name) const { return Dir / Name; }

    ScratchDir Dir{"gridexport"};
    TtsGrid Grid{nullptr};
};

TEST_F(GridExport, CsvFollowsDisplayOrderAndSkipsHiddenAndPictureColumns)
{
    // The expected texts below depend on the move having taken effect, so stop here if it has not.
    ASSERT_EQ(Grid.GetDataColnr(1), 4);
    struct Case
    {
        const char *Delimiter;
        const char *Expected;
    };
    // The delimiter also follows the last field of a line. "#9" stands for the character with code
    // 9, a tab, and a delimiter of several characters is written whole.
    const Case Cases[] = {
        {",", "\"Note\",\"First name\",\r\n\"\"\"&'<\",\"Ann\",\r\n\"x\",\"Bo, b\",\r\n"},
        {"#9", "\"Note\"\t\"First name\"\t\r\n\"\"\"&'<\"\t\"Ann\"\t\r\n\"x\"\t\"Bo, b\"\t\r\n"},
        {"ab", "\"Note\"ab\"First name\"ab\r\n\"\"\"&'<\"ab\"Ann\"ab\r\n\"x\"ab\"Bo, b\"ab\r\n"},
    };
    for (const Case &C : Cases) {
        Grid.ExportDelimiter = C.Delimiter;
        Grid.ExportCSV(Path("out.csv"));
        EXPECT_EQ(ReadFile(Path("out.csv")), C.Expected) << C.Delimiter;
    }
}

TEST_F(GridExport, CsvWithoutRowsOrVisibleColumns)
{
    Grid.SetRows(0);
    Grid.ExportCSV(Path("a.csv"));
    EXPECT_EQ(ReadFile(Path("a.csv")), "\"Note\",\"First name\",\r\n");

    // Columns 2 and 3 are already left out, so hiding 1 and 4 leaves no fields. The heading line
    // and the two rows still write their line ends, three in all.
    Grid.SetRows(2);
    Grid.Col(1)->SetVisible(false);
    Grid.Col(4)->SetVisible(false);
    Grid.ExportCSV(Path("b.csv"));
    EXPECT_EQ(ReadFile(Path("b.csv")), "\r\n\r\n\r\n");
}

// A bitmap's value is an object reference; its text must not reach the file.
TEST_F(GridExport, CsvWritesACellOfOwnPictureTypeEmpty)
{
    // Just this cell changes type; its column stays a text column. The field is therefore kept as
    // "" so that later fields do not shift.
    Grid.SetCellControlType(1, 1, ctPicture);
    Grid.ExportCSV(Path("p.csv"));
    EXPECT_EQ(ReadFile(Path("p.csv")),
              "\"Note\",\"First name\",\r\n\"\"\"&'<\",\"\",\r\n\"x\",\"Bo, b\",\r\n");
}

TEST_F(GridExport, XmlFollowsDataOrderWithHiddenColumnsByteForByte)
{
    Grid.ExportXML(Path("out.xml"));
    // Two line ends stand before each ROW and none before the closing ROWDATA tag. The two blanks
    // after the version are where an encoding goes when one is set, as in the second export below.
    const std::string Expected =
        "<?xml version=\"1.0\"  standalone=\"yes\"?> <DATAPACKET Version=\"2.0\">"
        "<METADATA><FIELDS><FIELD attrname=\"First_name\" fieldtype=\"string\" />"
        "<FIELD attrname=\"Age\" fieldtype=\"string\" />"
        "<FIELD attrname=\"Note\" fieldtype=\"string\" /></FIELDS>"
        "<PARAMS LCID=\"1033\"/></METADATA> <ROWDATA> \r\n"
        "\r\n"
        "<ROW First_name=\"Ann\" Age=\"41\" Note=\"&quot;&amp;&apos;&lt;\" />\r\n"
        "\r\n"
        "<ROW First_name=\"Bo, b\" Age=\"\" Note=\"x\" />"
        "</ROWDATA></DATAPACKET>\r\n";
    EXPECT_EQ(ReadFile(Path("out.xml")), Expected);

    Grid.SetRows(0);
    TosXMLExport Settings;
    Settings.Encoding = "UTF-8";
    Settings.StandAlone = false;
    Settings.DataPacketVersion = "";
    Grid.SetXMLExport(Settings);
    Grid.ExportXML(Path("none.xml"));
    EXPECT_EQ(ReadFile(Path("none.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?> "
              "<METADATA><FIELDS><FIELD attrname=\"First_name\" fieldtype=\"string\" />"
              "<FIELD attrname=\"Age\" fieldtype=\"string\" />"
              "<FIELD attrname=\"Note\" fieldtype=\"string\" /></FIELDS>"
              "<PARAMS LCID=\"1033\"/></METADATA> <ROWDATA> </ROWDATA></DATAPACKET>\r\n");
}

// Headings that are no names, repeated headings and values with markup and
// line breaks still give a file a reader takes, with the values intact.
TEST_F(GridExport, XmlReadsBackWithNamesMadeValidAndValuesKept)
{
    // A name may not start with a digit, so '_' is put in front, and the blank and the four signs
    // become '_' one by one: "_1st_____".
    Grid.Col(1)->SetHeading("1st <&\"%");
    Grid.Col(2)->SetHeading("Note");
    // As a text column it is exported too, so data columns 2, 3 and 4 all carry the heading "Note"
    // and come out as Note, Note_2 and Note_3.
    Grid.Col(3)->SetControlType(ctText);
    Grid.Col(3)->SetHeading("Note");
    Grid.SetCellValue(1, 1, Variant("a<b>&c\r\nd\te"));
    Grid.SetCellValue(3, 2, Variant("  two  blanks "));
    Grid.ExportXML(Path("r.xml"));

    std::vector<std::string> Fields;
    std::vector<std::map<std::string, std::string>> Rows;
    std::string Error;
    for (const XmlElement &E : StartTags(ReadFile(Path("r.xml")), Error)) {
        // A FIELD without attrname is recorded as an empty name, so it shows in the comparison
        // below instead of throwing from at().
        if (E.Name == "FIELD")
            Fields.push_back(E.Attributes.count("attrname") ? E.Attributes.at("attrname") : "");
        if (E.Name == "ROW")
            Rows.push_back(E.Attributes);
    }
    // Checked first because the reader stops at a fault and would leave both lists short, hiding
    // the cause.
    ASSERT_TRUE(Error.empty()) << Error;
    EXPECT_EQ(Fields, (std::vector<std::string>{"_1st_____", "Note", "Note_2", "Note_3"}));
    ASSERT_EQ(Rows.size(), 2U);
    EXPECT_EQ(Rows[0]["_1st_____"], "a<b>&c\r\nd\te");
    // This is the fixture's Age column under its new heading; the original "Note" column is now
    // Note_3.
    EXPECT_EQ(Rows[0]["Note"], "41");
    EXPECT_EQ(Rows[0]["Note_3"], "\"&'<");
    EXPECT_EQ(Rows[1]["Note_2"], "  two  blanks ");
}

// The export is written beside the file and takes its name only when whole:
// a failure leaves the old file and no stray file behind.
TEST_F(GridExport, FailedExportKeepsTheOldFile)
{
    WriteFile(Path("keep.csv"), "old");
    // The null sits in the second row, so the export breaks off partway through the data rather
    // than at the start.
    Grid.OnCellLoaded = [](TObject *, int32_t C, int32_t R, Variant &V) {
        if (C == 1 && R == 2)
            V = Variant::MakeNull();
    };
    EXPECT_ANY_THROW(Grid.ExportCSV(Path("keep.csv")));
    EXPECT_EQ(ReadFile(Path("keep.csv")), "old");
    // Redraw must be on after a failed export too, or the grid would stay frozen on screen.
    EXPECT_TRUE(Grid.GetEnableRedraw());

    // Without the handler, the missing directory is the one cause left for the next export to
    // fail.
    Grid.OnCellLoaded = nullptr;
    EXPECT_THROW(Grid.ExportXML(Path("missing/dir.xml")), EFCreateError);
    std::vector<std::string> Left;
    for (const auto &Entry : std::filesystem::directory_iterator(Dir.Path()))
        Left.push_back(Entry.path().filename().string());
    // With a single name expected, the unspecified order of directory_iterator does not matter.
    EXPECT_EQ(Left, std::vector<std::string>{"keep.csv"});
}

} // namespace

TEST(GridHtml, CellsAndHeadingsAreAlignedAsTheirColumn)
{
    TtsGrid Grid(nullptr);
    Grid.SetCols(3);
    struct Case
    {
        TAlignment Align;
        const char *Cell, *Header;
    };
    // Left is the default in HTML, so no align attribute is written for it.
    const Case Cases[] = {
        {taLeftJustify, "<td>a &amp; b</td>", "<th width=80>Age group</th>"},
        {taRightJustify, "<td align=\"right\">a &amp; b</td>",
         "<th width=80 align=\"right\">Age group</th>"},
        {taCenter, "<td align=\"center\">a &amp; b</td>",
         "<th width=80 align=\"center\">Age group</th>"},
    };
    for (const Case &K : Cases) {
        TtsCol *C = Grid.Col(2);
        C->SetWidth(80);
        C->SetHeading("Age group");
        C->SetAlignment(K.Align);
        // The text passed in is already escaped and must come out unchanged; escaping it again
        // would give "&amp;amp;".
        EXPECT_EQ(C->HTMLCell("a &amp; b"), K.Cell);
        EXPECT_EQ(C->HTMLHeader(), K.Header);
    }
}

TEST(GridHtml, TheHeadingStyleNamesTheFontColoursAndHeight)
{
    TtsGrid Grid(nullptr);
    Grid.Font()->SetName("Arial");
    Grid.Font()->SetSize(10);
    Grid.Font()->SetColor(clNavy);
    Grid.SetHeadingHeight(21);
    AnsiString Style;
    Grid.HTMLFont(Style);
    // A system colour is written as the plain colour it stands for.
    EXPECT_EQ(Style, " style=\"font-family: 'Arial'; font-size: 10; background: clSilver; "
                     "color: clNavy; font-weight: NORMAL; height: 21px;\"");
    Grid.Font()->SetStyle(TFontStyles(fsBold));
    // The colour has no name, so it is written in hexadecimal with blue in the high byte: red 0,
    // green 0x80 and blue 0xFF give $00FF8000.
    Grid.Font()->SetColor(RGB(0, 0x80, 0xFF));
    Grid.SetHeadingColor(clYellow);
    // Style still holds the first result; the call must replace it, not append to it.
    Grid.HTMLFont(Style);
    EXPECT_EQ(Style, " style=\"font-family: 'Arial'; font-size: 10; background: clYellow; "
                     "color: $00FF8000; font-weight: BOLD; height: 21px;\"");
}
