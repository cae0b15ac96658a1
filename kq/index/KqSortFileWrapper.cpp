#include "kq/index/KqSortFileWrapper.h"

#include "kq/core/KqException.h"

KqSortFileWrapper::KqSortFileWrapper(KqFile &file, const KqVector<uint16_t> &) : m_file(file)
{
    KqWithCallpath("Constructor", "KqSortFileWrapper", [] {
        KqThrowNotImplementedError("Sorting a data file is not implemented", "KqSortFileWrapper");
    });
}

KqSortFileWrapper::~KqSortFileWrapper() = default;
