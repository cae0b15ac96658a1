// Changing a file in place where the change moves every byte after a point
// (a line deleted or inserted in the middle) takes more than one write: a
// process killed between them, or a write the device refuses, would leave
// part of the old bytes and part of the new. Before such a change the bytes
// from that point to the end are saved beside the file (its name +
// "~shift"), together with the file's size, and flushed to the device; the
// journal is renamed into its place only once whole, so that where it
// exists it can be trusted. The writer holds the journal write locked from
// the moment it is made until it is removed: once the change is on the
// device, the journal is removed first and let go after, so that no other
// process ever finds a journal of a living writer unlocked.
//
// A failed change is undone at once from the journal; one cut short by a
// crash is undone by the next open of the file, or by the first lock any
// process takes on it, whenever it opened (Recover): the saved bytes go
// back and the file to its old size, under the data file's write lock. A
// journal found in place is never replaced by another.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/core/KqString.h"

#include <functional>

class KqTailJournal
{
public:
    static constexpr const char *kSuffix = "~shift";

    // Saves the bytes of the open file from `from` on, after writing back
    // what its buffer holds. A failure leaves no journal and the file as it
    // was.
    KqTailJournal(KqIO &data, nativeint from);
    KqTailJournal(const KqTailJournal &) = delete;
    KqTailJournal &operator=(const KqTailJournal &) = delete;
    // A journal neither finished nor undone is kept for the next open.
    ~KqTailJournal();

    // The change is whole: the file goes to the device, then the journal is
    // removed.
    void Finish();
    // The change failed: the file's unwritten bytes are dropped, the saved
    // bytes put back and the journal removed. When even that fails, the
    // journal stays for the next open to put back.
    void Undo();

    // Runs `change`, which moves every byte of the file after `from` when
    // `moves`, under a journal of those bytes. When the change fails,
    // `failed` first drops what the caller's own buffers hold of it; the
    // change is then undone and the failure goes on to the caller.
    static void Guard(KqIO &data, nativeint from, bool moves, const std::function<void()> &change,
                      const std::function<void()> &failed);

    static KqString NameFor(const char *dataFileName);
    // The name a journal is written under until whole (the journal's name
    // + "ing"), unless another writer holds it.
    static KqString WritingName(const char *dataFileName);
    // Removes a journal not yet whole that a writer that died left under
    // that name: one look by name.
    static void RemoveAbandonedWriting(const char *dataFileName);
    // How the names of journals not yet whole begin: those a writer that
    // died left, unlocked, are removed.
    static KqString WritingPrefix(const char *dataFileName);
    // For an open: undoes a change left by a writer that died, under the
    // data file's write lock, and takes away the note of a write it left
    // under way (KqGrowthNote), which names bytes put back, unless another
    // open writes the file. Nothing happens when there is no journal, a
    // living writer holds it, or it is gone once its lock is had (its writer
    // finished meanwhile). Refused when the data file stays locked by
    // another while a dead writer's change waits to be undone. A journal left
    // unfinished goes too: with `removeAbandoned` every one of the folder
    // (WritingPrefix), without it only the one under WritingName, looked
    // for by name, so that an open does not grow with the folder.
    static void Recover(const char *dataFileName, bool removeAbandoned = true);
    // Whether a journal of the data file waits to be put back. Only for a
    // process that holds a lock of the data file: no writer is then between
    // making and removing its journal, so one there was left by a writer
    // gone, even while another process's look or undo holds it.
    static bool IsAbandoned(const char *dataFileName);

private:
    static void PutBack(KqIO &journal, KqIO &data);
    // Removes the journal while it is still held, then lets it go.
    void RemoveHeld();

    KqIO &m_data;
    KqIO m_journal;
    KqString m_name;
    bool m_open = false;
};
