// Temporary files: the system's temporary directory and uniquely named
// empty files, and the making of a name that must be new.
#pragma once

#include <string>

namespace os {

// $TMPDIR when it is set and not empty, else "/tmp"; ends in '/'.
std::string TempDirectory();

// Creates an empty file named directory + prefix + a unique part and gives
// its name; false with errno set when none could be made.
bool CreateTempFile(const std::string &directory, const std::string &prefix, std::string &name);

// Creates a file named directory + prefix + a unique part, as CreateTempFile
// does, but with the permissions `mode` less the umask, as the system makes
// any new file, and answers it open for reading and writing: its descriptor,
// or -1 with errno set when none could be made.
int CreateTempFileOpen(const std::string &directory, const std::string &prefix, unsigned mode,
                       std::string &name);

// Creates an empty file of exactly that name when none is there, so that
// of two processes making one name at once only one makes it; false with
// errno set (EEXIST when the name was taken) otherwise.
bool CreateNewFile(const std::string &path);

// A file is saved by writing it beside its name and renaming it over the
// old one. The temporary file is made readable by its owner only, so before
// the rename it takes the permissions the saved file should have: those of
// the file it replaces, or for a new file the ones any new file gets (0666
// less the umask).
unsigned ReplacementMode(const std::string &target);
// Gives the written file those permissions; false with errno set when they
// could not be given.
bool GiveReplacementMode(const std::string &written, const std::string &target);

} // namespace os
