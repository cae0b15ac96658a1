// A copy of a fixed-column family whose data ends in part of a line that
// the source's open leaves out: one a writer killed mid-append left (a real
// SIGKILL as its write begins, then the part of that write the system would
// have left, up to a page's end of the file, written after its death; the
// note of the write stays on the source), or one a living writer (of this
// process or another) has written so far. Copied with its structure or
// without, to a new name or over another family, or renamed,
// the copy holds the lines the source's open reads, and an open of it for
// reading or for writing reads every one of them; the source stays as it
// was, its part and note included. A compressed binary file, whose open
// counts whole records only, opens with the same records once copied.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/core/KqGrowthNote.h"
#include "kq/file/KqFileRecord.h"
#include "platform/os/testing/OsFault.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace copypart {

constexpr int32_t kFirstRecords = 10;
// The system stops a killed write at a page of the file.
constexpr int64_t kPage = 4096;

std::vector<Field> FieldsOf(int recordLength)
{
    return {{"k", 'A', 8, false}, {"v", 'A', recordLength - 8, false}};
}

std::string Key(int32_t number)
{
    char key[16];
    std::snprintf(key, sizeof key, "%08d", static_cast<int>(number));
    return key;
}

std::string Text(int32_t number) { return "record " + std::to_string(number) + " copied"; }

std::string LineOf(int recordLength, int32_t number)
{
    return indextest::Line(FieldsOf(recordLength), {Key(number), Text(number)});
}

std::string Lay(const ScratchDir &dir, const std::string &name, int recordLength, int32_t records)
{
    std::vector<std::vector<std::string>> rows;
    for (int32_t n = 1; n <= records; ++n)
        rows.push_back({Key(n), Text(n)});
    return indextest::WriteTextFile(dir, name, FieldsOf(recordLength), rows);
}

void Append(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

bool NoteOn(const std::string &path)
{
    return ::getxattr(path.c_str(), KqGrowthNote::kName, nullptr, 0) >= 0;
}

bool KeepsNotes(const ScratchDir &dir)
{
    const std::string probe = dir.Write("probe", "");
    const bool kept = ::setxattr(probe.c_str(), "user.perlix.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
}

// Kills this process as the nth write that a note names begins.
void KillAtNotedWrite(const std::string &path, int nth)
{
    os::ArmCall(os::kFaultWrite, 1, [path, nth] {
        if (NoteOn(path) && nth == 1)
            ::kill(::getpid(), SIGKILL);
        KillAtNotedWrite(path, NoteOn(path) ? nth - 1 : nth);
    });
}

// A source family as a copy finds it, and the whole lines its open reads.
struct Source
{
    std::string path;
    int recordLength = 0;
    int32_t whole = 0;
};

// A writer appending from the 11th record on, killed as its second write
// back begins; then the part of that write that a stop at the first page
// end of the file past it leaves, part of a line at its end.
Source KilledMidAppend(const ScratchDir &dir, const std::string &name, int recordLength)
{
    Source source{Lay(dir, name, recordLength, kFirstRecords), recordLength, 0};
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        KillAtNotedWrite(source.path, 2);
        try {
            TXDFile file(source.path.c_str(), KQIO_READ | KQIO_WRITE);
            for (int32_t n = kFirstRecords + 1;; ++n)
                file.DataAppend(*indextest::Record(file, Key(n).c_str(), Text(n).c_str()));
        } catch (...) {
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << name << ": the writer ended before its kill";
    EXPECT_TRUE(NoteOn(source.path)) << name << ": no note of the killed write";
    const auto length = static_cast<int64_t>(recordLength + 2);
    const auto from = static_cast<int64_t>(std::filesystem::file_size(source.path));
    int64_t end = (from / kPage + 1) * kPage;
    if (end % length == 0)
        end += kPage;
    std::string lines;
    for (auto n = static_cast<int32_t>(from / length) + 1;
         static_cast<int64_t>(lines.size()) < end - from; ++n)
        lines += LineOf(recordLength, n);
    Append(source.path, lines.substr(0, static_cast<size_t>(end - from)));
    source.whole = static_cast<int32_t>(end / length);
    return source;
}

// Part of a line after the laid lines, as a living writer has written it
// so far.
void AddPartLine(const Source &source)
{
    Append(source.path, LineOf(source.recordLength, kFirstRecords + 1).substr(0, 13));
}

// A process that holds the file open for writing until the pipe it was
// given closes.
class WriterElsewhere
{
public:
    explicit WriterElsewhere(const std::string &path)
    {
        int ready[2], done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            return;
        std::cout.flush();
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            try {
                TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
                (void)!::write(ready[1], "1", 1);
                char byte = 0;
                (void)!::read(done[0], &byte, 1);
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        m_done = done[1];
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
    }
    ~WriterElsewhere()
    {
        ::close(m_done);
        int status = 0;
        if (m_child > 0)
            ::waitpid(m_child, &status, 0);
    }
    WriterElsewhere(const WriterElsewhere &) = delete;
    WriterElsewhere &operator=(const WriterElsewhere &) = delete;

private:
    pid_t m_child = -1;
    int m_done = -1;
};

// Opens the file as a new object, for reading or for writing: "" when it
// counts `whole` records and reads them as `lines` holds them.
std::string CheckOpen(const std::string &path, int flags, int32_t whole, const std::string &lines)
{
    std::string problem;
    const std::string raised = MessageOf([&] {
        TXDFile file(path.c_str(), flags);
        if (file.GetNumRecords() != whole) {
            problem = "counts " + std::to_string(file.GetNumRecords()) + " records of " +
                      std::to_string(whole) + " whole lines";
            return;
        }
        std::string read(lines.size(), '\0');
        if (!file.ReadLines(1, whole, read.data()) || read != lines) {
            problem = "reads other lines";
            return;
        }
        file.GotoRecord(whole, nullptr);
    });
    return raised != "(nothing raised)" ? raised : problem;
}

// One way of copying the family: the target family laid first when it
// copies over one.
struct Way
{
    const char *name;
    bool overAnother;
    std::function<void(const std::string &target, const std::string &source)> copy;
    // The source goes (a rename).
    bool moves = false;
};

const std::vector<Way> &Ways()
{
    static const std::vector<Way> ways = {
        {"Copy to a new name", false,
         [](const std::string &t, const std::string &s) {
             TXDFile().Copy(t.c_str(), s.c_str(), 0, true, true);
         }},
        {"Copy by an object open on the source", false,
         [](const std::string &t, const std::string &s) {
             TXDFile source(s.c_str(), KQIO_READ);
             source.Copy(t.c_str(), s.c_str(), 0, true, true);
         }},
        {"Copy of the data alone over another family", true,
         [](const std::string &t, const std::string &s) {
             TXDFile().Copy(t.c_str(), s.c_str(), 0, false, true);
         }},
        {"Copy over another family", true,
         [](const std::string &t, const std::string &s) {
             TXDFile().Copy(t.c_str(), s.c_str(), 0, true, true);
         }},
        {"a rename", false,
         [](const std::string &t, const std::string &s) {
             TXDFile().Rename(t.c_str(), s.c_str(), nullptr);
         },
         true},
    };
    return ways;
}

// Copies the source every way (the rename last) and checks each copy and
// the source after it; the failures, counted.
int CopyEveryWay(const ScratchDir &dir, const Source &source, const std::string &label, bool noted)
{
    int wrong = 0;
    const std::string before = ReadWholeFile(source.path);
    const std::string lines =
        before.substr(0, static_cast<size_t>(source.whole) * (source.recordLength + 2));
    int made = 0;
    for (const Way &way : Ways()) {
        const std::string name = "c" + std::to_string(++made);
        const std::string target = dir / (name + ".txd");
        if (way.overAnother)
            Lay(dir, name, source.recordLength, 3);
        const std::string copied = MessageOf([&] { way.copy(target, source.path); });
        std::vector<std::string> problems;
        if (copied != "(nothing raised)")
            problems.push_back("the copy is refused: " + copied);
        else if (ReadWholeFile(target) != lines)
            problems.push_back("the copy holds " + std::to_string(ReadWholeFile(target).size()) +
                               " bytes, not the " + std::to_string(lines.size()) +
                               " of the whole lines");
        for (const int flags : {KQIO_READ, KQIO_READ | KQIO_WRITE}) {
            const std::string problem = CheckOpen(target, flags, source.whole, lines);
            if (!problem.empty())
                problems.push_back((flags == KQIO_READ ? "for reading: " : "for writing: ") +
                                   problem);
        }
        if (!way.moves) {
            if (ReadWholeFile(source.path) != before)
                problems.push_back("the source changed");
            if (noted && !NoteOn(source.path))
                problems.push_back("the source lost its note");
            const std::string problem = CheckOpen(source.path, KQIO_READ, source.whole, lines);
            if (!problem.empty())
                problems.push_back("the source for reading: " + problem);
        }
        for (const std::string &problem : problems)
            ADD_FAILURE() << label << ", " << way.name << ": " << problem;
        wrong += problems.empty() ? 0 : 1;
    }
    return wrong;
}

TEST(CopyOfAPartLine, TheCopyHoldsAndOpensWithTheLinesTheSourcesOpenReads)
{
    int cells = 0, wrong = 0;
    {
        ScratchDir dir;
        if (KeepsNotes(dir)) {
            for (const int recordLength : {40, 200}) {
                ScratchDir family;
                const std::string label =
                    "a writer killed mid-append, record length " + std::to_string(recordLength);
                const Source source = KilledMidAppend(family, "s", recordLength);
                wrong += CopyEveryWay(family, source, label, true);
                cells += static_cast<int>(Ways().size());
            }
        } else {
            std::cout << "the file system of " << dir.Path()
                      << " keeps no notes on files: no killed writer's part\n";
        }
    }
    {
        ScratchDir family;
        const Source source{Lay(family, "s", 40, kFirstRecords), 40, kFirstRecords};
        TXDFile writer(source.path.c_str(), KQIO_READ | KQIO_WRITE);
        AddPartLine(source);
        wrong += CopyEveryWay(family, source, "a writer of this process", false);
        cells += static_cast<int>(Ways().size());
    }
    {
        ScratchDir family;
        const Source source{Lay(family, "s", 40, kFirstRecords), 40, kFirstRecords};
        WriterElsewhere writer(source.path);
        AddPartLine(source);
        wrong += CopyEveryWay(family, source, "a writer in another process", false);
        cells += static_cast<int>(Ways().size());
    }
    std::cout << wrong << " of " << cells << " copies wrong\n";
    EXPECT_EQ(wrong, 0) << "of " << cells;
}

// A compressed binary file holds records of one length after its header:
// part of one at its end is no record to its open, nor to its copy's.
TEST(CopyOfAPartLine, ACompressedBinaryCopyOpensWithTheSourcesRecords)
{
    ScratchDir dir;
    dir.Write("b.kqs", "[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=4\r\n"
                       "[Field1]\r\nFieldName=Id\r\nType=3\r\nLength=4\r\nByteOffset=0\r\n"
                       "NumberOfBits=32\r\n");
    const std::string path = dir.Write("b.cbf", "");
    {
        CBFFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t id = 1; id <= 5; ++id) {
            record->PutLong(0, id);
            file.DataAppend(*record);
        }
        file.Close();
    }
    Append(path, "\x01\x02");
    const std::string copy = dir / "c.cbf";
    ASSERT_EQ(MessageOf([&] { CBFFile().Copy(copy.c_str(), path.c_str(), 0, true, true); }),
              "(nothing raised)");
    for (const std::string &name : {path, copy}) {
        CBFFile file(name.c_str(), KQIO_READ);
        ASSERT_EQ(file.GetNumRecords(), 5) << name;
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t id = 1; id <= 5; ++id) {
            file.GotoRecord(id, record.get());
            EXPECT_EQ(record->GetLong(0), id) << name;
        }
    }
}

} // namespace copypart
