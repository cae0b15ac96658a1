// Saving files so that a failure leaves them whole: each file is written to
// a temporary file in its own folder (so that the rename stays on one file
// system), flushed to the device, given the permissions the saved file
// should have, and only then renamed over its name. A step that fails
// removes what was written and leaves the old file, or no file where there
// was none.
//
// Every step goes through OsFile.h and OsTempFile.h, so the fault seam of
// OsFault.h reaches each of them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace os {

// The step of a save that failed.
enum class BesideStep {
    None,
    // The target's folder does not exist (errno is ENOENT).
    NoFolder,
    // No temporary file could be made in the folder.
    MakeTemporary,
    // The writer failed.
    Write,
    // The written file could not be flushed to the device.
    Sync,
    // In a set: the old file could not be moved out of the new one's way.
    MoveAside,
    // The written file could not take the target's name.
    Place,
};

struct BesideFailure
{
    BesideStep step = BesideStep::None;
    // Which file of the set failed.
    size_t file = 0;
    // The target's folder as the save used it ("" for the working folder).
    std::string folder;
    // The temporary file made for it, where one was made (already removed).
    std::string temporary;
};

struct FileBeside
{
    std::string target;
    // Writes the file's bytes into the file of that name, which exists and
    // is empty. Answers false with errno set when it fails; an exception
    // passes through once the save is undone.
    std::function<bool(const std::string &written)> write;
};

struct BesideOptions
{
    // How the temporary files' names begin.
    std::string prefix;
    // Whether each file is flushed to the device before it is renamed.
    // Files that are rebuilt when found missing or damaged may skip it.
    bool sync = true;
};

// The folder of a path, ending in '/', or "" for a bare name.
std::string FolderOf(const std::string &path);

// Saves one file. False with errno set (and *failure filled, when given)
// when a step fails.
bool WriteBeside(const FileBeside &file, const BesideOptions &options = {},
                 BesideFailure *failure = nullptr);

// Saves files that belong together: every one is written whole before any
// is renamed into place, and a rename that fails puts back the files already
// replaced, so that the set is old or new, never a mix.
bool WriteAllBeside(const std::vector<FileBeside> &files, const BesideOptions &options = {},
                    BesideFailure *failure = nullptr);

} // namespace os
