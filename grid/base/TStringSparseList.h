#pragma once
// Strings with objects at sparse positions, over a sparse list: a string
// grid keeps one per row. An entry exists only while it has text or an
// object. The list stores itself as the property "List": the number of
// entries, then each entry's position and text in ascending order.
#include "grid/base/TSparseList.h"
#include "platform/vcl/TStrings.h"

#include <functional>

class TReader;
class TWriter;

class TStringSparseList : public TStrings
{
public:
    explicit TStringSparseList(bool LargeSections);
    ~TStringSparseList() override;

    int32_t Count() const override { return FList.Count(); }
    AnsiString Get(int32_t Index) const override;
    void Put(int32_t Index, const AnsiString &S) override;
    TObject *GetObject(int32_t Index) const override;
    void PutObject(int32_t Index, TObject *Obj) override;
    void Insert(int32_t Index, const AnsiString &S) override;
    void Delete(int32_t Index) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    void Clear() override;
    void DefineProperties(TFiler &Filer) override;

    std::function<void(TObject *)> OnChange;

private:
    struct TStrItem
    {
        TObject *ItemObject = nullptr;
        AnsiString ItemText;
    };
    TStrItem *Item(int32_t Index) const;
    void Changed();
    void ReadData(TReader &Reader);
    void WriteData(TWriter &Writer);

    // Mutable because reading an item moves the array's look-up cache.
    mutable TSparseList FList;
};
