// The transaction log beside a data file (its name with the extension
// ".klg"), open while the data file is open for writing.
#pragma once

#include "kq/core/KqIOUnbuffered.h"

class KqFile;

class KqFileTransactionLog
{
public:
    static constexpr const char *kExtension = ".klg";
    // Read, write, create, share read, share write.
    static constexpr int kOpenFlags = 0x30B;
    static constexpr int32_t kNumLists = 1;

    explicit KqFileTransactionLog(KqFile &file);
    KqFileTransactionLog(const KqFileTransactionLog &) = delete;
    KqFileTransactionLog &operator=(const KqFileTransactionLog &) = delete;
    virtual ~KqFileTransactionLog();

    KqIOInterface &GetIO() { return m_io; }

private:
    KqIOUnbuffered m_io;
};
