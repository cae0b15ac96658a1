// The ordered sets: shape after insertions and removals, the typed sets'
// orders, and the tree against std::set under random work.
#include "grid/support/TtsIntegerSet.h"
#include "grid/support/TtsObjectSet.h"
#include "grid/support/TtsRealSet.h"
#include "grid/support/TtsStringSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Checks every node's stored Balance against the real heights and answers
// the subtree's height; -1 marks a fault below.
int32_t CheckedHeight(const TtsSetNode *node)
{
    // An empty subtree has height 0 and a leaf 1, so no real height is negative and -1 stays free
    // to carry a fault upwards.
    if (!node)
        return 0;
    int32_t left = CheckedHeight(node->LeftChild);
    int32_t right = CheckedHeight(node->RightChild);
    // The faults are tested before the difference is used: two faulty subtrees would give -1 - -1
    // = 0 and pass for a balanced node. Balance is right height minus left height, so a node with
    // only a right child holds 1.
    if (left < 0 || right < 0 || right - left != node->Balance || node->Balance < -1 ||
        node->Balance > 1)
        return -1;
    return 1 + std::max(left, right);
}

std::vector<int32_t> Values(const TtsCustomSet &set)
{
    // The caller owns the list that List() answers, so the pointer frees it on return.
    std::unique_ptr<TtsSetList> list(set.List());
    std::vector<int32_t> out;
    // Items are numbered from 1 up to and including ItemCount(). GetItems answers nullptr outside
    // that range, which the dereference below would not survive.
    for (int32_t i = 1; i <= list->ItemCount(); ++i)
        out.push_back(*static_cast<int32_t *>(list->GetItems(i)));
    return out;
}

// Needs a set with at least one value, because an empty set has no root to dereference.
int32_t RootValue(const TtsCustomSet &set) { return *static_cast<int32_t *>(set.Root()->Value()); }

} // namespace

TEST(TtsCustomSet, InsertionRotationsLeaveMiddleAtRoot)
{
    struct Case
    {
        const char *name;
        std::vector<int32_t> keys;
    } cases[] = {
        {"ascending: single rotation", {1, 2, 3}},
        {"descending: single rotation", {3, 2, 1}},
        {"right-left: double rotation", {1, 3, 2}},
        {"left-right: double rotation", {3, 1, 2}},
    };
    // In the double cases the middle value arrives last and lands below the wrong neighbour. With
    // 1, 3, 2 the 3 goes right of 1 and the 2 goes left of 3; one rotation at 1 would lift 3, so 2
    // has to pass above 3 first and then above 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TtsIntegerSet set;
        for (int32_t k : c.keys)
            set.Add(k);
        ASSERT_EQ(set.Count(), 3);
        EXPECT_EQ(RootValue(set), 2);
        EXPECT_EQ(*static_cast<int32_t *>(set.Root()->LeftChild->Value()), 1);
        EXPECT_EQ(*static_cast<int32_t *>(set.Root()->RightChild->Value()), 3);
        EXPECT_EQ(set.Root()->Balance, 0);
        EXPECT_EQ(set.Root()->LeftChild->Balance, 0);
        EXPECT_EQ(set.Root()->RightChild->Balance, 0);
    }
}

TEST(TtsCustomSet, AddingPresentKeyAnswersExistingNode)
{
    TtsIntegerSet set;
    int32_t *first = set.Add(7);
    // The pointers are compared, not the integers, so this shows that the value still sits in the
    // same node and that no second one was made.
    EXPECT_EQ(set.Add(7), first);
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Get(7), first);
    EXPECT_EQ(set.Get(8), nullptr);
}

TEST(TtsCustomSet, RemovingNodeWithTwoChildrenPutsSuccessorInPlace)
{
    TtsIntegerSet set;
    // This order fills the tree level by level without a rotation: 4 at the root, then 2 and 6,
    // then the leaves 1, 3, 5 and 7.
    for (int32_t k : {4, 2, 6, 1, 3, 5, 7})
        set.Add(k);
    ASSERT_EQ(RootValue(set), 4);
    EXPECT_TRUE(set.Remove(4));
    // 3 or 5 could take the place of 4 without upsetting the order; the expected choice is 5, the
    // smallest value of the right subtree.
    EXPECT_EQ(RootValue(set), 5);
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
    EXPECT_TRUE(set.CheckBalance());
    EXPECT_GE(CheckedHeight(set.Root()), 0);
}

TEST(TtsCustomSet, RemovingAbsentKeyChangesNothing)
{
    TtsIntegerSet set;
    EXPECT_FALSE(set.Remove(1));
    EXPECT_EQ(set.RemoveNode(nullptr), nullptr); // empty tree: no comparison at all
    for (int32_t k : {1, 2, 3})
        set.Add(k);
    // Here a search does run, going right past 2 and 3 before it ends, and must leave the nodes as
    // they were.
    EXPECT_FALSE(set.Remove(9));
    EXPECT_EQ(Values(set), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(set.Count(), 3);
}

TEST(TtsCustomSet, MatchesStdSetUnderRandomWorkAndStaysBalanced)
{
    // The fixed seed lets a failing step be repeated with the same library.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int32_t> key(-200, 200);
    std::uniform_int_distribution<int> action(0, 2);
    TtsIntegerSet set;
    std::set<int32_t> reference;
    for (int step = 0; step < 4000; ++step) {
        int32_t k = key(random);
        // One action in three removes, so the set tends to grow, while the 401 possible keys make
        // both repeated adds and removals of absent keys common.
        if (action(random) == 0) {
            EXPECT_EQ(set.Remove(k), reference.erase(k) == 1) << "step " << step;
        } else {
            set.Add(k);
            reference.insert(k);
        }
        // The checks on the tree stop the test at the first bad step, as work on a broken tree
        // would only bury the cause.
        ASSERT_EQ(set.Count(), static_cast<int32_t>(reference.size())) << "step " << step;
        ASSERT_TRUE(set.CheckBalance()) << "step " << step;
        ASSERT_GE(CheckedHeight(set.Root()), 0) << "stored balance wrong at step " << step;
    }
    EXPECT_EQ(Values(set), std::vector<int32_t>(reference.begin(), reference.end()));
    // Emptying the set by removal keeps it sound to the end.
    for (int32_t k : std::vector<int32_t>(reference.begin(), reference.end())) {
        ASSERT_TRUE(set.Remove(k));
        // Removing in ascending order keeps taking from the left side, so the tree must go on
        // rebalancing towards it. After the last removal the root is null and its height 0 still
        // passes.
        ASSERT_GE(CheckedHeight(set.Root()), 0);
    }
    EXPECT_EQ(set.Root(), nullptr);
    EXPECT_EQ(set.Count(), 0);
}

TEST(TtsCustomSet, AssignCopiesShapeAndValues)
{
    TtsStringSet source;
    // The tree becomes m over c and x, with a and e below c. Its left side is one level higher, so
    // the root's Balance is -1 and a copy that merely left it at zero would be noticed.
    for (const char *s : {"m", "c", "x", "a", "e"})
        source.Add(s);
    TtsStringSet copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Count(), 5);
    EXPECT_EQ(CheckedHeight(copy.Root()), CheckedHeight(source.Root()));
    EXPECT_EQ(copy.Root()->Balance, source.Root()->Balance);
    ASSERT_NE(copy.Get("e"), nullptr);
    EXPECT_NE(copy.Get("e"), source.Get("e")); // own storage
    source.Remove("e");
    EXPECT_NE(copy.Get("e"), nullptr);
}

TEST(TtsCustomSet, ListIsSnapshotAndBoundsChecked)
{
    TtsIntegerSet set;
    set.Add(2);
    set.Add(1);
    // The list is taken while the set holds 1 and 2. The 3 added afterwards must not appear in it,
    // which makes position 3 one past its end.
    std::unique_ptr<TtsSetList> list(set.List());
    set.Add(3);
    EXPECT_EQ(list->ItemCount(), 2);
    EXPECT_EQ(list->GetItems(0), nullptr);
    EXPECT_EQ(list->GetItems(3), nullptr);
    list->SetItems(3, list.get()); // ignored
    EXPECT_EQ(list->GetItems(3), nullptr);
    EXPECT_EQ(*static_cast<int32_t *>(list->GetItems(1)), 1);
}

TEST(TtsStringSet, OrdersByByteValue)
{
    TtsStringSet set;
    // Bytes must compare as unsigned. 0xC3 is 195 and sorts after 'b' at 98, whereas a signed char
    // would make it negative and put it first. A shorter text comes before a longer one that it
    // begins, as "a" before "ab".
    for (const char *s : {"b", "ab", "Z", "a", "A", "\xC3\xA9"})
        set.Add(s);
    std::unique_ptr<TtsSetList> list(set.List());
    std::vector<std::string> order;
    for (int32_t i = 1; i <= list->ItemCount(); ++i)
        order.push_back(*static_cast<std::string *>(list->GetItems(i)));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Z", "a", "ab", "b", "\xC3\xA9"}));
}

TEST(TtsRealSet, NotANumberMatchesAnyNode)
{
    TtsRealSet set;
    set.Add(1.0);
    set.Add(2.0);
    // Not-a-number is neither smaller nor larger than a stored value, so the comparison counts as
    // equal and the search ends on a node instead of failing.
    double *root = set.Get(std::nan(""));
    EXPECT_NE(root, nullptr);
    // Because the search finds a match, Add answers the existing value and stores nothing.
    EXPECT_EQ(set.Add(std::nan("")), root);
    EXPECT_EQ(set.Count(), 2);
}

namespace {

// An element keyed by one integer that counts its releases.
class CountedElement : public TtsSetElement
{
public:
    CountedElement(int32_t key, int *released) : Key(key), Released(released) {}
    TtsSetElement *Release(bool flag) override
    {
        // Counted before the base class is called, since the element may be gone once that call
        // returns.
        ++*Released;
        return TtsSetElement::Release(flag);
    }
    TtsSetOrder Compare(TtsCustomSet *, const TtsSetElement *other) const override
    {
        // The cast is unchecked, so a set holding this element may hold no other kind.
        return Order(static_cast<const CountedElement *>(other)->Key);
    }
    TtsSetOrder CompareKey(TtsCustomSet *, TtsConstArray key) const override
    {
        // Only the first key part is read, and std::get throws if it is not an int32_t.
        return Order(std::get<int32_t>(key[0]));
    }
    int32_t Key;

private:
    TtsSetOrder Order(int32_t k) const
    {
        // The answer tells where k stands as seen from this element: with Key 5, a k of 3 gives
        // ordSmaller.
        return k == Key ? ordEqual : k < Key ? ordSmaller : ordLarger;
    }
    // Borrowed from the test, so the counter has to outlive the element.
    int *Released;
};

} // namespace

TEST(TtsObjectSet, NewerEqualElementReplacesOlder)
{
    int released = 0;
    TtsObjectSet set;
    auto *first = new CountedElement(5, &released);
    EXPECT_EQ(set.Add(first), nullptr);
    // Treating this as a replacement would release the very element that stays in the set.
    EXPECT_EQ(set.Add(first), nullptr); // the element itself: nothing happens
    EXPECT_EQ(released, 0);
    auto *second = new CountedElement(5, &released);
    // An equal key in a different object does replace: the first element is released once and the
    // count stays at 1.
    set.Add(second);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(set.Count(), 1);
    TtsConst key[] = {int32_t{5}};
    EXPECT_EQ(set.Get(key), second);
    TtsConst absent[] = {int32_t{6}};
    EXPECT_EQ(set.Get(absent), nullptr);
    EXPECT_EQ(set.Remove(absent), nullptr);
    // Remove answers nullptr here just as for the absent key, so the release count and the set's
    // count show that the element went.
    EXPECT_EQ(set.Remove(key), nullptr);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(set.Count(), 0);
    set.Add(new CountedElement(1, &released));
    set.Clear();
    EXPECT_EQ(released, 3);
}

TEST(TtsNodeStack, GrowsAndAnswersNothingOutsideItsEntries)
{
    TtsNodeStack stack;
    TtsSetNode node(nullptr);
    // Push answers the number of entries after the push, which is also the new entry's position
    // counted from 1.
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(stack.Push(&node, 1), i);
    EXPECT_EQ(stack.Capacity(), 20);
    EXPECT_EQ(stack.GetItem(12).Node, nullptr);
    EXPECT_EQ(stack.GetItem(0).Node, nullptr);
    stack.Reset();
    // Popping an empty stack answers an entry with no node and direction 0, so a caller can use
    // that as its end mark.
    EXPECT_EQ(stack.Pop().Node, nullptr);
    EXPECT_EQ(stack.Pop().Direction, 0);
}
