/*
 * Hands a data file's records to a sort as key and image in one byte string, and writes the sorted
 * images back over the same record numbers. The constructor quiets the file under a transaction
 * and the destructor ends that state, so the object must live until the last record is back.
 * Reading and writing share m_counter: Rewind() must come between them, or writing would start at
 * record N+1.
 */
#include "kq/index/KqSortFileWrapper.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqTransactionOld.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqSortFileWrapper";
} // namespace

KqSortFileWrapper::KqSortFileWrapper(KqFile &file, const KqVector<uint16_t> &keyFields)
    : m_file(file), m_record(file.GetCurrentRecord()), m_counter(0), m_keyLength(0),
      m_transaction(nullptr), m_key(nullptr), m_fields(keyFields)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        m_key = KqRecordKey::Extract(*m_record, keyFields);
        m_keyLength = m_key->GetComparableKeyLength();
        try {
            m_file.SetIndexingState(false);
            m_file.DeactivateListeners(true);
            // A record written back may drop the last reference to a blob
            // that a record not yet written back still names.
            m_file.DelayExternalUpdates();
            m_transaction = m_file.BeginTransaction(true);
            // The index files go under the transaction's write lock, which
            // a copy of the file reads them under: none vanishes from under
            // a copy.
            m_file.ClearIndexes(true);
        } catch (KqException &) {
            // Undoes the setup in reverse order. A failure in here is swallowed so that the throw
            // below still passes on the first error, and the key is deleted by hand because no
            // destructor runs for an object whose constructor threw.
            try {
                if (m_transaction != nullptr)
                    m_file.EndTransaction(m_transaction);
                m_transaction = nullptr;
                m_file.PerformExternalUpdates();
                m_file.ActivateListeners(true);
                m_file.SetIndexingState(true);
            } catch (KqException &) {
            }
            delete m_key;
            throw;
        }
    });
}

KqSortFileWrapper::~KqSortFileWrapper()
{
    try {
        m_file.EndTransaction(m_transaction);
        m_file.PerformExternalUpdates();
        m_file.ActivateListeners(true);
        m_file.SetIndexingState(true);
    } catch (...) {
    }
    delete m_key;
}

bool KqSortFileWrapper::GetIsAtEnd() { return m_counter >= m_file.GetNumRecords(); }

int32_t KqSortFileWrapper::GetNumRecords() { return m_file.GetNumRecords(); }

// With a 10-byte key and a 50-byte image the sort record is 60 bytes and the image begins at
// offset 10.
uint32_t KqSortFileWrapper::GetRecordLength() { return m_keyLength + m_record->GetRecordLength(); }

void KqSortFileWrapper::GetNextRecord(void *buffer)
{
    KqWithCallpath("GetNextRecord()", kClassName, [&] {
        ++m_counter;
        m_file.GotoRecord(m_counter, m_record);
        m_key->SetValue(*m_record, m_fields);
        auto *bytes = static_cast<unsigned char *>(buffer);
        m_key->GetComparableKey(bytes);
        m_record->GetRecordData(bytes + m_keyLength);
    });
}

void KqSortFileWrapper::PutNextRecord(uint32_t, const void *buffer)
{
    KqWithCallpath("PutNextRecord()", kClassName, [&] {
        ++m_counter;
        m_file.GotoRecord(m_counter, m_record);
        // The old image was loaded into m_record by GotoRecord(), so the sorted one has to be set
        // after it; the key in front is skipped.
        m_record->SetRecordData(static_cast<const unsigned char *>(buffer) + m_keyLength);
        m_file.SaveRecord(m_transaction, m_file.GetCurrentRecordNumber(), *m_record);
    });
}
