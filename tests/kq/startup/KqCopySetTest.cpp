// Operations over a data file's family of files (its data, structure, index
// files, memo store, log and a dead writer's work files) under every fault: a
// copy and a rename onto a new name and onto another family (clean, or left
// by a writer that died moving its lines or in a logged commit), a deletion
// and a sort that rebuilds the indexes, with the device refusing a write once
// or the process killed at every write in turn, then opened by one process or
// two at once. The family afterwards is wholly old or wholly new (records,
// memos, and index answers that match a scan of the records), a caller told
// of a failure finds the old one, nothing left by the dead process breaks the
// next open or copy, a copy made while another process sorts or appends
// the source has indexes that belong to its records, and whatever reads a
// family a dead writer left work on (another process looking at that work
// or not) finds the records as they were before it.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqPointerVector.h"
#include "kq/text/GZipFile.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqTailJournal.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqFamilyWork.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/index/KqTransactionOld.h"
#include "kq/text/KqSearch.h"
#include "platform/os/OsFile.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace {

constexpr int kReadWrite = KQIO_READ | KQIO_WRITE;
// Under the sanitizers a fork copies the shadow memory too, and every run
// costs many times more: past the first writes, every fourth one is killed
// there (in the family with every kind of file only) and every third one
// refused.
const int64_t kKillStride = ThinSweeps() ? 4 : 1;
const int64_t kRefusedStride = ThinSweeps() ? 3 : 1;
// The first key of the records appended beside an operation, and the most
// rounds of appends before the operation's end.
constexpr int kAppended = 500;
constexpr int kRoundsBeside = 60;

enum class Type { kFixedColumn, kCompressed, kGZip };
enum class Operation {
    kCopyToNewName,
    kCopyOverAnother,
    kSort,
    kRenameToNewName,
    kRenameOverAnother,
    kDelete
};
// What a writer that died left on the family the operation changes.
enum class Left { kClean, kMovedLines, kLoggedCommit };
enum class Fault { kRefusedOnce, kKill };

using Row = indextest::MemoRow;
using Rows = std::vector<Row>;
using indextest::Memo;

// The fields: key and text, both indexed, and on the fixed-column file with
// memos a memo.
std::vector<Field> TextFields(bool memos)
{
    std::vector<Field> fields = {{"k", 'A', 4, true}, {"v", 'A', 6, true}};
    if (memos)
        fields.push_back({"m", 'B', 8, false});
    return fields;
}
constexpr const char *kCompressedStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\n"
    "[Field1]\r\nFieldName=Id\r\nType=3\r\nLength=4\r\nByteOffset=0\r\nNumberOfBits=32\r\n"
    "Index=1\r\n"
    "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=6\r\nByteOffset=4\r\nNumberOfBits=48\r\n"
    "Index=1\r\n";

const char *Extension(Type type)
{
    return type == Type::kCompressed ? ".cbf" : type == Type::kGZip ? ".gz" : ".txd";
}

std::unique_ptr<KqFile> OpenFile(Type type, const std::string &path, int flags)
{
    if (type == Type::kCompressed)
        return std::make_unique<CBFFile>(path.c_str(), flags);
    if (type == Type::kGZip)
        return std::make_unique<GZipFile>(path.c_str(), flags);
    return std::make_unique<TXDFile>(path.c_str(), flags);
}

Row RowOf(Type type, KqFileRecord &record, bool memos)
{
    return indextest::MemoRowOf(record, type == Type::kCompressed, memos);
}

// The records of an open file, and what its indexes answer where they
// differ from a scan of the records ("" when they agree).
std::string ReadOpen(Type type, KqFile &file, bool memos, Rows &rows)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    const int32_t count = file.GetNumRecords();
    rows.clear();
    for (int32_t n = 1; n <= count; ++n) {
        file.GotoRecord(n, record.get());
        rows.push_back(RowOf(type, *record, memos));
    }
    std::string problems;
    // A gzip-compressed file is read in sequence only: it keeps no index.
    if (type == Type::kGZip)
        return problems;
    for (uint16_t field : {uint16_t{0}, uint16_t{1}}) {
        for (const Row &wanted : rows) {
            const std::string &value = field == 0 ? wanted.key : wanted.text;
            std::vector<int32_t> scanned;
            for (int32_t n = 1; n <= count; ++n)
                if ((field == 0 ? rows[n - 1].key : rows[n - 1].text) == value)
                    scanned.push_back(n);
            KqSet found(count, false);
            // The compressed file's key is a number field.
            const double number = std::atof(value.c_str());
            const void *searched = field == 0 && type == Type::kCompressed
                                       ? static_cast<const void *>(&number)
                                       : static_cast<const void *>(value.c_str());
            file.Search(field, searched, nullptr, found, 0, false);
            std::vector<int32_t> answered;
            for (int32_t n = found.GetNextInSet(0); n > 0; n = found.GetNextInSet(n))
                answered.push_back(n);
            if (answered != scanned)
                problems += "field " + std::to_string(field) + " value " + value +
                            ": the index answers other records; ";
        }
    }
    return problems;
}

// A family as the next user finds it: absent (neither data nor structure
// file), or its records; `problem` tells what an open or a search refused
// or answered wrongly.
struct State
{
    bool present = false;
    Rows rows;
    std::string problem;
};

// Processes reading at once beside others read under the file's read lock,
// as the library asks of readers that need the records whole.
State ReadFamily(Type type, const std::string &path, bool memos, int flags, bool underLock = false)
{
    State state;
    const std::string structure = std::filesystem::path(path).replace_extension(".kqs").string();
    state.present = std::filesystem::exists(path) || std::filesystem::exists(structure);
    if (!state.present)
        return state;
    state.problem = MessageOf([&] {
        std::unique_ptr<KqFile> file = OpenFile(type, path, flags);
        if (underLock)
            file->Lock(KQLOCK_READ);
        state.problem = ReadOpen(type, *file, memos, state.rows);
        if (underLock)
            file->Unlock(KQLOCK_READ);
        file->Close();
    });
    if (state.problem == "(nothing raised)")
        state.problem.clear();
    // An open that finished a rename or deletion cut short (or found it
    // finished by another opening at once) finds the family gone, and says
    // so; nothing of the family may stay.
    if (!state.problem.empty() && !std::filesystem::exists(path) &&
        !std::filesystem::exists(structure)) {
        state.present = false;
        state.problem.clear();
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        const std::string stem = std::filesystem::path(path).stem().string();
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.path().stem() == stem)
                state.problem = "the family is gone but for " + entry.path().filename().string();
    }
    return state;
}

// The files of a laid family: suffix to bytes, the index files apart so
// that they are laid after (and newer than) the data they describe.
struct Laid
{
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> indexes;
    Rows rows;
};

struct Family
{
    Type type;
    bool memos;
    bool indexFiles;
};

std::string FamilyName(const Family &family)
{
    return std::string(family.type == Type::kCompressed ? "compressed"
                       : family.type == Type::kGZip     ? "gzip-compressed"
                                                        : "fixed-column") +
           (family.memos ? ", memos" : "") +
           (family.indexFiles ? ", index files" : ", no index files");
}

// Lays the files of a family: the data, structure and memo store an hour
// ago, its index files (built after them) half an hour later.
void Lay(const std::filesystem::path &folder, const std::string &name, const Laid &laid)
{
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto &[suffix, bytes] : laid.files) {
        const std::filesystem::path path = folder / (name + suffix);
        WriteWholeFile(path.string(), bytes);
        std::filesystem::last_write_time(path, hourAgo);
    }
    for (const auto &[suffix, bytes] : laid.indexes) {
        const std::filesystem::path path = folder / (name + suffix);
        WriteWholeFile(path.string(), bytes);
        std::filesystem::last_write_time(path, hourAgo + std::chrono::minutes(30));
    }
}

class FamilyFixtures
{
public:
    explicit FamilyFixtures(const std::filesystem::path &work) : m_work(work) {}

    // The records of family "s" (the source, six records out of the text's
    // order) or "t" (the old target, three others with other memos), made
    // through the library once and kept as bytes.
    const Laid &Get(const Family &family, const std::string &name, Left left = Left::kClean)
    {
        if (left != Left::kClean)
            return GetLeft(family, name, left);
        const std::string id = FamilyName(family) + "/" + name;
        auto found = m_laid.find(id);
        if (found != m_laid.end())
            return found->second;
        std::filesystem::remove_all(m_work);
        std::filesystem::create_directories(m_work);
        const std::string path = (m_work / (name + Extension(family.type))).string();
        if (family.type == Type::kCompressed)
            WriteWholeFile((m_work / (name + ".kqs")).string(), kCompressedStructure);
        else if (family.type == Type::kGZip)
            WriteWholeFile((m_work / (name + ".kqs")).string(),
                           indextest::Structure({{"k", 'A', 4, false}, {"v", 'A', 6, false}}));
        else
            WriteWholeFile((m_work / (name + ".kqs")).string(),
                           indextest::Structure(TextFields(family.memos)));
        WriteWholeFile(path, "");
        Laid laid;
        {
            std::unique_ptr<KqFile> file = OpenFile(family.type, path, kReadWrite);
            const bool source = name == "s";
            for (int i = 1; i <= (source ? 6 : 3); ++i) {
                // The source's keys run backwards: the sort turns them.
                const int id = source ? 7 - i : 10 + i;
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                Row row;
                if (family.type == Type::kCompressed) {
                    record->PutLong(0, id);
                    row.key = std::to_string(id);
                } else {
                    row.key = "k" + std::to_string(100 + id);
                    record->PutAlpha(0, row.key.c_str());
                }
                // Two records share a text, so that a search finds two.
                row.text = (source ? "t" : "o") + std::to_string(source ? (8 - i) / 2 * 2 : i);
                record->PutAlpha(1, row.text.c_str());
                if (family.memos) {
                    row.memo =
                        Memo(static_cast<char>((source ? 'a' : 'p') + i), source ? 300 : 700);
                    KqBlob blob(row.memo.data(), static_cast<uint32_t>(row.memo.size()));
                    record->PutBLOB(2, blob);
                }
                file->DataAppend(*record);
                laid.rows.push_back(row);
            }
            file->Close();
        }
        if (family.indexFiles) {
            std::unique_ptr<KqFile> file = OpenFile(family.type, path, kReadWrite);
            file->LoadIndexes();
            file->Close();
        }
        for (const auto &entry : std::filesystem::directory_iterator(m_work)) {
            const std::string file = entry.path().filename().string();
            const std::string suffix = file.substr(name.size());
            const bool index = suffix.size() == 4 && std::isdigit(suffix[1]);
            if (index && !family.indexFiles)
                continue;
            (index ? laid.indexes : laid.files)[suffix] = ReadWholeFile(entry.path().string());
        }
        return m_laid[id] = laid;
    }

private:
    // The family as a writer that died left it: a line inserted at the top
    // in an old-style transaction (its lines moved under a journal), or a
    // logged commit (an append, a modify, an insert), killed at the first
    // write after which its journal or its commit copy stays with the data
    // file already changed. Undone, the family reads as laid.
    const Laid &GetLeft(const Family &family, const std::string &name, Left left)
    {
        const std::string id =
            FamilyName(family) + "/" + name + (left == Left::kMovedLines ? "/moved" : "/commit");
        auto found = m_laid.find(id);
        if (found != m_laid.end())
            return found->second;
        const Laid clean = Get(family, name);
        const std::string path = (m_work / (name + Extension(family.type))).string();
        const std::string work = path + (left == Left::kMovedLines ? "~shift" : "~commit");
        const std::string &data = clean.files.at(Extension(family.type));
        // The change killed at write n, what it left laid in m_work: nothing
        // yet, its work file alone, the work file with the data changed (the
        // family wanted), or the data changed with its work file gone (the
        // change ran through, or on past the work file).
        enum class Kill { kNothing, kWorkFile, kLeft, kPast };
        auto killAt = [&](int64_t n) {
            std::filesystem::remove_all(m_work);
            std::filesystem::create_directories(m_work);
            Lay(m_work, name, clean);
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                os::ArmCrash(os::kFaultAny, n);
                MessageOf([&] { Change(family, path, left); });
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            const bool there = std::filesystem::exists(work);
            // Work that changed nothing yet would read the same undone or not.
            const bool changed = ReadWholeFile(path) != data;
            if (!WIFSIGNALED(status))
                return Kill::kPast;
            return there ? (changed ? Kill::kLeft : Kill::kWorkFile)
                         : (changed ? Kill::kPast : Kill::kNothing);
        };
        // Kills leave nothing up to a write, the work file alone up to a later
        // one, and the data changed from there on: each of those writes is
        // found by doubling and halving, since every kill forks (many times
        // slower under the sanitizers). The first kill that changes the data
        // leaves the family wanted, or the work file was gone by then.
        auto first = [&](int64_t from, const std::function<bool(Kill)> &past) {
            int64_t step = 1;
            while (from + step < 400 && !past(killAt(from + step - 1)))
                step *= 2;
            int64_t before = from + step / 2 - 1;
            int64_t at = from + step - 1;
            while (at - before > 1) {
                const int64_t middle = (before + at) / 2;
                (past(killAt(middle)) ? at : before) = middle;
            }
            return at;
        };
        const int64_t workMade = first(1, [](Kill kill) { return kill != Kill::kNothing; });
        const int64_t changing =
            first(workMade, [](Kill kill) { return kill == Kill::kLeft || kill == Kill::kPast; });
        if (changing < 400 && killAt(changing) == Kill::kLeft) {
            Laid laid;
            laid.rows = clean.rows;
            for (const auto &entry : std::filesystem::directory_iterator(m_work)) {
                const std::string file = entry.path().filename().string();
                const std::string suffix = file.substr(name.size());
                const bool index = suffix.size() == 4 && std::isdigit(suffix[1]);
                (index ? laid.indexes : laid.files)[suffix] = ReadWholeFile(entry.path().string());
            }
            return m_laid[id] = laid;
        }
        ADD_FAILURE() << id << ": no kill leaves " << work;
        return m_laid[id] = clean;
    }

    static void Change(const Family &family, const std::string &path, Left left)
    {
        std::unique_ptr<KqFile> file = OpenFile(family.type, path, kReadWrite);
        auto record = [&](int id) {
            std::unique_ptr<KqFileRecord> made(file->GetNewRecord());
            if (family.type == Type::kCompressed)
                made->PutLong(0, id);
            else
                made->PutAlpha(0, ("k" + std::to_string(id)).c_str());
            made->PutAlpha(1, "dead");
            if (family.memos) {
                const std::string memo = Memo('z', 500);
                KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
                made->PutBLOB(2, blob);
            }
            return made;
        };
        if (left == Left::kMovedLines) {
            indextest::InOldTransaction(*file, [&](KqTransaction &t) {
                KqInsertAction insert(1, *record(90));
                t.AddAction(*file, insert);
            });
        } else {
            std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "dead"));
            KqAppendAction append(*record(91));
            transaction->AddAction(*file, append);
            KqModifyAction modify(2, *record(92));
            transaction->AddAction(*file, modify);
            KqInsertAction insert(1, *record(93));
            transaction->AddAction(*file, insert);
            transaction->Commit();
        }
        file->Close();
    }

    std::filesystem::path m_work;
    std::map<std::string, Laid> m_laid;
};

std::vector<std::string> WorkFilesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find('~') != std::string::npos)
            names.push_back(name);
    }
    return names;
}

std::string Show(const Rows &rows)
{
    std::string text;
    for (const Row &row : rows)
        text += row.key + "/" + row.text + "/" + std::to_string(row.memo.size()) +
                (row.memo.empty() ? "" : row.memo.substr(1, 1)) + " ";
    return text;
}

struct SweepCase
{
    Family family;
    Operation operation;
    Fault fault;
    Left left = Left::kClean;
    // The processes that open the family at once after the fault.
    int openers = 1;
    // Another process appends to the source and searches it meanwhile.
    bool beside = false;
};

const char *LeftName(Left left)
{
    switch (left) {
    case Left::kMovedLines:
        return ", a dead writer's moved lines";
    case Left::kLoggedCommit:
        return ", a dead logged commit";
    default:
        return "";
    }
}

const char *OperationName(Operation operation)
{
    switch (operation) {
    case Operation::kCopyToNewName:
        return "copy to a new name";
    case Operation::kCopyOverAnother:
        return "copy over another family";
    case Operation::kRenameToNewName:
        return "rename to a new name";
    case Operation::kRenameOverAnother:
        return "rename over another family";
    case Operation::kDelete:
        return "delete";
    default:
        return "sort rebuilding the indexes";
    }
}

struct SweepParam
{
    Family family;
    Fault fault;
};

class CopySetSweep : public ::testing::TestWithParam<SweepParam>
{
protected:
    std::string Path(const std::string &name) const
    {
        return *dir / (name + Extension(current.family.type));
    }

    void LayCase()
    {
        std::filesystem::remove_all(dir->Path());
        std::filesystem::create_directories(dir->Path());
        const bool over = current.operation == Operation::kCopyOverAnother ||
                          current.operation == Operation::kRenameOverAnother;
        Lay(dir->Path(), "s",
            fixtures.Get(current.family, "s", over ? Left::kClean : current.left));
        if (over)
            Lay(dir->Path(), "t", fixtures.Get(current.family, "t", current.left));
    }

    // The operation as a user of the library makes it, on a file object
    // opened on the source.
    void Run()
    {
        const Type type = current.family.type;
        if (current.operation == Operation::kSort) {
            std::unique_ptr<KqFile> file = OpenFile(type, Path("s"), kReadWrite);
            KqVector<uint16_t> keys;
            keys.push_back(0);
            file->Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, true);
            file->Close();
            return;
        }
        // Renames and deletions work on names; the object gives the format
        // and the fields.
        std::unique_ptr<KqFile> file = OpenFile(type, Path("s"), KQIO_READ);
        if (IsRename())
            file->Rename(Path("t").c_str(), Path("s").c_str(), "");
        else if (current.operation == Operation::kDelete)
            file->DeleteFile(Path("s").c_str(), 0, true, true);
        else
            file->Copy(Path("t").c_str(), Path("s").c_str(), 0, true, true);
        file->Close();
    }

    bool IsRename() const
    {
        return current.operation == Operation::kRenameToNewName ||
               current.operation == Operation::kRenameOverAnother;
    }

    // The family the operation changes, and what it holds before and after.
    std::string Changed() const
    {
        return Path(current.operation == Operation::kSort || current.operation == Operation::kDelete
                        ? "s"
                        : "t");
    }

    // Opens the changed family in `count` processes at once, each reading
    // it; answers how many found neither the old nor the new family.
    int OpenTogether(int count, const State &before, const State &after)
    {
        const std::string go = *dir / "go";
        std::filesystem::remove(go);
        std::vector<pid_t> children;
        for (int i = 0; i < count; ++i) {
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                while (!std::filesystem::exists(go))
                    std::this_thread::yield();
                const State found = ReadFamily(current.family.type, Changed(), current.family.memos,
                                               KQIO_READ, true);
                const bool old = found.present == before.present && found.rows == before.rows;
                const bool now = found.present == after.present && found.rows == after.rows;
                if (!found.problem.empty() || !(old || now))
                    std::cout << "  one of them found " << found.problem << " " << Show(found.rows)
                              << std::endl;
                ::_exit(found.problem.empty() && (old || now) ? 0 : 1);
            }
            children.push_back(child);
        }
        WriteWholeFile(go, "");
        int bad = 0;
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            bad += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
        }
        std::filesystem::remove(go);
        return bad;
    }

    // What is left under the old name of a family renamed or deleted: a
    // problem unless it is the whole source (or nothing).
    std::string SourceProblem(bool mustBeGone)
    {
        if (current.operation == Operation::kDelete || !IsRename())
            return "";
        const State found =
            ReadFamily(current.family.type, Path("s"), current.family.memos, KQIO_READ);
        if (!found.present) {
            for (const auto &entry : std::filesystem::directory_iterator(dir->Path()))
                if (entry.path().stem() == "s")
                    return "the old name keeps " + entry.path().filename().string();
            return "";
        }
        if (mustBeGone)
            return "the old name is still there";
        if (!found.problem.empty() || found.rows != fixtures.Get(current.family, "s").rows)
            return "the old name reads " + found.problem + " " + Show(found.rows);
        return "";
    }

    // Starts a process that appends a record to the source in a
    // transaction of its own, then searches every value under the read
    // lock, again and again (at most kRoundsBeside times) until told to
    // stop, and once more after that. Each outcome is a line of the log:
    // "done <n>", or "refused <n> <message>" (a refused append changes
    // nothing).
    pid_t StartAppends(const std::string &stop, const std::string &log)
    {
        const Type type = current.family.type;
        const pid_t parent = ::getpid();
        std::cout.flush();
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        std::ostringstream outcomes;
        for (int n = 0;; ++n) {
            // On a busy machine the rounds may all be spent before the
            // operation so much as takes the family's lock: the last one
            // then waits for the operation's end, since the round after it
            // is the one whose open finds what a kill left (and finishes a
            // deletion or rename past its point of no return) before the
            // family is looked at.
            if (n == kRoundsBeside)
                while (!std::filesystem::exists(stop) && ::getppid() == parent)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool last = std::filesystem::exists(stop) || n == kRoundsBeside;
            const std::string message = MessageOf([&] {
                std::unique_ptr<KqFile> file = OpenFile(type, Path("s"), kReadWrite);
                KqTransactionOld *transaction = file->BeginTransaction(true);
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                if (type == Type::kCompressed)
                    record->PutLong(0, kAppended + n);
                else
                    record->PutAlpha(0, AppendedKey(n).c_str());
                record->PutAlpha(1, "x");
                file->AppendRecord(transaction, record.get());
                file->EndTransaction(transaction);
                file->Lock(KQLOCK_READ);
                Rows rows;
                const std::string problem = ReadOpen(type, *file, current.family.memos, rows);
                file->Unlock(KQLOCK_READ);
                file->Close();
                if (!problem.empty())
                    KqThrowException("the search after it: %s", "test", problem.c_str());
            });
            outcomes << (message == "(nothing raised)" ? "done " : "refused ") << n << " "
                     << (message == "(nothing raised)" ? "" : message) << "\n";
            if (last)
                break;
        }
        WriteWholeFile(log, outcomes.str());
        ::_exit(0);
    }

    std::string AppendedKey(int n) const
    {
        return current.family.type == Type::kCompressed ? std::to_string(kAppended + n)
                                                        : "a" + std::to_string(100 + n);
    }

    // What the appends beside the operation left wrong: a refusal of a
    // sound change, an append reported done and not in the family that
    // holds the source's records now, a record not appended or appended
    // twice, or the family unreadable.
    std::string BesideProblem(const std::string &log)
    {
        const bool sourceGone = !std::filesystem::exists(Path("s"));
        const bool deleted = current.operation == Operation::kDelete && sourceGone;
        // A rename that went through holds the source's records at the
        // new name; else they are at the old one.
        const std::string holder = IsRename() && sourceGone ? Path("t") : Path("s");
        const State found =
            ReadFamily(current.family.type, holder, current.family.memos, KQIO_READ);
        if (!found.problem.empty())
            return "the family reads: " + found.problem;
        // A rename cut short before the old name gave way leaves the new
        // name absent or a whole copy.
        if (IsRename() && !sourceGone) {
            const State copy =
                ReadFamily(current.family.type, Path("t"), current.family.memos, KQIO_READ);
            if (!copy.problem.empty())
                return "the new name reads: " + copy.problem;
        }
        if (deleted)
            return found.present ? "the deleted family is there" : "";
        std::map<std::string, int> keys;
        for (const Row &row : found.rows)
            ++keys[row.key];
        for (const Row &row : fixtures.Get(current.family, "s").rows)
            if (keys[row.key]-- != 1)
                return "the source's record " + row.key + " is not there once";
        std::istringstream lines(ReadWholeFile(log));
        std::string outcome;
        int n = 0;
        while (lines >> outcome >> n) {
            std::string message;
            std::getline(lines, message);
            const int held = outcome == "done" ? keys[AppendedKey(n)]-- : keys[AppendedKey(n)];
            if (outcome == "done" && held != 1)
                return "append " + std::to_string(n) + " was reported done and is there " +
                       std::to_string(held) + " times";
            // Only a family renamed away may refuse an append, and then the
            // record is nowhere.
            if (outcome == "refused" && (!sourceGone || held != 0))
                return "append " + std::to_string(n) + " was refused:" + message;
        }
        for (const auto &[key, count] : keys)
            if (count != 0)
                return "the record " + key + " was not appended";
        return "";
    }

    // One sweep: the fault at each write in turn until the operation runs
    // through. Answers the number of faulted runs and adds a line to the
    // table.
    void SweepOne(const SweepCase &sweep)
    {
        current = sweep;
        const Family &family = sweep.family;
        const Laid &source = fixtures.Get(family, "s");
        State before;
        if (sweep.operation == Operation::kCopyOverAnother ||
            sweep.operation == Operation::kRenameOverAnother) {
            before.present = true;
            before.rows = fixtures.Get(family, "t").rows;
        } else if (sweep.operation == Operation::kSort || sweep.operation == Operation::kDelete) {
            before.present = true;
            before.rows = source.rows;
        }
        State after;
        after.present = sweep.operation != Operation::kDelete;
        if (after.present)
            after.rows = source.rows;
        if (sweep.operation == Operation::kSort)
            std::reverse(after.rows.begin(), after.rows.end());
        const std::string name = FamilyName(family) + ", " + OperationName(sweep.operation) +
                                 LeftName(sweep.left) +
                                 (sweep.fault == Fault::kKill ? ", killed" : ", refused once") +
                                 (sweep.openers > 1 ? ", opened by two at once" : "") +
                                 (sweep.beside ? ", appends beside" : "");
        int runs = 0;
        int bad = 0;
        int leftovers = 0;
        for (int64_t n = 1; n < 300; ++n) {
            // The cells beyond a plain copy or sort (renames, deletions, a
            // dead writer's work, two opening at once) fault every other
            // step past the sixth, for the time of the run.
            const bool extra = sweep.operation > Operation::kSort || sweep.left != Left::kClean ||
                               sweep.openers > 1 || sweep.beside;
            const int64_t stride =
                (sweep.fault == Fault::kKill ? kKillStride : kRefusedStride) * (extra ? 2 : 1);
            if (n > 6 && n % stride != 0)
                continue;
            const std::string label = name + " at write " + std::to_string(n);
            LayCase();
            bool fired = false;
            bool told = false;
            std::string message;
            const std::string stop = work->Path() / "stop";
            const std::string log = work->Path() / "appends";
            std::filesystem::remove(stop);
            const pid_t appends = sweep.beside ? StartAppends(stop, log) : -1;
            if (sweep.fault == Fault::kKill) {
                std::cout.flush();
                pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    os::ArmCrash(os::kFaultAny, n);
                    const bool failed = MessageOf([&] { Run(); }) != "(nothing raised)";
                    ::_exit(failed ? 1 : 0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                fired = WIFSIGNALED(status);
                ASSERT_TRUE(!fired || WTERMSIG(status) == SIGKILL) << label;
                told = !fired && WEXITSTATUS(status) != 0;
            } else {
                os::FaultScope scope(os::kFaultAny, n, ENOSPC, false);
                message = MessageOf([&] { Run(); });
                told = message != "(nothing raised)";
                fired = os::FaultFired();
            }
            ++runs;
            if (sweep.beside) {
                WriteWholeFile(stop, "");
                int status = 0;
                ASSERT_EQ(::waitpid(appends, &status, 0), appends);
                // What the killed operation leaves beside the family is
                // looked for by the rows without appends, at the same kills.
                const std::string problem = BesideProblem(log);
                if (!problem.empty()) {
                    ++bad;
                    ADD_FAILURE() << label << ": " << problem;
                }
                // The appends and the reads after them opened the families
                // that are there: what the killed operation left beside
                // those is gone (a name left empty keeps its own until the
                // next operation on it).
                for (const std::string &file : WorkFilesIn(dir->Path())) {
                    const std::string stem = file.substr(0, file.find('.'));
                    if (!problem.empty() || !std::filesystem::exists(*dir / (stem + ".kqs")))
                        continue;
                    ++bad;
                    ++leftovers;
                    ADD_FAILURE() << label << ": the opens after it left " << file;
                    break;
                }
                if (!fired)
                    break;
                continue;
            }
            // A rename or deletion refused past the point where it is
            // finished says that the next open finishes it; one given up
            // once its copy was in place says that both names hold the
            // records.
            const bool finishedLater =
                message.find("is finished by the next open") != std::string::npos;
            const bool givenUp = message.find("both names hold") != std::string::npos;
            const bool mustBeNew =
                !fired || (sweep.fault == Fault::kRefusedOnce && !told) || finishedLater;
            bool sound = true;
            bool opened = false;
            if (sweep.openers > 1) {
                const int together = OpenTogether(sweep.openers, before, after);
                if (together != 0) {
                    sound = false;
                    ADD_FAILURE() << label << ": " << together << " of " << sweep.openers
                                  << " opening at once found a mixed family";
                }
            }
            // A gzip-compressed file opened for writing is written anew.
            for (int flags : {KQIO_READ, kReadWrite}) {
                if (flags != KQIO_READ && family.type == Type::kGZip)
                    break;
                const State found = ReadFamily(family.type, Changed(), family.memos, flags);
                opened = opened || found.present || sweep.operation == Operation::kDelete;
                const bool old = found.present == before.present && found.rows == before.rows;
                const bool now = found.present == after.present && found.rows == after.rows;
                const std::string how = label + (flags == KQIO_READ ? ", read" : ", written");
                if (!found.problem.empty() || !(old || now) ||
                    (told && !finishedLater && !givenUp && !old) || (mustBeNew && !now)) {
                    sound = false;
                    ADD_FAILURE() << how << (told ? " (told of a failure)" : "")
                                  << (mustBeNew ? " (told nothing)" : "") << ": " << found.problem
                                  << (found.present ? "" : " absent") << "\n  found "
                                  << Show(found.rows) << "\n  old   " << Show(before.rows)
                                  << "\n  new   " << Show(after.rows);
                    break;
                }
            }
            // The old name of a rename is the whole source, or gone; gone
            // once the rename was reported done.
            const std::string sourceProblem = SourceProblem(mustBeNew);
            if (!sourceProblem.empty()) {
                sound = false;
                ADD_FAILURE() << label << ": " << sourceProblem;
            }
            // What the dead process left beside the files is gone once they
            // are opened (a family not there is not opened: the next copy
            // clears them).
            std::vector<std::string> left = WorkFilesIn(dir->Path());
            if (opened && !left.empty()) {
                ++leftovers;
                ADD_FAILURE() << label << ": the next open left " << left.front();
            }
            // The next copy (or sort) runs through, leaves the new family,
            // and no work file stays; a rename or deletion already finished
            // has nothing to do again.
            const bool done = (IsRename() || sweep.operation == Operation::kDelete) &&
                              !std::filesystem::exists(Path("s")) &&
                              !std::filesystem::exists(*dir / "s.kqs");
            const std::string again = done ? "(nothing raised)" : MessageOf([&] { Run(); });
            const State found = ReadFamily(family.type, Changed(), family.memos, KQIO_READ);
            left = WorkFilesIn(dir->Path());
            if (again != "(nothing raised)" || !found.problem.empty() || found.rows != after.rows ||
                found.present != after.present) {
                sound = false;
                ADD_FAILURE() << label << ": done again: " << again << " " << found.problem
                              << "\n  found " << Show(found.rows);
            }
            if (!left.empty()) {
                sound = false;
                ADD_FAILURE() << label << ": done again, left " << left.front();
            }
            bad += sound ? 0 : 1;
            if (!fired)
                break;
        }
        table << "| " << name << " | " << runs << " | " << bad << " | " << leftovers << " |\n";
    }

    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    SweepCase current{};
    std::ostringstream table;
};

TEST_P(CopySetSweep, EveryCopyAndSortLeavesTheFamilyWholeOldOrWholeNew)
{
    const Family &family = GetParam().family;
    const Fault fault = GetParam().fault;
    // The renames, the deletion, the dead writers' work and the openers at
    // once run on the families with every kind of file.
    // The gzip-compressed family is only renamed here: its files move as
    // one set too.
    if (family.type == Type::kGZip) {
        for (Operation operation : {Operation::kRenameToNewName, Operation::kRenameOverAnother})
            SweepOne({family, operation, fault});
        std::cout << table.str();
        return;
    }
    const bool whole = family.indexFiles && (family.memos || family.type == Type::kCompressed);
    // Another process appends and searches beside a sort, a deletion and
    // the renames of the family with index files and without memos (a file
    // with memos has one writer at a time); under the sanitizers the sort
    // and the deletion alone run, on the fixed-column one.
    const bool beside = fault == Fault::kKill && family.indexFiles && !family.memos;
    for (Operation operation : {Operation::kSort, Operation::kDelete, Operation::kRenameToNewName,
                                Operation::kRenameOverAnother}) {
        if (!beside || (ThinSweeps() && family.type == Type::kCompressed))
            break;
        if (ThinSweeps() && operation != Operation::kSort && operation != Operation::kDelete)
            break;
        SweepOne({family, operation, fault, Left::kClean, 1, true});
        if (HasFatalFailure())
            return;
    }
    for (Operation operation :
         {Operation::kCopyToNewName, Operation::kCopyOverAnother, Operation::kSort,
          Operation::kRenameToNewName, Operation::kRenameOverAnother, Operation::kDelete}) {
        const bool more = operation > Operation::kSort;
        // Under the sanitizers the renames and the deletion run on the
        // fixed-column family only.
        if (more && (!whole || (ThinSweeps() && family.type == Type::kCompressed)))
            continue;
        if (ThinSweeps() && beside)
            break;
        const bool onAFamily = operation == Operation::kCopyOverAnother ||
                               operation == Operation::kRenameOverAnother ||
                               operation == Operation::kDelete;
        for (Left left : {Left::kClean, Left::kMovedLines, Left::kLoggedCommit}) {
            if (left != Left::kClean &&
                (!whole || !onAFamily || (ThinSweeps() && family.type == Type::kCompressed)))
                continue;
            // Under the sanitizers a dead writer's moved lines are left out:
            // the logged commit leaves more behind.
            if (ThinSweeps() && left == Left::kMovedLines)
                continue;
            for (int openers : {1, 2}) {
                // Two at once after a dead writer's work open the family a
                // copy replaced: its undo and the index builds beside it
                // are the same for a rename or a deletion.
                if (openers > 1 &&
                    (fault != Fault::kKill || !whole ||
                     (left != Left::kClean && operation != Operation::kCopyOverAnother)))
                    continue;
                SweepOne({family, operation, fault, left, openers});
                if (HasFatalFailure())
                    break;
            }
        }
    }
    std::cout << "| family, operation, fault | runs | bad | work files left after the next open |\n"
              << table.str();
}

std::vector<SweepParam> SweepParams()
{
    std::vector<SweepParam> params;
    for (Fault fault : {Fault::kRefusedOnce, Fault::kKill})
        for (Family family :
             {Family{Type::kFixedColumn, true, true}, Family{Type::kFixedColumn, true, false},
              Family{Type::kFixedColumn, false, true}, Family{Type::kFixedColumn, false, false},
              Family{Type::kCompressed, false, true}, Family{Type::kCompressed, false, false},
              Family{Type::kGZip, false, false}}) {
            // A family without memos and without index files makes the
            // writes of the one with index files, less theirs: killing it
            // too forks for nothing new.
            if (fault == Fault::kKill && !family.memos && !family.indexFiles &&
                family.type != Type::kGZip)
                continue;
            if (ThinSweeps() && fault == Fault::kKill &&
                !(family.indexFiles && (family.memos || family.type == Type::kFixedColumn)))
                continue;
            params.push_back({family, fault});
        }
    return params;
}

std::string SweepParamName(const ::testing::TestParamInfo<SweepParam> &info)
{
    const Family &family = info.param.family;
    return std::string(family.type == Type::kCompressed ? "Compressed"
                       : family.type == Type::kGZip     ? "GZip"
                                                        : "FixedColumn") +
           (family.memos ? "Memos" : "") + (family.indexFiles ? "IndexFiles" : "NoIndexFiles") +
           (info.param.fault == Fault::kKill ? "Killed" : "RefusedOnce");
}

INSTANTIATE_TEST_SUITE_P(Families, CopySetSweep, ::testing::ValuesIn(SweepParams()),
                         SweepParamName);

// A family emptied under the write lock, the writer killed at each write in
// turn, the clock moving on between its writes (an index file made after
// the data was emptied is newer than the data). The next process's append
// under the write lock, after a search for its key, goes in, and the family reads its records before or
// after the emptying with the append, its indexes answering as a scan does.
TEST(EmptyCutShort, TheNextLockedAppendGoesInAndTheIndexesAnswerItsRecords)
{
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    for (const Family &family :
         {Family{Type::kFixedColumn, false, true}, Family{Type::kCompressed, false, true}}) {
        const Rows full = fixtures.Get(family, "s").rows;
        int kills = 0;
        for (int64_t n = 1; n < 200; ++n) {
            const std::string label = FamilyName(family) + ", killed at write " + std::to_string(n);
            std::unique_ptr<ScratchDir> dir = SweepScratchDir();
            Lay(dir->Path(), "s", fixtures.Get(family, "s"));
            const std::string path = *dir / (std::string("s") + Extension(family.type));
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const std::string message = MessageOf([&] {
                    std::unique_ptr<KqFile> file = OpenFile(family.type, path, kReadWrite);
                    file->Lock(KQLOCK_WRITE);
                    os::ArmCrash(os::kFaultAny, n);
                    file->Empty();
                    file->Unlock(KQLOCK_WRITE);
                    file->Close();
                });
                ::_exit(message == "(nothing raised)" ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                                       std::chrono::seconds(1));
            const std::string appended = MessageOf([&] {
                std::unique_ptr<KqFile> file = OpenFile(family.type, path, kReadWrite);
                file->Lock(KQLOCK_WRITE);
                // The key is looked for before it is appended.
                KqSet same(file->GetNumRecords(), false);
                const double number = 77;
                file->Search(0,
                             family.type == Type::kCompressed ? static_cast<const void *>(&number)
                                                              : "k177",
                             nullptr, same, 0, false);
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                if (family.type == Type::kCompressed)
                    record->PutLong(0, 77);
                else
                    record->PutAlpha(0, "k177");
                record->PutAlpha(1, "new");
                indextest::InOldTransaction(
                    *file, [&](KqTransaction &t) { file->AppendRecord(&t, record.get()); });
                file->Unlock(KQLOCK_WRITE);
                file->Close();
            });
            EXPECT_EQ(appended, "(nothing raised)") << label;
            const State found = ReadFamily(family.type, path, false, KQIO_READ);
            Row added{family.type == Type::kCompressed ? "77" : "k177", "new", ""};
            Rows kept = full;
            kept.push_back(added);
            EXPECT_TRUE(found.problem.empty() && (found.rows == kept || found.rows == Rows{added}))
                << label << ": " << found.problem << " " << Show(found.rows);
            if (!WIFSIGNALED(status)) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
                break;
            }
            ++kills;
        }
        EXPECT_GT(kills, 0) << FamilyName(family);
    }
}

// A rename killed at each write in turn; then, before either name is opened,
// another family is copied over the old name, and the new name is opened
// and read. The copy stays under the old name at every kill point: what
// the dead rename left to remove was that name's family before the copy,
// never the copy. The new name reads its old family (or nothing) or the
// renamed records.
TEST(RenameCutShort, ACopyOverTheOldNameStaysWhenTheNewNameIsOpened)
{
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    std::ostringstream table;
    int wrong = 0;
    for (const Family &family :
         {Family{Type::kFixedColumn, true, true}, Family{Type::kCompressed, false, true},
          Family{Type::kGZip, false, false}}) {
        // Under the sanitizers, where every fork costs many times more, the
        // family with every kind of file alone.
        if (ThinSweeps() && family.type != Type::kFixedColumn)
            break;
        for (bool over : {false, true}) {
            const std::string label =
                FamilyName(family) + (over ? ", rename over another" : ", rename to a new name");
            const Rows renamed = fixtures.Get(family, "s").rows;
            // The copied family's records are the old target's.
            const Rows copied = fixtures.Get(family, "t").rows;
            int kills = 0;
            int bad = 0;
            for (int64_t n = 1; n < 300; ++n) {
                if (n > 6 && n % kKillStride != 0)
                    continue;
                std::unique_ptr<ScratchDir> dir = SweepScratchDir();
                auto path = [&](const char *name) {
                    return *dir / (std::string(name) + Extension(family.type));
                };
                Lay(dir->Path(), "s", fixtures.Get(family, "s"));
                Lay(dir->Path(), "u", fixtures.Get(family, "t"));
                if (over)
                    Lay(dir->Path(), "t", fixtures.Get(family, "t"));
                std::cout.flush();
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    os::ArmCrash(os::kFaultAny, n);
                    const std::string message = MessageOf([&] {
                        OpenFile(family.type, path("s"), KQIO_READ)
                            ->Rename(path("t").c_str(), path("s").c_str(), "");
                    });
                    ::_exit(message == "(nothing raised)" ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                const bool killed = WIFSIGNALED(status);
                const std::string at = label + ", killed at write " + std::to_string(n);
                const std::string copy = MessageOf([&] {
                    OpenFile(family.type, path("u"), KQIO_READ)
                        ->Copy(path("s").c_str(), path("u").c_str(), 0, true, true);
                });
                const State opened = ReadFamily(family.type, path("t"), family.memos, KQIO_READ);
                const State kept = ReadFamily(family.type, path("s"), family.memos, KQIO_READ);
                std::string problem;
                if (copy != "(nothing raised)")
                    problem = "the copy was refused: " + copy;
                else if (!kept.present || !kept.problem.empty() || kept.rows != copied)
                    problem = "the copy under the old name reads " +
                              (kept.present ? kept.problem + " " + Show(kept.rows)
                                            : std::string("absent"));
                else if (!opened.problem.empty() ||
                         !(opened.rows == renamed ||
                           (over ? opened.rows == copied : !opened.present)))
                    problem = "the new name reads " + opened.problem + " " + Show(opened.rows);
                if (!problem.empty()) {
                    ++bad;
                    ADD_FAILURE() << at << ": " << problem;
                }
                if (!killed) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << at;
                    break;
                }
                ++kills;
            }
            wrong += bad;
            table << "| " << label << " | " << kills << " | " << bad << " |\n";
        }
    }
    std::cout << "| family, rename | kills | copy lost or wrong |\n" << table.str();
    EXPECT_EQ(wrong, 0);
}

// Changes beside another process's sort: one process sorts the source
// again and again, rebuilding its indexes; another appends records, each
// in a transaction, and searches every value under the read lock; this one
// copies the source and reads each copy. No append, search or copy is
// refused, every appended record is there, and every index (the source's
// and each copy's) answers what a scan of the records finds.
class CopyWhileChanged : public ::testing::TestWithParam<Type>
{};

TEST_P(CopyWhileChanged, NothingBesideASortIsRefusedAndEveryIndexBelongsToItsRecords)
{
    const Type type = GetParam();
    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    const std::string source = *dir / (std::string("s") + Extension(type));
    const std::string stop = *dir / "stop";
    if (type == Type::kCompressed)
        dir->Write("s.kqs", kCompressedStructure);
    else
        dir->Write("s.kqs", indextest::Structure(TextFields(false)));
    dir->Write(std::string("s") + Extension(type), "");
    constexpr int kRecords = 400;
    auto put = [&](KqFileRecord &record, int id) {
        if (type == Type::kCompressed)
            record.PutLong(0, id);
        else
            record.PutAlpha(0, ("k" + std::to_string(id % 1000)).c_str());
        record.PutAlpha(1, ("t" + std::to_string(id * 7 % 97)).c_str());
    };
    {
        std::unique_ptr<KqFile> file = OpenFile(type, source, kReadWrite);
        for (int id = 0; id < kRecords; ++id) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            put(*record, id);
            file->DataAppend(*record);
        }
        file->LoadIndexes();
        file->Close();
    }
    const int appends = ThinSweeps() ? 6 : 30;
    // A process running the step until told to stop (or, given a count,
    // that many times); exits 0 when nothing was refused, printing the first
    // refusal otherwise.
    auto beside = [&](int rounds, const std::function<void(int)> &step) {
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            int failures = 0;
            for (int round = 0; rounds > 0 ? round < rounds : !std::filesystem::exists(stop);
                 ++round) {
                const std::string error = MessageOf([&] { step(round); });
                if (error != "(nothing raised)" && failures++ == 0)
                    std::cout << "refused: " << error << std::endl;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        return child;
    };
    const pid_t sorter = beside(0, [&](int round) {
        std::unique_ptr<KqFile> file = OpenFile(type, source, kReadWrite);
        KqVector<uint16_t> keys;
        keys.push_back(static_cast<uint16_t>(round % 2));
        file->Sort(keys, KqGlobalNullProgress, nullptr, 64, 0, true);
        file->Close();
    });
    const pid_t appender = beside(appends, [&](int round) {
        std::unique_ptr<KqFile> file = OpenFile(type, source, kReadWrite);
        KqTransactionOld *transaction = file->BeginTransaction(true);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        put(*record, kRecords + round);
        file->AppendRecord(transaction, record.get());
        file->EndTransaction(transaction);
        file->Lock(KQLOCK_READ);
        Rows rows;
        std::string problem = ReadOpen(type, *file, false, rows);
        file->Unlock(KQLOCK_READ);
        file->Close();
        if (rows.size() != static_cast<size_t>(kRecords + round + 1))
            problem += "the file holds " + std::to_string(rows.size()) + " records";
        if (!problem.empty())
            KqThrowException("%s", "test", problem.c_str());
    });
    const int copies = ThinSweeps() ? 6 : 40;
    int bad = 0;
    std::string first;
    for (int i = 0; i < copies; ++i) {
        const std::string copy = *dir / (std::string("c") + Extension(type));
        std::string problem = MessageOf([&] {
            std::unique_ptr<KqFile> file = OpenFile(type, source, KQIO_READ);
            file->Copy(copy.c_str(), source.c_str(), 0, true, true);
            file->Close();
        });
        if (problem == "(nothing raised)")
            problem = ReadFamily(type, copy, false, KQIO_READ).problem;
        else
            problem = "the copy failed: " + problem;
        if (!problem.empty()) {
            ++bad;
            if (first.empty())
                first = problem;
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(appender, &status, 0), appender);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "an append or a search beside the sort was refused";
    WriteWholeFile(stop, "");
    ASSERT_EQ(::waitpid(sorter, &status, 0), sorter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a sort was refused";
    EXPECT_EQ(bad, 0) << "of " << copies << " copies; the first: " << first;
    const State after = ReadFamily(type, source, false, KQIO_READ);
    EXPECT_EQ(after.problem, "");
    EXPECT_EQ(after.rows.size(), static_cast<size_t>(kRecords + appends));
    std::cout << copies << " copies, " << bad << " with an index of other records\n";
}

INSTANTIATE_TEST_SUITE_P(Types, CopyWhileChanged,
                         ::testing::Values(Type::kFixedColumn, Type::kCompressed),
                         [](const ::testing::TestParamInfo<Type> &info) {
                             return std::string(info.param == Type::kCompressed ? "Compressed"
                                                                                : "FixedColumn");
                         });

} // namespace

namespace {
// A process that opened a family for writing before another renamed it,
// deleted it or copied another family over it: its next change is made
// where the records are now, or refused; never written to the files that
// lost their name and reported done.
TEST(FamilyChangedUnderAWriter, AChangeIsMadeWhereTheRecordsAreOrRefused)
{
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    for (Type type : {Type::kFixedColumn, Type::kCompressed}) {
        for (Operation operation :
             {Operation::kRenameToNewName, Operation::kDelete, Operation::kCopyOverAnother}) {
            const Family family{type, false, true};
            const std::string label =
                FamilyName(family) + ", " + OperationName(operation) + " (the source opened)";
            std::unique_ptr<ScratchDir> dir = SweepScratchDir();
            Lay(dir->Path(), "s", fixtures.Get(family, "s"));
            Lay(dir->Path(), "t", fixtures.Get(family, "t"));
            const std::string s = *dir / (std::string("s") + Extension(type));
            const std::string t = *dir / (std::string("t") + Extension(type));
            std::unique_ptr<KqFile> writer = OpenFile(type, s, kReadWrite);
            {
                std::unique_ptr<KqFile> other = OpenFile(type, s, KQIO_READ);
                if (operation == Operation::kRenameToNewName) {
                    std::filesystem::remove(t);
                    std::filesystem::remove(*dir / "t.kqs");
                    other->Rename(t.c_str(), s.c_str(), "");
                } else if (operation == Operation::kDelete) {
                    other->DeleteFile(s.c_str(), 0, true, true);
                } else {
                    other->Copy(s.c_str(), t.c_str(), 0, true, true);
                }
                other->Close();
            }
            const std::string message = MessageOf([&] {
                KqTransactionOld *transaction = writer->BeginTransaction(true);
                std::unique_ptr<KqFileRecord> record(writer->GetNewRecord());
                if (type == Type::kCompressed)
                    record->PutLong(0, kAppended);
                else
                    record->PutAlpha(0, "a100");
                record->PutAlpha(1, "x");
                writer->AppendRecord(transaction, record.get());
                writer->EndTransaction(transaction);
            });
            MessageOf([&] { writer->Close(); });
            const bool done = message == "(nothing raised)";
            const std::string now = operation == Operation::kRenameToNewName ? t : s;
            const State found = ReadFamily(type, now, false, KQIO_READ);
            const std::string key = type == Type::kCompressed ? std::to_string(kAppended) : "a100";
            const bool there = std::any_of(found.rows.begin(), found.rows.end(),
                                           [&](const Row &row) { return row.key == key; });
            EXPECT_EQ(found.problem, "") << label;
            EXPECT_EQ(there, done) << label << ": " << message;
        }
    }
}

// A family's mark is made before its worker takes the family's lock, and
// comes to say the family goes by words written into it, no name made or
// moved: a writer that took its write lock while the mark said nothing yet
// is refused its next one once the mark says the family goes.
TEST(FamilyChangedUnderAWriter, AMarkThatComesToSayTheFamilyGoesIsSeenAtTheNextWriteLock)
{
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    for (Type type : {Type::kFixedColumn, Type::kCompressed}) {
        SCOPED_TRACE(Extension(type));
        std::unique_ptr<ScratchDir> dir = SweepScratchDir();
        Lay(dir->Path(), "s", fixtures.Get(Family{type, false, false}, "s"));
        const std::string s = *dir / (std::string("s") + Extension(type));
        std::unique_ptr<KqFile> writer = OpenFile(type, s, kReadWrite);
        const std::string mark = KqFamilyWork::NameFor(s.c_str()).GetCString();
        WriteWholeFile(mark, "");
        while (os::FolderStampMayRecur(os::PathFolderStamp(dir->Path().string())))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(MessageOf([&] {
                      writer->Lock(KQLOCK_WRITE);
                      writer->Unlock(KQLOCK_WRITE);
                  }),
                  "(nothing raised)");
        {
            std::ofstream words(mark, std::ios::binary | std::ios::in);
            words << "remove " << s;
        }
        const std::string message = MessageOf([&] { writer->Lock(KQLOCK_WRITE); });
        EXPECT_NE(message.find("is being renamed or deleted"), std::string::npos) << message;
    }
}

// What another process does to a family a writer holds open, through the
// library or by plain names, or a deletion or rename killed once its mark
// says the family goes (the data file still named).
enum class Meanwhile { kNothing, kDelete, kRename, kUnlink, kMove, kDeleteKilled, kRenameKilled };

struct GoneCell
{
    std::string label;
    Meanwhile event = Meanwhile::kNothing;
    const char *steps = "";
    std::unique_ptr<ScratchDir> dir;
    std::string s;
    std::string t;
    std::unique_ptr<KqFile> writer;
    // The data file as the writer opened it, whatever name it has after.
    std::ifstream opened;
};

// Does to the family of `cell` what its event says.
void DoMeanwhile(Type type, const GoneCell &cell)
{
    const Meanwhile event = cell.event;
    if (event == Meanwhile::kUnlink)
        std::filesystem::remove(cell.s);
    if (event == Meanwhile::kMove)
        std::filesystem::rename(cell.s, cell.t);
    if (event == Meanwhile::kNothing || event == Meanwhile::kUnlink || event == Meanwhile::kMove)
        return;
    std::unique_ptr<KqFile> other = OpenFile(type, cell.s, KQIO_READ);
    if (event == Meanwhile::kDelete || event == Meanwhile::kDeleteKilled)
        other->DeleteFile(cell.s.c_str(), 0, true, true);
    else
        other->Rename(cell.t.c_str(), cell.s.c_str(), "");
    other->Close();
}

// A writer whose family another process deleted or renamed (or plainly
// unlinked or moved, or was killed doing either) is refused its write
// lock, whatever first locks it took since: a write lock straight away, or
// after a read lock or two (by Lock or TryLock). The folders settle before
// the locks, so that a first lock may keep its stamp and a later one skip
// its looks. Nothing is written to the old name, the new one or the file
// that lost its name.
TEST(FamilyChangedUnderAWriter, AWriteLockIsRefusedWhateverLocksCameBefore)
{
    struct Order
    {
        const char *what;
        // r: Lock(READ) then Unlock; R: the same by TryLock. Then the write
        // lock: w by Lock, W by TryLock.
        const char *steps;
    };
    const Order orders[] = {
        {"write lock", "w"},
        {"read lock first, then a try write lock", "rW"},
        {"read lock, then a second read lock by TryLock first", "rRw"},
    };
    const std::pair<Meanwhile, const char *> events[] = {
        {Meanwhile::kNothing, "nothing"},
        {Meanwhile::kDelete, "deleted"},
        {Meanwhile::kRename, "renamed"},
        {Meanwhile::kUnlink, "unlinked"},
        {Meanwhile::kMove, "moved"},
        {Meanwhile::kDeleteKilled, "delete killed"},
        {Meanwhile::kRenameKilled, "rename killed"},
    };
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    const Family families[] = {{Type::kFixedColumn, true, false},
                               {Type::kFixedColumn, false, false},
                               {Type::kCompressed, false, false}};
    for (const Family &family : families) {
        std::vector<GoneCell> cells;
        for (const auto &[event, eventName] : events) {
            for (const Order &order : orders) {
                // Under the sanitizers every fork costs many times more: a
                // kill is made for the last order only there.
                const bool killed =
                    event == Meanwhile::kDeleteKilled || event == Meanwhile::kRenameKilled;
                if (ThinSweeps() && killed && &order != &orders[std::size(orders) - 1])
                    continue;
                GoneCell &cell = cells.emplace_back();
                cell.label = FamilyName(family) + ", " + eventName + ", " + order.what;
                cell.event = event;
                cell.steps = order.steps;
            }
        }
        auto lay = [&](GoneCell &cell) {
            cell.dir = SweepScratchDir();
            Lay(cell.dir->Path(), "s", fixtures.Get(family, "s"));
            cell.s = *cell.dir / (std::string("s") + Extension(family.type));
            cell.t = *cell.dir / (std::string("t") + Extension(family.type));
            cell.writer = OpenFile(family.type, cell.s, kReadWrite);
            cell.opened = std::ifstream(cell.s, std::ios::binary);
        };
        // Runs `work` in another process; answers whether it was killed.
        auto elsewhere = [](const std::function<void()> &work) {
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                MessageOf(work);
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        };
        // Every event but a kill, in one other process.
        std::vector<GoneCell *> together;
        for (GoneCell &cell : cells) {
            if (cell.event != Meanwhile::kDeleteKilled && cell.event != Meanwhile::kRenameKilled) {
                lay(cell);
                together.push_back(&cell);
            }
        }
        elsewhere([&] {
            for (const GoneCell *cell : together)
                DoMeanwhile(family.type, *cell);
        });
        // A deletion or rename killed at the first removal of a file it
        // makes once the family's mark says the family goes, before that
        // removal: the data file still has its name.
        for (GoneCell &cell : cells) {
            if (cell.writer != nullptr)
                continue;
            lay(cell);
            std::function<void()> killOnceMarked;
            killOnceMarked = [&] {
                if (std::filesystem::exists(cell.s) && KqFamilyWork::SaysRemoval(cell.s.c_str()))
                    ::raise(SIGKILL);
                os::ArmCall(os::kFaultRemove, 1, killOnceMarked);
            };
            EXPECT_TRUE(elsewhere([&] {
                os::ArmCall(os::kFaultRemove, 1, killOnceMarked);
                DoMeanwhile(family.type, cell);
            })) << cell.label
                << ": no removal came once the mark said the family goes";
        }
        // Until the folders' times are ones a later change cannot share, a
        // first lock keeps no stamp.
        for (const GoneCell &cell : cells)
            while (os::FolderStampMayRecur(os::PathFolderStamp(cell.dir->Path().string())))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (GoneCell &cell : cells) {
            const std::string steps = cell.steps;
            // A text of its own for each cell, found wherever it went.
            const std::string mark = "zq" + std::to_string(&cell - cells.data());
            const std::string message = MessageOf([&] {
                for (char step : steps.substr(0, steps.size() - 1)) {
                    if (step == 'R' ? !cell.writer->TryLock(KQLOCK_READ)
                                    : (cell.writer->Lock(KQLOCK_READ), false))
                        KqThrowException("the read lock was held", "test");
                    cell.writer->Unlock(KQLOCK_READ);
                }
                if (steps.back() == 'W' ? !cell.writer->TryLock(KQLOCK_WRITE)
                                        : (cell.writer->Lock(KQLOCK_WRITE), false))
                    KqThrowException("the write lock was held", "test");
                std::unique_ptr<KqFileRecord> record(cell.writer->GetNewRecord());
                cell.writer->GotoRecord(1, record.get());
                record->PutAlpha(1, mark.c_str());
                cell.writer->DataModify(1, *record, nullptr);
                cell.writer->Unlock(KQLOCK_WRITE);
            });
            const std::string closed = MessageOf([&] { cell.writer->Close(); });
            std::vector<std::string> holders;
            const std::string opened{std::istreambuf_iterator<char>(cell.opened), {}};
            if (opened.find(mark) != std::string::npos)
                holders.push_back("the file opened");
            for (const auto &entry : std::filesystem::directory_iterator(cell.dir->Path()))
                if (ReadWholeFile(entry.path().string()).find(mark) != std::string::npos)
                    holders.push_back(entry.path().filename().string());
            if (cell.event == Meanwhile::kNothing) {
                EXPECT_EQ(message, "(nothing raised)") << cell.label;
                EXPECT_EQ(closed, "(nothing raised)") << cell.label;
                const std::string name = std::filesystem::path(cell.s).filename().string();
                EXPECT_NE(std::find(holders.begin(), holders.end(), name), holders.end())
                    << cell.label << ": the change is not in the file";
                continue;
            }
            EXPECT_NE(message.find("nothing is written to it"), std::string::npos)
                << cell.label << ": " << message;
            EXPECT_EQ(holders, std::vector<std::string>{}) << cell.label << ": the change is there";
        }
    }
}
} // namespace

namespace {
// Another process looking at a dead writer's journal or commit copy (an
// open at the same moment, or one about to undo it) holds that file's lock
// for a while. Nothing that reads the records of a family left so may take
// the look, or the dead work itself, for a writer at work: a read under the
// lock, an open for writing that appends, a copy or a rename (through an
// object open on the family, or a bare object of its format that opened
// nothing), a file created from it and a sort each find the records as they
// were before the dead work, or are refused with the family whole. No
// record is lost, and no work file follows the records to a new name.
enum class Reader {
    kRead,
    kWrite,
    kCopy,
    kCopyByFormat,
    kRename,
    kRenameByFormat,
    kCreateFrom,
    kSort
};

struct ReaderCase
{
    Reader reader;
    const char *name;
    // The records go to the new name "t".
    bool toNewName;
};

constexpr ReaderCase kReaders[] = {
    {Reader::kRead, "read under the lock", false},
    {Reader::kWrite, "open for writing and append", false},
    {Reader::kCopy, "copy", true},
    {Reader::kCopyByFormat, "copy by a bare object", true},
    {Reader::kRename, "rename", true},
    {Reader::kRenameByFormat, "rename by a bare object", true},
    {Reader::kCreateFrom, "create from", true},
    {Reader::kSort, "sort", false},
};

std::unique_ptr<KqFile> BareFile(Type type)
{
    if (type == Type::kCompressed)
        return std::make_unique<CBFFile>();
    return std::make_unique<TXDFile>();
}

// The record the open for writing appends, as it reads back.
Row AppendedRow(const Family &family)
{
    Row row{family.type == Type::kCompressed ? std::to_string(kAppended) : "a100", "x", ""};
    if (family.memos)
        row.memo = Memo('w', 400);
    return row;
}

// Runs the operation on the family "s" of the folder; the records read by
// kRead come back in `rows`.
void RunReader(Reader reader, const Family &family, const std::filesystem::path &folder, Rows &rows)
{
    const Type type = family.type;
    const std::string s = (folder / (std::string("s") + Extension(type))).string();
    const std::string t = (folder / (std::string("t") + Extension(type))).string();
    switch (reader) {
    case Reader::kRead: {
        std::unique_ptr<KqFile> file = OpenFile(type, s, KQIO_READ);
        file->Lock(KQLOCK_READ);
        const std::string problem = ReadOpen(type, *file, family.memos, rows);
        file->Unlock(KQLOCK_READ);
        file->Close();
        if (!problem.empty())
            KqThrowException("%s", "test", problem.c_str());
        return;
    }
    case Reader::kWrite: {
        std::unique_ptr<KqFile> file = OpenFile(type, s, kReadWrite);
        const Row row = AppendedRow(family);
        indextest::InOldTransaction(*file, [&](KqTransaction &transaction) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            if (type == Type::kCompressed)
                record->PutLong(0, kAppended);
            else
                record->PutAlpha(0, row.key.c_str());
            record->PutAlpha(1, row.text.c_str());
            if (family.memos) {
                KqBlob blob(row.memo.data(), static_cast<uint32_t>(row.memo.size()));
                record->PutBLOB(2, blob);
            }
            file->AppendRecord(&transaction, record.get());
        });
        file->Close();
        return;
    }
    case Reader::kSort: {
        std::unique_ptr<KqFile> file = OpenFile(type, s, kReadWrite);
        KqVector<uint16_t> keys;
        keys.push_back(0);
        file->Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, true);
        file->Close();
        return;
    }
    case Reader::kCreateFrom: {
        std::unique_ptr<KqFile> source = OpenFile(type, s, KQIO_READ);
        std::unique_ptr<KqFile> made = BareFile(type);
        made->CreateFrom(t.c_str(), *source, KqGlobalNullProgress, nullptr);
        made->Close();
        source->Close();
        return;
    }
    default:
        break;
    }
    const bool bare = reader == Reader::kCopyByFormat || reader == Reader::kRenameByFormat;
    std::unique_ptr<KqFile> file = bare ? BareFile(type) : OpenFile(type, s, KQIO_READ);
    if (reader == Reader::kRename || reader == Reader::kRenameByFormat)
        file->Rename(t.c_str(), s.c_str(), "");
    else
        file->Copy(t.c_str(), s.c_str(), 0, true, true);
    file->Close();
}

// What is wrong after the operation: "" when the family and the new name
// hold what a user needs.
std::string ReaderProblem(const ReaderCase &reader, const Family &family,
                          const std::filesystem::path &folder, const Rows &clean,
                          const std::string &message, const Rows &read)
{
    const Type type = family.type;
    const std::string s = (folder / (std::string("s") + Extension(type))).string();
    const std::string t = (folder / (std::string("t") + Extension(type))).string();
    const bool done = message == "(nothing raised)";
    if (!done && message.empty())
        return "refused without a word";
    // Looked for before any open of the new name, which would undo them.
    for (const std::string &file : WorkFilesIn(folder))
        if (file.rfind("t.", 0) == 0)
            return "the new name has " + file;
    if (reader.reader == Reader::kRead && done && read != clean)
        return "read " + Show(read);
    Rows source = clean;
    if (done && reader.reader == Reader::kWrite)
        source.push_back(AppendedRow(family));
    if (done && reader.reader == Reader::kSort)
        std::reverse(source.begin(), source.end());
    const bool renamed =
        done && (reader.reader == Reader::kRename || reader.reader == Reader::kRenameByFormat);
    const State old = ReadFamily(type, s, family.memos, KQIO_READ, true);
    if (renamed && old.present)
        return "the old name is still there";
    if (!renamed && (!old.problem.empty() || old.rows != source))
        return "the family reads " + old.problem + " " + Show(old.rows);
    if (!reader.toNewName)
        return "";
    const State now = ReadFamily(type, t, family.memos, KQIO_READ, true);
    if (!done)
        return now.present ? "refused, and the new name is there" : "";
    if (!now.problem.empty() || now.rows != clean)
        return "the new name reads " + now.problem + " " + Show(now.rows);
    return "";
}

// Starts a process that holds the file's lock, as a look at it does, from
// before `holding` exists until 50 ms after; it exits 0 when it had the lock.
pid_t StartLook(const std::string &held, const std::string &holding)
{
    std::filesystem::remove(holding);
    std::cout.flush();
    const pid_t looker = ::fork();
    if (looker == 0) {
        KqIO file(held.c_str(), KQIO_READ | KQIO_WRITE);
        const bool locked = file.TryLock(KQLOCK_WRITE, 0, 0);
        WriteWholeFile(holding, "");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        file.Close();
        ::_exit(locked ? 0 : 1);
    }
    while (looker > 0 && !std::filesystem::exists(holding))
        std::this_thread::yield();
    return looker;
}

TEST(DeadWorkLookedAtBeside, EveryOperationFindsTheWorkUndoneOrIsRefused)
{
    std::unique_ptr<ScratchDir> work = SweepScratchDir();
    FamilyFixtures fixtures{work->Path() / "made"};
    std::ostringstream table;
    int cells = 0;
    int wrong = 0;
    for (const Family &family :
         {Family{Type::kFixedColumn, true, true}, Family{Type::kCompressed, false, true}}) {
        const Rows clean = fixtures.Get(family, "s").rows;
        for (Left left : {Left::kMovedLines, Left::kLoggedCommit}) {
            // Under the sanitizers the compressed family's commit, whose
            // making forks most and whose undo is the fixed-column one's, is
            // left out.
            if (ThinSweeps() && family.type == Type::kCompressed && left == Left::kLoggedCommit)
                continue;
            for (bool look : {true, false}) {
                for (const ReaderCase &reader : kReaders) {
                    const std::string label = FamilyName(family) + LeftName(left) + ", " +
                                              reader.name + (look ? ", looked at meanwhile" : "");
                    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
                    Lay(dir->Path(), "s", fixtures.Get(family, "s", left));
                    const std::string path = *dir / (std::string("s") + Extension(family.type));
                    const std::string held =
                        left == Left::kMovedLines
                            ? KqTailJournal::NameFor(path.c_str()).GetCString()
                            : KqFileTransactionLog::ImageName(path.c_str()).GetCString();
                    ASSERT_TRUE(std::filesystem::exists(held)) << label;
                    const pid_t looker = look ? StartLook(held, work->Path() / "holding") : 0;
                    ASSERT_GE(looker, 0) << label;
                    Rows read;
                    const std::string message =
                        MessageOf([&] { RunReader(reader.reader, family, dir->Path(), read); });
                    if (look) {
                        int status = 0;
                        ASSERT_EQ(::waitpid(looker, &status, 0), looker);
                        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
                    }
                    const std::string problem =
                        ReaderProblem(reader, family, dir->Path(), clean, message, read);
                    ++cells;
                    if (!problem.empty()) {
                        ++wrong;
                        ADD_FAILURE() << label << ": " << problem;
                    }
                    table << "| " << label << " | "
                          << (message == "(nothing raised)" ? "done" : "refused: " + message)
                          << " | " << (problem.empty() ? "sound" : problem) << " |\n";
                }
            }
        }
    }
    std::cout << "| family, dead work, operation | outcome | after |\n"
              << table.str() << wrong << " of " << cells << " cells wrong\n";
}
} // namespace

namespace familyreader {
// A reader (a process of its own) opened a family and read a record before
// another process put another family under its name (a copy or a rename
// over it, a deletion and a copy) or took the family away (a rename, a
// deletion); it held its read lock throughout, took it after, or took none,
// and had searched before or not. Whichever way its searches go through an
// index (a field's search, a search statement, a record key), each answers
// a record that holds the value it reads, never the record where the other
// family holds it; and its close (or its destructor alone) leaves the
// family under the name answering its own searches, and no index file
// where no family is.
enum class Meant {
    kCopyOver,
    kCopyOverOtherCount,
    kRenameOver,
    kDeleteThenCopy,
    kRenameAway,
    kDelete
};
enum class Way { kFieldSearch, kStatement, kRecordKey };
// The reader's read lock: taken before the change and held (the reader
// closed by Close), taken after it (the same), or none (the reader goes by
// its destructor alone).
enum class Held { kBefore, kAfter, kNone };
enum class Kind { kFixedColumn, kCompressed, kClustered };

const char *KindExtension(Kind kind)
{
    return kind == Kind::kCompressed ? ".cbf" : kind == Kind::kClustered ? ".kqf" : ".txd";
}

std::unique_ptr<KqFile> OpenKind(Kind kind, const std::string &path, int flags)
{
    const char *name = path.empty() ? nullptr : path.c_str();
    if (kind == Kind::kCompressed)
        return std::make_unique<CBFFile>(name, flags);
    if (kind == Kind::kClustered)
        return std::make_unique<PADFileClustered>(name, flags);
    return std::make_unique<TXDFile>(name, flags);
}

// A family of records whose Id (the key, indexed) runs through the ids
// given, and whose indexed Name is the Id's text, with current index files.
void LayIds(Kind kind, const std::string &path, const std::vector<int32_t> &ids)
{
    {
        std::unique_ptr<KqFile> maker = OpenKind(kind, "", KQIO_READ);
        KqPointerVector<KqField> fields;
        const std::pair<const char *, char> defs[] = {{"Id", 'I'}, {"Name", 'A'}};
        for (uint16_t i = 0; i < 2; ++i) {
            KqField *field = maker->GetNewField();
            field->SetName(defs[i].first, nullptr, nullptr, -1);
            field->SetAttributes(i, defs[i].second, i == 0 ? 4 : 6, 0, -1);
            field->SetIndexCount(1);
            fields.push_back(field);
        }
        maker->PackFields(fields);
        maker->Create(path.c_str(), fields, 1, false);
    }
    std::unique_ptr<KqFile> file = OpenKind(kind, path, kReadWrite);
    for (int32_t id : ids) {
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutLong(0, id);
        record->PutAlpha(1, ("n" + std::to_string(id)).c_str());
        file->DataAppend(*record);
    }
    file->Close();
    file = OpenKind(kind, path, KQIO_READ);
    file->LoadIndexes();
    file->Close();
}

// The records the reader's search for the id answers, the way given.
std::vector<int32_t> Answer(KqFile &file, Way way, int32_t id)
{
    std::vector<int32_t> found;
    if (way == Way::kFieldSearch) {
        // The Name field's text; the Id's native form is the format's own.
        const std::string name = "n" + std::to_string(id);
        KqSet result(file.GetNumRecords(), false);
        file.Search(1, name.c_str(), nullptr, result, 0, false);
        found = indextest::Members(result);
    } else if (way == Way::kStatement) {
        file.GetSystemSet().AllRecords();
        KqSearchFile(file, ("{Id}=" + std::to_string(id)).c_str(), false, KqGlobalNullProgress);
        found = indextest::Members(file.GetSystemSet());
    } else {
        std::unique_ptr<KqFileRecord> key(file.GetNewRecord());
        key->PutLong(0, id);
        const int32_t n = file.GetRecordNumberByKey(*key);
        if (n != 0)
            found.push_back(n);
    }
    return found;
}

struct ReaderCell
{
    std::string label;
    Kind kind;
    Meant meant;
    Way way;
    Held held;
    bool searchedBefore;
    std::unique_ptr<ScratchDir> dir;
    std::string c;
    // The files of the name's family the change left.
    std::set<std::string> left;
};

std::set<std::string> FamilyFilesOf(const std::string &dataFile)
{
    std::set<std::string> names;
    const std::filesystem::path path(dataFile);
    for (const auto &entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().stem() == path.stem())
            names.insert(entry.path().filename().string());
    return names;
}

TEST(FamilyChangedUnderAReader, ItsSearchesAnswerTheRecordsItReads)
{
    constexpr int32_t kCount = 40;
    std::vector<int32_t> ascending;
    for (int32_t id = 1; id <= kCount; ++id)
        ascending.push_back(id);
    const std::vector<int32_t> descending(ascending.rbegin(), ascending.rend());
    std::vector<int32_t> longer;
    for (int32_t id = kCount + 5; id >= 1; --id)
        longer.push_back(id);
    const std::pair<Meant, const char *> meants[] = {
        {Meant::kCopyOver, "another family copied over it"},
        {Meant::kCopyOverOtherCount, "a family of another count copied over it"},
        {Meant::kRenameOver, "another family renamed over it"},
        {Meant::kDeleteThenCopy, "deleted, then another family copied to its name"},
        {Meant::kRenameAway, "renamed away"},
        {Meant::kDelete, "deleted"},
    };
    const std::pair<Way, const char *> ways[] = {{Way::kFieldSearch, "field search"},
                                                 {Way::kStatement, "statement"},
                                                 {Way::kRecordKey, "record key"}};
    const std::pair<Kind, const char *> kinds[] = {{Kind::kFixedColumn, "fixed-column"},
                                                   {Kind::kCompressed, "compressed"},
                                                   {Kind::kClustered, "clustered"}};
    // The families laid once and copied into each cell's folder.
    std::unique_ptr<ScratchDir> made = SweepScratchDir();
    std::vector<ReaderCell> cells;
    for (const auto &[kind, kindName] : kinds) {
        const std::string ext = KindExtension(kind);
        const std::filesystem::path folder = made->Path() / kindName;
        std::filesystem::create_directories(folder);
        LayIds(kind, (folder / ("c" + ext)).string(), ascending);
        LayIds(kind, (folder / ("t" + ext)).string(), descending);
        LayIds(kind, (folder / ("u" + ext)).string(), longer);
        for (const auto &[meant, meantName] : meants) {
            for (const auto &[way, wayName] : ways) {
                for (const auto &[held, heldName] :
                     {std::pair{Held::kBefore, ", read lock held, closed"},
                      std::pair{Held::kAfter, ", read lock taken after, closed"},
                      std::pair{Held::kNone, ", no lock, destroyed unclosed"}}) {
                    for (bool before : {false, true}) {
                        // A search made before the change loads the index
                        // whatever way later searches go.
                        if (before && way != Way::kFieldSearch)
                            continue;
                        ReaderCell &cell = cells.emplace_back();
                        cell.label = std::string(kindName) + ", " + meantName + ", " + wayName +
                                     heldName + (before ? ", searched before" : "");
                        cell.kind = kind;
                        cell.meant = meant;
                        cell.way = way;
                        cell.held = held;
                        cell.searchedBefore = before;
                        cell.dir = SweepScratchDir();
                        for (const auto &entry : std::filesystem::directory_iterator(folder))
                            std::filesystem::copy(entry.path(),
                                                  cell.dir->Path() / entry.path().filename());
                        cell.c = (cell.dir->Path() / ("c" + ext)).string();
                    }
                }
            }
        }
    }
    // The index files keep their times after the data's.
    for (ReaderCell &cell : cells)
        for (const auto &entry : std::filesystem::directory_iterator(cell.dir->Path()))
            if (std::isdigit(static_cast<unsigned char>(entry.path().extension().string().back())))
                std::filesystem::last_write_time(entry.path(),
                                                 std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::seconds(1));
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::unique_ptr<ScratchDir> out = SweepScratchDir();
    const std::string report = *out / "report";
    std::cout.flush();
    const pid_t reader = ::fork();
    if (reader == 0) {
        std::vector<std::unique_ptr<KqFile>> files;
        std::string problems;
        for (ReaderCell &cell : cells) {
            std::unique_ptr<KqFile> &file = files.emplace_back();
            const std::string opened = MessageOf([&] {
                file = OpenKind(cell.kind, cell.c, KQIO_READ);
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                file->GotoRecord(1, record.get());
                if (cell.held == Held::kBefore)
                    file->Lock(KQLOCK_READ);
                if (cell.searchedBefore)
                    Answer(*file, cell.way, 2);
            });
            if (opened != "(nothing raised)")
                problems += cell.label + ": the open before: " + opened + "\n";
        }
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
        for (size_t i = 0; i < cells.size(); ++i) {
            ReaderCell &cell = cells[i];
            KqFile *file = files[i].get();
            if (file == nullptr)
                continue;
            std::string wrong;
            const std::string message = MessageOf([&] {
                if (cell.held == Held::kAfter)
                    file->Lock(KQLOCK_READ);
                // Every family here holds each of these ids once.
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                for (int32_t id : {1, 2, kCount / 2, kCount}) {
                    const std::vector<int32_t> found = Answer(*file, cell.way, id);
                    std::string read;
                    bool right = found.size() == 1;
                    for (int32_t n : found) {
                        file->GotoRecord(n, record.get());
                        right = right && record->GetLong(0) == id;
                        read += " " + std::to_string(n) + " reads " +
                                std::to_string(record->GetLong(0));
                    }
                    if (!right)
                        wrong += "Id " + std::to_string(id) + " answers" +
                                 (read.empty() ? " nothing" : read) + "; ";
                }
                if (cell.held != Held::kNone)
                    file->Unlock(KQLOCK_READ);
            });
            // The reader that held no lock goes by its destructor alone.
            const std::string closed = MessageOf([&] {
                if (cell.held != Held::kNone)
                    files[i]->Close();
                files[i].reset();
            });
            if (message != "(nothing raised)")
                problems += cell.label + ": refused: " + message + "\n";
            if (!wrong.empty())
                problems += cell.label + ": " + wrong + "\n";
            if (closed != "(nothing raised)")
                problems += cell.label + ": the close: " + closed + "\n";
        }
        WriteWholeFile(report, problems);
        ::_exit(0);
    }
    ASSERT_GT(reader, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    for (ReaderCell &cell : cells) {
        const std::string ext = KindExtension(cell.kind);
        const std::string t = (cell.dir->Path() / ("t" + ext)).string();
        const std::string u = (cell.dir->Path() / ("u" + ext)).string();
        const std::string d = (cell.dir->Path() / ("d" + ext)).string();
        const std::string message = MessageOf([&] {
            std::unique_ptr<KqFile> other = OpenKind(cell.kind, t, KQIO_READ);
            switch (cell.meant) {
            case Meant::kCopyOver:
                other->Copy(cell.c.c_str(), t.c_str(), 0, true, true);
                break;
            case Meant::kCopyOverOtherCount:
                other->Copy(cell.c.c_str(), u.c_str(), 0, true, true);
                break;
            case Meant::kRenameOver:
                other->Rename(cell.c.c_str(), t.c_str(), "");
                break;
            case Meant::kDeleteThenCopy:
                other->DeleteFile(cell.c.c_str(), 0, true, true);
                other->Copy(cell.c.c_str(), t.c_str(), 0, true, true);
                break;
            case Meant::kRenameAway:
                other->Rename(d.c_str(), cell.c.c_str(), "");
                break;
            case Meant::kDelete:
                other->DeleteFile(cell.c.c_str(), 0, true, true);
                break;
            }
            other->Close();
        });
        EXPECT_EQ(message, "(nothing raised)") << cell.label << ": the change";
        cell.left = FamilyFilesOf(cell.c);
    }
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::istringstream problems(ReadWholeFile(report));
    for (std::string line; std::getline(problems, line);)
        ADD_FAILURE() << line;
    // What the name holds after the reader's close.
    for (ReaderCell &cell : cells) {
        const bool gone = cell.meant == Meant::kRenameAway || cell.meant == Meant::kDelete;
        if (gone) {
            // Whatever the change itself left (a clustered family's deletion
            // leaves files of its own), the reader added nothing.
            EXPECT_EQ(FamilyFilesOf(cell.c), cell.left) << cell.label << ": the reader wrote";
            continue;
        }
        const std::string message = MessageOf([&] {
            std::unique_ptr<KqFile> file = OpenKind(cell.kind, cell.c, KQIO_READ);
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
                file->GotoRecord(n, record.get());
                const int32_t id = record->GetLong(0);
                EXPECT_EQ(Answer(*file, Way::kFieldSearch, id), std::vector<int32_t>{n})
                    << cell.label << ": the family under the name, Id " << id;
            }
            file->Close();
        });
        EXPECT_EQ(message, "(nothing raised)") << cell.label << ": the family under the name";
    }
}
// A memo field's index reads the memos of every record: a reader whose
// family another was copied over since its open answers a search of its
// memos from its own memos (a record that holds the text among the
// candidates), or refuses it naming the change, never from the other
// family's memos.
TEST(FamilyChangedUnderAReader, AMemoSearchIsNeverAnsweredFromAnotherFamilysMemos)
{
    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    const std::vector<Field> fields = {{"k", 'A', 4, false}, {"m", 'B', 8, true}};
    for (const char *name : {"c", "t"}) {
        const std::string path = *dir / (std::string(name) + ".txd");
        dir->Write(std::string(name) + ".kqs", indextest::Structure(fields));
        dir->Write(std::string(name) + ".txd", "");
        std::unique_ptr<KqFile> file = OpenKind(Kind::kFixedColumn, path, kReadWrite);
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            record->PutAlpha(0, ("k" + std::to_string(i)).c_str());
            const std::string memo =
                Memo(static_cast<char>(name[0] == 'c' ? 'a' + i : 'p' + i), 60);
            KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
            record->PutBLOB(1, blob);
            file->DataAppend(*record);
        }
        file->Close();
    }
    const std::string c = *dir / "c.txd";
    const std::string t = *dir / "t.txd";
    std::unique_ptr<KqFile> reader = OpenKind(Kind::kFixedColumn, c, KQIO_READ);
    std::unique_ptr<KqFileRecord> record(reader->GetNewRecord());
    reader->GotoRecord(1, record.get());
    {
        std::unique_ptr<KqFile> other = OpenKind(Kind::kFixedColumn, t, KQIO_READ);
        other->Copy(c.c_str(), t.c_str(), 0, true, true);
        other->Close();
    }
    std::vector<int32_t> candidates;
    const std::string message = MessageOf([&] {
        KqSet found(reader->GetNumRecords(), false);
        reader->Search(1, "bbbbbb", nullptr, found, 0, false);
        candidates = indextest::Members(found);
    });
    if (message == "(nothing raised)")
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), 2), candidates.end())
            << "the record that holds the text is not among the candidates";
    else
        EXPECT_NE(message.find("another file took its name"), std::string::npos) << message;
    reader->Close();
}
} // namespace familyreader
