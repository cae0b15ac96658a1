// The table from record number to key number of a value index: entry r
// (1 .. record count) holds the 0-based number of record r's key, -1 when
// none; entry 0 is unused and stays -1.
//
// Stored forms: version 510 a KqVector<int32_t> stream of record count + 1
// entries; version 420 the entries as raw int32 values.
#pragma once

#include "kq/core/KqVector.h"

#include <cstdint>
#include <vector>

class KqInputStreamInterface;
class KqOutputStreamInterface;

class KqInverseIndex
{
public:
    explicit KqInverseIndex(int32_t numRecords);
    // The table whole, taken over: entry r record r's key, entry 0 -1.
    explicit KqInverseIndex(KqVector<int32_t> &&table);
    KqInverseIndex(const KqInverseIndex &) = delete;
    KqInverseIndex &operator=(const KqInverseIndex &) = delete;
    virtual ~KqInverseIndex();

    int32_t GetNumRecords() const { return static_cast<int32_t>(m_table.size()) - 1; }
    int32_t GetKeyNumber(int32_t recordNumber) const;
    // The entry as it stands, -1 included.
    int32_t GetEntry(int32_t recordNumber) const { return m_table[recordNumber]; }
    void SetKey(int32_t recordNumber, int32_t keyNumber);
    void InsertRecord(int32_t recordNumber, int32_t keyNumber);
    void RemoveRecord(int32_t recordNumber);
    void AddKeyNumber(int32_t keyNumber);
    void RemoveKeyNumber(int32_t keyNumber);

    void Read(KqInputStreamInterface &stream);
    void Write(KqOutputStreamInterface &stream) const;
    void ReadV420(KqInputStreamInterface &stream);
    // Reads the entries of that many records, taking room only as they come.
    void ReadV420(KqInputStreamInterface &stream, int32_t numRecords);
    void WriteV420(KqOutputStreamInterface &stream) const;

private:
    KqVector<int32_t> m_table;
};
