// Searching a combo list for typed text: binary and linear search against a
// brute-force answer over std containers, the incremental search with its
// two-second reset and first-letter cycling through real typed characters,
// where the found row is shown, and completing the typed text.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsComboGrid.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>
#include <functional>
#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A grid with one combo cell (column 1, row 1) and its list filled from a
// vector of values.
class ComboSearch : public ::testing::Test
{
protected:
    ComboSearch()
    {
        Grid.SetStoreData(true);
        Grid.SetCols(1);
        Grid.SetRows(2);
        Grid.Col(1)->SetButtonType(btCombo);
        Grid.SetCurrentCell(1, 1);
        List = Grid.GetCombo()->GetGrid();
    }
    ~ComboSearch() override { Clock::Release(); }

    void Fill(const std::vector<std::string> &Values, bool Sorted,
              TtsComboCompareType Compare = ctCaseInsensitive)
    {
        List->SetStoreData(true);
        List->SetRows(static_cast<int32_t>(Values.size()));
        for (size_t R = 0; R < Values.size(); ++R)
            List->SetCellValue(1, static_cast<int32_t>(R + 1), Variant(Values[R]));
        List->SetValueColSorted(Sorted);
        List->SetCompareType(Compare);
    }

    // Sorts values in the order the grid's own comparison of that type keeps.
    void SortAsTheGridCompares(std::vector<std::string> &Values, TtsComboCompareType Compare)
    {
        std::sort(Values.begin(), Values.end(), [&](const std::string &A, const std::string &B) {
            return Compare == ctCaseSensitive ? Grid.CompCaseSensitive(A, B, 99) < 0
                                              : Grid.CompCaseInsensitive(A, B, 99) < 0;
        });
    }

    // A search over the kept texts finds what a search reading every row
    // anew finds (a cell-loaded handler makes the list read its rows).
    void ExpectKeptAnswersAsRead(const std::string &Text, bool FullLength, int Round)
    {
        List->SetCurrentDataRow(1);
        bool KeptFound = false;
        const int32_t KeptRow = Grid.FindComboRow(Text, FullLength, KeptFound);
        List->OnCellLoaded = [](TObject *, int32_t, int32_t, Variant &) {};
        List->SetCurrentDataRow(1);
        bool ReadFound = false;
        const int32_t ReadRow = Grid.FindComboRow(Text, FullLength, ReadFound);
        List->OnCellLoaded = nullptr;
        ASSERT_EQ(KeptFound, ReadFound) << Round << " '" << Text << "'";
        ASSERT_EQ(KeptRow, ReadRow) << Round << " '" << Text << "'";
    }

    TtsGrid Grid{nullptr};
    TtsComboGrid *List = nullptr;
};

std::string Lower(std::string S)
{
    for (char &C : S)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

} // namespace

TEST_F(ComboSearch, FindComboRowAgreesWithBruteForceOnRandomLists)
{
    std::mt19937 Random(18);
    const std::string Letters = "abAB";
    auto Word = [&](int MaxLen) {
        std::string W;
        int Len = static_cast<int>(Random() % static_cast<unsigned>(MaxLen + 1));
        for (int I = 0; I < Len; ++I)
            W += Letters[Random() % Letters.size()];
        return W;
    };
    int Checked = 0;
    for (int Round = 0; Round < 600; ++Round) {
        const bool Sorted = Round % 2 == 0;
        const bool Sensitive = Round % 4 < 2;
        auto Key = [&](const std::string &S) { return Sensitive ? S : Lower(S); };
        std::vector<std::string> Values;
        int Count = static_cast<int>(Random() % 9);
        for (int I = 0; I < Count; ++I)
            Values.push_back(Word(4));
        if (Sorted) {
            // A sorted list holds each value once in the list's own order.
            std::sort(Values.begin(), Values.end(),
                      [&](const std::string &A, const std::string &B) { return Key(A) < Key(B); });
            Values.erase(std::unique(Values.begin(), Values.end(),
                                     [&](const std::string &A, const std::string &B) {
                                         return Key(A) == Key(B);
                                     }),
                         Values.end());
        }
        Fill(Values, Sorted, Sensitive ? ctCaseSensitive : ctCaseInsensitive);
        const int32_t Rows = static_cast<int32_t>(Values.size());
        for (int Q = 0; Q < 6; ++Q) {
            std::string Text = Word(3);
            List->SetCurrentDataRow(Rows > 0 ? 1 + static_cast<int32_t>(Random() % Rows) : 0);
            int32_t Current = List->GetCurrentDataRow();
            bool Found = false;
            int32_t Row = Grid.FindComboRow(Text, true, Found);
            bool WantFound = false;
            int32_t WantRow = 0;
            if (Rows == 0) {
                WantRow = 0;
            } else if (Sorted) {
                WantRow = Text.empty() ? 1 : Current;
                if (!Text.empty()) {
                    // The first row that begins with the whole text, else
                    // the row in front of where the text would stand.
                    auto Starts = [&](const std::string &V) {
                        return V.size() >= Text.size() &&
                               Key(V.substr(0, Text.size())) == Key(Text);
                    };
                    auto It = std::find_if(Values.begin(), Values.end(), Starts);
                    if (It != Values.end()) {
                        WantFound = true;
                        WantRow = static_cast<int32_t>(It - Values.begin()) + 1;
                    } else {
                        int32_t Before = static_cast<int32_t>(
                            std::count_if(Values.begin(), Values.end(), [&](const std::string &V) {
                                return Key(V) < Key(Text);
                            }));
                        WantRow = std::max(std::min(Before, Rows), 1);
                    }
                }
            } else {
                // The first row of the longest match; empty values never match.
                WantRow = Text.empty() ? 1 : Current;
                size_t Best = 0;
                for (int32_t R = 0; R < Rows; ++R) {
                    const std::string &V = Values[static_cast<size_t>(R)];
                    size_t D = std::min(V.size(), Text.size());
                    if (V.empty() || D <= Best || Key(V.substr(0, D)) != Key(Text.substr(0, D)))
                        continue;
                    Best = D;
                    WantRow = R + 1;
                    WantFound = true;
                    if (D == Text.size())
                        break;
                }
            }
            ASSERT_EQ(Found, WantFound) << Round << " '" << Text << "'";
            ASSERT_EQ(Row, WantRow) << Round << " '" << Text << "'";
            ++Checked;
        }
    }
    EXPECT_EQ(Checked, 3600);
}

TEST_F(ComboSearch, ComparisonsCutAtWholeCharactersAndFoldPerCharacter)
{
    struct Case
    {
        const char *A, *B;
        int32_t MaxLen;
        int Sensitive, Insensitive; // signs
    };
    const std::vector<Case> Cases{
        {"", "", 0, 0, 0},
        {"a", "", 0, 1, 1},
        {"", "a", 0, -1, -1},
        {"Apple", "apple", 5, -1, 0},
        {"apple", "apricot", 2, 0, 0},
        {"apple", "apricot", 3, -1, -1},
        // Code-point order: "É" (U+00C9) comes after "Z".
        {"\xC3\x89t\xC3\xA9", "Zoo", 3, 1, 1},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 5, -1, 0},
        // A prefix ending inside a character drops the whole character.
        {"a\xC3\xA9", "a\xC3\xA8", 2, 0, 0},
        {"\xD0\x96", "\xD0\xB6", 2, -1, 0}, // Cyrillic Zhe
    };
    auto Sign = [](int32_t V) { return V < 0 ? -1 : V > 0 ? 1 : 0; };
    for (const Case &C : Cases) {
        EXPECT_EQ(Sign(Grid.CompCaseSensitive(C.A, C.B, C.MaxLen)), C.Sensitive) << C.A << C.B;
        EXPECT_EQ(Sign(Grid.CompCaseInsensitive(C.A, C.B, C.MaxLen)), C.Insensitive) << C.A << C.B;
    }
    // Own comparisons without handlers answer equal.
    Fill({"Apple", "Banana"}, false, ctOwn);
    EXPECT_EQ(Grid.CompOwn("Apple", "Zebra", 5), 0);
    bool Found = false;
    EXPECT_EQ(Grid.FindComboRow("Zebra", true, Found), 1);
    EXPECT_TRUE(Found);
    Grid.OnComboCompareValue = [](TObject *, const AnsiString &A, const AnsiString &B,
                                  int32_t &Res) { Res = A.compare(0, B.size(), B); };
    EXPECT_EQ(Grid.FindComboRow("Ban", true, Found), 2);
}

TEST_F(ComboSearch, TypedCharactersSearchASortedListAndCycleFirstLetters)
{
    TForm Form(nullptr);
    Grid.SetParent(&Form);
    Grid.SetBounds(0, 0, 200, 100);
    Grid.Col(1)->SetDropDownStyle(ddDropDownList);
    Grid.OnComboInit = [this](TObject *, TtsComboGrid *, int32_t, int32_t) {
        Fill({"Apple", "Apricot", "Banana"}, true);
        List->SetAutoSearch(asTop);
    };
    Form.Show();
    Grid.SetFocus();
    Clock::Set(100000);
    auto Type = [&](char C) {
        SimulatedInput::Text(&Form, AnsiString(1, C));
        return VarToStr(Grid.GetCellValue(1, 1));
    };
    struct Step
    {
        char Key;
        uint32_t Wait;
        const char *Want;
    };
    const std::vector<Step> Steps{
        {'A', 0, "Apple"},    {'p', 500, "Apple"},   {'r', 500, "Apricot"}, {'B', 2000, "Banana"},
        {'A', 2000, "Apple"}, {'A', 100, "Apricot"}, {'A', 100, "Apple"},
    };
    for (const Step &S : Steps) {
        Clock::Advance(S.Wait);
        EXPECT_EQ(Type(S.Key), AnsiString(S.Want)) << S.Key << " after " << S.Wait;
    }
    // The search text holds what was typed within the two seconds.
    Clock::Advance(2000);
    Type('b');
    EXPECT_EQ(Grid.ComboSearchText(), AnsiString("b"));
    Clock::Advance(1999);
    Grid.CheckResetComboSearchValue();
    EXPECT_EQ(Grid.ComboSearchText(), AnsiString("b"));
    Clock::Advance(1);
    Grid.CheckResetComboSearchValue();
    EXPECT_EQ(Grid.ComboSearchText(), AnsiString());
    // Unsorted: the same first letter steps through its rows and wraps.
    Grid.OnComboInit = [this](TObject *, TtsComboGrid *, int32_t, int32_t) {
        Fill({"Banana", "Avocado", "Cherry", "Apple", "Apricot"}, false);
        List->SetAutoSearch(asTop);
    };
    Grid.ResetComboInit(false);
    Grid.SetCellValue(1, 1, Variant());
    std::vector<std::string> Seen;
    for (int I = 0; I < 4; ++I)
        Seen.push_back(Type('a'));
    EXPECT_EQ(Seen, (std::vector<std::string>{"Avocado", "Apple", "Apricot", "Avocado"}));
    EXPECT_EQ(Type('x'), AnsiString("Avocado"));
}

TEST_F(ComboSearch, TheFoundRowIsShownWhereAutoSearchSays)
{
    std::vector<std::string> Values;
    for (int I = 1; I <= 30; ++I)
        Values.push_back("Item" + std::to_string(100 + I));
    // Opening applies the default list settings, which empty the list.
    Grid.DisplayCombo(1, 1);
    Fill(Values, true);
    List->SetDropDownRows(4);
    Grid.SetComboGridExtents(1, 4);
    struct Case
    {
        TtsComboAutoSearchType Search;
        int32_t Row, WantTop;
    };
    for (const Case &C : std::vector<Case>{
             {asTop, 10, 10}, {asBottom, 10, 7}, {asCenter, 10, 9}, {asBottom, 2, 1}}) {
        List->SetAutoSearch(C.Search);
        List->SetCurrentDataRow(20);
        List->SetTopRow(20);
        Grid.SetComboRow(C.Row);
        EXPECT_EQ(List->GetCurrentDataRow(), C.Row);
        EXPECT_EQ(List->TopRow(), C.WantTop) << int(C.Search);
    }
    // With no rows the list is not moved (an empty sorted list answers 0).
    Fill({}, true);
    bool Found = true;
    EXPECT_EQ(Grid.FindComboRow("Item", true, Found), 0);
    EXPECT_FALSE(Found);
    List->SetAutoSearch(asTop);
    Grid.PositionComboRow();
    Grid.HideCombo();
}

TEST_F(ComboSearch, AutoFillCompletesTypedTextAndTakesTheListsCaseWhenAsked)
{
    TForm Form(nullptr);
    Grid.SetParent(&Form);
    Grid.SetBounds(0, 0, 200, 100);
    Form.Show();
    struct Case
    {
        const char *Name;
        TtsConvertCase Convert;
        const char *Typed;
        bool Exiting;
        const char *Want;
        int32_t SelStart, SelLength;
    };
    const std::vector<Case> Cases{
        {"on exit, while typing", afcOnExit, "ap", false, "apple", 2, 3},
        {"none, while typing", afcNone, "ap", false, "apple", 2, 3},
        {"on edit, while typing", afcOnEdit, "ap", false, "Apple", 2, 3},
        {"on exit, a whole word", afcOnExit, "apple", true, "Apple", 5, 0},
        {"on exit, an incomplete word", afcOnExit, "app", true, "app", -1, -1},
        {"on edit, a whole word while typing", afcOnEdit, "apple", false, "Apple", 5, 0},
        {"none, leaving", afcNone, "apple", true, "apple", -1, -1},
        {"no match", afcOnEdit, "zz", false, "zz", -1, -1},
        // Lengths count characters: the caret after "é" is 1, not 2.
        {"a two-byte character", afcOnEdit, "\xC3\xA9", false, "\xC3\x89t\xC3\xA9", 1, 2},
    };
    TtsCurrentCell *Cell = Grid.CurrentCell();
    for (const Case &C : Cases) {
        Grid.OnComboInit = [&](TObject *, TtsComboGrid *, int32_t, int32_t) {
            Fill({"Apple", "Banana", "\xC3\x89t\xC3\xA9"}, false);
            List->SetAutoFill(true);
            List->SetAutoFillConvertCase(C.Convert);
        };
        Grid.ResetComboInit(false);
        // The in-cell editor holds the text, the caret after it.
        ASSERT_TRUE(Cell->SetEditValue(Variant(C.Typed), true, true)) << C.Name;
        // The caret stands after the last character (UTF-8 lead bytes count).
        int32_t Caret = 0;
        for (const char *P = C.Typed; *P; ++P)
            Caret += (static_cast<unsigned char>(*P) & 0xC0) != 0x80;
        Cell->SetSelStart(Caret);
        ASSERT_EQ(Cell->GetSelStart(), Caret) << C.Name;
        Grid.PositionAutoFill(C.Exiting);
        EXPECT_EQ(VarToStr(Cell->GetValue()), AnsiString(C.Want)) << C.Name;
        EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 1)), AnsiString(C.Want)) << C.Name;
        if (C.SelStart >= 0) {
            EXPECT_EQ(Cell->GetSelStart(), C.SelStart) << C.Name;
            EXPECT_EQ(Cell->GetSelLength(), C.SelLength) << C.Name;
        }
        // Turning auto-fill on made the list search from the top.
        EXPECT_EQ(List->GetAutoSearch(), asTop) << C.Name;
    }
}

// Typed characters reach the completion through the editor, and leaving
// the cell completes a whole word in the list's case.
TEST_F(ComboSearch, TypingCompletesFromTheListAndLeavingTakesItsCase)
{
    TForm Form(nullptr);
    Grid.SetParent(&Form);
    Grid.SetBounds(0, 0, 200, 100);
    Form.Show();
    TtsConvertCase Convert = afcOnEdit;
    Grid.OnComboInit = [&](TObject *, TtsComboGrid *, int32_t, int32_t) {
        Fill({"Apple", "Apricot", "Banana"}, false);
        List->SetAutoFill(true);
        List->SetAutoFillConvertCase(Convert);
    };
    SimulatedInput::ActivateAndWait(&Form);
    Grid.SetFocus();
    TtsCurrentCell *Cell = Grid.CurrentCell();
    auto Type = [&](const char *Text) {
        SimulatedInput::Text(&Form, Text);
        SimulatedInput::Settle();
    };
    Type("ap");
    EXPECT_EQ(VarToStr(Cell->GetValue()), AnsiString("Apple"));
    EXPECT_EQ(Cell->GetSelStart(), 2);
    EXPECT_EQ(Cell->GetSelLength(), 3);
    // The next character replaces the completed part.
    Type("r");
    EXPECT_EQ(VarToStr(Cell->GetValue()), AnsiString("Apricot"));
    EXPECT_EQ(Cell->GetSelStart(), 3);
    EXPECT_EQ(Cell->GetSelLength(), 4);
    EXPECT_EQ(List->GetCurrentDataRow(), 2);

    // With the list's case taken on exit, typing keeps the typed case and
    // leaving the cell with a whole word gives the list's.
    Grid.SetCurrentCell(1, 2);
    Convert = afcOnExit;
    Grid.ResetComboInit(false);
    Grid.SetFocus();
    Type("banana");
    EXPECT_EQ(VarToStr(Cell->GetValue()), AnsiString("banana"));
    SimulatedInput::Key(&Form, VK_UP);
    SimulatedInput::Settle();
    EXPECT_EQ(Grid.GetCurrentDataRow(), 1);
    EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 2)), AnsiString("Banana"));
}

// The list's texts are kept between searches: with letters beyond ASCII,
// stray bytes and both cases, a kept search answers as one that reads
// every row as it stands (which a loaded-cell handler forces).
TEST_F(ComboSearch, KeptTextsAnswerAsTextsReadAnew)
{
    std::mt19937 Random(36);
    const std::vector<std::string> Letters = {"a",        "A",        "b",        "\xC3\xA9",
                                              "\xC3\x89", "\xD0\x96", "\xD0\xB6", "\xC3"};
    auto Word = [&](int MaxLen) {
        std::string W;
        int Len = static_cast<int>(Random() % static_cast<unsigned>(MaxLen + 1));
        for (int I = 0; I < Len; ++I)
            W += Letters[Random() % Letters.size()];
        return W;
    };
    for (int Round = 0; Round < 200; ++Round) {
        const bool Sorted = Round % 2 == 0;
        const TtsComboCompareType Compare = Round % 4 < 2 ? ctCaseSensitive : ctCaseInsensitive;
        std::vector<std::string> Values;
        for (int I = 0, Count = 1 + static_cast<int>(Random() % 12); I < Count; ++I)
            Values.push_back(Word(4));
        if (Sorted)
            SortAsTheGridCompares(Values, Compare);
        Fill(Values, Sorted, Compare);
        for (int Q = 0; Q < 8; ++Q) {
            const std::string Text = Word(3);
            const bool FullLength = Q % 2 == 0;
            ExpectKeptAnswersAsRead(Text, FullLength, Round);
            if (HasFatalFailure())
                return;
        }
    }
}

// Kept values of plain letters are compared several bytes at a time: values
// longer than that, alike up to a difference at any byte, still find the
// rows a search that reads every row finds.
TEST_F(ComboSearch, LongKeptTextsDifferingAtAnyByteAnswerAsTextsReadAnew)
{
    std::mt19937 Random(8);
    auto Word = [&](size_t Len) {
        std::string W(Len, 'a');
        // Mostly alike, so that the first difference falls anywhere.
        for (char &C : W)
            if (Random() % 4 == 0)
                C = "bAB"[Random() % 3];
        return W;
    };
    for (int Round = 0; Round < 40; ++Round) {
        const bool Sorted = Round % 2 == 0;
        const TtsComboCompareType Compare = Round % 4 < 2 ? ctCaseSensitive : ctCaseInsensitive;
        std::vector<std::string> Values;
        for (int I = 0; I < 24; ++I)
            Values.push_back(Word(6 + Random() % 14));
        if (Sorted)
            SortAsTheGridCompares(Values, Compare);
        Fill(Values, Sorted, Compare);
        for (int Q = 0; Q < 16; ++Q) {
            // Whole values, their prefixes, and texts near them.
            std::string Text = Values[Random() % Values.size()];
            Text.resize(1 + Random() % Text.size());
            if (Q % 4 == 3)
                Text = Word(Text.size());
            const bool FullLength = Q % 2 == 0;
            ExpectKeptAnswersAsRead(Text, FullLength, Round);
            if (HasFatalFailure())
                return;
        }
    }
}

// Whatever changes what a row shows is seen by the next search.
TEST_F(ComboSearch, KeptTextsFollowEveryChangeOfTheList)
{
    struct Case
    {
        const char *Name;
        std::function<void(TtsComboGrid *)> Change;
        const char *Text;
        bool Found;
        int32_t Row;
    };
    const Case Cases[] = {
        {"a value set", [](TtsComboGrid *L) { L->SetCellValue(1, 3, Variant("Bandit")); }, "band",
         true, 3},
        {"a cell without control", [](TtsComboGrid *L) { L->SetCellControlType(1, 2, ctNone); },
         "ban", false, 1},
        {"the column without control", [](TtsComboGrid *L) { L->Col(1)->SetControlType(ctNone); },
         "ch", false, 1},
        {"case-sensitive", [](TtsComboGrid *L) { L->SetCompareType(ctCaseSensitive); }, "BAN",
         false, 1},
        {"rows dropped", [](TtsComboGrid *L) { L->SetRows(1); }, "ban", false, 1},
        {"another value column",
         [](TtsComboGrid *L) {
             L->SetCols(2);
             L->SetCellValue(2, 1, Variant("Banjo"));
             L->SetValueCol(2);
         },
         "ban", true, 1},
        {"values from an event",
         [](TtsComboGrid *L) {
             L->OnCellLoaded = [](TObject *, int32_t, int32_t Row, Variant &V) {
                 if (Row == 1)
                     V = Variant("Bantam");
             };
         },
         "banta", true, 1},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        List->SetRows(3);
        List->SetCols(1);
        List->SetValueCol(1);
        List->Col(1)->SetControlType(ctDefault);
        List->SetCellControlType(1, 2, ctText);
        Fill({"Apple", "Banana", "Cherry"}, false, ctCaseInsensitive);
        bool Found = false;
        List->SetCurrentDataRow(1);
        ASSERT_EQ(Grid.FindComboRow("ban", true, Found), 2);
        ASSERT_TRUE(Found);
        C.Change(List);
        List->SetCurrentDataRow(1);
        EXPECT_EQ(Grid.FindComboRow(C.Text, true, Found), C.Row);
        EXPECT_EQ(Found, C.Found);
        List->OnCellLoaded = nullptr;
    }
}
