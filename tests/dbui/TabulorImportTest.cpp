// The Tabulor import: dictionaries read and refused, and the window driven
// as a user drives it (paths typed, Execute clicked, the comparison window
// answered), writing the data file, its structure file and the database's
// descriptor entries byte for byte, or refusing and leaving nothing behind.
#include "DbuiFixtures.h"
#include "TabulorFixtures.h"
#include "dbui/TImportTB.h"
#include "dbui/TfrmImportTabulor.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIniFile.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace dbuitest;
using namespace tabulortest;

namespace {

namespace fs = std::filesystem;

// Age formats aside, these are the cohort variables most cases share. The first string of a pair
// is the code found in the data rows, the second its label, so sex 2 in a row means Female. The
// descriptor written by an import lists them in this order, as 1=Male and 2=Female.
const Variable kSex{"Sex", {{"1", "Male"}, {"2", "Female"}}};
// The quotes around Lung and the blank before Breast are deliberate: the multiple-site import
// expects the descriptor to hold 1=Lung and 2=Breast, so this variable proves that labels are
// stripped of both. Tidying the labels here would take that check away.
const Variable kSite{"Site", {{"1", "\"Lung\""}, {"2", " Breast"}}};
// Age numbers the labels from zero, so code 0 is "00-04 years" and code 1 is "05+ years". The
// import turns a code into the start age at the head of its label, which is why age code 1 appears
// as 005 in the expected data files.
const Variable kAges = Age({"00-04 years", "05+ years"});

// Counts exports of two sexes and two age groups: incidence (count,
// population), cancer mortality (count, population) and all causes
// (count, population), tab-delimited.
Export IncidenceCounts()
{
    // A row holds the sex code, the age code, then the statistics in the order named:
    // "2\t1\t21\t2100" is 21 cases among 2100 women of 5 or older. The counts of the three default
    // exports differ from one another in every cell, so a value taken from the wrong export or the
    // wrong row shows in the data file.
    return Export({kSex, kAges}, {"Count", "Population"},
                  {"1\t0\t10\t1000", "1\t1\t11\t1100", "2\t0\t20\t2000", "2\t1\t21\t2100"});
}
Export CancerCounts()
{
    // The populations equal those of the all-causes export, or the import would stop to ask about
    // the difference. The counts stay at or below the deaths from all causes of the same row (3 of
    // 8, 4 of 9, 5 of 15, 6 of 16), as a higher cancer count is refused.
    return Export({kSex, kAges}, {"Count", "Population"},
                  {"1\t0\t3\t1000", "1\t1\t4\t1100", "2\t0\t5\t2000", "2\t1\t6\t2100"});
}
Export AllCounts()
{
    // Its populations are the ones that end up in the last column of the data file; a case that
    // alters the cancer mortality populations and answers Yes still expects 1000 and 2000 from
    // here. Lowering a count below its cancer count makes the default set unfit for import.
    return Export({kSex, kAges}, {"Count", "Population"},
                  {"1\t0\t8\t1000", "1\t1\t9\t1100", "2\t0\t15\t2000", "2\t1\t16\t2100"});
}

// Every file of a folder with its bytes; the empty lock file that the first
// write of the descriptor leaves beside it holds nothing of the user's.
std::map<std::string, std::string> Contents(const fs::path &Dir)
{
    // Being a map keyed by file name, two snapshots compare equal whatever order the directory
    // iterator yields the files in. A file added, removed or changed by one byte makes them
    // differ, which is what the tests for refusals rely on.
    std::map<std::string, std::string> All;
    for (const auto &E : fs::directory_iterator(Dir))
        if (E.path().extension() != ".lock")
            All[E.path().filename().string()] = ReadWholeFile(E.path().string());
    return All;
}

// Drives one import window against a user database folder that already holds one database. Tests
// write exports with Write, script and run the window with Run, then look at the files, messages
// and host errors left behind. The fixture lives through all cases of a table-driven test, so
// whatever a case imports has to be undone before the next one starts.
class TabulorImport : public ::testing::Test
{
public:
    // The members, the window among them, are built before this body runs, so the window holds a
    // pointer to a host whose manager is set only here. Nothing may show the window before the
    // manager and the database name are in place.
    TabulorImport()
    {
        // Message boxes, file dialogs and modal windows are answered from the script from here on;
        // without it a test would wait for a person. The destructor takes the script away again,
        // before the members are destroyed.
        DialogScript::Install();
        Host.Manager = &User.Manager;
        Host.DatabaseNames = {"From Tabulor"};
        // The descriptor as the program writes it.
        User.Manager.GetDesFile(1)->Write(true, KQIO_READ_SHARED);
    }
    ~TabulorImport() override { DialogScript::Remove(); }

    // Puts the export in a folder apart from the user database, so that it does not turn up in a
    // snapshot of that folder. Write("inc", E) makes inc.dic and inc.txt and returns the path of
    // inc.dic, the one a user types into the window.
    std::string Write(const std::string &Name, const Export &E)
    {
        return WriteExport(Exports / Name, E);
    }

    // Shows the window, types the three paths, clicks Execute and answers
    // the comparison window; a window left open is cancelled as the user
    // would. The modal result.
    int32_t Run(const std::string &Incidence, const std::string &Cancer, const std::string &All,
                bool Agree = true)
    {
        // Cleared first because a table-driven test calls Run many times on one fixture, and a
        // window that stayed open in an earlier case would otherwise still count.
        StayedOpen = false;
        // The handler is queued before ShowModal, which returns only once the window has closed;
        // all typing and clicking therefore happens inside that call. The cast to the import
        // window is right only if this handler is the first in the queue, which is why Run empties
        // the queue before it returns.
        DialogScript::QueueModal([&, Incidence, Cancer, All](TForm *F) {
            auto *W = static_cast<TfrmImportTabulor *>(F);
            // The order here must match both the order of the paths below and the tab order of the
            // window: incidence, cancer mortality, all causes.
            TEdit *Edits[] = {W->edtIncidenceFile, W->edtCancerMortalityFile,
                              W->edtAllMortalityFile};
            // An empty path types nothing into its edit. The cases without incidence use this for
            // the first edit, and one refusal uses it for the cancer mortality edit to get the
            // message asking for a file name.
            const std::string Paths[] = {Incidence, Cancer, All};
            // The first edit has the focus; Tab passes each Browse button.
            for (int I = 0; I < 3; ++I) {
                // Two Tabs lead from one edit to the next: the first lands on the Browse button
                // beside the edit just filled, the second on the following edit. For the first
                // path there is nothing to skip.
                if (I > 0) {
                    SimulatedInput::Key(W, VK_TAB, '\t');
                    SimulatedInput::Key(W, VK_TAB, '\t');
                }
                // The text goes to the window and from there to whichever control has the focus.
                // If the tab order changed, a path would land in the wrong edit, and this check
                // tells that apart from an import that misread its files.
                EXPECT_TRUE(SimulatedInput::HasFocus(Edits[I]));
                SimulatedInput::Text(W, Paths[I]);
            }
            // The picture is taken with the three paths typed and before Execute is clicked.
            // Settle comes first so that the typing has reached the screen.
            if (Shots) {
                SimulatedInput::Settle();
                Screenshot(W, "tabulor_import");
            }
            // Queued before Execute is clicked, because the comparison window opens and closes
            // inside that click; an answer queued afterwards would come too late. Agree is copied,
            // as this handler may outlast the one that queues it.
            DialogScript::QueueModal([&, Agree](TForm *Info) {
                auto *D = static_cast<TfrmImportTabulorInfo *>(Info);
                InfoText = D->memInfo->Text();
                // Drops the carriage return of every line break, so "a\r\nb" becomes "a\nb" and
                // the expected texts can be written with plain line feeds. Each pass removes one
                // "\r\n" pair, so the search from the start ends once none is left.
                for (size_t At; (At = InfoText.find("\r\n")) != std::string::npos;)
                    InfoText.erase(At, 1);
                if (Shots) {
                    SimulatedInput::Settle();
                    Screenshot(D, "tabulor_import_info");
                }
                (Agree ? D->btnOK : D->btnCancel)->Press();
            });
            // The whole import runs within this click, including the questions it asks and the
            // comparison window, so the window's modal result can be read on the next line.
            SimulatedInput::Click(W->btnExecute);
            // A result of 0 means the window did not close: the import was refused and the user
            // may correct the entries. Cancel then ends the modal loop. Both a refusal and an
            // import that ends by itself thus give mrCancel, and StayedOpen is what tells them
            // apart.
            if (W->ModalResult() == 0) {
                StayedOpen = true;
                SimulatedInput::Click(W->btnCancel);
            }
        });
        // Blocks until the handler queued above has closed the window. The lambdas hold references
        // to this object and to locals of this call, which stay alive as long as the window is
        // shown.
        const int32_t Result = Window.ShowModal();
        // The comparison window's answer goes unused when the import
        // stopped before it.
        std::function<void(TForm *)> Unused;
        // An answer left in the queue would be handed to the next window shown, the import window
        // of the following case, and cast to the wrong type. Taking it out without running it
        // keeps the cases apart.
        while (DialogScript::HasModal())
            DialogScript::TakeModal(Unused);
        return Result;
    }

    // Reads the file when called, so a text kept from before a run can be compared with the one
    // after it. The names used are tb000.txd for the data, tb000.kqs for its structure and
    // user.des for the descriptor.
    std::string UserFile(const std::string &Name) { return ReadWholeFile(User.Scratch / Name); }

    // Members are built in the order declared and destroyed in reverse. The window takes the
    // address of the host, so the host has to come before it; the database it writes to also
    // outlives it that way.
    ScratchDir Exports;
    TestHost Host;
    UserDatabase User{false, true};
    // One window serves every run of a test and keeps the number of the database it made until
    // UnDo. The tests read NewDbNumber from it: 2 after a first import, -1 when none was made.
    TfrmImportTabulor Window{nullptr, &Host};
    // Holds the text of the last comparison window shown. Run does not clear it, so after an
    // import that stopped before the comparison it still has the text of an earlier run.
    std::string InfoText;
    // Meaningful only together with mrCancel: true when the window was still open after Execute
    // and Run had to cancel it, false when the import closed the window itself.
    bool StayedOpen = false;
    // Whether the windows are saved as pictures.
    bool Shots = false;

    // Runs the import cases First..Last - 1 of the table below.
    void Imports(size_t First, size_t Last);
};

} // namespace

// Writes a dictionary for each row of the table, reads it, and checks what was understood, on the
// object and on a copy of it. No window is involved: TImportTB is built straight from the path.
TEST(TabulorDictionary, ReadsVariablesStatisticsAndOptions)
{
    ScratchDir Dir;
    struct Case
    {
        const char *Name;
        Export E;
        // FormatVars counts the variables that have a format section, the age variable included.
        // Stats counts the names that follow, known or not, while Bits has one bit for each
        // different known statistic, so the two need not agree: Count, Count, Trend gives 3 names
        // but two bits.
        int FormatVars, Stats, Bits;
        // True when the age variable stands alone, the situation in which an import adds a dummy
        // cohort variable.
        bool NoCohorts;
        char Delimiter;
    };
    // The expected bits fit together across the rows: Crude Rate alone is 1, Count with Population
    // is 768, and Count with Trend is 256 + 16, which leaves 512 for Population. An unknown name
    // such as Median adds to the count of names but sets no bit, and an unknown delimiter word
    // reads as '\0' rather than raising an error.
    const Case Cases[] = {
        {"cohort and age, a rate", Export({kSex, kAges}, {"Crude Rate"}), 2, 1, 1, false, '\t'},
        {"age only", Export({kAges}, {"Count", "Population"}), 1, 2, 768, true, '\t'},
        // A statistic named twice is one statistic: no other bit is set.
        {"repeated name",
         {{kSex, kAges}, {"Count", "Count", "Trend"}},
         2,
         3,
         256 + 16,
         false,
         '\t'},
        {"unknown statistic",
         {{kSex, kAges}, {"Median", "Crude Rate/Trend"}},
         2,
         2,
         4,
         false,
         '\t'},
        {"semi-colon", Export({kSex, kAges}, {}, {}, "semi-colon"), 2, 0, 0, false, ';'},
        {"comma", Export({kSex, kAges}, {}, {}, "comma"), 2, 0, 0, false, ','},
        {"space", Export({kSex, kAges}, {}, {}, "space"), 2, 0, 0, false, ' '},
        {"pipe is unknown", Export({kSex, kAges}, {}, {}, "pipe"), 2, 0, 0, false, '\0'},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Every case overwrites the same d.dic and d.txt. An object built here is gone at the end
        // of the pass, before the files are written again.
        TImportTB D(WriteExport(Dir / "d", C.E).c_str());
        EXPECT_EQ(D.GetFormatVarCount(), C.FormatVars);
        EXPECT_EQ(D.GetStatCount(), C.Stats);
        EXPECT_EQ(D.GetStatistics(), C.Bits);
        EXPECT_EQ(D.GetNoCohortVariables(), C.NoCohorts);
        EXPECT_EQ(D.GetFieldDelimiter(), C.Delimiter);
        // Reads the statistics and the first name back through a clone, so a field that Clone left
        // out shows up here for each kind of dictionary in the table.
        auto Copy = D.Clone();
        EXPECT_EQ(Copy->GetStatistics(), C.Bits);
        KqString Name;
        // Variable numbers start at 1, as in the dictionary's Var1Name, while the vector of the
        // fixture starts at 0; hence Formats[0] on the other side.
        Copy->GetVarName(Name, 1);
        EXPECT_STREQ(Name.GetCString(), C.E.Formats[0].Name.c_str());
    }

    // A gap in the numbering ends the list; the data file is as named.
    Dir.Write("gap.dic", "[System]\r\nOutput filename=C:\\exports\\x.txt\r\n[Export Options]\r\n"
                         "Variable format=numeric\r\nRemove thousands separators=true\r\n"
                         "GZipped=true\r\n[Variables]\r\nVar1Name= Sex \r\nVar3Name=Count\r\n"
                         "[Format=Sex]\r\n1=Male\r\n");
    // Var1Name is followed by Var3Name, so reading stops after one variable and Count is not seen
    // as a statistic. The name is written with a blank on either side and still finds its section,
    // which shows that names are trimmed. Options such as "Flags included" are absent here, and
    // their absence is no reason to refuse the dictionary.
    TImportTB D((Dir / "gap.dic").c_str());
    EXPECT_EQ(D.GetFormatVarCount(), 1);
    EXPECT_EQ(D.GetStatCount(), 0);
    EXPECT_TRUE(D.GetGzipped());
    KqString Path;
    D.GetOutFileName(Path);
    // The path comes back with its drive letter and backslashes, unchanged on any platform.
    // Finding the file on the machine at hand is left to the import, which looks beside the
    // dictionary.
    EXPECT_STREQ(Path.GetCString(), "C:\\exports\\x.txt");
    EXPECT_NE(D.GetFormatSection("Sex"), nullptr);
    EXPECT_EQ(D.GetFormatSection("Age"), nullptr);
}

// A copy carries every field as it stands, the user's choices since the
// reading too, and owns its sections: they outlive the original.
TEST(TabulorDictionary, ACopyHoldsEveryFieldAndItsOwnSections)
{
    ScratchDir Dir;
    Dir.Write("full.dic", "[System]\r\nOutput filename=C:\\exports\\x.txt\r\n"
                          "Matrix filename=C:\\exports\\x.mat\r\n[Export Options]\r\n"
                          "Variable format=numeric\r\nRemove thousands separators=true\r\n"
                          "GZipped=true\r\nField delimiter=semi-colon\r\n"
                          "Missing character=period\r\nFields with delimiter in quotes=true\r\n"
                          "[Variables]\r\nVar1Name=Sex\r\nVar2Name=Count\r\n"
                          "Var3Name=Crude Rate\r\n[Format=Sex]\r\n1=Male\r\n");
    // Held by pointer so that the test can destroy the original while the copy lives on. The
    // dictionary gives the fields values worth telling apart, such as a semi-colon delimiter, a
    // matrix file and two statistics, so that one lost in copying is more likely to be noticed.
    auto Original = std::make_unique<TImportTB>((Dir / "full.dic").c_str());
    // Sets a path that the dictionary does not contain. A clone made by reading the dictionary
    // again would come back with C:\exports\x.txt and fail the comparison of the path below.
    Original->SetOutFileName("/home/user/chosen.txt");
    // An object that has read no dictionary has no sections to duplicate; cloning it must work and
    // give an equal object too.
    const TImportTB Empty;

    for (const TImportTB *Source : {static_cast<const TImportTB *>(Original.get()), &Empty}) {
        SCOPED_TRACE(Source == &Empty ? "nothing read" : "read");
        auto Copy = Source->Clone();
        EXPECT_TRUE(*Copy == *Source);
        // The comparison sees a field that differs.
        Copy->SetOutFileName("elsewhere.txt");
        // Guards the check before it: an equality operator that answered true for everything would
        // pass the first comparison but not this one.
        EXPECT_FALSE(*Copy == *Source);
    }

    auto Copy = Original->Clone();
    // The address is kept to show two things: it differs from the original's section, so the
    // section was duplicated rather than shared, and it is still the one returned after the
    // original has been destroyed.
    KqIniSection *Mine = Copy->GetFormatSection("Sex");
    ASSERT_NE(Mine, nullptr);
    EXPECT_NE(Mine, Original->GetFormatSection("Sex"));
    // Destroys the original together with its sections. If the copy had borrowed any of them, the
    // lookups that follow would reach freed memory.
    Original.reset();
    EXPECT_EQ(Copy->GetFormatSection("Sex"), Mine);
    KqString Path;
    Copy->GetOutFileName(Path);
    EXPECT_STREQ(Path.GetCString(), "/home/user/chosen.txt");
    // The dictionary names Count and Crude Rate, two flags joined: with the values in the table of
    // the previous test that is 256 + 1.
    EXPECT_EQ(Copy->GetStatistics(), TImportTB::kCount | TImportTB::kCrudeRate);
    EXPECT_EQ(Copy->GetFieldDelimiter(), ';');
    EXPECT_TRUE(Copy->GetGzipped());
}

// The constructor of TImportTB refuses by throwing, and each case compares the whole message.
// Callers therefore never hold a half-read object from a refused dictionary.
TEST(TabulorDictionary, RefusesExportsItCannotReadWithTheFirstReason)
{
    ScratchDir Dir;
    const std::string P = Dir / "d.dic";
    struct Case
    {
        std::map<std::string, std::string> Options;
        std::string Message;
    };
    // Three of the four cases break two rules at once to pin down the order of the checks: numeric
    // values first, then thousands separators, then flags, then variable names. Changing that
    // order in the reader changes which message a user sees, and fails here.
    const Case Cases[] = {
        {{{"Variable format", "label"}, {"Remove thousands separators", "false"}},
         "Error with file" + P + ".  Variables must be output in their numeric representations."},
        {{{"Remove thousands separators", "false"}, {"Flags included", "true"}},
         "Error with file " + P +
             ". You must remove all thousands separators when exporting from Tabulor.  Export "
             "the data from Tabulor, and select the checkbox \"Remove All Thousands Separators "
             "(Commas)\"."},
        {{{"Flags included", "true"}, {"Variable names included", "true"}},
         "Error with file " + P +
             ". You must remove all flags (footnotes, prefix and suffix characters) when "
             "exporting from Tabulor."},
        {{{"Variable names included", "true"}},
         "You must not output variable names when exporting from Tabulor.  Export the data "
         "from Tabulor, and do not select the checkbox \"Output Variable Names Before Data\"."},
    };
    for (const Case &C : Cases) {
        Export E({kSex, kAges}, {"Count"});
        // These entries replace the readable defaults that DictionaryText starts from; options a
        // case does not name keep them, so no other rule is broken by accident.
        E.Options = C.Options;
        WriteExport(Dir / "d", E);
        try {
            TImportTB D(P.c_str());
            // Reached only when the constructor did not throw. The failure is recorded without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << C.Message;
        } catch (const KqException &Error) {
            EXPECT_EQ(std::string(Error.GetMessage()), C.Message);
        }
    }
}

// Counts with incidence: the data file, its structure and the descriptor's
// entries, byte for byte; the comparison window shows the variables side
// by side.
TEST_F(TabulorImport, CountsWithIncidenceBecomeAUserDatabase)
{
    const std::string Inc = Write("inc", IncidenceCounts());
    const std::string Cancer = Write("cancer", CancerCounts());
    const std::string All = Write("all", AllCounts());
    // Taken before the import, because the expected descriptor is this text with the new sections
    // appended: entries of databases already there must come through byte for byte.
    const std::string DescriptorBefore = UserFile("user.des");
    Shots = true;
    EXPECT_EQ(Run(Inc, Cancer, All), mrOk);
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});
    EXPECT_EQ(Host.DatabasePrompts, std::vector<std::string>{"Tabulor Import"});
    // The folder already holds database 1, so the import gets the next number. The same number
    // appears in the section names [Database2] and [Format=D2_Sex].
    EXPECT_EQ(Window.NewDbNumber, 2);

    // A line is the sex code right-aligned in 3 characters, a blank, the start age in 3 digits,
    // then five numbers of 10 characters: incidence count and population, cancer deaths, all
    // deaths, mortality population. For men under 5 that is 10, 1000, 3, 8, 1000. The age is the
    // start age from the label, not the export's code.
    EXPECT_EQ(UserFile("tb000.txd"),
              "  1 000        10      1000         3         8      1000\r\n"
              "  1 005        11      1100         4         9      1100\r\n"
              "  2 000        20      2000         5        15      2000\r\n"
              "  2 005        21      2100         6        16      2100\r\n");
    // The offsets describe the lines of the data file just checked: 0 for Sex, 4 for Age after the
    // blank, then 7, 17, 27, 37 and 47. The last field ends at 47 + 10 = 57, the record length,
    // which leaves out the line break. A change to either file has to be made in both.
    EXPECT_EQ(UserFile("tb000.kqs"),
              "[FileInfo]\r\nFileVersionNumber=100\r\nFileTitle=TBImport\r\nRecordLength=57\r\n"
              "NumberOfFields=7\r\n\r\n"
              "[Field1]\r\nType=S\r\nByteOffset=0\r\nLength=3\r\nFieldName=Sex\r\nIndex=1\r\n"
              "Hidden=1\r\nRequired=0\r\n\r\n"
              "[Field2]\r\nType=S\r\nByteOffset=4\r\nLength=3\r\nFieldName=Age\r\nIndex=1\r\n"
              "Hidden=1\r\nRequired=0\r\n\r\n"
              "[Field3]\r\nType=I\r\nByteOffset=7\r\nLength=10\r\n"
              "FieldName=Cancer Incidence Count\r\nIndex=0\r\nHidden=1\r\nRequired=0\r\n\r\n"
              "[Field4]\r\nType=I\r\nByteOffset=17\r\nLength=10\r\n"
              "FieldName=Incidence Population\r\nIndex=0\r\nHidden=1\r\nRequired=0\r\n\r\n"
              "[Field5]\r\nType=I\r\nByteOffset=27\r\nLength=10\r\n"
              "FieldName=Cancer Mortality Count\r\nIndex=0\r\nHidden=1\r\nRequired=0\r\n\r\n"
              "[Field6]\r\nType=I\r\nByteOffset=37\r\nLength=10\r\n"
              "FieldName=All Causes Mortality Count\r\nIndex=0\r\nHidden=1\r\nRequired=0\r\n\r\n"
              "[Field7]\r\nType=I\r\nByteOffset=47\r\nLength=10\r\n"
              "FieldName=Mortality Population\r\nIndex=0\r\nHidden=1\r\nRequired=0\r\n\r\n");
    // Incidence and mortality name the same file, as the import writes one file for both.
    // NumberOfCovars is 1 because the age variable is not counted as a cohort variable.
    EXPECT_EQ(UserFile("user.des"),
              DescriptorBefore +
                  "[Database2]\r\nName=From Tabulor\r\nIncidenceFile=tb000.txd\r\n"
                  "MortalityFile=tb000.txd\r\nNumberOfCovars=1\r\nCohortVariable1=Sex\r\n"
                  "LastAgeOpen=true\r\nUsesRates=false\r\n\r\n"
                  "[Format=D2_Sex]\r\n1=Male\r\n2=Female\r\n\r\n");
    // The comparison as the memo shows it, its lines padded to the columns.
    EXPECT_EQ(InfoText, "Incidence                     Cancer Mortality              All Causes of "
                        "Death           \n"
                        "---------                     ----------------              "
                        "-------------------           \n"
                        "\n"
                        "Sex                           Sex                           Sex           "
                        "                \n"
                        "  Male                          Male                          Male        "
                        "                \n"
                        "  Female                        Female                        Female      "
                        "                \n"
                        "\n"
                        "Age recode                    Age recode                    Age recode    "
                        "                \n"
                        "  00-04 years                   00-04 years                   00-04 years "
                        "                \n"
                        "  05+ years                     05+ years                     05+ years   "
                        "                \n"
                        "\n");

    // The database reads back: its rows are the exports' rows.
    TLMDatabase *Db = User.Manager.GetDatabase(1, 2);
    // The search takes the position of a value among its variable's values, counted from 0, and
    // not its code: 1 stands for Female, whose code is 2.
    KqVector<int16_t> Female;
    Female.push_back(1);
    bool Found = false;
    KqVector<RawDataStruct> Rows;
    Db->GetRawData(Db->GetSearchString(Female), &Found, &Rows, -1);
    ASSERT_TRUE(Found);
    // Fatal if it fails, since the lines below index the second row, the age group beginning at 5.
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[1].age, 5.0);
    EXPECT_EQ(Rows[1].incidenceCount, 21);
    EXPECT_EQ(Rows[1].allMortalityCount, 16);
    EXPECT_EQ(Rows[1].mortalityPopulation, 2100);

    // Undone after the fact, the folder and the descriptor are as before.
    const auto Before = Contents(User.Scratch.Path());
    // Takes back a finished import: the data file, its structure file and the descriptor's entries
    // go, and the manager counts one database again. The table-driven tests depend on this between
    // cases, as it also frees the name tb000 and the number 2.
    Window.UnDo();
    auto After = Contents(User.Scratch.Path());
    EXPECT_EQ(After.count("tb000.txd") + After.count("tb000.kqs"), 0u);
    EXPECT_EQ(After["user.des"], DescriptorBefore);
    EXPECT_TRUE(Window.DatabaseRemoved());
    EXPECT_EQ(User.Manager.GetNumDatabases(1), 1);
}

namespace {

// Exports that a case changes before they are written: incidence (left
// out when Incidence is false), cancer mortality and all causes.
struct ExportSet
{
    // The defaults import without a question, so a case needs to change only what it is about. A
    // fresh set is made for each case, and changes do not carry over.
    Export Inc = IncidenceCounts();
    Export Cancer = CancerCounts();
    Export All = AllCounts();
    // When false, the incidence export is not written and the first path is left empty, which is
    // how the window is told that there is no incidence. Inc may then hold anything.
    bool Incidence = true;
};

// Two openings that nest. Trouble with the dictionaries themselves, such as a differing number of
// variables, is reported with kPrefix alone; trouble met while making the data file has kPrefix
// followed by kDataPrefix. The expected messages show by this how far the import got.
const char *const kPrefix = "Error creating database from Tabulor dictionary files:\r\n";
const char *const kDataPrefix = "Error creating data file for the imported database.  "
                                "Double-check the selected dictionary files.\r\n";
// Closes each message about lines that do not lie side by side, after the sentence naming the two
// files and the line.
const char *const kSameCohorts =
    "The data files must hold the same cohorts in the same order (the All Causes Mortality data "
    "file of a multiple-site import once for each site).  Double-check your data.";

} // namespace

// Each kind of export the import takes: the data file byte for byte, what
// the user was asked, and the structure and descriptor where they differ
// from the counts with incidence.
namespace {

// One import that must succeed. Data and Messages are compared whole, while Structure and
// Descriptor list only passages that must occur somewhere, since the full files are checked once
// in the test of counts with incidence.
struct ImportCase
{
    const char *Name;
    // Called without a test for an empty function, so every entry of the table has to supply one.
    // It works on a set that starts from the default counts.
    std::function<void(ExportSet &)> Change;
    // Replies for message boxes, in the order asked. A question without a reply queued does not
    // stop the import, as the "Invalid Value(s)" case shows: it is asked, nothing is queued, and
    // the import goes through.
    std::vector<int32_t> Answers;
    std::string Data;
    std::vector<std::string> Messages;
    // Lines the structure file and the descriptor must hold.
    std::vector<std::string> Structure, Descriptor;
    // The cancer mortality data file is chosen in the browse.
    bool Browse = false;
};

// The order matters: the two tests that run this table split it by position, the first four cases
// in one and the rest in the other. A case added at the end is picked up by itself; one inserted
// earlier moves the split.
std::vector<ImportCase> ImportCases()
{
    const std::string Dummy =
        "Tabulor Import: The data being imported does not have any cohort variables "
        "defined.\r\nPerlix requires at least one cohort varibale for every database.\r\nA "
        "dummy variable named \"All Variables\" has been added to the database.\r\nSet this "
        "variable to the value \"All Data\" to calculate risk estimates.";
    return {
        {"rates, gzip, comma, no incidence",
         [](ExportSet &S) {
             // Crude rates are per 100,000 and are stored as proportions with seven decimals: 12.5
             // becomes 0.0001250, and 100000 becomes 1.0000000, the highest value allowed. A line
             // is 7 characters of codes and two fields of 10, hence the record length of 27.
             S.Incidence = false;
             S.Cancer = Export({kSex, kAges}, {"Crude Rate"},
                               {"1,0,12.5", "1,1,100000", "2,0,0", "2,1,7.25"}, "comma");
             S.All = Export({kSex, kAges}, {"Crude Rate"},
                            {"1,0,800.0", "1,1,100000", "2,0,700", "2,1,900"}, "comma");
             // Set after the two assignments, because each assigns a whole new Export whose Gzip
             // is false. The flag changes the dictionary's GZipped option, the file's ending and
             // its bytes together.
             S.Cancer.Gzip = S.All.Gzip = true;
         },
         {},
         "  1 000 0.0001250 0.0080000\r\n"
         "  1 005 1.0000000 1.0000000\r\n"
         "  2 000 0.0000000 0.0070000\r\n"
         "  2 005 0.0000725 0.0090000\r\n",
         {},
         {"RecordLength=27", "FieldName=Cancer Mortality Rate", "Precision=8",
          "FieldName=All Causes Mortality Rate"},
         {"MortalityFile=tb000.txd", "UsesRates=true"}},
        {"rates and counts: Yes takes the counts, past each rate",
         [](ExportSet &S) {
             // The rate stands between the codes and the counts, so in "1 0 300.0 3 1000" the
             // count is the fourth field. Picking fields by place without regard to the statistics
             // named would store 300.0 as a count. This export is delimited by spaces while the
             // other two use tabs, so each file has to be read with its own dictionary's
             // delimiter.
             S.Cancer = Export({kSex, kAges}, {"Crude Rate", "Count", "Population"},
                               {"1 0 300.0 3 1000", "1 1 1 4 1100", "2 0 5 5 2000", "2 1 5 6 2100"},
                               "space");
             S.All.Statistics = {"Crude Rate", "Count", "Population"};
             S.All.Rows = {"1\t0\t9\t8\t1000", "1\t1\t9\t9\t1100", "2\t0\t9\t15\t2000",
                           "2\t1\t9\t16\t2100"};
             // The incidence rates are all 1, a value that occurs in none of the expected columns;
             // a rate mistaken for a count would stand out.
             S.Inc.Statistics = {"Crude Rate", "Count", "Population"};
             S.Inc.Rows = {"1\t0\t1\t10\t1000", "1\t1\t1\t11\t1100", "2\t0\t1\t20\t2000",
                           "2\t1\t1\t21\t2100"};
         },
         {IDYES},
         "  1 000        10      1000         3         8      1000\r\n"
         "  1 005        11      1100         4         9      1100\r\n"
         "  2 000        20      2000         5        15      2000\r\n"
         "  2 005        21      2100         6        16      2100\r\n",
         {"Tabulor Import: Do you want to import Counts and Populations?\nCounts and "
          "Populations enable Perlix to calculate confidence intervals.\n\nClick 'Yes' to "
          "import Counts and Populations.\nClick 'No' if you prefer to import Rates "
          "instead.\n"},
         {},
         {"UsesRates=false"}},
        {"rates and counts: No takes the rates",
         [](ExportSet &S) {
             // The same kind of export answered with No: 300.0 becomes 0.0030000 and 900 becomes
             // 0.0090000, and the counts behind them are passed over. Incidence is left out, so a
             // line has just the two mortality rates.
             S.Incidence = false;
             S.Cancer = Export({kSex, kAges}, {"Crude Rate", "Count", "Population"},
                               {"1 0 300.0 3 1000", "1 1 1 4 1100", "2 0 5 5 2000", "2 1 5 6 2100"},
                               "space");
             S.All = Export({kSex, kAges}, {"Crude Rate", "Count", "Population"},
                            {"1 0 900 8 1000", "1 1 900 9 1100", "2 0 9 15 2000", "2 1 9 16 2100"},
                            "space");
         },
         {IDNO},
         "  1 000 0.0030000 0.0090000\r\n"
         "  1 005 0.0000100 0.0090000\r\n"
         "  2 000 0.0000500 0.0000900\r\n"
         "  2 005 0.0000500 0.0000900\r\n",
         {"Tabulor Import: Do you want to import Counts and Populations?\nCounts and "
          "Populations enable Perlix to calculate confidence intervals.\n\nClick 'Yes' to "
          "import Counts and Populations.\nClick 'No' if you prefer to import Rates "
          "instead.\n"},
         {},
         {"UsesRates=true"}},
        {"multiple site: the all-causes rows serve every site",
         [](ExportSet &S) {
             // Incidence and cancer mortality have a row for each site and age, and both sites
             // share the populations 1000 and 1100. They have to agree with the all-causes
             // populations for both sites, or the import would ask about the difference.
             S.Inc =
                 Export({kSite, kAges}, {"Count", "Population"},
                        {"1\t0\t10\t1000", "1\t1\t11\t1100", "2\t0\t20\t1000", "2\t1\t21\t1100"});
             S.Cancer =
                 Export({kSite, kAges}, {"Count", "Population"},
                        {"1\t0\t3\t1000", "1\t1\t4\t1100", "2\t0\t5\t1000", "2\t1\t6\t1100"});
             // Two lines, with no site column. They are used once for each site: the deaths 8 and
             // 9 stand beside site 1 and again beside site 2. The site is left out of the
             // variables too, which makes the comparison window open with its warning about
             // differing numbers of variables.
             S.All = Export({kAges}, {"Count", "Population"}, {"0\t8\t1000", "1\t9\t1100"});
         },
         {},
         "  1 000        10      1000         3         8      1000\r\n"
         "  1 005        11      1100         4         9      1100\r\n"
         "  2 000        20      1000         5         8      1000\r\n"
         "  2 005        21      1100         6         9      1100\r\n",
         {},
         {"FieldName=Site"},
         {"CohortVariable1=Site", "1=Lung", "2=Breast"}},
        {"\"Invalid Value(s)\" without rows: asked once; a Windows path sought beside",
         [](ExportSet &S) {
             // Adds a third age label, code 2, that no row uses. Its label alone raises the
             // question, and the expected file has the usual four lines.
             const Variable Ages = Age({"00-04 years", "05+ years", "Invalid Value(s)"});
             // All three exports get the label, as variables with differing numbers of values are
             // refused. The question still comes once, not three times.
             S.Inc.Formats[1] = S.Cancer.Formats[1] = S.All.Formats[1] = Ages;
             // The folder in this path does not exist for the test, but its last part, cancer.txt,
             // is a file next to the dictionary. The import finds it there without opening a
             // browse dialog, so no further message is expected.
             S.Cancer.NamedDataFile = "C:\\Tabulor\\exports\\cancer.txt";
         },
         {},
         "  1 000        10      1000         3         8      1000\r\n"
         "  1 005        11      1100         4         9      1100\r\n"
         "  2 000        20      2000         5        15      2000\r\n"
         "  2 005        21      2100         6        16      2100\r\n",
         {"Import Tabulor: There is an age group labelled \"Invalid Value(s)\" in the specified "
          "dictionaries.\r\nAny data in the dataset associated with these invalid values will "
          "not be imported into Perlix.\r\n\r\nContinue the import?"},
         {},
         {}},
        {"no cohort variables: the dummy variable",
         [](ExportSet &S) {
             // With age as the only variable, the import adds "All Variables" with the single code
             // 0. A line is then a blank, the start age in 3 digits, the dummy code in 2
             // characters and three counts of 10: 1 + 3 + 2 + 30 = 36, the record length. Age
             // comes first here, unlike in files with real cohorts.
             S.Incidence = false;
             S.Cancer = Export({kAges}, {"Count", "Population"}, {"0\t3\t1000", "1\t4\t1100"});
             S.All = Export({kAges}, {"Count", "Population"}, {"0\t8\t1000", "1\t9\t1100"});
         },
         {},
         " 000 0         3         8      1000\r\n"
         " 005 0         4         9      1100\r\n",
         {Dummy},
         {"RecordLength=36", "[Field1]\r\nType=S\r\nByteOffset=1\r\nLength=3\r\nFieldName=Age",
          "[Field2]\r\nType=S\r\nByteOffset=4\r\nLength=2\r\nFieldName=All Variables",
          "[Field3]\r\nType=I\r\nByteOffset=6\r\nLength=10"},
         {"NumberOfCovars=1\r\nCohortVariable1=All Variables",
          "[Format=D2_All Variables]\r\n0=All Data\r\n"}},
        {"a data file not found, chosen in the browse",
         [](ExportSet &S) { S.Cancer.NamedDataFile = "C:\\elsewhere\\renamed.txt"; },
         {},
         "  1 000        10      1000         3         8      1000\r\n"
         "  1 005        11      1100         4         9      1100\r\n"
         "  2 000        20      2000         5        15      2000\r\n"
         "  2 005        21      2100         6        16      2100\r\n",
         {"Error: The file C:\\elsewhere\\renamed.txt\nreferenced by the Cancer Mortality "
          "dictionary file does not exist.\nPlease browse to the correct file."},
         {},
         {},
         true},
        {"populations that differ: asked once, Yes goes on",
         [](ExportSet &S) {
             // Two populations differ, 999 against 1000 and 1999 against 2000, yet the question is
             // asked once, about the first. After Yes the data file holds 1000 and 2000, the
             // figures of the all-causes export.
             S.Cancer.Rows = {"1\t0\t3\t999", "1\t1\t4\t1100", "2\t0\t5\t1999", "2\t1\t6\t2100"};
         },
         {IDYES},
         "  1 000        10      1000         3         8      1000\r\n"
         "  1 005        11      1100         4         9      1100\r\n"
         "  2 000        20      2000         5        15      2000\r\n"
         "  2 005        21      2100         6        16      2100\r\n",
         {"Tabulor Import: The population from the cancer mortality dictionary file does not "
          "match the population from the all causes mortality dictionary file:\r\n\r\nAge:\t00-04 "
          "years\r\nCancer Mortality Dictionary Population:\t999\r\nAll Causes Mortality "
          "Dictionary Population:\t1000\r\n\r\nDo you wish to continue the import?"},
         {},
         {}},
        {"blanks around values, runs of spaces and a delimiter at the end of a line",
         [](ExportSet &S) {
             // The tab after 1000 ends the line with an empty field, which is ignored, and " 0 "
             // is read as code 0.
             S.Inc.Rows = {"1\t 0 \t10\t1000\t", "1\t1\t11 \t 1100", "2\t0\t20\t2000",
                           "2\t1\t21\t2100"};
             // With spaces as the delimiter a run counts as one, so "1  0 3   1000" has four
             // fields. Blanks at either end of a line open no field either.
             S.Cancer =
                 Export({kSex, kAges}, {"Count", "Population"},
                        {"1  0 3   1000", " 1 1 4 1100", "2 0 5 2000 ", "2 1 6 2100"}, "space");
         },
         {},
         "  1 000        10      1000         3         8      1000\r\n"
         "  1 005        11      1100         4         9      1100\r\n"
         "  2 000        20      2000         5        15      2000\r\n"
         "  2 005        21      2100         6        16      2100\r\n",
         {},
         {},
         {}},
    };
}

} // namespace

// Runs the cases from First up to, but not including, Last, each as a complete import followed by
// UnDo. Within a case the steps depend on their order: change the set, write the exports, queue
// the answers, and only then run the window.
void TabulorImport::Imports(size_t First, size_t Last)
{
    const std::vector<ImportCase> Cases = ImportCases();
    for (size_t I = First; I < Last; ++I) {
        const ImportCase &C = Cases[I];
        SCOPED_TRACE(C.Name);
        // A new folder for each case, so that no data file of an earlier one lies beside the
        // dictionaries. The cases about files that are not found would otherwise depend on what
        // ran before.
        ScratchDir Dir;
        ExportSet S;
        C.Change(S);
        const std::string Inc = S.Incidence ? WriteExport(Dir / "inc", S.Inc) : std::string();
        const std::string Cancer = WriteExport(Dir / "cancer", S.Cancer);
        const std::string All = WriteExport(Dir / "all", S.All);
        DialogScript::ClearMessages();
        for (int32_t A : C.Answers)
            DialogScript::QueueAnswer(A);
        // The dictionary names renamed.txt, but WriteExport has put the data in cancer.txt; the
        // scripted dialog returns that path as a user would pick it.
        if (C.Browse)
            DialogScript::QueueFileName(Dir / "cancer.txt");
        // Given anew for each case, since an import that gets no name for its database does not go
        // through.
        Host.DatabaseNames = {"From Tabulor"};
        EXPECT_EQ(Run(Inc, Cancer, All), mrOk);
        EXPECT_EQ(Host.Errors, std::vector<std::string>{});
        // The host outlives the case, so errors are dropped once checked; otherwise one failing
        // case would make the following ones fail too.
        Host.Errors.clear();
        EXPECT_EQ(ShownMessages(), C.Messages);
        // The name is tb000 for every case only because UnDo removed the files of the one before.
        EXPECT_EQ(UserFile("tb000.txd"), C.Data);
        const std::string Structure = UserFile("tb000.kqs");
        for (const std::string &Line : C.Structure)
            EXPECT_NE(Structure.find(Line), std::string::npos) << Line << "\n" << Structure;
        const std::string Descriptor = UserFile("user.des");
        for (const std::string &Line : C.Descriptor)
            EXPECT_NE(Descriptor.find(Line), std::string::npos) << Line << "\n" << Descriptor;
        // Recognised by the start of its name, so renaming that case silently drops this check. A
        // result of 0 from rfind with position 0 means that the text begins with the given words:
        // the warning has to come before the comparison itself.
        if (std::string(C.Name).rfind("multiple site", 0) == 0) {
            EXPECT_EQ(InfoText.rfind("Inconsistent number of Cohort Variables:\n\n"
                                     "Incidence File:            2\n"
                                     "Cancer Mortality File:     2\n"
                                     "All Causes Mortality File: 1\n\n"
                                     "Do not continue unless this is a multiple site import!\n\n"
                                     "Incidence                     Cancer Mortality              "
                                     "All Causes of Death           \n",
                                     0),
                      0u)
                << InfoText;
        }
        // The next case starts from the same folder.
        Window.UnDo();
    }
}

TEST_F(TabulorImport, ImportsCountsAndRates) { Imports(0, 4); }

// The end comes from the table itself, so cases appended there are run without a change here.
TEST_F(TabulorImport, ImportsSitesAgeGroupsAndMissingFiles) { Imports(4, ImportCases().size()); }

// Whatever stops the import, the user is told exactly why (or was asked
// and said no), and the folder and the descriptor are as they were.
TEST_F(TabulorImport, RefusalsLeaveNothingBehind)
{
    // An import that must not happen. The members are filled by position, so the later ones, such
    // as Agree and Named, can be given only after all those before them.
    struct Case
    {
        std::string Name;
        std::function<void(ExportSet &)> Change;
        // Used where a refusal depends on a reply: IDNO to the question about invalid ages or
        // about differing populations.
        std::vector<int32_t> Answers;
        // Messages are boxes shown to the user, Errors are texts passed to the host. Dictionary
        // and data errors come through the host, while an entry left out or not found is told in a
        // box. "{dir}" in either is replaced by the folder of the case.
        std::vector<std::string> Messages, Errors;
        // The window closes (with Cancel) rather than staying open.
        bool Closes = false;
        // Paths typed in place of the written ones ("-": as written).
        std::string IncPath = "-", CancerPath = "-";
        // Agree false declines the comparison window; Named false leaves the host without a name
        // to give. Both stop the import with no message at all, as the user made that choice.
        bool Agree = true, Named = true;
    };
    const std::string Invalid = "Import Tabulor: There is an age group labelled \"Invalid "
                                "Value(s)\" in the specified dictionaries.\r\nAny data in the "
                                "dataset associated with these invalid values will not be "
                                "imported into Perlix.\r\n\r\nContinue the import?";
    const std::string Data = std::string(kPrefix) + kDataPrefix;
    // Makes a change that gives the age variable of all three exports the same labels, so that the
    // import does not stop earlier at formats that disagree. The labels are captured by value
    // because the change runs long after this call has returned.
    auto Ages = [](std::vector<std::string> Labels) {
        return [Labels](ExportSet &S) {
            S.Inc.Formats[1] = S.Cancer.Formats[1] = S.All.Formats[1] = Age(Labels);
        };
    };
    // Replaces the first cancer mortality line, men under 5, and leaves the other lines and
    // exports as they are. The line number in an expected message is therefore 1.
    auto CancerRow = [](std::string Row) {
        return [Row](ExportSet &S) { S.Cancer.Rows[0] = Row; };
    };
    // Not const, as the loops further down append sixteen generated cases. Entries without a
    // change leave the function empty, and the loop that runs them tests for that.
    std::vector<Case> Cases = {
        {"no cancer mortality dictionary named",
         {},
         {},
         {"Invalid Entry: Please enter a Cancer Mortality dictionary filename."},
         {},
         false,
         "-",
         ""},
        {"an incidence dictionary that is not there",
         {},
         {},
         {"Invalid Entry: The specified Incidence dictionary file does not exist."},
         {},
         false,
         "{dir}/none.dic"},
        {"a dictionary refused",
         [](ExportSet &S) { S.Cancer.Options["Flags included"] = "true"; },
         {},
         {},
         {std::string(kPrefix) + "Error with file {dir}/cancer.dic. You must remove all flags "
                                 "(footnotes, prefix and suffix characters) when exporting from "
                                 "Tabulor."}},
        {"no name given", {}, {}, {}, {}, false, "-", "-", true, false},
        {"neither counts nor rates",
         [](ExportSet &S) { S.Inc.Statistics = {"Row Percent"}; },
         {},
         {"Invalid Set of Statistics: The supplied Tabulor exports are not suitable for "
          "import.\nBe sure that you are importing either Crude Rates or Counts and "
          "Populations.\n\nIncidence File :\n\tRow Percent\nCancer Mortality File :\n\tCount, "
          "Population\nAll Causes Mortality File :\n\tCount, Population"},
         {}},
        {"more variables in the incidence export",
         [](ExportSet &S) {
             // The message counts the age variable too: three variables here against two in the
             // all-causes export. Incidence may not have more than the others; fewer variables in
             // the all-causes export alone is accepted as a multiple-site import.
             S.Inc.Formats = {kSex, kSite, kAges};
         },
         {},
         {},
         {std::string(kPrefix) + "Inconsistent number of Cohort Variables:\n\nIncidence File: "
                                 "\n\t3 variables\nAll Causes Mortality File: \n\t2 variables"}},
        {"a variable with more values in the incidence export",
         [](ExportSet &S) { S.Inc.Formats[0].Values.emplace_back("3", "Both"); },
         {},
         {},
         {std::string(kPrefix) + "Inconsistent cohort variable formats:\r\n\r\nIncidence File: "
                                 "\r\n\tSex\r\n\t3 formats\r\n\r\nCancer Mortality File : "
                                 "\r\n\tSex\r\n\t2 formats"}},
        {"the comparison declined", {}, {}, {}, {}, false, "-", "-", false},
        {"an age label without its start age",
         Ages({"Infants", "05+ years"}),
         {},
         {},
         {Data + "The age group (Infants) is not formatted properly.\r\nMake sure the first "
                 "characters in the age group label are the start age for that age group."}},
        {"only \"Invalid Value(s)\"",
         Ages({"Invalid Value(s)"}),
         {},
         {},
         {Data + "The age variable has no age group other than \"Invalid Value(s)\"."}},
        {"No to \"Invalid Value(s)\"",
         Ages({"00-04 years", "05+ years", "Invalid Value(s)"}),
         {IDNO},
         {Invalid},
         {"Import cancelled."}},
        {"no age group from zero",
         Ages({"05-09 years", "10+ years"}),
         {},
         {},
         {Data + "The selected data files do not have data defined for the age group beginning "
                 "at age zero.\r\n\r\nThis data is required for Perlix to calculate accurate "
                 "risk estimates.  Add data for the age group beginning at age zero, and create "
                 "the database again."}},
        {"a count that is no number",
         CancerRow("1\t0\tx\t1000"),
         {},
         {},
         {Data + "Some of the data is invalid (the cancer mortality count \"x\" is not a whole "
                 "number).  Double-check your data."}},
        {"a count with a fraction",
         CancerRow("1\t0\t3.5\t1000"),
         {},
         {},
         {Data + "Some of the data is invalid (the cancer mortality count \"3.5\" is not a whole "
                 "number).  Double-check your data."}},
        {"a code of four characters",
         CancerRow("1000\t0\t3\t1000"),
         {},
         {},
         {Data + "The code 1000 of the variable Sex is longer than 3 characters."}},
        {"a line too short",
         CancerRow("1\t0\t3"),
         {},
         {},
         {Data + "Line 1 of the Cancer Mortality data file {dir}/cancer.txt has too few "
                 "fields:\r\n1\t0\t3"}},
        {"codes that differ between the files",
         [](ExportSet &S) {
             // Code 3 has no label in the dictionary. The message names cohorts by their code, so
             // it can still say which one was read.
             S.Inc.Rows[2] = "3\t0\t20\t2000";
             S.Inc.Rows[3] = "3\t1\t21\t2100";
         },
         {},
         {},
         {Data +
          "Line 3 of the Cancer Mortality data file {dir}/cancer.txt (cohort Sex 2) is read "
          "beside line 3 of the Incidence data file {dir}/inc.txt (cohort Sex 3).\r\n" +
          kSameCohorts}},
        // Each line is read beside the line of its place in the other
        // exports: one that has none there, the file having ended, is
        // refused, in whichever export it lies.
        {"the incidence export without its last cohort",
         [](ExportSet &S) { S.Inc.Rows.resize(2); },
         {},
         {},
         {Data +
          "Line 3 of the Cancer Mortality data file {dir}/cancer.txt (cohort Sex 2) has no "
          "line beside it: the Incidence data file {dir}/inc.txt ends after line 2.\r\n" +
          kSameCohorts}},
        {"a cohort left over at the end of the all-causes export",
         [](ExportSet &S) {
             S.All.Rows.push_back("3\t0\t1\t100");
             S.All.Rows.push_back("3\t1\t1\t100");
         },
         {},
         {},
         {Data +
          "Line 5 of the All Causes Mortality data file {dir}/all.txt (cohort Sex 3) has no "
          "line beside it: the Cancer Mortality data file {dir}/cancer.txt ends after line "
          "4.\r\n" +
          kSameCohorts}},
        {"a cohort left over at the end of the incidence export",
         [](ExportSet &S) {
             S.Inc.Rows.push_back("3\t0\t1\t100");
             S.Inc.Rows.push_back("3\t1\t1\t100");
         },
         {},
         {},
         {Data +
          "Line 5 of the Incidence data file {dir}/inc.txt (cohort Sex 3) has no line "
          "beside it: the Cancer Mortality data file {dir}/cancer.txt ends after line "
          "4.\r\n" +
          kSameCohorts}},
        // The all-causes export of a multiple-site import serves each site
        // whole, from its first line.
        {"a multiple-site all-causes export longer than a site",
         [](ExportSet &S) {
             S.Inc =
                 Export({kSite, kAges}, {"Count", "Population"},
                        {"1\t0\t10\t1000", "1\t1\t11\t1100", "2\t0\t20\t1000", "2\t1\t21\t1100"});
             S.Cancer =
                 Export({kSite, kAges}, {"Count", "Population"},
                        {"1\t0\t3\t1000", "1\t1\t4\t1100", "2\t0\t5\t1000", "2\t1\t6\t1100"});
             S.All = Export({kAges}, {"Count", "Population"},
                            {"0\t8\t1000", "1\t9\t1100", "0\t8\t1000", "1\t9\t1100"});
         },
         {},
         {},
         {Data +
          "Line 3 of the All Causes Mortality data file {dir}/all.txt has no line beside "
          "it: the lines of Site 1 in the Cancer Mortality data file {dir}/cancer.txt end "
          "at line 2.\r\n" +
          kSameCohorts}},
        // More cancer deaths than all deaths too: the first fault the load
        // would find is named.
        {"more deaths than people",
         CancerRow("1\t0\t3000\t1000"),
         {},
         {},
         {Data + "Some of the data is invalid (cancer mortality count > all causes mortality "
                 "count).  Double-check your data."}},
        {"more cases than people",
         [](ExportSet &S) { S.Inc.Rows[2] = "2\t0\t20\t19"; },
         {},
         {},
         {Data + "Some of the data is invalid (cancer count > incidence population).  "
                 "Double-check your data."}},
        {"a rate above one",
         [](ExportSet &S) {
             // Divided by 100,000 the first rate is 1.000005, just above the limit; a rate of
             // exactly 100000 is accepted in the tests of imports.
             S.Incidence = false;
             S.Cancer = Export({kSex, kAges}, {"Crude Rate"},
                               {"1;0;100000.5", "1;1;1", "2;0;1", "2;1;1"}, "semi-colon");
             S.All = Export({kSex, kAges}, {"Crude Rate"}, {"1;0;1", "1;1;1", "2;0;1", "2;1;1"},
                            "semi-colon");
         },
         {},
         {},
         {Data + "Some of the data is invalid (rate > 1 or rate < 0).  Double-check your data."}},
        // The ages go by the rows' places: a line must carry the age code
        // of its place, and the load refuses an age twice in a cohort.
        {"a last age group without its start age",
         [](ExportSet &S) {
             // A label without a number at its start is refused even when it is the last one. Both
             // cohorts get a row for it, so that the lines are complete and the label is the one
             // thing wrong.
             for (Export *E : {&S.Inc, &S.Cancer, &S.All}) {
                 E->Formats[1] = Age({"00-04 years", "05+ years", "Unknown"});
                 // The new list is built in full from copies of the old rows before it is
                 // assigned, so reading Rows on both sides is sound. The result keeps the order
                 // needed: ages 0, 1, 2 of sex 1, then of sex 2.
                 E->Rows = {E->Rows[0], E->Rows[1], "1\t2\t1\t100",
                            E->Rows[2], E->Rows[3], "2\t2\t1\t100"};
             }
         },
         {},
         {},
         {Data + "The age group (Unknown) is not formatted properly.\r\nMake sure the first "
                 "characters in the age group label are the start age for that age group."}},
        {"two age groups of one start age",
         Ages({"00-04 years", "0 (infants)"}),
         {},
         {},
         {Data + "Line 2 of the Cancer Mortality data file {dir}/cancer.txt holds the age group "
                 "beginning at age 0 (0 (infants)) a second time for the cohort Sex 1.\r\nThe "
                 "lines of each cohort must follow one another, one for each age group in the "
                 "order of the age variable's labels.  Double-check your data."}},
        {"the lines in the order of the ages rather than the cohorts",
         [](ExportSet &S) {
             for (Export *E : {&S.Inc, &S.Cancer, &S.All})
                 std::swap(E->Rows[1], E->Rows[2]);
         },
         {},
         {},
         {Data + "Line 2 of the Incidence data file {dir}/inc.txt (cohort Sex 2) has the age code "
                 "0 (00-04 years), where the age code 1 (05+ years) of the cohort Sex 1 is "
                 "expected.\r\nThe lines of each cohort must follow one another, one for each "
                 "age group in the order of the age variable's labels.  Double-check your data."}},
        // The age code is its place's, the cohort another's: the first
        // cohort lacks its last line, the second its first.
        {"a cancer cohort cut short, the next one begun late",
         [](ExportSet &S) {
             S.Cancer.Rows = {"1\t0\t3\t1000", "2\t1\t6\t2100"};
         },
         {},
         {},
         {Data + "Line 2 of the Cancer Mortality data file {dir}/cancer.txt (cohort Sex 2) has the "
                 "age code 1 (05+ years), where the age code 1 (05+ years) of the cohort Sex 1 is "
                 "expected.\r\nThe lines of each cohort must follow one another, one for each "
                 "age group in the order of the age variable's labels.  Double-check your data."}},
        {"a cohort's lines again later in the file",
         [](ExportSet &S) {
             for (Export *E : {&S.Inc, &S.Cancer, &S.All}) {
                 E->Rows.push_back(E->Rows[0]);
                 E->Rows.push_back(E->Rows[1]);
             }
         },
         {},
         {},
         {Data + "Line 5 of the Cancer Mortality data file {dir}/cancer.txt holds the age group "
                 "beginning at age 0 (00-04 years) a second time for the cohort Sex 1.\r\nThe "
                 "lines of each cohort must follow one another, one for each age group in the "
                 "order of the age variable's labels.  Double-check your data."}},
        {"the last cohort cut short after its age zero",
         [](ExportSet &S) {
             // Three lines are left, ending in the first age of sex 2. The files agree with one
             // another, so the end of the file has to be checked against the number of age groups.
             for (Export *E : {&S.Inc, &S.Cancer, &S.All})
                 E->Rows.pop_back();
         },
         {},
         {},
         {Data + "The Incidence data file {dir}/inc.txt ends after line 3, where a line with the "
                 "age code 1 (05+ years) of the cohort Sex 2 is expected.\r\nThe lines of each "
                 "cohort must follow "
                 "one another, one for each age group in the order of the age variable's labels.  "
                 "Double-check your data."}},
        {"a cohort cut short before its age zero",
         [](ExportSet &S) {
             // With the labels turned round, code 1 is the group beginning at zero. Cutting the
             // last line leaves sex 2 without its age zero, and the message says so by naming the
             // label 00-04 years for code 1.
             for (Export *E : {&S.Inc, &S.Cancer, &S.All}) {
                 E->Formats[1] = Age({"05+ years", "00-04 years"});
                 E->Rows.pop_back();
             }
         },
         {},
         {},
         {Data + "The Incidence data file {dir}/inc.txt ends after line 3, where a line with the "
                 "age code 1 (00-04 years) of the cohort Sex 2 is expected.\r\nThe lines of each "
                 "cohort must follow "
                 "one another, one for each age group in the order of the age variable's labels.  "
                 "Double-check your data."}},
        {"No to populations that differ: the import ends",
         CancerRow("1\t0\t3\t999"),
         {IDNO},
         {"Tabulor Import: The population from the cancer mortality dictionary file does not "
          "match the population from the all causes mortality dictionary file:\r\n\r\nAge:\t00-04 "
          "years\r\nCancer Mortality Dictionary Population:\t999\r\nAll Causes Mortality "
          "Dictionary Population:\t1000\r\n\r\nDo you wish to continue the import?"},
         {},
         true},
        {"a data file nowhere, the browse cancelled: the import ends",
         [](ExportSet &S) { S.Cancer.NamedDataFile = "C:\\Tabulor\\gone.txt"; },
         {},
         {"Error: The file C:\\Tabulor\\gone.txt\nreferenced by the Cancer Mortality dictionary "
          "file does not exist.\nPlease browse to the correct file."},
         {},
         true},
    };
    // A whole cohort (Race 469) missing from the cancer mortality or the
    // all-causes export, in one age group so that no age code is out of
    // place: every later line would take the values of the line of its
    // place in the other export, another cohort's.
    const Variable Race{"Race",
                        {{"179", "White"}, {"181", "Black"}, {"469", "Asian"}, {"471", "Other"}}};
    // Used for the two-site variants: code -9 comes first, so the first site's lines open the file
    // and the expected messages speak of Site -9.
    const Variable Sites{"Site", {{"-9", "All Sites"}, {"20", "Lung"}}};
    // Each race's cancer deaths, deaths from all causes and population.
    const long Values[4][3] = {{52, 53, 107}, {217, 217, 993}, {20, 56, 218}, {19, 113, 191}};
    // Four yes-or-no choices give 16 cases: which export lacks the cohort, whether there is
    // incidence, one site or two, counts or rates.
    for (const bool FromCancer : {true, false})
        for (const bool Incidence : {false, true})
            for (const bool Multiple : {false, true})
                for (const bool Rates : {false, true}) {
                    // Captures by value, as it is called after the loops have ended and their
                    // variables are gone.
                    auto Change = [=](ExportSet &S) {
                        const Variable Ages = Age({"00+ years"});
                        std::vector<Variable> Formats = {Race, Ages};
                        // Copied before the site variable is added, so the all-causes export has
                        // race and age alone, even in the two-site variants.
                        const std::vector<Variable> AllFormats = Formats;
                        if (Multiple)
                            Formats.insert(Formats.begin(), Sites);
                        const std::vector<std::string> Stats =
                            Rates ? std::vector<std::string>{"Crude Rate"}
                                  : std::vector<std::string>{"Count", "Population"};
                        // Builds one row with age code 0, the single age group. For rates the
                        // count times 100 serves as the rate per 100,000: 52 becomes 5200, a
                        // proportion of 0.052. The greatest, 21800, stays well below the limit,
                        // and the order between cancer and all causes is kept.
                        const auto Line = [&](const std::string &Codes, long Count, long People) {
                            return Codes + "\t0\t" +
                                   (Rates ? std::to_string(Count * 100)
                                          : std::to_string(Count) + "\t" + std::to_string(People));
                        };
                        S.Incidence = Incidence;
                        S.Inc = Export(Formats, Stats);
                        S.Cancer = Export(Formats, Stats);
                        S.All = Export(AllFormats, Stats);
                        for (size_t Site = 0; Site < (Multiple ? 2u : 1u); ++Site)
                            for (size_t R = 0; R < 4; ++R) {
                                const std::string Codes =
                                    (Multiple ? Sites.Values[Site].first + "\t" : "") +
                                    Race.Values[R].first;
                                const long *V = Values[R];
                                // One more than the cancer deaths, so the two columns cannot be
                                // mistaken for each other, and still no more than the population.
                                S.Inc.Rows.push_back(Line(Codes, V[0] + 1, V[2]));
                                if (!FromCancer || R != 2 || Site != 0)
                                    S.Cancer.Rows.push_back(Line(Codes, V[0], V[2]));
                            }
                        // Written once whatever the number of sites, as the all-causes rows serve
                        // each of them.
                        for (size_t R = 0; R < 4; ++R)
                            if (FromCancer || R != 2)
                                S.All.Rows.push_back(
                                    Line(Race.Values[R].first, Values[R][1], Values[R][2]));
                    };
                    // The cancer mortality and incidence cohorts are named with their site in the
                    // two-site variants. The all-causes file has no site column, so its cohort is
                    // named by race alone.
                    const std::string Site = Multiple ? "Site -9, " : "";
                    // Which file is named beside the cancer mortality file. When the cohort is
                    // gone from the latter, the incidence file is the first to disagree if there
                    // is one. When it is gone from the all-causes file, incidence and cancer
                    // mortality still match, and the all-causes file is the one named.
                    const std::string Beside =
                        FromCancer && Incidence
                            ? "Incidence data file {dir}/inc.txt (cohort " + Site
                            : "All Causes Mortality data file {dir}/all.txt (cohort ";
                    Cases.push_back(
                        {std::string("a whole cohort missing from the ") +
                             (FromCancer ? "cancer mortality" : "all-causes") + " export, " +
                             (Incidence ? "with" : "without") + " incidence, " +
                             (Multiple ? "two sites, " : "one site, ") +
                             (Rates ? "rates" : "counts"),
                         Change,
                         {},
                         {},
                         {Data +
                          "Line 3 of the Cancer Mortality data file {dir}/cancer.txt (cohort " +
                          Site + (FromCancer ? "Race 471" : "Race 469") +
                          ") is read beside line 3 of the " + Beside +
                          (FromCancer ? "Race 469" : "Race 471") + ").\r\n" + kSameCohorts}});
                }
    // One snapshot serves all cases, since each of them must leave the folder as it was at the
    // start.
    const auto Before = Contents(User.Scratch.Path());
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        ScratchDir Dir;
        // Fills in the folder, whose path is known only at run time. It takes a copy, so the table
        // itself stays unchanged, and replaces each "{dir}" in the text, as a message may name two
        // files.
        auto Placed = [&](std::string Text) {
            for (size_t At; (At = Text.find("{dir}")) != std::string::npos;)
                Text.replace(At, 5, Dir.Path().string());
            return Text;
        };
        ExportSet S;
        if (C.Change)
            C.Change(S);
        std::string Inc = S.Incidence ? WriteExport(Dir / "inc", S.Inc) : std::string();
        std::string Cancer = WriteExport(Dir / "cancer", S.Cancer);
        const std::string All = WriteExport(Dir / "all", S.All);
        // Taken before the window runs, to show that a refused import leaves the exports alone as
        // well as the database folder.
        const auto ExportsBefore = Contents(Dir.Path());
        // The mark "-" keeps the path just written, because an empty string already has a meaning
        // of its own here: nothing typed.
        if (C.IncPath != "-")
            Inc = Placed(C.IncPath);
        if (C.CancerPath != "-")
            Cancer = Placed(C.CancerPath);
        DialogScript::ClearMessages();
        for (int32_t A : C.Answers)
            DialogScript::QueueAnswer(A);
        Host.Errors.clear();
        Host.DatabaseNames.clear();
        if (C.Named)
            Host.DatabaseNames = {"From Tabulor"};
        // Every refusal ends in mrCancel. Whether the window stayed open for another try or closed
        // by itself is checked separately, through StayedOpen.
        EXPECT_EQ(Run(Inc, Cancer, All, C.Agree), mrCancel);
        EXPECT_EQ(StayedOpen, !C.Closes);
        std::vector<std::string> Messages = C.Messages, Errors = C.Errors;
        for (std::string &M : Messages)
            M = Placed(M);
        for (std::string &E : Errors)
            E = Placed(E);
        EXPECT_EQ(ShownMessages(), Messages);
        EXPECT_EQ(Host.Errors, Errors);
        EXPECT_EQ(Contents(User.Scratch.Path()), Before);
        EXPECT_EQ(Contents(Dir.Path()), ExportsBefore);
        EXPECT_EQ(User.Manager.GetNumDatabases(1), 1);
        // The number has to stay at -1, as the block below uses it to tell whether there is a
        // database to take away.
        EXPECT_EQ(Window.NewDbNumber, -1);
        // A database made against the case is taken away, so that the next
        // case starts from the same folder.
        if (Window.NewDbNumber != -1)
            Window.UnDo();
    }
    // The browse asked for the missing file by its kind.
    ASSERT_FALSE(DialogScript::FileDialogs().empty());
    // The one case of this test that opens a browse is the data file that is nowhere; no file name
    // is queued for it, which counts as cancelling. The title names the kind of export so that the
    // user knows which file to look for.
    EXPECT_EQ(DialogScript::FileDialogs().back().Title, "Select Cancer Mortality Text File");
}

// Whatever the import writes, the database's load accepts: a row that the
// load would refuse (each of its checks, in counts and in rates, with and
// without incidence) is refused by the import, which says why and leaves
// no database behind and the user's exports as they were; rows at the
// edges of what is allowed import, and the database they make loads in a
// program started afresh.
TEST_F(TabulorImport, WhatTheLoadWouldRefuseIsRefusedAndWhatIsImportedLoads)
{
    // Rows at and just beyond each limit. The loop puts the values into the second row, men of 5
    // or older, and keeps the other rows sound, so the reason given can come from that row alone.
    struct Case
    {
        const char *Name;
        bool Rates, Incidence;
        // The second row's values: incidence count and population, cancer
        // deaths, all deaths and the population of both mortality exports;
        // in rates (per 100,000) the first three.
        std::vector<std::string> Values;
        // Why the import is refused, inside "Some of the data is invalid
        // (...)"; empty when the rows are sound.
        const char *Reason;
    };
    // The limits themselves are allowed: a count may equal the population, cancer deaths may equal
    // all deaths, counts may be 0, and a rate may be 0 or 100000. A population must be at least 1.
    // Cases without incidence leave the first values empty.
    const Case Cases[] = {
        {"cancer deaths below 0",
         false,
         true,
         {"11", "1100", "-1", "9", "1100"},
         "cancer mortality count < 0"},
        {"all deaths below 0",
         false,
         true,
         {"11", "1100", "4", "-1", "1100"},
         "all causes mortality count < 0"},
        {"a mortality population of none",
         false,
         true,
         {"11", "1100", "0", "0", "0"},
         "mortality population <= 0"},
        {"cancer deaths above all deaths",
         false,
         true,
         {"11", "1100", "10", "9", "1100"},
         "cancer mortality count > all causes mortality count"},
        {"cancer deaths above the population",
         false,
         true,
         {"11", "1100", "1200", "1200", "1100"},
         "cancer mortality count > mortality population"},
        {"all deaths above the population",
         false,
         true,
         {"11", "1100", "4", "1200", "1100"},
         "all causes mortality count > mortality population"},
        {"cases below 0", false, true, {"-1", "1100", "4", "9", "1100"}, "cancer count < 0"},
        {"an incidence population of none",
         false,
         true,
         {"0", "0", "4", "9", "1100"},
         "incidence population <= 0"},
        {"cases above the incidence population",
         false,
         true,
         {"1200", "1100", "4", "9", "1100"},
         "cancer count > incidence population"},
        {"counts at every edge", false, true, {"1100", "1100", "1100", "1100", "1100"}, ""},
        {"no cases, no deaths, one person", false, true, {"0", "1", "0", "0", "1"}, ""},
        {"cancer deaths below 0, no incidence",
         false,
         false,
         {"", "", "-1", "9", "1100"},
         "cancer mortality count < 0"},
        {"all deaths below 0, no incidence",
         false,
         false,
         {"", "", "4", "-1", "1100"},
         "all causes mortality count < 0"},
        {"a mortality population of none, no incidence",
         false,
         false,
         {"", "", "0", "0", "0"},
         "mortality population <= 0"},
        {"cancer deaths above all deaths, no incidence",
         false,
         false,
         {"", "", "10", "9", "1100"},
         "cancer mortality count > all causes mortality count"},
        {"cancer deaths above the population, no incidence",
         false,
         false,
         {"", "", "1200", "1200", "1100"},
         "cancer mortality count > mortality population"},
        {"all deaths above the population, no incidence",
         false,
         false,
         {"", "", "4", "1200", "1100"},
         "all causes mortality count > mortality population"},
        {"counts at every edge, no incidence", false, false, {"", "", "1100", "1100", "1100"}, ""},
        {"a cancer death rate above 1",
         true,
         true,
         {"50", "100000.5", "100000"},
         "rate > 1 or rate < 0"},
        {"an all causes death rate below 0",
         true,
         true,
         {"50", "12.5", "-0.5"},
         "rate > 1 or rate < 0"},
        {"a cancer death rate above the all causes one",
         true,
         true,
         {"50", "900", "800"},
         "cancer mortality rate > all causes mortality rate"},
        {"an incidence rate above 1",
         true,
         true,
         {"100001", "12.5", "800"},
         "rate > 1 or rate < 0"},
        {"rates at every edge", true, true, {"100000", "100000", "100000"}, ""},
        {"no cases, no deaths", true, true, {"0", "0", "0"}, ""},
        {"a cancer death rate below 0, no incidence",
         true,
         false,
         {"", "-1", "800"},
         "rate > 1 or rate < 0"},
        {"an all causes death rate above 1, no incidence",
         true,
         false,
         {"", "12.5", "100001"},
         "rate > 1 or rate < 0"},
        {"a cancer death rate above the all causes one, no incidence",
         true,
         false,
         {"", "900", "800"},
         "cancer mortality rate > all causes mortality rate"},
        {"rates at every edge, no incidence", true, false, {"", "100000", "100000"}, ""},
    };
    const std::string Data = std::string(kPrefix) + kDataPrefix;
    const auto Before = Contents(User.Scratch.Path());
    // Counted so that the totals at the end catch a case that slipped into the wrong group, say
    // one whose reason was left empty by mistake.
    int Refused = 0, Loaded = 0;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        ScratchDir Dir;
        ExportSet S;
        S.Incidence = C.Incidence;
        const std::vector<std::string> &V = C.Values;
        if (C.Rates) {
            // Gives the three exports the same rates in the other rows, so cancer and all causes
            // are equal there, which is allowed; only the second row can break a rule.
            const auto Rates = [](const std::string &Second) {
                return Export({kSex, kAges}, {"Crude Rate"},
                              {"1\t0\t50", "1\t1\t" + Second, "2\t0\t50", "2\t1\t60"});
            };
            S.Inc = Rates(V[0]);
            S.Cancer = Rates(V[1]);
            S.All = Rates(V[2]);
        } else {
            // Here the last value, the mortality population, goes into both mortality exports.
            // Differing populations would raise a question, and this test expects no message box
            // at all. Without incidence this first row is left incomplete, but that export is not
            // written.
            S.Inc.Rows[1] = "1\t1\t" + V[0] + "\t" + V[1];
            S.Cancer.Rows[1] = "1\t1\t" + V[2] + "\t" + V[4];
            S.All.Rows[1] = "1\t1\t" + V[3] + "\t" + V[4];
        }
        const std::string Inc = C.Incidence ? WriteExport(Dir / "inc", S.Inc) : std::string();
        const std::string Cancer = WriteExport(Dir / "cancer", S.Cancer);
        const std::string All = WriteExport(Dir / "all", S.All);
        const auto ExportsBefore = Contents(Dir.Path());
        DialogScript::ClearMessages();
        Host.Errors.clear();
        Host.DatabaseNames = {"From Tabulor"};
        const int32_t Result = Run(Inc, Cancer, All);
        // Holds for refused and accepted rows alike: the reasons reach the user through the host's
        // errors, checked below, and not through message boxes.
        EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
        EXPECT_EQ(Contents(Dir.Path()), ExportsBefore);
        // An empty reason marks rows that must import; any other text must appear, word for word,
        // in the one error reported.
        if (*C.Reason != '\0') {
            ++Refused;
            EXPECT_EQ(Result, mrCancel);
            EXPECT_TRUE(StayedOpen);
            EXPECT_EQ(Host.Errors,
                      std::vector<std::string>{Data + "Some of the data is invalid (" + C.Reason +
                                               ").  Double-check your data."});
            EXPECT_EQ(Contents(User.Scratch.Path()), Before);
            EXPECT_EQ(User.Manager.GetNumDatabases(1), 1);
            EXPECT_EQ(Window.NewDbNumber, -1);
        } else {
            ++Loaded;
            EXPECT_EQ(Result, mrOk);
            EXPECT_EQ(Host.Errors, std::vector<std::string>{});
        }
        // Asks for the actual result and not the expected one, so a row accepted against its case
        // is still loaded, to see what the load says, and is undone before the next case.
        if (Result == mrOk) {
            // What the import wrote, a program started afresh loads: in a
            // copy of the folder, so that the indexes the load makes stay
            // out of the user's.
            ScratchDir Copy;
            for (const auto &[Name, Bytes] : Contents(User.Scratch.Path()))
                Copy.Write(Name, Bytes);
            // Collects the load's own message, so that a failure here shows why the database was
            // refused and does not end the loop.
            std::string Fault;
            try {
                // A new manager has nothing in memory from the import and must rely on the files
                // alone. It reads the copy, and has to do so before UnDo resets the number of the
                // new database.
                DbMgr Fresh;
                Fresh.SetDbDir(1, (Copy.Path().string() + "/").c_str());
                Fresh.LoadDatabase(1, Window.NewDbNumber, false);
            } catch (const KqException &E) {
                Fault = E.GetMessage();
            }
            EXPECT_EQ(Fault, "");
            // The next case starts from the same folder.
            Window.UnDo();
        }
    }
    // 22 rows refused, 6 imported and loaded.
    EXPECT_EQ(Refused, 22);
    // Together with the refused rows this accounts for all 28 cases of the table.
    EXPECT_EQ(Loaded, 6);
}

// Browse fills an edit with the chosen dictionary, starting in the folder
// of the path already typed; Help and F1 open the import's help page.
TEST_F(TabulorImport, BrowseAndHelp)
{
    // All steps run while the window is shown, within the ShowModal call below. The paths need not
    // exist, as browsing only fills an edit and nothing is imported.
    DialogScript::QueueModal([&](TForm *F) {
        auto *W = static_cast<TfrmImportTabulor *>(F);
        // The two blanks in front are part of the test: the dialog is expected to start in
        // "/data/exports/", so they are dropped before the folder is taken from the path.
        SimulatedInput::Text(W, "  /data/exports/old.dic");
        DialogScript::QueueFileName("/data/exports/inc.dic");
        SimulatedInput::Click(W->btnBrowseInc);
        EXPECT_EQ(W->edtIncidenceFile->Text(), "/data/exports/inc.dic");
        // An empty name is a cancelled dialog; the edit must keep what it had, which here is
        // nothing.
        DialogScript::QueueFileName("");
        // This button belongs to the all-causes edit, not to the cancer mortality one, as the edit
        // checked next and the dialog's title show.
        SimulatedInput::Click(W->btnBrowseMort);
        EXPECT_EQ(W->edtAllMortalityFile->Text(), "");
        W->btnHelp->Press();
        SimulatedInput::Key(W, VK_F1);
        SimulatedInput::Click(W->btnCancel);
    });
    EXPECT_EQ(Window.ShowModal(), mrCancel);
    const auto &Dialogs = DialogScript::FileDialogs();
    // Fatal, because both entries are indexed below. The cancelled browse is recorded as well,
    // which makes two.
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[0].Title, "Select Incidence Dictionary File");
    EXPECT_EQ(Dialogs[0].Start, "/data/exports/");
    EXPECT_EQ(Dialogs[0].Filter, "Tabulor Dictionary Files (*.dic);;All Files (*.*)");
    EXPECT_EQ(Dialogs[1].Title, "Select All Causes Mortality Dictionary File");
    // The same topic twice: once for the button and once for the key.
    EXPECT_EQ(Host.HelpTopics, (std::vector<std::string>{"Importing_Data_from_Tabulor",
                                                         "Importing_Data_from_Tabulor"}));
}

// The example export of the help page on Tabulor files, copied from the page
// as a user copies it (its data file named where it was saved), imports as
// the page says: cancer deaths and deaths from all causes of two sexes in
// three age groups.
TEST_F(TabulorImport, TheHelpPagesExampleImports)
{
    // Read from the help folder itself rather than from a copy in the test, so an edit to the page
    // that breaks its example fails here.
    const std::string Page =
        ReadWholeFile(std::string(PERLIX_PROTECTED_DIR) + "/../../help/Tabulor_Files.htm");
    // Returns the text between the opening tag with this id, up to and including its line feed,
    // and the next closing tag. The text is taken as it stands in the page; nothing is decoded.
    // The id and the line feed right after the tag must therefore stay as they are in the page.
    const auto Block = [&](const std::string &Id) {
        const std::string Open = "<pre id=\"" + Id + "\">\n";
        const size_t From = Page.find(Open);
        // Not an ASSERT, since those return without a value and this lambda returns a string. An
        // id that is not found is recorded and gives an empty text.
        EXPECT_NE(From, std::string::npos) << Id;
        if (From == std::string::npos)
            return std::string();
        const size_t Start = From + Open.size();
        return Page.substr(Start, Page.find("</pre>", Start) - Start);
    };
    std::string Dictionary = Block("example-dictionary");
    const std::string Data = Block("example-tabulor-data");
    const std::string DataPath = (Exports.Path() / "mortality.txt").string();
    const size_t Named = Dictionary.find("Output filename=");
    ASSERT_NE(Named, std::string::npos);
    // Replaces the line from its key up to the line feed, which stays, so the rest of the
    // dictionary is used exactly as printed on the page.
    Dictionary.replace(Named, Dictionary.find('\n', Named) - Named, "Output filename=" + DataPath);
    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before the import opens the file.
    std::ofstream(DataPath, std::ios::binary) << Data;
    const std::string Cancer = (Exports.Path() / "mortality.dic").string();
    std::ofstream(Cancer, std::ios::binary) << Dictionary;
    // Deaths from all causes: the same export, as every death counted there
    // is also a death of any cause.
    EXPECT_EQ(Run("", Cancer, Cancer), mrOk);
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{});
    EXPECT_EQ(Host.Errors, std::vector<std::string>{});

    TLMDatabase *Db = User.Manager.GetDatabase(1, 2);
    ASSERT_NE(Db, nullptr);
    // The first path was left empty, so the new database must know that it has no incidence data.
    EXPECT_FALSE(Db->GetDbIncludesIncidence());
    KqVector<int16_t> Female;
    Female.push_back(1);
    bool Found = false;
    KqVector<RawDataStruct> Rows;
    Db->GetRawData(Db->GetSearchString(Female), &Found, &Rows, -1);
    ASSERT_TRUE(Found);
    ASSERT_EQ(Rows.size(), 3u);
    const double Ages[] = {0, 40, 70};
    // Cancer deaths of women in the page's three age groups, which begin at 0, 40 and 70. They are
    // copied from the example, so a change of its figures has to be made here too.
    const int32_t Deaths[] = {30, 2350, 5800};
    for (size_t I = 0; I < 3; ++I) {
        EXPECT_EQ(Rows[I].age, Ages[I]);
        EXPECT_EQ(Rows[I].cancerMortalityCount, Deaths[I]);
    }
    EXPECT_EQ(Rows[2].mortalityPopulation, 420000);
}
