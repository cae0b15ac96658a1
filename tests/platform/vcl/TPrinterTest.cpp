// The printer object: jobs written to PDF files, the record of each page's
// lines, aborted and failed jobs, and the scripted print and set-up dialogs.
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/TRadioGroup.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the raw bytes without line-end translation; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Page objects of a PDF: "/Type /Page" not followed by "s".
int PdfPageCount(const fs::path &Path)
{
    const std::string Bytes = ReadFile(Path);
    int Count = 0;
    // The searched text is 11 characters long, so At + 11 is the character after it. An "s" there
    // means "/Type /Pages", the node of the page tree, which is not a page. A match at the very
    // end of the file has no next character and is counted. The search sees only page objects that
    // stand uncompressed in the file.
    for (size_t At = Bytes.find("/Type /Page"); At != std::string::npos;
         At = Bytes.find("/Type /Page", At + 1))
        if (At + 11 >= Bytes.size() || Bytes[At + 11] != 's')
            ++Count;
    return Count;
}

// The order of a directory's entries is unspecified, which does no harm here because the callers
// expect one name at most.
std::vector<std::string> DirectoryEntries(const fs::path &Dir)
{
    std::vector<std::string> Names;
    for (const fs::directory_entry &E : fs::directory_iterator(Dir))
        Names.push_back(E.path().filename().string());
    return Names;
}

class PrinterTest : public ::testing::Test
{
protected:
    // The script has to be in place before a test opens a dialog, as it answers in the user's
    // stead; TearDown takes it out again even when an assertion ended the test early.
    void SetUp() override { DialogScript::Install(); }
    void TearDown() override { DialogScript::Remove(); }

    ScratchDir Dir;
};

TEST_F(PrinterTest, PrintsPagesToPdfAndRecordsEachPagesLines)
{
    const fs::path Pdf = Dir.Path() / "report.pdf";
    TPrinter P;
    P.SetOrientation(poLandscape);
    P.SetOutputFileName(Pdf.string());
    P.Title = "Perlix Report";
    EXPECT_GT(P.PageWidth(), P.PageHeight());

    P.BeginDoc();
    EXPECT_TRUE(P.Printing());
    EXPECT_EQ(P.PageNumber(), 1);
    P.Canvas()->TextOut(250, 250, "first line");
    // The second line is 67 units lower, one line of 8 point text at 600 dots per inch: 8 / 72 *
    // 600 = 66.7.
    P.Canvas()->TextOut(250, 317, "second line");
    P.NewPage();
    P.Canvas()->TextOut(250, 250, "page two");
    EXPECT_EQ(P.PageNumber(), 2);
    P.EndDoc();

    EXPECT_FALSE(P.Printing());
    // One inner list for each page, in printing order, holding the position and text of each line.
    // The record is read after EndDoc, so it outlives the job.
    const std::vector<std::vector<TPrintedLine>> Expected = {
        {{250, 250, "first line"}, {250, 317, "second line"}}, {{250, 250, "page two"}}};
    EXPECT_EQ(P.PrintedPages(), Expected);
    EXPECT_EQ(PdfPageCount(Pdf), 2);
    // The finished file is the only entry, so no working file is left beside it.
    EXPECT_EQ(DirectoryEntries(Dir.Path()), std::vector<std::string>{"report.pdf"});
}

// Pages are in 600ths of an inch whatever the printer: a letter or A4 page
// is 8.27 to 8.5 inches wide in portrait.
TEST_F(PrinterTest, WorksAtSixHundredDotsPerInch)
{
    TPrinter P;
    P.SetOrientation(poPortrait);
    // The bounds take in both papers: 8.27 * 600 = 4962 and 8.5 * 600 = 5100 across, 11 * 600 =
    // 6600 and about 11.69 * 600 = 7014 down.
    EXPECT_GE(P.PageWidth(), 4950);
    EXPECT_LE(P.PageWidth(), 5100);
    EXPECT_GE(P.PageHeight(), 6600);
    EXPECT_LE(P.PageHeight(), 7020);
    P.SetOrientation(poLandscape);
    EXPECT_EQ(P.Orientation(), poLandscape);

    // Courier New at 8 points is a fixed-pitch face of about 67 units.
    TPrinterCanvas &C = *P.Canvas();
    EXPECT_EQ(C.Font()->Name(), "Courier New");
    EXPECT_GE(C.TextHeight("A"), 67);
    EXPECT_LE(C.TextHeight("A"), 90);
    // Ten of the widest letters measure exactly ten times one of the narrowest only if the pitch
    // is fixed and no rounding builds up along the string.
    EXPECT_EQ(C.TextWidth("WWWWWWWWWW"), 10 * C.TextWidth("i"));
}

TEST_F(PrinterTest, AbortLeavesNoFileNoRecordAndKeepsTheOldFile)
{
    const fs::path Pdf = Dir.Path() / "old.pdf";
    // The output file exists before the job, so the test can tell whether starting or aborting one
    // touches it.
    std::ofstream(Pdf) << "the user's file";
    TPrinter P;
    P.SetOutputFileName(Pdf.string());
    P.BeginDoc();
    P.Canvas()->TextOut(250, 250, "never printed");
    P.Abort();

    EXPECT_FALSE(P.Printing());
    EXPECT_TRUE(P.Aborted());
    EXPECT_TRUE(P.PrintedPages().empty());
    EXPECT_EQ(ReadFile(Pdf), "the user's file");
    EXPECT_EQ(DirectoryEntries(Dir.Path()), std::vector<std::string>{"old.pdf"});
    // An abort outside a job does nothing.
    P.Abort();
}

TEST_F(PrinterTest, RefusesDrawingOutsideAJobAndASecondJob)
{
    TPrinter P;
    P.SetOutputFileName((Dir.Path() / "x.pdf").string());
    // The canvas can be had without a job, as the font measurements above need, but drawing on it
    // is refused until BeginDoc.
    EXPECT_THROW(P.Canvas()->TextOut(0, 0, "x"), EPrinter);
    EXPECT_THROW(P.NewPage(), EPrinter);
    EXPECT_THROW(P.EndDoc(), EPrinter);
    P.BeginDoc();
    EXPECT_THROW(P.BeginDoc(), EPrinter);
    // The orientation is fixed while a job runs; it has to be set before BeginDoc.
    EXPECT_THROW(P.SetOrientation(poPortrait), EPrinter);
    // The refused calls left the first job open, so it is ended here without writing a file.
    P.Abort();
}

TEST_F(PrinterTest, AFileThatCannotBeWrittenFailsTheJobAndLeavesNothing)
{
    TPrinter P;
    // The directory "missing" is not created, so the path cannot be written. The job still starts
    // and accepts drawing, and the failure comes out at EndDoc, which ends the job all the same.
    P.SetOutputFileName((Dir.Path() / "missing" / "x.pdf").string());
    P.BeginDoc();
    P.Canvas()->TextOut(250, 250, "x");
    EXPECT_THROW(P.EndDoc(), EPrinter);
    EXPECT_FALSE(P.Printing());
    EXPECT_TRUE(DirectoryEntries(Dir.Path()).empty());
}

TEST_F(PrinterTest, ScriptedDialogsChooseTheFileOrCancel)
{
    TPrinter P;
    const std::string Pdf = (Dir.Path() / "chosen.pdf").string();
    DialogScript::QueueFileName(Pdf);
    EXPECT_TRUE(P.ExecutePrintDialog());
    EXPECT_EQ(P.OutputFileName(), Pdf);
    // An empty file name stands for Cancel. Each queued answer serves one dialog.
    DialogScript::QueueFileName("");
    EXPECT_FALSE(P.ExecutePrintDialog());
    // Nothing queued: the dialog is cancelled.
    EXPECT_FALSE(P.ExecutePrintDialog());
}

// The set-up of the PDF printer is the program's own window: the paper's
// size and orientation, on the page that is printed; Cancel keeps both.
TEST_F(PrinterTest, SetUpChoosesThePaperAndItsOrientation)
{
    TPrinter P;
    P.SetOrientation(poPortrait);
    // The starting size is read rather than assumed, because the row that cancels must get back
    // exactly this page.
    const int32_t Width = P.PageWidth(), Height = P.PageHeight();
    struct Case
    {
        const char *Paper;
        int32_t Orientation;
        bool OK;
        // The page in device units (600 per inch) after the set-up.
        int32_t Width, Height;
    };
    // The rows run in order on one printer, each starting from what the last one left, so the
    // cancelled row must come first to expect the starting size. Orientation 1 is landscape and
    // swaps the sides: Legal becomes 14 inches, 8400 units, wide and 8.5 inches, 5100 units, high.
    // A4 is measured in whole points, 595 by 842: 595 / 72 * 600 = 4958 and 842 / 72 * 600 = 7017.
    const Case Cases[] = {
        {"Legal", 1, false, Width, Height},
        {"Legal", 1, true, 14 * 600, 8 * 600 + 300},
        {"A4", 0, true, 4958, 7017},
        {"Letter", 0, true, 8 * 600 + 300, 11 * 600},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::string(C.Paper) + (C.OK ? ", OK" : ", Cancel"));
        AnsiString Caption;
        // Queued first and run while ExecuteSetupDialog has the window open. The captured
        // references stay valid because that call is made in the same turn of the loop.
        DialogScript::QueueModal([&](TForm *F) {
            Caption = F->Caption();
            auto *Paper = dynamic_cast<TComboBox *>(F->FindComponent("cmbPaperSize"));
            auto *Orientation = dynamic_cast<TRadioGroup *>(F->FindComponent("rgOrientation"));
            // A failed assertion leaves only this handler, not the test; the checks after the
            // dialog still run.
            ASSERT_TRUE(Paper != nullptr && Orientation != nullptr);
            Paper->SetItemIndex(Paper->Items()->IndexOf(C.Paper));
            // IndexOf gives -1 for a paper that is not in the list, which would select nothing;
            // this stops before a button is pressed.
            ASSERT_GE(Paper->ItemIndex(), 0);
            Orientation->SetItemIndex(C.Orientation);
            static_cast<TButton *>(F->FindComponent(C.OK ? "btnOK" : "btnCancel"))->Press();
        });
        EXPECT_EQ(P.ExecuteSetupDialog(), C.OK);
        EXPECT_EQ(Caption, "Print Setup");
        EXPECT_EQ(P.PageWidth(), C.Width);
        EXPECT_EQ(P.PageHeight(), C.Height);
    }
    // The window shows what the printer holds when it opens.
    DialogScript::QueueModal([](TForm *F) {
        SimulatedInput::Settle();
        Screenshot(F, "print_setup");
        // The last row above accepted Letter in portrait, so the window must open with those two
        // choices.
        EXPECT_EQ(dynamic_cast<TComboBox *>(F->FindComponent("cmbPaperSize"))->Text(), "Letter");
        EXPECT_EQ(dynamic_cast<TRadioGroup *>(F->FindComponent("rgOrientation"))->ItemIndex(), 0);
    });
    // The handler presses no button, and a window left that way counts as cancelled.
    EXPECT_FALSE(P.ExecuteSetupDialog());
}

TEST_F(PrinterTest, TheProgramsPrinterIsOneObject)
{
    EXPECT_EQ(Printer(), Printer());
    TPrintDialog Dialog(nullptr);
    DialogScript::QueueFileName((Dir.Path() / "p.pdf").string());
    EXPECT_TRUE(Dialog.Execute());
    // The dialog was given no printer, yet the chosen name appears in the shared object: that is
    // the one it works on.
    EXPECT_EQ(Printer()->OutputFileName(), (Dir.Path() / "p.pdf").string());
    // The shared printer outlives this test, so the file name is cleared for whatever uses it next
    // in the same process.
    Printer()->SetOutputFileName("");
}

} // namespace
