/*
 * Builds a small fixed-column file with one indexed memo field, then checks which record numbers
 * its three-character index answers, before and after an append made while that index is loaded.
 */
#include "kq/index/KqBlobIndex.h"

#include "IndexTestFiles.h"

#include "kq/core/KqSet.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqTransactionOld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using indextest::Members;

TEST(KqBlobIndexTest, IndexesEveryWindowOfThreeCharacters)
{
    ScratchDir scratch;
    scratch.Write(
        "memo.kqs",
        "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=15\r\nUse CR=Y\r\nUse LF=Y\r\n"
        "[Field1]\r\nFieldName=Code\r\nType=I\r\nLength=3\r\nByteOffset=0\r\n"
        "[Field2]\r\nFieldName=Memo\r\nType=B\r\nLength=12\r\nByteOffset=3\r\nIndex=1\r\n");
    scratch.Write("memo.txd", "");
    std::string name = scratch / "memo.txd";
    TXDFile file(name.c_str(), KQIO_READ | KQIO_WRITE);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    // The second text has two characters, too few for even one window, so only a search that
    // selects every record can return it.
    for (const char *text : {"abcd and more of it", "xy", "the BCD of words long enough"}) {
        record->PutLong(0, 1);
        KqBlob value(text, static_cast<uint32_t>(std::strlen(text)));
        record->PutBLOB(1, value);
        file.DataAppend(*record);
    }
    auto search = [&](const char *text) {
        // Sized from the record count at each call, so the search after the append has room for
        // record 4.
        KqSet result(file.GetNumRecords(), false);
        file.Search(1, text, nullptr, result, 0, false);
        return Members(result);
    };
    // Record 3 holds the text as "BCD", so this match also shows that case is ignored.
    EXPECT_EQ(search("bcd"), (std::vector<int32_t>{1, 3}));
    // Record 3 has the window "bcd" but not "abc", so sharing one of the two windows is not
    // enough.
    EXPECT_EQ(search("ABCD"), (std::vector<int32_t>{1}));
    EXPECT_EQ(search("bcx"), (std::vector<int32_t>{}));
    // A text shorter than a window selects every record: all are candidates.
    EXPECT_EQ(search("ab"), (std::vector<int32_t>{1, 2, 3}));
    // A record added while the blob index is loaded is found too.
    file.Refresh();
    KqTransactionOld *transaction = file.BeginTransaction(false);
    record->PutLong(0, 4);
    // 12 is the length of the text without its terminating null.
    KqBlob added("one more bcd", 12);
    record->PutBLOB(1, added);
    KqAppendAction append(*record);
    transaction->AddAction(file, append);
    file.EndTransaction(transaction);
    EXPECT_EQ(search("bcd"), (std::vector<int32_t>{1, 3, 4}));
    KqSet result(4, false);
    // Two different bounds make this a range search, which window entries cannot answer, so a
    // refusal is expected.
    EXPECT_KQ_MESSAGE(file.GetIndex(1, false)->Search("abc", "abd", result, false),
                      "Blob fields may only be searched for equivalence");
}

} // namespace
