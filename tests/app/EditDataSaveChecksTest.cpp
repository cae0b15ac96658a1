// Whatever Edit Data saves, the database loads: on a fresh home with a
// database of counts and one of rates of the user's own, in Edit Data, for
// every check the database's load makes of an age group, the numbers that
// fail it typed as a user types them and saved each way a user saves (OK,
// Apply, their Alt keys, OK after moving to another cohort). The save is
// refused with a message that names the cohort, the age group and the
// values; nothing is written; the window stays open on that cohort with the
// typed numbers and the cell at fault current; a corrected number then
// saves, and the database loads afresh with exactly what was saved.
#include "MainWindowFixture.h"
#include "tests/dbui/DbuiFixtures.h"

#include "dbui/RawDataGrid.h"
#include "dbui/TfrmEditViewData.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

using namespace mainwindowtest;

namespace editdatachecks {

// Sex, age, then the incidence count and population, the cancer and all
// causes deaths and the mortality population. The first age group of men
// has two populations, so that the grid shows both.
const std::vector<std::vector<double>> kCounts = {
    {1, 0, 1000, 100000, 1030, 10750, 90000},   {1, 5, 1100, 110000, 1040, 10800, 110000},
    {1, 10, 1200, 120000, 1050, 10850, 120000}, {2, 0, 2000, 200000, 1060, 10900, 200000},
    {2, 5, 2100, 210000, 1070, 10950, 210000},  {2, 10, 2200, 220000, 1080, 10990, 220000}};
// Sex, age, then the incidence, cancer mortality and all causes rates.
const std::vector<std::vector<double>> kRates = {
    {1, 0, 0.0001, 0.000012, 0.004}, {1, 5, 0.0002, 0.00002, 0.005},
    {1, 10, 0.0003, 0.00003, 0.006}, {2, 0, 0.0004, 0.00004, 0.007},
    {2, 5, 0.0005, 0.00005, 0.008},  {2, 10, 0.0006, 0.00006, 0.009}};

// Grid columns of the counts database, whose first cohort shows both
// populations.
constexpr int32_t kIncidence = 2, kIncidencePopulation = 6, kMortalityPopulation = 7;

struct Typed
{
    int32_t Col;
    const char *Text;
};

// One check of the load, failed in the first age group of men.
struct Check
{
    const char *Name;
    bool Rates;
    // The dependent column's button clicked before the cohort is shown
    // again; null for none.
    TRadioButton *TfrmEditViewData::*DependentFirst;
    std::vector<Typed> Steps;
    // Clicked between two typed numbers (after the first): a dependent
    // column chosen while a number stands negative in its neighbour.
    TRadioButton *TfrmEditViewData::*DependentBetween;
    // What the age group has, and why it is refused.
    const char *Has;
    const char *Reason;
    // The cell the window shows current after the refusal, and the number
    // that mends the row.
    int32_t FaultCol;
    Typed Mend;
};

const char *const kCountsReason = "Some of the data is invalid (";

std::vector<Check> Checks()
{
    using W = TfrmEditViewData;
    return {
        {"cancer deaths below 0 (cancer dependent)",
         false,
         &W::rdoCancerDeathsDependent,
         {{kOtherColumn, "11000"}},
         nullptr,
         "Cancer Mortality -250",
         "cancer mortality count < 0).",
         kCancerColumn,
         {kOtherColumn, "9000"}},
        {"all causes deaths below 0 (all causes made dependent while other causes is -250)",
         false,
         nullptr,
         {{kCancerColumn, "11000"}, {kCancerColumn, "100"}},
         &W::rdoAllDeathsDependent,
         "All Causes Mortality -150",
         "all causes mortality count < 0).",
         kAllColumn,
         {kOtherColumn, "9000"}},
        {"a mortality population of 0",
         false,
         nullptr,
         {{kMortalityPopulation, "0"}},
         nullptr,
         "Mortality Population 0",
         "mortality population <= 0).",
         kMortalityPopulation,
         {kMortalityPopulation, "95000"}},
        {"more cancer deaths than all causes deaths",
         false,
         nullptr,
         {{kAllColumn, "75"}, {kCancerColumn, "5555"}},
         nullptr,
         "Cancer Mortality 5555 and All Causes Mortality 75",
         "cancer mortality count > all causes mortality count).",
         kCancerColumn,
         {kCancerColumn, "50"}},
        {"more cancer deaths than the mortality population",
         false,
         nullptr,
         {{kMortalityPopulation, "500"}},
         nullptr,
         "Cancer Mortality 1030 and Mortality Population 500",
         "cancer mortality count > mortality population).",
         kCancerColumn,
         {kMortalityPopulation, "95000"}},
        {"more all causes deaths than the mortality population",
         false,
         nullptr,
         {{kMortalityPopulation, "5000"}},
         nullptr,
         "All Causes Mortality 10750 and Mortality Population 5000",
         "all causes mortality count > mortality population).",
         kAllColumn,
         {kAllColumn, "4500"}},
        {"an incidence population of 0",
         false,
         nullptr,
         {{kIncidencePopulation, "0"}},
         nullptr,
         "Incidence Population 0",
         "incidence population <= 0).",
         kIncidencePopulation,
         {kIncidencePopulation, "105000"}},
        {"more new cases than the incidence population",
         false,
         nullptr,
         {{kIncidencePopulation, "500"}},
         nullptr,
         "Incidence 1000 and Incidence Population 500",
         "cancer count > incidence population).",
         kIncidence,
         {kIncidence, "400"}},
        {"a cancer mortality rate above 1",
         true,
         nullptr,
         {{kCancerColumn, "1.50000000"}},
         nullptr,
         "Cancer Mortality 1.50000000",
         "Some of the mortality data is invalid (rate > 1 or rate < 0).",
         kCancerColumn,
         {kCancerColumn, "0.00100000"}},
        {"an all causes mortality rate above 1",
         true,
         nullptr,
         {{kAllColumn, "2.00000000"}},
         nullptr,
         "All Causes Mortality 2.00000000",
         "Some of the mortality data is invalid (rate > 1 or rate < 0).",
         kAllColumn,
         {kAllColumn, "0.00500000"}},
        {"a cancer mortality rate above the all causes rate",
         true,
         nullptr,
         {{kCancerColumn, "0.50000000"}},
         nullptr,
         "Cancer Mortality 0.50000000 and All Causes Mortality 0.00400000",
         "Some of the data is invalid (cancer mortality rate > all causes mortality rate).",
         kCancerColumn,
         {kCancerColumn, "0.00200000"}},
        {"an incidence rate above 1",
         true,
         nullptr,
         {{kIncidence, "2.00000000"}},
         nullptr,
         "Incidence 2.00000000",
         "Some of the incidence data is invalid (rate > 1 or rate < 0).",
         kIncidence,
         {kIncidence, "0.00020000"}},
    };
}

// Lets window messages run until the condition holds (a button pressed by
// its Alt key shows itself down a moment before it clicks), for a second
// at most.
void SettleUntil(const std::function<bool()> &Done)
{
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!Done() && std::chrono::steady_clock::now() < Until) {
        SimulatedInput::Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One way of saving, pressed in the window with the edits made.
struct Way
{
    const char *Name;
    std::function<void(TfrmEditViewData &)> Save;
};

void PickSex(TfrmEditViewData &W, int32_t Sex)
{
    SimulatedInput::ClickItem(W.lvVariables, 0);
    SimulatedInput::ClickItem(W.lbValues, Sex);
}

std::vector<Way> Ways()
{
    const auto Refused = [](TfrmEditViewData &W) {
        return !DialogScript::Messages().empty() || W.ModalResult() != mrNone;
    };
    return {
        {"a click on OK", [](TfrmEditViewData &W) { SimulatedInput::SystemClick(W.btnOK); }},
        {"a click on Apply", [](TfrmEditViewData &W) { SimulatedInput::SystemClick(W.btnApply); }},
        {"Alt+O",
         [Refused](TfrmEditViewData &W) {
             SimulatedInput::KeyWith(&W, TShiftState(ssAlt), 'O', 'o');
             SettleUntil([&] { return Refused(W); });
         }},
        {"Alt+A",
         [Refused](TfrmEditViewData &W) {
             SimulatedInput::KeyWith(&W, TShiftState(ssAlt), 'A', 'a');
             SettleUntil([&] { return Refused(W); });
         }},
        {"OK after moving to women",
         [](TfrmEditViewData &W) {
             PickSex(W, 1);
             EXPECT_EQ(dbuitest::CellText(W.tsData, 5, 1),
                       W.tsData->Cols() == 5 ? "0.00700000" : "10900")
                 << "women's rows are shown";
             SimulatedInput::SystemClick(W.btnOK);
         }},
    };
}

// Each way of saving is a test of its own, over every check of both kinds.
class EditDataSaveChecks : public MainWindowTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void TearDown() override
    {
        Clock::Release();
        MainWindowTest::TearDown();
    }

    std::string UserDir() const { return (Protected.parent_path() / "user").string() + "/"; }

    // Database 1 of counts and 2 of rates, each of Sex with Male and
    // Female, in the user's folder before the program starts, laid out as
    // the define window writes them: each value right-aligned in its field.
    void WriteDatabases()
    {
        fs::create_directories(UserDir());
        std::string Descriptor;
        for (int N : {1, 2}) {
            const bool Rates = N == 2;
            const std::string File = "ud00" + std::to_string(N - 1);
            Descriptor += "[Database" + std::to_string(N) + "]\r\nName=Edit " +
                          (Rates ? "Rates" : "Counts") +
                          "\r\nNumberOfCovars=1\r\nCohortVariable1=Sex\r\nIncidenceFile=" + File +
                          ".txd\r\nMortalityFile=" + File +
                          ".txd\r\nUsesRates=" + (Rates ? "true" : "false") +
                          "\r\nLastAgeOpen=true\r\n[Format=D" + std::to_string(N) +
                          "_Sex]\r\n1=Male\r\n2=Female\r\n";
            const std::vector<const char *> Names =
                Rates ? std::vector<const char *>{"Cancer Incidence Rate", "Cancer Mortality Rate",
                                                  "All Causes Mortality Rate"}
                      : std::vector<const char *>{"Cancer Incidence Count", "Incidence Population",
                                                  "Cancer Mortality Count",
                                                  "All Causes Mortality Count",
                                                  "Mortality Population"};
            std::vector<dbuitest::Field> Fields{{"Sex", 0, 2}, {"Age", 2, 4}};
            for (const char *Name : Names)
                Fields.push_back({Name, Fields.back().Offset + Fields.back().Length, 12});
            WriteWholeFile(UserDir() + File + ".kqs", dbuitest::UserStructure(Fields));
            std::string Data;
            for (const std::vector<double> &Line : Rates ? kRates : kCounts) {
                char Text[128];
                int At = std::snprintf(Text, sizeof Text, "%2.0f%4.0f", Line[0], Line[1]);
                for (size_t V = 2; V < Line.size(); ++V)
                    At += std::snprintf(Text + At, sizeof Text - static_cast<size_t>(At),
                                        Rates ? "%12.6f" : "%12.0f", Line[V]);
                Data += std::string(Text) + "\r\n";
            }
            WriteWholeFile(UserDir() + File + ".txd", Data);
        }
        WriteWholeFile(UserDir() + "user.des", Descriptor);
    }

    // Why a program started afresh does not load database N; "" when it
    // loads. Men's rows as it reads them.
    std::string LoadAfresh(int16_t N, KqVector<RawDataStruct> &Men)
    {
        try {
            DbMgr Fresh;
            Fresh.SetDbDir(1, UserDir().c_str());
            Fresh.LoadDatabase(1, N, false);
            TLMDatabase *Db = Fresh.GetDatabase(1, N);
            KqVector<int16_t> Male;
            Male.push_back(0);
            bool Found = false;
            Db->GetRawData(Db->GetSearchString(Male), &Found, &Men, 0);
            return "";
        } catch (const KqException &E) {
            return E.GetMessage();
        }
    }

    // The value shown picked for Sex.
    static std::string ShownSex(TfrmEditViewData &W)
    {
        const TListItem *It = W.lvVariables->Item(0);
        return It->SubItems.empty() ? std::string() : std::string(It->SubItems[0]);
    }

    // Runs one cell of the table on database N: what the check fails typed
    // into men's first age group, saved the way given, refused, mended and
    // saved by OK; then loaded afresh. The data file is given its first
    // bytes back at the end.
    void RunCell(int16_t N, const Check &C, const Way &Save, bool Picture)
    {
        if (Main->CurrentDb()->GetDbType() != kDbUserDefined ||
            Main->CurrentDb()->GetDbNumber() != N)
            Main->LoadDatabase(1, N, false);
        KqString Path;
        Main->CurrentDb()->GetFilePath(TLMDatabase::kMortalityFile, -1, Path, true);
        const std::string DataPath = Path.GetCString();
        const std::string Before = ReadWholeFile(DataPath);
        // The next cell starts from the same bytes, however this one ends.
        struct Restore
        {
            const std::string &Path, &Bytes;
            ~Restore() { WriteWholeFile(Path, Bytes); }
        } Restored{DataPath, Before};
        const std::string Want =
            std::string("Invalid Data: In the cohort Sex Male, the age group 0 "
                        "<= Age < 5 has ") +
            C.Has + ".\r\n\r\n" + (C.Rates ? "" : kCountsReason) + C.Reason +
            "  The database would not load with these numbers, so nothing "
            "was saved: correct them, and save again.";
        KqVector<RawDataStruct> Saved;
        bool Closed = false;
        DialogScript::ClearMessages();
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmEditViewData *>(F);
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(W));
            if (C.DependentFirst) {
                SimulatedInput::Click(W->*C.DependentFirst);
                PickSex(*W, 0);
            }
            std::map<int32_t, std::string> Shows;
            for (size_t I = 0; I < C.Steps.size(); ++I) {
                if (I == 1 && C.DependentBetween)
                    SimulatedInput::Click(W->*C.DependentBetween);
                dbuitest::TypeInto(W, W->tsData, C.Steps[I].Col, 1, C.Steps[I].Text);
                Shows[C.Steps[I].Col] = C.Steps[I].Text;
            }
            ASSERT_EQ(ShownMessages(), std::vector<std::string>{});
            Save.Save(*W);
            SimulatedInput::Settle();
            EXPECT_EQ(ShownMessages(), std::vector<std::string>{Want});
            EXPECT_EQ(W->ModalResult(), mrNone) << "the window stays open";
            EXPECT_EQ(ReadWholeFile(DataPath), Before) << "nothing is saved";
            // The cohort at fault is shown with what was typed, the cell at
            // fault current, to be mended.
            EXPECT_EQ(ShownSex(*W), "Male");
            for (const auto &[Col, Text] : Shows)
                EXPECT_EQ(dbuitest::CellText(W->tsData, Col, 1), Text) << "column " << Col;
            EXPECT_EQ(W->tsData->GetCurrentDataCol(), C.FaultCol);
            EXPECT_EQ(W->tsData->GetCurrentDataRow(), 1);
            EXPECT_TRUE(W->btnApply->Enabled());
            if (Picture)
                ::Screenshot(W, std::string("edit_data_refused_save_") +
                                    (C.Rates ? "rates" : "counts"));
            DialogScript::ClearMessages();
            dbuitest::TypeInto(W, W->tsData, C.Mend.Col, 1, C.Mend.Text);
            SimulatedInput::SystemClick(W->btnOK);
            EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
            Closed = W->ModalResult() == mrOk;
            const auto &Edits = W->CohortEdits();
            if (!Edits.empty() && Edits[0].rows)
                Saved = *Edits[0].rows;
        });
        Widgets(*Main).mitEditViewData()->Click();
        EXPECT_TRUE(Closed) << "a mended row saves";
        EXPECT_NE(ReadWholeFile(DataPath), Before);
        // The next start, and the database chosen again, load what was saved.
        KqVector<RawDataStruct> Men;
        EXPECT_EQ(LoadAfresh(N, Men), "");
        EXPECT_EQ(Men.size(), Saved.size());
        for (size_t R = 0; R < Men.size() && R < Saved.size(); ++R) {
            SCOPED_TRACE(R);
            if (C.Rates) {
                EXPECT_NEAR(Men[R].incidenceRate, Saved[R].incidenceRate, 1e-12);
                EXPECT_NEAR(Men[R].cancerMortalityRate, Saved[R].cancerMortalityRate, 1e-12);
                EXPECT_NEAR(Men[R].allMortalityRate, Saved[R].allMortalityRate, 1e-12);
            } else {
                EXPECT_EQ(Men[R].incidenceCount, Saved[R].incidenceCount);
                EXPECT_EQ(Men[R].incidencePopulation, Saved[R].incidencePopulation);
                EXPECT_EQ(Men[R].cancerMortalityCount, Saved[R].cancerMortalityCount);
                EXPECT_EQ(Men[R].allMortalityCount, Saved[R].allMortalityCount);
                EXPECT_EQ(Men[R].mortalityPopulation, Saved[R].mortalityPopulation);
            }
        }
        try {
            Main->LoadDatabase(1, N, false);
        } catch (const KqException &E) {
            ADD_FAILURE() << "chosen again: " << E.GetMessage();
        }
    }

    // Every check of both kinds of database, saved the way of that index.
    void RunWay(size_t Index)
    {
        const Way W = Ways().at(Index);
        WriteDatabases();
        Start();
        int Cells = 0;
        bool Pictured[2] = {false, false};
        for (const Check &C : Checks()) {
            SCOPED_TRACE(std::string(C.Name) + ", " + W.Name);
            const bool Picture = Index == 0 && !Pictured[C.Rates];
            RunCell(C.Rates ? 2 : 1, C, W, Picture);
            Pictured[C.Rates] = true;
            ++Cells;
        }
        EXPECT_EQ(Cells, 8 + 4);
    }
};

} // namespace editdatachecks

using editdatachecks::EditDataSaveChecks;

TEST_P(EditDataSaveChecks, EveryRowTheLoadRefusesIsRefusedAndTheMendedSaveLoads)
{
    RunWay(GetParam());
}

namespace editdatachecks {

std::string WayName(const ::testing::TestParamInfo<size_t> &Info)
{
    static const char *const kNames[] = {"ClickOnOK", "ClickOnApply", "AltO", "AltA",
                                         "OKAfterMovingToWomen"};
    return kNames[Info.param];
}

} // namespace editdatachecks

INSTANTIATE_TEST_SUITE_P(EachWayOfSaving, EditDataSaveChecks,
                         ::testing::Range<size_t>(0, editdatachecks::Ways().size()),
                         editdatachecks::WayName);
