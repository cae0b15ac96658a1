/*
 * Builds the editing, searching and text conversion of a string list on the storage calls a
 * descendant supplies. Replacing, adding and moving entries come down to Get, Insert, Delete and
 * PutObject, so a list that overrides those changes how the rest behaves. Text and delimited text
 * are written by walking the entries and read by clearing the list and adding pieces one at a
 * time. The bulk operations stand between BeginUpdate and EndUpdate, on the exception path too, so
 * that the nesting count returns to its former value.
 */
#include "platform/vcl/TStrings.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/SysUtils.h"

void TStrings::Error(const char *Fmt, int32_t Data) const
{
    throw EStringListError(Format(Fmt, Data));
}

void TStrings::Put(int32_t Index, const AnsiString &S)
{
    // The object is fetched first, because the delete removes the entry it belongs to.
    TObject *Obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, Obj);
}

TObject *TStrings::GetObject(int32_t /*Index*/) const { return nullptr; }

void TStrings::PutObject(int32_t /*Index*/, TObject * /*Obj*/) {}

int32_t TStrings::Add(const AnsiString &S)
{
    const int32_t Index = Count();
    Insert(Index, S);
    return Index;
}

int32_t TStrings::AddObject(const AnsiString &S, TObject *Obj)
{
    // The object goes to the index Add returned, not to the last entry: a sorted list may have
    // placed the string elsewhere.
    const int32_t Index = Add(S);
    PutObject(Index, Obj);
    return Index;
}

void TStrings::InsertObject(int32_t Index, const AnsiString &S, TObject *Obj)
{
    Insert(Index, S);
    PutObject(Index, Obj);
}

void TStrings::AddStrings(const TStrings &Source)
{
    BeginUpdate();
    try {
        for (int32_t I = 0; I < Source.Count(); ++I)
            AddObject(Source.Get(I), Source.GetObject(I));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::CompareStrings(const AnsiString &S1, const AnsiString &S2) const
{
    return CompareStr(S1, S2);
}

int32_t TStrings::IndexOf(const AnsiString &S) const
{
    for (int32_t I = 0; I < Count(); ++I)
        if (CompareStrings(Get(I), S) == 0)
            return I;
    return -1;
}

void TStrings::Exchange(int32_t Index1, int32_t Index2)
{
    // The first entry is copied out before it is overwritten; otherwise both places would end up
    // with the second one.
    const AnsiString S1 = Get(Index1);
    TObject *O1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, S1);
    PutObject(Index2, O1);
}

void TStrings::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    // NewIndex counts in the list after the removal: moving 0 to 2 in A, B, C first leaves B, C
    // and then gives B, C, A.
    const AnsiString S = Get(CurIndex);
    TObject *Obj = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, S, Obj);
}

bool TStrings::Equals(const TStrings &Other) const
{
    // Only the strings and their order count, compared exactly; the objects are not looked at.
    if (Count() != Other.Count())
        return false;
    for (int32_t I = 0; I < Count(); ++I)
        if (Get(I) != Other.Get(I))
            return false;
    return true;
}

AnsiString TStrings::Names(int32_t Index) const
{
    const AnsiString S = Get(Index);
    // The first '=' divides the entry, so "a=b=c" has the name "a" and the value "b=c". An entry
    // without one has an empty name.
    const size_t P = S.find('=');
    return P == AnsiString::npos ? AnsiString() : S.substr(0, P);
}

AnsiString TStrings::ValueFromIndex(int32_t Index) const
{
    const AnsiString S = Get(Index);
    const size_t P = S.find('=');
    return P == AnsiString::npos ? AnsiString() : S.substr(P + 1);
}

int32_t TStrings::IndexOfName(const AnsiString &Name) const
{
    for (int32_t I = 0; I < Count(); ++I) {
        const AnsiString S = Get(I);
        const size_t P = S.find('=');
        // Entries without '=' are passed over, even when the name sought is empty.
        if (P != AnsiString::npos && SameText(S.substr(0, P), Name))
            return I;
    }
    return -1;
}

AnsiString TStrings::Values(const AnsiString &Name) const
{
    // A missing name and a name with nothing after its '=' both give an empty string; IndexOfName
    // tells them apart.
    const int32_t I = IndexOfName(Name);
    return I < 0 ? AnsiString() : ValueFromIndex(I);
}

void TStrings::SetValue(const AnsiString &Name, const AnsiString &Value)
{
    const int32_t I = IndexOfName(Name);
    if (Value.empty()) {
        if (I >= 0)
            Delete(I);
    } else if (I < 0) {
        Add(Name + "=" + Value);
    } else {
        // The whole entry is replaced, so the name takes on the caller's spelling.
        Put(I, Name + "=" + Value);
    }
}

AnsiString TStrings::Text() const
{
    AnsiString R;
    for (int32_t I = 0; I < Count(); ++I)
        R += Get(I) + LineBreak;
    return R;
}

void TStrings::SetText(const AnsiString &Value)
{
    BeginUpdate();
    try {
        Clear();
        size_t Start = 0;
        // A break at the very end adds no empty line, while an empty line in between is kept: "a",
        // CR LF, CR LF, "b" gives "a", "" and "b".
        while (Start < Value.size()) {
            size_t End = Start;
            while (End < Value.size() && Value[End] != '\r' && Value[End] != '\n')
                ++End;
            Add(Value.substr(Start, End - Start));
            // CR is tested before LF so that the pair counts as one break; LF followed by CR
            // counts as two.
            if (End < Value.size() && Value[End] == '\r')
                ++End;
            if (End < Value.size() && Value[End] == '\n')
                ++End;
            Start = End;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

AnsiString TStrings::JoinItems(char Delim, char Quote) const
{
    AnsiString R;
    for (int32_t I = 0; I < Count(); ++I) {
        const AnsiString S = Get(I);
        // A lone empty item is written as a pair of quotes, since without them the text would be
        // the same as that of an empty list.
        bool NeedsQuotes = S.empty() && Count() == 1;
        // The cast keeps bytes above 127 from being negative where char is signed, which would
        // make them pass for blanks.
        for (const char C : S)
            if (static_cast<unsigned char>(C) <= ' ' || C == Delim || C == Quote)
                NeedsQuotes = true;
        if (I > 0)
            R += Delim;
        if (!NeedsQuotes) {
            R += S;
            continue;
        }
        R += Quote;
        for (const char C : S) {
            if (C == Quote)
                R += Quote;
            R += C;
        }
        R += Quote;
    }
    return R;
}

void TStrings::SplitItems(const AnsiString &Value, char Delim, char Quote)
{
    const bool SplitAtBlanks = Delim == ',';
    auto IsSeparator = [&](char C) {
        return C == Delim || (SplitAtBlanks && static_cast<unsigned char>(C) <= ' ');
    };
    BeginUpdate();
    try {
        Clear();
        size_t P = 0;
        const size_t N = Value.size();
        auto SkipBlanks = [&] {
            // The skip stops at the delimiter itself, so a tab or space used as delimiter still
            // separates items.
            while (P < N && static_cast<unsigned char>(Value[P]) <= ' ' && Value[P] != Delim)
                ++P;
        };
        SkipBlanks();
        while (P < N) {
            AnsiString Item;
            if (Value[P] == Quote) {
                ++P;
                while (P < N) {
                    if (Value[P] == Quote) {
                        // Two quotes in a row stand for one in the item; a single one ends it.
                        // Without a closing quote the item runs to the end of the text.
                        if (P + 1 < N && Value[P + 1] == Quote) {
                            Item += Quote;
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    Item += Value[P++];
                }
            } else {
                // With ',' the text "a b" gives two items; with ';' it stays one, blank included.
                while (P < N && !IsSeparator(Value[P]))
                    Item += Value[P++];
            }
            Add(Item);
            SkipBlanks();
            if (P < N && Value[P] == Delim) {
                ++P;
                SkipBlanks();
                if (P == N)
                    Add(AnsiString()); // a trailing delimiter ends an empty item
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

AnsiString TStrings::DelimitedText() const { return JoinItems(Delimiter, QuoteChar); }

void TStrings::SetDelimitedText(const AnsiString &Value)
{
    SplitItems(Value, Delimiter, QuoteChar);
}

AnsiString TStrings::CommaText() const { return JoinItems(',', '"'); }

void TStrings::SetCommaText(const AnsiString &Value) { SplitItems(Value, ',', '"'); }

void TStrings::BeginUpdate()
{
    // Only the outermost call reports the start; inner ones just deepen the count.
    if (m_UpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    // A call without a matching BeginUpdate leaves the count at zero and reports nothing.
    if (m_UpdateCount > 0 && --m_UpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool /*Updating*/) {}

void TStrings::Assign(const TPersistent *Source)
{
    // A null source, or one that is not a string list, is left to the base class.
    const auto *Strings = dynamic_cast<const TStrings *>(Source);
    if (Strings == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this test the Clear below would empty the source as well.
    if (Strings == this)
        return;
    BeginUpdate();
    try {
        Clear();
        // AddStrings opens its own update inside this one, so clearing and filling count as a
        // single change. Delimiter, QuoteChar and LineBreak are not copied.
        AddStrings(*Strings);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
