// Writes to a fixed-column file whose last line is followed by a rest that
// holds no data (blanks, NUL bytes, ^Z and line ends, ignored by the open):
// whatever the write and wherever it lands, the next open finds the lines
// the writer left, each as written, and no line that nobody wrote.
#include "IndexTestFiles.h"

#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/text/TXDFile.h"

#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace restwrite {

enum class Write {
    kAppend,
    kInsert,
    kModify,
    kDelete,
    kActionAppend,
    kOldStyleAppend,
    kLoggedAppend,
};
constexpr int kWriteKinds = 7;
const char *const kWriteNames[] = {"append",        "insert",           "modify",       "delete",
                                   "action append", "old-style append", "logged append"};

std::string Structure(int recordLength, bool crlf)
{
    return "[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=" + std::to_string(recordLength) +
           "\r\nUse CR=" + (crlf ? "Y" : "N") +
           "\r\nUse LF=Y\r\n[Field1]\r\nFieldName=A\r\nType=A\r\nLength=" +
           std::to_string(recordLength) + "\r\nByteOffset=0\r\n";
}

// The lines as the file's records read them.
std::vector<std::string> Records(TXDFile &file)
{
    std::vector<std::string> records;
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, nullptr);
        char text[16] = {};
        file.GetCurrentRecord()->GetAlpha(0, text, sizeof text, true);
        records.emplace_back(text);
    }
    return records;
}

// One case: the file laid from the seed, written once or twice by one
// object, then opened again; "" when it holds what the writer left.
std::string RunCase(const ScratchDir &dir, uint32_t seed, std::string &described)
{
    std::mt19937 random(seed);
    auto pick = [&](int count) {
        return static_cast<int>(random() % static_cast<uint32_t>(count));
    };
    const int recordLength = std::vector<int>{1, 3, 10}[static_cast<size_t>(pick(3))];
    const bool crlf = pick(2) == 0;
    const std::string eol = crlf ? "\r\n" : "\n";
    const int lineLength = recordLength + static_cast<int>(eol.size());
    auto word = [&] {
        std::string text;
        for (int i = 0; i < recordLength; ++i)
            text += static_cast<char>('a' + pick(26));
        return text;
    };
    std::string data;
    const int lines = 1 + pick(4);
    for (int n = 0; n < lines; ++n)
        data += word() + eol;
    // The last line's end, at times a ^Z in its place; then the rest.
    const bool eofEnd = pick(4) == 0;
    if (eofEnd)
        data.replace(data.size() - eol.size(), eol.size(), "\x1A");
    // Blanks a record long among them, which a line written over part of
    // the rest can leave as a whole line.
    const std::string pieces[] = {" ",
                                  std::string(1, '\0'),
                                  "\x1A",
                                  eol,
                                  eol,
                                  "\r",
                                  std::string(static_cast<size_t>(recordLength), ' ')};
    const int restLength = pick(3 * lineLength + 4);
    std::string rest;
    while (static_cast<int>(rest.size()) < restLength)
        rest += pieces[pick(7)];
    data += rest;
    described = std::to_string(recordLength) + (crlf ? " CR LF" : " LF") +
                (eofEnd ? ", ^Z end" : "") + ", rest of " + std::to_string(rest.size());
    dir.Write("r.kqs", Structure(recordLength, crlf));
    const std::string path = dir.Write("r.txd", data);
    std::vector<std::string> expected;
    {
        std::unique_ptr<TXDFile> file;
        // A rest after a ^Z that holds a line end is a line of another
        // length: such a file is refused, and not written.
        if (MessageOf([&] { file = indextest::OpenForWriting(path); }) != "(nothing raised)")
            return "";
        expected = Records(*file);
        // A whole line of blanks after the last line is a record, which
        // the last-line table shows; here the rest holds none.
        if (static_cast<int>(expected.size()) != lines)
            return "";
        const bool locked = pick(2) == 0;
        if (locked)
            file->Lock(KQLOCK_WRITE);
        bool rawBefore = false;
        for (int writes = 1 + pick(2); writes > 0; --writes) {
            const auto write = static_cast<Write>(pick(kWriteKinds));
            described += std::string(", ") + kWriteNames[static_cast<int>(write)];
            // The record sets and indexes take in raw writes at a refresh,
            // before a record action.
            const bool raw = write == Write::kAppend || write == Write::kInsert ||
                             write == Write::kModify || write == Write::kDelete;
            if (!raw && rawBefore)
                file->Refresh();
            rawBefore = raw;
            const std::string text = word();
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            record->PutAlpha(0, text.c_str());
            const auto count = static_cast<int32_t>(expected.size());
            switch (write) {
            case Write::kAppend:
                file->DataAppend(*record);
                expected.push_back(text);
                break;
            case Write::kInsert: {
                const int32_t at = 1 + pick(count + 1);
                file->DataInsert(at, *record);
                expected.insert(expected.begin() + (at - 1), text);
                break;
            }
            case Write::kModify:
            case Write::kDelete: {
                if (count == 0)
                    break;
                const int32_t at = 1 + pick(count);
                if (write == Write::kModify) {
                    file->DataModify(at, *record, nullptr);
                    expected[static_cast<size_t>(at - 1)] = text;
                } else {
                    file->DataDelete(at, nullptr);
                    expected.erase(expected.begin() + (at - 1));
                }
                break;
            }
            case Write::kActionAppend:
                KqRecordAction::AtomicAppend(*file, *record);
                expected.push_back(text);
                break;
            case Write::kOldStyleAppend:
                indextest::InOldTransaction(
                    *file, [&](KqTransaction &t) { file->AppendRecord(&t, record.get()); });
                expected.push_back(text);
                break;
            case Write::kLoggedAppend: {
                std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "rest"));
                KqAppendAction append(*record);
                transaction->AddAction(*file, append);
                transaction->Commit();
                expected.push_back(text);
                break;
            }
            }
        }
        if (locked)
            file->Unlock(KQLOCK_WRITE);
        file->Close();
    }
    TXDFile file(path.c_str());
    const std::vector<std::string> found = Records(file);
    if (found == expected)
        return "";
    std::string problem = "the next open reads " + std::to_string(found.size()) + " records:";
    for (const std::string &text : found)
        problem += " '" + text + "'";
    problem += "; the writer left " + std::to_string(expected.size()) + ":";
    for (const std::string &text : expected)
        problem += " '" + text + "'";
    return problem;
}

// Random files of 1 to 4 lines of 1, 3 or 10 characters, CR LF or LF, the
// last ended at times by a ^Z, with a random rest of blanks, NUL bytes, ^Z
// and line ends; one or two random writes, under the write lock or not.
// A few hundred cases in the usual run; PERLIX_REST_WRITES runs that many.
TEST(RestWrites, EveryWriteOnAFileWithARestLeavesOnlyTheLinesWritten)
{
    const char *more = std::getenv("PERLIX_REST_WRITES");
    const int cases = more != nullptr ? std::max(1, std::atoi(more)) : ThinSweeps() ? 40 : 100;
    const char *given = std::getenv("PERLIX_REST_WRITES_SEED");
    const uint32_t first = given != nullptr
                               ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10))
                               : static_cast<uint32_t>(std::random_device()());
    int wrong = 0;
    for (int c = 0; c < cases; ++c) {
        const uint32_t seed = first + static_cast<uint32_t>(c);
        ScratchDir dir;
        std::string described;
        std::string problem;
        const std::string raised = MessageOf([&] { problem = RunCase(dir, seed, described); });
        if (raised != "(nothing raised)")
            problem = "raised: " + raised;
        if (problem.empty())
            continue;
        ++wrong;
        ADD_FAILURE() << "seed " << seed << " (" << described << "): " << problem;
    }
    EXPECT_EQ(wrong, 0) << "of " << cases;
}

} // namespace restwrite
