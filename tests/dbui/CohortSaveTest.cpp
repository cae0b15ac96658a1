// The data windows' save of edited cohorts against other copies of the
// program, failing devices and kills.
#include "DbuiFixtures.h"
#include "dbui/CohortEdits.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dbuitest;

namespace {

// What a copy saves for its cohort in a round: each row's cancer deaths,
// new in every round and never above the cohort's deaths of all causes.
long Deaths(int Copy, int Round, size_t Row)
{
    return (2 * Round + Copy) % 19 + static_cast<long>(Row);
}

// One copy: opens the database as the data window does, reads its cohort,
// waits at the start line, edits the rows and saves them.
int RunCopy(const std::string &Folder, int16_t Sex, int Copy, int Round, int StartLine)
{
    try {
        DbMgr Manager;
        Manager.SetDbDir(1, Folder.c_str());
        Manager.LoadDatabase(1, 1, false);
        TLMDatabase *Db = Manager.GetDatabase(1, 1);
        std::vector<TEditData> Edits(12);
        TEditData &E = Edits[static_cast<size_t>(Sex)];
        E.positions = Positions(Sex, 0);
        E.selection = Db->GetSearchString(E.positions);
        E.rows = std::make_unique<KqVector<RawDataStruct>>();
        bool Found = false;
        Db->GetRawData(E.selection, &Found, E.rows.get(), 0);
        if (!Found)
            return 2;
        char Go = 0;
        if (::read(StartLine, &Go, 1) != 1)
            return 3;
        for (size_t R = 0; R < E.rows->size(); ++R)
            (*E.rows)[R].cancerMortalityCount = static_cast<int32_t>(Deaths(Copy, Round, R));
        E.loaded = true;
        E.changed = true;
        return SaveCohortEdits(*Db, Edits) ? 0 : 4;
    } catch (const KqException &Error) {
        // The parent sees only the status: the message says why.
        std::cerr << "copy " << Copy << ": " << Error.GetMessage() << std::endl;
        return 5;
    } catch (...) {
        return 6;
    }
}

// The edits of a window that changed the first row of one cohort's cancer
// deaths to `Deaths`.
std::vector<TEditData> OneEdit(TLMDatabase &Db, int16_t Sex, int32_t Deaths)
{
    std::vector<TEditData> Edits(12);
    TEditData &E = Edits[static_cast<size_t>(Sex)];
    E.positions = Positions(Sex, 0);
    E.selection = Db.GetSearchString(E.positions);
    E.rows = std::make_unique<KqVector<RawDataStruct>>();
    bool Found = false;
    Db.GetRawData(E.selection, &Found, E.rows.get(), 0);
    (*E.rows)[0].cancerMortalityCount = Deaths;
    E.loaded = true;
    E.changed = true;
    return Edits;
}

// The names in the folder that a save makes for itself (and that the save
// of earlier versions made).
std::vector<std::string> SaveFiles(const UserDatabase &Db)
{
    std::vector<std::string> Names;
    for (const std::string &Name : Db.Files())
        if (Name[0] == '~' || Name.rfind("sav", 0) == 0)
            Names.push_back(Name);
    return Names;
}

// The edits of a window that changed every row of the given cohorts
// (sex, region positions): a cohort with records gets more cancer deaths,
// and as many more deaths of all causes, in each of them (rows the database
// still loads, however often saved); one without gets two new rows.
std::vector<TEditData> ManyEdits(TLMDatabase &Db,
                                 const std::vector<std::pair<int16_t, int16_t>> &Cohorts)
{
    std::vector<TEditData> Edits(12);
    for (const auto &[Sex, Region] : Cohorts) {
        TEditData &E = Edits[static_cast<size_t>(Sex + 3 * Region)];
        E.positions = Positions(Sex, Region);
        E.selection = Db.GetSearchString(E.positions);
        E.rows = std::make_unique<KqVector<RawDataStruct>>();
        bool Found = false;
        Db.GetRawData(E.selection, &Found, E.rows.get(), 0);
        for (RawDataStruct &R : *E.rows) {
            R.cancerMortalityCount += 1 + Sex + Region;
            R.allMortalityCount += 1 + Sex + Region;
        }
        if (!Found) {
            for (double Age : {0.0, 7.5}) {
                RawDataStruct R;
                R.age = Age;
                R.incidenceCount = 4;
                R.incidencePopulation = 500;
                R.cancerMortalityCount = 2 + Sex;
                R.allMortalityCount = 9;
                R.mortalityPopulation = 500;
                E.rows->push_back(R);
            }
        }
        E.loaded = true;
        E.changed = true;
    }
    return Edits;
}

} // namespace

// Cohorts saved together write the bytes that saving them one at a time
// writes, with and without incidence: each search finds the records the
// file held before the save, whatever the cohorts changed or appended
// before it, whether one cohort is looked for or many.
TEST(CohortSave, CohortsSavedTogetherWriteWhatSavesOneByOneWrite)
{
    // (Male, South) and (Female, South) have no records and are appended
    // between and after edits of cohorts that have.
    const std::vector<std::pair<int16_t, int16_t>> Cohorts{{0, 1}, {0, 0}, {2, 1}, {1, 1}, {1, 0}};
    for (bool Incidence : {false, true}) {
        SCOPED_TRACE(Incidence ? "incidence" : "mortality only");
        UserDatabase Together(false, Incidence), OneByOne(false, Incidence);
        std::vector<TEditData> All = ManyEdits(*Together.Db(), Cohorts);
        ASSERT_TRUE(SaveCohortEdits(*Together.Db(), All));
        for (const auto &Cohort : Cohorts) {
            std::vector<TEditData> One = ManyEdits(*OneByOne.Db(), {Cohort});
            ASSERT_TRUE(SaveCohortEdits(*OneByOne.Db(), One));
        }
        EXPECT_EQ(Together.Data(), OneByOne.Data());
        // Every cohort was written: two appended, each edited row changed.
        EXPECT_EQ(Together.Data().size(), OneByOne.Data().size());
        EXPECT_EQ(Together.Data().size(),
                  UserData(UserRecords(), false, Incidence).size() / 9 * 13);
        EXPECT_NE(Together.Data().substr(0, UserData(UserRecords(), false, Incidence).size()),
                  UserData(UserRecords(), false, Incidence));
    }
}

// At every write, flush or rename that a full or read-only device refuses:
// the data file keeps its bytes, nothing of the save stays beside it, and
// the message names the file the user saved.
TEST(CohortSave, EveryRefusedStepLeavesTheFileAndNamesIt)
{
    for (int Error : {EROFS, ENOSPC}) {
        SCOPED_TRACE(Error);
        UserDatabase Db(false, true);
        const std::string Before = Db.Data();
        const std::vector<std::string> FilesBefore = Db.Files();
        std::string Message;
        const FaultSweepResult Result = SweepFaults(
            Error, true, [] {},
            [&] {
                std::vector<TEditData> Edits = OneEdit(*Db.Db(), 0, 1);
                try {
                    SaveCohortEdits(*Db.Db(), Edits);
                } catch (const KqException &E) {
                    Message = E.GetMessage();
                    throw;
                }
            },
            [&](int64_t N, bool Fired, bool Threw) {
                SCOPED_TRACE(N);
                EXPECT_EQ(Fired, Threw);
                if (!Threw)
                    return;
                EXPECT_EQ(Db.Data(), Before);
                EXPECT_EQ(Db.Files(), FilesBefore);
                EXPECT_NE(Message.find("Error saving data to disk:"), std::string::npos);
                EXPECT_NE(Message.find(Db.DataPath()), std::string::npos) << Message;
                EXPECT_EQ(Message.find(".000"), std::string::npos) << Message;
            });
        EXPECT_TRUE(Result.completed);
        EXPECT_GT(Result.faulted, 2);
        EXPECT_NE(Db.Data(), Before);
    }
}

// A data file whose last line ends in a ^Z in place of its end of line, or
// with a ^Z or an empty line after it, as some programs save text: a save
// reads every line and writes them all, as it writes the same file without
// them.
TEST(CohortSave, AFileEndingInCtrlZOrAnEmptyLineIsSavedWithEveryLine)
{
    UserDatabase Sound(false, true);
    std::vector<TEditData> SoundEdits = OneEdit(*Sound.Db(), 0, 1);
    ASSERT_TRUE(SaveCohortEdits(*Sound.Db(), SoundEdits));
    const std::string Saved = Sound.Data();
    const std::string Data = UserData(UserRecords(), false, true);
    ASSERT_EQ(Data.substr(Data.size() - 2), "\r\n");
    const struct
    {
        const char *What;
        std::string Bytes;
    } Cases[] = {
        {"a ^Z in place of the last line's end", Data.substr(0, Data.size() - 2) + "\x1A"},
        {"a ^Z after the last line", Data + "\x1A"},
        {"an empty line after the last line", Data + "\r\n"},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        UserDatabase Db(false, true);
        Db.Scratch.Write("ud000.txd", C.Bytes);
        std::string Message = "(nothing raised)";
        try {
            Db.Manager.LoadDatabase(1, 1, false);
            std::vector<TEditData> Edits = OneEdit(*Db.Db(), 0, 1);
            EXPECT_TRUE(SaveCohortEdits(*Db.Db(), Edits));
        } catch (const KqException &E) {
            Message = E.GetMessage();
        }
        EXPECT_EQ(Message, "(nothing raised)");
        EXPECT_EQ(Db.Data(), Saved);
    }
}

// A save killed at each of its steps (a child that kills itself there):
// the next save into the folder keeps its own edit, the killed one's edit
// is in the file whole or not at all, and nothing of the killed save stays.
TEST(CohortSave, AKilledSaveLeavesNothingAfterTheNextSave)
{
    UserDatabase Db(false, true);
    const std::string Pristine = Db.Data();
    bool Finished = false;
    for (int64_t N = 1; N < 60 && !Finished; ++N) {
        SCOPED_TRACE(N);
        WriteWholeFile(Db.DataPath(), Pristine);
        std::cout.flush();
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            int Status = 1;
            try {
                std::vector<TEditData> Edits = OneEdit(*Db.Db(), 0, 2);
                os::ArmCrash(os::kFaultAny, N);
                Status = SaveCohortEdits(*Db.Db(), Edits) ? 0 : 1;
            } catch (...) {
            }
            ::_exit(Status);
        }
        int Status = 0;
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
        Finished = WIFEXITED(Status);
        if (Finished) {
            ASSERT_EQ(WEXITSTATUS(Status), 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);
        }
        std::vector<TEditData> Edits = OneEdit(*Db.Db(), 1, 4);
        ASSERT_TRUE(SaveCohortEdits(*Db.Db(), Edits));
        EXPECT_TRUE(SaveFiles(Db).empty()) << ::testing::PrintToString(SaveFiles(Db));
        KqVector<RawDataStruct> Male, Female;
        bool Found = false;
        Db.Db()->GetRawData(Db.Db()->GetSearchString(Positions(0, 0)), &Found, &Male, 0);
        Db.Db()->GetRawData(Db.Db()->GetSearchString(Positions(1, 0)), &Found, &Female, 0);
        ASSERT_EQ(Male.size(), 3u);
        ASSERT_EQ(Female.size(), 3u);
        EXPECT_EQ(Female[0].cancerMortalityCount, 4);
        EXPECT_EQ(Male[0].cancerMortalityCount, Finished ? 2 : Male[0].cancerMortalityCount);
        EXPECT_TRUE(Male[0].cancerMortalityCount == 2 || Male[0].cancerMortalityCount == 3);
    }
    EXPECT_TRUE(Finished);
}

TEST(CohortSave, TwoCopiesSavingTogetherKeepBothSaves)
{
    UserDatabase Db(false, true);
    const std::string Folder = Db.Scratch.Path().string() + "/";
    constexpr int kRounds = 24;
    for (int Round = 0; Round < kRounds; ++Round) {
        SCOPED_TRACE(Round);
        int Start[2];
        ASSERT_EQ(::pipe(Start), 0);
        std::vector<pid_t> Copies;
        for (int Copy = 0; Copy < 2; ++Copy) {
            const pid_t Pid = ::fork();
            ASSERT_GE(Pid, 0);
            if (Pid == 0) {
                ::close(Start[1]);
                // (Male, North) and (Female, North).
                ::_exit(RunCopy(Folder, static_cast<int16_t>(Copy), Copy, Round, Start[0]));
            }
            Copies.push_back(Pid);
        }
        ::close(Start[0]);
        // Both copies have read their rows; they start saving together.
        const char Go[2] = {'g', 'g'};
        ASSERT_EQ(::write(Start[1], Go, 2), 2);
        ::close(Start[1]);
        for (pid_t Pid : Copies) {
            int Status = 0;
            ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
            ASSERT_TRUE(WIFEXITED(Status));
            EXPECT_EQ(WEXITSTATUS(Status), 0);
        }
        try {
            DbMgr Reader;
            Reader.SetDbDir(1, Folder.c_str());
            Reader.LoadDatabase(1, 1, false);
            TLMDatabase *Back = Reader.GetDatabase(1, 1);
            for (int Copy = 0; Copy < 2; ++Copy) {
                KqVector<RawDataStruct> Rows;
                bool Found = false;
                Back->GetRawData(Back->GetSearchString(Positions(static_cast<int16_t>(Copy), 0)),
                                 &Found, &Rows, 0);
                ASSERT_TRUE(Found);
                ASSERT_EQ(Rows.size(), 3u);
                for (size_t R = 0; R < Rows.size(); ++R)
                    EXPECT_EQ(Rows[R].cancerMortalityCount, Deaths(Copy, Round, R))
                        << "copy " << Copy << " row " << R;
            }
        } catch (const KqException &Error) {
            FAIL() << Error.GetMessage();
        }
    }
    // No file of a save is left beside the data.
    for (const std::string &Name : Db.Files())
        EXPECT_EQ(Name.find("~saving-"), std::string::npos) << Name;
}

namespace {

// A database whose cohort variables are a text field, Site, and a number
// field, Grade (whole or decimal), over a file whose keys are written in
// the ways a user's file may hold one value: in other letter cases, with
// blanks before, with leading zeros and with decimals. Incidence is in the
// mortality file, in a file of its own, or not kept.
enum class IncidenceIn { None, SameFile, OwnFile };

struct KeyedDatabase
{
    ScratchDir Scratch;
    DbMgr Manager;

    KeyedDatabase(char GradeType, IncidenceIn Incidence)
    {
        std::string Des = "[Database1]\r\nName=Keyed\r\nNumberOfCovars=2\r\n"
                          "CohortVariable1=Site\r\nCohortVariable2=Grade\r\n"
                          "MortalityFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n";
        if (Incidence != IncidenceIn::None)
            Des += Incidence == IncidenceIn::SameFile ? "IncidenceFile=ud000.txd\r\n"
                                                      : "IncidenceFile=ud001.txd\r\n";
        Des += "[Format=D1_Site]\r\nab=Abdomen\r\nzz=Other\r\n"
               "[Format=D1_Grade]\r\n5=Five\r\n7=Seven\r\n";
        Scratch.Write("user.des", Des);
        const bool Together = Incidence == IncidenceIn::SameFile;
        Scratch.Write("ud000.kqs", Structure(GradeType, Together, true));
        Scratch.Write("ud000.txd", Lines(Together, true));
        if (Incidence == IncidenceIn::OwnFile) {
            Scratch.Write("ud001.kqs", Structure(GradeType, true, false));
            Scratch.Write("ud001.txd", Lines(true, false));
        }
        Manager.SetDbDir(1, (Scratch.Path().string() + "/").c_str());
    }
    TLMDatabase *Db() { return Manager.GetDatabase(1, 1); }
    std::string Data(const char *Name) const
    {
        return std::filesystem::exists(Scratch / Name) ? ReadWholeFile(Scratch / Name) : "";
    }

    // Site 0..3 (text), Grade 4..8, Age 9..12, then the counts.
    static std::string Structure(char GradeType, bool Incidence, bool Mortality)
    {
        std::vector<std::pair<std::string, std::pair<int, char>>> Fields{
            {"Site", {4, 'A'}}, {"Grade", {5, GradeType}}, {"Age", {4, 'S'}}};
        if (Incidence) {
            Fields.push_back({"Cancer Incidence Count", {6, 'S'}});
            Fields.push_back({"Incidence Population", {6, 'S'}});
        }
        if (Mortality) {
            Fields.push_back({"Cancer Mortality Count", {6, 'S'}});
            Fields.push_back({"All Causes Mortality Count", {6, 'S'}});
            Fields.push_back({"Mortality Population", {6, 'S'}});
        }
        std::string S;
        int At = 0;
        for (size_t I = 0; I < Fields.size(); ++I) {
            S += "[Field" + std::to_string(I + 1) + "]\r\nFieldName=" + Fields[I].first +
                 "\r\nType=" + Fields[I].second.second + "\r\nByteOffset=" + std::to_string(At) +
                 "\r\nLength=" + std::to_string(Fields[I].second.first) + "\r\nIndex=1\r\n";
            At += Fields[I].second.first;
        }
        return "[FileInfo]\r\nNumberOfFields=" + std::to_string(Fields.size()) +
               "\r\nRecordLength=" + std::to_string(At) + "\r\n" + S;
    }
    static std::string Lines(bool Incidence, bool Mortality)
    {
        // Site, grade and start age as the file writes them; the last
        // record is in no cohort that is saved.
        const struct
        {
            const char *Site, *Grade, *Age;
        } Keys[] = {{"ab  ", "5    ", "   0"}, {"AB  ", "   05", "   0"}, {"Ab  ", "5.0  ", "   5"},
                    {"ab  ", "    5", "   5"}, {" ab ", "5    ", "  10"}, {"cd  ", "7    ", "   0"},
                    {"ab  ", "-5   ", "   0"}, {"ef  ", "7    ", "   5"}};
        std::string Data;
        int N = 0;
        for (const auto &K : Keys) {
            char Numbers[64] = "";
            if (Incidence)
                std::snprintf(Numbers, sizeof Numbers, "%6d%6d", 10 + N, 900);
            std::string Line = std::string(K.Site) + K.Grade + K.Age + Numbers;
            if (Mortality) {
                std::snprintf(Numbers, sizeof Numbers, "%6d%6d%6d", 3 + N, 40 + N, 1000);
                Line += Numbers;
            }
            Data += Line + "\r\n";
            ++N;
        }
        return Data;
    }
};

// The statement of a cohort as the database writes it: each term on a line
// of its own, joined by AND.
std::string Terms(std::initializer_list<const char *> Each)
{
    std::string Statement;
    for (const char *Term : Each)
        Statement += std::string(Statement.empty() ? "" : " AND ") + Term + "\r\n";
    return Statement;
}

// Edits of every cohort below, each row with numbers of its own, so that a
// record given to another cohort, or to two, shows in the bytes. The
// statements come as written, or each in brackets: a statement in brackets
// is searched whole, one by one, as every save searched them before.
std::vector<TEditData> KeyedEdits(bool Bracketed, const char *Decimal)
{
    const struct
    {
        std::string Statement;
        int16_t Site, Grade;
    } Cohorts[] = {
        // Not a chain of single values: searched whole either way.
        {"{Site}=ab AND {Grade}=4-6\r\n", 0, 0},
        {Terms({"{Grade}=-5", "{Site}=ab"}), 0, 0},
        {Terms({"{Site}=cd", "{Grade}=7", "{Site}='cd'"}), 0, 1},
        {Terms({"{Site}=\" ab\"", "{Grade}=5"}), 0, 0},
        {Terms({"{Site}=ab", "{Grade}=5"}), 0, 0},
        {Terms({"{Site}=AB", "{Grade}=05"}), 0, 0},
        {Terms({"{Site}=\"ab \"", Decimal}), 0, 0},
        // No records: appended with the codes of its positions.
        {Terms({"{Site}=zz", "{Grade}=7"}), 1, 1},
        // The fifth cohort again: the later edit is the one kept.
        {Terms({"{Site}=ab", "{Grade}=5"}), 0, 0},
    };
    std::vector<TEditData> Edits;
    int C = 0;
    for (const auto &Cohort : Cohorts) {
        TEditData E;
        E.selection = Bracketed ? ("(" + Cohort.Statement + ")").c_str() : Cohort.Statement.c_str();
        E.positions.push_back(Cohort.Site);
        E.positions.push_back(Cohort.Grade);
        E.rows = std::make_unique<KqVector<RawDataStruct>>();
        // As many rows as the file has records: every record found gets
        // a row, and a record found wrongly or missed shows.
        for (int Row = 0; Row < 8; ++Row) {
            RawDataStruct R;
            R.age = 5.0 * (Row % 3);
            R.incidenceCount = 100 + C;
            R.incidencePopulation = 800;
            R.cancerMortalityCount = 200 + 10 * C + Row;
            R.allMortalityCount = 300 + C;
            R.mortalityPopulation = 700;
            E.rows->push_back(R);
        }
        E.loaded = true;
        E.changed = true;
        Edits.push_back(std::move(E));
        ++C;
    }
    return Edits;
}

} // namespace

// Many cohorts saved at once are matched to the records term by term in one
// pass; each statement searched whole must find the same records, whatever
// the letter case, blanks, leading zeros or decimals of the values, for
// cohorts without records, records in no cohort, a cohort saved twice and a
// term repeated: the files are the same bytes either way.
TEST(CohortSave, CohortsMatchedTermByTermWriteWhatWholeSearchesWrite)
{
    // A whole-number field reads no decimals in a statement: its cohort's
    // grade is written with leading zeros instead.
    const struct
    {
        char GradeType;
        IncidenceIn Incidence;
        const char *Decimal;
    } Cases[] = {
        {'S', IncidenceIn::None, "{Grade}=005"},     {'N', IncidenceIn::None, "{Grade}=5.0"},
        {'S', IncidenceIn::SameFile, "{Grade}=005"}, {'N', IncidenceIn::SameFile, "{Grade}=5.00"},
        {'S', IncidenceIn::OwnFile, "{Grade}=005"},  {'N', IncidenceIn::OwnFile, "{Grade}=5.0"}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(std::string("grade type ") + Case.GradeType + ", incidence " +
                     std::to_string(static_cast<int>(Case.Incidence)));
        KeyedDatabase Termwise(Case.GradeType, Case.Incidence),
            Whole(Case.GradeType, Case.Incidence);
        const std::string Before = Termwise.Data("ud000.txd");
        std::vector<TEditData> ByTerms = KeyedEdits(false, Case.Decimal),
                               ByWhole = KeyedEdits(true, Case.Decimal);
        ASSERT_TRUE(SaveCohortEdits(*Termwise.Db(), ByTerms));
        ASSERT_TRUE(SaveCohortEdits(*Whole.Db(), ByWhole));
        for (const char *Name : {"ud000.txd", "ud001.txd"})
            EXPECT_EQ(Termwise.Data(Name), Whole.Data(Name)) << Name;
        // The save changed records and appended the cohort without any.
        EXPECT_NE(Termwise.Data("ud000.txd").substr(0, Before.size()), Before);
        EXPECT_GT(Termwise.Data("ud000.txd").size(), Before.size());
    }
}

// A value its field cannot read refuses the save either way, before any
// byte is written.
TEST(CohortSave, AValueTheFieldCannotReadRefusesTermwiseAndWhole)
{
    for (bool Bracketed : {false, true}) {
        SCOPED_TRACE(Bracketed ? "whole" : "term by term");
        KeyedDatabase Db('S', IncidenceIn::OwnFile);
        const std::string Mortality = Db.Data("ud000.txd"), Incidence = Db.Data("ud001.txd");
        std::vector<TEditData> Edits = KeyedEdits(Bracketed, "{Grade}=5.0");
        EXPECT_THROW(SaveCohortEdits(*Db.Db(), Edits), KqException);
        EXPECT_EQ(Db.Data("ud000.txd"), Mortality);
        EXPECT_EQ(Db.Data("ud001.txd"), Incidence);
    }
}

// A save holds the whole data file and its searches' indexes, and gives
// them back when it ends. The C library's heap handed that memory back to
// the system, or not, by what the program had done before, and a save then
// took it again page by page: on a busy machine the faults cost several
// times the save's own work, in some saves and not in others. Saves now
// find their memory in the heap: once a few have run (the first reads the
// index files the open left and removes them, the next build the indexes
// in memory), the next take next to no pages from the system. The saves run in a process
// of their own, whose heap no other test has shaped.
TEST(CohortSave, LaterSavesTakeNoNewPagesFromTheSystem)
{
    if (ThinSweeps())
        GTEST_SKIP() << "the sanitizers' allocator keeps a heap of its own";
    // Every cohort with 2,500 age groups: 30,000 records, about 1.6 MB.
    constexpr int kAges = 2500;
    std::vector<Record> Records;
    for (int Sex = 1; Sex <= 3; ++Sex)
        for (int Region = 1; Region <= 4; ++Region)
            for (int A = 0; A < kAges; ++A)
                Records.push_back({Sex, Region, static_cast<double>(A), 10 + A % 7, 1000, 3 + A % 5,
                                   20 + A % 11, 1000});
    UserDatabase Db(false, true, Records);
    const size_t FilePages = Db.Data().size() / 4096;
    std::vector<std::pair<int16_t, int16_t>> Every;
    for (int16_t Sex = 0; Sex < 3; ++Sex)
        for (int16_t Region = 0; Region < 4; ++Region)
            Every.emplace_back(Sex, Region);
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The faults of the fourth and fifth saves, -1 when a save failed.
        long Faults = 0;
        try {
            for (int Save = 1; Save <= 5 && Faults >= 0; ++Save) {
                std::vector<TEditData> Edits = ManyEdits(*Db.Db(), Every);
                rusage Before{}, After{};
                ::getrusage(RUSAGE_SELF, &Before);
                const bool Saved = SaveCohortEdits(*Db.Db(), Edits);
                ::getrusage(RUSAGE_SELF, &After);
                if (!Saved)
                    Faults = -1;
                else if (Save > 3)
                    Faults += After.ru_minflt - Before.ru_minflt;
            }
        } catch (...) {
            Faults = -1;
        }
        const ssize_t Written = ::write(Pipe[1], &Faults, sizeof Faults);
        ::_exit(Written == sizeof Faults ? 0 : 1);
    }
    ::close(Pipe[1]);
    long Faults = -2;
    const ssize_t Got = ::read(Pipe[0], &Faults, sizeof Faults);
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ASSERT_EQ(Got, static_cast<ssize_t>(sizeof Faults));
    ASSERT_GE(Faults, 0) << "a save failed";
    // The file's lines alone fill FilePages; each save took about as many
    // again before.
    EXPECT_LT(static_cast<size_t>(Faults), FilePages / 4)
        << Faults << " page faults in two saves of a file of " << FilePages << " pages";
}
