// The library's one allocation function and its emergency reserve.
//
// The library's vectors and copied C texts come from KqAllocate. It keeps a
// reserve of 32000 bytes: when a request fails, the reserve goes back to the
// heap first, so that the code reporting the failure still finds memory.
// Growable byte buffers (KqResizableChunk) release the same reserve when
// their reallocation fails.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kKqEmergencyReserveSize = 32000;

// A new block of count bytes; its first byte is 0 when count is not 0, so a
// block used as text starts empty. Raises KqMemoryException for a negative
// count or when the heap refuses.
void *KqAllocate(int32_t count);
// Returns a block of KqAllocate; null is allowed.
void KqFree(void *block);

// Gives the reserve back to the heap (library shut-down, failed requests).
void KqReleaseEmergencyReserve();
bool KqHasEmergencyReserve();

// Replaces the text *dest (a block of KqAllocate or null) by a new block that
// holds a copy of source and room for extra more bytes. A null source gives
// the empty text; the text already held is left alone.
void KqCopyString(char **dest, const char *source, uint16_t extra = 0);

// For tests: while set, every heap request of the library for which the
// predicate answers true is treated as refused by the heap. Null restores
// normal service.
using KqHeapRefusal = bool (*)(size_t bytes);
void KqSetHeapRefusalForTesting(KqHeapRefusal refusal);

// Internal to the data library: the request that the chunk reallocation and
// KqAllocate make of the heap, with the test refusal applied.
namespace kq_alloc_detail {
bool HeapRefuses(size_t bytes);
}
