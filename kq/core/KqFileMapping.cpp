/*
 * Opens a file, keeps its handle and the size its views may map, and moves the file's end while
 * views exist. Construction builds the name, opens or creates the file and records its size in
 * m_extent; each later change of size goes through MoveEnd, which records it anew. The views in
 * m_views are unmapped before such a change and mapped again after it, unless the owner looks
 * after them itself through ResizeFile or ResizeFileUnder. Failures of the system calls are
 * reported from errno, so it must survive until the throw.
 */
#include "kq/core/KqFileMapping.h"

#include <algorithm>
#include <cerrno>

#include "kq/core/KqException.h"
#include "kq/core/KqFileView.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsMapping.h"

namespace {
const char *const kClass = "KqFileMapping";
}

int64_t KqFileMapping::GetAllocationGranularity()
{
    // The page size is asked for once, on the first call, and kept for the life of the process.
    static const int64_t granularity = os::PageSize();
    return granularity;
}

KqFileMapping::KqFileMapping(const char *name, int flags, int32_t length)
{
    try {
        Construct(name, flags, length);
    } catch (...) {
        // No destructor runs for a half-made mapping.
        if (m_handle != -1)
            os::CloseFile(m_handle);
        throw;
    }
}

void KqFileMapping::Construct(const char *name, int flags, int32_t length)
{
    KqWithCallpath("KqFileMapping()", kClass, [&] {
        CreateMangledName(name);
        GetAllocationGranularity();
        if (!(flags & KQIO_CREATE)) {
            // Without KQIO_CREATE the length argument is not used: the file keeps the size it has.
            m_readOnly = !(flags & KQIO_WRITE);
            OpenFile(name, flags);
        } else {
            if (!(flags & KQIO_WRITE))
                KqThrowException("Constructor needs to be able to write the file for a create",
                                 kClass);
            // The write check stands before this call, so a create that lacks KQIO_WRITE is
            // refused while the old file is still there.
            KqIOInterface::Delete(name);
            m_readOnly = false;
            OpenFile(name, flags);
            if (length < 0) {
                // No system call has failed here, so errno is set by hand to give
                // KqThrowSystemException a reason to show.
                errno = EINVAL;
                KqThrowSystemException("Could not adjust file pointer to %d bytes past EOF -- ",
                                       false, kClass, length);
            }
            // A positive length reserves disk space for the whole file; a length of 0 has nothing
            // to reserve and just sets the size.
            if (length > 0 ? !os::ReserveFileSpace(m_handle, 0, length)
                           : !os::SetFileSize(m_handle, length))
                KqThrowSystemException("Could not set end of file pointer -- ", false, kClass);
        }
        CreateMapping();
    });
}

KqFileMapping::~KqFileMapping()
{
    if (m_handle != -1)
        os::CloseFile(m_handle);
}

void KqFileMapping::CreateMangledName(const char *fileName)
{
    KqWithCallpath("CreateMangledName()", kClass, [&] {
        std::string path = os::FullPath(fileName ? fileName : "");
        std::replace(path.begin(), path.end(), '\\', '/');
        m_name = "KQMAP(" + path + ")";
    });
}

bool KqFileMapping::IsStillNamed() const
{
    if (m_handle == -1)
        return false;
    const os::FileStamp held = os::HandleStamp(m_handle);
    const os::FileStamp named = os::PathStamp(m_path);
    // Device and inode together identify a file, whatever its name. The size test rejects a path
    // stamp that has no valid size, so its other two fields are not relied on alone.
    return held.inode == named.inode && held.device == named.device && named.size >= 0;
}

void KqFileMapping::OpenFile(const char *name, int flags)
{
    // The share flags have no counterpart here: a POSIX file cannot be
    // opened exclusively.
    os::OpenMode mode;
    mode.write = (flags & KQIO_WRITE) != 0;
    // KQIO_CREATE without KQIO_WRITE creates nothing, and KQIO_TRUNCATE below likewise needs write
    // access.
    mode.create = mode.write && (flags & KQIO_CREATE) != 0;
    m_handle = os::OpenFile(name, mode);
    m_path = name;
    if (m_handle < 0)
        KqThrowSystemException("Could not open file \"%s\" -- ", false, kClass, name);
    if ((flags & KQIO_TRUNCATE) && mode.write)
        os::SetFileSize(m_handle, 0);
}

void KqFileMapping::CreateMapping()
{
    int64_t size = os::FileSize(m_handle);
    if (size < 0)
        KqThrowSystemException("Could not create mapping \"%s\" -- ", false, kClass,
                               m_name.c_str());
    m_extent = size;
}

uint32_t KqFileMapping::GetFileLength()
{
    return KqWithCallpath("GetFileLength()", kClass, [&] {
        int64_t size = os::FileSize(m_handle);
        if (size < 0)
            KqThrowSystemException("Could not retrieve file length -- ", false, kClass);
        // A file of 4294967301 bytes, 5 more than 2 to the power 32, is reported as 5.
        return static_cast<uint32_t>(size);
    });
}

void KqFileMapping::UnmapAll()
{
    for (KqFileView *view : m_views)
        if (view->m_address)
            view->Unmap();
}

void KqFileMapping::RemapAll()
{
    for (KqFileView *view : m_views)
        view->Map(true);
}

void KqFileMapping::AdjustFileLength(int32_t byteCount)
{
    KqWithCallpath("AdjustFileLength()", kClass, [&] { MoveEnd(byteCount, true); });
}

void KqFileMapping::ResizeFile(int32_t byteCount)
{
    KqWithCallpath("ResizeFile()", kClass, [&] { MoveEnd(byteCount, false); });
}

void KqFileMapping::ResizeFileUnder(KqFileView *view, int32_t byteCount,
                                    const std::function<void()> &remap)
{
    // The view shrinks first, so that it does not reach past the new end: a view of 8192 bytes and
    // a byteCount of -4096 leave 4096 bytes mapped before the file is cut. Growth leaves the view
    // alone until remap.
    if (byteCount < 0 && view != nullptr && view->GetLength() + byteCount > 0)
        view->Resize(view->GetLength() + byteCount);
    try {
        ResizeFile(byteCount);
    } catch (...) {
        // The view may already be shorter than the file, so it is remade before the error goes on
        // to the caller.
        remap();
        throw;
    }
    remap();
}

void KqFileMapping::MoveEnd(int32_t byteCount, bool remap)
{
    if (byteCount == 0)
        return;
    if (remap)
        UnmapAll();
    int64_t size = os::FileSize(m_handle);
    int64_t end = size + byteCount;
    if (size < 0 || end < 0) {
        // A size that was read but leads to a negative end, such as 100 bytes moved by -150, has
        // no system error of its own and gets EINVAL. If reading the size failed, errno already
        // holds the cause.
        if (size >= 0)
            errno = EINVAL;
        KqThrowSystemException("Could not adjust file pointer to %d bytes past EOF -- ", false,
                               kClass, byteCount);
    }
    if (byteCount > 0) {
        // The new pages get their disk blocks now: a full disk is an
        // error here, not a fault when a mapped page is first written.
        if (!os::ReserveFileSpace(m_handle, size, byteCount)) {
            // Undoing the growth makes further system calls that can change errno, so the cause of
            // the failure is kept aside and put back just before the throw.
            int error = errno;
            os::SetFileSize(m_handle, size);
            if (remap)
                RemapAll();
            errno = error;
            KqThrowSystemException("Could not reserve %d bytes of disk space -- ", false, kClass,
                                   byteCount);
        }
    } else if (!os::SetFileSize(m_handle, end)) {
        KqThrowSystemException("Could not set end of file pointer -- ", false, kClass);
    }
    // m_extent must be brought up to date before the views are mapped again, since it is the limit
    // of what they may map.
    CreateMapping();
    if (remap)
        RemapAll();
}

void KqFileMapping::Invalidate()
{
    KqWithCallpath("Invalidate()", kClass, [&] {
        // The file's size is read again between unmapping and remapping, so a length changed
        // through another handle is picked up here.
        UnmapAll();
        CreateMapping();
        RemapAll();
    });
}

void KqFileMapping::UnlockRegion(int, nativeint, nativeint) {}
