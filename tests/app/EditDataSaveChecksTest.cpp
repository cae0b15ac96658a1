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
#include "dbui/UserDbFile.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"

#include "platform/vcl/Caret.h"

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
    // The cell the window shows current, open in its editor, after the
    // refusal (the one typed that made a dependent value refused), and the
    // number that mends the row.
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
         // The dependent cell takes no typing: the cell typed is opened.
         kOtherColumn,
         {kOtherColumn, "9000"}},
        {"all causes deaths below 0 (all causes made dependent while other causes is -250)",
         false,
         nullptr,
         {{kCancerColumn, "11000"}, {kCancerColumn, "100"}},
         &W::rdoAllDeathsDependent,
         "All Causes Mortality -150",
         "all causes mortality count < 0).",
         kCancerColumn,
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

// The descriptor's section of database N, counts (1) or rates (2) named
// "<Name> Counts" or "<Name> Rates", of Sex with Male and Female, its one
// data file File.
std::string DescriptorEntry(int N, const char *Name, const std::string &File)
{
    const bool Rates = N == 2;
    return "[Database" + std::to_string(N) + "]\r\nName=" + Name + " " +
           (Rates ? "Rates" : "Counts") +
           "\r\nNumberOfCovars=1\r\nCohortVariable1=Sex\r\nIncidenceFile=" + File +
           ".txd\r\nMortalityFile=" + File + ".txd\r\nUsesRates=" + (Rates ? "true" : "false") +
           "\r\nLastAgeOpen=true\r\n[Format=D" + std::to_string(N) +
           "_Sex]\r\n1=Male\r\n2=Female\r\n";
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
    // The press was answered: told why not, closed, or saved.
    const auto Refused = [](TfrmEditViewData &W) {
        return !DialogScript::Messages().empty() || W.ModalResult() != mrNone ||
               !W.btnApply->Enabled();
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
            Descriptor += DescriptorEntry(N, "Edit", File);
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

namespace editdatawider {

using editdatachecks::DescriptorEntry;
using editdatachecks::SettleUntil;

// A database of counts and one of rates laid out as the define window
// sizes them from the user's file: each column as wide as its widest value
// (the rates written with four decimals). Sex, age, then the values.
struct Column
{
    const char *Name;
    int Width;
    // Men's three age groups, then women's.
    std::vector<const char *> Values;
};

const std::vector<Column> kCountColumns = {
    {"Sex", 1, {"1", "1", "1", "2", "2", "2"}},
    {"Age", 2, {" 0", " 5", "10", " 0", " 5", "10"}},
    {"Cancer Incidence Count", 4, {"1200", " 900", " 800", "1100", " 700", " 600"}},
    {"Incidence Population", 6, {"120000", " 90000", " 80000", "110000", " 70000", " 60000"}},
    {"Cancer Mortality Count", 3, {"950", "850", "750", "650", "550", "450"}},
    {"All Causes Mortality Count", 5, {"99870", "12000", "11000", "10900", " 9000", " 8000"}},
    {"Mortality Population",
     7,
     {"1200000", " 900000", " 800000", "1100000", " 700000", " 600000"}}};
const std::vector<Column> kRateColumns = {
    {"Sex", 1, {"1", "1", "1", "2", "2", "2"}},
    {"Age", 2, {" 0", " 5", "10", " 0", " 5", "10"}},
    {"Cancer Incidence Rate", 6, {"0.0012", "0.0013", "0.0014", "0.0022", "0.0023", "0.0024"}},
    {"Cancer Mortality Rate", 6, {"0.0001", "0.0002", "0.0003", "0.0004", "0.0005", "0.0006"}},
    {"All Causes Mortality Rate", 6, {"0.0040", "0.0050", "0.0060", "0.0070", "0.0080", "0.0090"}}};

// Numbers typed into men's first age group that need a wider column (or
// more decimals) than the user's file gave it.
struct Wider
{
    const char *Name;
    bool Rates;
    std::vector<editdatachecks::Typed> Steps;
    // The field and the width it must have after the save: the typed
    // text's, as the define window sizes a column for its widest value.
    const char *Field;
    int Width;
};

std::vector<Wider> Cases()
{
    return {
        {"all causes deaths corrected past a power of ten (one digit wider)",
         false,
         {{kAllColumn, "100120"}},
         "All Causes Mortality Count",
         6},
        {"incidence equal to the population (two digits wider)",
         false,
         {{2, "120000"}},
         "Cancer Incidence Count",
         6},
        {"a population of 2147483647 (three digits wider)",
         false,
         {{7, "2147483647"}},
         "Mortality Population",
         10},
        {"cancer deaths three digits wider, with more all causes deaths",
         false,
         {{kAllColumn, "1000000"}, {kCancerColumn, "950000"}},
         "Cancer Mortality Count",
         6},
        {"a rate with a fifth decimal",
         true,
         {{kCancerColumn, "0.00015000"}},
         "Cancer Mortality Rate",
         7},
        {"a rate with eight decimals", true, {{2, "0.12345678"}}, "Cancer Incidence Rate", 10},
    };
}

class EditDataWiderValues : public MainWindowTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void TearDown() override
    {
        Clock::Release();
        MainWindowTest::TearDown();
    }

    std::string UserDir() const { return (Protected.parent_path() / "user").string() + "/"; }
    std::string FilePath(int N, const char *Extension) const
    {
        return UserDir() + "ud00" + std::to_string(N - 1) + Extension;
    }

    // Database 1 of counts and 2 of rates, in the user's folder before the
    // program starts.
    void WriteDatabases()
    {
        fs::create_directories(UserDir());
        std::string Descriptor;
        for (int N : {1, 2}) {
            const bool Rates = N == 2;
            const std::string File = "ud00" + std::to_string(N - 1);
            Descriptor += DescriptorEntry(N, "Narrow", File);
            const std::vector<Column> &Columns = Rates ? kRateColumns : kCountColumns;
            std::vector<dbuitest::Field> Fields;
            int At = 0;
            for (const Column &C : Columns) {
                Fields.push_back({C.Name, At, C.Width});
                At += C.Width;
            }
            WriteWholeFile(FilePath(N, ".kqs"), dbuitest::UserStructure(Fields));
            std::string Data;
            for (size_t L = 0; L < Columns[0].Values.size(); ++L) {
                for (const Column &C : Columns)
                    Data += C.Values[L];
                Data += "\r\n";
            }
            WriteWholeFile(FilePath(N, ".txd"), Data);
        }
        WriteWholeFile(UserDir() + "user.des", Descriptor);
    }

    // Every row of database N as a program started afresh reads it: men's,
    // then women's. Empty with the reason when it does not load.
    std::string LoadAfresh(int16_t N, std::vector<KqVector<RawDataStruct>> &Rows)
    {
        try {
            DbMgr Fresh;
            Fresh.SetDbDir(1, UserDir().c_str());
            Fresh.LoadDatabase(1, N, false);
            TLMDatabase *Db = Fresh.GetDatabase(1, N);
            Rows.assign(2, {});
            for (int16_t Sex : {0, 1}) {
                KqVector<int16_t> Position;
                Position.push_back(Sex);
                bool Found = false;
                Db->GetRawData(Db->GetSearchString(Position), &Found, &Rows[Sex], 0);
            }
            return "";
        } catch (const KqException &E) {
            return E.GetMessage();
        }
    }

    // The width the structure file gives a field.
    int FieldWidth(int16_t N, const char *Name)
    {
        const StructureColumns Read = ReadStructureColumns(FilePath(N, ".kqs"));
        for (size_t C = 0; C < Read.Names.size(); ++C) {
            if (Read.Names[C] == Name)
                return Read.Widths[C];
        }
        return 0;
    }

    void RunCell(const Wider &C, const editdatachecks::Way &Save)
    {
        const int16_t N = C.Rates ? 2 : 1;
        Main->LoadDatabase(1, N, false);
        const std::string Data = ReadWholeFile(FilePath(N, ".txd")),
                          Structure = ReadWholeFile(FilePath(N, ".kqs"));
        const int16_t Other = C.Rates ? 1 : 2;
        std::vector<KqVector<RawDataStruct>> OtherBefore, Before;
        ASSERT_EQ(LoadAfresh(Other, OtherBefore), "");
        ASSERT_EQ(LoadAfresh(N, Before), "");
        // The next cell starts from the same files, however this one ends.
        struct Restore
        {
            EditDataWiderValues &Test;
            int16_t N;
            const std::string &Data, &Structure;
            ~Restore()
            {
                WriteWholeFile(Test.FilePath(N, ".txd"), Data);
                WriteWholeFile(Test.FilePath(N, ".kqs"), Structure);
            }
        } Restored{*this, N, Data, Structure};
        DialogScript::ClearMessages();
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmEditViewData *>(F);
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(W));
            for (const editdatachecks::Typed &T : C.Steps)
                dbuitest::TypeInto(W, W->tsData, T.Col, 1, T.Text);
            Save.Save(*W);
            SimulatedInput::Settle();
            EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
            EXPECT_FALSE(W->btnApply->Enabled()) << "saved";
            // After Apply the window is still open, with nothing to save.
            if (W->ModalResult() == mrNone)
                SimulatedInput::SystemClick(W->btnOK);
        });
        Widgets(*Main).mitEditViewData()->Click();
        EXPECT_NE(ReadWholeFile(FilePath(N, ".txd")), Data);
        EXPECT_EQ(FieldWidth(N, C.Field), C.Width) << "the column is as wide as its widest value";
        // A fresh load reads back exactly what was typed, and every other
        // number as it was.
        std::vector<KqVector<RawDataStruct>> After;
        ASSERT_EQ(LoadAfresh(N, After), "");
        std::vector<KqVector<RawDataStruct>> Want = Before;
        RawDataStruct &Men0 = Want[0][0];
        for (const editdatachecks::Typed &T : C.Steps) {
            const double Number = std::strtod(T.Text, nullptr);
            const auto Count = static_cast<int32_t>(Number);
            switch (T.Col) {
            case 2:
                Men0.incidenceRate = Number;
                Men0.incidenceCount = Count;
                break;
            case kCancerColumn:
                Men0.cancerMortalityRate = Number;
                Men0.cancerMortalityCount = Count;
                break;
            case kAllColumn:
                Men0.allMortalityRate = Number;
                Men0.allMortalityCount = Count;
                break;
            default:
                Men0.mortalityPopulation = Count;
                break;
            }
        }
        ASSERT_EQ(After.size(), 2u);
        for (size_t S = 0; S < 2; ++S) {
            ASSERT_EQ(After[S].size(), Want[S].size());
            for (size_t R = 0; R < After[S].size(); ++R) {
                SCOPED_TRACE("sex " + std::to_string(S) + ", row " + std::to_string(R));
                const RawDataStruct &A = After[S][R], &B = Want[S][R];
                EXPECT_EQ(A.age, B.age);
                if (C.Rates) {
                    EXPECT_EQ(A.incidenceRate, B.incidenceRate);
                    EXPECT_EQ(A.cancerMortalityRate, B.cancerMortalityRate);
                    EXPECT_EQ(A.allMortalityRate, B.allMortalityRate);
                } else {
                    EXPECT_EQ(A.incidenceCount, B.incidenceCount);
                    EXPECT_EQ(A.incidencePopulation, B.incidencePopulation);
                    EXPECT_EQ(A.cancerMortalityCount, B.cancerMortalityCount);
                    EXPECT_EQ(A.allMortalityCount, B.allMortalityCount);
                    EXPECT_EQ(A.mortalityPopulation, B.mortalityPopulation);
                }
            }
        }
        // The other database is untouched, and the program chooses the
        // edited one again with the new numbers.
        std::vector<KqVector<RawDataStruct>> OtherAfter;
        ASSERT_EQ(LoadAfresh(Other, OtherAfter), "");
        EXPECT_EQ(OtherAfter.size(), OtherBefore.size());
        for (size_t S = 0; S < OtherAfter.size() && S < OtherBefore.size(); ++S)
            EXPECT_EQ(OtherAfter[S].size(), OtherBefore[S].size());
        try {
            Main->LoadDatabase(1, N, false);
            KqVector<int16_t> Male;
            Male.push_back(0);
            KqVector<RawDataStruct> Men;
            bool Found = false;
            TLMDatabase *Db = Main->CurrentDb();
            Db->GetRawData(Db->GetSearchString(Male), &Found, &Men, 0);
            ASSERT_FALSE(Men.empty());
            EXPECT_EQ(C.Rates ? Men[0].cancerMortalityRate : double(Men[0].allMortalityCount),
                      C.Rates ? Want[0][0].cancerMortalityRate
                              : double(Want[0][0].allMortalityCount));
        } catch (const KqException &E) {
            ADD_FAILURE() << "chosen again: " << E.GetMessage();
        }
    }
};

} // namespace editdatawider

using editdatawider::EditDataWiderValues;

// Every number the grid takes and the load accepts is saved, exactly,
// however much wider its column must become, each way of saving.
TEST_P(EditDataWiderValues, AreSavedInAWiderColumnAndLoadBackExactly)
{
    const editdatachecks::Way Way = editdatachecks::Ways().at(GetParam());
    WriteDatabases();
    Start();
    for (const editdatawider::Wider &C : editdatawider::Cases()) {
        SCOPED_TRACE(std::string(C.Name) + ", " + Way.Name);
        RunCell(C, Way);
    }
}

INSTANTIATE_TEST_SUITE_P(EachWayOfSaving, EditDataWiderValues,
                         ::testing::Range<size_t>(0, editdatachecks::Ways().size()),
                         editdatachecks::WayName);

namespace editdataescape {

using editdatachecks::kCounts;

// Where the caret shows in the grid's in-cell editor; empty when it does
// not.
TRect CaretRectIn(TtsGrid *Grid)
{
    TtsCustomGridControl *Control = Grid->ActiveControl();
    return Control ? ShownCaretRect(Control->ControlWindow()) : TRect();
}

// Whether the grid's in-cell editor shows over a cell.
bool EditorShown(TtsGrid *Grid)
{
    TtsCustomGridControl *Control = Grid->ActiveControl();
    return Grid->EditorEnabled() && Control && Control->GetVisible();
}

class EditDataEscapeAfterRefusal : public editdatachecks::EditDataSaveChecks
{
protected:
    // Types 77 as men's cancer deaths of age 5 (Enter), then 99999 as those
    // of age 0, more than the age group's all causes deaths, and saves the
    // way given: refused. Then Escape and Escape, Escape and OK, or women
    // shown and men again.
    enum class Then { Escape, OK, Women };
    void RunCase(const editdatachecks::Way &Save, Then Next, bool Picture)
    {
        const bool ThenOK = Next == Then::OK;
        if (Main->CurrentDb()->GetDbType() != kDbUserDefined ||
            Main->CurrentDb()->GetDbNumber() != 1)
            Main->LoadDatabase(1, 1, false);
        KqString Path;
        Main->CurrentDb()->GetFilePath(TLMDatabase::kMortalityFile, -1, Path, true);
        const std::string DataPath = Path.GetCString();
        const std::string Before = ReadWholeFile(DataPath);
        struct Restore
        {
            const std::string &Path, &Bytes;
            ~Restore() { WriteWholeFile(Path, Bytes); }
        } Restored{DataPath, Before};
        int32_t Result = mrNone;
        DialogScript::ClearMessages();
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmEditViewData *>(F);
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(W));
            dbuitest::TypeInto(W, W->tsData, kCancerColumn, 2, "77");
            dbuitest::TypeInto(W, W->tsData, kCancerColumn, 1, "99999");
            Save.Save(*W);
            SimulatedInput::Settle();
            ASSERT_EQ(ShownMessages().size(), 1u) << "refused";
            EXPECT_EQ(W->ModalResult(), mrNone);
            // The refused number is open in its cell, selected, to be typed
            // over or given up.
            EXPECT_TRUE(W->tsData->CellEditing());
            EXPECT_TRUE(EditorShown(W->tsData));
            EXPECT_EQ(W->tsData->GetCurrentDataCol(), kCancerColumn);
            EXPECT_EQ(W->tsData->GetCurrentDataRow(), 1);
            EXPECT_EQ(dbuitest::CellText(W->tsData, kCancerColumn, 1), "99999");
            if (Picture)
                ::Screenshot(W, "edit_data_refused_value_open");
            if (Next == Then::Women) {
                // Another cohort shown takes the number as typed into its
                // own, and the editor goes with it: the women's cells show
                // their numbers, nothing drawn over them.
                SimulatedInput::SystemClickItem(W->lvVariables, 0);
                SimulatedInput::SystemClickItem(W->lbValues, 1);
                SimulatedInput::Settle();
                EXPECT_FALSE(W->tsData->CellEditing());
                EXPECT_TRUE(IsRectEmpty(CaretRectIn(W->tsData)))
                    << "no caret over the women's cells";
                EXPECT_EQ(dbuitest::CellText(W->tsData, kCancerColumn, 1), "1060");
                if (Picture)
                    ::Screenshot(W, "edit_data_refused_then_women");
                SimulatedInput::SystemClickItem(W->lvVariables, 0);
                SimulatedInput::SystemClickItem(W->lbValues, 0);
                SimulatedInput::Settle();
                EXPECT_TRUE(IsRectEmpty(CaretRectIn(W->tsData)));
                EXPECT_EQ(dbuitest::CellText(W->tsData, kCancerColumn, 1), "99999");
                SimulatedInput::SystemClick(W->btnCancel);
                Result = W->ModalResult();
                return;
            }
            // Escape gives up that number alone: its cell shows the saved
            // one again, with the dependent cell, and the other edit stays.
            SimulatedInput::Key(W, VK_ESCAPE);
            SimulatedInput::Settle();
            EXPECT_EQ(W->ModalResult(), mrNone) << "the window stays";
            EXPECT_FALSE(W->tsData->CellEditing());
            EXPECT_FALSE(W->tsData->RowEditing());
            EXPECT_EQ(dbuitest::CellText(W->tsData, kCancerColumn, 1), "1030");
            EXPECT_EQ(dbuitest::CellText(W->tsData, kOtherColumn, 1), "9720");
            EXPECT_EQ(dbuitest::CellText(W->tsData, kCancerColumn, 2), "77");
            EXPECT_TRUE(W->btnApply->Enabled());
            EXPECT_EQ(ShownMessages().size(), 1u);
            if (Picture)
                ::Screenshot(W, "edit_data_refused_value_given_up");
            if (ThenOK)
                SimulatedInput::SystemClick(W->btnOK);
            else
                SimulatedInput::Key(W, VK_ESCAPE);
            SimulatedInput::Settle();
            Result = W->ModalResult();
        });
        Widgets(*Main).mitEditViewData()->Click();
        EXPECT_EQ(ShownMessages().size(), 1u) << "nothing more is told";
        if (Next == Then::Women) {
            EXPECT_EQ(Result, mrCancel);
            EXPECT_EQ(ReadWholeFile(DataPath), Before);
            return;
        }
        if (!ThenOK) {
            EXPECT_EQ(Result, mrCancel) << "the second Escape is Cancel";
            EXPECT_EQ(ReadWholeFile(DataPath), Before);
            return;
        }
        EXPECT_EQ(Result, mrOk);
        KqVector<RawDataStruct> Men;
        ASSERT_EQ(LoadAfresh(1, Men), "");
        ASSERT_GE(Men.size(), 2u);
        EXPECT_EQ(Men[0].cancerMortalityCount, static_cast<int32_t>(kCounts[0][4]));
        EXPECT_EQ(Men[1].cancerMortalityCount, 77);
    }
};

} // namespace editdataescape

using editdataescape::EditDataEscapeAfterRefusal;

// After a save refused a number, the first Escape gives up that number
// alone and the second is the window's Cancel; OK after the first saves
// every other edit.
TEST_P(EditDataEscapeAfterRefusal, GivesUpTheRefusedNumberAloneThenCancels)
{
    const editdatachecks::Way Way = editdatachecks::Ways().at(GetParam());
    WriteDatabases();
    Start();
    using Then = EditDataEscapeAfterRefusal::Then;
    for (Then Next : {Then::Escape, Then::OK, Then::Women}) {
        SCOPED_TRACE(std::string(Way.Name) + (Next == Then::OK       ? ", then OK"
                                              : Next == Then::Escape ? ", then Escape"
                                                                     : ", then women"));
        RunCase(Way, Next, GetParam() == 0 && Next != Then::OK);
    }
}

INSTANTIATE_TEST_SUITE_P(EachWayOfSaving, EditDataEscapeAfterRefusal,
                         ::testing::Range<size_t>(0, editdatachecks::Ways().size()),
                         editdatachecks::WayName);
