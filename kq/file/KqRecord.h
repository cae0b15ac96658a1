// One row of a data file seen field by field: the interface through which the
// library reads and writes a row's fields by number in each field's own
// type. It holds no data; every file format's record class supplies the
// buffer and the typed reads and writes.
#pragma once

#include <cstdint>

class KqDate;
class KqFieldValue;
class KqTime;
class KqTimestamp;

class KqRecord
{
public:
    KqRecord() = default;
    KqRecord(const KqRecord &) = default;
    KqRecord &operator=(const KqRecord &) = default;

    // Returns when the number is a field of the record, raises otherwise.
    virtual void CheckFieldIndexRange(uint16_t fieldNumber);
    virtual ~KqRecord();
    virtual KqRecord *Clone() const = 0;
    virtual void Clear() = 0;
    // Copies the alpha value and a NUL into the buffer; with trim, trailing
    // blanks are removed.
    virtual void GetAlpha(uint16_t fieldNumber, char *buffer, uint32_t length, bool trim) = 0;
    // The field's stored bytes in place, blanks included, for a record that
    // keeps its fields as text; false when the record cannot show them.
    virtual bool PeekAlpha(uint16_t fieldNumber, const char *&bytes, int32_t &length);
    // The field's number when its stored text is plain digits, as GetLong,
    // GetShort and their unsigned kin read it before narrowing it to their
    // type; false when the record cannot tell so cheaply (then those say).
    virtual bool PeekPlainNumber(uint16_t fieldNumber, long long &value);
    virtual void GetBinary(uint16_t fieldNumber, void *buffer) = 0;
    virtual bool GetBoolean(uint16_t fieldNumber) = 0;
    virtual void GetDate(uint16_t fieldNumber, KqDate &date) = 0;
    virtual uint16_t GetFieldCount() = 0;
    virtual bool GetIsFieldIndexValid(uint16_t fieldNumber);
    virtual int16_t GetFieldLength(uint16_t fieldNumber) = 0;
    virtual char GetFieldType(uint16_t fieldNumber) = 0;
    virtual bool GetIsBlank(uint16_t fieldNumber) = 0;
    virtual int32_t GetLong(uint16_t fieldNumber) = 0;
    virtual double GetNumber(uint16_t fieldNumber) = 0;
    virtual int16_t GetShort(uint16_t fieldNumber) = 0;
    virtual void GetTime(uint16_t fieldNumber, KqTime &time) = 0;
    virtual void GetTimestamp(uint16_t fieldNumber, KqTimestamp &timestamp) = 0;
    virtual uint32_t GetUnsignedLong(uint16_t fieldNumber) = 0;
    virtual uint16_t GetUnsignedShort(uint16_t fieldNumber) = 0;
    virtual void PutAlpha(uint16_t fieldNumber, const char *text) = 0;
    virtual void PutBinary(uint16_t fieldNumber, const void *bytes) = 0;
    virtual void PutBlank(uint16_t fieldNumber) = 0;
    virtual void PutBoolean(uint16_t fieldNumber, bool value) = 0;
    virtual void PutDate(uint16_t fieldNumber, const KqDate &date) = 0;
    virtual void PutLong(uint16_t fieldNumber, int32_t value) = 0;
    virtual void PutNumber(uint16_t fieldNumber, double value) = 0;
    virtual void PutShort(uint16_t fieldNumber, int16_t value) = 0;
    virtual void PutTime(uint16_t fieldNumber, const KqTime &time) = 0;
    virtual void PutTimestamp(uint16_t fieldNumber, const KqTimestamp &timestamp) = 0;
    virtual void PutUnsignedLong(uint16_t fieldNumber, uint32_t value) = 0;
    virtual void PutUnsignedShort(uint16_t fieldNumber, uint16_t value) = 0;
    virtual void RetrieveFieldValue(uint16_t fieldNumber, KqFieldValue &value);
    virtual void PutFieldValue(uint16_t fieldNumber, KqFieldValue &value);

    // A field's value in one type, with range tests; a blank field gives the
    // blank value of that type.
    bool GetFieldAsBoolean(uint16_t fieldNumber);
    int32_t GetFieldAsLong(uint16_t fieldNumber);
    double GetFieldAsNumber(uint16_t fieldNumber);
    int16_t GetFieldAsShort(uint16_t fieldNumber);
    uint32_t GetFieldAsUnsignedLong(uint16_t fieldNumber);
    uint16_t GetFieldAsUnsignedShort(uint16_t fieldNumber);

    // Blank values in native form.
    static constexpr double kBlankNumber = -1e30;
    static constexpr int32_t kBlankLong = INT32_MIN;
    static constexpr int16_t kBlankShort = INT16_MIN;
    static constexpr const char *kBlankTimestamp = "00010101000000000";

protected:
    // The tests before a value is exchanged: the field exists, is not blank
    // (retrieving only) and has the value's type.
    void CheckRetrieval(uint16_t fieldNumber, KqFieldValue &value);
    void CheckPut(uint16_t fieldNumber, KqFieldValue &value);
};
