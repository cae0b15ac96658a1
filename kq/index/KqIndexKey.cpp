/*
 * Keeps one value with its records in one of three states: a sorted list, a decoded set in m_set,
 * or a set still in its stored bytes, described by m_stored. ReadStored produces the last state,
 * and Load turns it into a decoded set before its records are changed or handed out. SetRecord and
 * AppendSet move a growing list to a set through ConvertArrayToSet; deleting records does not turn
 * it back. Counts can be asked for without decoding.
 */
#include "kq/index/KqIndexKey.h"

#include "kq/core/KqException.h"
#include "kq/core/KqString.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqMemoryInputStream.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqVector.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqRecordKeyAlpha.h"
#include "kq/index/KqRecordKeyBinary.h"
#include "kq/index/KqRecordKeyDate.h"
#include "kq/index/KqRecordKeyNumeric.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>

namespace {
constexpr const char *kClassName = "KqIndexKey";
// Text values shorter than this are stored in a slot of this many bytes.
constexpr uint16_t kShortTextSlot = 8;
// Longer text values are followed by this many zero bytes.
constexpr uint32_t kLongTextPadding = 2;

// Goes by the object's dynamic class, so a class derived from KqRecordKeyAlpha counts as text too.
bool IsText(const KqRecordKey &value) { return dynamic_cast<const KqRecordKeyAlpha *>(&value); }
} // namespace

// ---- The record list ------------------------------------------------------------

KqIndexKey::RecordList::RecordList(const RecordList &other) : m_inline{}
{
    // Starting inline and empty, the copy takes room for the other list's count, not for its spare
    // capacity.
    Assign(other.begin(), other.end());
}

void KqIndexKey::RecordList::Release()
{
    // m_capacity alone tells which member of the union is in use, so it must return to kInline
    // whenever the heap block goes. The list is then empty and can be filled again.
    if (m_capacity > kInline)
        delete[] m_heap;
    m_capacity = kInline;
    m_size = 0;
}

void KqIndexKey::RecordList::Reserve(size_t count)
{
    if (count <= m_capacity)
        return;
    // Past this check m_capacity is below count, which is at most 2^31 - 1, so twice the capacity
    // still fits in 32 bits. Doubling keeps repeated PushBack calls from copying each time: the
    // room goes 2, 4, 8, 16.
    if (count > std::numeric_limits<uint32_t>::max() / 2)
        throw std::bad_alloc();
    const auto capacity = static_cast<uint32_t>(std::max<size_t>(count, 2 * size_t{m_capacity}));
    auto *room = new int32_t[capacity];
    std::copy(begin(), end(), room);
    // Release zeroes m_size, so the size is saved first. m_heap is set only after the elements are
    // copied out, because it shares its bytes with the inline records.
    const uint32_t size = m_size;
    Release();
    m_heap = room;
    m_capacity = capacity;
    m_size = size;
}

void KqIndexKey::RecordList::Insert(const int32_t *place, int32_t record)
{
    // The place becomes an offset before Reserve, which may move the elements and leave the
    // pointer dangling.
    const size_t at = static_cast<size_t>(place - begin());
    Reserve(size_t{m_size} + 1);
    int32_t *data = Data();
    // Copied from the back because source and target overlap; going forward would overwrite
    // elements not yet moved.
    std::copy_backward(data + at, data + m_size, data + m_size + 1);
    data[at] = record;
    ++m_size;
}

// The place must be that of a listed record, not end(), since the size drops by one in either
// case.
void KqIndexKey::RecordList::Erase(const int32_t *place)
{
    int32_t *data = Data();
    const size_t at = static_cast<size_t>(place - data);
    std::copy(data + at + 1, data + m_size, data + at);
    --m_size;
}

void KqIndexKey::RecordList::PushBack(int32_t record)
{
    Reserve(size_t{m_size} + 1);
    Data()[m_size++] = record;
}

void KqIndexKey::RecordList::Assign(const int32_t *first, const int32_t *last)
{
    const auto count = static_cast<size_t>(last - first);
    // Emptied first, so that Reserve copies none of the old records if it has to grow.
    m_size = 0;
    Reserve(count);
    std::copy(first, last, Data());
    m_size = static_cast<uint32_t>(count);
}

void KqIndexKey::RecordList::Write(KqOutputStreamInterface &stream) const
{
    KqWriteInt32Array(stream, begin(), size(), 0);
}

int32_t KqIndexKey::RecordList::Read(KqInputStreamInterface &stream)
{
    // The elements go through one buffer of the thread's, kept from read to
    // read, so that a small list costs no allocation.
    thread_local std::vector<int32_t, KqAllocator<int32_t>> elements;
    const int32_t lowerBound = KqReadInt32Array(stream, elements);
    Assign(elements.data(), elements.data() + elements.size());
    // A buffer with room for more than 65536 elements (256 KiB) is swapped away and freed, so one
    // long list does not hold that memory for the rest of the thread.
    if (elements.capacity() > 65536)
        std::vector<int32_t, KqAllocator<int32_t>>().swap(elements);
    return lowerBound;
}

// ---- The key ---------------------------------------------------------------------

void KqIndexKey::TakeValue(const KqRecordKey &value)
{
    // The values of an index's field types all fit.
    static_assert(
        sizeof(KqRecordKeyAlpha) <= kValueRoom && sizeof(KqRecordKeyBinary) <= kValueRoom &&
        sizeof(KqRecordKeyDate) <= kValueRoom && sizeof(KqRecordKeyNumeric<double>) <= kValueRoom);
    // The key must hold no value here, as an earlier one would be overwritten without being
    // destroyed. When CloneInto answers null, a separate clone is made and the room holds its
    // address, which Value() follows.
    if (value.CloneInto(m_valueRoom, sizeof m_valueRoom) == nullptr) {
        KqRecordKey *outside = value.Clone();
        new (m_valueRoom) KqRecordKey *(outside);
        m_valueOutside = true;
    }
    m_hasValue = true;
}

void KqIndexKey::DropValue()
{
    if (!m_hasValue)
        return;
    // An outside value is a heap object and is deleted. One inside the key has no allocation of
    // its own, so only its destructor runs.
    if (m_valueOutside)
        delete Value();
    else
        Value()->~KqRecordKey();
    m_hasValue = false;
    m_valueOutside = false;
}

// Deleting m_stored frees just the description of the stored set; the bytes and the name it points
// to belong to others.
void KqIndexKey::DropSet()
{
    delete m_set;
    m_set = nullptr;
    delete m_stored;
    m_stored = nullptr;
}

KqIndexKey::KqIndexKey(char type, int32_t length, int32_t numRecords) : m_numRecords(numRecords)
{
    KqWithCallpath("Constructor()", kClassName, [&] {
        // Serves as a pattern only: TakeValue clones it into the key, and this instance goes at
        // the end of the block.
        std::unique_ptr<KqRecordKey> value(
            KqRecordKey::Instantiate(type, static_cast<int16_t>(length)));
        TakeValue(*value);
    });
}

KqIndexKey::KqIndexKey(const KqIndexKey &other)
    : m_list(other.m_list), m_numRecords(other.m_numRecords),
      m_listLowerBound(other.m_listLowerBound)
{
    KqWithCallpath("Copy()", kClassName, [&] {
        // Decoding the other key first means the copy never depends on the file's bytes staying in
        // memory.
        other.Load();
        if (other.m_set != nullptr)
            m_set = new KqSet(*other.m_set);
        // The destructor does not run when a constructor throws, so the set copied above has to be
        // freed here. The list, a finished member, frees itself.
        try {
            TakeValue(other.GetValue());
        } catch (...) {
            DropSet();
            throw;
        }
    });
}

KqIndexKey::~KqIndexKey()
{
    DropValue();
    DropSet();
}

// Const methods come here too and change the mutable pointers, so threads sharing a key need a
// lock while its set is still stored.
void KqIndexKey::Load() const
{
    if (m_stored == nullptr)
        return;
    KqWithCallpath("Load()", kClassName, [&] {
        auto set = std::make_unique<KqSet>();
        set->TakeStored(m_stored->bytes, m_stored->size, m_stored->count);
        // The count the reading went by is held against the bits now; a set
        // that fails is the file's damage, for which its owner builds the
        // index again.
        if (!set->HoldsItsCount()) {
            // Throwing from here frees the new set and leaves m_stored in place, so a later Load
            // decodes and checks again.
            KqIndexFileDamaged damaged;
            KqString message;
            message.printf("Index file \"%s\" is damaged: a record set selects other than its "
                           "count of %ld records",
                           m_stored->name, static_cast<long>(m_stored->count));
            damaged.SetMessageText(message);
            damaged.SetClassName(kClassName);
            throw damaged;
        }
        m_set = set.release();
        delete m_stored;
        m_stored = nullptr;
    });
}

int32_t KqIndexKey::GetSetNumRecords() const
{
    // Answers from the measured figure, without decoding. Reading a set leaves m_numRecords alone,
    // so the two can differ until the caller has compared them.
    if (m_stored != nullptr)
        return m_stored->numRecords;
    return m_set != nullptr ? m_set->GetNumRecords() : m_numRecords;
}

void KqIndexKey::ConvertArrayToSet()
{
    KqWithCallpath("ConvertArrayToSet()", kClassName, [&] {
        Load();
        if (m_set != nullptr)
            return;
        // The set is filled completely before the list is released, so an exception on the way
        // leaves the key with its list.
        auto set = std::make_unique<KqSet>(m_numRecords, false);
        for (int32_t record : m_list)
            set->SelectRecord(record, true);
        m_list.Release();
        m_set = set.release();
    });
}

void KqIndexKey::SetRecord(int32_t recordNumber)
{
    KqWithCallpath("SetRecord", kClassName, [&] {
        Load();
        // The test uses the size before the insertion. With 320 records the limit is 320 / 32 + 1
        // = 11, so a call that finds 11 listed converts first, even if its record is already among
        // them.
        if (m_set == nullptr && GetShouldConvertToSet(static_cast<uint32_t>(m_list.size()),
                                                      static_cast<uint32_t>(m_numRecords)))
            ConvertArrayToSet();
        if (m_set != nullptr) {
            m_set->SelectRecord(recordNumber, true);
            return;
        }
        // The search gives the place that keeps the list ascending and also shows a duplicate: 5
        // given to {3, 5, 9} changes nothing.
        const int32_t *place = std::lower_bound(m_list.begin(), m_list.end(), recordNumber);
        if (place == m_list.end() || *place != recordNumber)
            m_list.Insert(place, recordNumber);
    });
}

void KqIndexKey::SetRecords(const int32_t *records, size_t count)
{
    // The list can be filled in one step only if the key is an empty list, the input is strictly
    // ascending and SetRecord would not have converted on the way. Its last call would see count -
    // 1 records, hence the subtraction: with 320 records in the file, 11 stay a list and 12 do
    // not.
    const bool plainList =
        !GetIsSet() && m_list.empty() &&
        (count == 0 || !GetShouldConvertToSet(static_cast<uint32_t>(count) - 1,
                                              static_cast<uint32_t>(m_numRecords))) &&
        std::adjacent_find(records, records + count, std::greater_equal<int32_t>()) ==
            records + count;
    if (!plainList) {
        for (size_t r = 0; r < count; ++r)
            SetRecord(records[r]);
        return;
    }
    KqWithStdCallpath("SetRecord", kClassName, [&] { m_list.Assign(records, records + count); });
}

void KqIndexKey::InsertRecord(int32_t recordNumber)
{
    KqWithCallpath("InsertRecord()", kClassName, [&] {
        Load();
        // For a list, inserting 4 turns {2, 4, 7} into {2, 5, 8}. The new record itself is not
        // listed by this; SetRecord has to add it if it holds the value.
        if (m_set != nullptr)
            m_set->AddToSet(recordNumber, false);
        else
            UpdateRecordNumbers(recordNumber, 1);
        ++m_numRecords;
    });
}

bool KqIndexKey::DeleteRecordIsEmpty(int32_t recordNumber)
{
    return KqWithCallpath("DeleteRecordIsEmpty()", kClassName, [&] {
        Load();
        if (m_set != nullptr) {
            m_set->DeleteFromSet(recordNumber);
        } else if (!m_list.empty()) {
            // The record is taken out before the others are shifted, because the shift would move
            // it as well. Deleting 4 from {2, 4, 7} gives {2, 7} and then {2, 6}; shifting first
            // would leave a false 3.
            const int32_t *place = std::lower_bound(m_list.begin(), m_list.end(), recordNumber);
            if (place != m_list.end() && *place == recordNumber)
                m_list.Erase(place);
            UpdateRecordNumbers(recordNumber, -1);
        }
        bool empty = Empty();
        --m_numRecords;
        return empty;
    });
}

// Walks back from the end and stops at the first number below recordNumber, which relies on the
// ascending order. Does nothing for a set, whether stored or decoded.
void KqIndexKey::UpdateRecordNumbers(int32_t recordNumber, int16_t delta)
{
    if (GetIsSet())
        return;
    for (int32_t *element = m_list.end(); element != m_list.begin() && element[-1] >= recordNumber;
         --element)
        element[-1] += delta;
}

bool KqIndexKey::Empty()
{
    return KqWithCallpath("Empty()", kClassName, [&] {
        Load();
        return m_set != nullptr ? m_set->GetCount() == 0 : m_list.empty();
    });
}

// The key keeps its form: a set is reset to the new size instead of becoming a list, and a list
// keeps its allocated room.
void KqIndexKey::Resize(int32_t numRecords)
{
    KqWithCallpath("Resize()", kClassName, [&] {
        Load();
        m_numRecords = numRecords;
        if (m_set != nullptr)
            m_set->Reset(numRecords, false);
        else
            m_list.Clear();
    });
}

void KqIndexKey::AppendSet(KqSet &block, uint32_t total)
{
    KqWithCallpath("AppendSet()", kClassName, [&] {
        Load();
        if (total == 0)
            total = static_cast<uint32_t>(m_numRecords);
        // Unlike in SetRecord, the new records are counted before the test: with a total of 320, 8
        // listed and 3 in the block make 11 and convert now.
        if (m_set == nullptr && GetShouldConvertToSet(static_cast<uint32_t>(block.GetCount()) +
                                                          static_cast<uint32_t>(m_list.size()),
                                                      total))
            ConvertArrayToSet();
        if (m_set != nullptr) {
            m_set->ByteAppend(block);
        } else {
            // The block numbers its members from 1, and 0 ends the walk. Adding the records
            // counted so far gives the file's numbers, so with 100 before it member 3 becomes 103,
            // and plain appending keeps the order. m_numRecords may therefore grow only after this
            // loop.
            for (int32_t member = block.GetNextInSet(0); member != 0;
                 member = block.GetNextInSet(member))
                m_list.PushBack(member + m_numRecords);
        }
        m_numRecords += block.GetNumRecords();
    });
}

// A set still in its stored form is left alone, as m_set is null then, so compressing does not
// force a decoding.
void KqIndexKey::Compress()
{
    if (m_set != nullptr && !m_set->GetIsCompressed())
        m_set->PrivateCompress();
}

void KqIndexKey::GetSet(KqSet &result) const
{
    KqWithCallpath("GetSet()", kClassName, [&] {
        Load();
        if (m_set != nullptr) {
            result.OrSet(*m_set);
            return;
        }
        for (int32_t record : m_list)
            result.SelectRecord(record, true);
    });
}

void KqIndexKey::GetSet(KqSet &result, const KqSet &mask) const
{
    KqWithCallpath("GetSet()", kClassName, [&] {
        Load();
        // The set operations expand a compressed mask in place; its records
        // stay the same.
        KqSet &bits = const_cast<KqSet &>(mask);
        if (m_set != nullptr) {
            result.MaskedOrSet(*m_set, bits);
            return;
        }
        bits.PrivateExpand();
        // The first record goes in through SelectRecord, after which the result counts as expanded
        // and Put can be used for the others.
        bool resultExpanded = false;
        for (int32_t record : m_list) {
            // Tested against the mask's size before Holds is asked about the record.
            if (record < 1 || record > bits.GetNumRecords())
                KqThrowException("Set record value of %ld not valid for set with %ld records.",
                                 "KqSet", static_cast<long>(record),
                                 static_cast<long>(bits.GetNumRecords()));
            if (!bits.Holds(record))
                continue;
            // A record outside the result is refused by SelectRecord.
            if (!resultExpanded || record > result.GetNumRecords()) {
                result.SelectRecord(record, true);
                resultExpanded = true;
                continue;
            }
            result.Put(record, true);
        }
    });
}

int32_t KqIndexKey::GetCount() const
{
    // This count comes from measuring the stored form; it is held against the actual bits only
    // when Load decodes the set.
    if (m_stored != nullptr)
        return m_stored->count;
    if (m_set != nullptr)
        return m_set->GetCount();
    return static_cast<int32_t>(m_list.size());
}

// Order and equality look at the value alone, so two keys with different records can be equal.
bool KqIndexKey::operator<(const KqIndexKey &other) const
{
    return Value()->IsLessThan(other.GetValue());
}

bool KqIndexKey::operator==(const KqIndexKey &other) const
{
    return Value()->IsEqualTo(other.GetValue());
}

// Takes pointers, so it can serve as the comparison when sorting an array of key pointers by the
// alternative order.
bool KqIndexKey::AltLess(const KqIndexKey *left, const KqIndexKey *right)
{
    return left->Value()->IsAltLessThan(right->GetValue());
}

bool KqIndexKey::AltEqual(const KqIndexKey *left, const KqIndexKey *right)
{
    return left->Value()->IsAltEqualTo(right->GetValue());
}

void KqIndexKey::WriteValue(KqOutputStreamInterface &stream, const KqRecordKey &value)
{
    unsigned char slot[kShortTextSlot] = {};
    if (IsText(value)) {
        // A text of length 5 fills the start of the slot and the zeros after it go out too, so
        // short values take 8 bytes whatever their length.
        if (value.GetLength() < kShortTextSlot) {
            value.GetValue(slot);
            stream.Write(slot, kShortTextSlot);
        } else {
            value.Write(stream);
            // The slot has not been filled on this path, so its first bytes are the zeros needed
            // as padding.
            stream.Write(slot, kLongTextPadding);
        }
    } else {
        value.Write(stream);
    }
}

void KqIndexKey::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        Load();
        WriteValue(stream, GetValue());
        // Tells ReadIndexSet which form follows. It is taken after Load, when m_set alone decides
        // between set and list.
        stream.WriteBool(m_set != nullptr);
        if (m_set != nullptr)
            m_set->Write(stream);
        else
            m_list.Write(stream);
    });
}

void KqIndexKey::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] {
        ReadValue(stream);
        ReadIndexSet(stream);
    });
}

void KqIndexKey::ReadValue(KqInputStreamInterface &stream)
{
    KqWithCallpath("ReadValue()", kClassName, [&] {
        if (IsText(GetValue())) {
            // The layout is chosen by the length of the value already in the key, so the key must
            // have been constructed with the type and length that were written.
            if (Value()->GetLength() < kShortTextSlot) {
                // One byte longer than the slot and zeroed, so the text has an end even if all 8
                // stored bytes are non-zero.
                char slot[kShortTextSlot + 1] = {};
                stream.Read(slot, kShortTextSlot, true);
                Value()->SetValue(slot);
            } else {
                Value()->Read(stream);
                unsigned char padding[kLongTextPadding];
                // The padding is read only to bring the stream to the bool that follows the value.
                stream.Read(padding, kLongTextPadding, true);
            }
        } else {
            Value()->Read(stream);
        }
    });
}

void KqIndexKey::ReadIndexSet(KqInputStreamInterface &stream)
{
    KqWithCallpath("ReadIndexSet()", kClassName, [&] {
        bool isSet = stream.ReadBool();
        if (isSet) {
            // The set takes its size from the stream; the index checks it.
            auto set = std::make_unique<KqSet>();
            // The new set is still apart from the key here, so a read that throws leaves the old
            // records in place.
            set->Read(stream);
            DropSet();
            m_list.Release();
            m_set = set.release();
        } else {
            // The list is read before the set goes: a read that fails
            // leaves the key as it was.
            m_listLowerBound = m_list.Read(stream) != 0;
            DropSet();
        }
    });
}

void KqIndexKey::ReadStored(KqMemoryInputStream &stream, const char *name)
{
    KqWithCallpath("ReadStored()", kClassName, [&] {
        ReadValue(stream);
        // Looks at the form byte without consuming it, since ReadIndexSet reads it again for a
        // list. An exhausted stream goes the same way and is met by that method's own read.
        if (stream.GetRemaining() == 0 || stream.Here()[0] == 0) {
            ReadIndexSet(stream);
            return;
        }
        stream.Skip(1);
        int32_t numRecords = 0;
        int32_t members = 0;
        // Fills in the set's record count and member count and answers the length of its stored
        // form, which is how far the stream must move on.
        size_t size =
            KqSet::MeasureStored(stream.Here(), stream.GetRemaining(), numRecords, members);
        // Made before the stream moves on, because it keeps the address where the set begins. The
        // old records are dropped only after this has succeeded.
        auto stored = std::make_unique<StoredSet>(
            StoredSet{stream.Here(), name, static_cast<uint32_t>(size), numRecords, members});
        stream.Skip(size);
        DropSet();
        m_list.Release();
        m_stored = stored.release();
    });
}
