// A user database's first open builds an index file for every field and
// checks each cohort's rows; a second open reads those files. On random
// databases of each kind of values a user's file holds (counts of a few
// values, spread counts, and values as a registry's are, each left- and
// right-aligned), sound or with one bad value, the open's verdict and
// message and every index file's bytes are those pinned below, which the
// open gave before its build and its checks were made faster.
#include "DatabaseFixtures.h"

#include "tests/support/CountsDatabase.h"
#include "tests/support/FaultSweep.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using namespace dbtest;

namespace {

enum class Values { kFew, kSpread, kRegistry };
enum class Fault { kNone, kCancerAboveAll, kNotAWholeNumber, kBelowZero, kBlank, kAgeTwice };

struct Case
{
    Values values;
    bool right; // numbers right-aligned in their columns
    Fault fault;
    int groups;
    uint32_t seed;
    const char *pinned; // the digest of the first and the second open
};

// FNV-1a of bytes.
uint64_t Hash(const std::string &bytes)
{
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A database as the define window writes it: Sex, Group and Age, then five
// counts of 8 columns.
void WriteDatabase(const ScratchDir &scratch, const Case &c)
{
    std::mt19937 random(c.seed);
    const int lines = 2 * c.groups * 18;
    const int faulty = static_cast<int>(random() % static_cast<uint32_t>(lines));
    std::string data;
    char line[80];
    int population = 6000;
    for (int sex = 1, at = 0; sex <= 2; ++sex)
        for (int group = 1; group <= c.groups; ++group)
            for (int age = 0; age < 18; ++age, ++at) {
                int values[5];
                if (c.values == Values::kFew) {
                    const int few[5] = {2 + age % 7, 40 + age % 11, 20000, 5 + age % 13, 20000};
                    std::copy(few, few + 5, values);
                } else if (c.values == Values::kSpread) {
                    values[0] = static_cast<int>(2 + random() % 500);
                    values[1] = static_cast<int>(600 + random() % 5000);
                    values[2] = population;
                    values[3] = static_cast<int>(5 + random() % 900);
                    values[4] = population + 1;
                    population += 2;
                } else {
                    const auto own = static_cast<int>(100 + random() % 9999900);
                    values[1] = static_cast<int>(random() % (own / 10 + 1));
                    values[0] = static_cast<int>(random() % (values[1] + 1));
                    values[2] = own;
                    values[4] = static_cast<int>(own - random() % (own / 100 + 1));
                    values[3] = std::min(static_cast<int>(random() % (own / 20 + 1)), values[4]);
                }
                std::string text[5];
                for (int v = 0; v < 5; ++v)
                    text[v] = std::to_string(values[v]);
                int ageStart = age * 5;
                if (at == faulty) {
                    switch (c.fault) {
                    case Fault::kNone:
                        break;
                    case Fault::kCancerAboveAll:
                        text[0] = std::to_string(values[1] + 1);
                        break;
                    case Fault::kNotAWholeNumber:
                        text[2] = "12x";
                        break;
                    case Fault::kBelowZero:
                        text[3] = "-3";
                        break;
                    case Fault::kBlank:
                        text[1] = "";
                        break;
                    case Fault::kAgeTwice:
                        ageStart = age == 0 ? 5 : ageStart - 5;
                        break;
                    }
                }
                std::snprintf(line, sizeof line,
                              c.right ? "%2d%5d%5d%8s%8s%8s%8s%8s\r\n"
                                      : "%-2d%-5d%-5d%-8s%-8s%-8s%-8s%-8s\r\n",
                              sex, group, ageStart, text[0].c_str(), text[1].c_str(),
                              text[2].c_str(), text[3].c_str(), text[4].c_str());
                data += line;
            }
    scratch.Write("ud000.txd", data);
    scratch.Write("ud000.kqs", CountsDatabaseStructure());
    scratch.Write("user.des", CountsDatabaseDescriptor("Random", c.groups));
}

// An open from a new start of the program: its message (the folder's name
// left out) and whether the database became the current one, and the hash
// of every index file beside the data (or "-" where there is none).
std::string Open(const ScratchDir &scratch, std::string &message)
{
    const std::string dir = scratch.Path().string() + "/";
    DbMgr manager;
    manager.SetDbDir(1, dir.c_str());
    message = MessageOf([&] { manager.LoadDatabase(1, 1, false); });
    for (size_t at; (at = message.find(dir)) != std::string::npos;)
        message.replace(at, dir.size(), "<dir>/");
    std::ostringstream digest;
    digest << std::hex << (Hash(message) & 0xFFFFFF)
           << (manager.GetCurrentDbNumber() == 1 ? "+" : "!");
    for (int f = 0; f < 8; ++f) {
        const std::filesystem::path index = scratch.Path() / ("ud000.00" + std::to_string(f));
        if (std::filesystem::exists(index))
            digest << ' ' << (Hash(ReadAll(index)) & 0xFFFFFF);
        else
            digest << " -";
    }
    return digest.str();
}

TEST(OpenIndexFiles, TheFirstAndSecondOpenGiveTheVerdictsAndIndexBytesPinned)
{
    const Case cases[] = {
        {Values::kFew, false, Fault::kNone, 30, 1,
         "61a077+ fe23f1 6b7bc9 9d9aa5 9ee937 a8fb10 8948ae 9086b8 8948ae / 61a077+ fe23f1 6b7bc9 "
         "9d9aa5 9ee937 a8fb10 8948ae 9086b8 8948ae"},
        {Values::kFew, true, Fault::kNone, 30, 2,
         "61a077+ fe23f1 6b7bc9 9d9aa5 9ee937 a8fb10 8948ae 9086b8 8948ae / 61a077+ fe23f1 6b7bc9 "
         "9d9aa5 9ee937 a8fb10 8948ae 9086b8 8948ae"},
        {Values::kSpread, false, Fault::kNone, 30, 3,
         "61a077+ fe23f1 6b7bc9 9d9aa5 1ac1c0 aa2989 d5991b f89186 d9d59b / 61a077+ fe23f1 6b7bc9 "
         "9d9aa5 1ac1c0 aa2989 d5991b f89186 d9d59b"},
        {Values::kSpread, true, Fault::kNone, 30, 4,
         "61a077+ fe23f1 6b7bc9 9d9aa5 741beb 86f15c d5991b 6e34d1 d9d59b / 61a077+ fe23f1 6b7bc9 "
         "9d9aa5 741beb 86f15c d5991b 6e34d1 d9d59b"},
        {Values::kRegistry, false, Fault::kNone, 30, 5,
         "61a077+ fe23f1 6b7bc9 9d9aa5 704e5b 93b59d b5fa20 e79c63 57c017 / 61a077+ fe23f1 6b7bc9 "
         "9d9aa5 704e5b 93b59d b5fa20 e79c63 57c017"},
        {Values::kRegistry, true, Fault::kNone, 30, 6,
         "61a077+ fe23f1 6b7bc9 9d9aa5 fa93c4 8cfced 27f1ee 124bd1 e2d86c / 61a077+ fe23f1 6b7bc9 "
         "9d9aa5 fa93c4 8cfced 27f1ee 124bd1 e2d86c"},
        {Values::kRegistry, false, Fault::kCancerAboveAll, 30, 7,
         "9169d0! fe23f1 6b7bc9 9d9aa5 b7fce2 8a57ae 604c61 4e896e 41fb9f / 9169d0! fe23f1 6b7bc9 "
         "9d9aa5 b7fce2 8a57ae 604c61 4e896e 41fb9f"},
        {Values::kRegistry, true, Fault::kCancerAboveAll, 30, 8,
         "9169d0! fe23f1 6b7bc9 9d9aa5 b7e0f1 47f2b7 277f30 74a0ff ea2ca6 / 9169d0! fe23f1 6b7bc9 "
         "9d9aa5 b7e0f1 47f2b7 277f30 74a0ff ea2ca6"},
        {Values::kRegistry, false, Fault::kNotAWholeNumber, 30, 9,
         "3acc68! fe23f1 6b7bc9 9d9aa5 a7a24d 19eef ced2bf bf28d2 284b8a / 3acc68! fe23f1 6b7bc9 "
         "9d9aa5 a7a24d 19eef ced2bf bf28d2 284b8a"},
        {Values::kRegistry, true, Fault::kNotAWholeNumber, 30, 10,
         "2a1d60! fe23f1 6b7bc9 9d9aa5 e74faa 7bda69 686f19 10b3e 13b64d / 2a1d60! fe23f1 6b7bc9 "
         "9d9aa5 e74faa 7bda69 686f19 10b3e 13b64d"},
        {Values::kSpread, false, Fault::kBelowZero, 30, 11,
         "f44f69! fe23f1 6b7bc9 9d9aa5 af643e 8b9dd4 d5991b 1184e d9d59b / f44f69! fe23f1 6b7bc9 "
         "9d9aa5 af643e 8b9dd4 d5991b 1184e d9d59b"},
        {Values::kRegistry, true, Fault::kBelowZero, 30, 12,
         "7fc6eb! fe23f1 6b7bc9 9d9aa5 10b0bf 21b47d 24be58 d9ba02 149898 / 7fc6eb! fe23f1 6b7bc9 "
         "9d9aa5 10b0bf 21b47d 24be58 d9ba02 149898"},
        {Values::kFew, true, Fault::kBlank, 30, 13,
         "e50960! fe23f1 6b7bc9 9d9aa5 9ee937 a813b4 8948ae 9086b8 8948ae / e50960! fe23f1 6b7bc9 "
         "9d9aa5 9ee937 a813b4 8948ae 9086b8 8948ae"},
        {Values::kRegistry, false, Fault::kBlank, 30, 14,
         "ab35a5! fe23f1 6b7bc9 9d9aa5 ae9999 45311f 734a9c f71fa 8c749f / ab35a5! fe23f1 6b7bc9 "
         "9d9aa5 ae9999 45311f 734a9c f71fa 8c749f"},
        {Values::kSpread, true, Fault::kAgeTwice, 30, 15,
         "c14be8! fe23f1 6b7bc9 59143a a8fd88 bd21e5 d5991b 6e164e d9d59b / c14be8! fe23f1 6b7bc9 "
         "59143a a8fd88 bd21e5 d5991b 6e164e d9d59b"},
        {Values::kRegistry, false, Fault::kAgeTwice, 30, 16,
         "149118! fe23f1 6b7bc9 9de8fb 911ed4 2d520d 422033 a5e130 6db832 / 149118! fe23f1 6b7bc9 "
         "9de8fb 911ed4 2d520d 422033 a5e130 6db832"},
        // Above 32,768 records: the indexes are built block by block.
        {Values::kRegistry, true, Fault::kNone, 1000, 17,
         "61a077+ c0a0b6 b4b429 2cda3e 38de42 9f6a93 605752 ac778b e30e51 / 61a077+ c0a0b6 b4b429 "
         "2cda3e 38de42 9f6a93 605752 ac778b e30e51"},
        {Values::kSpread, false, Fault::kNone, 1000, 18,
         "61a077+ c0a0b6 b4b429 2cda3e 6d978a 59c22d 247b8b c32f5b d3e963 / 61a077+ c0a0b6 b4b429 "
         "2cda3e 6d978a 59c22d 247b8b c32f5b d3e963"},
    };
    for (const Case &c : cases) {
        // The block-by-block builds are left to the release build: under
        // the sanitizers they take most of the test's time.
        if (ThinSweeps() && c.groups > 100)
            continue;
        ScratchDir scratch;
        WriteDatabase(scratch, c);
        std::string first, second;
        const std::string digest = Open(scratch, first) + " / " + Open(scratch, second);
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ": " + first + " / " + second);
        EXPECT_EQ(digest, c.pinned) << "{" << c.seed << ", \"" << digest << "\"}";
    }
}

} // namespace
