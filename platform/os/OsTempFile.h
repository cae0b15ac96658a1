// Temporary files: the system's temporary directory and uniquely named
// empty files.
#pragma once

#include <string>

namespace os {

// $TMPDIR when it is set and not empty, else "/tmp"; ends in '/'.
std::string TempDirectory();

// Creates an empty file named directory + prefix + a unique part and gives
// its name; false with errno set when none could be made.
bool CreateTempFile(const std::string &directory, const std::string &prefix, std::string &name);

} // namespace os
