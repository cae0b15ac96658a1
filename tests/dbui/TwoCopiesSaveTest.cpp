// Two copies of the program saving different cohorts of one database at the
// same moment: each save must reach the file, whichever renames last.
#include "DbuiFixtures.h"
#include "dbui/CohortEdits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dbuitest;

namespace {

KqVector<int16_t> Positions(int16_t Sex, int16_t Region)
{
    KqVector<int16_t> P;
    P.push_back(Sex);
    P.push_back(Region);
    return P;
}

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
    } catch (...) {
        return 5;
    }
}

} // namespace

TEST(TwoCopiesSave, NeitherCopysSaveIsLost)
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
