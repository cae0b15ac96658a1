// Saving files so that a failure leaves them whole: each file is written to
// a temporary file in its own folder, flushed to the device, and only then
// renamed over its name (the steps are os::WriteAllBeside's). A write, flush
// or rename that fails removes what was written and leaves the old file (or
// no file, where there was none); the caller gets the error, naming the file
// it asked for, not the temporary one.
#pragma once

#include "kq/core/KqString.h"

#include <functional>
#include <string>
#include <vector>

class KqIO;
class KqOutputStreamInterface;

// One file to save: its name and what writes its bytes into the open file.
struct KqFileToWrite
{
    KqString path;
    std::function<void(KqIO &)> write;
    // Added to the message when the file cannot be made in a folder that
    // exists.
    KqString hintWhenNotMade;
};

// The temporary files begin with this; the saver holds each write locked
// until it has taken its place or been removed.
constexpr const char *kSavingPrefix = "~saving-";

// A set of files whose save was cut short and that could not be finished
// or undone: its files may be a mix of old and new until it is.
struct KqUnfinishedSave
{
    // The set's record (its journal), or where it should be.
    std::string journal;
    // Left alone because it names files its folders do not list as its own,
    // or names a folder that is not there; otherwise finishing it failed
    // and the next save into its folder tries again.
    bool refused = false;
    // What the user is told: which files, where their old and new bytes
    // wait, and what to do.
    KqString message;
};

// What savers that died left in the folder: a set cut short while it was
// put in place is finished or undone (os::RecoverSetsIn), also one whose
// journal lies in another folder of the set, then the temporary files are
// removed. Every save runs it over the folders it writes into; the files of
// savers at work, held locked, stay, and so do those of a set that could
// not be finished. Answers the sets found that stay unfinished, left as
// they are.
std::vector<KqUnfinishedSave> KqRemoveAbandonedSaves(const char *folder);

// Where a save tells the user of the unfinished sets it finds in the folders
// it writes into (the save itself goes ahead), each set once while the
// program runs; nothing is told while none is set.
void KqSetUnfinishedSaveNotice(std::function<void(const KqString &message)> notice);

// Saves one file.
void KqWriteBeside(const char *path, const std::function<void(KqIO &)> &write);

// Saves files that belong together: every one is written whole before any
// is renamed into place, and a rename that fails puts back the files already
// replaced, so that the set is old or new, never a mix; a set cut short by a
// kill is finished or undone by the next save into its folder or the next
// KqRemoveAbandonedSaves there.
void KqWriteAllBeside(const std::vector<KqFileToWrite> &files);

// Saves one file whose writer opens the temporary file itself, by the name
// it is given: to lock it while it is written, so that one left by a writer
// that died is known by its free lock, or to write it through another
// object. `prefix` begins the temporary file's name. Without `sync` the file
// is not flushed to the device before the rename: for files that are built
// again when found missing.
void KqWriteBesideNamed(const char *path, const char *prefix, bool sync,
                        const std::function<void(const char *written)> &write);

// Saves one file that a writer fills in sequence through the stream it is
// given. The file beside its name is made, opened and write locked at once
// and stays so until it has taken its name, so that one left by a writer
// that died is known by its free lock; the bytes reach it in large blocks.
// `prefix` and `sync` are as for KqWriteBesideNamed.
void KqWriteBesideHeld(const char *path, const char *prefix, bool sync,
                       const std::function<void(KqOutputStreamInterface &)> &write);
