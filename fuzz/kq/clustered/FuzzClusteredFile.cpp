// Damages a small clustered file as untrusted bytes say and works on it.
// The first byte chooses whether the index file is dropped (so that the
// index is rebuilt from the data file); the rest are triples of a two-byte
// position in the index and data bytes, taken together, and a byte that is
// XORed there. The file is opened, counted, read by position and key,
// dumped, and changed by inserts and deletes. Any failure must be a library
// exception.
#include "kq/clustered/KqBTreeIndex.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFileRecord.h"
#include "tests/support/ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {
void Fill(KqFileRecord &record, int n)
{
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", n);
    record.PutAlpha(0, key);
    record.PutAlpha(1, "value");
}

// The good index and data bytes: 700-byte keys and 800-byte records, so
// that 40 records make a tree of several levels.
struct Good
{
    std::string structure, index, data;
};

const Good &GoodFiles(const ScratchDir &directory)
{
    static const Good good = [&] {
        std::string name = directory / "good.kqf";
        KqPointerVector<KqField> fields;
        for (const char *fieldName : {"Key", "Value"}) {
            auto *field = new KqField;
            field->SetName(fieldName, nullptr, nullptr, -1);
            field->SetAttributes(static_cast<uint16_t>(fields.size()), 'A',
                                 fields.empty() ? 700 : 99, 0, -1);
            fields.push_back(field);
        }
        PADFileClustered maker;
        maker.PackFields(fields);
        maker.Create(name.c_str(), fields, 1, false);
        {
            PADFileClustered file(name.c_str(), KQIO_READ | KQIO_WRITE);
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            for (int i = 1; i <= 40; ++i) {
                Fill(*record, 2 * i);
                file.DataAdd(*record);
            }
        }
        return Good{ReadWholeFile(directory / "good.kqs"), ReadWholeFile(directory / "good.kqx"),
                    ReadWholeFile(directory / "good.kqf")};
    }();
    return good;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchDir directory("fuzz-clustered");
    if (size == 0)
        return 0;
    const Good &good = GoodFiles(directory);
    std::string bytes = good.index + good.data;
    for (size_t i = 1; i + 2 < size; i += 3) {
        size_t at = (size_t{data[i]} << 8 | data[i + 1]) * 61 % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ data[i + 2]);
    }
    directory.Write("data.kqs", good.structure);
    directory.Write("data.kqf", bytes.substr(good.index.size()));
    if (data[0] & 1)
        std::remove((directory / "data.kqx").c_str());
    else
        directory.Write("data.kqx", bytes.substr(0, good.index.size()));
    try {
        PADFileClustered file((directory / "data.kqf").c_str(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        int32_t count = file.GetNumRecords();
        for (int32_t n = 1; n <= count && n <= 100; ++n)
            file.GotoRecord(n, record.get());
        KqString text;
        file.GetBTreeIndex()->Dump(text);
        for (int i = 1; i <= 20; ++i) {
            Fill(*record, i);
            file.GotoRecordByPrimaryKeys(*record, nullptr);
            Fill(*record, 2 * i + 1);
            file.DataAdd(*record);
        }
        for (int i = 1; i <= 30; ++i) {
            Fill(*record, i);
            try {
                file.DataRemove(*record, nullptr);
            } catch (const KqException &) {
            }
        }
        while (file.GetNumRecords() > 0)
            file.DataDelete(1, nullptr);
    } catch (const KqException &) {
    }
    return 0;
}
