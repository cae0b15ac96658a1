#pragma once
// A fixed-column data file rewritten as a whole: its lines are read into
// memory, fields are changed and lines added there, and Commit writes the
// new lines to a file beside the old one and renames it over the old one
// only once it is whole. A value wider than its field (or with more
// decimals than the field's precision) widens the field: every line gets
// the room in front of the field's text, the fields after it move along,
// and the structure file is rewritten with the data file as one set, so
// that a reader finds the old pair or the new one. A value that no field
// of the file type could hold refuses the save and leaves the files as
// they were.
//
// From the read to the rename the data file is held write locked, so that
// two copies of the program saving into one file take turns: the second
// reads what the first saved and changes only its own records, instead of
// renaming its older lines over the first one's save.
#include "kq/core/KqString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KqField;
class KqIniFile;
class KqIO;
class TXDFile;

class DataFileRewrite
{
public:
    // Takes the data file's write lock, waiting a while for another saver
    // to finish, then opens the file (with its structure file) and reads
    // its lines.
    explicit DataFileRewrite(const KqString &Path);
    ~DataFileRewrite();
    DataFileRewrite(const DataFileRewrite &) = delete;
    DataFileRewrite &operator=(const DataFileRewrite &) = delete;

    const KqString &Path() const { return FPath; }
    // The numbers (from 1) of the records the statement selects among all
    // the file's records, in file order.
    std::vector<int32_t> Select(const KqString &Statement);
    // The records of each statement, as Select gives them, all found before
    // any line changes. One statement is answered by a pass over the
    // records. Of more, those that are a chain of "{field}=value" terms
    // joined by AND share their terms: each distinct term is searched once,
    // over indexes of the fields built in memory, and every record is given
    // to the statements whose terms it all matches in one pass. A term is
    // searched as the whole statement would search it, so what a value
    // matches (case, blanks, numeric forms, labels) does not change. Any
    // other statement is searched whole.
    std::vector<std::vector<int32_t>> SelectEach(const std::vector<KqString> &Statements);
    int32_t RecordCount() const;
    // The number of a field by its name, case-insensitive; a KqException
    // when the file has no such field.
    uint16_t Field(const char *Name) const;

    // The text a value takes in a field: a whole number, or a number with
    // the field's precision when its structure gives one (more when the
    // value needs more, up to eight), else with the decimals the value
    // needs, up to eight. A KqException when the value is not a number.
    std::string FieldText(uint16_t Field, double Value, bool Whole) const;
    // Whether the field holds the value, as it is or widened: false when
    // the widened field would make a line longer than the file type reads.
    bool Holds(uint16_t Field, double Value, bool Whole) const;
    bool HoldsText(uint16_t Field, size_t Length) const;
    // Stores a value in a field of a record, widening the field first when
    // the text needs it (a KqException when it cannot be widened). A field
    // whose text already reads as the value keeps its bytes; a new text
    // keeps the field's alignment (right-aligned when the old text was).
    void PutNumber(int32_t Record, uint16_t Field, double Value, bool Whole);
    void PutText(int32_t Record, uint16_t Field, const std::string &Text);
    // Whether a field was widened since the file was read.
    bool Widened() const { return FStructure != nullptr; }
    std::string GetText(int32_t Record, uint16_t Field) const;
    // Adds a blank record at the end and gives its number.
    int32_t Append();
    // Removes every record.
    void Empty();
    // Writes the lines of every file to a new file beside it and renames
    // them over the old ones as one set (KqWriteAllBeside): a failure, or a
    // kill, leaves every file old or every file new. The files' index files
    // are dropped, as they index the old lines, and the locks released.
    static void CommitAll(const std::vector<DataFileRewrite *> &Files);
    // The same, for one file.
    void Commit();

private:
    // Room for the text of any finite value: "%.8f" of the largest double
    // is 318 characters.
    using NumberText = std::array<char, 512>;
    // The text FieldText gives, in the buffer, and the decimals it has
    // (those of the field's precision, or more).
    std::string_view FormatNumber(KqField &Info, double Value, bool Whole, NumberText &Buffer,
                                  int &Decimals) const;
    // Makes the field Length characters wide (when it is narrower) and
    // raises its precision to Decimals (when the structure gives one that
    // is lower), in every line and in the structure file.
    void Widen(uint16_t Field, int32_t Length, int Decimals);
    // Gives each statement with terms (by number, sorted) the records that
    // match all of them, in file order.
    void MatchTerms(const std::vector<std::string_view> &Terms,
                    const std::vector<std::vector<int32_t>> &TermsOf,
                    std::vector<std::vector<int32_t>> &Found);
    char *Line(int32_t Record);
    const char *Line(int32_t Record) const;

    void TakeLock();
    void Finished();

    KqString FPath;
    std::unique_ptr<KqIO> FLock;
    bool FIndexed = false;
    size_t FStatements = 1;
    std::unique_ptr<TXDFile> FFile;
    // Bytes that a resize leaves as they are, not cleared: the lines read
    // from the file are read over them at once.
    template <class T> struct Uncleared : std::allocator<T>
    {
        template <class U> struct rebind
        {
            using other = Uncleared<U>;
        };
        Uncleared() = default;
        template <class U> Uncleared(const Uncleared<U> &) {}
        template <class U> void construct(U *At) { ::new (static_cast<void *>(At)) U; }
        template <class U, class... Args> void construct(U *At, Args &&...Values)
        {
            ::new (static_cast<void *>(At)) U(std::forward<Args>(Values)...);
        }
    };
    std::vector<char, Uncleared<char>> FBytes;
    // A line was changed, added or removed since the file was read.
    bool FChanged = false;
    mutable std::vector<std::pair<std::string, uint16_t>> FKnownFields;
    int32_t FLineLength = 0;
    int32_t FDataLength = 0;
    // The record length the structure file gives.
    int32_t FRecordLength = 0;
    // The structure file, read at the first widening and written with the
    // data file.
    std::unique_ptr<KqIniFile> FStructure;
    std::string FEol;
};
