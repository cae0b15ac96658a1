#include "kq/index/KqFileTransactionLog.h"

#include "kq/core/KqFileName.h"
#include "kq/core/KqIOListBase.h"
#include "kq/file/KqFile.h"

KqFileTransactionLog::KqFileTransactionLog(KqFile &file)
{
    KqWithCallpath("Constructor", "KqFileTransactionLog", [&] {
        KqFileName name(file.GetFileName());
        name.SetExtension(kExtension);
        m_io.Open(name.GetFullPath(), kOpenFlags);
        // One list: the transactions logged on the file.
        if (m_io.GetFileSize64() == 0)
            KqIOListBase::PrepareFile(m_io, kNumLists);
    });
}

KqFileTransactionLog::~KqFileTransactionLog()
{
    try {
        m_io.Close();
    } catch (...) {
    }
}
