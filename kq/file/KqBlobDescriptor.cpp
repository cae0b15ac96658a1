#include "kq/file/KqBlobDescriptor.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/file/KqBlob.h"

namespace {
constexpr const char *kClassName = "KqBlobDescriptor";
} // namespace

KqBlobDescriptor::~KqBlobDescriptor() { delete m_blob; }

void KqBlobDescriptor::MakeUnused()
{
    delete m_blob;
    m_blob = nullptr;
    m_countOrNext = m_offset = m_length = m_diskSpace = -1;
}

void KqBlobDescriptor::TakeBlob(KqBlob *blob)
{
    delete m_blob;
    m_blob = blob;
}

KqBlob *KqBlobDescriptor::ReleaseBlob()
{
    KqBlob *blob = m_blob;
    m_blob = nullptr;
    return blob;
}

void KqBlobDescriptor::CheckLinkable() const
{
    if (GetIsInUse())
        KqThrowException("Attempt to link allocated KqBlobDescriptor into KqBlobFile free/unused "
                         "list.",
                         kClassName);
}

void KqBlobDescriptor::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] {
        m_countOrNext = stream.ReadLong();
        m_offset = stream.ReadLong();
        m_length = stream.ReadLong();
        m_diskSpace = stream.ReadLong();
    });
}

void KqBlobDescriptor::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        if (GetIsInUse() && m_offset < 0)
            KqThrowException("Memory blobs must be allocated disk space before they can be saved",
                             kClassName);
        stream.WriteLong(m_countOrNext);
        stream.WriteLong(m_offset);
        stream.WriteLong(m_length);
        stream.WriteLong(m_diskSpace);
    });
}
