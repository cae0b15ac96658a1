// Untrusted bytes as a blob store (".kqb"): the store must open or be
// refused as damaged, every blob in use must read within the data area, and
// adding, referencing and releasing blobs on what opened must keep the store
// readable after it is closed and opened again.
#include "kq/core/KqException.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kOpenFlags = KQIO_READ | KQIO_WRITE;

void ReadEveryBlob(KqBlobFile &store)
{
    for (int32_t n = 1; n <= store.GetNumDescriptors(); ++n) {
        if (!store.GetDescriptor(n).GetIsInUse())
            continue;
        KqBlob blob;
        store.GetBlob(n, blob);
        if (blob.GetLength() != static_cast<uint32_t>(store.GetDescriptor(n).m_length))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One directory for the whole run, removed when the process ends.
    static const ScratchDir directory("fuzz-blob");
    const std::string dataName = directory / "data.txd";
    directory.Write("data.kqb", std::string(reinterpret_cast<const char *>(data), size));
    try {
        KqBlobFile store(dataName.c_str(), kOpenFlags);
        ReadEveryBlob(store);
        // Change the store with numbers taken from the input's first bytes.
        for (size_t i = 0; i < size && i < 16; ++i) {
            int32_t n = data[i] % (store.GetNumDescriptors() + 2);
            switch (data[i] % 3) {
            case 0: {
                // A blob of the input's own bytes, no more of them than it has.
                const size_t length = std::min(i * 7, size);
                int32_t added = store.AddBlob(new KqBlob(data, static_cast<uint32_t>(length)));
                store.IncrementReferenceCount(added);
                break;
            }
            case 1:
                if (n >= 1 && n <= store.GetNumDescriptors() && store.GetDescriptor(n).GetIsInUse())
                    store.DecrementReferenceCount(n);
                break;
            default:
                if (n >= 1 && n <= store.GetNumDescriptors() && store.GetDescriptor(n).GetIsInUse())
                    store.IncrementReferenceCount(n);
                break;
            }
        }
    } catch (KqException &) {
        return 0;
    }
    // What the store wrote when it closed opens again, whole.
    try {
        KqBlobFile again(dataName.c_str(), kOpenFlags);
        ReadEveryBlob(again);
    } catch (KqException &error) {
        std::fprintf(stderr, "reopening failed: %s\n", error.GetMessage());
        std::abort();
    }
    return 0;
}
