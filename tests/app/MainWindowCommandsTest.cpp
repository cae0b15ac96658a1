// The main window's File, View and Database commands, end to end through
// their menu items on the real window offscreen: sessions saved and opened
// again give the same grid, printing to a PDF gives the pages the
// pagination makes, the report text export and the data export write what
// their writers write, Cancel in each dialog leaves no file, the report
// font reaches the grid, database export files are imported, and the
// database windows not in this version say so.
#include "MainWindowFixture.h"
#include "PaginatedTiles.h"

#include "app/ReportPrinting.h"
#include "app/TdlgDeleteDb.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmDataExport.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/FontDialog.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/Variant.h"
#include "reports/DataExport.h"

#include <cstring>
#include <fstream>

using namespace mainwindowtest;

namespace {

std::string CellText(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    return VarToStr(Grid->GetCellValue(Col, Row));
}

// Each tab and sub-tab, as the user reaches it.
struct TabPlace
{
    int32_t Tab;
    int32_t Sub;
};
const TabPlace TabPlaces[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, -1},
                              {3, 0}, {3, 1}, {3, 2}, {4, -1}};

std::vector<std::string> Files(const fs::path &Dir)
{
    std::vector<std::string> Names;
    for (const auto &Entry : fs::directory_iterator(Dir))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

class MainWindowCommands : public MainWindowTest
{
protected:
    // Both sexes and every site, executed.
    void ExecuteAll()
    {
        Pick(0, {0, 1});
        Pick(1, {0, 1, 2});
        Widgets(*Main).mitExecute()->Click();
        ASSERT_EQ(Main->MatrixCount(), 6);
    }

    void GoTo(const TabPlace &P)
    {
        ReportArea &A = *Widgets(*Main).Report();
        A.SelectReportTab(P.Tab);
        TTabControl *Sub = P.Tab == 0   ? Widgets(A).tbcLifeTable()
                           : P.Tab == 1 ? Widgets(A).tbcAgeConditional()
                           : P.Tab == 3 ? Widgets(A).tbcIntermediateResults()
                                        : nullptr;
        if (Sub && Sub->TabIndex() != P.Sub)
            Sub->SelectTab(P.Sub);
    }

    // Every cell of the report grid, on every tab, for every combination as
    // the user picks it in the list.
    std::vector<std::string> EveryCell()
    {
        std::vector<std::string> All;
        TtsGrid *Grid = Widgets(*Main).ReportWidgets().tsReportGrid();
        for (int32_t Line = 0; Line < Widgets(*Main).lbCompletedReports()->Count(); ++Line) {
            SimulatedInput::ClickItem(Widgets(*Main).lbCompletedReports(), Line);
            for (const TabPlace &P : TabPlaces) {
                GoTo(P);
                All.push_back(Widgets(*Main).lbCompletedReports()->Item(Line) + " tab " +
                              std::to_string(P.Tab) + "." + std::to_string(P.Sub) + " " +
                              std::to_string(Grid->Cols()) + "x" + std::to_string(Grid->Rows()));
                for (int32_t R = 1; R <= Grid->Rows(); ++R)
                    for (int32_t C = 1; C <= Grid->Cols(); ++C)
                        All.push_back(CellText(Grid, C, R));
            }
        }
        GoTo(TabPlaces[0]);
        SimulatedInput::ClickItem(Widgets(*Main).lbCompletedReports(), 0);
        return All;
    }

    // Answers the print or export options with what Init chose (the report
    // the window shows) and the cohort choice given.
    void AnswerOptions(bool AllCohorts, bool Ok = true)
    {
        DialogScript::QueueModal([AllCohorts, Ok](TForm *F) {
            auto *D = static_cast<TfrmPrintExportOptions *>(F);
            D->rgpCohortSelection->SetItemIndex(AllCohorts ? 1 : 0);
            (Ok ? D->btnOK : D->btnCancel)->Press();
        });
    }

    // The entries the options dialog gives for the shown report.
    KqVector<ReportStruct> ShownReport(ReportOutputMode Mode)
    {
        frmPrintExportOptions->Init(
            Mode, true, Widgets(*Main).Report()->GetCurrentSlot(),
            static_cast<int16_t>(Main->OutputFormatIndex()),
            static_cast<int16_t>(Widgets(*Main).ReportWidgets().cmbAgeStart()->ItemIndex()),
            static_cast<int16_t>(Widgets(*Main).ReportWidgets().cmbAgeEnd()->ItemIndex()));
        KqVector<ReportStruct> List;
        frmPrintExportOptions->GetSelectedReports(List);
        return List;
    }

    ScratchDir Out{"perlix-out"};
};

TEST_F(MainWindowCommands, ASessionSavedAndOpenedAgainShowsEveryCellAlike)
{
    Start();
    ExecuteAll();
    SimulatedInput::ChooseItem(Widgets(*Main).ReportWidgets().cmbOutputFormat(), 5);
    const std::vector<std::string> Before = EveryCell();
    ASSERT_GT(Before.size(), 1000u);

    // File > Save Session..., the name chosen in the save dialog; the
    // extension comes with it.
    DialogScript::QueueFileName(Out / "shipped");
    Widgets(*Main).mitSaveSession()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_TRUE(fs::exists(Out / "shipped.lm"));
    EXPECT_EQ(ReadWholeFile(Out / "shipped.lm").substr(0, 7), std::string("PERLIX\0", 7));

    // Something else is computed, then the session comes back through
    // File > Open Session....
    Main->ResetWindow(true);
    Pick(0, {1});
    Pick(1, {1});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 1);
    DialogScript::QueueFileName(Out / "shipped.lm");
    Widgets(*Main).mitOpenSession()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    Widgets(*Main).tmrErrorMessage()->Fire();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_EQ(Main->MatrixCount(), 6);
    EXPECT_TRUE(Widgets(*Main).lbCompletedReports()->Visible());
    EXPECT_TRUE(Widgets(*Main).actPrint()->Enabled());
    EXPECT_EQ(EveryCell(), Before);
    // The picks came back too: both sexes, every site.
    EXPECT_EQ(Widgets(*Main).lvVariables()->Item(0)->SubItems.at(0), "Male, Female");
    for (int32_t I = 0; I < Main->MatrixCount(); ++I)
        EXPECT_EQ(Main->Matrix(I)->Label(), Widgets(*Main).lbCompletedReports()->Item(I));

    // Cancel in either dialog writes and reads nothing.
    DialogScript::QueueFileName("");
    Widgets(*Main).actSaveSession()->Execute();
    DialogScript::QueueFileName("");
    Widgets(*Main).actOpenSession()->Execute();
    EXPECT_EQ(Files(Out.Path()), std::vector<std::string>{"shipped.lm"});
    EXPECT_EQ(Main->MatrixCount(), 6);
}

// A session saved with Ctrl+S into a folder that holds a save of several
// files cut short, whose second folder has gone: the session is saved, the
// other files stay as they are, and a message box tells which files that
// save left and which folder it needs back, once while the program runs.
TEST_F(MainWindowCommands, ASaveIntoAFolderWithAnUnfinishedSaveTellsOfItOnce)
{
    const auto Field = [](const std::string &Text) {
        return std::to_string(Text.size()) + ":" + Text;
    };
    const std::string Folder = fs::canonical(Out.Path()).string() + "/";
    const std::string Gone = Folder + "gone/";
    WriteWholeFile(Folder + "export.dic", "old dictionary");
    WriteWholeFile(Folder + "~saving-d", "new dictionary");
    WriteWholeFile(Folder + "~replacing-AbC123",
                   "perlix set 1\no " + Field("export.dic") + " " + Field("~saving-d") + " " +
                       Field("~replaced-AbC123-0") + "\no " + Field(Gone + "export.txt") + " " +
                       Field(Gone + "~saving-t") + " " + Field(Gone + "~replaced-AbC123-1") + "\n");
    const auto Others = [&] {
        std::map<std::string, std::string> Files;
        for (const auto &Entry : fs::directory_iterator(Out.Path()))
            if (Entry.path().extension() != ".lm")
                Files[Entry.path().filename().string()] = ReadWholeFile(Entry.path().string());
        return Files;
    };
    const std::map<std::string, std::string> Before = Others();
    Start();
    for (const char *Name : {"first.lm", "second.lm"}) {
        DialogScript::ClearMessages();
        DialogScript::QueueFileName(Folder + Name);
        SimulatedInput::KeyWith(Main, TShiftState(ssCtrl), 'S');
        EXPECT_TRUE(fs::exists(Folder + Name));
        EXPECT_EQ(Others(), Before);
        if (std::string(Name) == "second.lm") {
            EXPECT_TRUE(DialogScript::Messages().empty())
                << ::testing::PrintToString(ShownMessageTexts());
            continue;
        }
        ASSERT_EQ(DialogScript::Messages().size(), 1u);
        const TShownMessage &Shown = DialogScript::Messages()[0];
        EXPECT_EQ(std::string(Shown.Caption), "Unfinished save");
        const std::string Text = Shown.Text;
        for (const std::string &Named :
             {std::string("A save of several files was cut short"), Folder + "export.dic",
              Folder + "~saving-d", Gone + "export.txt", Folder + "~replacing-AbC123",
              "The save expects a folder at " + Gone + ", which is not there"})
            EXPECT_NE(Text.find(Named), std::string::npos) << Named << " in " << Text;
    }
}

TEST_F(MainWindowCommands, SessionFailuresAreShownAndTheDefaultDatabaseLoads)
{
    Start();
    ExecuteAll();
    // A file that is no session: the reason, once the loop runs, and the
    // default database without results.
    const std::string Foreign = Out / "foreign.lm";
    std::ofstream(Foreign) << "not a session";
    DialogScript::QueueFileName(Foreign);
    Widgets(*Main).mitOpenSession()->Click();
    Widgets(*Main).tmrErrorMessage()->Fire();
    EXPECT_EQ(
        ShownMessageTexts(),
        std::vector<std::string>{"The file " + Foreign + " is not a valid Perlix session file."});
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_TRUE(Widgets(*Main).lvVariables()->Visible());
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");

    // A directory that cannot be written: the error, no file, the old one
    // kept.
    DialogScript::ClearMessages();
    ExecuteAll();
    const std::string Missing = Out / "missing/s.lm";
    DialogScript::QueueFileName(Missing);
    AnswerErrorWindow();
    Widgets(*Main).mitSaveSession()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_EQ(ErrorTexts.size(), 1u);
    EXPECT_EQ(ErrorTexts[0].rfind("Error saving session file " + Missing +
                                      ".\r\n\r\nError writing session file " + Missing + ":\r\n",
                                  0),
              0u)
        << ErrorTexts[0];
    EXPECT_EQ(Files(Out.Path()), std::vector<std::string>{"foreign.lm"});
    EXPECT_EQ(Main->MatrixCount(), 6);
}

TEST_F(MainWindowCommands, PrintFromTheMenuGivesThePaginatedPages)
{
    Start();
    ExecuteAll();
    // The second combination, on the age-conditional tab: the options
    // choose that report, and the print covers that cohort.
    SimulatedInput::ClickItem(Widgets(*Main).lbCompletedReports(), 1);
    GoTo(TabPlaces[2]);
    const KqVector<ReportStruct> List = ShownReport(ReportOutputMode::Print);
    ASSERT_EQ(List.size(), 1u);
    EXPECT_EQ(List[0].slot, 1);

    const std::string Pdf = Out / "reports.pdf";
    AnswerOptions(false);
    DialogScript::QueueFileName(Pdf);
    Widgets(*Main).mitPrint()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_TRUE(fs::exists(Pdf));
    EXPECT_FALSE(Progress->Visible());
    EXPECT_TRUE(Main->Enabled());

    // The grid shows what it showed before: the format and the cohort.
    EXPECT_EQ(Main->ReportManager()->GetOutputFormat(), Main->OutputFormatIndex());
    EXPECT_EQ(Main->ReportManager()->GetResultMatrix(), Main->Matrix(1));

    TPrinter &P = *Printer();
    const std::vector<std::string> Tiles = PaginatedTiles(*Main->ReportManager(), P, List);
    ASSERT_EQ(P.PrintedPages().size(), Tiles.size());
    const int32_t H = P.Canvas()->TextHeight("A");
    for (size_t Page = 0; Page < Tiles.size(); ++Page) {
        const auto &Drawn = P.PrintedPages()[Page];
        ASSERT_FALSE(Drawn.empty());
        std::string Text;
        for (size_t L = 0; L < Drawn.size(); ++L) {
            EXPECT_EQ(Drawn[L].X, kPrintMargin);
            EXPECT_EQ(Drawn[L].Y, kPrintMargin + static_cast<int32_t>(L) * H);
            Text += (L ? "\n" : "") + Drawn[L].Text;
        }
        std::string Want;
        for (char C : Tiles[Page])
            if (C != '\r')
                Want += C;
        EXPECT_EQ(Text, Want) << "page " << Page;
    }
    // Cancel in the options or in the print dialog prints nothing.
    fs::remove(Pdf);
    AnswerOptions(false, false);
    Widgets(*Main).actPrint()->Execute();
    AnswerOptions(false);
    DialogScript::QueueFileName("");
    Widgets(*Main).actPrint()->Execute();
    EXPECT_TRUE(Files(Out.Path()).empty());
    EXPECT_TRUE(ShownMessageTexts().empty());
}

TEST_F(MainWindowCommands, TheReportTextExportIsTheTextForms)
{
    Start();
    ExecuteAll();
    GoTo(TabPlaces[4]);
    const KqVector<ReportStruct> List = ShownReport(ReportOutputMode::Export);
    ASSERT_EQ(List.size(), 1u);

    const std::string Txt = Out / "reports.txt";
    AnswerOptions(true);
    DialogScript::QueueFileName(Txt);
    Widgets(*Main).mitFileExportDataReports()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());

    std::string Want;
    ReportMgr &Reports = *Main->ReportManager();
    for (int32_t I = 0; I < Main->MatrixCount(); ++I) {
        Reports.SetResultMatrix(Main->Matrix(I), static_cast<int16_t>(I));
        for (const ReportStruct &E : List) {
            Reports.SetOutputFormat(E.format);
            const KqString Form = Reports.GetTextReport(E.slot, true, E.risk);
            for (const char *C = Form.GetCString(); *C; ++C)
                Want += *C == '\n' ? std::string("\r\n") : std::string(1, *C);
            Want += "\r\n\r\n\r\n";
        }
    }
    EXPECT_EQ(ReadWholeFile(Txt), Want);

    // Cancel in the options or in the save dialog writes nothing.
    fs::remove(Txt);
    AnswerOptions(true, false);
    Widgets(*Main).actExportReports()->Execute();
    AnswerOptions(true);
    DialogScript::QueueFileName("");
    Widgets(*Main).actExportReports()->Execute();
    EXPECT_TRUE(Files(Out.Path()).empty());
    EXPECT_TRUE(ShownMessageTexts().empty());
}

TEST_F(MainWindowCommands, TheDataExportWritesWhatTheWriterWritesForTheSameMatrices)
{
    Start();
    ExecuteAll();
    struct Case
    {
        TMenuItem *(TfrmMainTestAccess::*Item)() const;
        DataExportType Type;
    };
    const Case Cases[] = {
        {&TfrmMainTestAccess::mitFileExportDataLifeTable, kExportLifeTable},
        {&TfrmMainTestAccess::mitFileExportDataAgeConditional, kExportAgeConditional},
        {&TfrmMainTestAccess::mitFileExportDataIntermediate, kExportIntermediateResults}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Type);
        const ScratchDir Got{"perlix-got"};
        ExportSettings Settings;
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmDataExport *>(F);
            W->edtFileName->SetText(Got / "data.txt");
            W->edtDicName->SetText(Got / "data.dic");
            W->btnOk->Press();
            Settings = W->Settings();
        });
        (Widgets(*Main).*C.Item)()->Click();
        EXPECT_TRUE(ShownMessageTexts().empty());
        EXPECT_EQ(Files(Got.Path()), (std::vector<std::string>{"data.dic", "data.txt"}));

        const std::string Data = ReadWholeFile(Got / "data.txt");
        const std::string Dictionary = ReadWholeFile(Got / "data.dic");
        EXPECT_GT(Data.size(), 1000u);

        // The writer itself, over the window's matrices, into the same
        // files (the dictionary names the data file).
        std::vector<const TResultMatrix *> All;
        for (int32_t I = 0; I < Main->MatrixCount(); ++I)
            All.push_back(Main->Matrix(I));
        DataExport Writer(Main->DbManager(), Main->CurrentDb(), All,
                          Main->ReportManager()->GetOutputFormat(), C.Type);
        Writer.settings = Settings;
        for (double Age : Options->OutputAges)
            Writer.outputAges.push_back(Age);
        Writer.lastIntervalOpen = Options->LastIntervalOpen;
        Writer.ciFlag = Options->CIFlag;
        Writer.dataFileName = (Got / "data.txt").c_str();
        Writer.dictionaryFileName = (Got / "data.dic").c_str();
        Writer.CreateDictionaryFile();
        Writer.ExportReports();
        EXPECT_EQ(Data, ReadWholeFile(Got / "data.txt"));
        EXPECT_EQ(Dictionary, ReadWholeFile(Got / "data.dic"));

        // Cancel writes nothing.
        const ScratchDir None{"perlix-none"};
        DialogScript::QueueModal([&](TForm *F) {
            auto *W = static_cast<TfrmDataExport *>(F);
            W->edtFileName->SetText(None / "data.txt");
            W->edtDicName->SetText(None / "data.dic");
            W->btnCancel->Press();
        });
        (Widgets(*Main).*C.Item)()->Click();
        EXPECT_TRUE(Files(None.Path()).empty());
    }
}

TEST_F(MainWindowCommands, TheReportFontReachesTheGridAndIsKept)
{
    Start();
    ExecuteAll();
    TtsGrid *Grid = Widgets(*Main).ReportWidgets().tsReportGrid();
    struct Case
    {
        const char *Name;
        int32_t Size;
        TFontStyles Style;
        int32_t HeadingSize;
        TFontStyles HeadingStyle;
    };
    // A bold body gets bigger headings; any other, bold ones.
    const Case Cases[] = {
        {"Courier New", 12, TFontStyles(fsItalic), 12, fsItalic + fsBold},
        {"Times New Roman", 10, TFontStyles(fsBold), 12, TFontStyles(fsBold)},
        {"Arial", 9, TFontStyles(), 9, TFontStyles(fsBold)},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        DialogScript::QueueFont(C.Name, C.Size, C.Style);
        Widgets(*Main).mitFont()->Click();
        EXPECT_EQ(Grid->Font()->Name(), C.Name);
        EXPECT_EQ(Grid->Font()->Size(), C.Size);
        EXPECT_EQ(Grid->Font()->Style(), C.Style);
        EXPECT_EQ(Grid->HeadingFont()->Size(), C.HeadingSize);
        EXPECT_EQ(Grid->HeadingFont()->Style(), C.HeadingStyle);
        EXPECT_EQ(Main->GetTableFont().Name, C.Name);
        EXPECT_EQ(Main->GetTableFont().Size, C.Size);
        EXPECT_EQ(Main->GetTableFont().Style, C.Style.Bits());
        // The dialog starts from the font in use next time.
        EXPECT_EQ(Widgets(*Main).dlgGridFont()->Font()->Name(), C.Name);
        if (&C == &Cases[0])
            Screenshot("main_window_report_font");
    }

    // Cancel keeps the font.
    DialogScript::QueueAnswer(IDCANCEL);
    Widgets(*Main).mitFont()->Click();
    EXPECT_EQ(Grid->Font()->Size(), 9);
    EXPECT_EQ(DialogScript::Messages().back().Caption, "Font");

    // Restore Default Font: Arial 8 with bold headings.
    DialogScript::QueueFont("Courier New", 14, TFontStyles());
    Widgets(*Main).mitFont()->Click();
    Widgets(*Main).mitDefaultFont()->Click();
    EXPECT_EQ(Grid->Font()->Name(), "Arial");
    EXPECT_EQ(Grid->Font()->Size(), 8);
    EXPECT_EQ(Grid->HeadingFont()->Style(), TFontStyles(fsBold));

    // A damaged stored font keeps the report readable.
    TableFont Damaged;
    Damaged.Name = "";
    Damaged.Size = -3;
    Main->SetTableFont(Damaged);
    EXPECT_EQ(Grid->Font()->Name(), "Arial");
    EXPECT_EQ(Grid->Font()->Size(), 8);
}

// A database export file of one record with the given kind, cut from a
// real export of the shipped database.
std::string WithKind(const std::string &Export, int16_t Kind)
{
    // Magic (16), version (2), name (int32 length + text with NUL), kind.
    int32_t Length = 0;
    std::memcpy(&Length, Export.data() + 18, 4);
    std::string Changed = Export;
    std::memcpy(Changed.data() + 22 + Length, &Kind, 2);
    return Changed;
}

TEST_F(MainWindowCommands, DatabaseExportFilesAreImported)
{
    Start();
    const std::string Export = Out / "shipped.lmd";
    KqVector<int32_t> First;
    First.push_back(0);
    Main->DbManager()->ExportDB(Export.c_str(), First);
    const int16_t Protected = Main->DbManager()->GetNumDatabases(0);

    struct Case
    {
        const char *What;
        int16_t Kind;
        std::vector<std::string> Messages;
        bool Result;
    };
    const std::string Bad = Out / "bad.lmd";
    const Case Cases[] = {
        {"a kind past the three", 3, {Bad + " is not a valid Perlix database file."}, false},
        {"a negative kind", -1, {Bad + " is not a valid Perlix database file."}, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        std::ofstream(Bad, std::ios::binary) << WithKind(ReadWholeFile(Export), C.Kind);
        EXPECT_EQ(Main->ImportDatabaseFromFile(Bad), C.Result);
        EXPECT_EQ(ShownMessageTexts(), C.Messages);
        EXPECT_EQ(DialogScript::Messages().back().Caption, "Invalid File");
        for (int16_t Kind = 0; Kind < 3; ++Kind)
            EXPECT_EQ(Main->DbManager()->GetNumDatabases(Kind), Kind == 0 ? Protected : 0);
        DialogScript::ClearMessages();
    }
    // A file that is no database export at all.
    const std::string Text = Out / "text.lmd";
    std::ofstream(Text) << "PERLIX";
    EXPECT_TRUE(Main->ImportDatabaseFromFile(Text));
    EXPECT_EQ(ShownMessageTexts(),
              std::vector<std::string>{Text + " is not a valid Perlix database file."});
    DialogScript::ClearMessages();

    // Its name is in use: the duplicate box, then the name prompt; Cancel
    // there and Yes to the abort question imports nothing.
    DialogScript::QueueModal([](TForm *F) { static_cast<TdlgTextEntry *>(F)->btnCancel->Press(); });
    DialogScript::QueueAnswer(IDOK);
    DialogScript::QueueAnswer(IDYES);
    DialogScript::QueueFileName(Export);
    Widgets(*Main).mitImportDatabase()->Click();
    EXPECT_EQ(
        ShownMessageTexts(),
        (std::vector<std::string>{"The name 'Scotland 2012-2016' is already being used by another "
                                  "database.",
                                  "This will abort the database import.  Are you sure?"}));
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(0), Protected);
    DialogScript::ClearMessages();

    // No to the abort question asks again; the name given is used and the
    // new database loads.
    DialogScript::QueueModal([](TForm *F) { static_cast<TdlgTextEntry *>(F)->btnCancel->Press(); });
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText("Scotland again");
        D->btnOK->Press();
    });
    DialogScript::QueueAnswer(IDOK);
    DialogScript::QueueAnswer(IDNO);
    DialogScript::QueueFileName(Export);
    Widgets(*Main).mitImportDatabase()->Click();
    EXPECT_EQ(ShownMessageTexts().size(), 2u);
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(0), Protected + 1);
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland again\"");
    // The imported copy computes what the shipped one does.
    Pick(0, {1});
    Pick(1, {1});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 1);
    ExpectSameResults(*Main->Matrix(0), *Expected(1, 1));

    // An imported protected database can be deleted, results and all; the
    // shipped one loads again and computes as before.
    ASSERT_TRUE(Widgets(*Main).mitDeleteDatabase()->Enabled());
    DialogScript::ClearMessages();
    DialogScript::QueueModal([](TForm *F) { static_cast<TdlgDeleteDb *>(F)->btnOK->Press(); });
    Widgets(*Main).mitDeleteDatabase()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(0), Protected);
    EXPECT_EQ(Main->MatrixCount(), 0);
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");
    Pick(0, {1});
    Pick(1, {1});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 1);
    ExpectSameResults(*Main->Matrix(0), *Expected(1, 1));
}

TEST_F(MainWindowCommands, SessionAndDatabaseFilesNamedOnTheCommandLineOpenAtStartUp)
{
    Start();
    ExecuteAll();
    std::vector<std::unique_ptr<TResultMatrix>> Before;
    for (int32_t I = 0; I < Main->MatrixCount(); ++I)
        Before.push_back(Main->Matrix(I)->Clone());
    DialogScript::QueueFileName(Out / "named.lm");
    Widgets(*Main).mitSaveSession()->Click();
    KqVector<int32_t> First;
    First.push_back(0);
    Main->DbManager()->ExportDB((Out / "shipped.lmd").c_str(), First);
    Stop();

    Start(Out / "named.lm");
    Widgets(*Main).tmrErrorMessage()->Fire();
    EXPECT_TRUE(ShownMessageTexts().empty());
    ASSERT_EQ(Main->MatrixCount(), 6);
    for (int32_t I = 0; I < Main->MatrixCount(); ++I) {
        EXPECT_STREQ(Main->Matrix(I)->Label().c_str(),
                     Before[static_cast<size_t>(I)]->Label().c_str());
        ExpectSameResults(*Main->Matrix(I), *Before[static_cast<size_t>(I)]);
    }
    Stop();

    // A database export file: imported under another name, and loaded.
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText("Scotland from the command line");
        D->btnOK->Press();
    });
    Start(Out / "shipped.lmd");
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland from the command line\"");
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(0), 2);
    Stop();

    // A damaged one is reported and the run goes on with the default
    // database; nothing of it is added.
    const std::string Whole = ReadWholeFile(Out / "shipped.lmd");
    const std::string Cut = Out / "cut.lmd";
    std::ofstream(Cut, std::ios::binary) << Whole.substr(0, Whole.size() / 2);
    DialogScript::ClearMessages();
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText("Scotland cut short");
        D->btnOK->Press();
    });
    AnswerErrorWindow();
    Start(Cut);
    ASSERT_FALSE(ErrorTexts.empty());
    EXPECT_EQ(ErrorTexts.back().rfind("Error importing database from " + Cut + ":\r\n", 0), 0u)
        << ErrorTexts.back();
    EXPECT_TRUE(Main->Visible());
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");
    EXPECT_EQ(Main->DbManager()->GetNumDatabases(0), 2);
}

TEST_F(MainWindowCommands, TheProtectedDatabaseCannotBeDeleted)
{
    Start();
    ExecuteAll();
    EXPECT_FALSE(Widgets(*Main).mitDeleteDatabase()->Enabled());
}

TEST_F(MainWindowCommands, TheDatabaseSelectionLoadsTheChosenDatabaseWithItsMessage)
{
    Start();
    std::unique_ptr<TForm> Message(Main->MakeLoadingMessage(Main));
    EXPECT_EQ(Message->Caption(), "Loading");
    Message->Show();
    SimulatedInput::Settle();
    ::Screenshot(Message.get(), "db_load_message");
    Message.reset();

    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TfrmDatabaseSelect *>(F);
        D->lbDatabases->SetItemIndex(0);
        D->btnOK->Press();
    });
    Widgets(*Main).mitSelectDatabase()->Click();
    EXPECT_TRUE(ShownMessageTexts().empty());
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");
}

} // namespace
