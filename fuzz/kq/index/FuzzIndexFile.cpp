// Untrusted bytes as an index file: the first byte picks the field the
// index is for, the second the data file's record count, the rest is the
// file. An index that is accepted must find
// every key's records by the key's value, agree with its inverse table, and
// stream back to an index that finds the same, unless decoding its sets
// finds damage that reading leaves to them (a set selecting other than its
// count, a record in two keys), which must be refused as a damaged file.
#include "tests/support/MemoryStream.h"

#include "kq/core/KqSet.h"
#include "kq/index/KqIndex.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqIndexKey.h"
#include "kq/index/KqInverseIndex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct FieldKind
{
    char type;
    int32_t length;
};
constexpr FieldKind kKinds[] = {{'A', 6}, {'A', 7}, {'A', 12}, {'I', 4}, {'S', 2}, {'U', 2},
                                {'W', 4}, {'N', 8}, {'D', 8},  {'L', 1}, {'Y', 3}};

std::vector<int32_t> Members(KqSet &set)
{
    std::vector<int32_t> members;
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
        members.push_back(r);
    return members;
}

void CheckKeys(KqIndex &index)
{
    std::vector<unsigned char> value(index.GetValueLength() + 1u, 0);
    for (int32_t k = 0; k < index.GetNumKeys(); ++k) {
        index.GetKeyByNumber(k, value.data());
        KqSet found(index.GetNumRecords(), false);
        index.Search(value.data(), nullptr, found, false);
        KqSet own(index.GetNumRecords(), false);
        index.GetKeyAt(k).GetSet(own);
        if (Members(found) != Members(own))
            __builtin_trap();
        if (KqInverseIndex *inverse = index.GetInverseIndex()) {
            for (int32_t r : Members(own)) {
                if (inverse->GetKeyNumber(r) != k)
                    __builtin_trap();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const FieldKind &kind = kKinds[data[0] % std::size(kKinds)];
    MemoryStream stream(std::vector<unsigned char>(data + 2, data + size));
    KqIndex index(kind.type, kind.length, data[1]);
    try {
        index.Read(stream, false);
    } catch (KqException &) {
        return 0;
    }
    try {
        CheckKeys(index);
        MemoryStream again;
        index.Write(again, 510);
        again.Rewind();
        KqIndex copy(kind.type, kind.length, index.GetNumRecords());
        copy.Read(again, false);
        if (copy.GetNumKeys() != index.GetNumKeys())
            __builtin_trap();
        CheckKeys(copy);
    } catch (KqIndexFileDamaged &) {
        return 0;
    } catch (KqException &) {
        // What was accepted must be usable and stream back whole.
        __builtin_trap();
    }
    return 0;
}
