/*
 * Keeps texts and objects as heap entries in a sparse list of untyped pointers, so this class
 * itself has to free an entry when its position is replaced, deleted or cleared. Reading a
 * position without an entry gives an empty text and no object. Edits of texts and objects end in
 * Changed, which stays quiet while an update is open. The stream carries positions and texts, not
 * the objects.
 */
#include "grid/base/TStringSparseList.h"

#include "platform/vcl/TFiler.h"

TStringSparseList::TStringSparseList(bool LargeSections) : FList(LargeSections) {}

TStringSparseList::~TStringSparseList()
{
    // Clear ends in Changed, which must not call a handler for a list that is going.
    OnChange = nullptr;
    Clear();
}

TStringSparseList::TStrItem *TStringSparseList::Item(int32_t Index) const
{
    return static_cast<TStrItem *>(FList.Get(Index));
}

void TStringSparseList::Changed()
{
    if (OnChange && UpdateCount() == 0)
        OnChange(this);
}

AnsiString TStringSparseList::Get(int32_t Index) const
{
    TStrItem *P = Item(Index);
    return P ? P->ItemText : AnsiString();
}

TObject *TStringSparseList::GetObject(int32_t Index) const
{
    TStrItem *P = Item(Index);
    return P ? P->ItemObject : nullptr;
}

void TStringSparseList::Put(int32_t Index, const AnsiString &S)
{
    // Old owns the previous entry until the return, so its object can be carried into the new
    // entry first.
    std::unique_ptr<TStrItem> Old(Item(Index));
    TObject *Obj = Old ? Old->ItemObject : nullptr;
    if (!S.empty() || Obj)
        FList.Put(Index, new TStrItem{Obj, S});
    else
        FList.Put(Index, nullptr);
    Changed();
}

void TStringSparseList::PutObject(int32_t Index, TObject *Obj)
{
    TStrItem *P = Item(Index);
    if (P)
        P->ItemObject = Obj;
    else if (Obj)
        FList.Put(Index, new TStrItem{Obj, AnsiString()});
    Changed();
}

void TStringSparseList::Insert(int32_t Index, const AnsiString &S)
{
    // The entry is owned here until the list has taken it, so a failing insert frees it.
    auto P = std::make_unique<TStrItem>(TStrItem{nullptr, S});
    FList.Insert(Index, P.get());
    P.release();
    Changed();
}

void TStringSparseList::Delete(int32_t Index)
{
    if (Index < 0 || Index >= FList.Count())
        return;
    delete Item(Index);
    FList.Delete(Index);
    Changed();
}

void TStringSparseList::Exchange(int32_t Index1, int32_t Index2) { FList.Exchange(Index1, Index2); }

void TStringSparseList::Clear()
{
    // The slots point at freed entries until FList.Clear below; nothing may read the list in
    // between.
    FList.ForEachItem([](int32_t, void *P) {
        delete static_cast<TStrItem *>(P);
        return 0;
    });
    FList.Clear();
    Changed();
}

void TStringSparseList::DefineProperties(TFiler &Filer)
{
    Filer.DefineProperty(
        "List", [this](TReader &R) { ReadData(R); }, [this](TWriter &W) { WriteData(W); }, true);
}

void TStringSparseList::ReadData(TReader &Reader)
{
    BeginUpdate();
    // Closes the update also when the reader throws half way through.
    struct End
    {
        TStringSparseList *L;
        ~End() { L->EndUpdate(); }
    } Guard{this};
    Clear();
    int32_t N = Reader.ReadInteger();
    for (int32_t I = 0; I < N; ++I) {
        int32_t Index = Reader.ReadInteger();
        AnsiString Text = Reader.ReadString();
        // The positions come in ascending order, so an insert lands behind the entries read before
        // it.
        Insert(Index, Text);
    }
}

void TStringSparseList::WriteData(TWriter &Writer)
{
    int32_t N = 0;
    // Counted in a pass of its own, because the number is written ahead of the entries.
    FList.ForEachItem([&](int32_t, void *) {
        ++N;
        return 0;
    });
    Writer.WriteInteger(N);
    FList.ForEachItem([&](int32_t Index, void *P) {
        Writer.WriteInteger(Index);
        Writer.WriteString(static_cast<TStrItem *>(P)->ItemText);
        return 0;
    });
}
