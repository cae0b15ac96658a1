/*
 * Creates keys to match field types and supplies the shared handling of field lists. Instantiate
 * picks the class from a type letter, and Extract for a single field adds the value. For a list,
 * Extract first asks GetConsolidatedKey for one text or binary key and otherwise builds a
 * KqMultiRecordKey with a component per field. ForEachFieldPart serves keys that lay several
 * fields side by side in one buffer.
 */
#include "kq/index/KqRecordKey.h"

#include "kq/core/KqException.h"
#include "kq/file/KqRecord.h"
#include "kq/index/KqMultiRecordKey.h"
#include "kq/index/KqRecordKeyAlpha.h"
#include "kq/index/KqRecordKeyBinary.h"
#include "kq/index/KqRecordKeyDate.h"
#include "kq/index/KqRecordKeyNumeric.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqRecordKey";
} // namespace

KqRecordKey::~KqRecordKey() = default;

void KqRecordKey::GetValue(KqRecord &record, const KqVector<uint16_t> &fields) const
{
    KqWithCallpath("GetValue()", kClassName, [&] { GetValue(record, fields[0]); });
}

void KqRecordKey::SetValue(KqRecord &record, const KqVector<uint16_t> &fields)
{
    KqWithCallpath("SetValue()", kClassName, [&] { SetValue(record, fields[0]); });
}

void KqRecordKey::ForEachFieldPart(
    KqRecord &record, const KqVector<uint16_t> &fields, uint16_t length, const char *className,
    const std::function<void(uint16_t field, uint32_t offset, uint32_t width)> &part)
{
    // With a length of 10, fields of 4 and 6 bytes give parts at offsets 0 and 4. A further 1-byte
    // field makes 11 and raises, though the first two parts have been handed over by then. Fields
    // that fill less than the key are accepted.
    uint32_t offset = 0;
    for (uint16_t field : fields) {
        uint32_t width = static_cast<uint32_t>(record.GetFieldLength(field));
        if (offset + width > length)
            KqThrowException("Key of length %u is too short for its fields", className,
                             static_cast<unsigned>(length));
        part(field, offset, width);
        offset += width;
    }
}

KqRecordKey *KqRecordKey::Instantiate(char type, int16_t length)
{
    // The return type is spelled out because the branches return pointers to different classes,
    // from which a lambda cannot deduce one type.
    return KqWithCallpath("Instantiate()", kClassName, [&]() -> KqRecordKey * {
        // A negative length counts as 0. Only 'A' and 'Y' use the length; the other classes are
        // made without one.
        uint16_t n = static_cast<uint16_t>(length < 0 ? 0 : length);
        switch (type) {
        case 'A':
            return new KqRecordKeyAlpha(n);
        case 'Y':
            return new KqRecordKeyBinary(n);
        case 'D':
            return new KqRecordKeyDate();
        case 'S':
            return new KqRecordKeyNumeric<int16_t>();
        case 'U':
            return new KqRecordKeyNumeric<uint16_t>();
        case 'I':
            return new KqRecordKeyNumeric<int32_t>();
        case 'W':
            return new KqRecordKeyNumeric<uint32_t>();
        case 'N':
        case '$': // a currency is a double like a number
            return new KqRecordKeyNumeric<double>();
        case 'L':
            return new KqRecordKeyNumeric<bool>();
        default:
            KqThrowException("Field type is '%c', an unknown type.", kClassName, type);
        }
    });
}

KqRecordKey *KqRecordKey::Extract(KqRecord &record, uint16_t fieldNumber)
{
    return KqWithCallpath("Extract()", kClassName, [&]() -> KqRecordKey * {
        char type = record.GetFieldType(fieldNumber);
        switch (type) {
        case 'A':
            return new KqRecordKeyAlpha(record, fieldNumber);
        case 'Y':
            return new KqRecordKeyBinary(record, fieldNumber);
        case 'D':
        case 'S':
        case 'U':
        case 'I':
        case 'W':
        case 'N':
        case '$':
        case 'L': {
            // The unique_ptr frees the key if SetValue raises. Length 0 will do, as Instantiate
            // ignores it for these types.
            std::unique_ptr<KqRecordKey> key(Instantiate(type, 0));
            key->SetValue(record, fieldNumber);
            return key.release();
        }
        default:
            KqThrowException("Field type of field %d is '%c', an unknown type.", kClassName,
                             static_cast<int>(fieldNumber), type);
        }
    });
}

KqRecordKey *KqRecordKey::Extract(KqRecord &record, const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("Extract()", kClassName, [&]() -> KqRecordKey * {
        if (fields.empty())
            KqThrowException("A key needs at least one field", kClassName);
        if (fields.size() == 1)
            return Extract(record, fields[0]);
        if (KqRecordKey *consolidated = GetConsolidatedKey(record, fields))
            return consolidated;
        auto multi = std::make_unique<KqMultiRecordKey>();
        // Component order is field order, so the first field weighs most in comparisons.
        for (uint16_t field : fields)
            multi->AddComponent(Extract(record, field));
        return multi.release();
    });
}

KqRecordKey *KqRecordKey::GetConsolidatedKey(KqRecord &record, const KqVector<uint16_t> &fields)
{
    return KqWithCallpath("GetConsolidatedKey()", kClassName, [&]() -> KqRecordKey * {
        if (fields.empty())
            return nullptr;
        // The first field sets the type, and one field of another type ends the attempt: 'A' with
        // 'A' consolidates, while 'A' with 'Y' gives null and leaves the caller to use components.
        char type = record.GetFieldType(fields[0]);
        if (type != 'A' && type != 'Y')
            return nullptr;
        int32_t length = 0;
        for (uint16_t field : fields) {
            if (record.GetFieldType(field) != type)
                return nullptr;
            length += record.GetFieldLength(field);
        }
        // Checked before the casts to uint16_t, which would wrap: 65540 would become 4. Summing in
        // int32_t keeps the true total visible here.
        if (length > 65534)
            KqThrowException("A key of %d bytes is too long", kClassName, length);
        if (type == 'A')
            return new KqRecordKeyAlpha(static_cast<uint16_t>(length));
        return new KqRecordKeyBinary(static_cast<uint16_t>(length));
    });
}
