// A file mapped into memory. The mapping opens its file itself; its views
// (KqFileView) are windows of the file at addresses the caller reads and
// writes directly. Every mapping of one file shares the same pages, in one
// process or in several, so each sees the others' changes at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kq/core/KqIOInterface.h"

class KqFileView;

class KqFileMapping
{
public:
    // Opens the file with the open flags; with KQIO_CREATE it is made anew,
    // length bytes long (which needs KQIO_WRITE).
    KqFileMapping(const char *name, int flags, int32_t length);
    // Closes the file. Views must be gone before their mapping.
    virtual ~KqFileMapping();
    KqFileMapping(const KqFileMapping &) = delete;
    KqFileMapping &operator=(const KqFileMapping &) = delete;

    // Moves the end of the file by byteCount bytes and maps every view again.
    void AdjustFileLength(int32_t byteCount);
    // Moves the end of the file by byteCount bytes and leaves the views as
    // they are: for an owner that keeps its views within the file itself,
    // shrinking them (KqFileView::Resize) before the file and growing them
    // after it.
    void ResizeFile(int32_t byteCount);
    // ResizeFile for an owner that keeps one view over the whole file: the
    // view is shrunk before the file, and remade by remap after it, also
    // when the change fails, so that it never reaches past the file.
    void ResizeFileUnder(KqFileView *view, int32_t byteCount, const std::function<void()> &remap);
    // The file's size (its low 32 bits).
    uint32_t GetFileLength();
    // Whether the file's name still leads to the file mapped: another
    // process may have put another file under it, or removed it.
    bool IsStillNamed() const;
    // Maps every view again over the file as it is now.
    void Invalidate();
    // Lets go of a view's region. The clustered files call it; it has
    // nothing to do.
    void UnlockRegion(int mode, nativeint offset, nativeint length);
    // The mapping's name: "KQMAP(" + the absolute path with '/' + ")".
    void CreateMangledName(const char *fileName);
    const char *GetName() const { return m_name.c_str(); }
    bool GetReadOnly() const { return m_readOnly; }

    // The alignment of mapped views: the system's page size.
    static int64_t GetAllocationGranularity();

private:
    friend class KqFileView;

    void Construct(const char *name, int flags, int32_t length);
    void OpenFile(const char *name, int flags);
    // Takes the file's size as the extent that views may map.
    void CreateMapping();
    void UnmapAll();
    void RemapAll();
    // Moves the end of the file; remap says whether the views are mapped
    // again around the change.
    void MoveEnd(int32_t byteCount, bool remap);

    int m_handle = -1;
    bool m_readOnly = false;
    std::string m_name;
    // The path the file was opened by.
    std::string m_path;
    int64_t m_extent = 0;              // the file's size when the mapping was made
    std::vector<KqFileView *> m_views; // registered by the views themselves
};
