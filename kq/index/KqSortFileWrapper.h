// A data file as the input and the output of a sort. Its sort record is the
// comparable encoding of the record's key over the sort fields followed by
// the record's image; records are read in record-number order 1 to N and
// written back over records 1 to N through a locked transaction. While it
// lives, the file keeps no indexes, raises no listener events, and frees no
// blob until every record is back.
#pragma once

#include "kq/core/KqVector.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <cstdint>
#include <vector>

class KqFile;
class KqFileRecord;
class KqRecordKey;
class KqTransactionOld;

class KqSortFileWrapper : public KqSortInput, public KqSortOutput
{
public:
    KqSortFileWrapper(KqFile &file, const KqVector<uint16_t> &keyFields);
    KqSortFileWrapper(const KqSortFileWrapper &) = delete;
    KqSortFileWrapper &operator=(const KqSortFileWrapper &) = delete;
    ~KqSortFileWrapper() override;

    bool GetIsAtEnd() override;
    void GetNextRecord(void *buffer) override;
    int32_t GetNumRecords() override;
    uint32_t GetRecordLength() override;
    void Rewind() override { m_counter = 0; }
    void PutNextRecord(uint32_t length, const void *buffer) override;

    uint16_t GetKeyLength() const { return m_keyLength; }

protected:
    // The record that carries each image between the sort and the file.
    KqFileRecord &GetRecord() { return *m_record; }

private:
    KqFile &m_file;
    KqFileRecord *m_record;
    int32_t m_counter;
    uint16_t m_keyLength;
    KqTransactionOld *m_transaction;
    KqRecordKey *m_key;
    KqVector<uint16_t> m_fields;
    std::vector<unsigned char> m_image;
};
