// The small layer over POSIX that stands where the data library expects the
// operating system's own calls: error texts, paths and the program's place.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// The operating system's text for an error number (errno), without a
// trailing line end.
std::string SystemErrorText(int error);

// The text for the last error of the calling thread (errno).
std::string LastErrorText();

// The absolute, normalised form of a path. The file need not exist: the
// path is resolved against the working directory and "." and ".." parts are
// folded textually. Returns an empty string when the working directory
// cannot be read.
std::string FullPath(const std::string &path);

// The full path of the running executable, or an empty string when the
// system does not tell it.
std::string ExecutablePath();

// The directory of the running executable, ending in '/'.
std::string ExecutableDirectory();

// The memory, in bytes, that the program could take without the system
// swapping or refusing it: what the kernel reports available, else the
// free physical memory; -1 when the system does not tell.
int64_t AvailableMemory();

// Sets the C library's heap to keep the memory the program's work frees for
// the work that follows: up to 64 MB free at its top, and blocks of up to
// 32 MB served from it rather than mapped apart. Left to its defaults, the
// heap moves these limits with the largest block freed so far, so that the
// same work costs the page faults of giving its memory back and taking it
// again, or none, by what ran before it. Called once, at the program's
// start; later calls change nothing.
void KeepFreedMemoryForReuse();

} // namespace os
