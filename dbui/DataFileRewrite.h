#pragma once
// A fixed-column data file rewritten as a whole: its lines are read into
// memory, fields are changed and lines added there, and Commit writes the
// new lines to a file beside the old one and renames it over the old one
// only once it is whole. A value is checked against its field before any
// byte changes, so a value a field cannot hold refuses the save and leaves
// the file as it was.
#include "kq/core/KqString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TXDFile;

class DataFileRewrite
{
public:
    // Opens the data file (with its structure file) and reads its lines.
    explicit DataFileRewrite(const KqString &Path);
    ~DataFileRewrite();
    DataFileRewrite(const DataFileRewrite &) = delete;
    DataFileRewrite &operator=(const DataFileRewrite &) = delete;

    const KqString &Path() const { return FPath; }
    // The numbers (from 1) of the records the statement selects among all
    // the file's records, in file order.
    std::vector<int32_t> Select(const KqString &Statement);
    int32_t RecordCount() const;
    // The number of a field by its name, case-insensitive; a KqException
    // when the file has no such field.
    uint16_t Field(const char *Name) const;

    // The text a value takes in a field: a whole number, or a number with
    // the field's precision when its structure gives one, else with the
    // decimals the value needs, up to eight. A KqException when the text is
    // wider than the field or the value is not a number.
    std::string FieldText(uint16_t Field, double Value, bool Whole) const;
    // Stores a value in a field of a record. A field whose text already
    // reads as the value keeps its bytes; a new text keeps the field's
    // alignment (right-aligned when the old text was).
    void PutNumber(int32_t Record, uint16_t Field, double Value, bool Whole);
    void PutText(int32_t Record, uint16_t Field, const std::string &Text);
    std::string GetText(int32_t Record, uint16_t Field) const;
    // Adds a blank record at the end and gives its number.
    int32_t Append();
    // Removes every record.
    void Empty();
    // Writes the lines to a new file beside the data file.
    void WriteBeside();
    // Renames the file written beside over the data file; the data file's
    // index files are dropped, as they index the old lines.
    void PutInPlace();
    // Both, for one file.
    void Commit();
    // Removes a file written beside that was not put in place.
    void Discard();

private:
    char *Line(int32_t Record);
    const char *Line(int32_t Record) const;

    KqString FPath;
    KqString FBeside;
    bool FIndexed = false;
    std::unique_ptr<TXDFile> FFile;
    std::string FBytes;
    int32_t FLineLength = 0;
    int32_t FDataLength = 0;
    std::string FEol;
};
