// Byte-range locks on open file descriptions (fcntl F_OFD_SETLK). Like the
// locks the library was designed for, they conflict between two opens of one
// file even inside one process, and go away when the file is closed. One
// call sets the state of its whole range: a new mode replaces what the same
// open file held there, and Unlocked releases it.
#pragma once

#include <cstdint>

namespace os {

enum class RangeLockMode { Unlocked, Shared, Exclusive };

enum class RangeLockResult { Granted, Busy, Failed };

// A length of 0 reaches to the end of the addressable range. With wait the
// call blocks until the range is free; without it a range held elsewhere
// answers Busy. Failed leaves errno set.
RangeLockResult SetRangeLock(int fd, RangeLockMode mode, int64_t offset, int64_t length, bool wait);

} // namespace os
