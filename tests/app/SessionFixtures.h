// A small user-defined database in a scratch directory for the session
// file's tests and fuzz target: two databases, "Other" and "Test"; "Test"
// has the cohort variables Sex (Male, Female) and Race (White, Black,
// Other), counts of incidence and mortality for ages 0, 10, 20 and 30 (open
// ended), and no data for Race Other. Also a writer of little-endian bytes
// to lay out session files by hand.
#pragma once

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/OutputAgeStruct.h"
#include "engine/TResultMatrix.h"
#include "tests/support/ScratchDir.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

// The bytes of a file, appended field by field.
class Bytes
{
public:
    Bytes &Raw(const std::string &text)
    {
        m_bytes += text;
        return *this;
    }
    Bytes &Short(int16_t value) { return Little(static_cast<uint16_t>(value), 2); }
    Bytes &Int(int32_t value) { return Little(static_cast<uint32_t>(value), 4); }
    Bytes &Bool(bool value)
    {
        m_bytes += static_cast<char>(value ? 1 : 0);
        return *this;
    }
    Bytes &Double(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Little(bits, 8);
    }
    // int32 length with the NUL, the text, the NUL.
    Bytes &CString(const std::string &text)
    {
        Int(static_cast<int32_t>(text.size() + 1));
        m_bytes += text;
        m_bytes += '\0';
        return *this;
    }
    Bytes &Magic() { return Raw(std::string("PERLIX\0", 7)); }
    const std::string &Str() const { return m_bytes; }

private:
    Bytes &Little(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }

    std::string m_bytes;
};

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

// A counts data file of Sex, Race, Age and three counts, with its structure.
inline void WriteCounts(const ScratchDir &dir, const std::string &name, const char *const names[3],
                        const std::string &rows)
{
    std::string structure = "[FileInfo]\nNumberOfFields=6\nRecordLength=41\nStartingCol=0\n"
                            "[Field1]\nFieldName=Sex\nType=S\nLength=2\nByteOffset=0\nIndex=1\n"
                            "[Field2]\nFieldName=Race\nType=S\nLength=2\nByteOffset=2\nIndex=1\n"
                            "[Field3]\nFieldName=Age\nType=N\nLength=7\nByteOffset=4\n"
                            "Precision=2\n";
    for (int f = 0; f < 3; ++f)
        structure += "[Field" + std::to_string(f + 4) + "]\nFieldName=" + names[f] +
                     "\nType=I\nLength=10\nByteOffset=" + std::to_string(11 + 10 * f) + "\n";
    dir.Write(name + ".txd", rows);
    dir.Write(name + ".kqs", Crlf(structure));
}

inline std::string Row(int sex, int race, int age, long a, long b, long c)
{
    char line[64];
    std::snprintf(line, sizeof line, "%-2d%-2d%-7d%-10ld%-10ld%-10ld\r\n", sex, race, age, a, b, c);
    return line;
}

// Opens the user-defined kind of the manager on a new directory holding
// the two databases.
inline void MakeUserDatabases(const ScratchDir &dir, DbMgr &manager)
{
    static const char *const kMortality[] = {"Cancer Mortality Count", "All Causes Mortality Count",
                                             "Mortality Population"};
    static const char *const kIncidence[] = {"Cancer Incidence Count", "Incidence Population",
                                             "Unused"};
    std::string mortality, incidence;
    for (int sex = 1; sex <= 2; ++sex)
        for (int race = 1; race <= 2; ++race)
            for (int age = 0; age <= 30; age += 10) {
                const long k = sex * 3 + race + age / 10;
                mortality += Row(sex, race, age, 2 + k, 40 + 3 * k + age, 10000 + 100 * k);
                incidence += Row(sex, race, age, 5 + k, 10000 + 100 * k, 0);
            }
    WriteCounts(dir, "m", kMortality, mortality);
    WriteCounts(dir, "i", kIncidence, incidence);
    dir.Write("user.des", Crlf("[Database1]\n"
                               "Name=Other\n"
                               "NumberOfCovars=1\n"
                               "CohortVariable1=Sex\n"
                               "MortalityFile=m.txd\n"
                               "[Format=D1_Sex]\n"
                               "1=Male\n"
                               "2=Female\n"
                               "[Database2]\n"
                               "Name=Test\n"
                               "NumberOfCovars=2\n"
                               "CohortVariable1=Sex\n"
                               "CohortVariable2=Race\n"
                               "IncidenceFile=i.txd\n"
                               "MortalityFile=m.txd\n"
                               "LastAgeOpen=true\n"
                               "[Format=D2_Sex]\n"
                               "1=Male\n"
                               "2=Female\n"
                               "[Format=D2_Race]\n"
                               "1=White\n"
                               "2=Black\n"
                               "3=Other\n"));
    manager.SetDbDir(1, (dir.Path().string() + "/").c_str());
}

// The bound that leaves the last age group open.
constexpr double kOpen = 1000000.0;

inline OutputAgeStruct CustomAges(std::vector<double> ages)
{
    OutputAgeStruct out;
    out.kind = 2;
    out.outputAges.assign(ages.begin(), ages.end());
    return out;
}

// One computed matrix of "Test" per combination of Male and Female with
// White and Other (which has no data), first variable fastest, as the
// calculation orders them, labelled as it labels them.
inline std::vector<std::unique_ptr<TResultMatrix>>
ComputeMatrices(TLMDatabase *test, const OutputAgeStruct &ages, bool ci)
{
    const char *const sexes[] = {"Male", "Female"};
    const char *const races[] = {"White", "Black", "Other"};
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
    for (int16_t race : {0, 2})
        for (int16_t sex : {0, 1}) {
            KqVector<int16_t> picks;
            picks.push_back(sex);
            picks.push_back(race);
            auto m = std::make_unique<TResultMatrix>(ages, test, 0, test->GetSearchString(picks));
            m->SetCalculateCI(ci, 0.9);
            m->SetAbsenceOfOtherCauses(false);
            m->SetLabel((std::string(sexes[sex]) + " / " + races[race]).c_str());
            if (m->DataFound())
                m->Calculate();
            matrices.push_back(std::move(m));
        }
    return matrices;
}

} // namespace sessiontest
