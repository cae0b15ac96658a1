// Sorts a data file in place: the file's records in record-set order are the
// sort's input, and the sorted records are written back through a locked
// transaction with indexing and listeners switched off meanwhile.
#pragma once

#include "kq/core/KqVector.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <cstdint>

class KqFile;

class KqSortFileWrapper : public KqSortInput, public KqSortOutput
{
public:
    KqSortFileWrapper(KqFile &file, const KqVector<uint16_t> &keyFields);
    KqSortFileWrapper(const KqSortFileWrapper &) = delete;
    KqSortFileWrapper &operator=(const KqSortFileWrapper &) = delete;
    ~KqSortFileWrapper() override;

private:
    [[maybe_unused]] KqFile &m_file; // read by the sort, once it is written
};
