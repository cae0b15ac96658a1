// Reads a record-number set from untrusted bytes; a set that is accepted
// must decode, count and stream back to the same records.
#include "tests/support/MemoryStream.h"

#include "kq/core/KqSet.h"

#include <cstddef>
#include <cstdint>

namespace {

// Larger sets are accepted but not walked, to keep each run short.
constexpr int32_t kLargestWalked = 1 << 20;

std::vector<int32_t> Members(KqSet &set)
{
    std::vector<int32_t> members;
    for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
        members.push_back(r);
    return members;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryStream stream(std::vector<unsigned char>(data, data + size));
    KqSet set;
    try {
        set.Read(stream);
    } catch (KqException &) {
        return 0;
    }
    if (set.GetNumRecords() > kLargestWalked)
        return 0;
    std::vector<int32_t> members = Members(set);
    if (static_cast<int32_t>(members.size()) != set.GetCount())
        __builtin_trap();
    MemoryStream again;
    set.Write(again);
    again.Rewind();
    KqSet copy;
    copy.Read(again);
    if (Members(copy) != members)
        __builtin_trap();
    set.NotSet();
    if (set.GetCount() + static_cast<int32_t>(members.size()) != set.GetNumRecords())
        __builtin_trap();
    return 0;
}
