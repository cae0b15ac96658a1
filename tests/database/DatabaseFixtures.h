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

#include <cstdio>
#include <string>
#include <vector>

namespace dbtest {

inline std::string S(const KqString &text) { return text.GetCString(); }

// Whether the data library's search is in the build: the rows of a cohort
// need it.
#if __has_include("kq/text/KqSearch.h")
constexpr bool kHaveSearch = true;
#else
constexpr bool kHaveSearch = false;
#endif

// One record of a test data file: the two codes, the age group's start and
// three numbers (mortality: cancer deaths, all deaths, population;
// incidence: cases, population and an unused third).
struct DataRow
{
    int sex;
    int race;
    double age;
    long first;
    long second;
    long third;
};

// Writes a counts data file and its structure: Sex, Race, Age and the
// counts of its kind, CR LF line ends. Rates files hold the same numbers
// divided by 1e6 as rates.
inline void WriteDataFile(const std::string &path, bool incidence, bool rates,
                          const std::vector<DataRow> &rows)
{
    static const char *const kMortality[] = {"Cancer Mortality Count", "All Causes Mortality Count",
                                             "Mortality Population"};
    static const char *const kMortalityRates[] = {"Cancer Mortality Rate",
                                                  "All Causes Mortality Rate", "Unused"};
    static const char *const kIncidence[] = {"Cancer Incidence Count", "Incidence Population",
                                             "Unused"};
    static const char *const kIncidenceRates[] = {"Cancer Incidence Rate", "Unused1", "Unused2"};
    const char *const *names =
        incidence ? (rates ? kIncidenceRates : kIncidence) : (rates ? kMortalityRates : kMortality);
    std::string structure = "[FileInfo]\r\nNumberOfFields=6\r\nRecordLength=41\r\n"
                            "StartingCol=0\r\n"
                            "[Field1]\r\nFieldName=Sex\r\nType=S\r\nLength=2\r\nByteOffset=0\r\n"
                            "Index=1\r\n"
                            "[Field2]\r\nFieldName=Race\r\nType=S\r\nLength=2\r\nByteOffset=2\r\n"
                            "Index=1\r\n"
                            "[Field3]\r\nFieldName=Age\r\nType=N\r\nLength=7\r\nByteOffset=4\r\n"
                            "Precision=2\r\n";
    const char type = rates ? 'N' : 'I';
    for (int f = 0; f < 3; ++f) {
        structure += "[Field" + std::to_string(f + 4) + "]\r\nFieldName=" + names[f] +
                     "\r\nType=" + type +
                     "\r\nLength=10\r\nByteOffset=" + std::to_string(11 + 10 * f) + "\r\n";
        if (rates)
            structure += "Precision=8\r\n";
    }
    std::string data;
    for (const DataRow &row : rows) {
        char line[64];
        if (rates) {
            std::snprintf(line, sizeof line, "%-2d%-2d%-7g%-10.6f%-10.6f%-10.6f\r\n", row.sex,
                          row.race, row.age, row.first / 1e6, row.second / 1e6, row.third / 1e6);
        } else {
            std::snprintf(line, sizeof line, "%-2d%-2d%-7g%-10ld%-10ld%-10ld\r\n", row.sex,
                          row.race, row.age, row.first, row.second, row.third);
        }
        data += line;
    }
    WriteWholeFile(path, data);
    WriteWholeFile(path.substr(0, path.size() - 4) + ".kqs", structure);
}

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
