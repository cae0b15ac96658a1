// The files of a user database as the define window makes them: the
// structure of a counts file of sex, group and age and five 8-byte counts,
// and its descriptor. The open's tests and benchmarks make such databases.
#pragma once

#include <string>

// The structure file of such a database: lines of sex, group and age,
// then five 8-byte counts (52 bytes), every field a whole number and
// indexed.
inline std::string CountsDatabaseStructure()
{
    const char *fields[][3] = {
        {"Sex", "0", "2"},
        {"Group", "2", "5"},
        {"Age", "7", "5"},
        {"Cancer Mortality Count", "12", "8"},
        {"All Causes Mortality Count", "20", "8"},
        {"Mortality Population", "28", "8"},
        {"Cancer Incidence Count", "36", "8"},
        {"Incidence Population", "44", "8"},
    };
    std::string structure =
        "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=8\r\nRecordLength=52\r\n";
    for (int n = 0; n < 8; ++n)
        structure += "[Field" + std::to_string(n + 1) +
                     "]\r\nType=S\r\nByteOffset=" + fields[n][1] + "\r\nLength=" + fields[n][2] +
                     "\r\nFieldName=" + fields[n][0] + "\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n";
    return structure;
}

// The descriptor of such a database named `name`, with both sexes (or
// `sexes` values of the first variable) and `groups` groups, incidence and
// mortality in one file.
inline std::string CountsDatabaseDescriptor(const char *name, int groups, int sexes = 2)
{
    std::string des = std::string("[Database1]\r\nName=") + name +
                      "\r\nNumberOfCovars=2\r\nCohortVariable1=Sex\r\n"
                      "CohortVariable2=Group\r\nMortalityFile=ud000.txd\r\n"
                      "IncidenceFile=ud000.txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n"
                      "[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n";
    for (int sex = 3; sex <= sexes; ++sex)
        des += std::to_string(sex) + "=Sex " + std::to_string(sex) + "\r\n";
    des += "[Format=D1_Group]\r\n";
    for (int group = 1; group <= groups; ++group)
        des += std::to_string(group) + "=Group " + std::to_string(group) + "\r\n";
    return des;
}
