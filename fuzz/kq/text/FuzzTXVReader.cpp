// Reads untrusted bytes as a variable-line text file: the first byte gives
// the count of leading non-data lines, the rest is the file. Every record is
// read forward, then again from the start. Any failure must be a library
// exception.
#include "FuzzSupport.h"

#include "kq/core/KqException.h"
#include "kq/text/TXVFile.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchDir directory("fuzz-txv");
    if (size == 0)
        return 0;
    directory.Write("data.kqs", fuzztext::kStructure);
    directory.Write("data.txv", std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    try {
        TXVFile file;
        file.SetInitialNondataLineCount(data[0] % 5);
        file.Open((directory / "data.txv").c_str(), KQIO_READ, nullptr, nullptr, nullptr);
        int32_t count = file.GetNumRecords();
        for (int32_t n = 1; n <= count && n <= 200; ++n)
            file.GotoRecord(n, nullptr);
        if (count > 0) {
            file.GotoRecord(1, nullptr);
            file.GotoRecord(count, nullptr);
        }
    } catch (const KqException &) {
    }
    return 0;
}
