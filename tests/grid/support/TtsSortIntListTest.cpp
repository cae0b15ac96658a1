/*
 * Checks a sorted list of distinct integers whose positions count from 1. Values go in unordered
 * and are read back by position, so the tests cover order, duplicates and the place Locate gives
 * an absent value. Others follow the capacity through growth and removal, and copying.
 */
#include "grid/support/TtsSortIntList.h"

#include <gtest/gtest.h>

TEST(TtsSortIntList, LocateAnswersPlaceForAbsentValues)
{
    TtsSortIntList list;
    for (int32_t v : {30, 10, 20, 20})
        list.Add(v);
    ASSERT_EQ(list.Count(), 3); // 20 is not added twice
    struct Case
    {
        int32_t value;
        int32_t position;
        bool found;
    } cases[] = {{5, 1, false}, {10, 1, true}, {15, 2, false},
                 {20, 2, true}, {30, 3, true}, {40, 4, false}};
    for (const Case &c : cases) {
        // Starts as true so that a miss must actively set it to false.
        bool found = true;
        EXPECT_EQ(list.Locate(c.value, found), c.position) << c.value;
        EXPECT_EQ(found, c.found) << c.value;
    }
    // Positions outside 1 to Count() answer 0.
    EXPECT_EQ(list.GetItem(0), 0);
    EXPECT_EQ(list.GetItem(4), 0);
    list.Remove(20);
    list.Remove(25);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(2), 30);
}

TEST(TtsSortIntList, CapacityGrowsByHundredAndShrinksToCount)
{
    TtsSortIntList list;
    list.Add(1);
    EXPECT_EQ(list.Capacity(), 101);
    for (int32_t v = 2; v <= 102; ++v)
        list.Add(v);
    EXPECT_EQ(list.Capacity(), 202);
    list.Remove(102); // 101 values in 202 slots: more than 100 spare
    EXPECT_EQ(list.Capacity(), 101);
    list.Remove(101);
    // With 100 values in 101 slots only one is spare, so nothing shrinks.
    EXPECT_EQ(list.Capacity(), 101);
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.GetItem(100), 100);
}

TEST(TtsSortIntList, AssignCopiesOrEmpties)
{
    TtsSortIntList source;
    for (int32_t v : {3, 1, 2})
        source.Add(v);
    TtsSortIntList copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetItem(3), 3);
    TtsSortIntList empty;
    copy.Assign(empty);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Capacity(), 0);
}
