/*
 * Strings and their objects sit together in one vector, and each edit is wrapped in Changing and
 * Changed, which stay silent during an update. In sorted mode Find does a binary search that
 * serves IndexOf and gives AddObject its place, so the items must stay in CompareStrings order.
 * Sorting goes through CustomSort, and a change of the comparison sorts a sorted list again.
 */
#include "platform/vcl/TStringList.h"

#include <algorithm>

#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"

TStringList::~TStringList()
{
    // The handlers are dropped first, so that destroying the objects can't call them on a list
    // that is going away.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (OwnsObjects)
        for (Item &I : m_Items)
            delete I.Object;
}

// Limit itself is not allowed. Insert passes Count() + 1, so that an index equal to Count()
// appends.
void TStringList::CheckIndex(int32_t Index, int32_t Limit) const
{
    if (Index < 0 || Index >= Limit)
        Error("List index out of bounds (%d)", Index);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

// Both calls test UpdateCount, so the events are heard only if the count is 0 when this runs.
void TStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const AnsiString &S1, const AnsiString &S2) const
{
    return m_CaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

AnsiString TStringList::Get(int32_t Index) const
{
    CheckIndex(Index, Count());
    return m_Items[static_cast<size_t>(Index)].String;
}

void TStringList::Put(int32_t Index, const AnsiString &S)
{
    // A replaced string could break the order Find relies on. PutObject has no such check, since
    // objects play no part in the order.
    if (m_Sorted)
        Error("Operation not allowed on sorted list (%d)", Index);
    CheckIndex(Index, Count());
    Changing();
    m_Items[static_cast<size_t>(Index)].String = S;
    Changed();
}

TObject *TStringList::GetObject(int32_t Index) const
{
    CheckIndex(Index, Count());
    return m_Items[static_cast<size_t>(Index)].Object;
}

void TStringList::PutObject(int32_t Index, TObject *Obj)
{
    CheckIndex(Index, Count());
    Changing();
    m_Items[static_cast<size_t>(Index)].Object = Obj;
    Changed();
}

int32_t TStringList::Add(const AnsiString &S) { return AddObject(S, nullptr); }

int32_t TStringList::AddObject(const AnsiString &S, TObject *Obj)
{
    int32_t Index = Count();
    // An unsorted list skips Find and appends at Count(). In a sorted one Find sets Index even
    // when it fails, to the place where the string belongs.
    if (m_Sorted && Find(S, Index)) {
        // The object passed in is not stored here, so it stays with the caller even when the list
        // owns its objects.
        if (Duplicates == TDuplicates::dupIgnore)
            return Index;
        if (Duplicates == TDuplicates::dupError)
            Error("String list does not allow duplicates (%d)", Index);
    }
    InsertItem(Index, S, Obj);
    return Index;
}

void TStringList::Insert(int32_t Index, const AnsiString &S)
{
    if (m_Sorted)
        Error("Operation not allowed on sorted list (%d)", Index);
    CheckIndex(Index, Count() + 1);
    InsertItem(Index, S, nullptr);
}

void TStringList::InsertItem(int32_t Index, const AnsiString &S, TObject *Obj)
{
    Changing();
    m_Items.insert(m_Items.begin() + Index, Item{S, Obj});
    Changed();
}

void TStringList::Delete(int32_t Index)
{
    CheckIndex(Index, Count());
    Changing();
    TObject *Obj = m_Items[static_cast<size_t>(Index)].Object;
    m_Items.erase(m_Items.begin() + Index);
    // The item has left the list by now, so the object's destructor can't meet it there.
    if (OwnsObjects)
        delete Obj;
    Changed();
}

void TStringList::Clear()
{
    if (m_Items.empty())
        return;
    Changing();
    std::vector<Item> Old;
    // The list is already empty while the objects are destroyed, and Old keeps the items alive for
    // the loop.
    Old.swap(m_Items);
    if (OwnsObjects)
        for (Item &I : Old)
            delete I.Object;
    Changed();
}

void TStringList::Exchange(int32_t Index1, int32_t Index2)
{
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    Changing();
    std::swap(m_Items[static_cast<size_t>(Index1)], m_Items[static_cast<size_t>(Index2)]);
    Changed();
}

int32_t TStringList::IndexOf(const AnsiString &S) const
{
    if (!m_Sorted)
        return TStrings::IndexOf(S);
    int32_t Index = 0;
    return Find(S, Index) ? Index : -1;
}

// A match doesn't stop the search but moves High below it, to look for an earlier one. In a, b, b,
// c a search for b hits index 1, then sees a at 0 and ends with Low at 1. For a missing string
// Index is the first greater entry, or Count() if there is none. The list must be in
// CompareStrings order.
bool TStringList::Find(const AnsiString &S, int32_t &Index) const
{
    // The first of equal entries, so that dupAccept lists stay findable.
    int32_t Low = 0, High = Count() - 1;
    bool Found = false;
    while (Low <= High) {
        const int32_t Mid = Low + (High - Low) / 2;
        const int C = CompareStrings(m_Items[static_cast<size_t>(Mid)].String, S);
        if (C < 0) {
            Low = Mid + 1;
        } else {
            High = Mid - 1;
            if (C == 0)
                Found = true;
        }
    }
    Index = Low;
    return Found;
}

void TStringList::Sort()
{
    CustomSort([](TStringList *List, int32_t A, int32_t B) {
        return List->CompareStrings(List->m_Items[static_cast<size_t>(A)].String,
                                    List->m_Items[static_cast<size_t>(B)].String);
    });
}

void TStringList::CustomSort(const TStringListSortCompare &Compare)
{
    if (m_Items.size() < 2)
        return;
    Changing();
    // Sort a permutation, so that the comparison may look at the list by
    // index while it is sorted.
    std::vector<int32_t> Order(m_Items.size());
    for (size_t I = 0; I < Order.size(); ++I)
        Order[I] = static_cast<int32_t>(I);
    // Only the indexes move here, and equal entries keep their earlier order.
    std::stable_sort(Order.begin(), Order.end(),
                     [&](int32_t A, int32_t B) { return Compare(this, A, B) < 0; });
    std::vector<Item> Sorted;
    Sorted.reserve(m_Items.size());
    // An Order of 2, 0, 1 puts the old third item first. The items are moved out only now, when no
    // comparison will read them again.
    for (const int32_t I : Order)
        Sorted.push_back(std::move(m_Items[static_cast<size_t>(I)]));
    m_Items.swap(Sorted);
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (m_Sorted == Value)
        return;
    // The flag is set after sorting, so an OnChanging handler doesn't see a list marked sorted
    // that isn't yet. Turning it off leaves the order as it is.
    if (Value)
        Sort();
    m_Sorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (m_CaseSensitive == Value)
        return;
    // Sort compares through this flag, so it is set first. The old order may not suit the new
    // comparison, and Find would then miss entries.
    m_CaseSensitive = Value;
    if (m_Sorted)
        Sort();
}
