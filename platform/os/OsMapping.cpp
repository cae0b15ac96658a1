#include "platform/os/OsMapping.h"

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

} // namespace os
