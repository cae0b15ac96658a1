// Editing the definition of a database through the define window, judged by
// what a program started afresh finds in the folder: an edit is one change
// (a write refused at any step leaves the database loading as it was or as
// edited, and OK may be pressed again), and an imported database's
// incidence data outlive a layout without incidence.
#include "DefineWindowDriver.h"

#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "platform/os/testing/OsFault.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TComboBox.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbuitest;

namespace {

namespace fs = std::filesystem;

// What a program started afresh finds in the folder: the cohort variables
// of its one database and the rows of the cohort of each variable's first
// value (age: cases/cancer deaths), or why the database does not load.
// Whole adds the database's name and each variable's value labels.
std::string Found(const ScratchDir &Dir, bool Whole = false)
{
    try {
        DbMgr Fresh;
        Fresh.SetDbDir(1, (Dir.Path().string() + "/").c_str());
        Fresh.LoadDatabase(1, 1, false);
        TLMDatabase *D = Fresh.GetDatabase(1, 1);
        std::string Out = Whole ? std::string(D->GetDbName().GetCString()) + ": " : "";
        KqVector<int16_t> Pick;
        for (int16_t V = 0; V < D->GetNumCohortVariables(); ++V) {
            Out += std::string(D->GetVariableName(V).GetCString());
            for (int16_t L = 0; Whole && L < D->GetVariableFormatCount(V); ++L)
                Out += std::string(L == 0 ? " (" : ", ") + D->GetVariableValue(V, L).GetCString() +
                       (L + 1 == D->GetVariableFormatCount(V) ? ")" : "");
            Out += "; ";
            Pick.push_back(0);
        }
        bool Any = false;
        KqVector<RawDataStruct> Rows;
        D->GetRawData(D->GetSearchString(Pick), &Any, &Rows, -1);
        char Row[64];
        for (const RawDataStruct &R : Rows) {
            std::snprintf(Row, sizeof Row, "%g: %d/%d ", R.age, static_cast<int>(R.incidenceCount),
                          static_cast<int>(R.cancerMortalityCount));
            Out += Row;
        }
        return Out;
    } catch (const KqException &E) {
        return std::string("does not load: ") + E.GetMessage();
    }
}

// The records of the one cohort (Male, North).
std::vector<Record> OneCohort()
{
    std::vector<Record> Records;
    for (const Record &R : UserRecords())
        if (R.Sex == 1)
            Records.push_back(R);
    return Records;
}

void DeleteCohortVariable(TfrmDefineDatabaseFromFile &W, int32_t Row)
{
    ClickCell(W.tsCohortVariables, 1, Row);
    SimulatedInput::Click(W.btnCovarDelete);
}

// The first value of a cohort variable given a new label in its editor.
void RelabelFirstValue(TfrmDefineDatabaseFromFile &W, int32_t Row, const std::string &Label)
{
    ClickCell(W.tsCohortVariables, 1, Row);
    DialogScript::QueueModal([Label](TForm *F) {
        auto *E = static_cast<TfrmEditCohortVariable *>(F);
        SimulatedInput::ActivateAndWait(E);
        SimulatedInput::ClickItem(E->lvCovarFormats, 0);
        QueueFormat("1", Label);
        SimulatedInput::Click(E->btnFormatEdit);
        SimulatedInput::Click(E->btnOK);
    });
    SimulatedInput::Click(W.btnCovarEdit);
}

// One edit of a definition as the user makes it, up to OK.
struct Edit
{
    const char *Name;
    std::vector<Record> Records;
    std::function<void(TfrmDefineDatabaseFromFile &)> Change;
    // OK asks whether to make the dummy variable; the user says yes.
    bool Dummy;
    // Killed at each step: one edit for each set of files an edit writes
    // (the data with the dummy variable, or the structure and descriptor).
    bool KillSwept;
};

// The dialog script answers the windows and message boxes the tests show.
class DefinitionEdit : public ::testing::Test
{
protected:
    void SetUp() override { DialogScript::Install(); }
    void TearDown() override { DialogScript::Remove(); }
};

void PressOK(TfrmDefineDatabaseFromFile &W, const Edit &E)
{
    if (E.Dummy)
        DialogScript::QueueAnswer(IDYES);
    SimulatedInput::Click(W.btnOK);
}

// Each kind of edit the window makes: the name alone, the cohort variables,
// a variable's values, the dummy variable, and the layout of the columns.
std::vector<Edit> EditKinds()
{
    return {
        {"into the dummy variable", OneCohort(),
         [](TfrmDefineDatabaseFromFile &W) {
             DeleteCohortVariable(W, 1);
             DeleteCohortVariable(W, 1);
         },
         true, true},
        {"one of two cohort variables removed", UserRecords(),
         [](TfrmDefineDatabaseFromFile &W) { DeleteCohortVariable(W, 2); }, false, false},
        {"the name alone", UserRecords(),
         [](TfrmDefineDatabaseFromFile &W) {
             W.edtDatabaseName->SetFocus();
             W.edtDatabaseName->SelectAll();
             SimulatedInput::Text(&W, "Renamed");
         },
         false, true},
        {"a value's label", UserRecords(),
         [](TfrmDefineDatabaseFromFile &W) { RelabelFirstValue(W, 1, "Men"); }, false, false},
        {"counts of mortality only", UserRecords(),
         [](TfrmDefineDatabaseFromFile &W) {
             SimulatedInput::ChooseItem(W.cmbFileFormat, 3);
             const int32_t Letters[] = {2, 5, 6, 7};
             for (int32_t R = 0; R < 4; ++R)
                 PickColumn(W.tsRequiredVariables, R + 1, Letters[R]);
         },
         false, false},
    };
}

// The folder as a program started afresh finds it before and after an edit
// made whole.
std::pair<std::string, std::string> BeforeAndAfter(const Edit &E)
{
    UserDatabase Db(false, true, E.Records);
    const std::string Before = Found(Db.Scratch, true);
    TestHost Host;
    Host.Manager = &Db.Manager;
    TfrmDefineDatabaseFromFile W(nullptr, &Host);
    DialogScript::QueueModal([&](TForm *) {
        SimulatedInput::ActivateAndWait(&W);
        E.Change(W);
        PressOK(W, E);
        if (W.ModalResult() == mrNone)
            SimulatedInput::Click(W.btnCancel);
    });
    EXPECT_EQ(W.Execute(kEditDefinition), mrOk)
        << ::testing::PrintToString(Host.Errors) << ::testing::PrintToString(ShownMessages());
    return {Before, Found(Db.Scratch, true)};
}

// Past the first steps the one-call and kill sweeps take every second step
// (the steps of a set come in pairs: a file's write and its flush), every
// fourth under the sanitizers, where a window and a fork cost many times
// more. The full-disk sweep takes every step.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kStride = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int64_t kStride = 4;
#else
constexpr int64_t kStride = 2;
#endif
#else
constexpr int64_t kStride = 2;
#endif

} // namespace

// OK with the device refusing the n-th write, flush or rename of the edit,
// for n = 1, 2, ... until it runs through (a disk that fills, and one
// refused call): the user is told, the folder holds a database that loads
// and searches as before the edit or as after it, and a second OK, the disk
// writable again, makes the edit.
TEST_F(DefinitionEdit, EveryRefusedWriteLeavesADatabaseThatLoadsAsBeforeOrAsAfter)
{
    for (const Edit &E : EditKinds()) {
        SCOPED_TRACE(E.Name);
        const auto [Before, After] = BeforeAndAfter(E);
        ASSERT_NE(Before, After);
        ASSERT_EQ(After.find("does not load"), std::string::npos) << After;
        for (const bool Sticky : {true, false}) {
            SCOPED_TRACE(Sticky ? "full disk" : "one refused call");
            bool Done = false;
            int Refused = 0;
            for (int64_t N = 1; N < 200 && !Done; N += Sticky || N < 4 ? 1 : kStride) {
                SCOPED_TRACE(N);
                UserDatabase Db(false, true, E.Records);
                TestHost Host;
                Host.Manager = &Db.Manager;
                TfrmDefineDatabaseFromFile W(nullptr, &Host);
                bool Fired = false;
                int32_t First = mrNone;
                std::string Between;
                DialogScript::QueueModal([&](TForm *) {
                    SimulatedInput::ActivateAndWait(&W);
                    E.Change(W);
                    os::ArmFault(os::kFaultAny, N, ENOSPC, Sticky);
                    PressOK(W, E);
                    Fired = os::FaultFired();
                    os::DisarmFault();
                    First = W.ModalResult();
                    if (First != mrNone)
                        return;
                    Between = Found(Db.Scratch, true);
                    PressOK(W, E);
                    if (W.ModalResult() == mrNone)
                        SimulatedInput::Click(W.btnCancel);
                });
                EXPECT_EQ(W.Execute(kEditDefinition), mrOk);
                Done = !Fired;
                Refused += Fired ? 1 : 0;
                EXPECT_EQ(Found(Db.Scratch, true), After);
                if (First == mrNone) {
                    EXPECT_TRUE(Between == Before || Between == After) << Between;
                    EXPECT_EQ(Host.Errors.size(), 1u) << ::testing::PrintToString(Host.Errors);
                }
            }
            EXPECT_TRUE(Done);
            std::printf("[ sweep    ] %s, %s: %d refused writes\n", E.Name,
                        Sticky ? "full disk" : "one refused call", Refused);
        }
    }
}

// OK in a copy of the program that is killed at the n-th write, flush,
// rename or removal of its edit, for n = 1, 2, ... until it runs through:
// the first start after it loads the database, as it was before the edit
// or as edited, and the edit comes whole once the copy finishes.
TEST_F(DefinitionEdit, TheFirstStartAfterAKilledEditLoadsTheDatabase)
{
    for (const Edit &E : EditKinds()) {
        if (!E.KillSwept)
            continue;
        SCOPED_TRACE(E.Name);
        const auto [Before, After] = BeforeAndAfter(E);
        bool Finished = false;
        int Killed = 0;
        for (int64_t N = 1; N < 200 && !Finished; N += N < 4 ? 1 : kStride) {
            SCOPED_TRACE(N);
            UserDatabase Db(false, true, E.Records);
            TestHost Host;
            Host.Manager = &Db.Manager;
            TfrmDefineDatabaseFromFile W(nullptr, &Host);
            int Status = 0;
            DialogScript::QueueModal([&](TForm *) {
                SimulatedInput::ActivateAndWait(&W);
                E.Change(W);
                std::cout.flush();
                const pid_t Child = ::fork();
                if (Child == 0) {
                    os::ArmCrash(os::kFaultAny | os::kFaultRemove, N);
                    PressOK(W, E);
                    ::_exit(W.ModalResult() == mrOk && Host.Errors.empty() ? 0 : 1);
                }
                if (Child > 0)
                    ::waitpid(Child, &Status, 0);
                SimulatedInput::Click(W.btnCancel);
            });
            W.Execute(kEditDefinition);
            Finished = WIFEXITED(Status);
            if (Finished) {
                EXPECT_EQ(WEXITSTATUS(Status), 0);
            } else {
                ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);
                ++Killed;
            }
            const std::string First = Found(Db.Scratch, true);
            EXPECT_TRUE(First == Before || First == After) << First;
            if (Finished) {
                EXPECT_EQ(First, After);
            }
        }
        EXPECT_TRUE(Finished);
        std::printf("[ sweep    ] %s: killed at %d steps\n", E.Name, Killed);
    }
}

// An imported database keeps its incidence data in a second data file: a
// layout without incidence sets the file aside, and editing the layout
// back reads the same incidence values again.
TEST_F(DefinitionEdit, ALayoutWithoutIncidenceKeepsTheIncidenceDataForTheWayBack)
{
    ScratchDir Dir;
    std::string Descriptor = UserDescriptor(false, true);
    Descriptor.replace(Descriptor.find("IncidenceFile=ud000.txd"), 23, "IncidenceFile=ud001.txd");
    Dir.Write("user.des", Descriptor);
    for (const char *Name : {"ud000", "ud001"}) {
        Dir.Write(std::string(Name) + ".kqs", UserStructure(UserFields(false, true)));
        Dir.Write(std::string(Name) + ".txd", UserData(UserRecords(), false, true));
    }
    // The mortality file's incidence columns hold nothing: the values are
    // the second file's alone.
    std::string Blanked;
    for (const Record &R : UserRecords()) {
        std::string Line = UserLine(R, false, true);
        Line.replace(8, 18, 18, ' ');
        Blanked += Line;
    }
    Dir.Write("ud000.txd", Blanked);
    const std::string Original = Found(Dir);
    ASSERT_EQ(Original, "Sex; Region; 0: 10/3 5: 15/8 10: 20/13 ");
    DbMgr Imported;
    Imported.SetDbDir(1, (Dir.Path().string() + "/").c_str());
    Imported.LoadDatabase(1, 1, false);
    TestHost Host;
    Host.Manager = &Imported;
    TfrmDefineDatabaseFromFile W(nullptr, &Host);
    const auto EditLayout = [&](const std::function<void()> &Change) {
        DialogScript::QueueModal([&](TForm *) {
            SimulatedInput::ActivateAndWait(&W);
            Change();
            SimulatedInput::Click(W.btnOK);
            if (W.ModalResult() == mrNone)
                SimulatedInput::Click(W.btnCancel);
        });
        EXPECT_EQ(W.Execute(kEditDefinition), mrOk) << ::testing::PrintToString(ShownMessages());
        EXPECT_EQ(Host.Errors, std::vector<std::string>{});
        Imported.LoadDatabase(1, 1, false);
    };
    // Counts of mortality only: the incidence columns D and E unassigned.
    EditLayout([&] {
        SimulatedInput::ChooseItem(W.cmbFileFormat, 3);
        const int32_t Letters[] = {2, 5, 6, 7};
        for (int32_t R = 0; R < 4; ++R)
            PickColumn(W.tsRequiredVariables, R + 1, Letters[R]);
    });
    EXPECT_EQ(Found(Dir), "Sex; Region; 0: 0/3 5: 0/8 10: 0/13 ");
    EXPECT_TRUE(fs::exists(Dir / "ud001.txd"));
    EXPECT_TRUE(fs::exists(Dir / "ud001.kqs"));
    // Back to counts with incidence: the unassigned columns are one now (D,
    // 18 characters), split where the incidence population begins.
    EditLayout([&] {
        ASSERT_EQ(W.ColumnWidths(), (std::vector<int32_t>{2, 2, 4, 18, 8, 8, 10}));
        TtsGrid *G = W.tsInputFile;
        const int32_t Char = (G->Col(1)->Width() - 3) / 2;
        SimulatedInput::Settle();
        G->Update();
        const TRect R = G->CellRect(G->GetDisplayCol(4), 1);
        const int32_t X = R.Left + 3 + 8 * Char + Char / 2, Y = (R.Top + R.Bottom) / 2;
        Clock::Advance(Clock::DoubleClickTime() + 1);
        SimulatedInput::ClickAt(G, X, Y);
        SimulatedInput::ClickAt(G, X, Y);
        SimulatedInput::Settle();
        ASSERT_EQ(W.ColumnWidths(), (std::vector<int32_t>{2, 2, 4, 8, 10, 8, 8, 10}));
        SimulatedInput::ChooseItem(W.cmbFileFormat, 2);
        for (int32_t Row = 0; Row < 6; ++Row)
            PickColumn(W.tsRequiredVariables, Row + 1, Row + 2);
    });
    EXPECT_EQ(Found(Dir), Original);
    // Deleted with its files, the database leaves nothing behind.
    Imported.DeleteDb(true, 1, 1);
    std::vector<std::string> Left;
    for (const auto &E : fs::directory_iterator(Dir.Path()))
        if (E.path().extension() != ".lock")
            Left.push_back(E.path().filename().string());
    EXPECT_EQ(Left, std::vector<std::string>{"user.des"});
}
