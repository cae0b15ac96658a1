// The view and edit window over a user-defined database the tests write:
// cohorts picked through the lists, numbers typed into the grid's cells,
// saving into the data file, and what a refused or failing save leaves.
#include "DbuiFixtures.h"
#include "dbui/RawDataGrid.h"
#include "dbui/TfrmEditViewData.h"
#include "engine/OutputAgeStruct.h"
#include "engine/TResultMatrix.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"
#include "tests/grid/control/CurrentCellPixels.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace dbuitest;

namespace {

class EditViewData : public ::testing::Test
{
protected:
    EditViewData() { DialogScript::Install(); }
    ~EditViewData() override
    {
        DialogScript::Remove();
        Clock::Release();
    }

    void Open(bool Rates, bool Incidence, const std::vector<Record> &Records = UserRecords())
    {
        Db = std::make_unique<UserDatabase>(Rates, Incidence, Records);
        Host.Manager = &Db->Manager;
        Window = std::make_unique<TfrmEditViewData>(nullptr, &Host);
    }

    // Shows the window modally; Act runs while it is shown.
    int32_t Run(const std::function<void(TfrmEditViewData &)> &Act)
    {
        DialogScript::QueueModal([&](TForm *) { Act(*Window); });
        return Window->ShowModal();
    }

    // Picks the values (positions) of the two variables through the lists.
    void Pick(int32_t Sex, int32_t Region)
    {
        SimulatedInput::ClickItem(Window->lvVariables, 0);
        SimulatedInput::ClickItem(Window->lbValues, Sex);
        SimulatedInput::ClickItem(Window->lvVariables, 1);
        SimulatedInput::ClickItem(Window->lbValues, Region);
    }

    void Type(int32_t Col, int32_t Row, const AnsiString &Text)
    {
        TypeInto(Window.get(), Window->tsData, Col, Row, Text);
    }

    TestHost Host;
    std::unique_ptr<UserDatabase> Db;
    std::unique_ptr<TfrmEditViewData> Window;
};

// The engine's view of a cohort given as its rows.
class RowsSource : public RawDataSource
{
public:
    RowsSource(const KqVector<RawDataStruct> &Rows, bool Rates) : FRows(Rows), FRates(Rates) {}
    bool GetUsesRates() override { return FRates; }
    bool GetDbIncludesIncidence() override { return true; }
    void GetRawData(const KqString &, bool *Found, KqVector<RawDataStruct> *Rows, int16_t) override
    {
        *Rows = FRows;
        *Found = !FRows.empty();
    }
    bool IsOpenEnded(int16_t) override { return true; }
    double GetLastAgeEnd(int16_t) override { return TResultMatrix::kOpenAge; }

private:
    KqVector<RawDataStruct> FRows;
    bool FRates;
};

OutputAgeStruct Ages()
{
    OutputAgeStruct A;
    A.kind = 2;
    A.firstAge = 0;
    A.lastAge = 10;
    for (double Age : {0.0, 5.0, 10.0, TResultMatrix::kOpenAge})
        A.outputAges.push_back(Age);
    return A;
}

// Every estimate of two computed matrices.
std::vector<double> Estimates(TResultMatrix &M)
{
    M.Calculate();
    std::vector<double> E;
    for (const KqVector<TResult> &Row : M.Results())
        for (const TResult &Cell : Row)
            for (int16_t Kind : {0, 1})
                E.push_back(Cell.GetEstimate(Kind));
    return E;
}

// The data file's bytes with a field of one record replaced, right-aligned
// in its width as the file holds its numbers.
std::string WithField(std::string Data, bool Rates, bool Incidence, int Line, const char *Field,
                      const std::string &Text)
{
    const size_t LineLength = Data.find("\r\n") + 2;
    for (const dbuitest::Field &F : UserFields(Rates, Incidence)) {
        if (std::string(F.Name) != Field)
            continue;
        std::string Padded(static_cast<size_t>(F.Length) - Text.size(), ' ');
        Data.replace(LineLength * static_cast<size_t>(Line) + static_cast<size_t>(F.Offset),
                     static_cast<size_t>(F.Length), Padded + Text);
    }
    return Data;
}

} // namespace

// As a user edits: two cohorts picked through the lists, one number typed
// into each, OK. The data file changes in exactly those fields, the rows read
// back are the edited ones, and the engine computes from them what it
// computes from the rows given directly.
TEST_F(EditViewData, EditsOfTwoCohortsAreSavedIntoTheirRecords)
{
    struct Case
    {
        const char *Name;
        bool Rates;
        // Cohort (Both, South), row 2, column 3; cohort (Male, North), row 1.
        const char *Cancer;
        int OtherCol;
        const char *Other;
        const char *OtherField;
        std::string CancerWritten, OtherWritten;
    };
    const std::vector<Case> Cases{
        {"counts", false, "18", 5, "25", "All Causes Mortality Count", "18", "25"},
        {"rates", true, "0.00500000", 2, "0.02000000", "Cancer Incidence Rate", "0.005", "0.02"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Open(C.Rates, true);
        const std::string Before = Db->Data();
        const int32_t Result = Run([&](TfrmEditViewData &W) {
            Pick(2, 1);
            EXPECT_EQ(W.CurrentCohort(), 5);
            Type(3, 2, C.Cancer);
            Pick(0, 0);
            EXPECT_EQ(W.CurrentCohort(), 0);
            Type(C.OtherCol, 1, C.Other);
            EXPECT_TRUE(W.btnApply->Enabled());
            // Coming back shows the edited number, not the file's.
            Pick(2, 1);
            EXPECT_EQ(CellNumber(CellText(W.tsData, 3, 2).c_str()), CellNumber(C.Cancer));
            SimulatedInput::Settle();
            Screenshot(Window.get(), std::string("edit_data_") + C.Name);
            W.btnOK->Press();
        });
        EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages())
                                << ::testing::PrintToString(Host.Errors);
        const char *CancerField = C.Rates ? "Cancer Mortality Rate" : "Cancer Mortality Count";
        // Line 4 is (Both, South) from age 5; line 0 (Male, North) from 0.
        std::string Want = WithField(Before, C.Rates, true, 4, CancerField, C.CancerWritten);
        Want = WithField(Want, C.Rates, true, 0, C.OtherField, C.OtherWritten);
        EXPECT_EQ(Db->Data(), Want);
        for (const std::string &Name : Db->Files())
            EXPECT_EQ(Name.rfind("ud000.", 0) == 0 || Name == "user.des", true)
                << Name << " is left beside the data file";

        // Read back through the catalogue, and computed.
        KqVector<int16_t> Both;
        Both.push_back(2);
        Both.push_back(1);
        KqVector<RawDataStruct> Rows;
        bool Found = false;
        Db->Db()->GetRawData(Db->Db()->GetSearchString(Both), &Found, &Rows, 0);
        ASSERT_TRUE(Found);
        ASSERT_EQ(Rows.size(), 3u);
        if (C.Rates)
            EXPECT_DOUBLE_EQ(Rows[1].cancerMortalityRate, 0.005);
        else
            EXPECT_EQ(Rows[1].cancerMortalityCount, 18);
        TResultMatrix FromDb(Ages(), Db->Db(), 0, Db->Db()->GetSearchString(Both));
        RowsSource Direct(Rows, C.Rates);
        TResultMatrix FromRows(Ages(), &Direct, 0, "rows");
        EXPECT_EQ(Estimates(FromDb), Estimates(FromRows));
    }
}

// The row bar marks a row of the cohort shown that the user changed; another
// cohort's rows, never edited, show no such mark in the same places.
TEST_F(EditViewData, AnotherCohortShowsNoRowMarkedChanged)
{
    Open(false, true);
    Run([&](TfrmEditViewData &W) {
        Pick(0, 0);
        Type(3, 1, "7");
        Type(3, 2, "8");
        EXPECT_TRUE(W.tsData->GetRowChanged(1)) << "the edited row is marked";
        Pick(2, 1);
        SimulatedInput::Settle();
        for (int32_t R = 1; R <= W.tsData->Rows(); ++R)
            EXPECT_FALSE(W.tsData->GetRowChanged(R)) << "row " << R << " of a cohort not edited";
        W.btnCancel->Press();
    });
}

// A save that is refused, or fails, writes nothing: the file keeps every
// byte, the window stays open, and Cancel then closes it.
TEST_F(EditViewData, ARefusedOrFailingSaveLeavesTheFileAsItWas)
{
    struct Case
    {
        const char *Name;
        bool Rates;
        const char *First; // typed into column 3, row 1 of the first cohort
        // Typed into row 1 of the second cohort: columns and texts.
        std::vector<std::pair<int32_t, const char *>> Second;
        std::vector<std::string> Messages;
        const char *Error; // the start of the error window's message
        // The data file's lines as long as the file type reads them: no
        // field can be widened.
        bool FullLines = false;
    };
    const std::vector<Case> Cases{
        {"a rate above 1 in the second cohort",
         true,
         "0.00100000",
         {{3, "1.50000000"}},
         {"Invalid Data: In the cohort Sex Both, Region South, the age group 0 <= Age < 5 has "
          "Cancer Mortality 1.50000000.\r\n\r\nSome of the mortality data is invalid (rate > 1 "
          "or rate < 0).  The database would not load with these numbers, so nothing was saved: "
          "correct them, and save again."},
         nullptr},
        {"a count wider than its field, in lines that cannot grow",
         false,
         "4",
         {{6, "999999999"}, {2, "123456789"}},
         {"Invalid Data: In the cohort Sex Both, Region South, the age group 0 <= Age < 5 has "
          "Incidence 123456789.\r\n\r\nA line of the data file can hold at most 32767 "
          "characters: this number would make its column wider than that.  The data file cannot "
          "hold this number, so nothing was saved: correct it, and save again."},
         nullptr,
         true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Open(C.Rates, true);
        if (C.FullLines) {
            // Every line padded with blanks to the longest line the file
            // type reads; the structure file's record length says so.
            constexpr size_t kLongest = 32767;
            std::string Padded, Data = Db->Data();
            for (size_t At = 0, End; (End = Data.find("\r\n", At)) != std::string::npos;
                 At = End + 2)
                Padded +=
                    Data.substr(At, End - At) + std::string(kLongest - (End - At), ' ') + "\r\n";
            WriteWholeFile(Db->DataPath(), Padded);
            const std::string Kqs = Db->Scratch / "ud000.kqs";
            std::string Structure = ReadWholeFile(Kqs);
            const size_t Key = Structure.find("RecordLength=") + 13;
            Structure.replace(Key, Structure.find("\r\n", Key) - Key, std::to_string(kLongest));
            WriteWholeFile(Kqs, Structure);
        }
        const std::string Before = Db->Data();
        Host.Errors.clear();
        Host.Trails.clear();
        const int32_t Result = Run([&](TfrmEditViewData &W) {
            Pick(0, 0);
            Type(3, 1, C.First);
            Pick(2, 1);
            for (const auto &[Col, Text] : C.Second)
                Type(Col, 1, Text);
            DialogScript::ClearMessages();
            W.btnOK->Press();
            EXPECT_EQ(W.ModalResult(), mrNone) << "the window stays open";
            EXPECT_EQ(ShownMessages(), C.Messages);
            W.btnApply->Press();
            EXPECT_TRUE(W.btnApply->Enabled());
            W.btnCancel->Press();
        });
        EXPECT_EQ(Result, mrCancel);
        EXPECT_EQ(Db->Data(), Before);
        if (C.Error) {
            ASSERT_EQ(Host.Errors.size(), 2u) << "from OK and from Apply";
            EXPECT_EQ(Host.Errors[0], C.Error);
            // The trail names the save once.
            const std::string &Trail = Host.Trails.at(0);
            const size_t Save = Trail.find("Save() of TfrmEditViewData");
            EXPECT_NE(Save, std::string::npos) << Trail;
            EXPECT_EQ(Save, Trail.rfind("Save() of TfrmEditViewData")) << Trail;
        } else {
            EXPECT_TRUE(Host.Errors.empty());
        }
    }
}

// The grid's own undo puts the row's old numbers back: what is saved then
// is what the file held.
TEST_F(EditViewData, AnUndoneRowIsTakenBackBeforeSaving)
{
    Open(false, true);
    const std::string Before = Db->Data();
    const int32_t Result = Run([&](TfrmEditViewData &W) {
        Pick(2, 1);
        Type(3, 2, "18");
        EXPECT_EQ(CellText(W.tsData, 4, 2), "67");
        // Escape undoes the row being edited.
        SimulatedInput::Key(&W, VK_ESCAPE);
        EXPECT_EQ(CellText(W.tsData, 3, 2), "17");
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Db->Data(), Before);
}

// What the grid lets a user type: never into the dependent column, not a
// count past 32 bits, and a number equal to the stored one is no change.
TEST_F(EditViewData, TheGridRefusesWhatCannotBeStored)
{
    Open(false, true);
    Run([&](TfrmEditViewData &W) {
        Pick(2, 1);
        Type(3, 1, "12");
        EXPECT_FALSE(W.btnApply->Enabled()) << "the same number is no change";
        EXPECT_FALSE(W.Changed());
        ClickCell(W.tsData, 4, 1);
        SimulatedInput::Text(&W, "5");
        EXPECT_EQ(CellText(W.tsData, 4, 1), "68") << "the dependent column takes no typing";
        DialogScript::ClearMessages();
        Type(5, 1, "2147483648");
        EXPECT_EQ(ShownMessages(),
                  std::vector<std::string>{"Invalid Data: " + std::string(kCountTooLarge)});
        EXPECT_EQ(W.tsData->CurDisplayCol(), 5) << "the cell keeps its editor";
        SimulatedInput::Key(&W, VK_ESCAPE);
        EXPECT_EQ(CellText(W.tsData, 5, 1), "80");
        // Each dependent-column button names the column it stands under.
        TRadioButton *Radios[] = {W.rdoCancerDeathsDependent, W.rdoOtherDeathsDependent,
                                  W.rdoAllDeathsDependent};
        for (int32_t I = 0; I < 3; ++I)
            EXPECT_EQ(Radios[I]->Hint(), W.tsData->Col(kCancerColumn + I)->GetHeading());
        // A new dependent column shows at the next fill.
        W.rdoAllDeathsDependent->ClickButton();
        EXPECT_EQ(W.DependentColumn(), kAllColumn);
        Pick(0, 0);
        ClickCell(W.tsData, 5, 1);
        SimulatedInput::Text(&W, "9");
        EXPECT_EQ(CellText(W.tsData, 5, 1), "20");
        W.btnCancel->Press();
    });
    EXPECT_FALSE(Window->Changed());
}

// Cohorts without valid rows: one without records shows the default rows
// and blocks nothing; one whose records have a zero population is shown as
// it stands and cannot be edited.
TEST_F(EditViewData, CohortsWithoutValidRowsBlockNoSave)
{
    std::vector<Record> Records = UserRecords();
    Records.push_back({1, 4, 0, 1, 10, 1, 2, 0});
    Records.push_back({1, 4, 5, 1, 10, 1, 2, 10});
    // The catalogue loads no database with such records: they came into the
    // file after it was loaded.
    Open(false, true);
    WriteWholeFile(Db->DataPath(), UserData(Records, false, true));
    const std::string Before = Db->Data();
    const int32_t Result = Run([&](TfrmEditViewData &W) {
        DialogScript::ClearMessages();
        Pick(0, 1); // (Male, South): no records
        EXPECT_EQ(ShownMessages(), std::vector<std::string>{"Alert: There is no data available in "
                                                            "the database for those selections."});
        EXPECT_EQ(W.tsData->Rows(), 20);
        EXPECT_EQ(W.tsData->GridMode(), gmEdit);
        Pick(0, 3); // (Male, West): a zero population
        EXPECT_EQ(W.tsData->Rows(), 2);
        EXPECT_EQ(W.tsData->GridMode(), gmListBox);
        EXPECT_EQ(CellText(W.tsData, 6, 1), "10");
        Pick(1, 0);
        Type(5, 3, "71");
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(ShownMessages());
    EXPECT_EQ(Db->Data(), WithField(Before, false, true, 8, "All Causes Mortality Count", "71"));
}

TEST_F(EditViewData, AMortalityOnlyDatabaseSavesWithoutIncidenceFields)
{
    Open(false, false);
    const std::string Before = Db->Data();
    const int32_t Result = Run([&](TfrmEditViewData &W) {
        Pick(1, 0);
        EXPECT_EQ(CellText(W.tsData, 2, 1), "No Data");
        Type(3, 1, "10");
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrOk) << ::testing::PrintToString(Host.Errors);
    EXPECT_EQ(Db->Data(), WithField(Before, false, false, 2, "Cancer Mortality Count", "10"));
}

// Closing puts back the main window's picks, whatever was browsed; OK
// without a change closes with Cancel and writes nothing; F1 and Help show
// the window's page.
TEST_F(EditViewData, ClosingKeepsTheMainWindowsPicks)
{
    Open(false, true);
    KqVector<KqVector<bool>> &Picks = Db->Manager.GetSelection();
    Picks[0][1] = true;
    Picks[1][0] = true;
    const KqVector<KqVector<bool>> Before = Picks;
    const int32_t Result = Run([&](TfrmEditViewData &W) {
        EXPECT_EQ(W.Caption(), "Edit Data - Edit Test");
        Pick(2, 3);
        SimulatedInput::Key(&W, VK_F1);
        W.btnHelp->Press();
        W.btnOK->Press();
    });
    EXPECT_EQ(Result, mrCancel);
    EXPECT_EQ(Db->Manager.GetSelection(), Before);
    EXPECT_EQ(Host.HelpTopics, (std::vector<std::string>{"Viewing_and_Editing_a_Database",
                                                         "Viewing_and_Editing_a_Database"}));
}

// The cohort index of value positions: the first variable turns fastest.
TEST_F(EditViewData, ValuePositionsMapToOneCohortIndex)
{
    Open(false, true);
    Run([&](TfrmEditViewData &W) {
        EXPECT_EQ(W.CohortEdits().size(), 12u);
        for (int16_t Sex = 0; Sex < 3; ++Sex) {
            for (int16_t Region = 0; Region < 4; ++Region) {
                KqVector<int16_t> P;
                P.push_back(Sex);
                P.push_back(Region);
                EXPECT_EQ(W.Map(P), Sex + 3 * Region);
            }
        }
        W.btnCancel->Press();
    });
}

// A database of more cohorts than a short number counts (3 sexes by 30,000
// regions): each cohort picked shows its own rows. The window numbered the
// cohorts by short numbers, so that the cohort at 65,540 took the place of
// the one at 4 and showed (and would have saved) that one's rows, and one
// between 32,768 and 65,535 ended the program.
TEST_F(EditViewData, EveryCohortOfADatabaseOfManyShowsItsOwnRows)
{
    constexpr int Regions = 30000;
    ScratchDir Scratch;
    std::string D = "[Database1]\r\nName=Many\r\nNumberOfCovars=2\r\nCohortVariable1=Sex\r\n"
                    "CohortVariable2=Region\r\nIncidenceFile=ud000.txd\r\n"
                    "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                    "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n3=Both\r\n[Format=D1_Region]\r\n";
    for (int R = 1; R <= Regions; ++R)
        D += std::to_string(R) + "=R" + std::to_string(R) + "\r\n";
    Scratch.Write("user.des", D);
    Scratch.Write("ud000.kqs", UserStructure({{"Sex", 0, 2},
                                              {"Region", 2, 6},
                                              {"Age", 8, 4},
                                              {"Cancer Incidence Count", 12, 8},
                                              {"Incidence Population", 20, 10},
                                              {"Cancer Mortality Count", 30, 8},
                                              {"All Causes Mortality Count", 38, 8},
                                              {"Mortality Population", 46, 10}}));
    // The cohorts by value positions, their index (sex + 3 x region) and the
    // cancer deaths of their rows.
    const struct
    {
        int Sex, Region, Index;
        long Cancer;
    } Cohorts[] = {{1, 1, 4, 11}, {2, 21846, 65540, 77}, {0, 14999, 44997, 33}};
    std::string Data;
    for (const auto &C : Cohorts)
        for (int Age : {0, 5}) {
            char Line[80];
            std::snprintf(Line, sizeof Line, "%2d%6d%4d%8ld%10ld%8ld%8ld%10ld\r\n", C.Sex + 1,
                          C.Region + 1, Age, 5L, 1000L, C.Cancer + Age, 500L, 1000L);
            Data += Line;
        }
    Scratch.Write("ud000.txd", Data);
    DbMgr Manager;
    Manager.SetDbDir(1, (Scratch.Path().string() + "/").c_str());
    Manager.LoadDatabase(1, 1, false);
    Host.Manager = &Manager;
    Window = std::make_unique<TfrmEditViewData>(nullptr, &Host);
    Run([&](TfrmEditViewData &W) {
        for (const auto &C : Cohorts) {
            SCOPED_TRACE(C.Index);
            Pick(C.Sex, C.Region);
            EXPECT_EQ(W.CurrentCohort(), C.Index);
            EXPECT_EQ(CellNumber(CellText(W.tsData, 3, 1).c_str()), C.Cancer);
        }
        W.btnCancel->Press();
    });
}

// A changed cohort that has no records yet is appended as new records with
// its values of the cohort variables; the other records keep their bytes.
TEST_F(EditViewData, ACohortWithoutRecordsIsAppended)
{
    Open(false, true);
    const std::string Before = Db->Data();
    std::vector<TEditData> Edits(12);
    TEditData &E = Edits[3]; // (Male, South)
    E.positions.push_back(0);
    E.positions.push_back(1);
    E.selection = Db->Db()->GetSearchString(E.positions);
    E.rows = std::make_unique<KqVector<RawDataStruct>>();
    for (double Age : {0.0, 2.5}) {
        RawDataStruct R;
        R.age = Age;
        R.incidenceCount = 4;
        R.incidencePopulation = 500;
        R.cancerMortalityCount = 2;
        R.allMortalityCount = 9;
        R.mortalityPopulation = 500;
        E.rows->push_back(R);
    }
    E.loaded = true;
    E.changed = true;
    ASSERT_TRUE(SaveCohortEdits(*Db->Db(), Edits));
    EXPECT_FALSE(E.changed);
    EXPECT_EQ(Db->Data(), Before + "1 2 0   4       500       2       9       500       \r\n" +
                              "1 2 2.5 4       500       2       9       500       \r\n");
    KqVector<RawDataStruct> Back;
    bool Found = false;
    Db->Db()->GetRawData(E.selection, &Found, &Back, 0);
    ASSERT_TRUE(Found);
    ASSERT_EQ(Back.size(), 2u);
    EXPECT_EQ(Back[1].age, 2.5);
    EXPECT_EQ(Back[1].allMortalityCount, 9);
}

// The current cell as a user sees it, read from a picture of the grid with
// its in-cell editor: the editor stands exactly over the cell's text area
// of the bordered grid, so nothing of the cell's own drawing (the last
// pixels of its number) shows beside or below it, and with the focus
// elsewhere it draws the number where the grid draws it.
TEST_F(EditViewData, TheCurrentCellShowsItsNumberAndNothingBesideIt)
{
    struct Case
    {
        const char *Name;
        std::function<void(TfrmEditViewData &)> Act;
    };
    const std::vector<Case> Cases{
        {"never_edited", [&](TfrmEditViewData &W) { ClickCell(W.tsData, kAllColumn, 2); }},
        {"typed_and_enter", [&](TfrmEditViewData &) { Type(6, 1, "4500"); }},
        {"refused_then_another_cohort",
         [&](TfrmEditViewData &W) {
             Type(kCancerColumn, 1, "99999");
             DialogScript::ClearMessages();
             SimulatedInput::SystemClick(W.btnApply);
             SimulatedInput::Settle();
             EXPECT_EQ(ShownMessages().size(), 1u) << "refused";
             SimulatedInput::SystemClickItem(W.lvVariables, 0);
             SimulatedInput::SystemClickItem(W.lbValues, 1);
             SimulatedInput::Settle();
             EXPECT_EQ(W.CurrentCohort(), 1);
             EXPECT_FALSE(SimulatedInput::HasFocus(W.tsData)) << "the list has the focus";
         }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Open(false, true);
        Run([&](TfrmEditViewData &W) {
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(&W));
            Pick(0, 0);
            C.Act(W);
            EXPECT_EQ(gridtest::CurrentCellAsDrawn(*W.tsData,
                                                   std::string("edit_data_current_cell_") + C.Name),
                      "");
            SimulatedInput::SystemClick(W.btnCancel);
        });
    }
}

// The dependent-column buttons stand under the columns they name, in both
// modes (their columns differ in width) and for another cohort, the grid's
// border counted.
TEST_F(EditViewData, TheDependentColumnButtonsStandUnderTheirColumns)
{
    for (bool Rates : {false, true}) {
        SCOPED_TRACE(Rates ? "rates" : "counts");
        Open(Rates, true);
        Run([&](TfrmEditViewData &W) {
            SimulatedInput::Settle();
            EXPECT_EQ(ChoicesOffCentre(W), "Cancer 0, Other 0, All 0");
            Pick(2, 1);
            SimulatedInput::Settle();
            EXPECT_EQ(ChoicesOffCentre(W), "Cancer 0, Other 0, All 0") << "another cohort";
            W.btnCancel->Press();
        });
    }
}
