#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/os/testing/OsFault.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"
#include "platform/os/OsWriteBeside.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

// Writes the bytes into the temporary file through the file layer.
std::function<bool(const std::string &)> Writes(const std::string &bytes)
{
    return [bytes](const std::string &written) {
        os::OpenMode mode;
        mode.write = true;
        const int fd = os::OpenFile(written, mode);
        if (fd < 0)
            return false;
        const bool whole =
            os::WriteFile(fd, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
        const int error = errno;
        os::CloseFile(fd);
        errno = error;
        return whole;
    };
}

// The same bytes written through the descriptor of a held file.
std::function<bool(int, const std::string &)> WritesHeld(const std::string &bytes)
{
    return [bytes](int fd, const std::string &) {
        return os::WriteFile(fd, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
    };
}

// The file to save, written by name or through the held file's descriptor;
// null bytes make a writer that fails with EIO.
os::FileBeside Beside(const std::string &target, const char *bytes, bool held)
{
    os::FileBeside file;
    file.target = target;
    if (held && bytes != nullptr)
        file.writeHeld = WritesHeld(bytes);
    else if (held)
        file.writeHeld = [](int, const std::string &) {
            errno = EIO;
            return false;
        };
    else if (bytes != nullptr)
        file.write = Writes(bytes);
    else
        file.write = [](const std::string &) {
            errno = EIO;
            return false;
        };
    return file;
}

// Whether another open of the file could take a write lock on it now, as a
// clean-up of abandoned files in another copy tries to.
bool LockableByAnother(const std::string &path)
{
    const int fd = os::OpenFile(path, os::OpenMode{true, false, false, false});
    if (fd < 0)
        return false;
    const bool granted = os::SetRangeLock(fd, os::RangeLockMode::Exclusive, 0, 0, false) ==
                         os::RangeLockResult::Granted;
    os::CloseFile(fd);
    return granted;
}

} // namespace

// Whatever step fails, for a writer by name or of a held file, over an old
// file or where there was none, the folder stays as it was, nothing else is
// left in it, and the caller learns which step failed and why.
TEST(OsWriteBeside, AFailedStepLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case
    {
        const char *name;
        // Where the file is saved, in the scratch folder.
        const char *target;
        const char *bytes; // null: the writer fails
        unsigned fault;    // the fault seam's kind, armed at its first call; 0 for none
        os::BesideStep step;
        int error;
    };
    const Case cases[] = {
        {"the folder is missing", "none/a.txt", "new", 0, os::BesideStep::NoFolder, ENOENT},
        {"no temporary file can be made", "a.txt", "new", os::kFaultWrite,
         os::BesideStep::MakeTemporary, ENOSPC},
        {"the writer fails", "a.txt", nullptr, 0, os::BesideStep::Write, EIO},
        {"the flush fails", "a.txt", "new", os::kFaultSync, os::BesideStep::Sync, ENOSPC},
        {"the rename fails", "a.txt", "new", os::kFaultRename, os::BesideStep::Place, ENOSPC},
        {"a new file's temporary file cannot be made", "b.txt", "new", os::kFaultWrite,
         os::BesideStep::MakeTemporary, ENOSPC},
        {"a new file's writer fails", "b.txt", nullptr, 0, os::BesideStep::Write, EIO},
        {"a new file's rename fails", "b.txt", "new", os::kFaultRename, os::BesideStep::Place,
         ENOSPC},
    };
    for (const bool held : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", by name"));
            ScratchDir dir("beside");
            dir.Write("a.txt", "old");
            os::BesideFailure failure;
            bool saved;
            {
                os::FaultScope fault(c.fault, 1, ENOSPC);
                saved = os::WriteBeside(Beside(dir / c.target, c.bytes, held), {}, &failure);
            }
            const int error = errno;
            EXPECT_FALSE(saved);
            EXPECT_EQ(failure.step, c.step);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
        }
    }
}

namespace {
// The held file's name as a save renames it, and whether another open
// could lock it then.
std::string g_renaming;
bool g_lockableAtRename = true;
bool LookAtRename(os::FaultOn kind)
{
    if (kind == os::kFaultRename && !g_renaming.empty())
        g_lockableAtRename = LockableByAnother(g_renaming);
    return false;
}
} // namespace

// A held file is locked from its making until it has taken its name, so that
// no clean-up of another copy takes it while it is written or renamed; a
// new file gets the permissions any new file gets (here with the umask 027),
// and a file that replaces another is readable by its owner only until it
// takes the old file's permissions.
TEST(OsWriteBeside, AHeldFileIsLockedUntilItTakesItsNameAndTheModeItShould)
{
    struct Case
    {
        const char *name;
        int oldMode;  // -1: no old file
        int cameMode; // the mode of a file another makes while it is written; -1: none
        unsigned whileWritten;
        unsigned saved;
    };
    const Case cases[] = {
        {"a new file", -1, -1, 0640, 0640},
        {"over a file others may read", 0644, -1, 0600, 0644},
        {"over a private file", 0600, -1, 0600, 0600},
        {"a new file over one made meanwhile", -1, 0600, 0640, 0600},
    };
    const mode_t umask = ::umask(027);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("beside");
        const std::string target = dir / "a.txt";
        if (c.oldMode >= 0) {
            dir.Write("a.txt", "old");
            ::chmod(target.c_str(), static_cast<mode_t>(c.oldMode));
        }
        bool lockableWhileWritten = true;
        unsigned whileWritten = 0;
        os::FileBeside file;
        file.target = target;
        file.writeHeld = [&](int fd, const std::string &written) {
            struct stat status;
            ::fstat(fd, &status);
            whileWritten = status.st_mode & 07777;
            lockableWhileWritten = LockableByAnother(written);
            g_renaming = written;
            if (c.cameMode >= 0) {
                WriteWholeFile(target, "other");
                ::chmod(target.c_str(), static_cast<mode_t>(c.cameMode));
            }
            return WritesHeld("new")(fd, written);
        };
        g_lockableAtRename = true;
        os::SetFaultHook(LookAtRename);
        const bool saved = os::WriteBeside(file);
        os::SetFaultHook(nullptr);
        g_renaming.clear();
        EXPECT_TRUE(saved);
        EXPECT_FALSE(lockableWhileWritten);
        EXPECT_FALSE(g_lockableAtRename);
        EXPECT_EQ(whileWritten, c.whileWritten);
        struct stat status;
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.saved);
        EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "new"}}));
        // Once saved, nothing holds it.
        EXPECT_TRUE(LockableByAnother(target));
    }
    ::umask(umask);
}

// A writer that throws is undone the same way, and its exception reaches the
// caller.
TEST(OsWriteBeside, AWriterThatThrowsLeavesTheOldFile)
{
    ScratchDir dir("beside");
    dir.Write("a.txt", "old");
    std::string seen;
    EXPECT_THROW(os::WriteBeside({dir / "a.txt",
                                  [&](const std::string &written) -> bool {
                                      Writes("half")(written);
                                      seen = written;
                                      throw std::runtime_error("stop");
                                  }}),
                 std::runtime_error);
    EXPECT_EQ(os::FolderOf(seen), dir.Path().string() + "/");
    EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
    // A writer of a held file alike, for an old file or a new one.
    for (const char *target : {"a.txt", "b.txt"}) {
        os::FileBeside file;
        file.target = dir / target;
        file.writeHeld = [&](int fd, const std::string &written) -> bool {
            WritesHeld("half")(fd, written);
            throw std::runtime_error("stop");
        };
        EXPECT_THROW(os::WriteBeside(file), std::runtime_error);
        EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
    }
}

// A set whose second rename fails puts the first file back: the folder holds
// the old set, and nothing else.
TEST(OsWriteBeside, ASetIsOldOrNew)
{
    ScratchDir dir("beside");
    dir.Write("a.txt", "old a");
    dir.Write("b.txt", "old b");
    const std::vector<os::FileBeside> files = {{dir / "a.txt", Writes("new a")},
                                               {dir / "b.txt", Writes("new b")},
                                               {dir / "c.txt", Writes("new c")}};
    const std::map<std::string, std::string> before = Snapshot(dir.Path());
    os::BesideFailure failure;
    {
        // The renames are: the journal takes its name, a kept, a placed, b
        // kept, then b placed fails.
        os::FaultScope fault(os::kFaultRename, 5, EIO);
        EXPECT_FALSE(os::WriteAllBeside(files, {}, &failure));
    }
    EXPECT_EQ(failure.step, os::BesideStep::Place);
    EXPECT_EQ(failure.file, 1u);
    EXPECT_EQ(Snapshot(dir.Path()), before);

    EXPECT_TRUE(os::WriteAllBeside(files));
    EXPECT_EQ(Snapshot(dir.Path()),
              (std::map<std::string, std::string>{
                  {"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}}));
}

namespace {

// Every file and link below a folder, by its path in the folder: a file's
// bytes, a link's destination after "->".
std::map<std::string, std::string> Tree(const fs::path &root)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->is_symlink())
            files[name] = "->" + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[name] = ReadWholeFile(it->path().string());
    }
    return files;
}

std::string Counted(const std::string &text) { return std::to_string(text.size()) + ":" + text; }

// A journal's line of three names.
std::string Line(char kind, const std::string &target, const std::string &temporary,
                 const std::string &backup)
{
    return std::string(1, kind) + " " + Counted(target) + " " + Counted(temporary) + " " +
           Counted(backup) + "\n";
}

} // namespace

// A journal found in a folder (planted there by anyone who may write into a
// shared folder) acts only on plain names in its own folder and in folders
// that hold a pointer back to it. Whatever it names beyond that, nothing
// changes anywhere, the journal stays, and the recovery says it refused it.
TEST(OsWriteBeside, ACraftedJournalTouchesNothingOutsideItsSet)
{
    // Each journal is found in "shared", beside a planted file, next to the
    // folder "outside" that it must never reach, and a link to that folder.
    const std::string kept = "~replaced-AbC123-0";
    const std::string head = "perlix set 1\n";
    struct Case
    {
        const char *name;
        const char *journal;
        // The journal's text, given the two folders (absolute, ending in
        // '/'); empty for a link to a journal in "outside".
        std::function<std::string(const std::string &shared, const std::string &outside)> text;
    };
    const Case cases[] = {
        {"an undo of a new file named by an absolute path", "~undoing-AbC123",
         [&](const std::string &, const std::string &out) {
             return head + Line('n', out + "victim.txt", out + "~saving-t", out + kept);
         }},
        {"a forward entry moving a planted file over another folder's", "~replacing-AbC123",
         [&](const std::string &in, const std::string &out) {
             return head + Line('o', out + "victim.txt", in + "planted.txt", in + kept);
         }},
        {"'..' out of the folder", "~undoing-AbC123",
         [&](const std::string &in, const std::string &) {
             return head + Line('n', in + "../outside/victim.txt", in + "../outside/t",
                                in + "../outside/" + kept);
         }},
        {"a folder reached through a link", "~undoing-AbC123",
         [&](const std::string &in, const std::string &) {
             return head + Line('n', in + "link/victim.txt", in + "link/t", in + "link/" + kept);
         }},
        {"a relative folder", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + Line('n', "../outside/victim.txt", "../outside/t", "../outside/" + kept);
         }},
        {"a name holding a NUL", "~undoing-AbC123",
         [&](const std::string &, const std::string &out) {
             return head + Line('n', out + "victim.txt" + std::string(1, '\0') + "x", out + "t",
                                out + kept);
         }},
        {"a name with a control character", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + Line('n', "planted.txt\n", "t", kept);
         }},
        {"a length beyond the file", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + "n 999999999:planted.txt\n";
         }},
        {"a length of more digits than any file", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + "n 00000000011:planted.txt 1:t 18:" + kept + "\n";
         }},
        {"a name longer than any file name", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + Line('n', std::string(300, 'p'), "t", kept);
         }},
        {"a kept name that is not the journal's own", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + Line('n', "planted.txt", "t", "~replaced-Other1-0");
         }},
        {"another journal as the target", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + Line('n', "~replacing-Zzz999", "t", kept);
         }},
        {"one name twice", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return head + Line('n', "planted.txt", "t", kept) +
                    Line('n', "planted.txt", "u", "~replaced-AbC123-1");
         }},
        {"binary bytes", "~undoing-AbC123",
         [&](const std::string &, const std::string &) {
             return std::string("\x00\xff\x01perlix set 1\n", 17);
         }},
        {"no lines", "~replacing-AbC123",
         [&](const std::string &, const std::string &) { return head; }},
        {"a link in the journal's place, to a journal of plain names", "~undoing-AbC123", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root("crafted");
        const std::string base = fs::canonical(root.Path()).string();
        const std::string shared = base + "/shared/";
        const std::string outside = base + "/outside/";
        fs::create_directories(shared);
        fs::create_directories(outside);
        WriteWholeFile(outside + "victim.txt", "precious");
        WriteWholeFile(shared + "planted.txt", "planted");
        fs::create_directory_symlink(outside, shared + "link");
        const std::string journal = shared + c.journal;
        if (c.text) {
            WriteWholeFile(journal, c.text(shared, outside));
        } else {
            WriteWholeFile(outside + "elsewhere", head + Line('n', "planted.txt", "t", kept));
            fs::create_symlink(outside + "elsewhere", journal);
        }
        const std::map<std::string, std::string> before = Tree(root.Path());
        EXPECT_EQ(os::RecoverSets(shared), 0);
        EXPECT_EQ(Tree(root.Path()), before);
        const os::SetsFound found = os::RecoverSetsIn(shared);
        EXPECT_EQ(found.refused, std::vector<std::string>{journal});
    }
}

// A journal of the set's own names is carried out: in its own folder by
// plain names, and in another folder that holds the pointer its saver wrote.
TEST(OsWriteBeside, ASetsOwnJournalIsCarriedOutInEachOfItsFolders)
{
    ScratchDir root("own-journal");
    const std::string base = fs::canonical(root.Path()).string();
    const std::string first = base + "/first/";
    const std::string second = base + "/second/";
    fs::create_directories(first);
    fs::create_directories(second);
    WriteWholeFile(first + "a.txt", "new a");
    WriteWholeFile(first + "~replaced-AbC123-0", "old a");
    WriteWholeFile(second + "b.txt", "old b");
    WriteWholeFile(second + "~saving-b", "new b");
    WriteWholeFile(
        first + "~replacing-AbC123",
        "perlix set 1\n" + Line('o', "a.txt", "~saving-a", "~replaced-AbC123-0") +
            Line('o', second + "b.txt", second + "~saving-b", second + "~replaced-AbC123-1"));
    WriteWholeFile(second + "~partof-Q1w2E3", "perlix set pointer 1\n" + Counted(first) + " " +
                                                  Counted("AbC123") + "\n" + Counted("b.txt") +
                                                  "\n" + Counted("~saving-b") + "\n" +
                                                  Counted("~replaced-AbC123-1") + "\n");
    // The save into the second folder finishes the set whose journal lies
    // in the first.
    const os::SetsFound found = os::RecoverSetsIn(second);
    EXPECT_EQ(found.recovered, 1);
    EXPECT_TRUE(found.refused.empty());
    EXPECT_EQ(Tree(root.Path()), (std::map<std::string, std::string>{{"first/a.txt", "new a"},
                                                                     {"second/b.txt", "new b"}}));
}

// What the saver writes, the reader reads back; the reader takes nothing
// else that only looks like it.
TEST(OsWriteBeside, AJournalReadsBackAsWritten)
{
    const std::vector<std::vector<os::SetJournalEntry>> sets = {
        {{true, "", "a.txt", "~saving-1", "~replaced-U-0"}},
        {{true, "", "a b.txt", "~saving-1", "~replaced-U-0"},
         {false, "/data/export/", "a b.txt", "~saving-2", "~replaced-U-1"}},
    };
    for (const auto &entries : sets) {
        std::vector<os::SetJournalEntry> read;
        EXPECT_TRUE(os::ReadSetJournal(os::SetJournalText(entries), "U", read));
        EXPECT_EQ(read, entries);
        EXPECT_FALSE(os::ReadSetJournal(os::SetJournalText(entries), "V", read));
        EXPECT_FALSE(os::ReadSetJournal(os::SetJournalText(entries) + "o", "U", read));
    }
}

namespace {

// Another copy saving the same file: at the n-th rename or link of a save it
// renames its own written file over the first target. A link made at that
// moment fails as the system fails it then, as if the target were gone.
struct Racer
{
    std::string target;
    std::string own;
    int64_t nth = 0;
    int64_t seen = 0;
    bool raced = false;
    int links = 0;
};
Racer g_racer;

bool RaceAtStep(os::FaultOn kind)
{
    if ((kind & os::kFaultRename) == 0 || ++g_racer.seen != g_racer.nth)
        return false;
    WriteWholeFile(g_racer.own, "other");
    ::rename(g_racer.own.c_str(), g_racer.target.c_str());
    g_racer.raced = true;
    if ((kind & os::kFaultLink) == 0)
        return false;
    ++g_racer.links;
    errno = ENOENT;
    return true;
}

} // namespace

// Every saver, written by name or held, with another copy renaming its own
// file over the first target at each rename or link of the save: the save
// is never refused, each target holds the new bytes (the first may hold the
// other copy's, when it came last), and nothing else in either folder is
// touched or left.
TEST(OsWriteBeside, AnotherCopyRenamingOverTheTargetAtAnyStepRefusesNoSave)
{
    struct Case
    {
        const char *name;
        // The folder (0 or 1) of each file of the save.
        std::vector<int> folders;
    };
    const Case cases[] = {
        {"one file", {0}}, {"a set in one folder", {0, 0}}, {"a set over two folders", {0, 1}}};
    for (const Case &c : cases) {
        for (const bool held : {false, true}) {
            int links = 0;
            g_racer.raced = true;
            for (int64_t n = 1; g_racer.raced; ++n) {
                SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", by name") +
                             ", race at step " + std::to_string(n));
                const auto scratch = SweepScratchDir();
                const ScratchDir &root = *scratch;
                const std::string folder[2] = {root / "one/", root / "two/"};
                std::map<std::string, std::string> kept;
                std::vector<os::FileBeside> files;
                for (size_t i = 0; i < c.folders.size(); ++i) {
                    const std::string name = "f" + std::to_string(i) + ".txt";
                    const std::string in = c.folders[i] == 0 ? "one/" : "two/";
                    fs::create_directories(folder[c.folders[i]]);
                    WriteWholeFile(folder[c.folders[i]] + name, "old");
                    WriteWholeFile(folder[c.folders[i]] + "keep.txt", "keep");
                    kept[in + name] = "new " + std::to_string(i);
                    kept[in + "keep.txt"] = "keep";
                    files.push_back(
                        Beside(folder[c.folders[i]] + name, kept[in + name].c_str(), held));
                }
                g_racer = Racer{folder[0] + "f0.txt", root / "other", n, 0, false, 0};
                os::SetFaultHook(RaceAtStep);
                // The flushes change nothing here.
                const bool saved = os::WriteAllBeside(files, {"", false});
                os::SetFaultHook(nullptr);
                links += g_racer.links;
                EXPECT_TRUE(saved) << std::strerror(errno);
                std::map<std::string, std::string> now = Tree(root.Path());
                if (now["one/f0.txt"] == "other")
                    now["one/f0.txt"] = kept["one/f0.txt"];
                now.erase("other");
                EXPECT_EQ(now, kept);
            }
            if (c.folders.size() > 1) {
                EXPECT_GT(links, 0);
            }
        }
    }
}

// A set over two folders cut short, its journal in the first and its pointer
// in the second as the saver left them, with the journal then edited to name
// other files of either folder: the journal's own folder is its saver's, but
// in the second folder a journal acts only on what the pointer lists. Each
// edited journal, forward or back, found from either folder, changes
// nothing anywhere, stays, and is told of as refused.
TEST(OsWriteBeside, AJournalActsInAnotherFolderOnlyOnWhatItsPointerLists)
{
    const std::string head = "perlix set 1\n";
    const std::string kept0 = "~replaced-AbC123-0", kept1 = "~replaced-AbC123-1";
    struct Case
    {
        const char *name;
        // The journal's lines, given the second folder (absolute, ending in
        // '/').
        std::function<std::string(const std::string &second)> lines;
    };
    const Case cases[] = {
        {"a new file's target made another file of the second folder",
         [&](const std::string &two) {
             return Line('o', "a.txt", "~saving-a", kept0) +
                    Line('n', two + "thesis.txt", two + "~saving-b", two + kept1);
         }},
        {"a written file of the second folder taken as another file",
         [&](const std::string &two) {
             return Line('o', "a.txt", "~saving-a", kept0) +
                    Line('o', two + "b.txt", two + "thesis.txt", two + kept1);
         }},
        {"the files in the other order, so that the kept names are not the listed ones",
         [&](const std::string &two) {
             return Line('o', two + "b.txt", two + "~saving-b", two + kept0) +
                    Line('o', "a.txt", "~saving-a", kept1);
         }},
        {"a third file of the second folder added",
         [&](const std::string &two) {
             return Line('o', "a.txt", "~saving-a", kept0) +
                    Line('o', two + "b.txt", two + "~saving-b", two + kept1) +
                    Line('n', two + "thesis.txt", two + "~saving-c", two + "~replaced-AbC123-2");
         }},
    };
    for (const Case &c : cases) {
        for (const char *journal : {"~replacing-AbC123", "~undoing-AbC123"}) {
            for (const bool fromSecond : {false, true}) {
                SCOPED_TRACE(
                    std::string(c.name) + ", " + journal +
                    (fromSecond ? ", found from the second folder" : ", found from the first"));
                ScratchDir root("pointer-list");
                const std::string base = fs::canonical(root.Path()).string();
                const std::string first = base + "/first/", second = base + "/second/";
                fs::create_directories(first);
                fs::create_directories(second);
                WriteWholeFile(first + "a.txt", "old a");
                WriteWholeFile(first + "~saving-a", "new a");
                WriteWholeFile(second + "b.txt", "old b");
                WriteWholeFile(second + "~saving-b", "new b");
                WriteWholeFile(second + "thesis.txt", "precious");
                WriteWholeFile(first + journal, head + c.lines(second));
                WriteWholeFile(second + "~partof-Q1w2E3",
                               "perlix set pointer 1\n" + Counted(first) + " " + Counted("AbC123") +
                                   "\n" + Counted("b.txt") + "\n" + Counted("~saving-b") + "\n" +
                                   Counted(kept1) + "\n");
                const std::map<std::string, std::string> before = Tree(root.Path());
                const os::SetsFound found = os::RecoverSetsIn(fromSecond ? second : first);
                EXPECT_EQ(found.recovered, 0);
                EXPECT_EQ(Tree(root.Path()), before);
                EXPECT_EQ(found.refused, std::vector<std::string>{first + journal});
                EXPECT_EQ(found.unfinished.size(), 1u);
                for (const os::UnfinishedSet &set : found.unfinished) {
                    EXPECT_TRUE(set.refused);
                    EXPECT_EQ(set.journal, first + journal);
                }
            }
        }
    }
}

namespace {
// The file a clean-up is to remove, and whether another open could lock it
// at the last removal made while it was there: its own.
std::string g_removed;
bool g_lockableAtRemoval = false;
bool LookAtRemoval(os::FaultOn kind)
{
    if ((kind & os::kFaultRemove) != 0 && os::PathExists(g_removed))
        g_lockableAtRemoval = LockableByAnother(g_removed);
    return false;
}
} // namespace

// What the recovery of a folder removes it holds locked until it is gone: a
// saver making a file of that name between the recovery's look and its
// removal would otherwise find it free, lock it, and lose it the moment
// after. Each row leaves one file to remove, in a recovery found from the
// second folder.
TEST(OsWriteBeside, WhatARecoveryRemovesItHoldsUntilItIsGone)
{
    struct Case
    {
        const char *name;
        // Lays the files out; answers the one that goes.
        std::function<std::string(const std::string &first, const std::string &second)> lay;
    };
    const auto pointer = [](const std::string &first) {
        return "perlix set pointer 1\n" + Counted(first) + " " + Counted("AbC123") + "\n" +
               Counted("b.txt") + "\n" + Counted("~saving-b") + "\n" +
               Counted("~replaced-AbC123-1") + "\n";
    };
    const Case cases[] = {
        {"a pointer its saver died writing",
         [](const std::string &, const std::string &second) {
             WriteWholeFile(second + "~partof-Q1w2E3", "");
             return second + "~partof-Q1w2E3";
         }},
        {"a pointer to a set that is over",
         [&](const std::string &first, const std::string &second) {
             WriteWholeFile(second + "~partof-Q1w2E3", pointer(first));
             return second + "~partof-Q1w2E3";
         }},
        {"a journal its saver died reserving",
         [](const std::string &, const std::string &second) {
             WriteWholeFile(second + "~replacing-ZyX987", "");
             return second + "~replacing-ZyX987";
         }},
        {"the pointer of a set its saver died putting in place",
         [&](const std::string &first, const std::string &second) {
             WriteWholeFile(first + "a.txt", "new a");
             WriteWholeFile(first + "~replaced-AbC123-0", "old a");
             WriteWholeFile(second + "b.txt", "old b");
             WriteWholeFile(second + "~saving-b", "new b");
             WriteWholeFile(first + "~replacing-AbC123",
                            "perlix set 1\n" +
                                Line('o', "a.txt", "~saving-a", "~replaced-AbC123-0") +
                                Line('o', second + "b.txt", second + "~saving-b",
                                     second + "~replaced-AbC123-1"));
             WriteWholeFile(second + "~partof-Q1w2E3", pointer(first));
             return second + "~partof-Q1w2E3";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root("recovery-holds");
        const std::string base = fs::canonical(root.Path()).string();
        const std::string first = base + "/first/", second = base + "/second/";
        fs::create_directories(first);
        fs::create_directories(second);
        g_removed = c.lay(first, second);
        g_lockableAtRemoval = true;
        os::SetFaultHook(LookAtRemoval);
        os::RecoverSetsIn(second);
        os::SetFaultHook(nullptr);
        EXPECT_FALSE(os::PathExists(g_removed));
        EXPECT_FALSE(g_lockableAtRemoval) << "another open could take it at its removal";
    }
    g_removed.clear();
}
