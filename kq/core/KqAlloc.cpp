/*
 * Hands out heap blocks while holding back a reserve for the moment the heap runs out. KqAllocate
 * returns a block only while the reserve is held, and creates it again on the next request after a
 * release. Failures go through RaiseMemoryFailure, which frees the reserve before it builds the
 * message and throws.
 */
#include "kq/core/KqAlloc.h"

#include "kq/core/KqException.h"
#include "kq/core/KqMemoryException.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The library runs on one thread, so the reserve needs no lock.
char *g_reserve = nullptr;
KqHeapRefusal g_refusal = nullptr;

constexpr size_t kMessageSize = 128;

char *RequestBlock(size_t bytes)
{
    if (kq_alloc_detail::HeapRefuses(bytes))
        return nullptr;
    // The nothrow form reports failure as null, which lets KqAllocate free the reserve before it
    // raises its own exception.
    return new (std::nothrow) char[bytes];
}

[[noreturn]] void RaiseMemoryFailure(const char *format, int32_t count)
{
    KqReleaseEmergencyReserve();
    char message[kMessageSize];
    std::snprintf(message, sizeof message, format, count);
    throw KqMemoryException(message);
}

} // namespace

bool kq_alloc_detail::HeapRefuses(size_t bytes) { return g_refusal != nullptr && g_refusal(bytes); }

void KqSetHeapRefusalForTesting(KqHeapRefusal refusal) { g_refusal = refusal; }

void KqReleaseEmergencyReserve()
{
    delete[] g_reserve;
    g_reserve = nullptr;
}

bool KqHasEmergencyReserve() { return g_reserve != nullptr; }

void *KqAllocate(int32_t count)
{
    if (count < 0)
        RaiseMemoryFailure("Bad memory allocation request - tried to allocate %d bytes.", count);
    char *block = RequestBlock(static_cast<size_t>(count));
    if (block != nullptr && count != 0)
        block[0] = '\0';
    if (block != nullptr && g_reserve == nullptr) {
        g_reserve = RequestBlock(kKqEmergencyReserveSize);
        // Without a reserve the request counts as failed, so the block just obtained is given back
        // first.
        if (g_reserve == nullptr) {
            delete[] block;
            block = nullptr;
        }
    }
    if (block == nullptr)
        RaiseMemoryFailure("Out of memory - tried to allocate %d bytes.", count);
    return block;
}

void KqFree(void *block) { delete[] static_cast<char *>(block); }

void KqCopyString(char **dest, const char *source, uint16_t extra)
{
    KqWithCallpath("KqCopyString", "KqAlloc", [&] {
        if (dest == nullptr)
            KqThrowException("null pointer: pDest", "KqCopyString");
        // Copying a text onto itself would only replace the block and make the caller's source
        // pointer dangle.
        if (source != nullptr && source == *dest)
            return;
        size_t length = source != nullptr ? std::strlen(source) : 0;
        char *copy = static_cast<char *>(KqAllocate(static_cast<int32_t>(length + extra + 1)));
        if (length != 0)
            std::memcpy(copy, source, length);
        copy[length] = '\0';
        // Freed only after the copy: a failed allocation leaves the old text intact, and source
        // may point into it.
        KqFree(*dest);
        *dest = copy;
    });
}
