#pragma once
// The class library's string list: strings with objects, optionally kept
// sorted, with change notifications.
#include <functional>
#include <vector>

#include "platform/vcl/TStrings.h"

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings
{
public:
    // Orders two entries by index: < 0, 0 or > 0.
    using TStringListSortCompare =
        std::function<int(TStringList *List, int32_t Index1, int32_t Index2)>;

    TStringList() = default;
    ~TStringList() override;
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;

    int32_t Count() const override { return static_cast<int32_t>(m_Items.size()); }
    AnsiString Get(int32_t Index) const override;
    void Put(int32_t Index, const AnsiString &S) override;
    TObject *GetObject(int32_t Index) const override;
    void PutObject(int32_t Index, TObject *Obj) override;
    // In a sorted list Add places the string in order (and applies
    // Duplicates); Insert is refused there with EStringListError.
    int32_t Add(const AnsiString &S) override;
    int32_t AddObject(const AnsiString &S, TObject *Obj) override;
    void Insert(int32_t Index, const AnsiString &S) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    int32_t IndexOf(const AnsiString &S) const override;

    // Binary search of a sorted list: true when S is present; Index is where
    // it is, or where it would go.
    bool Find(const AnsiString &S, int32_t &Index) const;
    void Sort();
    void CustomSort(const TStringListSortCompare &Compare);

    bool Sorted() const { return m_Sorted; }
    void SetSorted(bool Value);
    void SetCaseSensitive(bool Value);
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    // The list frees the objects of the entries it deletes.
    bool OwnsObjects = false;

    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const AnsiString &S1, const AnsiString &S2) const override;
    virtual void Changing();
    virtual void Changed();

private:
    struct Item
    {
        AnsiString String;
        TObject *Object = nullptr;
    };

    void InsertItem(int32_t Index, const AnsiString &S, TObject *Obj);
    void CheckIndex(int32_t Index, int32_t Limit) const;

    std::vector<Item> m_Items;
    bool m_Sorted = false;
    bool m_CaseSensitive = false;
};
