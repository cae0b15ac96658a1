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

// Whether another open of the file (in any process, this one included)
// holds a lock on some byte of the range: one look, which neither waits nor
// takes anything. False where the system cannot tell.
bool RangeLockedElsewhere(int fd, int64_t offset, int64_t length);

// The last byte a lock can name. The data library's locks that reach to the
// end of a file stop short of it: an open that may write the file holds it
// shared (never waited for, never in anyone's way), so that a reader asks
// in one look whether some open writes the file now. The mark goes with
// the open, or with its process however that ends.
inline constexpr int64_t kWriterMarkByte = INT64_MAX;

} // namespace os
