/*
 * Maps record numbers to key numbers through a table indexed directly by record number, with an
 * extra entry 0 and -1 for a record without a key. The owner must report both kinds of change:
 * InsertRecord and RemoveRecord shift the entries when records move, while AddKeyNumber and
 * RemoveKeyNumber renumber their contents when keys come or go. The table can be stored as a
 * vector stream or, by the V420 methods, as bare numbers without a count.
 */
#include "kq/index/KqInverseIndex.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

#include <algorithm>

namespace {
constexpr const char *kClassName = "KqInverseIndex";
} // namespace

KqInverseIndex::KqInverseIndex(int32_t numRecords)
{
    KqWithStdCallpath("Constructor()", kClassName, [&] {
        // One entry more than there are records, so that numbers from 1 need no adjustment. A
        // negative count is taken as 0.
        m_table.assign(static_cast<size_t>(numRecords < 0 ? 0 : numRecords) + 1, -1);
    });
}

KqInverseIndex::KqInverseIndex(KqVector<int32_t> &&table)
{
    // Swapped, not copied: the library's vector has no move of its own.
    m_table.swap(table);
    // Entry 0 has to exist even for an empty table, as the loops over records start at 1.
    if (m_table.empty())
        m_table.assign(1, -1);
    m_table.SetLowerBound(0);
}

KqInverseIndex::~KqInverseIndex() = default;

int32_t KqInverseIndex::GetKeyNumber(int32_t recordNumber) const
{
    return KqWithCallpath("GetKeyNumber()", kClassName, [&] {
        int32_t key = m_table[recordNumber];
        if (key < 0)
            KqThrowException("No key set for record %d", kClassName, recordNumber);
        return key;
    });
}

void KqInverseIndex::SetKey(int32_t recordNumber, int32_t keyNumber)
{
    KqWithCallpath("SetKey()", kClassName, [&] { m_table[recordNumber] = keyNumber; });
}

void KqInverseIndex::InsertRecord(int32_t recordNumber, int32_t keyNumber)
{
    KqWithStdCallpath("InsertRecord()", kClassName, [&] {
        // A number equal to the table's size is allowed and appends: with 10 records there are 11
        // entries, and 11 is the next record.
        if (recordNumber < 0 || static_cast<size_t>(recordNumber) > m_table.size())
            KqThrowVectorIndexError(recordNumber, 0, m_table.size());
        m_table.insert(m_table.begin() + recordNumber, keyNumber);
    });
}

void KqInverseIndex::RemoveRecord(int32_t recordNumber)
{
    KqWithCallpath("RemoveRecord()", kClassName, [&] {
        (void)m_table[recordNumber]; // the range test
        m_table.erase(m_table.begin() + recordNumber);
    });
}

// Makes room for a new key: with keyNumber 3, entries 1, 3, 5 become 1, 4, 6. Call it before
// SetKey enters the new number, or that entry would move as well.
void KqInverseIndex::AddKeyNumber(int32_t keyNumber)
{
    for (size_t r = 1; r < m_table.size(); ++r) {
        if (m_table.Base::operator[](r) >= keyNumber)
            ++m_table.Base::operator[](r);
    }
}

// Closes the gap a key leaves: with keyNumber 3, entries 1, 4, 5 become 1, 3, 4. Entries equal to
// keyNumber are not changed, so a record still carrying it would then point to the following key.
void KqInverseIndex::RemoveKeyNumber(int32_t keyNumber)
{
    if (m_table.size() < 2)
        return;
    for (size_t r = 1; r < m_table.size(); ++r) {
        if (m_table.Base::operator[](r) > keyNumber)
            --m_table.Base::operator[](r);
    }
}

void KqInverseIndex::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] { m_table.Read(stream); });
}

void KqInverseIndex::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] { m_table.WriteAsArray(stream); });
}

void KqInverseIndex::ReadV420(KqInputStreamInterface &stream)
{
    KqWithCallpath("ReadV420", kClassName, [&] {
        // The table's present size decides how many numbers are read, entry 0 included, so it must
        // already be sized for the file.
        for (size_t r = 0; r < m_table.size(); ++r)
            m_table.Base::operator[](r) = stream.ReadLong();
    });
}

void KqInverseIndex::ReadV420(KqInputStreamInterface &stream, int32_t numRecords)
{
    KqWithStdCallpath("ReadV420", kClassName, [&] {
        KqVector<int32_t> table;
        // The 64-bit counter lets the loop end even when numRecords is the largest int32_t.
        for (int64_t r = 0; r <= numRecords; ++r)
            table.push_back(stream.ReadLong());
        // Swapped in only once complete, so a read that throws leaves the old table.
        m_table.swap(table);
    });
}

void KqInverseIndex::WriteV420(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("WriteV420", kClassName, [&] {
        // Entry 0 is written too, as both ReadV420 forms expect it.
        for (int32_t entry : m_table)
            stream.WriteLong(entry);
    });
}
