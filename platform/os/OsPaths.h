// Places of the user's own: the documents folder, and whether a directory
// exists and can be written.
#pragma once

#include <string>

namespace os {

// The XDG documents directory ($XDG_DOCUMENTS_DIR, else "XDG_DOCUMENTS_DIR"
// of the user's user-dirs.dirs), else ~/Documents; ending in '/'.
std::string DocumentsDirectory();

bool DirectoryExists(const std::string &path);
// The directory exists and the user may make files in it.
bool DirectoryWritable(const std::string &path);

} // namespace os
