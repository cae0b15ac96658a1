/*
 * Stores four memos in a table and searches them through KqSearchFile by beginning, by part and
 * for a missing value, then checks which operators and values a memo field refuses. Answers are
 * read from the file's system set, and refusals are compared by their message.
 */
#include "kq/text/KqSearch.h"

#include "SearchTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/file/KqBlob.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// Memo fields searched for their beginning and for a part, in any case; a
// blank memo matches no positive test.
TEST(KqSearchMemoTest, MemosAreSearchedByTheirText)
{
    ScratchDir scratch;
    std::string path = searchtest::WriteTable(scratch, "memo", {{"k", 'I', 2}, {"m", 'B', 40}},
                                              {{"1"}, {"2"}, {"3"}, {"4"}});
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    const char *memos[] = {"Hello wide World", "", "say hello", "HELLO"};
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    // The table is written without memos, so each record is read, given its blob and stored again.
    // Reading it first keeps its {k}, since one record buffer serves all four rounds.
    for (int32_t n = 1; n <= 4; ++n) {
        file.GotoRecord(n, record.get());
        KqBlob blob(memos[n - 1], static_cast<uint32_t>(std::strlen(memos[n - 1])));
        record->PutBLOB(1, blob);
        file.DataModify(n, *record, nullptr);
    }
    // Case plays no part: hello finds Hello in record 1 and HELLO in record 4. The blank memo of
    // record 2 is found by the negated test and by #Missing# alone.
    struct Case
    {
        const char *statement;
        std::set<int32_t> records;
    } cases[] = {
        {"{m}&>hello", {1, 4}}, {"{m}&WORLD", {1}},     {"{m}&hello", {1, 3, 4}},
        {"{m}!&hello", {2}},    {"{m}=#Missing#", {2}}, {"{m}&>''", {1, 3, 4}},
    };
    for (const Case &c : cases) {
        file.GetSystemSet().AllRecords();
        KqSearchFile(file, c.statement, false, KqGlobalNullProgress);
        std::set<int32_t> found;
        KqSet &set = file.GetSystemSet();
        for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r))
            found.insert(r);
        EXPECT_EQ(found, c.records) << c.statement;
    }
    // An ordinary value after = is refused, although {m}=#Missing# above is accepted.
    struct Refusal
    {
        const char *statement;
        const char *message;
    } refusals[] = {
        {"{m}=x", "Blob fields do not support given operator"},
        {"{m}&a-b", "Cannot use range values with Contains operator"},
        {"{m}&>{k}", "Cannot use field values with BeginsWith operator ona MEMO field"},
        {"{m}&{k}", "Cannot use field values with Contains operator ona MEMO field"},
    };
    for (const Refusal &r : refusals)
        EXPECT_EQ(MessageOf([&] { KqSearchFile(file, r.statement, false, KqGlobalNullProgress); }),
                  r.message)
            << r.statement;
}

} // namespace
