// Reads untrusted bytes as a compressed binary file: the first two bytes
// give the length of the structure file's text, which follows; the rest is
// the data file, after a header whose length the next byte gives. Every
// record is read through every getter, then records are inserted, changed
// and deleted. Any failure must be a library exception.
#include "kq/clustered/CBFFile.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFileRecord.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchDir directory("fuzz-cbf");
    if (size < 3)
        return 0;
    size_t structureLength = (size_t{data[0]} << 8 | data[1]) % (size - 2);
    uint32_t header = data[2] % 32;
    const char *bytes = reinterpret_cast<const char *>(data) + 3;
    size_t rest = size - 3;
    if (structureLength > rest)
        structureLength = rest;
    directory.Write("data.kqs", std::string(bytes, structureLength));
    directory.Write("data.cbf", std::string(bytes + structureLength, rest - structureLength));
    try {
        CBFFile file((directory / "data.cbf").c_str(), KQIO_READ | KQIO_WRITE, nullptr, nullptr,
                     header);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        int32_t count = file.GetNumRecords();
        char text[64];
        for (int32_t n = 1; n <= count && n <= 100; ++n) {
            file.GotoRecord(n, record.get());
            for (uint16_t f = 0; f < file.GetNumFields(); ++f) {
                try {
                    record->GetLong(f);
                    record->GetNumber(f);
                    record->GetShort(f);
                    record->GetUnsignedShort(f);
                    record->GetAlpha(f, text, sizeof text, true);
                } catch (const KqException &) {
                }
            }
        }
        file.DataAppend(*record);
        file.DataInsert(1, *record);
        file.DataModify(1, *record, record.get());
        file.DataDelete(file.GetNumRecords(), nullptr);
        file.Empty();
    } catch (const KqException &) {
    }
    return 0;
}
