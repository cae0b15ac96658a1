#include "kq/core/KqTailJournal.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqNullProgress.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

const char *const kClassName = "KqTailJournal";
// The header: where the saved bytes belong, then the file's size.
constexpr uint32_t kHeaderSize = 16;

void PutWord(unsigned char *to, int64_t value)
{
    for (int i = 0; i < 8; ++i)
        to[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
}

int64_t GetWord(const unsigned char *from)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | from[i];
    return static_cast<int64_t>(value);
}

} // namespace

// Journals are written under this name, beside the file, until whole; one
// left by a writer that died while writing it is removed.
KqString KqTailJournal::WritingPrefix(const char *dataFileName)
{
    KqString prefix(KqFileName(dataFileName).GetCompleteFileName());
    prefix << KqTailJournal::kSuffix << "ing";
    return prefix;
}

KqString KqTailJournal::WritingName(const char *dataFileName)
{
    KqString name(dataFileName);
    name << kSuffix << "ing";
    return name;
}

void KqTailJournal::RemoveAbandonedWriting(const char *dataFileName)
{
    KqWithCallpath("RemoveAbandonedWriting()", kClassName, [&] {
        const KqString name = WritingName(dataFileName);
        if (!KqIOInterface::Exists(name))
            return;
        KqIO writing;
        try {
            writing.Open(name, KQIO_READ | KQIO_WRITE);
        } catch (KqException &) {
            return;
        }
        // Removed under the lock: its writer died before it was whole.
        if (writing.TryLock(KQLOCK_WRITE, 0, 0) && writing.IsStillNamed())
            KqIOInterface::Delete(name);
        writing.Close();
    });
}

KqString KqTailJournal::NameFor(const char *dataFileName)
{
    KqString name(dataFileName);
    name << kSuffix;
    return name;
}

KqTailJournal::KqTailJournal(KqIO &data, nativeint from) : m_data(data)
{
    KqWithCallpath("KqTailJournal()", kClassName, [&] {
        m_name = NameFor(data.GetFileName());
        data.Flush();
        nativeint size = data.GetFileSize64();
        m_journal.SetBufferSize(KqIO::kMaximumBufferSize);
        // Made locked: a clean-up of abandoned journals in another process
        // never takes it, from its making to its removal. It is written under
        // one name the data file's opens look for (one left by a writer that
        // died is taken over), or, while another writer holds that one,
        // under a name of its own.
        const KqString writing = WritingName(data.GetFileName());
        bool named = false;
        try {
            m_journal.Open(writing, KQIO_READ | KQIO_WRITE | KQIO_CREATE);
            named = m_journal.TryLock(KQLOCK_WRITE, 0, 0) && m_journal.IsStillNamed();
            if (named)
                m_journal.Truncate64(m_journal.GetFileSize64());
            else
                m_journal.Close();
        } catch (KqException &) {
            try {
                m_journal.Close();
            } catch (KqException &) {
            }
            named = false;
        }
        if (!named)
            m_journal.CreateHeld(KqFileName(data.GetFileName()).GetLocation(),
                                 WritingPrefix(data.GetFileName()));
        KqString written(m_journal.GetFileName());
        try {
            unsigned char header[kHeaderSize];
            PutWord(header, from);
            PutWord(header + 8, size);
            m_journal.Write(header, kHeaderSize);
            KqIOInterface::CopyBlockToFile(data, m_journal, kHeaderSize, from, size - from,
                                           KqGlobalNullProgress);
            m_journal.Sync();
            // Another writer's journal is what puts its bytes back: never
            // replaced.
            if (KqIOInterface::Exists(m_name))
                KqThrowException("A change to \"%s\" was cut short and waits to be undone from "
                                 "\"%s\"; no other change moves its bytes before.",
                                 kClassName, data.GetFileName(), m_name.GetCString());
            KqIOInterface::PutInPlace(m_name, written);
            m_open = true;
        } catch (...) {
            try {
                KqIOInterface::Delete(written);
            } catch (...) {
            }
            try {
                m_journal.Close();
            } catch (...) {
            }
            throw;
        }
    });
}

KqTailJournal::~KqTailJournal()
{
    try {
        m_journal.Close();
    } catch (...) {
    }
}

void KqTailJournal::RemoveHeld()
{
    // Removed before it is let go: an open in another process that found it
    // then takes its lock only once its name is gone, and leaves it alone.
    KqIOInterface::Delete(m_name);
    m_open = false;
    m_journal.Close();
}

void KqTailJournal::Finish()
{
    KqWithCallpath("Finish()", kClassName, [&] {
        m_data.Sync();
        RemoveHeld();
    });
}

void KqTailJournal::Undo()
{
    if (!m_open)
        return;
    try {
        m_data.DropChanges();
        PutBack(m_journal, m_data);
        RemoveHeld();
    } catch (KqException &) {
        // Kept, unlocked, for the next open.
        try {
            m_journal.Close();
        } catch (...) {
        }
        m_open = false;
    }
}

void KqTailJournal::PutBack(KqIO &journal, KqIO &data)
{
    unsigned char header[kHeaderSize];
    journal.Seek64Absolute(0);
    journal.Read(header, kHeaderSize, true);
    const int64_t from = GetWord(header);
    const int64_t size = GetWord(header + 8);
    if (from < 0 || size < from || journal.GetFileSize64() - kHeaderSize != size - from)
        KqThrowException("A change to \"%s\" was cut short, and the copy needed to undo it, "
                         "\"%s\", is damaged.",
                         kClassName, data.GetFileName(), journal.GetFileName());
    KqIOInterface::CopyBlockToFile(journal, data, from, kHeaderSize, size - from,
                                   KqGlobalNullProgress);
    nativeint now = data.GetFileSize64();
    if (now > size)
        data.Truncate64(now - size);
    data.Sync();
}

namespace {

// How long an open waits for the data file's write lock before a dead
// writer's change can be undone: others hold it only while they read or
// write, under a moment.
constexpr int kRecoverWaitMilliseconds = 5000;

bool LockForRecovery(KqIO &data)
{
    for (int waited = 0; waited < kRecoverWaitMilliseconds; ++waited) {
        if (data.TryLock(KQLOCK_WRITE, 0, 0))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The journal of the data file open and write locked, when there is one
// and its writer is gone; false otherwise.
bool HoldAbandoned(KqIO &journal, const char *name)
{
    // Writers at work make and remove their journals one after the other:
    // one seen may be gone by the time it is opened, and the next one there.
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        if (!KqIOInterface::Exists(name))
            return false;
        try {
            journal.Open(name, KQIO_READ | KQIO_WRITE);
            break;
        } catch (KqException &) {
            if (attempt + 1 == kAttempts)
                throw;
        }
    }
    // A writer at work holds its journal locked; one that finished removed
    // it before letting it go, so that the file held here has no name.
    return journal.TryLock(KQLOCK_WRITE, 0, 0) && journal.IsStillNamed();
}

} // namespace

void KqTailJournal::Recover(const char *dataFileName, bool removeAbandoned)
{
    KqWithCallpath("Recover()", kClassName, [&] {
        KqString name = NameFor(dataFileName);
        KqFileName location(dataFileName);
        // The large buffers are taken only for a journal to put back: most
        // opens find none.
        KqIO journal;
        if (HoldAbandoned(journal, name)) {
            journal.SetBufferSize(KqIO::kMaximumBufferSize);
            KqIO data;
            data.SetBufferSize(KqIO::kMaximumBufferSize);
            data.Open(dataFileName, KQIO_READ | KQIO_WRITE | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
            // No reader under its lock sees the lines move back.
            if (!LockForRecovery(data))
                KqThrowException("A change to \"%s\" was cut short, and it cannot be undone while "
                                 "another holds the file locked.",
                                 kClassName, dataFileName);
            if (journal.IsStillNamed()) {
                PutBack(journal, data);
                // The note of a write the dead writer left under way names
                // bytes just put back: it vouches for no part line now.
                data.RemoveAbandonedGrowthNote();
                KqIOInterface::Delete(name);
            }
            data.Close();
            journal.Close();
        }
        if (removeAbandoned)
            KqIOInterface::RemoveAbandonedFiles(location.GetLocation(),
                                                WritingPrefix(dataFileName));
        else
            RemoveAbandonedWriting(dataFileName);
    });
}

bool KqTailJournal::IsAbandoned(const char *dataFileName)
{
    return KqWithCallpath("IsAbandoned()", kClassName, [&] {
        // Not by trying its lock: another process looking at the same
        // moment, or waiting to put it back, holds it, and the lines
        // would be read as the dead writer left them.
        return KqIOInterface::Exists(NameFor(dataFileName));
    });
}

void KqTailJournal::Guard(KqIO &data, nativeint from, bool moves,
                          const std::function<void()> &change, const std::function<void()> &failed)
{
    std::unique_ptr<KqTailJournal> journal;
    if (moves)
        journal = std::make_unique<KqTailJournal>(data, from);
    try {
        change();
        if (journal != nullptr)
            journal->Finish();
    } catch (KqException &) {
        failed();
        if (journal != nullptr)
            journal->Undo();
        throw;
    }
}
