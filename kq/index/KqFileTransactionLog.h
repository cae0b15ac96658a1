// The transaction log beside a data file (its name with the extension
// ".klg"), open while the data file is open for writing.
#pragma once

#include "kq/core/KqIOUnbuffered.h"

class KqFile;

class KqFileTransactionLog
{
public:
    static constexpr const char *kExtension = ".klg";
    static constexpr int kOpenFlags =
        KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_SHARE_READ | KQIO_SHARE_WRITE;
    static constexpr int32_t kNumLists = 1;

    explicit KqFileTransactionLog(KqFile &file);
    KqFileTransactionLog(const KqFileTransactionLog &) = delete;
    KqFileTransactionLog &operator=(const KqFileTransactionLog &) = delete;
    virtual ~KqFileTransactionLog();

    KqIOInterface &GetIO() { return m_io; }

private:
    KqIOUnbuffered m_io;
};
