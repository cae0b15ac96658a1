/*
 * Checks the records held under one index value and the inverse table from record to key number,
 * each built by hand without a file. Two helpers flatten these structures into vectors, so a test
 * compares the whole content after a change. The tests then insert, delete and append, and watch
 * the numbering shift.
 */
#include "kq/index/KqIndexKey.h"
#include "kq/index/KqInverseIndex.h"

#include "IndexTestFiles.h"

#include "kq/core/KqSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> Records(const KqIndexKey &key)
{
    KqSet all(key.GetNumRecords(), false);
    key.GetSet(all);
    std::vector<int32_t> records;
    // Record numbers start at 1, so 0 both starts the walk and ends it.
    for (int32_t r = all.GetNextInSet(0); r != 0; r = all.GetNextInSet(r))
        records.push_back(r);
    return records;
}

std::vector<int32_t> Table(const KqInverseIndex &inverse)
{
    std::vector<int32_t> entries;
    // Entry 0 belongs to no record and is expected to stay -1.
    for (int32_t r = 0; r <= inverse.GetNumRecords(); ++r)
        entries.push_back(inverse.GetEntry(r));
    return entries;
}

TEST(KqIndexKeyTest, AListBecomesASetBeyondOneRecordIn32)
{
    KqIndexKey key('I', 4, 100);
    for (int32_t r = 1; r <= 4; ++r)
        key.SetRecord(r * 10);
    EXPECT_FALSE(key.GetIsSet());
    // 100 / 32 is 3.125, yet four records set singly still form a list; the fifth converts it.
    key.SetRecord(77);
    EXPECT_TRUE(key.GetIsSet());
    EXPECT_EQ(Records(key), (std::vector<int32_t>{10, 20, 30, 40, 77}));

    KqIndexKey blocks('I', 4, 96);
    blocks.SetRecord(3);
    KqSet block(8, false);
    block.SelectRecord(1, true);
    block.SelectRecord(2, true);
    // Block records 1 and 2 land after the key's 96, as 97 and 98: three of 104 stay a list, four
    // do not.
    blocks.AppendSet(block, 100);
    EXPECT_FALSE(blocks.GetIsSet());
    block.SelectRecord(3, true);
    KqIndexKey more('I', 4, 96);
    more.SetRecord(3);
    more.AppendSet(block, 100);
    EXPECT_TRUE(more.GetIsSet());
    EXPECT_EQ(Records(more), (std::vector<int32_t>{3, 97, 98, 99}));
    EXPECT_EQ(more.GetNumRecords(), 104);
}

TEST(KqIndexKeyTest, RecordNumbersFollowTheFile)
{
    KqIndexKey key('I', 4, 10);
    key.SetRecord(1);
    key.SetRecord(3);
    key.InsertRecord(2);
    EXPECT_EQ(Records(key), (std::vector<int32_t>{1, 4}));
    KqIndexKey only('I', 4, 10);
    only.SetRecord(1);
    EXPECT_TRUE(only.DeleteRecordIsEmpty(1));
    EXPECT_EQ(only.GetNumRecords(), 9);

    KqIndexKey list('I', 4, 1000);
    for (int32_t r : {1, 5, 9})
        list.SetRecord(r);
    // Numbers from 5 up gain 1, so 5 and 9 move while 1 stays.
    list.UpdateRecordNumbers(5, 1);
    std::vector<int32_t> listed(list.GetList()->begin(), list.GetList()->end());
    EXPECT_EQ(listed, (std::vector<int32_t>{1, 6, 10}));
}

TEST(KqInverseIndexTest, KeyNumbersFollowInsertedAndRemovedKeys)
{
    KqInverseIndex inverse(3);
    inverse.SetKey(1, 0);
    inverse.SetKey(2, 1);
    inverse.SetKey(3, 0);
    // Makes room for a new key 1: record 2's key becomes 2, key 0 is untouched.
    inverse.AddKeyNumber(1);
    EXPECT_EQ(Table(inverse), (std::vector<int32_t>{-1, 0, 2, 0}));
    inverse.RemoveKeyNumber(1);
    EXPECT_EQ(Table(inverse), (std::vector<int32_t>{-1, 0, 1, 0}));
    inverse.InsertRecord(2, 5);
    EXPECT_EQ(Table(inverse), (std::vector<int32_t>{-1, 0, 5, 1, 0}));
    inverse.RemoveRecord(2);
    EXPECT_EQ(Table(inverse), (std::vector<int32_t>{-1, 0, 1, 0}));

    KqInverseIndex empty(2);
    EXPECT_KQ_MESSAGE(empty.GetKeyNumber(2), "No key set for record 2");
    EXPECT_KQ_MESSAGE(empty.GetKeyNumber(3), "Index 3 out of range; array is from 0 to 2");
}

} // namespace
