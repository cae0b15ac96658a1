// Places of the user's own: the documents folder, whether a directory
// exists and can be written, and making and filling one.
#pragma once

#include <string>

namespace os {

// The XDG documents directory ($XDG_DOCUMENTS_DIR, else "XDG_DOCUMENTS_DIR"
// of the user's user-dirs.dirs), else ~/Documents; ending in '/'. Empty when
// no home directory is known, so that callers can fall back to their own.
std::string DocumentsDirectory();

bool DirectoryExists(const std::string &path);
// The directory exists and the user may make files in it.
bool DirectoryWritable(const std::string &path);
// Makes the directory and those above it that are missing; true when it
// exists afterwards.
bool MakeDirectories(const std::string &path);
// Copies every plain file of one directory into another that lacks it,
// each written under a temporary name and renamed, so that a copy cut
// short leaves no half file. True when every file is there afterwards.
bool CopyMissingFiles(const std::string &fromDirectory, const std::string &toDirectory);

} // namespace os
