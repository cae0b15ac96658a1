// Shared memory mappings of files. Every mapping of one file shares the same
// pages, so two views of it, in one process or in two, see each other's
// changes at once. Also the asking for pages of memory ahead of writing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// The page size; mapped offsets are multiples of it.
int64_t PageSize();

// Maps length bytes of the file from offset (a multiple of the page size);
// nullptr on failure, errno set.
void *MapFile(int fd, int64_t offset, size_t length, bool writable);
// Writes the changed pages of a mapped range to the file.
bool SyncMapping(void *address, size_t length);
bool UnmapFile(void *address, size_t length);

// Has the system supply, in one call, the pages of memory about to be
// written whole (a window's picture), rather than one fault at a time as
// each is first touched. Only whole pages inside the range are asked for;
// false, with nothing done, when there are none or the system cannot (the
// pages then come as before).
bool PrefaultForWriting(void *address, size_t length);

} // namespace os
