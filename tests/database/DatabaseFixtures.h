// Scratch directories holding descriptor files, and a manager opened over
// them, for the catalogue's tests.
#pragma once

#include "database/DbMgr.h"
#include "database/DbQuestions.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqString.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbtest {

inline std::string S(const KqString &text) { return text.GetCString(); }

// Turns LF into CR LF, as the descriptor writer ends its lines.
inline std::string Crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Answers the manager's questions from a script and keeps what it was asked.
class ScriptedQuestions : public DbQuestions
{
public:
    bool answer = false;
    std::vector<std::string> asked;
    std::vector<std::string> alerts;

    bool AskYesNo(const KqString &text, const KqString &caption) override
    {
        asked.push_back(S(caption) + "|" + S(text));
        return answer;
    }
    void Alert(const KqString &text, const KqString &caption) override
    {
        alerts.push_back(S(caption) + "|" + S(text));
    }
};

// A user-defined database kind over a scratch directory.
class UserDbTest : public ::testing::Test
{
protected:
    std::string Dir() const { return scratch.Path().string() + "/"; }
    // Writes user.des and opens the kind.
    void Open(const std::string &descriptor)
    {
        scratch.Write("user.des", Crlf(descriptor));
        manager.SetDbDir(1, Dir().c_str());
    }
    std::string Descriptor() const { return ReadWholeFile(scratch / "user.des"); }
    TLMDatabase *Db(int16_t number) { return manager.GetDatabase(1, number); }

    ScratchDir scratch;
    DbMgr manager;
};

constexpr const char *kTwoVariables = "[Database1]\n"
                                      "Name=Test\n"
                                      "NumberOfCovars=2\n"
                                      "CohortVariable1=Sex\n"
                                      "CohortVariable2=Race\n"
                                      "MortalityFile=m.txd\n"
                                      "[Format=D1_Sex]\n"
                                      "1=Male\n"
                                      "2=Female\n"
                                      "[Format=D1_Race]\n"
                                      "1=White\n"
                                      "2=Black\n"
                                      "3=Other\n";

} // namespace dbtest
