// The services windows share: the screen scale, the key and number
// filters, the list services and the owning form.
#include "AppTestSupport.h"
#include "app/CovariateControls.h"
#include "dbui/GridColumnWidths.h"
#include "app/WindowUtils.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TScreen.h"

#include <algorithm>

namespace {

TEST(WindowUtils, ScreenScaleFactor)
{
    for (const auto &[Ppi, Scale] : {std::pair{192, 2.0}, {72, 1.0}, {96, 1.0}, {120, 1.25}}) {
        Screen->SetPixelsPerInch(Ppi);
        ComputeScreenScaleFactor();
        EXPECT_EQ(ScreenScaleFactor(), Scale) << Ppi;
    }
    Screen->SetPixelsPerInch(0);
    ComputeScreenScaleFactor();
}

TEST(WindowUtils, KeyAndNumberFilters)
{
    char Key = 'a';
    EXPECT_FALSE(FilterDigitKey(Key));
    EXPECT_EQ(Key, 0);
    for (char Passing : {'0', '9', '\b', '\x01', '\x03', '\x18'}) {
        Key = Passing;
        EXPECT_TRUE(FilterDigitKey(Key));
        EXPECT_EQ(Key, Passing);
    }
    struct Case
    {
        const char *Text;
        bool Fraction;
        const char *After;
        bool Valid;
    };
    for (const Case &C : {Case{"1.2.3x", false, "1.23", false}, Case{"0.5", true, "0.5", true},
                          Case{"25", true, "0.25", false}, Case{"12", false, "12", true}}) {
        AnsiString Text = C.Text;
        EXPECT_EQ(ValidFloat(Text, C.Fraction), C.Valid) << C.Text;
        EXPECT_EQ(Text, C.After) << C.Text;
    }
}

TEST(WindowUtils, ListServicesAndTheOwningForm)
{
    TForm Form(nullptr);
    auto *Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    auto *Button = new TButton(&Form);
    Button->SetParent(Panel);
    EXPECT_EQ(GetOwningForm(Button), &Form);
    EXPECT_EQ(GetOwningForm(&Form), &Form);
    TPanel Alone(nullptr);
    EXPECT_EQ(GetOwningForm(&Alone), nullptr);

    auto *View = new TListView(&Form);
    View->SetParent(&Form);
    EXPECT_TRUE(AllVariablesSelected(View));
    FillCoVarLV(View, {"Sex", "Site"});
    ASSERT_EQ(View->ItemCount(), 2);
    EXPECT_EQ(View->Item(1)->Caption, "Site");
    EXPECT_FALSE(AllVariablesSelected(View));
    View->Item(0)->SubItems[0] = "Female";
    View->Item(1)->SubItems[0] = "Breast, Lung";
    EXPECT_TRUE(AllVariablesSelected(View));
    EXPECT_THROW(View->Item(2), EListError);

    auto *List = new TListBox(&Form);
    List->SetParent(&Form);
    List->SetMultiSelect(true);
    for (const char *Line : {"Breast", "Colon and rectum, including the anus", "Lung"})
        List->Add(Line);
    List->SetSelected(0, true);
    List->SetSelected(2, true);
    std::vector<bool> Bits;
    EXPECT_EQ(GetSelectedCovarString(List, Bits), "Breast, Lung");
    EXPECT_EQ(Bits, (std::vector<bool>{true, false, true}));
    AddListBoxScroll(List, View);
    EXPECT_EQ(List->HorizontalExtent(),
              View->StringWidth("Colon and rectum, including the anus") + 5);
    EXPECT_THROW(List->Selected(3), EListError);
}

// A report's columns are as wide as their widest value, wider in steps of
// 12 until every word of the heading with a blank after it fits, then 12
// and two button edges wider; the heading row is as high as the heading
// with the most lines. The widths expected are worked out here from the
// fonts' own measures, so they hold to the pixel whatever fonts the
// machine has.
TEST(WindowUtils, GridColumnsFitTheirValuesAndTheWordsOfTheirHeadings)
{
    TForm Form(nullptr);
    auto *View = new TListView(&Form);
    View->SetParent(&Form);
    auto *Grid = new TtsGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetStoreData(true);
    // Headings in a font of their own, wider than the values' font.
    TFont *Heading = Grid->HeadingFont();
    Heading->SetStyle(Heading->Style() + fsBold);
    auto WidthIn = [&](TFont *Font, const std::string &Text) {
        View->SetFont(Font);
        return View->StringWidth(Text);
    };
    struct Case
    {
        const char *Heading;
        std::vector<const char *> Values;
        bool ValuesInHeadingFont; // the values' cells drawn in the heading font
        int32_t Lines;            // the heading's lines, 0 for "more than one"
    };
    const std::vector<Case> Cases{
        // Values wider than any word of the heading.
        {"Age", {"0.12345678", "1.5"}, false, 1},
        // One word wider than the values.
        {"Interval", {"12"}, false, 1},
        // A heading of many words wraps between them.
        {"Number Who Develop Cancer", {"12345"}, false, 0},
        // A heading broken into lines is split there too.
        {"Cumulative\nProb.", {"1"}, false, 2},
        // A value of two lines counts its wider line, not the whole text.
        {"N", {"12\n1234567890", "7"}, false, 1},
        // A word with its blank exactly as wide as the values needs no step.
        {"Deaths", {"Deaths ", "1"}, true, 1},
    };
    Grid->SetCols(static_cast<int32_t>(Cases.size()));
    Grid->SetRows(4);
    Grid->SetFixedRowCount(1);
    std::vector<int32_t> Expected;
    for (int32_t C = 1; C <= Grid->Cols(); ++C) {
        const Case &K = Cases[static_cast<size_t>(C - 1)];
        Grid->SetCellValue(C, 1, Variant(K.Heading));
        Grid->SetCellFont(C, 1, Heading);
        Grid->SetCellWordWrap(C, 1, wwOn);
        int32_t W = 0;
        for (size_t R = 0; R < K.Values.size(); ++R) {
            const int32_t Row = static_cast<int32_t>(R) + 2;
            Grid->SetCellValue(C, Row, Variant(K.Values[R]));
            if (K.ValuesInHeadingFont)
                Grid->SetCellFont(C, Row, Heading);
            std::string Value = K.Values[R];
            for (size_t Start = 0;;) {
                const size_t End = Value.find('\n', Start);
                W = std::max(W, WidthIn(K.ValuesInHeadingFont ? Heading : Grid->Font(),
                                        Value.substr(Start, End - Start)));
                if (End == std::string::npos)
                    break;
                Start = End + 1;
            }
        }
        // The fewest steps of 12 that make every word and its blank fit.
        int32_t Steps = 0;
        std::string Words = K.Heading;
        std::replace(Words.begin(), Words.end(), '\n', ' ');
        for (size_t Start = 0;;) {
            const size_t End = Words.find(' ', Start);
            const int32_t Need = WidthIn(Heading, Words.substr(Start, End - Start) + " ");
            Steps = std::max(Steps, (Need - W + 11) / 12);
            if (End == std::string::npos)
                break;
            Start = End + 1;
        }
        Expected.push_back(W + 12 * Steps + 12 + 2 * Grid->ButtonEdgeWidth);
    }
    const int32_t WidthBefore = Grid->Width();
    const TScrollStyle BarsBefore = Grid->ScrollBars();
    TCanvas Measure;
    Measure.SetFont(Heading);
    for (const int32_t Ppi : {96, 120}) {
        SCOPED_TRACE(Ppi);
        Screen->SetPixelsPerInch(Ppi);
        ComputeScreenScaleFactor();
        SetGridColumnWidths(Grid, View);
        int32_t MostLines = 1;
        for (int32_t C = 1; C <= Grid->Cols(); ++C) {
            const Case &K = Cases[static_cast<size_t>(C - 1)];
            SCOPED_TRACE(K.Heading);
            EXPECT_EQ(Grid->Col(C)->Width(), Expected[static_cast<size_t>(C - 1)]);
            const int32_t Lines = Grid->GetCellTextLines(C, 1);
            if (K.Lines > 0)
                EXPECT_EQ(Lines, K.Lines);
            else
                EXPECT_GT(Lines, 1);
            MostLines = std::max(MostLines, Lines);
        }
        EXPECT_EQ(Grid->GetRowHeight(1),
                  static_cast<int32_t>(
                      (Measure.TextHeight("Ag") * MostLines + 2 * Grid->ButtonEdgeWidth) *
                      ScreenScaleFactor()));
        // Left at its width, the grid keeps its width and scroll bars.
        EXPECT_EQ(Grid->Width(), WidthBefore);
        EXPECT_EQ(Grid->ScrollBars(), BarsBefore);
    }
    Screen->SetPixelsPerInch(0);
    ComputeScreenScaleFactor();

    // Fitted to its columns, the grid leaves room for the vertical scroll
    // bar, and for its row bar when it has one, and scrolls only up and
    // down.
    int32_t Sum = 0;
    for (int32_t W : Expected)
        Sum += W;
    for (const bool RowBar : {false, true}) {
        SCOPED_TRACE(RowBar ? "row bar" : "no row bar");
        Grid->SetRowBarOn(RowBar);
        SetGridColumnWidths(Grid, View, true, true);
        EXPECT_EQ(Grid->Width(), Sum + 20 + (RowBar ? Grid->GetRowBarWidth() : 0));
        EXPECT_EQ(Grid->ScrollBars(), ssVertical);
    }

    // Other rows shown in the same grid (another cohort in a data window),
    // with no values, then one column fewer: with NeverNarrower no column
    // narrows (one whose heading is now stepped from nothing may widen)
    // and the grid never narrows, the last column taking the room of the
    // one gone; without, the columns fit the rows shown.
    const int32_t Fitted = Grid->Width();
    for (int32_t C = 1; C <= Grid->Cols(); ++C)
        for (int32_t R = 2; R <= Grid->Rows(); ++R)
            Grid->SetCellValue(C, R, Variant(""));
    SetGridColumnWidths(Grid, View, true, true, {}, true);
    for (int32_t C = 1; C <= Grid->Cols(); ++C)
        EXPECT_GE(Grid->Col(C)->Width(), Expected[static_cast<size_t>(C - 1)]) << C;
    EXPECT_GE(Grid->Width(), Fitted);
    const int32_t Before = Grid->Width();
    const int32_t Gone = Grid->Col(Grid->Cols())->Width();
    const int32_t Last = Grid->Col(Grid->Cols() - 1)->Width();
    Grid->SetCols(Grid->Cols() - 1);
    SetGridColumnWidths(Grid, View, true, true, {}, true);
    EXPECT_EQ(Grid->Width(), Before);
    EXPECT_EQ(Grid->Col(Grid->Cols())->Width(), Last + Gone);
    SetGridColumnWidths(Grid, View, true, true);
    EXPECT_LT(Grid->Width(), Before - Gone);

    // Headings of the columns themselves: the grid's heading grows. A
    // heading is measured in the font it is drawn in, the column's own
    // (as the data windows give theirs) as well as the grid's.
    int32_t HeadingLines[2] = {0, 0};
    for (const bool OwnFont : {false, true}) {
        SCOPED_TRACE(OwnFont ? "the column's heading font" : "the grid's heading font");
        auto *Headed = new TtsGrid(&Form);
        Headed->SetParent(&Form);
        Headed->SetStoreData(true);
        if (!OwnFont)
            Headed->HeadingFont()->Assign(Heading);
        Headed->SetHeadingOn(true);
        Headed->SetHeadingWordWrap(wwOn);
        Headed->SetCols(2);
        Headed->SetRows(1);
        for (int32_t C = 1; C <= 2; ++C) {
            const Case &K = Cases[static_cast<size_t>(3 - C)];
            Headed->Col(C)->SetHeading(K.Heading);
            if (OwnFont)
                Headed->Col(C)->SetHeadingFont(Heading);
            Headed->SetCellValue(C, 1, Variant(K.Values[0]));
        }
        SetGridColumnWidths(Headed, View, false);
        EXPECT_EQ(Headed->Col(1)->Width(), Expected[2]);
        EXPECT_EQ(Headed->Col(2)->Width(), Expected[1]);
        HeadingLines[OwnFont] = Headed->GetHeadingTextLines(1);
        EXPECT_GT(HeadingLines[OwnFont], 1);
        EXPECT_EQ(Headed->GetHeadingHeight(),
                  Measure.TextHeight("Ag") * HeadingLines[OwnFont] + 2 * Headed->ButtonEdgeWidth);
    }
    EXPECT_EQ(HeadingLines[1], HeadingLines[0]);

    // A grid without rows is left as it is.
    auto *Empty = new TtsGrid(&Form);
    Empty->SetParent(&Form);
    Empty->SetCols(2);
    Empty->SetRows(0);
    const int32_t EmptyWidth = Empty->Col(1)->Width();
    const int32_t EmptyGridWidth = Empty->Width();
    SetGridColumnWidths(Empty, View, true, true);
    EXPECT_EQ(Empty->Col(1)->Width(), EmptyWidth);
    EXPECT_EQ(Empty->Width(), EmptyGridWidth);
}

} // namespace
