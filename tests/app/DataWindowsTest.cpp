// The Database menu's data command as a new user meets it: on the shipped
// database it shows every cohort's rows and changes nothing; on a database
// of the user's own it edits a count that the next calculation then uses.
#include "MainWindowFixture.h"
#include "app/TdlgExportDatabase.h"
#include "app/TfrmAbout.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmOptions.h"
#include "platform/vcl/TCheckBox.h"
#include "dbui/TfrmEditViewData.h"
#include "dbui/TfrmImportTabulor.h"
#include "dbui/TfrmSAEditData.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TRadioButton.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mainwindowtest;

namespace {

// A click on a cell (a pause after any earlier click), its text rubbed out
// from the end, the new text typed and Enter.
void ClickAndType(TForm *Form, TtsGrid *Grid, int32_t Col, int32_t Row, const AnsiString &Text)
{
    if (!Clock::IsSet())
        Clock::Set(1000000);
    Clock::Advance(Clock::DoubleClickTime() + 1);
    SimulatedInput::Settle();
    Grid->Update();
    const TRect R = Grid->CellRect(Grid->GetDisplayCol(Col), Row);
    SimulatedInput::ClickAt(Grid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    SimulatedInput::Key(Form, VK_END);
    const size_t Old = VarToStr(Grid->GetCellValue(Col, Row)).size();
    for (size_t I = 0; I < Old; ++I)
        SimulatedInput::Key(Form, VK_BACK, '\b');
    SimulatedInput::Text(Form, Text);
    SimulatedInput::Key(Form, VK_RETURN, '\r');
}

// A data window's grid shows its last column whole beside the row bar and
// the vertical scroll bar, and each heading whole: every word within its
// column, every line within the heading's height.
void ExpectColumnsShownWhole(TtsGrid *Grid)
{
    Grid->Update();
    const int32_t Last = Grid->GetDisplayCol(Grid->Cols());
    const TRect R = Grid->CalcCellRect(Last, Grid->TopRow());
    EXPECT_GE(R.Right - R.Left, Grid->GetColWidths(Last) - Grid->VertLineWidth());
    TCanvas Measure;
    for (int32_t C = 1; C <= Grid->Cols(); ++C) {
        const std::string Heading = Grid->Col(C)->GetHeading();
        SCOPED_TRACE(Heading);
        Measure.SetFont(Grid->GiveHeadingFont(C));
        EXPECT_GE(Grid->GetHeadingHeight(),
                  Grid->GetHeadingTextLines(C) * Measure.TextHeight("Ag"));
        for (size_t Start = 0;;) {
            const size_t End = Heading.find(' ', Start);
            const std::string Word = Heading.substr(Start, End - Start);
            EXPECT_LE(Measure.TextWidth(Word), Grid->Col(C)->Width() - Grid->VertLineWidth() - 4)
                << Word;
            if (End == std::string::npos)
                break;
            Start = End + 1;
        }
    }
}

class DataWindows : public MainWindowTest
{
protected:
    void TearDown() override
    {
        Clock::Release();
        MainWindowTest::TearDown();
    }

    // Every file of a directory with its bytes.
    static std::map<std::string, std::string> Contents(const fs::path &Dir)
    {
        std::map<std::string, std::string> All;
        for (const auto &E : fs::directory_iterator(Dir))
            All[E.path().filename().string()] = ReadWholeFile(E.path().string());
        return All;
    }

    // A counts database "My Counts" with one variable Sex and three age
    // groups, as the define window writes one.
    void WriteUserDatabase()
    {
        // A user's own database, already in the documents folder before
        // the program starts.
        const fs::path Dir = Home.Path() / "Documents" / "Perlix" / "data" / "user";
        fs::create_directories(Dir);
        WriteWholeFile((Dir / "user.des").string(),
                       "[Database1]\r\nName=My Counts\r\nNumberOfCovars=1\r\n"
                       "CohortVariable1=Sex\r\nIncidenceFile=ud000.txd\r\n"
                       "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                       "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n");
        WriteWholeFile((Dir / "ud000.kqs").string(), SexAgeCountsStructure());
        WriteWholeFile((Dir / "ud000.txd").string(), SexAgeCountsData());
    }
};

} // namespace

TEST_F(DataWindows, TheShippedDatabaseIsShownCohortByCohortAndNeverWritten)
{
    Start();
    const auto Before = Contents(Protected);
    ASSERT_EQ(Widgets(*Main).mitEditViewData()->Caption(), "&View Data...");
    TLMDatabase *Db = Main->CurrentDb();
    int32_t Shown = 0;
    DialogScript::QueueModal([&](TForm *F) {
        auto *W = static_cast<TfrmEditViewData *>(F);
        EXPECT_EQ(W->Caption(), "View Data - Scotland 2012-2016");
        EXPECT_FALSE(W->btnApply->Visible());
        EXPECT_FALSE(W->btnCancel->Visible());
        EXPECT_FALSE(W->rdoOtherDeathsDependent->Visible());
        EXPECT_EQ(W->tsData->GridMode(), gmListBox);
        // As cohorts are picked the window never narrows, and stays centred
        // on the main window (their frames alike).
        int32_t Widest = W->Width();
        auto ExpectWidthAndPlaceKept = [&] {
            EXPECT_GE(W->Width(), Widest);
            Widest = std::max(Widest, W->Width());
            EXPECT_NEAR(W->Left() + W->Width() / 2, Main->Left() + Main->Width() / 2, 1);
            EXPECT_NEAR(W->Top() + W->Height() / 2, Main->Top() + Main->Height() / 2, 1);
        };
        for (int16_t Sex = 0; Sex < Db->GetVariableFormatCount(0); ++Sex) {
            for (int16_t Site = 0; Site < Db->GetVariableFormatCount(1); ++Site) {
                DialogScript::ClearMessages();
                SimulatedInput::ClickItem(W->lvVariables, 0);
                SimulatedInput::ClickItem(W->lbValues, Sex);
                ExpectWidthAndPlaceKept();
                SimulatedInput::ClickItem(W->lvVariables, 1);
                SimulatedInput::ClickItem(W->lbValues, Site);
                ExpectWidthAndPlaceKept();
                KqVector<int16_t> P;
                P.push_back(Sex);
                P.push_back(Site);
                KqVector<RawDataStruct> Rows;
                bool Found = false;
                Db->GetRawData(Db->GetSearchString(P), &Found, &Rows, 0);
                if (!Found) {
                    // Men have no breast cancer counts in the shipped data.
                    EXPECT_EQ(ShownMessageTexts(),
                              std::vector<std::string>{"There is no data available "
                                                       "in the database for those "
                                                       "selections."});
                    continue;
                }
                EXPECT_EQ(W->tsData->Rows(), static_cast<int32_t>(Rows.size()));
                EXPECT_EQ(VarToStr(W->tsData->GetCellValue(3, 1)),
                          std::to_string(Rows[0].cancerMortalityCount));
                ++Shown;
            }
        }
        // Typing reaches no cell, and Escape closes the window.
        const AnsiString Shown31 = VarToStr(W->tsData->GetCellValue(3, 1));
        SimulatedInput::ClickAt(W->tsData, W->tsData->Width() / 2, 60);
        SimulatedInput::Text(W, "123");
        EXPECT_EQ(VarToStr(W->tsData->GetCellValue(3, 1)), Shown31);
        SimulatedInput::Settle();
        ExpectColumnsShownWhole(W->tsData);
        ::Screenshot(W, "view_data_shipped");
        SimulatedInput::Key(W, VK_ESCAPE);
        EXPECT_EQ(W->ModalResult(), mrCancel);
    });
    Widgets(*Main).mitEditViewData()->Click();
    EXPECT_EQ(Shown, 5);
    EXPECT_EQ(Contents(Protected), Before);
}

TEST_F(DataWindows, ACountEditedAndSavedIsWhatTheNextCalculationReads)
{
    WriteUserDatabase();
    Start();
    Main->LoadDatabase(1, 1, false);
    ASSERT_EQ(Widgets(*Main).mitEditViewData()->Caption(), "&Edit Data...");
    DialogScript::QueueModal([&](TForm *F) {
        auto *W = static_cast<TfrmEditViewData *>(F);
        SimulatedInput::ClickItem(W->lvVariables, 0);
        SimulatedInput::ClickItem(W->lbValues, 1);
        ClickAndType(W, W->tsData, 3, 2, "432");
        EXPECT_EQ(VarToStr(W->tsData->GetCellValue(3, 2)), "432");
        SimulatedInput::Settle();
        ExpectColumnsShownWhole(W->tsData);
        ::Screenshot(W, "edit_data_user");
        W->btnOK->Press();
        EXPECT_EQ(W->ModalResult(), mrOk);
    });
    Widgets(*Main).mitEditViewData()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty()) << ::testing::PrintToString(ShownMessageTexts());

    // Female, executed: the raw data report shows the saved count.
    Pick(0, {1});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 1);
    Widgets(*Main).Report()->SelectReportTab(2);
    TtsGrid *Grid = Widgets(*Main).ReportWidgets().tsReportGrid();
    bool Seen = false;
    for (int32_t R = 1; R <= Grid->Rows(); ++R)
        for (int32_t C = 1; C <= Grid->Cols(); ++C) {
            const std::string Text = VarToStr(Grid->GetCellValue(C, R));
            Seen = Seen || Text == "432";
        }
    EXPECT_TRUE(Seen);
    Screenshot("raw_data_after_edit");
}

// A new sensitivity-analysis database from the menu: its name, its first
// cohort's name, then the workspace; OK saves the cohort, and Cancel on a
// second one deletes that database again.
TEST_F(DataWindows, ANewWorkspaceDatabaseIsNamedSavedOrDeleted)
{
    Start();
    auto Name = [](const char *Text) {
        return [Text](TForm *F) {
            auto *D = static_cast<TdlgTextEntry *>(F);
            D->Edit->SetText(Text);
            D->btnOK->Press();
        };
    };
    DialogScript::QueueModal(Name("What If"));
    DialogScript::QueueModal(Name("Baseline"));
    DialogScript::QueueModal([](TForm *F) {
        auto *W = static_cast<TfrmSAEditData *>(F);
        EXPECT_EQ(W->Caption(), "Sensitivity Analysis / Workspace - \"What If\"");
        EXPECT_EQ(W->lbCohorts->Item(0), "Baseline");
        SimulatedInput::Settle();
        ExpectColumnsShownWhole(W->tsData);
        ::Screenshot(W, "workspace_new");
        // Choices the next showing keeps.
        SimulatedInput::Click(W->rdoAllDeathsDependent);
        SimulatedInput::Click(W->chkAutonotes);
        ASSERT_FALSE(W->chkAutonotes->Checked());
        W->btnOK->Press();
        EXPECT_EQ(W->ModalResult(), mrOk);
    });
    Widgets(*Main).mitCreateSADatabase()->Click();
    // Loading a database of rates says only that it has no confidence
    // limits.
    ASSERT_EQ(ShownMessageTexts().size(), 1u) << ::testing::PrintToString(ShownMessageTexts());
    EXPECT_EQ(ShownMessageTexts()[0].rfind("Confidence intervals cannot be calculated", 0), 0u);
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"What If\"");
    // The main window lists the cohorts in place of the variables.
    TListBox *Cohorts = Widgets(*Main).lbSACohorts();
    EXPECT_TRUE(Cohorts->Visible());
    EXPECT_FALSE(Widgets(*Main).lvVariables()->Visible());
    EXPECT_FALSE(Widgets(*Main).lbValues()->Visible());
    ASSERT_EQ(Cohorts->Count(), 1);
    EXPECT_EQ(Cohorts->Item(0), "Baseline");
    EXPECT_GT(Cohorts->Width(), 0);
    EXPECT_GT(Cohorts->Height(), 0);
    SimulatedInput::Settle();
    Screenshot("main_window_workspace_database");
    ASSERT_EQ(Main->DbManager()->GetNumDatabases(2), 1);
    KqString Path;
    Main->CurrentDb()->GetFilePath(0, 0, Path, true);
    const std::string Saved = ReadWholeFile(Path.GetCString());
    EXPECT_EQ(std::count(Saved.begin(), Saved.end(), '\n'), 20) << "the default rows were saved";

    DialogScript::QueueModal(Name("Thrown Away"));
    DialogScript::QueueModal(Name("Only"));
    DialogScript::QueueModal([](TForm *F) {
        auto *W = static_cast<TfrmSAEditData *>(F);
        EXPECT_TRUE(W->rdoAllDeathsDependent->Checked()) << "the dependent column is kept";
        EXPECT_FALSE(W->chkAutonotes->Checked()) << "Autonotes stays off";
        DialogScript::QueueAnswer(IDOK);
        W->btnCancel->Press();
        EXPECT_EQ(W->ModalResult(), mrCancel);
    });
    Widgets(*Main).mitCreateSADatabase()->Click();
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(2), 1);
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");
}

// Custom output ages survive a new workspace, saved or thrown away: the
// workspace is empty until its first cohort is saved, and an empty database
// has no ages to fit them to.
TEST_F(DataWindows, ANewWorkspaceKeepsTheCustomOutputAges)
{
    Start();
    const std::vector<double> Ages = {0, 50, 65.5, 70, 85, OptionsSettings::OpenEnd};
    Options->AgeIntervalType = 2;
    Options->OutputAges = Ages;
    auto Name = [](const char *Text) {
        return [Text](TForm *F) {
            auto *D = static_cast<TdlgTextEntry *>(F);
            D->Edit->SetText(Text);
            D->btnOK->Press();
        };
    };
    struct Case
    {
        const char *Name;
        bool Save;
    };
    for (const Case &C : {Case{"saved", true}, Case{"thrown away", false}}) {
        SCOPED_TRACE(C.Name);
        DialogScript::ClearMessages();
        DialogScript::QueueModal(Name(C.Name));
        DialogScript::QueueModal(Name("Baseline"));
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmSAEditData *>(F);
            if (C.Save) {
                W->btnOK->Press();
            } else {
                DialogScript::QueueAnswer(IDOK);
                W->btnCancel->Press();
            }
        });
        Widgets(*Main).mitCreateSADatabase()->Click();
        for (const std::string &Shown : ShownMessageTexts())
            EXPECT_EQ(Shown.find("out of bounds"), std::string::npos) << Shown;
        EXPECT_EQ(Options->AgeIntervalType, 2);
        EXPECT_EQ(Options->OutputAges, Ages);
    }
}

// The data, Tabulor import and database export windows are made once and
// kept: each showing through the menu is the same window, started afresh
// for the database current then, with nothing left over from the last one.
TEST_F(DataWindows, KeptWindowsStartEachShowingAfresh)
{
    WriteUserDatabase();
    Start();
    TForm *First = nullptr;
    std::vector<AnsiString> Stored;
    auto Counts = [](TfrmEditViewData *W) {
        std::vector<AnsiString> Column;
        for (int32_t Row = 1; Row <= W->tsData->Rows(); ++Row)
            Column.push_back(VarToStr(W->tsData->GetCellValue(3, Row)));
        return Column;
    };
    auto ShowData = [&](const std::function<void(TfrmEditViewData *)> &Check) {
        DialogScript::QueueModal([&](TForm *F) {
            if (!First)
                First = F;
            EXPECT_EQ(F, First) << "the same window each time";
            Check(static_cast<TfrmEditViewData *>(F));
        });
        Widgets(*Main).mitEditViewData()->Click();
    };
    // Viewing the shipped data, a second cohort picked.
    ShowData([](TfrmEditViewData *W) {
        EXPECT_EQ(W->Caption(), "View Data - Scotland 2012-2016");
        SimulatedInput::ClickItem(W->lvVariables, 0);
        SimulatedInput::ClickItem(W->lbValues, 1);
        SimulatedInput::Key(W, VK_ESCAPE);
    });
    // Editing the user's database: its caption, buttons, one variable and
    // its own rows; a count edited and the dependent column changed, then
    // taken back.
    Main->LoadDatabase(1, 1, false);
    ShowData([&](TfrmEditViewData *W) {
        EXPECT_EQ(W->Caption(), "Edit Data - My Counts");
        EXPECT_TRUE(W->btnApply->Visible());
        EXPECT_FALSE(W->btnApply->Enabled());
        EXPECT_TRUE(W->btnCancel->Visible());
        EXPECT_EQ(W->tsData->GridMode(), gmEdit);
        EXPECT_EQ(W->lvVariables->ItemCount(), 1);
        EXPECT_EQ(W->tsData->Rows(), 3);
        Stored = Counts(W);
        ClickAndType(W, W->tsData, 3, 1, "777");
        EXPECT_TRUE(W->btnApply->Enabled());
        SimulatedInput::Click(W->rdoCancerDeathsDependent);
        ASSERT_TRUE(W->rdoCancerDeathsDependent->Checked());
        // A second count half typed when Cancel is pressed.
        ClickAndType(W, W->tsData, 3, 2, "55");
        const TRect R = W->tsData->CellRect(W->tsData->GetDisplayCol(3), 3);
        SimulatedInput::ClickAt(W->tsData, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        SimulatedInput::Text(W, "9");
        W->btnCancel->Press();
    });
    ShowData([&](TfrmEditViewData *W) {
        EXPECT_FALSE(W->btnApply->Enabled()) << "no edit is pending";
        EXPECT_TRUE(W->rdoOtherDeathsDependent->Checked());
        EXPECT_FALSE(W->rdoCancerDeathsDependent->Checked());
        EXPECT_EQ(Counts(W), Stored) << "nothing typed before Cancel is kept";
        EXPECT_FALSE(W->tsData->CellEditing());
        EXPECT_FALSE(W->tsData->RowEditing());
        EXPECT_TRUE(ShownMessageTexts().empty()) << ::testing::PrintToString(ShownMessageTexts());
        W->btnCancel->Press();
    });
    // Back on the shipped data: viewing only, its own variables.
    Main->LoadDatabase(0, 1, false);
    ShowData([](TfrmEditViewData *W) {
        EXPECT_EQ(W->Caption(), "View Data - Scotland 2012-2016");
        EXPECT_FALSE(W->btnApply->Visible());
        EXPECT_FALSE(W->btnCancel->Visible());
        EXPECT_EQ(W->tsData->GridMode(), gmListBox);
        EXPECT_EQ(W->lvVariables->ItemCount(), 2);
        SimulatedInput::Key(W, VK_ESCAPE);
    });

    // The Tabulor import: paths typed into one showing are gone in the next.
    TForm *Tabulor = nullptr;
    for (int Showing = 0; Showing < 2; ++Showing) {
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmImportTabulor *>(F);
            if (!Tabulor)
                Tabulor = F;
            EXPECT_EQ(F, Tabulor);
            EXPECT_EQ(W->edtIncidenceFile->Text(), "") << "showing " << Showing;
            EXPECT_TRUE(SimulatedInput::HasFocus(W->edtIncidenceFile));
            SimulatedInput::Text(W, "/tmp/inc.dic");
            W->btnCancel->Press();
        });
        Widgets(*Main).mitTabulorImport()->Click();
    }

    // The database export: the current database is chosen again, whatever
    // the last showing chose.
    TForm *Export = nullptr;
    for (int Showing = 0; Showing < 2; ++Showing) {
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TdlgExportDatabase *>(F);
            if (!Export)
                Export = F;
            EXPECT_EQ(F, Export);
            EXPECT_EQ(W->lbDatabases->ItemIndex(), 0) << "showing " << Showing;
            EXPECT_TRUE(W->btnExport->Enabled());
            SimulatedInput::ClickItem(W->lbDatabases, W->lbDatabases->Count() - 1);
            SimulatedInput::Key(W, VK_ESCAPE);
        });
        Widgets(*Main).mitExportDatabase()->Click();
    }

    // The About box: the citation selected and left with Escape; the next
    // showing has OK focused, so Enter closes it, and nothing selected.
    TForm *About = nullptr;
    for (int Showing = 0; Showing < 2; ++Showing) {
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmAbout *>(F);
            if (!About)
                About = F;
            EXPECT_EQ(F, About);
            EXPECT_TRUE(SimulatedInput::HasFocus(W->btnOK)) << "showing " << Showing;
            EXPECT_EQ(W->rteCitation->SelLength(), 0) << "showing " << Showing;
            if (Showing == 0) {
                SimulatedInput::MouseDown(W->rteCitation, 4, 6);
                SimulatedInput::MouseMove(W->rteCitation, 200, 40, true);
                SimulatedInput::MouseUp(W->rteCitation, 200, 40);
                ASSERT_GT(W->rteCitation->SelLength(), 0);
                SimulatedInput::Key(W, VK_ESCAPE);
            } else {
                SimulatedInput::Key(W, VK_RETURN, '\r');
            }
            EXPECT_EQ(F->ModalResult(), mrOk);
        });
        Widgets(*Main).mitAboutPerlix()->Click();
    }
}

// The user's wish for confidence limits outlives a database of rates: a new
// workspace says it has none, and whatever the user does on it (the options
// confirmed, a session saved and read back, the settings written for the
// next start), the next database of counts computes them again.
TEST_F(DataWindows, TheLimitsComeBackOnADatabaseOfCountsAfterAWorkspace)
{
    Start();
    ASSERT_TRUE(Options->CalculateCI);
    auto Name = [](const char *Text) {
        return [Text](TForm *F) {
            auto *D = static_cast<TdlgTextEntry *>(F);
            D->Edit->SetText(Text);
            D->btnOK->Press();
        };
    };
    DialogScript::QueueModal(Name("Rates"));
    DialogScript::QueueModal(Name("Baseline"));
    DialogScript::QueueModal([](TForm *F) { static_cast<TfrmSAEditData *>(F)->btnOK->Press(); });
    Widgets(*Main).mitCreateSADatabase()->Click();
    ASSERT_EQ(ShownMessageTexts().size(), 1u);
    const fs::path Session = Home.Path() / "rates.pss";
    struct Step
    {
        const char *Name;
        std::function<void()> Run;
    };
    const Step Steps[] = {
        {"options confirmed",
         [&] {
             DialogScript::QueueModal([](TForm *F) {
                 auto *Dialog = static_cast<TfrmOptions *>(F);
                 EXPECT_FALSE(Dialog->chkCalcCI->Enabled());
                 EXPECT_FALSE(Dialog->chkCalcCI->Checked());
                 Dialog->btnOK->Press();
             });
             Widgets(*Main).actOptions()->Execute();
         }},
        {"executed on the workspace",
         [&] {
             SimulatedInput::ClickItem(Widgets(*Main).lbSACohorts(), 0);
             Widgets(*Main).mitExecute()->Click();
             ASSERT_EQ(Main->MatrixCount(), 1);
             EXPECT_FALSE(Main->Matrix(0)->CalculateCI());
         }},
        {"session saved and read back",
         [&] {
             Main->WriteSessionFile(Session.string());
             EXPECT_TRUE(Main->ReadSessionFile(Session.string(), true));
         }},
        {"settings written for the next start", [&] { Options->WriteSettings(true); }},
    };
    for (const Step &S : Steps) {
        S.Run();
        EXPECT_TRUE(Options->CalculateCI) << S.Name;
    }
    OptionsSettings NextStart;
    NextStart.ReadSettings("");
    EXPECT_TRUE(NextStart.CalculateCI) << "the settings read at the next start";

    // The shipped database of counts: limits again, without a word.
    DialogScript::ClearMessages();
    Main->LoadDatabase(0, 1, false);
    EXPECT_TRUE(ShownMessageTexts().empty()) << ::testing::PrintToString(ShownMessageTexts());
    Pick(0, {0});
    Pick(1, {0});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 1);
    EXPECT_TRUE(Main->Matrix(0)->CalculateCI());
}
