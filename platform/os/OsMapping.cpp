/*
 * Wraps the system's page-size, mapping, flushing and unmapping calls, turning their failure codes
 * into nullptr or false, and rounds a range inward to whole pages before asking for them to be
 * populated.
 */
#include "platform/os/OsMapping.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace os {

int64_t PageSize()
{
    static const int64_t size = ::sysconf(_SC_PAGESIZE);
    return size;
}

void *MapFile(int fd, int64_t offset, size_t length, bool writable)
{
    int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void *address = ::mmap(nullptr, length, protection, MAP_SHARED, fd, static_cast<off_t>(offset));
    return address == MAP_FAILED ? nullptr : address;
}

bool SyncMapping(void *address, size_t length) { return ::msync(address, length, MS_SYNC) == 0; }

bool UnmapFile(void *address, size_t length) { return ::munmap(address, length) == 0; }

bool PrefaultForWriting(void *address, size_t length)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<uintptr_t>(PageSize());
    const auto from = reinterpret_cast<uintptr_t>(address);
    // The start rounds up and the end down: with 4096-byte pages, address 5000 and length 10000
    // give 8192 to 12288, one page.
    const uintptr_t start = (from + page - 1) & ~(page - 1);
    const uintptr_t end = (from + length) & ~(page - 1);
    return end > start &&
           ::madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE) == 0;
#else
    (void)address;
    (void)length;
    return false;
#endif
}

} // namespace os
