#pragma once
// An indexed list of strings, each with an optional associated object: the
// abstract base of the class library's string lists (TStringList holds
// them). The operations that need no storage of their own live here.
#include <cstdint>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TPersistent.h"

class TStrings : public TPersistent
{
public:
    // The storage every list provides.
    virtual int32_t Count() const = 0;
    virtual AnsiString Get(int32_t Index) const = 0;
    virtual void Put(int32_t Index, const AnsiString &S);
    virtual TObject *GetObject(int32_t Index) const;
    virtual void PutObject(int32_t Index, TObject *Obj);
    virtual void Insert(int32_t Index, const AnsiString &S) = 0;
    virtual void Delete(int32_t Index) = 0;
    virtual void Clear() = 0;

    AnsiString Strings(int32_t Index) const { return Get(Index); }
    AnsiString operator[](int32_t Index) const { return Get(Index); }
    TObject *Objects(int32_t Index) const { return GetObject(Index); }

    virtual int32_t Add(const AnsiString &S);
    virtual int32_t AddObject(const AnsiString &S, TObject *Obj);
    void InsertObject(int32_t Index, const AnsiString &S, TObject *Obj);
    void AddStrings(const TStrings &Source);
    void Append(const AnsiString &S) { Add(S); }
    // Exact comparison here; TStringList compares as its CaseSensitive says.
    virtual int32_t IndexOf(const AnsiString &S) const;
    virtual void Exchange(int32_t Index1, int32_t Index2);
    virtual void Move(int32_t CurIndex, int32_t NewIndex);
    bool Equals(const TStrings &Other) const;

    // "Name=Value" entries. Names match without regard to ASCII case.
    AnsiString Names(int32_t Index) const;
    AnsiString ValueFromIndex(int32_t Index) const;
    int32_t IndexOfName(const AnsiString &Name) const;
    AnsiString Values(const AnsiString &Name) const;
    // An empty Value deletes the entry.
    void SetValue(const AnsiString &Name, const AnsiString &Value);

    // The lines, each followed by LineBreak; setting splits at CR LF, LF or
    // a lone CR.
    AnsiString Text() const;
    void SetText(const AnsiString &Value);
    // Writes Text to the file; a failed save keeps the old file.
    void SaveToFile(const AnsiString &FileName) const;
    // Items separated by Delimiter; an item holding the delimiter, a quote,
    // a blank or a control character is quoted with QuoteChar (quotes
    // doubled). Reading also splits at blanks outside quotes when the
    // delimiter is ','; that is the comma text form.
    AnsiString DelimitedText() const;
    void SetDelimitedText(const AnsiString &Value);
    AnsiString CommaText() const;
    void SetCommaText(const AnsiString &Value);

    char Delimiter = ',';
    char QuoteChar = '"';
    AnsiString LineBreak = "\r\n";

    // Nested updates: Changed notifications are held back until the outer
    // EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return m_UpdateCount; }

    void Assign(const TPersistent *Source) override;

protected:
    virtual void SetUpdateState(bool Updating);
    void Error(const char *Fmt, int32_t Data) const;
    virtual int CompareStrings(const AnsiString &S1, const AnsiString &S2) const;

private:
    AnsiString JoinItems(char Delim, char Quote) const;
    void SplitItems(const AnsiString &Value, char Delim, char Quote);

    int32_t m_UpdateCount = 0;
};
