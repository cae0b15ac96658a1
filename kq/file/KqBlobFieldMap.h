// Which fields of a record layout are blob fields, and which blob number
// each holds in the record at hand; the blob store raises or lowers the
// reference counts of all a record's blobs at once through it.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqField.h"

#include <cstdint>

class KqFileRecord;

class KqBlobFieldMap
{
public:
    // Takes the blob fields of the layout; every blob number becomes 0.
    void RebindMap(KqPointerVector<KqField> &fields);
    // Reads the blob number of every blob field of the record.
    void SetBlobIDs(KqFileRecord &record);
    void Clear();

    const KqVector<int32_t> &GetBlobNumbers() const { return m_blobNumbers; }

private:
    KqVector<uint16_t> m_fieldNumbers;
    KqVector<int32_t> m_blobNumbers;
};
