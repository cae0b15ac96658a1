#include "kq/index/KqFileTransactionLog.h"

#include "kq/core/KqFileName.h"
#include "kq/file/KqFile.h"

KqFileTransactionLog::KqFileTransactionLog(KqFile &file)
{
    KqWithCallpath("Constructor", "KqFileTransactionLog", [&] {
        KqFileName name(file.GetFileName());
        name.SetExtension(kExtension);
        // The log's list header is written by the first logged transaction;
        // until then an empty log holds no transactions.
        m_io.Open(name.GetFullPath(), kOpenFlags);
    });
}

KqFileTransactionLog::~KqFileTransactionLog()
{
    try {
        m_io.Close();
    } catch (...) {
    }
}
