#include "kq/core/KqTailJournal.h"

#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqNullProgress.h"

#include <cstring>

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
        KqString written;
        KqIOInterface::GetTempFileName(written, KqFileName(data.GetFileName()).GetLocation(),
                                       WritingPrefix(data.GetFileName()));
        try {
            data.Flush();
            nativeint size = data.GetFileSize64();
            m_journal.SetBufferSize(KqIO::kMaximumBufferSize);
            m_journal.Open(written, KQIO_READ | KQIO_WRITE);
            m_journal.Lock(KQLOCK_WRITE, 0, 0);
            unsigned char header[kHeaderSize];
            PutWord(header, from);
            PutWord(header + 8, size);
            m_journal.Write(header, kHeaderSize);
            KqIOInterface::CopyBlockToFile(data, m_journal, kHeaderSize, from, size - from,
                                           KqGlobalNullProgress);
            m_journal.Sync();
            KqIOInterface::PutInPlace(m_name, written);
            m_open = true;
        } catch (...) {
            try {
                m_journal.Close();
            } catch (...) {
            }
            KqIOInterface::Delete(written);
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

void KqTailJournal::Finish()
{
    KqWithCallpath("Finish()", kClassName, [&] {
        m_data.Sync();
        m_journal.Close();
        m_open = false;
        KqIOInterface::Delete(m_name);
    });
}

void KqTailJournal::Undo()
{
    if (!m_open)
        return;
    try {
        m_data.DropChanges();
        PutBack(m_journal, m_data);
        m_journal.Close();
        m_open = false;
        KqIOInterface::Delete(m_name);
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

void KqTailJournal::Recover(const char *dataFileName, bool removeAbandoned)
{
    KqWithCallpath("Recover()", kClassName, [&] {
        KqString name = NameFor(dataFileName);
        KqFileName location(dataFileName);
        if (KqIOInterface::Exists(name)) {
            KqIO journal;
            journal.SetBufferSize(KqIO::kMaximumBufferSize);
            journal.Open(name, KQIO_READ | KQIO_WRITE);
            // A writer at work holds its journal locked.
            if (!journal.TryLock(KQLOCK_WRITE, 0, 0))
                return;
            KqIO data;
            data.SetBufferSize(KqIO::kMaximumBufferSize);
            data.Open(dataFileName, KQIO_READ | KQIO_WRITE | KQIO_SHARE_READ | KQIO_SHARE_WRITE);
            PutBack(journal, data);
            data.Close();
            journal.Close();
            KqIOInterface::Delete(name);
        }
        if (removeAbandoned)
            KqIOInterface::RemoveAbandonedFiles(location.GetLocation(),
                                                WritingPrefix(dataFileName));
    });
}
