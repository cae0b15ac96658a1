// Parses untrusted text as a search statement and runs it over a small
// fixed-column file of every searchable field type, within the current set
// and not. Any failure must be a library exception.
#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// The eight fields lie end to end, each ByteOffset being the previous offset plus the previous
// length: N starts at 25 and is 6 long, so D starts at 31. L ends at 40, the RecordLength. Change
// a length here and the later offsets and every row of kData must follow.
constexpr const char *kStructure =
    "[FileInfo]\r\nNumberOfFields=8\r\nRecordLength=40\r\nUse CR=Y\r\nUse LF=Y\r\n"
    "[Field1]\r\nFieldName=A\r\nType=A\r\nLength=6\r\nByteOffset=0\r\n"
    "[Field2]\r\nFieldName=I\r\nType=I\r\nLength=6\r\nByteOffset=6\r\n"
    "[Field3]\r\nFieldName=W\r\nType=W\r\nLength=5\r\nByteOffset=12\r\n"
    "[Field4]\r\nFieldName=S\r\nType=S\r\nLength=4\r\nByteOffset=17\r\n"
    "[Field5]\r\nFieldName=U\r\nType=U\r\nLength=4\r\nByteOffset=21\r\n"
    "[Field6]\r\nFieldName=N\r\nType=N\r\nLength=6\r\nByteOffset=25\r\n"
    "[Field7]\r\nFieldName=D\r\nType=D\r\nLength=8\r\nByteOffset=31\r\n"
    "[Field8]\r\nFieldName=L\r\nType=L\r\nLength=1\r\nByteOffset=39\r\n";

// Each row is 40 characters plus CR LF, cut by position: the first gives A "abc", I 17, W 5, S -3,
// U 9, N 1.5, D 20240101 and L 1. The blank row lets a statement meet fields that hold no value.
constexpr const char *kData = "abc   17    5    -3  9   1.5   202401011\r\n"
                              "ABC   -5    0    0   0   0     199912310\r\n"
                              "                                        \r\n"
                              "zz    2147480  32767655351e10  000101011\r\n";

struct Fixture
{
    // Declared before the file so that it is destroyed after it: the file is closed before its
    // directory goes.
    ScratchDir directory{"fuzz-search"};
    std::unique_ptr<TXDFile> file;
    Fixture()
    {
        directory.Write("data.kqs", kStructure);
        directory.Write("data.txd", kData);
        file = std::make_unique<TXDFile>((directory / "data.txd").c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    std::string statement(reinterpret_cast<const char *>(data), size);
    for (bool within : {false, true}) {
        try {
            // Selects every record again before each pass, so that the search within the set does
            // not depend on what an earlier statement left selected.
            fixture.file->GetSystemSet().AllRecords();
            KqSearchFile(*fixture.file, statement.c_str(), within, KqGlobalNullProgress);
        } catch (const KqException &) {
        }
    }
    return 0;
}
