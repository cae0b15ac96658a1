#pragma once

// The cohort data file the search benchmarks read, and the baseline they are
// measured against: the file read whole, a buffer of lines at a time, each
// line's four key columns (area "03", sex '1', site "C18", year "2014")
// compared on the bytes.

#include "tests/support/CountsDatabase.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The lines of a cohort file, one at a time: area, sex, site and year (10
// bytes), then an 8-byte count, then CR LF. Cycling through a few values,
// or spread as a registry's are, in no order: 19 age groups, 2 sexes, 97
// sites C00..C96, 45 years 1975..2019 and counts 0..99,999, each drawn at
// random.
class CohortLineMaker
{
public:
    explicit CohortLineMaker(bool spread) : m_spread(spread) {}
    // Line i (from 0) of the file into line; its length.
    int Make(int32_t i, char (&line)[64])
    {
        static const char *const kSites[] = {"C18", "C34", "C50", "C61"};
        if (!m_spread)
            return std::snprintf(line, sizeof line, "%02d%d%s%04d%-8d\r\n", i % 19, 1 + i % 2,
                                 kSites[(i / 7) % 4], 2010 + (i / 3) % 7, i % 1000);
        const auto age = static_cast<unsigned>(m_random() % 19);
        const auto sex = static_cast<unsigned>(1 + m_random() % 2);
        const auto site = static_cast<unsigned>(m_random() % 97);
        const auto year = static_cast<unsigned>(1975 + m_random() % 45);
        const auto count = static_cast<unsigned>(m_random() % 100000);
        return std::snprintf(line, sizeof line, "%02u%uC%02u%04u%-8u\r\n", age, sex, site, year,
                             count);
    }

private:
    bool m_spread;
    std::mt19937 m_random{19};
};

inline std::string CohortFileLines(int32_t records, bool spread = false)
{
    CohortLineMaker maker(spread);
    std::string data;
    data.reserve(static_cast<size_t>(records) * 20);
    char line[64];
    for (int32_t i = 0; i < records; ++i)
        data.append(line, static_cast<size_t>(maker.Make(i, line)));
    return data;
}

inline std::string SpreadCohortFileLines(int32_t records) { return CohortFileLines(records, true); }

// Writes the same lines to path a small block at a time. A benchmark's
// set-up that made the file as one string of many megabytes would free it
// before the timing, and the C library, which keeps as much free memory
// as the largest block given back to it, would then time the program's
// side on a heap the program itself never has.
inline void WriteCohortFile(const std::string &path, int32_t records, bool spread)
{
    CohortLineMaker maker(spread);
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return;
    char line[64];
    for (int32_t i = 0; i < records; ++i)
        std::fwrite(line, 1, static_cast<size_t>(maker.Make(i, line)), out);
    std::fclose(out);
}

// The number of lines of lineLength bytes in path that match.
inline int32_t CountPlainCohortLines(const std::string &path, size_t lineLength)
{
    const size_t linesPerRead = 131072 / lineLength;
    std::vector<char> buffer(linesPerRead * lineLength);
    int32_t found = 0;
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return -1;
    size_t got;
    while ((got = std::fread(buffer.data(), lineLength, linesPerRead, in)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            const char *line = buffer.data() + i * lineLength;
            if (std::memcmp(line, "03", 2) == 0 && line[2] == '1' &&
                std::memcmp(line + 3, "C18", 3) == 0 && std::memcmp(line + 6, "2014", 4) == 0)
                ++found;
        }
    }
    std::fclose(in);
    return found;
}
