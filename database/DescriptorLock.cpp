/*
 * Counts nested holders of descriptor locks and of postponed saves in two process-wide maps behind
 * one mutex. Lock entries are found by the companion file's name, postponements by the address of
 * the descriptor object, so nested holders meet only when they pass the same path text or the same
 * object. An entry lives from the first holder to the last.
 */
#include "database/DescriptorLock.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct Held
{
    std::unique_ptr<KqIO> file;
    int depth = 0;
};

std::mutex g_mutex;
std::map<std::string, Held> g_held;
struct Deferral
{
    int depth = 0;
    int held = 0;
};
std::map<const KqIniFile *, Deferral> g_deferred;

} // namespace

KqString DescriptorLock::LockFileName(const char *descriptorPath)
{
    KqString name(descriptorPath);
    name << ".lock";
    return name;
}

DescriptorLock::DescriptorLock(const char *descriptorPath) : m_name(LockFileName(descriptorPath))
{
    std::lock_guard<std::mutex> guard(g_mutex);
    Held &held = g_held[m_name.GetCString()];
    // The depth rises even when the lock below is not taken, so each destructor has one count to
    // give back. Nested use goes 0, 1, 2, then 1 (still held), then 0 (closed).
    if (held.depth++ > 0)
        return;
    try {
        auto file = std::make_unique<KqIO>(m_name, KQIO_WRITE | KQIO_CREATE | KQIO_SHARE_READ |
                                                       KQIO_SHARE_WRITE);
        file->Lock(KQLOCK_WRITE, 0, 0);
        // Stored only once locked: after a failure the entry keeps a null file, which the
        // destructor checks for.
        held.file = std::move(file);
    } catch (KqException &) {
        // Not taken: see the header.
    }
}

DescriptorLock::~DescriptorLock()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_held.find(m_name.GetCString());
    if (it == g_held.end() || --it->second.depth > 0)
        return;
    try {
        if (it->second.file != nullptr)
            it->second.file->Close();
    } catch (KqException &) {
        // Closing the file releases the lock in any case.
    }
    g_held.erase(it);
}

DeferredSaves::DeferredSaves(KqIniFile *descriptor) : m_descriptor(descriptor)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    Deferral &deferral = g_deferred[m_descriptor];
    ++deferral.depth;
    // A nested holder must not report earlier saves: if 2 already waited, it starts at 2 and
    // answers true only from the third on.
    m_before = deferral.held;
}

DeferredSaves::~DeferredSaves()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_deferred.find(m_descriptor);
    if (it != g_deferred.end() && --it->second.depth <= 0)
        g_deferred.erase(it);
}

bool DeferredSaves::HoldBack(const KqIniFile *descriptor)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_deferred.find(descriptor);
    if (it == g_deferred.end())
        return false;
    ++it->second.held;
    return true;
}

bool DeferredSaves::AnyHeldBack() const
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_deferred.find(m_descriptor);
    return it != g_deferred.end() && it->second.held != m_before;
}
