// The sparse lists of the string grid: random changes against a std::map,
// across section borders and up to the limit the 16-bit directory allows,
// and the string list's "List" form read back.
#include "grid/base/TSparseList.h"
#include "grid/base/TStringSparseList.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// The model: position -> item, with the list's count rules.
struct Model
{
    // Holds only non-zero values: an index missing here is an empty slot, and Count may run past
    // the last key.
    std::map<int32_t, intptr_t> Items;
    int32_t Count = 0;

    // Count falls back to the last item plus one, so empty slots left at the end by Insert or
    // Delete are dropped on the next Put.
    void Recount() { Count = Items.empty() ? 0 : Items.rbegin()->first + 1; }
    void Put(int32_t I, intptr_t V)
    {
        if (V)
            Items[I] = V;
        else
            Items.erase(I);
        Recount();
    }
    // The shifted keys go into a fresh map, since renumbering in place would run into neighbours
    // not yet moved.
    void Insert(int32_t I, intptr_t V)
    {
        std::map<int32_t, intptr_t> Moved;
        for (auto [K, X] : Items)
            Moved[K >= I ? K + 1 : K] = X;
        Items = std::move(Moved);
        if (V)
            Items[I] = V;
        // Inserting an empty value still lengthens the list: at index 5 with Count 3 it gives 6,
        // at index 1 it gives 4.
        Count = std::max(Count, I) + 1;
    }
    void Delete(int32_t I)
    {
        if (I < 0 || I >= Count)
            return;
        std::map<int32_t, intptr_t> Moved;
        for (auto [K, X] : Items)
            if (K != I)
                Moved[K > I ? K - 1 : K] = X;
        Items = std::move(Moved);
        --Count;
    }
};

void *P(intptr_t V) { return reinterpret_cast<void *>(V); }

// An ASSERT here ends only this helper; the calling test goes on with its next step. Indices past
// Count are read too and must give null.
void ExpectSame(TSparseList &L, const Model &M, int32_t Upto)
{
    ASSERT_EQ(L.Count(), M.Count);
    for (int32_t I = 0; I < Upto; ++I) {
        auto It = M.Items.find(I);
        ASSERT_EQ(L.Get(I), P(It == M.Items.end() ? 0 : It->second)) << "index " << I;
    }
}

} // namespace

TEST(SparseList, RandomChangesAgreeWithAMap)
{
    for (bool Large : {false, true}) {
        TSparseList L(Large);
        Model M;
        // A fixed seed for each size makes a failing sequence repeatable.
        std::mt19937 Rng(Large ? 5 : 6);
        auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
        const int32_t Span = Large ? 600 : 60; // several sections
        for (int Step = 0; Step < 400; ++Step) {
            int32_t I = Pick(0, Span), J = Pick(0, Span);
            // About a quarter of the values are null, so Put also clears slots and Insert also
            // opens empty ones.
            intptr_t V = Pick(0, 3) == 0 ? 0 : Pick(1, 1000);
            switch (Pick(0, 4)) {
            case 0:
                L.Put(I, P(V));
                M.Put(I, V);
                break;
            case 1:
                L.Insert(I, P(V));
                M.Insert(I, V);
                break;
            case 2:
                L.Delete(I);
                M.Delete(I);
                break;
            case 3: {
                L.Exchange(I, J);
                // count() comes first because operator[] would add a zero entry and spoil Recount.
                // Both values are read before either is overwritten.
                intptr_t A = M.Items.count(I) ? M.Items[I] : 0;
                intptr_t B = M.Items.count(J) ? M.Items[J] : 0;
                M.Put(I, B);
                M.Put(J, A);
                break;
            }
            default: {
                if (I == J)
                    break;
                L.Move(I, J);
                intptr_t A = M.Items.count(I) ? M.Items[I] : 0;
                // J is the position after the removal: moving 2 to 5 first shifts 3 to 5 down to 2
                // to 4, then puts the item at 5.
                M.Delete(I);
                M.Insert(J, A);
                break;
            }
            }
            ExpectSame(L, M, Span + 5);
        }
    }
}

TEST(SparseList, IndicesBeyondTheDirectoryAreRefusedBeforeAnythingMoves)
{
    struct Case
    {
        bool Large;
        int32_t Last; // the last index the list can hold
    };
    for (const Case &K : {Case{false, 1048559}, Case{true, 16776959}}) {
        TSparseList L(K.Large);
        EXPECT_EQ(L.Limit(), K.Last + 1);
        L.Put(K.Last, P(1));
        EXPECT_EQ(L.Count(), K.Last + 1);
        EXPECT_EQ(L.Get(K.Last), P(1));
        // Index is the one the message must name, not always the one passed: Insert at 0 reports
        // the slot the last item would be pushed into.
        auto Refused = [&](auto Op, int32_t Index) {
            try {
                Op();
                ADD_FAILURE() << "index " << Index << " accepted";
            } catch (const EListError &E) {
                EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Index) + ")");
            }
        };
        Refused([&] { L.Put(K.Last + 1, P(2)); }, K.Last + 1);
        Refused([&] { L.Get(-1); }, -1);
        // The last item would move past the limit.
        Refused([&] { L.Insert(0, P(2)); }, K.Last + 1);
        EXPECT_EQ(L.Get(K.Last), P(1)) << "nothing moved";
        EXPECT_EQ(L.Get(0), nullptr);
        EXPECT_EQ(L.Count(), K.Last + 1);
    }
}

TEST(StringSparseList, EntriesGoWhenEmptyAndTheListReadsBack)
{
    TStringSparseList A(false);
    A.Put(3, "three");
    A.Put(40, "forty");
    A.Put(17, "seventeen");
    EXPECT_EQ(A.Count(), 41);
    A.Put(40, "");
    EXPECT_EQ(A.Count(), 18) << "the last entry went and the count shrank";
    TObject Obj;
    // An object alone keeps an entry whose text is empty.
    A.PutObject(5, &Obj);
    EXPECT_EQ(A.Get(5), "");
    EXPECT_EQ(A.GetObject(5), &Obj);

    TMemoryStream S;
    {
        // The writer's scope closes before the stream is rewound, so reading starts only once
        // writing is over.
        TWriter W(S);
        W.WriteProperties(&A);
    }
    S.Seek(0, soBeginning);
    // The other size from A's: the stored form must not depend on it.
    TStringSparseList B(true);
    B.Put(100, "old");
    TReader R(S);
    R.ReadProperties(&B);
    EXPECT_EQ(B.Get(3), "three");
    EXPECT_EQ(B.Get(17), "seventeen");
    EXPECT_EQ(B.Get(5), "") << "objects are not stored";
    EXPECT_EQ(B.Get(100), "") << "reading starts from an empty list";
}

TEST(StringSparseList, AStoredIndexBeyondTheLimitIsRefused)
{
    TMemoryStream S;
    {
        TWriter W(S);
        W.WriteShortText("List");
        W.WriteInteger(1);
        // Fits an int32_t but lies far above the small list's limit of 1048560.
        W.WriteInteger(2000000000);
        W.WriteString("far");
        W.WriteByte(0);
    }
    S.Seek(0, soBeginning);
    TStringSparseList L(false);
    TReader R(S);
    EXPECT_THROW(R.ReadProperties(&L), EListError);
    EXPECT_EQ(L.Count(), 0);
}
