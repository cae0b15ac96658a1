// Lists, string lists and bit sets.
#include <gtest/gtest.h>

#include "platform/vcl/Exception.h"
#include "platform/vcl/TBits.h"
#include "platform/vcl/TList.h"
#include "platform/vcl/TStringList.h"

namespace {

// Drives the pointer list, the string list and the bit set through their public calls, checking
// contents, returned indexes and exceptions. Each test builds its own lists, and its steps follow
// on from one another, so a call added in the middle changes the numbers expected after it. The
// pointer list tests store the addresses of these three integers; only the sort reads the values
// behind them.
int A = 1, B = 2, C = 3;

TEST(List, KeepsOrderAndMovesItems)
{
    TList L;
    EXPECT_EQ(L.Add(&A), 0);
    EXPECT_EQ(L.Add(&B), 1);
    // The order is now C, A, B. The move makes it A, B, C and the exchange B, A, C, which is why A
    // is then removed at index 1.
    L.Insert(0, &C);
    EXPECT_EQ(L.IndexOf(&A), 1);
    L.Move(0, 2); // C to the end
    EXPECT_EQ(L.Last(), &C);
    L.Exchange(0, 1);
    EXPECT_EQ(L.First(), &B);
    EXPECT_EQ(L.Remove(&A), 1);
    EXPECT_EQ(L.Remove(&A), -1);
    L.SetCount(4);
    EXPECT_EQ(L[3], nullptr);
    L.Pack();
    EXPECT_EQ(L.Count(), 2);
    L.Sort([](void *X, void *Y) { return *static_cast<int *>(Y) - *static_cast<int *>(X); });
    EXPECT_EQ(L[0], &C);
}

TEST(List, IndexErrorsNameTheIndex)
{
    TList L;
    L.Add(&A);
    try {
        L.Get(1);
        FAIL();
    } catch (const EListError &E) {
        EXPECT_EQ(E.Message(), "List index out of bounds (1)");
    }
    EXPECT_THROW(L.Delete(-1), EListError);
    // Insert takes indexes up to Count, where it appends: with one item, 1 is accepted and 2
    // refused. Move needs the index of an existing item.
    EXPECT_THROW(L.Insert(2, &B), EListError);
    EXPECT_NO_THROW(L.Insert(1, &B));
    EXPECT_THROW(L.Move(0, 2), EListError);
}

// A list that records what it was told, as an owning list would.
class NotedList : public TList
{
public:
    int Added = 0, Deleted = 0, Extracted = 0;
    // Clear has to run here: once the base destructor runs, virtual calls no longer reach this
    // Notify and the last removals would go uncounted.
    ~NotedList() override { Clear(); }

protected:
    void Notify(void *, TListNotification Action) override
    {
        (Action == lnAdded ? Added : Action == lnDeleted ? Deleted : Extracted)++;
    }
};

TEST(List, NotifiesAdditionsAndRemovals)
{
    NotedList L;
    L.Add(&A);
    L.Add(&B);
    // A null entry is reported neither when added nor when cleared. Put reports the old item as
    // deleted and the new one as added, so the additions are A, B, C and the deletions A, C.
    L.Add(nullptr);
    L.Put(0, &C);
    L.Extract(&B);
    L.Clear();
    EXPECT_EQ(L.Added, 3);
    EXPECT_EQ(L.Deleted, 2);
    EXPECT_EQ(L.Extracted, 1);
}

TEST(StringList, SortedListsFindAndApplyDuplicates)
{
    TStringList L;
    L.SetSorted(true);
    for (const char *S : {"pear", "Apple", "fig", "apple"})
        L.Add(S);
    // Without case sensitivity "apple" is a duplicate and is ignored.
    EXPECT_EQ(L.CommaText(), "Apple,fig,pear");
    int32_t Index = -1;
    EXPECT_TRUE(L.Find("FIG", Index));
    EXPECT_EQ(Index, 1);
    // When nothing is found, Index is the place the string would take: kiwi goes after fig (1) and
    // before pear.
    EXPECT_FALSE(L.Find("kiwi", Index));
    EXPECT_EQ(Index, 2);
    L.Duplicates = dupError;
    EXPECT_THROW(L.Add("PEAR"), EStringListError);
    L.Duplicates = dupAccept;
    L.Add("PEAR");
    EXPECT_EQ(L.Count(), 4);
    EXPECT_THROW(L.Insert(0, "x"), EStringListError);
    L.SetCaseSensitive(true);
    EXPECT_EQ(L.IndexOf("apple"), -1);
    EXPECT_EQ(L.IndexOf("Apple"), 0);
}

TEST(StringList, UnsortedListsCompareWithoutCaseUnlessAsked)
{
    TStringList L;
    L.Add("One");
    L.Add("two");
    EXPECT_EQ(L.IndexOf("TWO"), 1);
    L.SetCaseSensitive(true);
    EXPECT_EQ(L.IndexOf("TWO"), -1);
}

TEST(StringList, NamesAndValues)
{
    TStringList L;
    L.SetText("a=1\r\nB=two\nplain\rc=");
    EXPECT_EQ(L.Count(), 4);
    EXPECT_EQ(L.Values("b"), "two");
    EXPECT_EQ(L.Names(2), "");
    EXPECT_EQ(L.IndexOfName("C"), 3);
    // An empty value removes the whole entry, while a name not yet present is appended.
    L.SetValue("a", "");
    L.SetValue("d", "4");
    EXPECT_EQ(L.Text(), "B=two\r\nplain\r\nc=\r\nd=4\r\n");
}

struct CommaCase
{
    std::vector<std::string> Items;
    std::string Text;
};

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    // An empty item alone is written as a pair of quotes, but after another item the comma is
    // enough to show it. Each text is also read back, so it must yield the same items.
    const CommaCase Cases[] = {
        {{"a", "b"}, "a,b"},
        {{"two words", "x"}, "\"two words\",x"},
        {{"say \"hi\"", ""}, "\"say \"\"hi\"\"\","},
        {{"a,b"}, "\"a,b\""},
        {{""}, "\"\""},
    };
    for (const CommaCase &C : Cases) {
        TStringList L;
        for (const std::string &S : C.Items)
            L.Add(S);
        EXPECT_EQ(L.CommaText(), C.Text);
        TStringList Back;
        Back.SetCommaText(C.Text);
        ASSERT_EQ(Back.Count(), static_cast<int32_t>(C.Items.size())) << C.Text;
        for (size_t I = 0; I < C.Items.size(); ++I)
            EXPECT_EQ(Back[static_cast<int32_t>(I)], C.Items[I]);
    }
    TStringList L;
    L.SetCommaText("a b, c"); // blanks outside quotes also separate
    EXPECT_EQ(L.Count(), 3);
    L.Delimiter = ';';
    L.SetDelimitedText("x y;z");
    EXPECT_EQ(L.Count(), 2);
    EXPECT_EQ(L.DelimitedText(), "\"x y\";z");
}

TEST(StringList, ChangeNotificationsWaitForTheOuterUpdate)
{
    TStringList L;
    int Changes = 0;
    L.OnChange = [&](TObject *) { ++Changes; };
    L.Add("a");
    EXPECT_EQ(Changes, 1);
    L.BeginUpdate();
    L.BeginUpdate();
    L.Add("b");
    L.Delete(0);
    // This closes only the inner update, so the count stays at 1; the outer one then reports both
    // edits as a single change.
    L.EndUpdate();
    EXPECT_EQ(Changes, 1);
    L.EndUpdate();
    EXPECT_EQ(Changes, 2);
}

TEST(StringList, OwnedObjectsAreFreedWithTheirEntries)
{
    struct Counted : TObject
    {
        int *Alive;
        explicit Counted(int *A) : Alive(A) { ++*Alive; }
        ~Counted() override { --*Alive; }
    };
    // The counter stands outside the block because the list's destructor frees the second object,
    // which still writes to it.
    int Alive = 0;
    {
        TStringList L;
        L.OwnsObjects = true;
        L.AddObject("a", new Counted(&Alive));
        L.AddObject("b", new Counted(&Alive));
        L.Delete(0);
        EXPECT_EQ(Alive, 1);
    }
    EXPECT_EQ(Alive, 0);
}

TEST(StringList, AssignCopiesStringsAndObjects)
{
    TStringList A, B;
    A.AddObject("x", &A);
    B.Add("old");
    B.Assign(&A);
    EXPECT_EQ(B.Count(), 1);
    EXPECT_EQ(B.Objects(0), &A);
    EXPECT_TRUE(B.Equals(A));
    const TPersistent *Nothing = nullptr;
    EXPECT_THROW(B.Assign(Nothing), EConvertError);
}

TEST(StringList, CustomSortSeesTheListByIndex)
{
    TStringList L;
    for (const char *S : {"10", "9", "100"})
        L.Add(S);
    // The callback gets indexes, not strings, and must read the list at each call. Comparing as
    // numbers puts 9 first; as text it would come last.
    L.CustomSort([](TStringList *List, int32_t I, int32_t J) {
        return std::stoi(List->Get(I)) - std::stoi(List->Get(J));
    });
    EXPECT_EQ(L.CommaText(), "9,10,100");
}

TEST(Bits, GrowsOnWriteAndReadsFalsePastTheEnd)
{
    TBits Bits;
    EXPECT_FALSE(Bits[5]);
    Bits.SetBits(5, true);
    EXPECT_EQ(Bits.Size(), 6);
    EXPECT_TRUE(Bits[5]);
    EXPECT_EQ(Bits.OpenBit(), 0);
    Bits.SetSize(3);
    Bits.SetSize(8);
    EXPECT_FALSE(Bits[5]); // shrinking dropped it
    for (int I = 0; I < 8; ++I)
        Bits.SetBits(I, true);
    // With bits 0 to 7 all set there is no open bit inside, so the answer is the size, 8, the next
    // bit a write would add.
    EXPECT_EQ(Bits.OpenBit(), 8);
    EXPECT_THROW(Bits.SetBits(-1, true), EBitsError);
    EXPECT_THROW((void)Bits[-1], EBitsError);
    EXPECT_THROW(Bits.SetSize(-1), EBitsError);
}

} // namespace
