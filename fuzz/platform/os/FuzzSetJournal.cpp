// Reads a set's journal from untrusted bytes, as a save finds one in a
// shared folder. A journal that is accepted names only plain names, reads
// back the same once written again, and its recovery, run in a folder of
// its own, changes nothing outside that folder.
#include "tests/support/ScratchDir.h"

#include "platform/os/OsWriteBeside.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The part of the journal's name after its prefix, which the seeds' kept
// names carry.
constexpr const char *kUnique = "AbC123";

// The folder above the journal's, with a file a journal must never reach;
// the process works in the journal's folder, so that a relative name is
// read from there.
struct Folders
{
    ScratchDir root{"fuzz-set-journal"};
    std::string shared;
    std::string outside;

    Folders()
    {
        shared = fs::canonical(root.Path()).string() + "/s/";
        outside = fs::canonical(root.Path()).string() + "/x";
        fs::create_directories(shared);
        WriteWholeFile(outside, "outside");
        if (::chdir(shared.c_str()) != 0)
            __builtin_trap();
    }
};

std::map<std::string, std::string> Outside(const Folders &folders)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folders.root.Path()))
        if (entry.path().filename() != "s")
            files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folders folders;
    const std::string text(reinterpret_cast<const char *>(data), size);

    std::vector<os::SetJournalEntry> entries;
    if (os::ReadSetJournal(text, kUnique, entries)) {
        for (const os::SetJournalEntry &entry : entries) {
            if (!os::IsPlainName(entry.target) || !os::IsPlainName(entry.temporary) ||
                !os::IsPlainName(entry.backup))
                __builtin_trap();
            if (!entry.folder.empty() && !os::IsSetFolder(entry.folder))
                __builtin_trap();
        }
        std::vector<os::SetJournalEntry> again;
        if (!os::ReadSetJournal(os::SetJournalText(entries), kUnique, again) || again != entries)
            __builtin_trap();
    }

    // The same bytes as a journal found in a folder, beside a file of the
    // set and its written file.
    const std::map<std::string, std::string> before = Outside(folders);
    for (const auto &entry : fs::directory_iterator(folders.shared))
        fs::remove_all(entry.path());
    WriteWholeFile(folders.shared + "a.txt", "old");
    WriteWholeFile(folders.shared + "~saving-a", "new");
    const std::string name =
        std::string(size % 2 == 0 ? os::kSetJournalPrefix : os::kSetUndoPrefix) + kUnique;
    WriteWholeFile(folders.shared + name, text);
    const os::SetsFound found = os::RecoverSetsIn(folders.shared);
    if (Outside(folders) != before)
        __builtin_trap();
    // A journal is carried out or refused, never both.
    if (found.recovered > 0 && !found.refused.empty())
        __builtin_trap();
    return 0;
}
