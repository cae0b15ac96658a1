/*
 * Converts the fields of one record between native values, text and a serial stream, with each
 * field's one-letter type choosing the typed getter or putter. Text goes out through GetField,
 * which makes the native form in a work buffer and prints, formats or filters it there; PutField
 * goes the opposite way. Memos live in a separate store and the record holds their numbers: it
 * registers with the store's current open, and refuses to hand out the store once that open has
 * ended. When memo references change, new ones are counted before old ones are dropped, so that a
 * failure can be undone.
 */
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqBlobFile.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqSet.h"

#include "kq/core/KqConvertValue.h"
#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqResizableChunk.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFilter.h"
#include "kq/file/KqFormat.h"
#include "kq/file/KqNumberFilter.h"
#include "kq/file/KqStringFilter.h"
#include "kq/file/KqTimestampFilter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {
constexpr const char *kClassName = "KqFileRecord";
// A timestamp text is a date's 8 digits followed by a time's 9, so these three lengths and
// kTimeOffset must change together.
constexpr uint32_t kTimestampLength = 17;
constexpr uint32_t kDateLength = 8;
constexpr uint32_t kTimeLength = 9;
// Offset of hhmmssttt in a timestamp text.
constexpr uint32_t kTimeOffset = 8;
// A converted value: the largest native numeric form, or a timestamp text.
constexpr uint32_t kWorkSize = 32;
// Text forms are made in a buffer at least this long, the size callers pass
// for single fields, so that a format's label has room.
constexpr uint32_t kTextWorkSize = 1024;

// The bytes the native form of a type needs in the caller's buffer; 0 for
// the types whose length is the field's or the caller's choice.
uint32_t NativeSize(char type)
{
    switch (type) {
    case 'N':
    case '$':
        return sizeof(double);
    case 'I':
    case 'W':
        return sizeof(int32_t);
    case 'S':
    case 'U':
        return sizeof(int16_t);
    case 'L':
        return 1;
    // One byte more than the digits, for the NUL that GetField puts after them.
    case 'D':
        return kDateLength + 1;
    case 'T':
    case '@':
        return kTimestampLength + 1;
    // Text and memo fields need at least one byte, because GetField writes a NUL into the buffer
    // even when the field is blank. 'Y' does not come here from GetField, which takes the field's
    // length instead.
    default:
        return 1;
    }
}

// Copies bytes instead of assigning through a cast pointer, since the caller's buffer may not be
// aligned for T.
template <class T> void Store(void *buffer, T value) { std::memcpy(buffer, &value, sizeof value); }

// T must be the very type that was stored for the field: reading a 2-byte 'S' as an int32_t would
// take in two bytes that belong to something else.
template <class T> T Load(const void *buffer)
{
    T value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

// The length counts the NUL: with 5, "abcdefg" is cut to "abcd". The text must not lie in the
// buffer itself, because snprintf does not allow its source and target to overlap.
void CopyText(char *buffer, uint32_t length, const char *text)
{
    if (length == 0)
        return;
    std::snprintf(buffer, length, "%s", text);
}
} // namespace

// Enters the record in the set kept by the store's current open. Without a store m_blobEra stays
// empty, lock() gives null and nothing is entered. The set holds plain pointers, so the destructor
// has to take this one out again.
KqFileRecord::KqFileRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile)
    : m_fields(fields), m_blobFile(blobFile)
{
    if (blobFile != nullptr)
        m_blobEra = blobFile->GetEra();
    if (auto era = m_blobEra.lock())
        era->records.insert(this);
}

// A copy is a separate entry in the open's set and must add itself; otherwise the open would know
// the original but not the copy, which names the same memos. When the open has already ended the
// copy enters nothing, and GetBlobFile refuses it like the original.
KqFileRecord::KqFileRecord(const KqFileRecord &other)
    : KqRecordVariable(other), m_fields(other.m_fields), m_blobFile(other.m_blobFile),
      m_blobEra(other.m_blobEra)
{
    if (auto era = m_blobEra.lock())
        era->records.insert(this);
}

KqBlobFile *KqFileRecord::GetBlobFile() const
{
    // The store itself may be gone with its open: it is not touched.
    if (m_blobFile != nullptr && m_blobEra.expired())
        RefuseGoneMemos();
    // Null for a record made without a store, which is not an error here.
    return m_blobFile;
}

// Does not return. Shared by GetBlobFile and CheckMemosBelongTo, so that both report an ended open
// in the same words.
void KqFileRecord::RefuseGoneMemos()
{
    KqThrowException("The memo this record names is gone: the record was read, or given its "
                     "memo, before its file was closed, and the close gives up every memo no "
                     "record on disk names. The record is not written; read it again, or give it "
                     "its memo again",
                     kClassName);
}

// The tests run from cheap to specific: the memo number is asked for once the field is known to be
// a memo and not blank. A number below 1 does not count as a stored memo. Stops at the first field
// that qualifies.
bool KqFileRecord::NamesStoredMemo()
{
    for (uint16_t i = 0; i < GetFieldCount(); ++i) {
        if (GetFieldType(i) == 'B' && !GetIsBlank(i) && GetBLOBIndex(i) >= 1)
            return true;
    }
    return false;
}

// Meant to be called before the record is written to the given store. A memo number has meaning
// just within the open that gave it, so a number from elsewhere could name a different memo here.
void KqFileRecord::CheckMemosBelongTo(KqBlobFile *store)
{
    KqWithCallpath("CheckMemosBelongTo()", kClassName, [&] {
        // A record that names no stored memo passes whatever open it came from, as there is no
        // number that could be mistaken.
        if (store == nullptr || store->IsOfThisOpen(m_blobEra) || !NamesStoredMemo())
            return;
        // Tested before the general message, because an ended open calls for different advice than
        // a record that came through another open file.
        if (m_blobEra.expired())
            RefuseGoneMemos();
        KqThrowFileException("The memo this record names is not one of \"%s\": the record was "
                             "read, or given its memo, through another open file. The record "
                             "is not written; give it its memo again through this file",
                             kClassName, store->GetDataFileName(), store->GetDataFileName());
    });
}

// Takes the plain pointer out of the open's set, which would otherwise point at a destroyed
// record. When the open is already gone, so is its set, and there is nothing to do.
KqFileRecord::~KqFileRecord()
{
    if (auto era = m_blobEra.lock())
        era->records.erase(this);
}

// Appends to what the vector already holds, with no test for duplicates. Unlike NamesStoredMemo it
// makes no range test, so the caller gets whatever number the field holds.
void KqFileRecord::AddMemoNumbersTo(std::vector<int32_t> &numbers)
{
    for (uint16_t i = 0; i < GetFieldCount(); ++i) {
        if (GetFieldType(i) != 'B' || GetIsBlank(i))
            continue;
        try {
            numbers.push_back(GetBLOBIndex(i));
        } catch (KqException &) {
            // A field that holds no number names no memo.
        }
    }
}

// Field numbers count from 0 here, while the sets used for the serial form count from 1.
KqField &KqFileRecord::FieldAt(uint16_t fieldNumber) { return *m_fields[fieldNumber]; }

uint16_t KqFileRecord::GetFieldCount() { return static_cast<uint16_t>(m_fields.size()); }

int16_t KqFileRecord::GetFieldLength(uint16_t n)
{
    return KqWithCallpath("GetFieldLength()", kClassName, [&] { return FieldAt(n).GetLength(); });
}

char KqFileRecord::GetFieldType(uint16_t n)
{
    return KqWithCallpath("GetFieldType()", kClassName, [&] { return FieldAt(n).GetType(); });
}

const char *KqFileRecord::GetFieldName(uint16_t n)
{
    return KqWithCallpath("GetFieldName()", kClassName, [&] { return FieldAt(n).GetName(); });
}

// Compares names without regard to case and gives the first match in field order. An unknown name
// is an exception, not a special number, so callers need not test the result.
uint16_t KqFileRecord::GetFieldNumber(const char *name)
{
    return KqWithCallpath("GetFieldNumber()", kClassName, [&] {
        if (name == nullptr)
            KqThrowException("Invalid parameter (null) in GetFieldNumber", kClassName);
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (strcasecmp(m_fields[static_cast<int32_t>(i)]->GetName(), name) == 0)
                return static_cast<uint16_t>(i);
        }
        throw KqFieldNotFoundException(name);
    });
}

// Gives the native form of a field: a number in its own type, a date as 8 digits and a NUL, a time
// or timestamp as the 17-digit text and a NUL. Blank fields get a blank value of the type instead
// of a call to the typed getter. The text overload builds on this form, so FieldToAlpha and
// FilterField must agree with it type by type.
void KqFileRecord::GetField(uint16_t n, void *buffer, uint32_t length)
{
    KqWithCallpath("GetField()", kClassName, [&] {
        KqField &field = FieldAt(n);
        uint16_t f = field.GetFieldNumber();
        char type = field.GetType();
        // A 'Y' field is copied whole, so the buffer must hold its full length; the other types
        // have a fixed need. A timestamp, for example, needs 18 bytes, and a buffer of 17 is
        // refused before anything is written.
        uint32_t needed = type == 'Y' ? static_cast<uint32_t>(field.GetLength()) : NativeSize(type);
        if (length < needed)
            KqThrowException("Buffer of %u bytes too small for field %s; need %u bytes", kClassName,
                             length, field.GetName(), needed);
        char *text = static_cast<char *>(buffer);
        switch (type) {
        case 'N':
        case '$':
            Store(buffer, GetIsBlank(f) ? kBlankNumber : GetNumber(f));
            break;
        case 'I':
            Store(buffer, GetIsBlank(f) ? kBlankLong : GetLong(f));
            break;
        case 'S':
            Store(buffer, GetIsBlank(f) ? kBlankShort : GetShort(f));
            break;
        case 'U':
            // The unsigned types get 0 for blank, so a reader of the native form cannot tell a
            // blank field from a stored zero.
            Store(buffer, GetIsBlank(f) ? uint16_t{0} : GetUnsignedShort(f));
            break;
        case 'W':
            Store(buffer, GetIsBlank(f) ? uint32_t{0} : GetUnsignedLong(f));
            break;
        case 'L':
            Store(buffer, static_cast<uint8_t>(GetIsBlank(f) ? 0 : GetBoolean(f) ? 1 : 0));
            break;
        case 'A':
            text[0] = '\0';
            if (!GetIsBlank(f))
                GetAlpha(f, text, length, true);
            break;
        case 'D': {
            text[0] = '\0';
            if (!GetIsBlank(f)) {
                KqDate date;
                GetDate(f, date);
                // Takes the first 8 characters of the timestamp text, which are the date, and ends
                // them with its own NUL.
                std::memcpy(text, date.GetTimestamp().GetString(), kDateLength);
                text[kDateLength] = '\0';
            }
            break;
        }
        case 'T': {
            KqTime time;
            if (!GetIsBlank(f))
                GetTime(f, time);
            // The whole timestamp text goes out, not just the time's 9 digits; the readers of this
            // form skip to kTimeOffset.
            CopyText(text, length,
                     GetIsBlank(f) ? kBlankTimestamp : time.GetTimestamp().GetString());
            break;
        }
        case '@': {
            KqTimestamp timestamp;
            if (!GetIsBlank(f))
                GetTimestamp(f, timestamp);
            CopyText(text, length, GetIsBlank(f) ? kBlankTimestamp : timestamp.GetString());
            break;
        }
        case 'Y':
            if (!GetIsBlank(f))
                GetBinary(f, buffer);
            break;
        case 'B': {
            // The length is at least 1 here, by the test above, so this index is within the
            // buffer.
            text[length - 1] = '\0';
            if (GetIsBlank(f)) {
                text[0] = '\0';
                break;
            }
            KqBlob blob;
            GetBLOB(f, blob);
            // A memo longer than the buffer is cut. One that fills the buffer overwrites the NUL
            // set above, so a caller that wants a string must end it, as the text overload does
            // with the last byte of its work buffer.
            uint32_t count = std::min(length, blob.GetLength());
            if (count != 0)
                std::memcpy(text, blob.GetBytes(), count);
            break;
        }
        default:
            KqThrowException("Unknown field type", kClassName);
        }
    });
}

// Stops at the first field with a value. A record without fields counts as blank.
bool KqFileRecord::GetAllFieldsBlank()
{
    return KqWithCallpath("GetAllFieldsBlank()", kClassName, [&] {
        for (uint16_t i = 0; i < GetFieldCount(); ++i) {
            if (!GetIsBlank(i))
                return false;
        }
        return true;
    });
}

// Pairs fields by position, not by name, and runs over this record's fields, so the other record
// must have at least as many. Fields are replaced as the loop goes: when a later one has the wrong
// type, the earlier ones keep their new values.
void KqFileRecord::LoadFieldsFrom(KqFileRecord &other)
{
    KqWithCallpath("LoadFieldsFrom()", kClassName, [&] {
        for (uint16_t i = 0; i < GetFieldCount(); ++i) {
            char type = GetFieldType(i);
            char otherType = other.GetFieldType(i);
            if (type != otherType)
                KqThrowException("Field %hu has type '%c' locally, but passed in record has type "
                                 "'%c' for this field",
                                 kClassName, i, type, otherType);
            // Tested before the typed copy, so that a blank stays blank instead of arriving as an
            // ordinary value.
            if (other.GetIsBlank(i)) {
                PutBlank(i);
                continue;
            }
            switch (type) {
            case 'N':
            case '$':
                PutNumber(i, other.GetNumber(i));
                break;
            case '@': {
                KqTimestamp timestamp;
                other.GetTimestamp(i, timestamp);
                PutTimestamp(i, timestamp);
                break;
            }
            case 'A': {
                // Sized from the field: a structure file may give any length.
                uint32_t size =
                    static_cast<uint32_t>(std::max<int16_t>(other.GetFieldLength(i), 0)) + 1;
                // One byte longer than the source field for the NUL: a field of 30 gets a chunk of
                // 31. A negative length counts as 0.
                KqResizableChunk text(static_cast<int32_t>(size), 0);
                other.GetAlpha(i, text.AsPtr<char>(), size, true);
                PutAlpha(i, text.AsPtr<char>());
                break;
            }
            case 'B': {
                // The memo goes over by its content and not by its number, because a number
                // belongs to the store that gave it.
                KqBlob blob;
                other.GetBLOB(i, blob);
                PutBLOB(i, blob);
                break;
            }
            case 'D': {
                KqDate date;
                other.GetDate(i, date);
                PutDate(i, date);
                break;
            }
            case 'I':
                PutLong(i, other.GetLong(i));
                break;
            case 'L':
                PutBoolean(i, other.GetBoolean(i));
                break;
            case 'S':
                PutShort(i, other.GetShort(i));
                break;
            case 'T': {
                KqTime time;
                other.GetTime(i, time);
                PutTime(i, time);
                break;
            }
            case 'U':
                PutUnsignedShort(i, other.GetUnsignedShort(i));
                break;
            case 'W':
                PutUnsignedLong(i, other.GetUnsignedLong(i));
                break;
            case 'Y': {
                KqResizableChunk bytes(std::max<int16_t>(GetFieldLength(i), 1), 0);
                other.GetBinary(i, bytes.AsPtr<unsigned char>());
                PutBinary(i, bytes.AsPtr<unsigned char>());
                break;
            }
            default:
                KqThrowException("Invalid field type '%c' for field %hu", kClassName, type, i);
            }
        }
    });
}

void KqFileRecord::IncrementBlobReferences()
{
    KqWithCallpath("IncrementBlobReferences()", kClassName, [&] {
        // Refused, its memos gone, once the record's open has ended.
        (void)GetBlobFile();
        // All or none: a failure takes back the references already added.
        uint16_t done = 0;
        try {
            // The counter lives outside the try block, so on a failure it names the field that
            // failed. With memos in fields 0, 2 and 5 and a failure at 5, the handler drops the
            // references of the fields below 5, which are 0 and 2, and leaves 5 alone.
            for (; done < GetFieldCount(); ++done) {
                if (GetFieldType(done) == 'B' && !GetIsBlank(done))
                    m_blobFile->IncrementReferenceCount(GetBLOBIndex(done));
            }
        } catch (...) {
            DropBlobReferences(done);
            throw;
        }
    });
}

// Takes back references for the fields before fieldCount, which itself is left out. It runs inside
// the handler of IncrementBlobReferences, after GetBlobFile has already accepted the open.
void KqFileRecord::DropBlobReferences(uint16_t fieldCount)
{
    // Failures here would hide the one being reported.
    for (uint16_t i = 0; i < fieldCount; ++i) {
        // The try block is inside the loop, so that a failure on one memo does not keep the others
        // from being released.
        try {
            if (GetFieldType(i) == 'B' && !GetIsBlank(i))
                m_blobFile->DecrementReferenceCount(GetBLOBIndex(i));
        } catch (...) {
        }
    }
}

// Gives up one reference for each memo field that is not blank. Unlike DropBlobReferences it lets
// a failure out, and the references released before it stay released.
void KqFileRecord::DecrementBlobReferences()
{
    KqWithCallpath("DecrementBlobReferences()", kClassName, [&] {
        // Refused, its memos gone, once the record's open has ended.
        (void)GetBlobFile();
        for (uint16_t i = 0; i < GetFieldCount(); ++i) {
            if (GetFieldType(i) == 'B' && !GetIsBlank(i))
                m_blobFile->DecrementReferenceCount(GetBLOBIndex(i));
        }
    });
}

// Moves the counts from this record's image to that of newRecord. With old memo 7 and new memo 9,
// 9 goes up and then 7 goes down; with 7 in both, neither count moves; with a blank new field, 7
// just goes down. Both records must have the same field layout, since fields are compared by
// position.
void KqFileRecord::UpdateBlobReferences(KqFileRecord &newRecord)
{
    KqWithCallpath("UpdateBlobReferences()", kClassName, [&] {
        // Refused, its memos gone, once the record's open has ended.
        (void)GetBlobFile();
        // The new image's blobs are written and counted first; only then do
        // the old image's lose their references (and may be freed), so that
        // a failed write leaves the old blobs whole for the record that is
        // put back.
        auto changed = [&](uint16_t i) {
            if (GetFieldType(i) != 'B')
                return false;
            bool oldBlob = !GetIsBlank(i);
            bool newBlob = !newRecord.GetIsBlank(i);
            // Two blank fields also come out as changed here. That does no harm because each use
            // of the result tests for blank as well, and that test must stay.
            return !(oldBlob && newBlob && GetBLOBIndex(i) == newRecord.GetBLOBIndex(i));
        };
        uint16_t done = 0;
        try {
            for (; done < GetFieldCount(); ++done) {
                if (changed(done) && !newRecord.GetIsBlank(done))
                    m_blobFile->IncrementReferenceCount(newRecord.GetBLOBIndex(done));
            }
        } catch (...) {
            // Stops short of the field that failed, whose reference was not added. The same
            // condition as in the loop above picks the fields, so that exactly the added
            // references are taken back.
            for (uint16_t i = 0; i < done; ++i) {
                try {
                    if (changed(i) && !newRecord.GetIsBlank(i))
                        m_blobFile->DecrementReferenceCount(newRecord.GetBLOBIndex(i));
                } catch (...) {
                }
            }
            throw;
        }
        // Reached once the new references have all been counted. This is the step that may free a
        // memo, so it must stay last.
        for (uint16_t i = 0; i < GetFieldCount(); ++i) {
            if (changed(i) && !GetIsBlank(i))
                m_blobFile->DecrementReferenceCount(GetBLOBIndex(i));
        }
    });
}

// The length is the furthest end of any field, not the sum of the lengths, so gaps and overlaps
// between fields are allowed. Fields at offset 0 with length 4 and at offset 10 with length 20
// give 30. No fields give 0.
uint16_t KqFileRecord::CalculateRecordLength(KqPointerVector<KqField> &fields)
{
    return KqWithCallpath("CalculateRecordLength()", kClassName, [&] {
        int32_t length = 0;
        for (KqField *field : fields)
            length = std::max<int32_t>(length, field->GetByteOffset() + field->GetLength());
        // A field near the end of the offsets ends past every record a file
        // may have: it never wraps to a length that one would hold.
        return static_cast<uint16_t>(std::min<int32_t>(length, UINT16_MAX));
    });
}

// Reads into a buffer of its own and hands the bytes over afterwards, so that a read that throws
// leaves the record's data as it was. The stream must stand at the start of the record.
void KqFileRecord::ReadRecord(KqInputStreamInterface &stream)
{
    KqWithStdCallpath("ReadRecord()", kClassName, [&] {
        std::vector<unsigned char> buffer(GetRecordLength());
        stream.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), true);
        SetRecordData(buffer.data());
    });
}

// Writes the record's bytes as they stand, memo numbers included. RawSerialWrite is the form that
// carries the memos themselves.
void KqFileRecord::WriteRecord(KqOutputStreamInterface &stream)
{
    KqWithStdCallpath("WriteRecord()", kClassName, [&] {
        std::vector<unsigned char> buffer(GetRecordLength());
        GetRecordData(buffer.data());
        stream.Write(buffer.data(), static_cast<uint32_t>(buffer.size()));
    });
}

// ---- Serial form ----------------------------------------------------------------

namespace {
// A stored blob is read in pieces of this size, so that a damaged length
// ends at the end of the stream instead of asking for the memory first.
constexpr uint32_t kBlobPiece = 65536;
} // namespace

// The form is one bit per field for blank, then the values of the fields that are not blank, in
// field order. Neither types nor field count are stored, so RawSerialRead must run on a record
// with the same fields.
void KqFileRecord::RawSerialWrite(KqOutputStreamInterface &stream)
{
    KqWithCallpath("RawSerialWrite()", kClassName, [&] {
        uint16_t count = GetFieldCount();
        KqSet blanks(count, false);
        // Sets count from 1, so field i is member i + 1.
        for (uint16_t i = 0; i < count; ++i)
            blanks.SelectRecord(i + 1, GetIsBlank(i));
        WriteBlankVector(stream, blanks);
        for (uint16_t i = 0; i < count; ++i) {
            // GetNextInSet gives the next member after i, so it equals i + 1 just when field i is
            // blank. Blank fields write nothing after their bit.
            if (blanks.GetNextInSet(i) != i + 1)
                WriteField(stream, i);
        }
    });
}

// Must take things off the stream in the very order RawSerialWrite put them there. Fields are
// stored as they are read, so a stream that fails midway leaves the record partly filled.
void KqFileRecord::RawSerialRead(KqInputStreamInterface &stream)
{
    KqWithCallpath("RawSerialRead()", kClassName, [&] {
        uint16_t count = GetFieldCount();
        KqSet blanks(count, false);
        ReadBlankVector(stream, count, blanks);
        for (uint16_t i = 0; i < count; ++i) {
            if (blanks.GetNextInSet(i) == i + 1)
                PutBlank(i);
            else
                ReadField(stream, i);
        }
    });
}

// Packs eight fields into a byte, the first in the lowest bit. With 10 fields of which 0 and 9 are
// blank, the bytes are 0x01 and 0x02: field 9 is bit 1 of the second byte.
void KqFileRecord::WriteBlankVector(KqOutputStreamInterface &stream, KqSet &blanks)
{
    KqWithCallpath("WriteBlankVector()", kClassName, [&] {
        int32_t count = blanks.GetNumRecords();
        for (int32_t first = 0; first < count; first += 8) {
            unsigned char byte = 0;
            // The second condition ends the last byte early when the count is no multiple of 8;
            // its unused bits stay 0.
            for (int32_t j = 0; j < 8 && first + j < count; ++j) {
                if (blanks.GetNextInSet(first + j) == first + j + 1)
                    byte = static_cast<unsigned char>(byte | (1u << j));
            }
            stream.Write(&byte, 1);
        }
    });
}

void KqFileRecord::ReadBlankVector(KqInputStreamInterface &stream, uint16_t count, KqSet &blanks)
{
    KqWithCallpath("ReadBlankVector()", kClassName, [&] {
        // Clears the set and gives it the size of this record, so that earlier members do not show
        // through as blank fields.
        blanks.Reset(count, false);
        for (int32_t first = 0; first < count; first += 8) {
            unsigned char byte = 0;
            stream.Read(&byte, 1, true);
            for (int32_t j = 0; j < 8 && first + j < count; ++j)
                blanks.SelectRecord(first + j + 1, (byte & (1u << j)) != 0);
        }
    });
}

// Each case has its counterpart in ReadField, and the two must use the same stream calls in the
// same order. Blank fields do not come here; their bit in the blank vector says it all.
void KqFileRecord::WriteField(KqOutputStreamInterface &stream, uint16_t fieldNumber)
{
    KqWithStdCallpath("WriteField()", kClassName, [&] {
        switch (GetFieldType(fieldNumber)) {
        case 'N':
        case '$':
            stream.WriteDouble(GetNumber(fieldNumber));
            break;
        case 'I':
            stream.WriteLong(GetLong(fieldNumber));
            break;
        case 'S':
            stream.WriteShort(GetShort(fieldNumber));
            break;
        case 'U':
            stream.WriteUnsignedShort(GetUnsignedShort(fieldNumber));
            break;
        case 'W':
            stream.WriteUnsignedLong(GetUnsignedLong(fieldNumber));
            break;
        case 'L':
            stream.WriteBool(GetBoolean(fieldNumber));
            break;
        case 'D': {
            KqDate date;
            GetDate(fieldNumber, date);
            // A date is stored as its day number, without its time of day.
            stream.WriteUnsignedLong(
                static_cast<uint32_t>(date.GetTimestamp().GetJulianDayFromCalendarStart()));
            break;
        }
        case 'T': {
            KqTime time;
            GetTime(fieldNumber, time);
            stream.WriteUnsignedLong(
                static_cast<uint32_t>(time.GetTimestamp().GetTimeInMilliseconds()));
            break;
        }
        case '@': {
            KqTimestamp timestamp;
            GetTimestamp(fieldNumber, timestamp);
            // The day goes first and the milliseconds second; ReadField takes them back in that
            // order.
            stream.WriteUnsignedLong(
                static_cast<uint32_t>(timestamp.GetJulianDayFromCalendarStart()));
            stream.WriteUnsignedLong(static_cast<uint32_t>(timestamp.GetTimeInMilliseconds()));
            break;
        }
        case 'A': {
            // The buffer is as long as the field, however long that is.
            uint32_t length = static_cast<uint32_t>(GetFieldLength(fieldNumber));
            std::vector<char> text(length + 1, '\0');
            GetAlpha(fieldNumber, text.data(), length + 1, true);
            stream.WriteString(text.data(), length, '\0');
            break;
        }
        case 'Y': {
            // The extra byte keeps the vector from being empty for a field of length 0. It is left
            // out of what is written.
            std::vector<unsigned char> bytes(static_cast<size_t>(GetFieldLength(fieldNumber)) + 1);
            GetBinary(fieldNumber, bytes.data());
            stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size() - 1));
            break;
        }
        case 'B': {
            KqBlob blob;
            GetBLOB(fieldNumber, blob);
            // The length goes first, because ReadField has nothing else to tell it where the memo
            // ends and the next field begins.
            stream.WriteUnsignedLong(blob.GetLength());
            stream.Write(blob.GetBytes(), blob.GetLength());
            break;
        }
        default:
            KqThrowException("Unknown field type", kClassName);
        }
    });
}

// Reads one value as WriteField wrote it and stores it through the typed putter. The stream
// carries no type, so a field of another type than the written one would misread this value and
// those after it.
void KqFileRecord::ReadField(KqInputStreamInterface &stream, uint16_t fieldNumber)
{
    KqWithStdCallpath("ReadField()", kClassName, [&] {
        switch (GetFieldType(fieldNumber)) {
        case 'N':
        case '$':
            PutNumber(fieldNumber, stream.ReadDouble());
            break;
        case 'I':
            PutLong(fieldNumber, stream.ReadLong());
            break;
        case 'S':
            PutShort(fieldNumber, stream.ReadShort());
            break;
        case 'U':
            PutUnsignedShort(fieldNumber, stream.ReadUnsignedShort());
            break;
        case 'W':
            PutUnsignedLong(fieldNumber, stream.ReadUnsignedLong());
            break;
        case 'L':
            PutBoolean(fieldNumber, stream.ReadBool());
            break;
        case 'D': {
            KqTimestamp timestamp;
            // Gives the timestamp a full, valid text before its day is replaced: 1 January of year
            // 1 at midnight. The time of day thus stays zero in a date.
            timestamp.SetString("00010101000000000");
            timestamp.SetJulianDayFromCalendarStart(
                static_cast<int32_t>(stream.ReadUnsignedLong()));
            PutDate(fieldNumber, KqDate(timestamp));
            break;
        }
        case 'T': {
            KqTimestamp timestamp;
            // The same starting text as for a date; here the day stays at 1 January of year 1 and
            // just the time is replaced.
            timestamp.SetString("00010101000000000");
            timestamp.SetTimeInMilliseconds(static_cast<int32_t>(stream.ReadUnsignedLong()));
            PutTime(fieldNumber, KqTime(timestamp));
            break;
        }
        case '@': {
            KqTimestamp timestamp;
            timestamp.SetString("00010101000000000");
            timestamp.SetJulianDayFromCalendarStart(
                static_cast<int32_t>(stream.ReadUnsignedLong()));
            // Read in a statement of its own, after the day. As two arguments of one call the
            // reads could happen in either order.
            timestamp.SetTimeInMilliseconds(static_cast<int32_t>(stream.ReadUnsignedLong()));
            PutTimestamp(fieldNumber, timestamp);
            break;
        }
        case 'A': {
            uint32_t length = static_cast<uint32_t>(GetFieldLength(fieldNumber));
            std::vector<char> text(length + 1, '\0');
            stream.ReadString(text.data(), length, '\0');
            // Ends the text even when the stored string is as long as the field.
            text[length] = '\0';
            PutAlpha(fieldNumber, text.data());
            break;
        }
        case 'Y': {
            std::vector<unsigned char> bytes(static_cast<size_t>(GetFieldLength(fieldNumber)) + 1);
            stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), true);
            PutBinary(fieldNumber, bytes.data());
            break;
        }
        case 'B': {
            // A length of 0 skips the loop and stores an empty memo, which is not the same as a
            // blank field.
            uint32_t length = stream.ReadUnsignedLong();
            KqBlob blob;
            std::vector<unsigned char> piece;
            for (uint32_t done = 0; done < length;) {
                // A memo of 150000 bytes comes in pieces of 65536, 65536 and 18928. The size never
                // exceeds what is left, so done ends exactly at the length and cannot wrap.
                uint32_t size = std::min(kBlobPiece, length - done);
                piece.resize(size);
                stream.Read(piece.data(), size, true);
                blob.Write(piece.data(), size);
                done += size;
            }
            // The writes moved the blob's position, so it is put back to the start before the blob
            // is handed over.
            blob.Seek64Absolute(0);
            PutBLOB(fieldNumber, blob);
            break;
        }
        default:
            KqThrowException("Unknown field type", kClassName);
        }
    });
}

// Appends the values in field order, each after a blank and followed by a comma, and drops the
// last comma at the end. A short 5 and a text Bo give ( 5, "Bo" ). Blank fields are not set apart:
// their typed getters are called like the others.
KqString &operator<<(KqString &text, KqFileRecord &record)
{
    return KqWithCallpath("operator<<", "KqString", [&]() -> KqString & {
        text << "(";
        for (uint16_t i = 0; i < record.GetFieldCount(); ++i) {
            text << " ";
            switch (record.GetFieldType(i)) {
            case 'N':
            case '$':
                text << record.GetNumber(i);
                break;
            case 'I':
                text << static_cast<long>(record.GetLong(i));
                break;
            case 'S':
                text << static_cast<short>(record.GetShort(i));
                break;
            case 'U':
                text << static_cast<unsigned short>(record.GetUnsignedShort(i));
                break;
            case 'W':
                text << static_cast<unsigned long>(record.GetUnsignedLong(i));
                break;
            case 'L':
                text << (record.GetBoolean(i) ? "true" : "false");
                break;
            case 'D': {
                KqDate date;
                record.GetDate(i, date);
                text << date;
                break;
            }
            case 'T': {
                KqTime time;
                record.GetTime(i, time);
                text << time;
                break;
            }
            case '@': {
                KqTimestamp timestamp;
                record.GetTimestamp(i, timestamp);
                text << KqDate(timestamp) << " " << KqTime(timestamp);
                break;
            }
            case 'A': {
                uint32_t length = static_cast<uint32_t>(record.GetFieldLength(i));
                std::vector<char> value(length + 1, '\0');
                record.GetAlpha(i, value.data(), length + 1, true);
                text << "\"" << value.data() << "\"";
                break;
            }
            // Stands in for the content, so that printing a record does not read its memos.
            case 'B':
                text << "{BLOB}";
                break;
            case 'Y':
                text << "{BINARY}";
                break;
            // An unknown type prints as nothing instead of throwing, unlike in GetField.
            default:
                break;
            }
            text << ",";
        }
        // Tested because a record without fields has no comma to drop; it prints as "( )".
        if (text.EndsWith(','))
            text.Remove(text.GetLength() - 1, 1);
        text << " )";
        return text;
    });
}

// ---- Scrambling -----------------------------------------------------------

namespace {
// Shared by Encrypt and Decrypt, so that both refuse the same arguments before they change a byte.
// An empty key must be refused, as i % keyLength would divide by zero.
uint16_t CheckScrambleArguments(const void *buffer, const char *key)
{
    if (buffer == nullptr || key == nullptr)
        KqThrowException("Invalid (null) parameter", kClassName);
    size_t keyLength = std::strlen(key);
    // The substitution cycles through the key's bytes.
    if (keyLength == 0)
        KqThrowException("Invalid (empty) key", kClassName);
    return static_cast<uint16_t>(keyLength);
}

// Its own inverse, modulo 256: key - (key - b - 1) - 1 is b again. With the key byte 'A' (65), 10
// becomes 54 and 54 becomes 10; 200 gives -136, which is kept as 120, and 120 gives back 200.
void Substitute(unsigned char *bytes, uint16_t length, const char *key, uint16_t keyLength)
{
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(key[i % keyLength] - bytes[i] - 1);
}

// Each step moves past both bytes of the pair just swapped, so no byte is swapped twice and the
// same pass undoes itself. With 7 bytes and distance 2 the pairs are 0 with 2 and 3 with 5; byte 6
// has no partner and stays.
void SwapPass(unsigned char *bytes, uint16_t length, uint32_t distance)
{
    for (uint32_t s = 0; s + distance < length; s += distance + 1)
        std::swap(bytes[s], bytes[s + distance]);
}
} // namespace

// Changes the buffer in place: first the substitution, then swap passes with distances from 1 up
// to the key length less one. With the key "AB", the bytes 10 and 20 become 54 and 45, and the
// pass at distance 1 turns them into 45 and 54. A key of one byte makes no passes.
void KqFileRecord::Encrypt(void *buffer, uint16_t length, const char *key)
{
    KqWithCallpath("Encrypt()", kClassName, [&] {
        uint16_t keyLength = CheckScrambleArguments(buffer, key);
        auto *bytes = static_cast<unsigned char *>(buffer);
        Substitute(bytes, length, key, keyLength);
        for (uint32_t d = 1; d < keyLength; ++d)
            SwapPass(bytes, length, d);
    });
}

// Undoes Encrypt by taking its steps in the opposite order. The bytes 45 and 54 with the key "AB"
// are swapped to 54 and 45, then the substitution gives 10 and 20.
void KqFileRecord::Decrypt(void *buffer, uint16_t length, const char *key)
{
    KqWithCallpath("Decrypt()", kClassName, [&] {
        uint16_t keyLength = CheckScrambleArguments(buffer, key);
        auto *bytes = static_cast<unsigned char *>(buffer);
        // The distances run downwards because the passes overlap and do not commute. The counter
        // is unsigned and the loop ends when it reaches 0, which for a key of one byte is at once.
        for (uint32_t d = keyLength - 1u; d >= 1; --d)
            SwapPass(bytes, length, d);
        Substitute(bytes, length, key, keyLength);
    });
}

// ---- Text forms -------------------------------------------------------------

bool KqFileRecord::IsValidDateString(const char *text, bool zeroMonthAllowed, bool zeroDayAllowed)
{
    // February has its longest length here; the year is looked at later, for day 29 alone.
    static constexpr int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (text == nullptr)
        return false;
    // Stops at the first character that is no digit, and so at the NUL of a short text, before
    // anything beyond it is read. Characters after the eighth are not looked at.
    for (uint32_t i = 0; i < kDateLength; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    auto number = [&](int start, int width) {
        int value = 0;
        for (int i = start; i < start + width; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    int year = number(0, 4);
    int month = number(4, 2);
    int day = number(6, 2);
    // The flags let 00 through as a month or a day: "20240300" passes with zeroDayAllowed and
    // fails without it.
    if (month < (zeroMonthAllowed ? 0 : 1) || month > 12 || day < (zeroDayAllowed ? 0 : 1))
        return false;
    // A zero month must leave here, since kMonthLength[month - 1] would read before the table.
    if (month == 0)
        return true;
    if (day > kMonthLength[month - 1])
        return false;
    // "20240229" passes and "20230229" does not.
    if (month == 2 && day == 29)
        return KqTimestamp::IsLeapYear(year);
    return true;
}

// Turns the native form made by GetField into text in the same buffer, so the buffer is both input
// and output. The text is built in a local array first, because the value must be read before it
// is overwritten.
void KqFileRecord::FieldToAlpha(char *buffer, uint32_t length, char type, int16_t precision)
{
    char text[400];
    switch (type) {
    case 'N':
    case '$': {
        double value = Load<double>(buffer);
        // An exact comparison is right here: GetField stored this very constant for a blank field,
        // with no arithmetic in between.
        if (value == kBlankNumber)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%-10.*f", precision, value);
        break;
    }
    case 'I': {
        int32_t value = Load<int32_t>(buffer);
        if (value == kBlankLong)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%-8d", value);
        break;
    }
    case 'S': {
        int16_t value = Load<int16_t>(buffer);
        if (value == kBlankShort)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%-6d", value);
        break;
    }
    case 'U': {
        uint16_t value = Load<uint16_t>(buffer);
        // The type has no blank value of its own and GetField gives 0 for blank, so a stored 0
        // prints as empty text too. 'W' does the same.
        if (value == 0)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%-6d", value);
        break;
    }
    case 'W': {
        uint32_t value = Load<uint32_t>(buffer);
        if (value == 0)
            text[0] = '\0';
        else
            std::snprintf(text, sizeof text, "%-8u", value);
        break;
    }
    case 'L':
        std::snprintf(text, sizeof text, "%s", Load<uint8_t>(buffer) != 0 ? "True" : "False");
        break;
    case '@':
        // The precision limits how much is read as well as written.
        std::snprintf(text, sizeof text, "%.17s", buffer);
        break;
    case 'T':
        // Skips the date: "20240315093000000" gives "093000000".
        std::snprintf(text, sizeof text, "%.9s", buffer + kTimeOffset);
        break;
    // The other types leave the buffer as it is: texts and dates are already in text form, and
    // memos and binary fields are bytes with nothing to print.
    default:
        return;
    }
    KqDeblank(text, true, true);
    CopyText(buffer, length, text);
}

// The reverse of FieldToAlpha for the types with a binary native form. The buffer must hold that
// form, which is at most the 8 bytes of a double.
bool KqFileRecord::AlphaToField(void *out, const char *text, char type)
{
    return KqWithCallpath("AlphaToField()", kClassName, [&] {
        switch (type) {
        case 'N':
        case '$': {
            double value;
            KqConvertValue(value, text, true);
            Store(out, value);
            return true;
        }
        case 'I': {
            int32_t value;
            KqConvertValue(value, text, true);
            Store(out, value);
            return true;
        }
        case 'L': {
            bool value;
            KqConvertValue(value, text, true);
            Store(out, static_cast<uint8_t>(value ? 1 : 0));
            return true;
        }
        case 'S': {
            int16_t value;
            KqConvertValue(value, text, true);
            Store(out, value);
            return true;
        }
        case 'U': {
            uint16_t value;
            KqConvertValue(value, text, true);
            Store(out, value);
            return true;
        }
        case 'W': {
            uint32_t value;
            KqConvertValue(value, text, true);
            Store(out, value);
            return true;
        }
        // False means that nothing was written and the text itself is the value; PutField then
        // uses the text as its source. Dates, times, texts, binary fields and memos go this way.
        default:
            return false;
        }
    });
}

namespace {
// The filter of a field as the class its type requires.
template <class Filter> const Filter &FilterAs(const KqFilter &filter, int8_t type)
{
    // The order must follow the filter type values from kStringFilter on, as the type less that
    // value is the index.
    static constexpr const char *kMismatch[] = {
        "filter has an enumerated type, \"StringFilter\", but is not of type \"KqStringFilter\" "
        "or descendant",
        "filter has an enumerated type, \"NumberFilter\", but is not of type \"KqNumberFilter\" "
        "or descendant",
        "filter has an enumerated type, \"DateFilter\", but is not of type \"KqTimestampFilter\" "
        "or descendant",
        "filter has an enumerated type, \"TimeFilter\", but is not of type \"KqTimestampFilter\" "
        "or descendant",
        "filter has an enumerated type, \"TimestampFilter\", but is not of type "
        "\"KqTimestampFilter\" or descendant"};
    // Checks the object itself, because the type code is just what the filter says about itself; a
    // wrong static cast would call into an object of another class.
    const Filter *typed = dynamic_cast<const Filter *>(&filter);
    if (typed == nullptr)
        KqThrowException("%s", kClassName, kMismatch[type - KqFilter::kStringFilter]);
    return *typed;
}

// The part of a timestamp text that a date, time or timestamp filter deals with.
struct TemporalPart
{
    uint32_t offset;
    uint32_t width;
};

// For "20240315093000000" a date filter works on "20240315", a time filter on "093000000", and a
// timestamp filter on the whole.
TemporalPart PartOf(int8_t filterType)
{
    switch (filterType) {
    case KqFilter::kDateFilter:
        return {0, kDateLength};
    case KqFilter::kTimeFilter:
        return {kTimeOffset, kTimeLength};
    default:
        return {0, kTimestampLength};
    }
}
} // namespace

// Replaces the native value in the buffer with its filtered text. The buffer must hold what
// GetField made for this field, and the length must be at least 1, since length - 1 is unsigned
// and would wrap.
void KqFileRecord::FilterField(KqField &field, char *buffer, uint32_t length)
{
    KqWithCallpath("FilterField()", kClassName, [&] {
        const KqFilter *filter = field.GetFilter();
        if (filter == nullptr)
            KqThrowException("No filter for FilterField request", kClassName);
        int8_t type = filter->GetFilterType();
        // The filters write as many characters as they are told and a NUL.
        int16_t room = static_cast<int16_t>(std::min<uint32_t>(length - 1, INT16_MAX));
        switch (type) {
        case KqFilter::kNoFilter:
            FieldToAlpha(buffer, length, field.GetType(), field.GetPrecision());
            break;
        case KqFilter::kStringFilter: {
            // Taken into a string of its own, because the result is written back over the buffer
            // it came from.
            KqString text(buffer);
            FilterAs<KqStringFilter>(*filter, type).FilterValue(text);
            CopyText(buffer, length, text);
            break;
        }
        case KqFilter::kNumberFilter: {
            const KqNumberFilter &numbers = FilterAs<KqNumberFilter>(*filter, type);
            // The field's type tells how to read the buffer; the filter's type tells just that it
            // is a number. The value is loaded before the call starts, so the filter may write its
            // text over it.
            switch (field.GetType()) {
            case 'N':
            case '$':
                numbers.FilterValue(buffer, room, Load<double>(buffer));
                break;
            case 'I':
                numbers.FilterValue(buffer, room, Load<int32_t>(buffer));
                break;
            case 'W':
                numbers.FilterValue(buffer, room, static_cast<int32_t>(Load<uint32_t>(buffer)));
                break;
            case 'S':
                numbers.FilterValue(buffer, room, Load<int16_t>(buffer));
                break;
            case 'U':
                numbers.FilterValue(buffer, room, static_cast<int16_t>(Load<uint16_t>(buffer)));
                break;
            default:
                KqThrowException("Unknown field type for numeric filter", kClassName);
            }
            break;
        }
        case KqFilter::kDateFilter:
        case KqFilter::kTimeFilter:
        case KqFilter::kTimestampFilter: {
            const KqTimestampFilter &stamps = FilterAs<KqTimestampFilter>(*filter, type);
            char digits[kTimestampLength + 1];
            // Starts from the blank timestamp, so that the part the filter does not deal with
            // holds defined digits.
            std::memcpy(digits, kBlankTimestamp, sizeof digits);
            TemporalPart part = PartOf(type);
            // The native form of a date holds the date's 8 digits; of a time
            // and a timestamp the whole timestamp text.
            uint32_t from = field.GetType() == 'D' ? 0 : part.offset;
            // A text too short for the part leaves the blank timestamp in place. That covers a
            // blank date, which arrives as an empty text, and a time filter on a date field, which
            // would need 9 characters where there are 8.
            if (std::strlen(buffer) >= from + part.width)
                std::memcpy(digits + part.offset, buffer + from, part.width);
            KqTimestamp timestamp;
            timestamp.SetString(digits);
            stamps.FilterTimestamp(buffer, static_cast<uint16_t>(room), timestamp);
            break;
        }
        default:
            KqThrowException("Unknown filter type", kClassName);
        }
    });
}

// Turns filtered text back into what PutField stores. True means the result is in out; false means
// that out is not to be used and the text is the value as it stands, unless the type is one that
// AlphaToField converts.
bool KqFileRecord::UnfilterField(KqField &field, const char *text, void *out, uint32_t outLength)
{
    return KqWithCallpath("UnfilterField", kClassName, [&]() -> bool {
        const KqFilter *filter = field.GetFilter();
        if (filter == nullptr)
            KqThrowException("No filter for UnfilterField request", kClassName);
        int8_t type = filter->GetFilterType();
        switch (type) {
        case KqFilter::kNoFilter:
            return AlphaToField(out, text, field.GetType());
        case KqFilter::kStringFilter: {
            KqString value(text);
            FilterAs<KqStringFilter>(*filter, type).UnfilterValue(value);
            CopyText(static_cast<char *>(out), outLength, value);
            return true;
        }
        case KqFilter::kNumberFilter: {
            double value = FilterAs<KqNumberFilter>(*filter, type).UnfilterValue(text);
            switch (field.GetType()) {
            case 'N':
            case '$':
                Store(out, value);
                break;
            case 'I':
            case 'W':
                // Goes through int64_t because a double beyond the range of int32_t may not be
                // converted to it directly. For a 'W' field 3000000000 becomes -1294967296, the
                // same four bytes, which PutField reads back as the unsigned 3000000000.
                Store(out, static_cast<int32_t>(static_cast<int64_t>(value)));
                break;
            case 'S':
            case 'U':
                // As above in two bytes: 60000 for a 'U' field is stored as -5536 and read back as
                // 60000.
                Store(out, static_cast<int16_t>(static_cast<int64_t>(value)));
                break;
            default:
                KqThrowException("Unknown field type for numeric filter", kClassName);
            }
            return true;
        }
        case KqFilter::kDateFilter:
        case KqFilter::kTimeFilter:
        case KqFilter::kTimestampFilter: {
            const KqTimestampFilter &stamps = FilterAs<KqTimestampFilter>(*filter, type);
            // Eight digits that form a real date are taken as already unfiltered, and the filter
            // is not asked. Zero months and days do not count as such a date and go through the
            // filter.
            if (type == KqFilter::kDateFilter && IsValidDateString(text, false, false))
                return false;
            KqTimestamp timestamp;
            // A definite starting value, for whatever part the filter does not set.
            timestamp.SetString(kBlankTimestamp);
            stamps.UnfilterTimestamp(timestamp, text);
            TemporalPart part = PartOf(type);
            char *target = static_cast<char *>(out);
            // Hands over just the digits of the filter's part, 8 for a date filter and 9 for a
            // time filter, which is the width PutTemporal asks for in a date or a time field.
            std::memcpy(target, timestamp.GetString() + part.offset, part.width);
            target[part.width] = '\0';
            return true;
        }
        default:
            KqThrowException("Unknown filter type", kClassName);
        }
    });
}

// Tries the field's own format first. Without a format, or when the format returns false, the text
// is converted as plain text, so the result has the meaning AlphaToField gives it.
bool KqFileRecord::UnformatField(KqField &field, const char *text, void *out)
{
    return KqWithCallpath("UnformatField()", kClassName, [&] {
        KqFormat *format = field.GetFormat();
        if (format != nullptr && format->UnFormat(text, out))
            return true;
        return AlphaToField(out, text, field.GetType());
    });
}

// Gives a field as text, cut to the caller's length. Unless formatted is set, the field's format
// option is ignored and the plain form is made. The work happens in a separate buffer that each
// step overwrites: native value, then text, then the copy to the caller.
void KqFileRecord::GetField(uint16_t n, char *buffer, uint32_t length, bool formatted)
{
    KqWithCallpath("GetField(unsigned short, char *, unsigned long, bool)", kClassName, [&] {
        KqField &field = FieldAt(n);
        // The native form first, in a work buffer large enough for any
        // fixed-size type, so that a short caller buffer is never overrun.
        uint32_t workSize = std::max<uint32_t>(length, kTextWorkSize);
        // A long binary field may need more than the usual work size; the byte added leaves a zero
        // after its last one.
        if (field.GetType() == 'Y')
            workSize = std::max<uint32_t>(workSize, static_cast<uint32_t>(field.GetLength()) + 1);
        KqResizableChunk work(static_cast<int32_t>(workSize), 0);
        char *native = work.AsPtr<char>();
        GetField(n, native, workSize);
        char mode = formatted ? field.GetFormatOption() : KqField::kPlain;
        switch (mode) {
        case KqField::kPlain:
            // Tested here because some blank native values would print as something: a blank 'L'
            // is 0 and would come out as "False".
            if (GetIsBlank(field.GetFieldNumber()))
                native[0] = '\0';
            else
                FieldToAlpha(native, workSize, field.GetType(), field.GetPrecision());
            break;
        case KqField::kFormatted: {
            KqFormat *format = field.GetFormat();
            // A negative result means the format did not produce a text, and the plain form takes
            // its place.
            if (format == nullptr || format->Format(native, false, true) < 0)
                FieldToAlpha(native, workSize, field.GetType(), field.GetPrecision());
            break;
        }
        case KqField::kFiltered:
            if (field.GetFilter() != nullptr)
                FilterField(field, native, workSize);
            else
                FieldToAlpha(native, workSize, field.GetType(), field.GetPrecision());
            break;
        default:
            KqThrowException("Unknown format type", kClassName);
        }
        // Needed for a memo that fills the work buffer, which leaves no NUL for CopyText to stop
        // at.
        native[workSize - 1] = '\0';
        CopyText(buffer, length, native);
    });
}

// Stores a date, time or timestamp given as digits. Characters after the needed width are ignored,
// so a date field accepts a full timestamp text and takes its first 8 digits.
void KqFileRecord::PutTemporal(uint16_t f, KqField &field, const char *text)
{
    char type = field.GetType();
    uint32_t width = type == '@' ? kTimestampLength : type == 'D' ? kDateLength : kTimeLength;
    // The text must hold the whole value in digits; a short or malformed text
    // would otherwise be read past its end or stored as a wrong value.
    bool valid = std::strlen(text) >= width;
    for (uint32_t i = 0; valid && i < width; ++i)
        valid = text[i] >= '0' && text[i] <= '9';
    if (!valid)
        KqThrowException("\"%s\" is not a valid %s value for field %s", kClassName, text,
                         type == '@'   ? "timestamp (YYYYMMDDhhmmssttt)"
                         : type == 'D' ? "date (YYYYMMDD)"
                                       : "time (hhmmssttt)",
                         field.GetName());
    char digits[kTimestampLength + 1];
    // The blank timestamp supplies the part the field does not have. For a time, "093000000" goes
    // in from offset 8 on and the date digits stay blank.
    std::memcpy(digits, kBlankTimestamp, sizeof digits);
    uint32_t offset = type == 'T' ? kTimeOffset : 0;
    std::memcpy(digits + offset, text, width);
    KqTimestamp timestamp;
    timestamp.SetString(digits);
    if (type == '@')
        PutTimestamp(f, timestamp);
    else if (type == 'D')
        PutDate(f, KqDate(timestamp));
    else
        PutTime(f, KqTime(timestamp));
}

// Converts the text by the chosen mode into a work buffer, then stores it through the putter of
// the field's type. Numbers are read from the work buffer; texts, dates, times, binary fields and
// memos come from whichever of the two buffers holds the value.
void KqFileRecord::PutField(uint16_t n, const char *text, int mode)
{
    KqWithCallpath("PutField()", kClassName, [&] {
        // An empty text is the way to blank a field, so an empty string cannot be stored as a
        // value through here.
        if (text == nullptr || text[0] == '\0') {
            PutBlank(n);
            return;
        }
        KqField &field = FieldAt(n);
        uint16_t f = field.GetFieldNumber();
        // The field's format option is used as a put mode from here on, so kPutPlain and
        // kPutFormatted must have the same values as the matching KqField options. A mode that is
        // neither of the two is handled as filtered.
        if (mode == kPutAsField)
            mode = field.GetFormatOption();
        // Room for any native value, and for a text as long as the field or
        // the text given, whichever is longer.
        uint32_t workSize = std::max<uint32_t>(
            kWorkSize + 1, static_cast<uint32_t>(std::strlen(text)) +
                               static_cast<uint32_t>(std::max<int16_t>(field.GetLength(), 0)) + 1);
        // Made of doubles so that the buffer is aligned for any native value, and rounded up to
        // whole ones: 33 bytes take 5 doubles, or 40 bytes. It starts as zeros.
        std::vector<double> storage((workSize + sizeof(double) - 1) / sizeof(double), 0.0);
        char *work = reinterpret_cast<char *>(storage.data());
        bool converted = false;
        if (mode == kPutPlain)
            converted = AlphaToField(work, text, field.GetType());
        else if (mode == kPutFormatted)
            converted = UnformatField(field, text, work);
        else
            converted = UnfilterField(field, text, work, workSize);
        // Unconverted text is used directly, so it must stay valid until the putter below returns.
        const char *source = converted ? work : text;
        switch (field.GetType()) {
        case 'N':
        case '$':
            PutNumber(f, Load<double>(work));
            break;
        case 'I':
            PutLong(f, Load<int32_t>(work));
            break;
        case 'L':
            PutBoolean(f, Load<uint8_t>(work) != 0);
            break;
        case 'S':
            PutShort(f, Load<int16_t>(work));
            break;
        case 'U':
            PutUnsignedShort(f, Load<uint16_t>(work));
            break;
        case 'W':
            PutUnsignedLong(f, Load<uint32_t>(work));
            break;
        case '@':
        case 'D':
        case 'T':
            // Both sources are checked in there, so a filter's or format's result gets the same
            // test for digits as text from the caller.
            PutTemporal(f, field, source);
            break;
        case 'A':
            PutAlpha(f, source);
            break;
        case 'Y': {
            // The field takes its length in bytes: a shorter text is padded
            // with zero bytes rather than read past its end.
            uint32_t size = static_cast<uint32_t>(std::max<int16_t>(field.GetLength(), 1));
            KqResizableChunk bytes(static_cast<int32_t>(size), 0);
            // A longer text is cut to the field's length, and no NUL is added when it fills the
            // field.
            std::memcpy(bytes.AsPtr<char>(), source, std::min<size_t>(size, std::strlen(source)));
            PutBinary(f, bytes.AsPtr<char>());
            break;
        }
        case 'B': {
            // The NUL is stored as part of the memo, so "abc" becomes 4 bytes and reads back as a
            // complete string.
            KqBlob blob(source, static_cast<uint32_t>(std::strlen(source) + 1));
            PutBLOB(f, blob);
            break;
        }
        default:
            KqThrowException("Invalid field type", kClassName);
        }
    });
}

void KqFileRecord::GetAllFields(char **values, uint16_t count, uint16_t start, uint32_t length)
{
    KqWithCallpath("GetAllFields()", kClassName, [&] {
        // Summed in 32 bits, since two 16-bit values may pass 65535: 65000 and 1000 must give
        // 66000 and be refused, not wrap to 464. A count of 0 means up to the last field.
        uint32_t end = count != 0 ? static_cast<uint32_t>(start) + count : GetFieldCount();
        if (end > GetFieldCount())
            KqThrowException("Attempt to GetFields past end of record", kClassName);
        for (uint32_t i = 0; i < end; ++i)
            GetField(static_cast<uint16_t>(i), values[i], length, true);
    });
}

// Puts each text by its field's own format option; a null or empty entry blanks its field. The
// range is checked before the first field changes, but a text that is refused later leaves the
// fields before it already changed.
void KqFileRecord::PutAllFields(const char *const *values, uint16_t count, uint16_t start)
{
    KqWithCallpath("PutAllFields()", kClassName, [&] {
        uint32_t end = count != 0 ? static_cast<uint32_t>(start) + count : GetFieldCount();
        if (end > GetFieldCount())
            KqThrowException("Attempt to PutFields past end of record", kClassName);
        // The array is indexed by field number, not from the start: with start 3 and count 2,
        // fields 3 and 4 take values[3] and values[4], and the entries before them are not read.
        for (uint32_t i = start; i < end; ++i)
            PutField(static_cast<uint16_t>(i), values[i], kPutAsField);
    });
}
