// A data file kept in memory, for testing the file model without a file
// format: each field value is held as text (absent when blank), its fields
// are given to the constructor instead of a structure file.
#pragma once

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqFileType.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace memoryfile {

// A field for the fixtures: name, type letter, length.
struct FieldDef
{
    const char *name;
    char type;
    int16_t length;
};

// Lays the fields out back to back: lengths 10, 4 and 8 get the offsets 0, 10 and 14. The lengths
// must add up to no more than 32767, because the offset is a 16-bit number.
inline void MakeFields(KqPointerVector<KqField> &fields, const std::vector<FieldDef> &defs)
{
    int16_t offset = 0;
    for (const FieldDef &def : defs) {
        auto *field = new KqField();
        field->SetName(def.name, nullptr, nullptr, -1);
        // The field's index is the vector's size before the push below, so it counts from 0 when
        // the vector starts empty. Pushing first would shift the indexes by one.
        field->SetAttributes(static_cast<uint16_t>(fields.size()), def.type, def.length, 0, -1);
        field->SetByteOffset(offset);
        offset = static_cast<int16_t>(offset + def.length);
        fields.push_back(field);
    }
}

// Every value is kept as text: the Put methods format it and the Get methods parse it again. Field
// numbers count from 0, and an index past the last field throws std::out_of_range. Reading a blank
// field throws as well, so callers check GetIsBlank first.
class MemoryRecord : public KqFileRecord
{
public:
    using Values = std::vector<std::optional<std::string>>;

    // Sizing the vector leaves each optional empty, so a new record is blank in all its fields.
    MemoryRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile)
        : KqFileRecord(fields, blobFile), values(fields.size())
    {
    }

    KqRecord *Clone() const override { return new MemoryRecord(*this); }
    void Clear() override { values.assign(values.size(), std::nullopt); }
    void GetAlpha(uint16_t n, char *buffer, uint32_t length, bool trim) override
    {
        std::string text = Value(n);
        // The buffer must hold the full field length plus the NUL, even when the stored text is
        // shorter.
        if (length < static_cast<uint32_t>(GetFieldLength(n)) + 1)
            KqThrowException("Buffer %d too small in GetAlpha(); need buffer length of %d",
                             "MemoryRecord", static_cast<int>(length), GetFieldLength(n) + 1);
        // For a text of spaces only, the search returns npos, and npos + 1 wraps to 0, so the
        // whole text is erased.
        if (trim)
            text.erase(text.find_last_not_of(' ') + 1);
        std::snprintf(buffer, length, "%s", text.c_str());
    }
    void GetBinary(uint16_t n, void *buffer) override
    {
        std::string bytes = Value(n);
        // Pads with NULs or cuts, so that exactly the field's length is copied. The caller's
        // buffer must be at least that large.
        bytes.resize(static_cast<size_t>(GetFieldLength(n)), '\0');
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    // Only the text "1" counts as true; a row holding "true" reads as false.
    bool GetBoolean(uint16_t n) override { return Value(n) == "1"; }
    void GetDate(uint16_t n, KqDate &date) override { date = KqDate(Stamp(n)); }
    bool GetIsBlank(uint16_t n) override { return !values.at(n).has_value(); }
    int32_t GetLong(uint16_t n) override
    {
        return static_cast<int32_t>(std::strtoll(Value(n).c_str(), nullptr, 10));
    }
    double GetNumber(uint16_t n) override { return std::strtod(Value(n).c_str(), nullptr); }
    int16_t GetShort(uint16_t n) override { return static_cast<int16_t>(GetLong(n)); }
    void GetTime(uint16_t n, KqTime &time) override { time = KqTime(Stamp(n)); }
    void GetTimestamp(uint16_t n, KqTimestamp &timestamp) override { timestamp = Stamp(n); }
    uint32_t GetUnsignedLong(uint16_t n) override
    {
        return static_cast<uint32_t>(std::strtoull(Value(n).c_str(), nullptr, 10));
    }
    uint16_t GetUnsignedShort(uint16_t n) override
    {
        // Keeps the low 16 bits, so a stored 70000 reads as 4464.
        return static_cast<uint16_t>(GetUnsignedLong(n));
    }
    // An empty text is still a value, so the field is not blank afterwards; PutBlank is what makes
    // it so.
    void PutAlpha(uint16_t n, const char *text) override { values.at(n) = text; }
    void PutBinary(uint16_t n, const void *bytes) override
    {
        // The explicit length keeps NUL bytes inside the data. The source must supply as many
        // bytes as the field is long.
        values.at(n) =
            std::string(static_cast<const char *>(bytes), static_cast<size_t>(GetFieldLength(n)));
    }
    void PutBlank(uint16_t n) override { values.at(n).reset(); }
    void PutBoolean(uint16_t n, bool value) override { values.at(n) = value ? "1" : "0"; }
    void PutDate(uint16_t n, const KqDate &date) override
    {
        values.at(n) = date.GetTimestamp().GetString();
    }
    void PutLong(uint16_t n, int32_t value) override { values.at(n) = std::to_string(value); }
    void PutNumber(uint16_t n, double value) override
    {
        char text[64];
        // Seventeen significant digits are enough for a double to come back unchanged: 0.1 is
        // stored as 0.10000000000000001 and parses to the same value.
        std::snprintf(text, sizeof text, "%.17g", value);
        values.at(n) = text;
    }
    void PutShort(uint16_t n, int16_t value) override { values.at(n) = std::to_string(value); }
    void PutTime(uint16_t n, const KqTime &time) override
    {
        values.at(n) = time.GetTimestamp().GetString();
    }
    void PutTimestamp(uint16_t n, const KqTimestamp &timestamp) override
    {
        values.at(n) = timestamp.GetString();
    }
    void PutUnsignedLong(uint16_t n, uint32_t value) override
    {
        values.at(n) = std::to_string(value);
    }
    void PutUnsignedShort(uint16_t n, uint16_t value) override
    {
        values.at(n) = std::to_string(value);
    }
    void GetBLOB(uint16_t n, KqBlob &blob) override
    {
        GetBlobFile()->GetBlob(GetBLOBIndex(n), blob);
    }
    void PutBLOB(uint16_t n, KqBlob &blob) override
    {
        // The blob file is given a clone, so the caller's blob stays its own. The field keeps only
        // the returned index as text, which GetBLOB uses to find the blob.
        values.at(n) = std::to_string(GetBlobFile()->AddBlob(static_cast<KqBlob *>(blob.Clone())));
    }
    int32_t GetBLOBIndex(uint16_t n) override { return GetLong(n); }
    uint32_t GetRecordLength() override { return 0; }
    void SetRecordData(const void *) override {}
    void GetRecordData(void *) override {}

    Values values;

private:
    // The reference points into the record, so it holds only until the field is changed or
    // cleared.
    const std::string &Value(uint16_t n)
    {
        if (!values.at(n))
            KqThrowException("Field %d is blank", "MemoryRecord", n);
        return *values.at(n);
    }
    // Dates, times and timestamps share one stored form, the full digit string, so rows must give
    // even a plain date in that form.
    KqTimestamp Stamp(uint16_t n)
    {
        KqTimestamp timestamp;
        timestamp.SetString(Value(n).c_str());
        return timestamp;
    }
};

class MemoryFileType : public KqFileType
{
public:
    KqFileType *Clone() const override { return new MemoryFileType(*this); }
    void GetSupportedFieldTypes(KqVector<const KqFieldType *> &) const override {}
    const char *GetDescription() const override { return "In-memory test file"; }
    const char *GetExtension() const override { return ".mem"; }
    bool GetPropertyA() const override { return true; }
    bool GetPropertyB() const override { return false; }
    // This type cannot create files; tests construct a MemoryFile directly.
    KqFile *Instantiate() const override { return nullptr; }
    KqFile *InstantiateFromStream(KqInputStreamInterface &) const override { return nullptr; }
};

// Records are rows of optional texts, numbered from 1 towards callers and from 0 in the vector.
// Records passed in are cast without a check, so they must be MemoryRecord objects, as
// GetNewRecord makes them.
class MemoryFile : public KqFile
{
public:
    explicit MemoryFile(std::vector<FieldDef> defs = {}) : m_defs(std::move(defs)) {}
    ~MemoryFile() override
    {
        // The base's destructor closes the file, which reaches the records
        // through the overrides below; nothing of this class is needed then.
    }

    // Rows are not cleared here, so a test can add them before opening the file.
    void Open(const char *name, int flags, const char *password, const char *alternate,
              KqIniFile *ini) override
    {
        StorePassword(password);
        OpenSetup(name, flags, alternate, ini);
        m_current = 0;
        OpenFinish();
    }
    // Without field defs the file reads its structure file.
    void ReadStructure(KqIniFile *ini) override
    {
        if (m_defs.empty())
            KqFile::ReadStructure(ini);
        else
            MakeFields(GetFields(), m_defs);
    }

    // Stores a copy of the values, so later changes to the record do not reach the row. The new
    // size is also the 1-based number of the new row.
    int32_t DataAppend(KqFileRecord &record) override
    {
        rows.push_back(static_cast<MemoryRecord &>(record).values);
        return static_cast<int32_t>(rows.size());
    }
    void DataDelete(int32_t, KqFileRecord *) override {}
    // The stored row stays as it is; only the unchanged position is reported back.
    int32_t DataModify(int32_t position, KqFileRecord &, KqFileRecord *) override
    {
        return position;
    }
    void Read(KqInputStreamInterface &) override {}
    void Write(KqOutputStreamInterface &) override {}
    void Flush() override {}
    int32_t GetCurrentRecordNumber() override { return m_current; }
    KqFileRecord *GetNewRecord() override { return new MemoryRecord(GetFields(), GetBlobFile()); }
    int32_t GetNumRecords() override { return static_cast<int32_t>(rows.size()); }
    void GotoRecord(int32_t n, KqFileRecord *target) override
    {
        if (target == nullptr)
            target = GetCurrentRecord();
        // Record 0 or a number past the end makes at() throw, and since m_current is set
        // afterwards it then keeps its old value.
        static_cast<MemoryRecord *>(target)->values = rows.at(static_cast<size_t>(n - 1));
        m_current = n;
    }
    void PackFields(KqPointerVector<KqField> &) override {}
    bool TryLock(int) override { return true; }
    KqFileType &GetFileType() override { return m_type; }

    // Appends a row of texts, nullptr for a blank value.
    void AddRow(const std::vector<const char *> &texts)
    {
        MemoryRecord::Values row;
        for (const char *text : texts)
            row.push_back(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
        rows.push_back(row);
    }

    std::vector<MemoryRecord::Values> rows;

private:
    std::vector<FieldDef> m_defs;
    // Zero means that no record has been visited yet, since record numbers start at 1.
    int32_t m_current = 0;
    MemoryFileType m_type;
};

} // namespace memoryfile
