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
#include <set>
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
    // In a set: the journal of the set could not be written.
    Journal,
    // In a set: the old file could not be kept aside for the new one.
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
    // Or, where set instead, writes them through the descriptor of the file
    // (named `written`) as the save made it: open, empty, and write locked
    // from its making until it has taken its name or been removed, so that
    // no clean-up of abandoned files takes it meanwhile. Where no target is
    // there yet, the file is made with the permissions any new file gets;
    // otherwise it is readable by its owner only until it takes the old
    // file's.
    std::function<bool(int fd, const std::string &written)> writeHeld = nullptr;
};

struct BesideOptions
{
    // How the temporary files' names begin.
    std::string prefix;
    // Whether each file is flushed to the device before it is renamed.
    // Files that are rebuilt when found missing or damaged may skip it.
    bool sync = true;
    // In a set: called once every file has taken its name, before the old
    // files kept aside are removed. A saver that holds its written files
    // locked lets them go there: they are the set's files now, and a reader
    // of them need not wait for the clean-up.
    std::function<void()> placed = nullptr;
};

// The folder of a path being saved, ending in '/', or "" for a bare name.
// Only '/' parts folders: '\\' is a byte of the name (as in double-byte
// names), not a separator.
std::string FolderOf(const std::string &path);

// Saves one file. False with errno set (and *failure filled, when given)
// when a step fails.
bool WriteBeside(const FileBeside &file, const BesideOptions &options = {},
                 BesideFailure *failure = nullptr);

// Saves files that belong together: every one is written whole before any
// is renamed into place, and a rename that fails puts back the files already
// replaced, so that the set is old or new, never a mix.
//
// A process killed while the set is put in place cannot put it back itself:
// before the first rename, a journal naming every file of the set, its
// written file and the name its old file is kept under is written whole
// beside the first file (kSetJournalPrefix), flushed, and held locked by
// the saver; every other folder of the set holds a pointer back to it
// (kSetPointerPrefix), held the same way, that lists every name the set may
// touch there. Each old file keeps its bytes
// under a second name (a hard link, or where the file system has none, a
// rename) before the new one takes its name. A failure renames the journal
// to kSetUndoPrefix before putting the old files back. RecoverSets finishes
// a set whose journal it finds unlocked (its saver died): forward, where the
// journal still says so (every new file was whole before it was written),
// else back. Where a kept old file or a written file cannot be removed at
// the end, the journal stays (unlocked) for the next recovery to finish.
bool WriteAllBeside(const std::vector<FileBeside> &files, const BesideOptions &options = {},
                    BesideFailure *failure = nullptr);

// The names a set being put in place uses beside its files.
constexpr const char *kSetJournalPrefix = "~replacing-";
constexpr const char *kSetUndoPrefix = "~undoing-";
constexpr const char *kSetKeptPrefix = "~replaced-";
constexpr const char *kSetPointerPrefix = "~partof-";

// A name that stays in its folder: not empty, not "." or "..", no '/' or
// '\\', no control characters, at most 255 bytes.
bool IsPlainName(const std::string &name);
// An absolute folder ending in '/' whose every part is a plain name.
bool IsSetFolder(const std::string &folder);

// One file of a set as its journal names it: plain names, in the journal's
// own folder (folder "") or in another folder of the set, named absolute
// and without links.
struct SetJournalEntry
{
    bool hadOld = false;
    std::string folder;
    std::string target;
    std::string temporary;
    std::string backup;
    bool operator==(const SetJournalEntry &) const = default;
};

std::string SetJournalText(const std::vector<SetJournalEntry> &entries);

// Reads a journal's text; `unique` is the part of the journal's name after
// its prefix, which the kept names of the old files carry. False for
// anything but a journal of plain names that this program could have
// written: a name leading out of its folder, a folder not absolute, a kept
// name not the journal's own, a name used twice.
bool ReadSetJournal(const std::string &text, const std::string &unique,
                    std::vector<SetJournalEntry> &entries);

// One file of a set left unfinished, by the paths its journal gives: the
// file itself, and where its new and its old bytes wait ("" where there is
// no such file now).
struct SetPart
{
    std::string target;
    std::string written;
    std::string kept;
};

// A set cut short that could not be finished or undone: what the user is
// told, so that no mix of old and new files goes unnoticed.
struct UnfinishedSet
{
    // The journal, or where a pointer says it should be.
    std::string journal;
    // Left alone because it names files its folders do not list as the
    // set's (also a folder of the set that is not there); otherwise a step
    // of its recovery failed and the next recovery tries again.
    bool refused = false;
    // Folders the set names that are not there (moved or taken away).
    std::vector<std::string> missing;
    std::vector<SetPart> parts;
    // The pointers to it found in other folders.
    std::vector<std::string> pointers;
};

// What the recovery of a folder found.
struct SetsFound
{
    // Sets finished or undone.
    int recovered = 0;
    // Journals left alone because they name files outside their set (a
    // folder without a pointer back, a name that is not plain) or are not
    // journals at all.
    std::vector<std::string> refused;
    // Names in the folder that sets not finished still need, whether their
    // saver is at work or their recovery could not be done: a clean-up of
    // abandoned files spares them.
    std::set<std::string> needed;
    // Every set cut short found here that stays unfinished, with its parts;
    // a set whose saver is at work is not among them.
    std::vector<UnfinishedSet> unfinished;
};

// Finishes or undoes every set in the folder whose saver died, also a set
// whose journal lies in another folder that this one holds a pointer to; a
// set whose saver is at work is left alone. A step that fails leaves the
// journal for the next call.
SetsFound RecoverSetsIn(const std::string &folder);
// Answers how many sets were finished or undone.
int RecoverSets(const std::string &folder);

} // namespace os
