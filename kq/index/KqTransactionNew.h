// A logged transaction: its record actions are written to the file's
// transaction log, to be committed or rolled back later.
#pragma once

class KqFile;

class KqTransactionNew
{
public:
    KqTransactionNew(KqFile &file, char kind, const char *text);
    KqTransactionNew(const KqTransactionNew &) = delete;
    KqTransactionNew &operator=(const KqTransactionNew &) = delete;
    virtual ~KqTransactionNew();
};
