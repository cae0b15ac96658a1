// A user's own table becomes a database through the Database menu, end to
// end: the Scotland table reshaped to codes and counts is defined in the
// define window by clicks and keys, the main window loads it and computes
// every combination, each matrix the engine's own over the table's rows;
// the definition is then edited, and an OK without a change writes nothing.
#include "MainWindowFixture.h"
#include "tests/dbui/DefineWindowDriver.h"

#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "dbui/TfrmEditViewData.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "engine/RawDataSource.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/Variant.h"

#include <fstream>
#include <map>
#include <sstream>

using namespace mainwindowtest;

namespace {

const std::string kTable = std::string(PERLIX_PROTECTED_DIR) + "/../scotland_2012_2016.csv";

// One row of the table as codes and counts.
struct TableRow
{
    int Sex, Site;
    RawDataStruct Data;
};

// The table's rows: sex 1 male, 2 female; site 1 all cancers, 2 lung, 3
// breast.
std::vector<TableRow> ReadTable()
{
    std::ifstream In(kTable);
    std::string Line;
    std::getline(In, Line);
    std::vector<TableRow> Rows;
    while (std::getline(In, Line)) {
        std::vector<std::string> Cells;
        std::stringstream S(Line);
        for (std::string C; std::getline(S, C, ',');)
            Cells.push_back(C);
        TableRow R;
        R.Sex = Cells.at(4) == "male" ? 1 : 2;
        R.Site = Cells.at(2) == "all_cancers_excl_nmsc" ? 1 : Cells.at(2) == "lung" ? 2 : 3;
        R.Data.age = std::stod(Cells.at(5));
        R.Data.incidenceCount = std::stoi(Cells.at(7));
        R.Data.incidencePopulation = std::stoi(Cells.at(8));
        R.Data.cancerMortalityCount = std::stoi(Cells.at(9));
        R.Data.allMortalityCount = std::stoi(Cells.at(10));
        R.Data.mortalityPopulation = std::stoi(Cells.at(11));
        Rows.push_back(R);
    }
    return Rows;
}

// The table as the user's file: codes, the start age and the counts, with
// or without the mortality population (the same numbers as the incidence
// population in this table).
std::string CodesFile(const std::vector<TableRow> &Rows, bool MortalityPopulation)
{
    std::string Text;
    for (const TableRow &R : Rows) {
        const RawDataStruct &D = R.Data;
        Text += std::to_string(R.Sex) + "," + std::to_string(R.Site) + "," +
                std::to_string(static_cast<int>(D.age)) + "," + std::to_string(D.incidenceCount) +
                "," + std::to_string(D.incidencePopulation) + "," +
                std::to_string(D.cancerMortalityCount) + "," + std::to_string(D.allMortalityCount);
        if (MortalityPopulation)
            Text += "," + std::to_string(D.mortalityPopulation);
        Text += "\r\n";
    }
    return Text;
}

// The engine's source over the table's rows of one combination.
class TableSource : public RawDataSource
{
public:
    std::vector<RawDataStruct> Rows;
    bool GetUsesRates() override { return false; }
    bool GetDbIncludesIncidence() override { return true; }
    void GetRawData(const KqString &, bool *Found, KqVector<RawDataStruct> *Out, int16_t) override
    {
        Out->assign(Rows.begin(), Rows.end());
        *Found = !Rows.empty();
    }
    bool IsOpenEnded(int16_t) override { return true; }
    double GetLastAgeEnd(int16_t) override { return 1000000.0; }
};

// The probabilities of developing the disease, summed over the matrix.
double Developing(const TResultMatrix &M)
{
    double Sum = 0;
    for (const auto &Row : M.Results())
        for (const TResult &R : Row)
            Sum += R.GetEstimate(kProbDeveloping);
    return Sum;
}

class DefineUserDatabase : public MainWindowTest
{
protected:
    std::string UserDir() const { return (Protected.parent_path() / "user").string(); }
    std::string ReadUser(const std::string &Name) const
    {
        return ReadWholeFile(UserDir() + "/" + Name);
    }

    // Defines the table through the Database menu: layout 2, each count on
    // its column, Sex and Site with their labels; with Shared one column
    // holds both populations.
    void DefineThroughTheMenu(const std::string &Name, bool Shared)
    {
        const std::string Input =
            Home.Write(Shared ? "shared.csv" : "codes.csv", CodesFile(Rows, !Shared));
        DialogScript::QueueFileName(Input);
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
            SimulatedInput::ActivateAndWait(W);
            SimulatedInput::Text(W, Name);
            SimulatedInput::ChooseItem(W->cmbFileFormat, 2);
            const int32_t Letters[] = {2, 3, 4, 5, 6, Shared ? 4 : 7};
            for (int32_t R = 0; R < 6; ++R)
                dbuitest::PickColumn(W->tsRequiredVariables, R + 1, Letters[R]);
            dbuitest::AddCohortVariable(W, "Sex", {{"1", "Male"}, {"2", "Female"}});
            dbuitest::AddCohortVariable(W, "Site",
                                        {{"1", Sites[0]}, {"2", Sites[1]}, {"3", Sites[2]}});
            dbuitest::PickColumn(W->tsCohortVariables, 1, 0);
            dbuitest::PickColumn(W->tsCohortVariables, 2, 1);
            SimulatedInput::Click(W->btnOK);
        });
        Widgets(*Main).mitCreateUserDatabase()->Click();
        ASSERT_NE(Main->CurrentDb(), nullptr);
        EXPECT_EQ(std::string(Main->CurrentDb()->GetDbName().GetCString()), Name);
    }

    // Every combination executed: each matrix the engine's own over the
    // table's rows of that combination.
    void ComputeEveryCombinationAndCompare()
    {
        Pick(0, {0, 1});
        Pick(1, {0, 1, 2});
        Widgets(*Main).mitExecute()->Click();
        ASSERT_EQ(Main->MatrixCount(), 6);
        int32_t I = 0;
        for (int16_t Site = 0; Site < 3; ++Site)
            for (int16_t Sex = 0; Sex < 2; ++Sex, ++I) {
                SCOPED_TRACE(std::string(Sexes[Sex]) + " / " + Sites[Site]);
                TableSource Source;
                for (const TableRow &R : Rows)
                    if (R.Sex == Sex + 1 && R.Site == Site + 1)
                        Source.Rows.push_back(R.Data);
                KqVector<int16_t> Indexes;
                Indexes.push_back(Sex);
                Indexes.push_back(Site);
                OutputAgeStruct Ages;
                Options->GetOutputAgeStruct(Ages);
                TResultMatrix Want(Ages, &Source, 0, Main->CurrentDb()->GetSearchString(Indexes));
                Want.SetCalculateCI(Options->CalculateCI, Options->CIValue);
                Want.SetAbsenceOfOtherCauses(Options->AbsenceOfOtherCauses);
                if (Want.DataFound())
                    Want.Calculate();
                // Male breast cancer has no rows.
                EXPECT_EQ(Want.DataFound(), !(Sex == 0 && Site == 2));
                ExpectSameResults(*Main->Matrix(I), Want);
            }
    }

    std::vector<TableRow> Rows = ReadTable();
};

} // namespace

TEST_F(DefineUserDatabase, TheTableDefinedThroughTheWindowComputesAsTheEngineDoesOnItsRows)
{
    ASSERT_EQ(Rows.size(), 95u);
    Start();
    DefineThroughTheMenu("Scotland Codes", false);
    EXPECT_TRUE(ShownMessageTexts().empty()) << ShownMessageTexts().front();
    ComputeEveryCombinationAndCompare();
    Screenshot("user_database_results");

    // A count of female lung cancer edited and saved: the next calculation
    // reads it, and only that cohort's results change.
    const double Before = Developing(*Main->Matrix(3));
    TableRow *Edited = nullptr;
    for (TableRow &R : Rows)
        if (!Edited && R.Sex == 2 && R.Site == 2 && R.Data.age == 50.0)
            Edited = &R;
    ASSERT_NE(Edited, nullptr);
    Edited->Data.incidenceCount += 500;
    DialogScript::QueueModal(
        [](TForm *F) { static_cast<TdlgQuestionWithDoNotAskAgain *>(F)->btnNo->Press(); });
    DialogScript::QueueModal([&](TForm *F) {
        auto *W = static_cast<TfrmEditViewData *>(F);
        SimulatedInput::ActivateAndWait(W);
        SimulatedInput::ClickItem(W->lvVariables, 0);
        SimulatedInput::ClickItem(W->lbValues, 1);
        SimulatedInput::ClickItem(W->lvVariables, 1);
        SimulatedInput::ClickItem(W->lbValues, 1);
        // Age 50 is the eleventh row; column 2 the incidence count.
        ASSERT_EQ(VarToStr(W->tsData->GetCellValue(1, 11)).rfind("50", 0), 0u);
        TtsGrid *G = W->tsData;
        Clock::Advance(Clock::DoubleClickTime() + 1);
        SimulatedInput::Settle();
        G->Update();
        const TRect R = G->CellRect(G->GetDisplayCol(2), 11);
        SimulatedInput::ClickAt(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        SimulatedInput::Key(W, VK_END);
        const size_t Old = VarToStr(G->GetCellValue(2, 11)).size();
        for (size_t I = 0; I < Old; ++I)
            SimulatedInput::Key(W, VK_BACK, '\b');
        SimulatedInput::Text(W, std::to_string(Edited->Data.incidenceCount));
        SimulatedInput::Key(W, VK_RETURN, '\r');
        W->btnOK->Press();
        EXPECT_EQ(W->ModalResult(), mrOk);
    });
    Widgets(*Main).mitEditViewData()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty()) << ShownMessageTexts().front();
    ComputeEveryCombinationAndCompare();
    EXPECT_NE(Developing(*Main->Matrix(3)), Before);
}

// One column for both populations: the same results as the table's.
TEST_F(DefineUserDatabase, OneColumnForBothPopulationsComputesTheSame)
{
    Start();
    DefineThroughTheMenu("Scotland Codes", false);
    DefineThroughTheMenu("Scotland Shared", true);
    EXPECT_TRUE(ShownMessageTexts().empty()) << ShownMessageTexts().front();
    // The copy of the shared column ends each record, as the population
    // the file did not hold: the records are as long as with both columns.
    const std::string Both = ReadUser("ud000.kqs"), Shared = ReadUser("ud001.kqs");
    EXPECT_EQ(Shared.substr(0, Shared.find("[Field1]")), Both.substr(0, Both.find("[Field1]")));
    EXPECT_NE(Shared.find("FieldName=Incidence Population\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n",
                          Shared.rfind("[Field8]")),
              std::string::npos)
        << Shared;
    ComputeEveryCombinationAndCompare();
}

TEST_F(DefineUserDatabase, EditingTheDefinitionWritesItsChangesAndNothingWithoutThem)
{
    Start();
    DefineThroughTheMenu("Scotland Codes", false);
    const std::string Structure = ReadUser("ud000.kqs");
    const std::string Data = ReadUser("ud000.txd");

    // A new name and an end for the last age group: the descriptor takes
    // both, the structure file stays byte for byte.
    DialogScript::QueueAnswer(IDOK); // "Risks for final age group may change..."
    DialogScript::QueueModal([](TForm *F) {
        auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
        SimulatedInput::ActivateAndWait(W);
        EXPECT_EQ(W->Caption(), "Edit Database Layout");
        EXPECT_EQ(W->edtDatabaseName->Text(), "Scotland Codes");
        EXPECT_EQ(VarToStr(W->tsRequiredVariables->GetCellValue(2, 6)), "H");
        EXPECT_EQ(VarToStr(W->tsCohortVariables->GetCellValue(1, 2)), "Site");
        EXPECT_EQ(VarToStr(W->tsCohortVariables->GetCellValue(2, 2)), "B");
        W->edtDatabaseName->SelectAll();
        SimulatedInput::Text(W, "Scotland Edited");
        SimulatedInput::Click(W->chkOpenEnded);
        W->edtLastAgeEnd->SetFocus();
        SimulatedInput::Text(W, "9x5");
        ::Screenshot(W, "edit_database_layout");
        SimulatedInput::Click(W->btnOK);
    });
    Widgets(*Main).mitEditDatabaseDefinition()->Click();
    EXPECT_EQ(ShownMessageTexts(),
              std::vector<std::string>{
                  "Risks for final age group may change if an older age group is "
                  "added to\r\nthe database, since rates are interpolated between age "
                  "groups."});
    EXPECT_EQ(std::string(Main->CurrentDb()->GetDbName().GetCString()), "Scotland Edited");
    const std::string Descriptor = ReadUser("user.des");
    EXPECT_NE(Descriptor.find("Name=Scotland Edited\r\n"), std::string::npos) << Descriptor;
    EXPECT_NE(Descriptor.find("LastAgeEnd=95.00\r\n"), std::string::npos) << Descriptor;
    EXPECT_NE(Descriptor.find("LastAgeOpen=false\r\n"), std::string::npos) << Descriptor;
    EXPECT_EQ(ReadUser("ud000.kqs"), Structure);
    EXPECT_EQ(ReadUser("ud000.txd"), Data);

    // OK without a change writes nothing and keeps the results.
    DialogScript::ClearMessages();
    DialogScript::QueueModal([](TForm *F) {
        auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
        SimulatedInput::ActivateAndWait(W);
        SimulatedInput::Click(W->btnOK);
        EXPECT_EQ(W->ModalResult(), mrCancel);
    });
    const auto Written = fs::last_write_time(UserDir() + "/user.des");
    Widgets(*Main).mitEditDatabaseDefinition()->Click();
    EXPECT_EQ(ReadUser("user.des"), Descriptor);
    EXPECT_EQ(ReadUser("ud000.kqs"), Structure);
    EXPECT_EQ(fs::last_write_time(UserDir() + "/user.des"), Written);

    // A new end age alone is a change, and is written.
    DialogScript::ClearMessages();
    DialogScript::QueueModal([](TForm *F) {
        auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
        SimulatedInput::ActivateAndWait(W);
        EXPECT_EQ(W->edtLastAgeEnd->Text(), "95");
        W->edtLastAgeEnd->SetFocus();
        SimulatedInput::Key(W, VK_END);
        SimulatedInput::Key(W, VK_BACK, '\b');
        SimulatedInput::Text(W, "0");
        SimulatedInput::Click(W->btnOK);
        EXPECT_EQ(W->ModalResult(), mrOk);
    });
    Widgets(*Main).mitEditDatabaseDefinition()->Click();
    EXPECT_NE(ReadUser("user.des").find("LastAgeEnd=90.00\r\n"), std::string::npos);
}

// A session chosen where a data file is asked for is refused with its name
// and what a data file is, before any window shows; the dialog starts at a
// folder, and after a definition at the file that became the database.
TEST_F(DefineUserDatabase, TheDataFileDialogOffersNoSessionAndARefusedFileSaysWhatADataFileIs)
{
    Start();
    const std::string Session = (Home.Path() / "Documents" / "scotland.lm").string();
    DialogScript::QueueFileName(Session);
    SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'S');
    ASSERT_TRUE(fs::exists(Session));
    const size_t Before = DialogScript::FileDialogs().size();
    DialogScript::ClearMessages();
    DialogScript::QueueFileName(Session);
    AnswerErrorWindow();
    Widgets(*Main).mitCreateUserDatabase()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_EQ(ErrorTexts.size(), 1u);
    const std::string Refusal = ErrorTexts[0];
    EXPECT_EQ(Refusal.rfind("\"" + Session + "\" cannot be read as a data file:\r\n", 0), 0u)
        << Refusal;
    EXPECT_NE(Refusal.find("A data file is a text file with one age group on each line"),
              std::string::npos)
        << Refusal;
    DefineThroughTheMenu("Scotland Codes", false);
    DialogScript::QueueFileName("");
    Widgets(*Main).mitCreateUserDatabase()->Click();
    const std::vector<TShownFileDialog> &Shown = DialogScript::FileDialogs();
    ASSERT_EQ(Shown.size(), Before + 3);
    for (size_t I = Before; I < Before + 2; ++I) {
        SCOPED_TRACE(I - Before);
        EXPECT_EQ(Shown[I].Title, "Select Data File");
        EXPECT_EQ(Shown[I].Start.back(), '/') << "a folder, not " << Shown[I].Start;
    }
    EXPECT_EQ(Shown.back().Start, (Home.Path() / "codes.csv").string());
    ForgetFileDialogFolder();
}
