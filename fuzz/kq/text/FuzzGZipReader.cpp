// Reads untrusted bytes as a gzip-compressed text file. With an even first
// byte the rest is the file as it stands; with an odd one the rest is
// compressed first and its trailer then forged from the input's next four
// bytes, so that stored sizes disagree with the data. Every record is read
// in sequence. Any failure must be a library exception.
#include "FuzzSupport.h"

#include "kq/core/KqException.h"
#include "kq/text/GZipFile.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchDir directory("fuzz-gzip");
    if (size < 5)
        return 0;
    std::string path = directory / "data.gz";
    directory.Write("data.kqs", fuzztext::kStructure);
    std::string rest(reinterpret_cast<const char *>(data) + 5, size - 5);
    if (data[0] % 2 == 0) {
        directory.Write("data.gz", rest);
    } else {
        gzFile out = gzopen(path.c_str(), "wb");
        gzwrite(out, rest.data(), static_cast<unsigned>(rest.size()));
        gzclose(out);
        std::string bytes = ReadWholeFile(path);
        bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char *>(data) + 1, 4);
        directory.Write("data.gz", bytes);
    }
    try {
        GZipFile file(path.c_str());
        int32_t count = file.GetNumRecords();
        for (int32_t n = 1; n <= count && n <= 200; ++n)
            file.GotoRecord(n, nullptr);
    } catch (const KqException &) {
    }
    return 0;
}
