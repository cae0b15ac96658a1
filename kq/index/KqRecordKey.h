// One typed value taken from one or more fields of a record: a text, a
// binary string, a date or a number. Keys compare with keys of their own
// class, copy themselves, move their value between a record, a raw buffer
// and a stream, and give a comparable encoding: bytes whose unsigned
// byte-by-byte order (memcmp) is the order of the values. The value index
// keeps one per distinct value; the sort writes the encoding in front of
// every record and sorts on those bytes.
//
// Raw values (SetValue and GetValue with a buffer), by field type letter:
//   A        a NUL-terminated text; at most the key's length is taken
//   Y        the key's length in bytes
//   D        the 8 characters YYYYMMDD (no NUL); a text that is not a date,
//            such as the empty text of a blank date, is 00010101
//   S U I W  int16, uint16, int32, uint32 in native form
//   N $      a double
//   L        one byte, 0 or 1
//
// Comparing two keys of different classes raises std::bad_cast; keys are
// only compared with keys made for the same field or fields.
#pragma once

#include "kq/core/KqVector.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>

class KqInputStreamInterface;
class KqOutputStreamInterface;
class KqRecord;
class KqString;

class KqRecordKey
{
public:
    KqRecordKey() = default;
    KqRecordKey(const KqRecordKey &) = default;
    KqRecordKey &operator=(const KqRecordKey &) = delete;
    virtual ~KqRecordKey();

    virtual bool IsLessThan(const KqRecordKey &other) const = 0;
    virtual bool IsEqualTo(const KqRecordKey &other) const = 0;
    // The alternate order: the plain one, except for texts, which compare
    // without regard to the case of a-z.
    virtual bool IsAltLessThan(const KqRecordKey &other) const { return IsLessThan(other); }
    virtual bool IsAltEqualTo(const KqRecordKey &other) const { return IsEqualTo(other); }
    virtual KqRecordKey *Clone() const = 0;
    // A copy made in size bytes of space (aligned for any key), or null when
    // the class does not fit there: a value index keeps each value inside its
    // key, one allocation less per distinct value. The copy is ended by
    // calling its destructor, not by delete.
    virtual KqRecordKey *CloneInto(void *space, size_t size) const
    {
        (void)space;
        (void)size;
        return nullptr;
    }
    virtual void GetComparableKey(unsigned char *out) const = 0;
    virtual uint16_t GetComparableKeyLength() const = 0;
    virtual void GetValue(void *out) const = 0;
    virtual void GetValue(KqRecord &record, uint16_t fieldNumber) const = 0;
    // Base: into the first field of the list.
    virtual void GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const;
    virtual uint16_t GetLength() const = 0;
    virtual void Read(KqInputStreamInterface &stream) = 0;
    virtual void SetComparableKey(const unsigned char *in) = 0;
    virtual void SetValue(const void *in) = 0;
    virtual void SetValue(KqRecord &record, uint16_t fieldNumber) = 0;
    // Base: from the first field of the list.
    virtual void SetValue(KqRecord &record, const KqVector<uint16_t> &fields);
    virtual void Write(KqOutputStreamInterface &stream) const = 0;
    // Appends a readable form of the value.
    virtual void Dump(KqString &out) const = 0;

    // An empty key of the class a field type letter calls for.
    static KqRecordKey *Instantiate(char type, int16_t length);
    // A key holding the value of one field, or of several fields.
    static KqRecordKey *Extract(KqRecord &record, uint16_t fieldNumber);
    static KqRecordKey *Extract(KqRecord &record, const KqVector<uint16_t> &fields);
    // One text or binary key over fields that are all of type 'A' or all of
    // type 'Y', without a value yet; null otherwise.
    static KqRecordKey *GetConsolidatedKey(KqRecord &record, const KqVector<uint16_t> &fields);

protected:
    template <class Key> static KqRecordKey *PlaceCopy(const Key &key, void *space, size_t size)
    {
        return sizeof(Key) <= size ? new (space) Key(key) : nullptr;
    }
    // Keys of bytes order by their common bytes under compare (memcmp's
    // answer), then the shorter first; they are equal only at one length.
    template <class Compare>
    static bool BytesLess(const void *left, uint16_t leftLength, const void *right,
                          uint16_t rightLength, Compare compare)
    {
        uint16_t common = leftLength < rightLength ? leftLength : rightLength;
        int order = compare(left, right, common);
        return order < 0 || (order == 0 && leftLength < rightLength);
    }
    template <class Compare>
    static bool BytesEqual(const void *left, uint16_t leftLength, const void *right,
                           uint16_t rightLength, Compare compare)
    {
        return leftLength == rightLength && compare(left, right, leftLength) == 0;
    }
    // The fields of a key of length bytes lie side by side: part(field,
    // offset, width) for each in turn. Fields wider than the key are refused
    // in the class's name before any part is reached beyond it.
    static void ForEachFieldPart(
        KqRecord &record, const KqVector<uint16_t> &fields, uint16_t length, const char *className,
        const std::function<void(uint16_t field, uint32_t offset, uint32_t width)> &part);
};
