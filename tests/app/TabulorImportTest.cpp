// The Database menu's Tabulor import as a user meets it: three exports
// (the cancer mortality one gzip-compressed) become a user-defined
// database that the main window loads and computes on, each cohort's
// results those of the engine run on the exports' own rows; No to a
// question ends the import and leaves the window as it was.
#include "MainWindowFixture.h"
#include "app/TdlgTextEntry.h"
#include "dbui/TfrmImportTabulor.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMenuItem.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace mainwindowtest;

namespace {

constexpr int kGroups = 18;

// The exports' rows of one sex, as the engine takes them.
std::vector<RawDataStruct> Rows(int Sex)
{
    std::vector<RawDataStruct> R;
    for (int A = 0; A < kGroups; ++A) {
        RawDataStruct Row;
        Row.age = 5.0 * A;
        Row.incidencePopulation = Row.mortalityPopulation = 90000 - 2500 * A + 700 * Sex;
        Row.incidenceCount = 2 + A * A * (Sex + 2);
        Row.cancerMortalityCount = 1 + A * A * Sex;
        Row.allMortalityCount = 30 + 40 * A * A / (3 - Sex);
        R.push_back(Row);
    }
    return R;
}

// The rows of a sex behind the database's search statement.
class RowsSource : public RawDataSource
{
public:
    explicit RowsSource(int Sex) : FRows(Rows(Sex)) {}
    bool GetUsesRates() override { return false; }
    bool GetDbIncludesIncidence() override { return true; }
    void GetRawData(const KqString &, bool *Found, KqVector<RawDataStruct> *Out, int16_t) override
    {
        Out->clear();
        for (const RawDataStruct &Row : FRows)
            Out->push_back(Row);
        *Found = true;
    }
    bool IsOpenEnded(int16_t) override { return true; }
    double GetLastAgeEnd(int16_t) override { return 1000000; }

private:
    std::vector<RawDataStruct> FRows;
};

// Writes one export: its dictionary (Sex, the age groups, Count and
// Population) and its data file, and returns the dictionary's path.
std::string WriteExport(const fs::path &Dir, const std::string &Name, bool Gzip,
                        const std::function<std::pair<long, long>(const RawDataStruct &)> &Values,
                        long PopulationShift = 0)
{
    const std::string Data = (Dir / (Name + (Gzip ? ".txt.gz" : ".txt"))).string();
    std::string Bytes;
    for (int Sex = 1; Sex <= 2; ++Sex) {
        for (const RawDataStruct &Row : Rows(Sex)) {
            const auto [Count, Population] = Values(Row);
            Bytes += std::to_string(Sex) + "\t" + std::to_string(static_cast<int>(Row.age / 5)) +
                     "\t" + std::to_string(Count) + "\t" +
                     std::to_string(Population + PopulationShift) + "\r\n";
        }
    }
    if (Gzip) {
        gzFile Out = gzopen(Data.c_str(), "wb");
        gzwrite(Out, Bytes.data(), static_cast<unsigned>(Bytes.size()));
        gzclose(Out);
    } else {
        std::ofstream(Data, std::ios::binary) << Bytes;
    }
    std::string D = "[System]\r\nOutput filename=" + Data +
                    "\r\n[Export Options]\r\nVariable format=numeric\r\nField delimiter=tab\r\n"
                    "Remove thousands separators=true\r\nGZipped=" +
                    (Gzip ? "true" : "false") +
                    "\r\n[Variables]\r\nVar1Name=Sex\r\nVar2Name=Age recode\r\n"
                    "Var3Name=Count\r\nVar4Name=Population\r\n[Format=Sex]\r\n1=Male\r\n"
                    "2=Female\r\n[Format=Age recode]\r\n";
    for (int A = 0; A < kGroups; ++A) {
        char Label[32];
        std::snprintf(Label, sizeof Label, A + 1 < kGroups ? "%02d-%02d years" : "%02d+ years",
                      5 * A, 5 * A + 4);
        D += std::to_string(A) + "=" + Label + "\r\n";
    }
    const std::string Path = (Dir / (Name + ".dic")).string();
    std::ofstream(Path, std::ios::binary) << D;
    return Path;
}

class TabulorImportWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Exports = Home.Path() / "exports";
        fs::create_directories(Exports);
    }
    void TearDown() override { MainWindowTest::TearDown(); }

    // The Database menu's command: the three paths typed, Execute, the
    // name given and the comparison agreed to.
    void Import(const std::string &Inc, const std::string &Cancer, const std::string &All,
                const std::string &Name)
    {
        DialogScript::QueueModal([=](TForm *F) {
            auto *W = static_cast<TfrmImportTabulor *>(F);
            for (const std::string &Path : {Inc, Cancer, All}) {
                SimulatedInput::Text(W, Path);
                SimulatedInput::Key(W, VK_TAB, '\t');
                SimulatedInput::Key(W, VK_TAB, '\t');
            }
            DialogScript::QueueModal([Name](TForm *T) {
                auto *D = static_cast<TdlgTextEntry *>(T);
                D->Edit->SetText(Name);
                D->btnOK->Press();
            });
            DialogScript::QueueModal(
                [](TForm *I) { static_cast<TfrmImportTabulorInfo *>(I)->btnOK->Press(); });
            SimulatedInput::Click(W->btnExecute);
            if (W->ModalResult() == 0)
                W->btnCancel->Press();
        });
        Widgets(*Main).mitTabulorImport()->Click();
        std::function<void(TForm *)> Unused;
        while (DialogScript::HasModal())
            DialogScript::TakeModal(Unused);
    }

    // The engine's matrix on the rows of a sex, with the window's options.
    std::unique_ptr<TResultMatrix> FromRows(int Sex)
    {
        OutputAgeStruct Ages;
        Options->GetOutputAgeStruct(Ages);
        KqVector<int16_t> Indexes;
        Indexes.push_back(static_cast<int16_t>(Sex - 1));
        RowsSource Source(Sex);
        auto M = std::make_unique<TResultMatrix>(Ages, &Source, 0,
                                                 Main->CurrentDb()->GetSearchString(Indexes));
        M->SetCalculateCI(Options->CalculateCI, Options->CIValue);
        M->SetAbsenceOfOtherCauses(Options->AbsenceOfOtherCauses);
        if (M->DataFound())
            M->Calculate();
        return M;
    }

    fs::path Exports;
};

} // namespace

TEST_F(TabulorImportWindow, ImportedExportsComputeAsTheirRows)
{
    Start();
    const auto Incidence = [](const RawDataStruct &R) {
        return std::pair<long, long>(R.incidenceCount, R.incidencePopulation);
    };
    const auto Cancer = [](const RawDataStruct &R) {
        return std::pair<long, long>(R.cancerMortalityCount, R.mortalityPopulation);
    };
    const auto All = [](const RawDataStruct &R) {
        return std::pair<long, long>(R.allMortalityCount, R.mortalityPopulation);
    };
    Import(WriteExport(Exports, "inc", false, Incidence),
           WriteExport(Exports, "cancer", true, Cancer), WriteExport(Exports, "all", false, All),
           "Tabulor Counts");
    EXPECT_EQ(ShownMessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(Main->DbManager()->GetNumDatabases(1), 1);
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Tabulor Counts\"");

    Pick(0, {0, 1});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 2);
    for (int Sex = 1; Sex <= 2; ++Sex) {
        SCOPED_TRACE(Sex);
        ExpectSameResults(*Main->Matrix(Sex - 1), *FromRows(Sex));
    }
    SimulatedInput::Settle();
    Screenshot("tabulor_import_results");

    // No to the population question ends a second import: nothing is
    // added, and the window keeps its database and results.
    DialogScript::ClearMessages();
    DialogScript::QueueAnswer(IDNO);
    Import(WriteExport(Exports, "inc2", false, Incidence),
           WriteExport(Exports, "cancer2", false, Cancer, 1),
           WriteExport(Exports, "all2", false, All), "Tabulor Again");
    ASSERT_EQ(ShownMessageTexts().size(), 1u);
    EXPECT_EQ(
        ShownMessageTexts()[0].rfind("The population from the cancer mortality dictionary file", 0),
        0u);
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(1), 1);
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Tabulor Counts\"");
    EXPECT_EQ(Main->MatrixCount(), 2);
    EXPECT_FALSE(fs::exists(Home.Path() / "Documents" / "Perlix" / "data" / "user" / "tb001.txd"));
}

// An import without incidence whose cancer mortality export lacks the men:
// the lines of the women would take the men's deaths from all causes and
// populations. The error window names the file, the line and the cohort;
// no database is added and the user's folder gains no file.
TEST_F(TabulorImportWindow, ACohortMissingFromOneExportIsRefusedByName)
{
    Start();
    const std::string Cancer = WriteExport(Exports, "cancer", false, [](const RawDataStruct &R) {
        return std::pair<long, long>(R.cancerMortalityCount, R.mortalityPopulation);
    });
    const std::string All = WriteExport(Exports, "all", false, [](const RawDataStruct &R) {
        return std::pair<long, long>(R.allMortalityCount, R.mortalityPopulation);
    });
    const std::string Data = (Exports / "cancer.txt").string();
    std::string Women;
    for (std::istringstream In(ReadWholeFile(Data)); !In.eof();) {
        std::string Line;
        std::getline(In, Line);
        if (Line.rfind("2\t", 0) == 0)
            Women += Line + "\n";
    }
    std::ofstream(Data, std::ios::binary | std::ios::trunc) << Women;
    // The user's databases folder, each file with its bytes.
    const auto UserFolder = [&] {
        const fs::path Folder = Home.Path() / "Documents" / "Perlix" / "data" / "user";
        std::map<std::string, std::string> Files;
        if (fs::exists(Folder))
            for (const auto &E : fs::directory_iterator(Folder))
                Files[E.path().filename().string()] = ReadWholeFile(E.path().string());
        return Files;
    };
    const auto Before = UserFolder();

    DialogScript::QueueModal([&](TForm *F) {
        auto *W = static_cast<TfrmImportTabulor *>(F);
        for (const std::string &Path : {std::string(), Cancer, All}) {
            SimulatedInput::Text(W, Path);
            SimulatedInput::Key(W, VK_TAB, '\t');
            SimulatedInput::Key(W, VK_TAB, '\t');
        }
        DialogScript::QueueModal([](TForm *T) {
            auto *D = static_cast<TdlgTextEntry *>(T);
            D->Edit->SetText("Without the men");
            D->btnOK->Press();
        });
        DialogScript::QueueModal([this](TForm *I) {
            static_cast<TfrmImportTabulorInfo *>(I)->btnOK->Press();
            DialogScript::QueueModal([this](TForm *E) {
                SimulatedInput::Settle();
                ::Screenshot(E, "tabulor_import_cohort_missing");
                ErrorTexts.push_back(static_cast<TfrmException *>(E)->memError->Text());
                LastAnsweredError = ErrorTexts.back();
                static_cast<TfrmException *>(E)->btnOK->Press();
            });
        });
        SimulatedInput::Click(W->btnExecute);
        if (W->ModalResult() == 0)
            W->btnCancel->Press();
    });
    Widgets(*Main).mitTabulorImport()->Click();
    std::function<void(TForm *)> Unused;
    while (DialogScript::HasModal())
        DialogScript::TakeModal(Unused);

    ASSERT_EQ(ErrorTexts.size(), 1u);
    EXPECT_NE(ErrorTexts[0].find("Line 1 of the Cancer Mortality data file " + Data +
                                 " (cohort Sex 2) is read beside line 1 of the All Causes "
                                 "Mortality data file " +
                                 (Exports / "all.txt").string() + " (cohort Sex 1)."),
              std::string::npos)
        << ErrorTexts[0];
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(1), 0);
    EXPECT_EQ(UserFolder(), Before);
}
