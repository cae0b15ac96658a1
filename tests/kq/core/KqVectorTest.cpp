/*
 * Exercises the containers through three angles: index arithmetic and growth of the plain vector,
 * ownership and copying in the pointer vector, and ordering and lookup in the sorted vector.
 * Ownership is checked by counting: the tests on Tracked's counter close an inner scope and then
 * expect zero, so a leak or a double delete shows up as a wrong count. That counter is shared by
 * the whole process, so these tests rely on earlier ones having destroyed their elements.
 * RangeMessage and Values turn results into plain strings and ints that can be compared directly.
 */
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqPredicateMbrPtr.h"
#include "kq/core/KqSortedVector.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the exception's text, or "accepted" when the index is valid, so one table can hold both
// outcomes. The text becomes a std::string before the handler ends and the exception goes away.
std::string RangeMessage(const KqVector<int32_t> &vector, int32_t index)
{
    try {
        (void)vector[index];
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetClassName(), "KqVector");
        EXPECT_STREQ(error.GetCallpath(), "");
        return error.GetMessage();
    }
    return "accepted";
}

TEST(KqVector, IndexesAnswerFromTheLowerBound)
{
    KqVector<int32_t> vector(3, 1, 0);
    vector[1] = 10;
    vector[2] = 20;
    vector[3] = 30;
    EXPECT_EQ(vector.front(), 10);
    EXPECT_EQ(vector.back(), 30);

    // With lower bound 0 and no elements, the last index is 0 + 0 - 1, hence "from 0 to -1" and
    // even index 0 is refused.
    KqVector<int32_t> empty;
    struct Case
    {
        const KqVector<int32_t> *vector;
        int32_t index;
        const char *message;
    };
    const Case cases[] = {
        {&vector, 1, "accepted"},
        {&vector, 3, "accepted"},
        {&vector, 0, "Index 0 out of range; array is from 1 to 3"},
        {&vector, 4, "Index 4 out of range; array is from 1 to 3"},
        {&vector, -2147483647 - 1, "Index -2147483648 out of range; array is from 1 to 3"},
        {&empty, 0, "Index 0 out of range; array is from 0 to -1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RangeMessage(*c.vector, c.index), c.message) << c.index;
}

TEST(KqVector, CopyKeepsLowerBoundAndFirstBlockHoldsAKilobyte)
{
    // Two elements of value 7 with lower bound 5, so the valid indexes are 5 and 6.
    KqVector<int32_t> vector(2, 5, 7);
    KqVector<int32_t> copy(vector);
    EXPECT_EQ(copy.GetLowerBound(), 5);
    EXPECT_EQ(copy[6], 7);

    KqVector<int32_t> grown;
    grown.push_back(1);
    // 1024 bytes divided by the element size: 256 for a 4-byte int32_t, 128 for an 8-byte double
    // or pointer.
    EXPECT_EQ(grown.capacity(), 256u);
    KqVector<double> doubles;
    doubles.emplace_back(1.0);
    EXPECT_EQ(doubles.capacity(), 128u);
    // One element is already there, so the 256th push makes 257 and forces the block to double.
    for (int i = 0; i < 256; ++i)
        grown.push_back(i);
    EXPECT_EQ(grown.capacity(), 512u);
    KqVector<int32_t *> pointers;
    pointers.insert(pointers.begin(), nullptr);
    EXPECT_EQ(pointers.capacity(), 128u);
}

// Counts live elements so that the tests see what a pointer vector deletes.
struct Tracked
{
    explicit Tracked(int v) : value(v) { ++live; }
    // The tag is not copied: a copy starts with tag 0, and the comparisons ignore it too.
    Tracked(const Tracked &other) : value(other.value) { ++live; }
    ~Tracked() { --live; }
    bool operator<(const Tracked &other) const { return value < other.value; }
    bool operator==(const Tracked &other) const { return value == other.value; }
    bool IsLess(const Tracked *other) const { return value < other->value; }
    bool IsEqual(const Tracked *other) const { return value == other->value; }
    int value;
    int tag = 0;
    static int live;
};
int Tracked::live = 0;

TEST(KqPointerVector, OwnsAndDeletesElementsSkippingNullSlots)
{
    {
        KqPointerVector<Tracked> vector;
        vector.push_back(new Tracked(1));
        vector.push_back(nullptr);
        vector.push_back(new Tracked(3));
        vector.push_back(new Tracked(4));
        EXPECT_EQ(Tracked::live, 3);

        // Removes the element 1 and the null slot, so the live count drops by one only, from 3 to
        // 2.
        vector.Erase(vector.begin(), vector.begin() + 2);
        EXPECT_EQ(Tracked::live, 2);
        ASSERT_EQ(vector.size(), 2u);
        EXPECT_EQ(vector[0]->value, 3);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(KqPointerVector, CopiesAreDistinctEqualObjects)
{
    {
        Tracked prototype(9);
        KqPointerVector<Tracked> vector(3, 1, &prototype);
        vector.push_back(nullptr);
        // The prototype plus its three copies; the null slot adds nothing. Copying the vector then
        // adds three more, making 7.
        EXPECT_EQ(Tracked::live, 4);

        KqPointerVector<Tracked> copy(vector);
        EXPECT_EQ(copy.GetLowerBound(), 1);
        EXPECT_EQ(Tracked::live, 7);
        for (int32_t i = 1; i <= 3; ++i) {
            EXPECT_NE(copy[i], vector[i]);
            EXPECT_EQ(copy[i]->value, 9);
        }
        EXPECT_EQ(copy[4], nullptr);

        KqPointerVector<Tracked> appended;
        appended.push_back(new Tracked(1));
        appended.Copy(vector);
        EXPECT_EQ(appended.size(), 5u);
        // Index 0 holds the element appended had before, so index 1 is its copy of the first
        // element of vector.
        EXPECT_NE(appended[1], vector[0 + 1]);

        KqPointerVector<Tracked> assigned;
        assigned.push_back(new Tracked(2));
        assigned = vector;
        EXPECT_EQ(assigned.size(), 4u);
        EXPECT_NE(assigned[1], vector[1]);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(KqPointerVector, CopiesThroughCloneWhenTheElementHasOne)
{
    KqPointerVector<KqString> names;
    names.push_back(new KqString("alpha"));
    KqPointerVector<KqString> copy(names);
    names[0]->Copy("changed");
    EXPECT_STREQ(copy[0]->GetCString(), "alpha");
}

// Dereferences every slot, so the vector must hold no null.
std::vector<int> Values(const KqPointerVector<Tracked> &vector)
{
    std::vector<int> values;
    for (const Tracked *element : vector)
        values.push_back(element->value);
    return values;
}

TEST(KqSortedVector, InsertKeepsOrderAndPutsEqualsFirst)
{
    KqSortedVector<Tracked> sorted;
    for (int value : {5, 1, 3, 9, 3})
        sorted.Insert(new Tracked(value));
    EXPECT_EQ(Values(sorted), (std::vector<int>{1, 3, 3, 5, 9}));

    Tracked *equal = new Tracked(3);
    // Marks the newcomer, since its value alone cannot tell it from the two 3s already stored. It
    // must land at index 1, ahead of both.
    equal->tag = 1;
    auto at = sorted.Insert(equal);
    EXPECT_EQ(at - sorted.begin(), 1);
    EXPECT_EQ(sorted[1]->tag, 1);
}

TEST(KqSortedVector, FindAnswersEndForAbsentKeys)
{
    KqSortedVector<Tracked> sorted;
    for (int value : {2, 4, 6})
        sorted.Insert(new Tracked(value));
    struct Case
    {
        int key;
        int position; // -1: not found
    };
    // The absent keys lie in a gap, before the first element and past the last, so answering with
    // the nearest neighbour would fail.
    const Case cases[] = {{2, 0}, {6, 2}, {3, -1}, {1, -1}, {7, -1}};
    for (const Case &c : cases) {
        Tracked key(c.key);
        auto found = sorted.Find(&key);
        if (c.position < 0) {
            EXPECT_EQ(found, sorted.end()) << c.key;
        } else {
            EXPECT_EQ(found - sorted.begin(), c.position) << c.key;
        }
    }
}

TEST(KqSortedVector, MemberFunctionPredicatesAndPlainValues)
{
    using ByMember = KqSortedVector<Tracked, KqPointerVector<Tracked>,
                                    KqPredicateMbrPtr<Tracked, &Tracked::IsLess>,
                                    KqPredicateMbrPtr<Tracked, &Tracked::IsEqual>>;
    ByMember sorted;
    for (int value : {8, 2, 5})
        sorted.Insert(new Tracked(value));
    EXPECT_EQ(Values(sorted), (std::vector<int>{2, 5, 8}));
    Tracked key(5);
    EXPECT_EQ(sorted.Find(&key) - sorted.begin(), 1);

    struct Less
    {
        bool operator()(int32_t a, int32_t b) const { return a < b; }
    };
    struct Equal
    {
        bool operator()(int32_t a, int32_t b) const { return a == b; }
    };
    // Here the elements are plain values, so the predicates take int32_t rather than pointers.
    KqSortedVector<int32_t, KqVector<int32_t>, Less, Equal> values;
    for (int32_t value : {30, 10, 20})
        values.Insert(value);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(values.Find(15), values.end());
}

} // namespace
