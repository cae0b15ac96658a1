// Saves edited counts into a data file of untrusted bytes under a fixed
// structure file: the save either succeeds or raises a library exception,
// and a save that raises leaves the file exactly as it was, with nothing
// left beside it.
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/CohortEdits.h"
#include "kq/core/KqException.h"

#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char *const kDescriptor = "[Database1]\r\nName=Fuzz\r\nNumberOfCovars=1\r\n"
                                "CohortVariable1=Sex\r\nIncidenceFile=ud000.txd\r\n"
                                "MortalityFile=ud000.txd\r\nUsesRates=false\r\n"
                                "LastAgeOpen=true\r\n[Format=D1_Sex]\r\n1=Male\r\n2=Female\r\n";

// Sex, Age and the five counts side by side.
std::string Structure()
{
    const char *Names[] = {"Sex",
                           "Age",
                           "Cancer Incidence Count",
                           "Incidence Population",
                           "Cancer Mortality Count",
                           "All Causes Mortality Count",
                           "Mortality Population"};
    const int Widths[] = {2, 4, 6, 8, 6, 8, 10};
    std::string S = "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=7\r\n"
                    "RecordLength=44\r\n";
    int At = 0;
    for (int F = 0; F < 7; ++F) {
        S += "[Field" + std::to_string(F + 1) + "]\r\nType=S\r\nByteOffset=" + std::to_string(At) +
             "\r\nLength=" + std::to_string(Widths[F]) + "\r\nFieldName=" + Names[F] +
             "\r\nIndex=1\r\n";
        At += Widths[F];
    }
    return S;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ScratchDir scratch("perlix-fuzz-save");
    scratch.Write("user.des", kDescriptor);
    scratch.Write("ud000.kqs", Structure());
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    scratch.Write("ud000.txd", bytes);
    try {
        DbMgr manager;
        manager.SetDbDir(1, (scratch.Path().string() + "/").c_str());
        TLMDatabase *db = manager.GetDatabase(1, 1);
        std::vector<TEditData> edits(2);
        for (int16_t value = 0; value < 2; ++value) {
            TEditData &edit = edits[static_cast<size_t>(value)];
            edit.positions.push_back(value);
            edit.selection = db->GetSearchString(edit.positions);
            edit.rows = std::make_unique<KqVector<RawDataStruct>>();
            for (int age = 0; age < 3; ++age) {
                RawDataStruct row;
                row.age = 5.0 * age;
                row.incidenceCount = 7 + value;
                row.incidencePopulation = 900;
                row.cancerMortalityCount = 3;
                row.allMortalityCount = 40 + age;
                row.mortalityPopulation = 900;
                edit.rows->push_back(row);
            }
            edit.loaded = true;
            edit.changed = true;
        }
        SaveCohortEdits(*db, edits);
    } catch (const KqException &) {
        if (ReadWholeFile(scratch / "ud000.txd") != bytes)
            std::abort();
    }
    // Index files may be made beside; a file written beside is not left.
    for (const auto &entry : std::filesystem::directory_iterator(scratch.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("~sav", 0) == 0 || name.rfind("~replac", 0) == 0)
            std::abort();
    }
    return 0;
}
