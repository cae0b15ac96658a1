#include "database/OpenDataFiles.h"

#include "kq/text/TXDFile.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {
// A database reads its mortality and incidence files; a sensitivity
// analysis reads those of a few cohorts in turn.
constexpr size_t kMostFilesKept = 4;
// A data file up to this size is held in memory while it is kept open.
constexpr int32_t kMostBytesHeld = 32 * 1024 * 1024;

// A file changed this little before it was opened may change again within
// the same tick of the file system's clock without its stamp showing it; it
// is opened again at each read until it is older. Two seconds cover the
// coarsest clocks of common file systems.
constexpr int64_t kSettledNanoseconds = 2'000'000'000;

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

struct OpenDataFiles::Entry
{
    KqString path;
    std::vector<os::FileStamp> stamps;
    std::unique_ptr<TXDFile> file;
    // Whether the stamps were taken of files settled long enough to tell
    // every later change.
    bool settled = false;
};

OpenDataFiles::OpenDataFiles() = default;

OpenDataFiles::~OpenDataFiles()
{
    while (!m_entries.empty()) {
        Close(std::move(m_entries.back()));
        m_entries.pop_back();
    }
}

void OpenDataFiles::Close(std::unique_ptr<Entry> entry)
{
    if (!entry || !entry->file)
        return;
    if (!entry->settled || StampsOf(entry->path) != entry->stamps)
        entry->file->ForgetIndexes();
    entry.reset();
}

std::vector<os::FileStamp> OpenDataFiles::StampsOf(const KqString &path)
{
    std::string data = path.GetCString();
    size_t slash = data.find_last_of("/\\");
    size_t dot = data.find_last_of('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? data.substr(0, dot)
                           : data;
    std::string folder = slash == std::string::npos ? std::string() : data.substr(0, slash + 1);
    return {os::PathStamp(data), os::PathStamp(stem + TXDFile::kStructureExtension),
            os::PathStamp(folder + "default" + TXDFile::kStructureExtension),
            os::PathStamp(stem + ".klg")};
}

bool OpenDataFiles::Settled(const std::vector<os::FileStamp> &stamps)
{
    const int64_t now = NowNanoseconds();
    return std::all_of(stamps.begin(), stamps.end(), [&](const os::FileStamp &stamp) {
        return stamp.modified < now - kSettledNanoseconds;
    });
}

TXDFile &OpenDataFiles::Get(const KqString &path, const Opener &open)
{
    // Taken before the file is opened, so that a change made while it opens
    // shows at the next call.
    std::vector<os::FileStamp> stamps = StampsOf(path);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const auto &entry) { return entry->path == path; });
    if (found != m_entries.end()) {
        std::unique_ptr<Entry> entry = std::move(*found);
        m_entries.erase(found);
        if (entry->settled && entry->stamps == stamps) {
            m_entries.push_back(std::move(entry));
            return *m_entries.back()->file;
        }
        Close(std::move(entry));
    }
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    entry->settled = Settled(stamps);
    entry->stamps = std::move(stamps);
    entry->file = open(path);
    entry->file->HoldWholeFile(kMostBytesHeld);
    if (m_entries.size() == kMostFilesKept) {
        Close(std::move(m_entries.front()));
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back(std::move(entry));
    return *m_entries.back()->file;
}

void OpenDataFiles::Forget(const KqString &path)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if ((*it)->path == path) {
            Close(std::move(*it));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}
