/*
 * Stores fixed-length records in one file that is written, rewound and then read back. m_count
 * follows the writes and m_read the reads, and the end is reached when they meet, so testing for
 * it needs no file access. Truncate() sets both to zero for another round of writing.
 */
#include "kq/index/KqSortIOWrapper.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqSortIOWrapper";
} // namespace

KqSortIOWrapper::KqSortIOWrapper(const char *fileName, uint32_t recordLength, int32_t bufferBytes,
                                 bool create, bool truncate)
    : m_recordLength(recordLength), m_count(0), m_read(0)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        // Tested before the file is opened; GetNumRecords() divides by this length.
        if (recordLength == 0)
            KqThrowException("Records need to have a length; length of zero is illegal",
                             kClassName);
        int flags =
            KQIO_READ | KQIO_WRITE | (create ? KQIO_CREATE : 0) | (truncate ? KQIO_TRUNCATE : 0);
        m_io.Open(fileName, flags);
        // Held until the file is closed: the mark of a sort at work.
        m_io.Lock(KQLOCK_WRITE, 0, 0);
        m_io.SetBufferSize(bufferBytes);
        m_count = GetNumRecords();
    });
}

KqSortIOWrapper::~KqSortIOWrapper()
{
    try {
        // An exception leaving a destructor would end the program, so a failed close is dropped.
        m_io.Close();
    } catch (...) {
    }
}

void KqSortIOWrapper::GetNextRecord(void *buffer)
{
    KqWithCallpath("GetNextRecord()", kClassName, [&] {
        m_io.Read(buffer, m_recordLength, true);
        ++m_read;
    });
}

int32_t KqSortIOWrapper::GetNumRecords()
{
    return KqWithCallpath("GetNumRecords()", kClassName, [&] {
        // Counts whole records only: 250 bytes at a length of 100 give 2.
        return static_cast<int32_t>(m_io.GetFileSize64() / m_recordLength);
    });
}

void KqSortIOWrapper::Rewind()
{
    KqWithCallpath("Rewind()", kClassName, [&] {
        // Only the read count restarts; m_count stays, so that everything written so far can be
        // read.
        m_read = 0;
        m_io.Flush();
        m_io.Seek64Absolute(0);
    });
}

void KqSortIOWrapper::PutNextRecord(uint32_t, const void *buffer)
{
    KqWithCallpath("PutNextRecord()", kClassName, [&] {
        m_io.Write(buffer, m_recordLength);
        ++m_count;
    });
}

void KqSortIOWrapper::Truncate()
{
    KqWithCallpath("Truncate()", kClassName, [&] {
        m_io.Truncate64(0);
        m_count = 0;
        m_read = 0;
    });
}
