/*
 * Forwards stream calls to another stream while keeping a position of its own. Sequential reads
 * and writes become positioned ones at m_position, which advances only once the call has
 * succeeded, and seeks merely change that number. Calls that concern the file itself, such as
 * Close, Lock and Truncate64, act on the shared stream and so affect its other proxies too.
 */
#include "kq/core/KqIOProxy.h"

#include <utility>

#include "kq/core/KqException.h"

namespace {
const char *const kClass = "KqIOProxy";
}

KqIOProxy::KqIOProxy(KqIOInterface &underlying, nativeint position)
    : m_underlying(&underlying), m_position(position)
{
}

KqIOProxy::~KqIOProxy() = default;

uint32_t KqIOProxy::Read(void *buffer, uint32_t length, bool mustRead)
{
    return KqWithCallpath("Read()", kClass, [&] {
        uint32_t count = m_underlying->ReadFrom(m_position, buffer, length, mustRead);
        // Advances by the bytes received, not those asked for: at 100, a request for 16 that
        // yields 10 leaves 110.
        m_position += count;
        return count;
    });
}

void KqIOProxy::Write(const void *buffer, uint32_t length)
{
    KqWithCallpath("Write()", kClass, [&] {
        m_underlying->WriteTo(m_position, buffer, length);
        m_position += length;
    });
}

KqIOInterface *KqIOProxy::Clone() { return new KqIOProxy(*this); }

KqIOInterface *KqIOProxy::Clone(const char *name, int flags)
{
    return m_underlying->Clone(name, flags);
}

void KqIOProxy::Close() { m_underlying->Close(); }

void KqIOProxy::Flush() { m_underlying->Flush(); }

const char *KqIOProxy::GetFileName() { return m_underlying->GetFileName(); }

nativeint KqIOProxy::GetFileSize64() { return m_underlying->GetFileSize64(); }

bool KqIOProxy::GetIsEOF() { return m_position >= m_underlying->GetFileSize64(); }

bool KqIOProxy::GetIsOpen() { return m_underlying->GetIsOpen(); }

int KqIOProxy::GetOpenFlags() { return m_underlying->GetOpenFlags(); }

void KqIOProxy::Lock(int mode, nativeint offset, nativeint length)
{
    KqWithCallpath("Lock()", kClass, [&] { m_underlying->Lock(mode, offset, length); });
}

bool KqIOProxy::TryLock(int mode, nativeint offset, nativeint length)
{
    return KqWithCallpath("TryLock()", kClass,
                          [&] { return m_underlying->TryLock(mode, offset, length); });
}

bool KqIOProxy::UnLock(int mode, nativeint offset, nativeint length)
{
    return KqWithCallpath("Unlock()", kClass,
                          [&] { return m_underlying->UnLock(mode, offset, length); });
}

void KqIOProxy::Open(const char *name, int flags)
{
    // The position returns to 0 only if the open succeeds; other proxies on the stream keep
    // theirs.
    m_underlying->Open(name, flags);
    m_position = 0;
}

uint32_t KqIOProxy::ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead)
{
    return m_underlying->ReadFrom(offset, buffer, length, mustRead);
}

void KqIOProxy::WriteTo(nativeint offset, const void *buffer, uint32_t length)
{
    m_underlying->WriteTo(offset, buffer, length);
}

// Nothing is checked here, so an unusable position goes unnoticed until the next read or write.
void KqIOProxy::Seek64Absolute(nativeint position) { m_position = position; }

nativeint KqIOProxy::Seek64FromCurrent(nativeint distance)
{
    m_position += distance;
    return m_position;
}

nativeint KqIOProxy::Seek64FromEnd(nativeint distance)
{
    // The distance is added, so a negative one lies before the end: size 100 and -16 give 84.
    m_position = m_underlying->GetFileSize64() + distance;
    return m_position;
}

nativeint KqIOProxy::Tell64() { return m_position; }

// m_position is not adjusted and may lie past the new end afterwards.
void KqIOProxy::Truncate64(nativeint count) { m_underlying->Truncate64(count); }

void KqIOProxy::Swap(KqIOProxy &other)
{
    std::swap(m_underlying, other.m_underlying);
    std::swap(m_position, other.m_position);
}
