// The integer lists on the class library's list, and the Variant set.
#include "grid/support/TtsIntegerList.h"
#include "grid/support/TtsIntegerSetList.h"
#include "grid/support/TtsVariantSet.h"
#include "platform/vcl/Exception.h"

#include <gtest/gtest.h>

TEST(TtsIntegerList, HoldsSignedValuesWithCheckedIndexes)
{
    TtsIntegerList list;
    EXPECT_EQ(list.AddItem(-5), 0);
    EXPECT_EQ(list.AddItem(2147483647), 1);
    EXPECT_EQ(list.AddItem(-5), 2);
    EXPECT_EQ(list.GetItem(0), -5);
    EXPECT_EQ(list.GetItem(1), 2147483647);
    // The smallest value is written as a subtraction because 2147483648 on its own does not fit an
    // int.
    list.SetItem(1, -2147483647 - 1);
    EXPECT_EQ(list.GetItem(1), -2147483647 - 1);
    // Only the first match goes, and its old index is the answer. The second -5 stays, now at
    // index 1, so index 2 is out of range below.
    EXPECT_EQ(list.Remove(-5), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Remove(99), -1);
    EXPECT_THROW(list.GetItem(2), EListError);
}

TEST(TtsIntegerSetList, AssignCopiesTheSetsIntoOwnSlots)
{
    TtsIntegerSetList source;
    auto *first = new TtsIntegerSet;
    first->Add(3);
    first->Add(1);
    // The list takes over the sets it is given; the test never deletes them itself.
    source.AddItem(first);
    source.AddItem(nullptr);
    auto *third = new TtsIntegerSet;
    third->Add(9);
    source.AddItem(third);

    TtsIntegerSetList copy;
    copy.AddItem(new TtsIntegerSet); // freed by Assign
    copy.AddItem(nullptr);
    copy.Assign(source); // only as many slots as the copy has
    ASSERT_EQ(copy.Count(), 2);
    ASSERT_NE(copy.GetItem(0), nullptr);
    EXPECT_NE(copy.GetItem(0), first);
    EXPECT_EQ(copy.GetItem(0)->Count(), 2);
    EXPECT_NE(copy.GetItem(0)->Get(3), nullptr);
    EXPECT_EQ(copy.GetItem(1), nullptr);

    // The sets are freed but their slots stay, now null, so the count is still 3 and first must
    // not be used any more.
    source.FreeItems();
    EXPECT_EQ(source.Count(), 3);
    EXPECT_EQ(source.GetItem(0), nullptr);
}

TEST(TtsVariantSet, OrdersByVariantComparison)
{
    TtsVariantSet set;
    set.Add(Variant(int32_t{3}));
    set.Add(Variant(1.5));
    set.Add(Variant(int32_t{3}));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_NE(set.Get(Variant(3.0)), nullptr); // equal by value across kinds
    EXPECT_EQ(set.Get(Variant(int32_t{2})), nullptr);

    TtsVariantSet texts;
    for (const char *s : {"b", "a", "B", "a"})
        texts.Add(Variant(s));
    // The second "a" is a duplicate, while "b" and "B" count as different texts.
    EXPECT_EQ(texts.Count(), 3);
    EXPECT_TRUE(texts.Remove(Variant("a")));
    EXPECT_FALSE(texts.Remove(Variant("z")));
    EXPECT_TRUE(texts.CheckBalance());
}
