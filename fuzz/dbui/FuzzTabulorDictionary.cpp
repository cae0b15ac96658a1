// Reads untrusted bytes as a Tabulor export dictionary: it is either
// refused with a library exception or read whole, and what it reports
// agrees with itself: every listed variable is a format variable or a
// statistic, a copy reports the same, and every format section asked for
// by number is the one asked for by name.
#include "dbui/TImportTB.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIniSection.h"

#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchDir directory("fuzz-tabulor-dic");
    const std::string path =
        directory.Write("export.dic", std::string(reinterpret_cast<const char *>(data), size));
    try {
        TImportTB dictionary(path.c_str());
        int32_t named = 0;
        for (int16_t n = 1; n < 1000; ++n) {
            KqString name;
            dictionary.GetVarName(name, n);
            if (name.GetIsEmpty())
                break;
            ++named;
            if (n <= dictionary.GetFormatVarCount() &&
                dictionary.GetFormatSection(n) != dictionary.GetFormatSection(name.GetCString()))
                std::abort();
        }
        if (named != dictionary.GetFormatVarCount() + dictionary.GetStatCount())
            std::abort();
        if (dictionary.GetNoCohortVariables() != (dictionary.GetFormatVarCount() < 2))
            std::abort();
        // Only the fourteen known statistics set bits.
        if ((dictionary.GetStatistics() & ~0x3FFF) != 0)
            std::abort();
        auto copy = dictionary.Clone();
        if (copy->GetStatistics() != dictionary.GetStatistics() ||
            copy->GetFormatVarCount() != dictionary.GetFormatVarCount() ||
            copy->GetFieldDelimiter() != dictionary.GetFieldDelimiter() ||
            copy->GetGzipped() != dictionary.GetGzipped())
            std::abort();
    } catch (const KqException &) {
    }
    return 0;
}
