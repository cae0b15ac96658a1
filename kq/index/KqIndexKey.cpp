#include "kq/index/KqIndexKey.h"

#include "kq/core/KqException.h"
#include "kq/core/KqString.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqMemoryInputStream.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqSet.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqRecordKey.h"
#include "kq/index/KqRecordKeyAlpha.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {
constexpr const char *kClassName = "KqIndexKey";
// Text values shorter than this are stored in a slot of this many bytes.
constexpr uint16_t kShortTextSlot = 8;
// Longer text values are followed by this many zero bytes.
constexpr uint32_t kLongTextPadding = 2;

bool IsText(const KqRecordKey &value) { return dynamic_cast<const KqRecordKeyAlpha *>(&value); }
} // namespace

KqIndexKey::KqIndexKey(char type, int32_t length, int32_t numRecords)
    : m_value(nullptr), m_list(nullptr), m_set(nullptr), m_numRecords(numRecords)
{
    KqWithCallpath("Constructor()", kClassName, [&] {
        std::unique_ptr<KqRecordKey> value(
            KqRecordKey::Instantiate(type, static_cast<int16_t>(length)));
        m_list = new KqVector<int32_t>();
        m_value = value.release();
    });
}

KqIndexKey::KqIndexKey(const KqIndexKey &other)
    : m_value(nullptr), m_list(nullptr), m_set(nullptr), m_numRecords(other.m_numRecords)
{
    KqWithCallpath("Copy()", kClassName, [&] {
        other.Load();
        std::unique_ptr<KqRecordKey> value(other.m_value->Clone());
        if (other.m_list != nullptr)
            m_list = new KqVector<int32_t>(*other.m_list);
        else if (other.m_set != nullptr)
            m_set = new KqSet(*other.m_set);
        m_value = value.release();
    });
}

KqIndexKey::~KqIndexKey()
{
    delete m_value;
    delete m_list;
    delete m_set;
}

void KqIndexKey::Load() const
{
    if (m_stored == nullptr)
        return;
    KqWithCallpath("Load()", kClassName, [&] {
        auto set = std::make_unique<KqSet>();
        set->TakeStored(m_stored, m_storedSize, m_storedCount);
        // The count the reading went by is held against the bits now; a set
        // that fails is the file's damage, for which its owner builds the
        // index again.
        if (!set->HoldsItsCount()) {
            KqIndexFileDamaged damaged;
            KqString message;
            message.printf("Index file \"%s\" is damaged: a record set selects other than its "
                           "count of %ld records",
                           m_storedName, static_cast<long>(m_storedCount));
            damaged.SetMessageText(message);
            damaged.SetClassName(kClassName);
            throw damaged;
        }
        m_set = set.release();
        m_stored = nullptr;
    });
}

int32_t KqIndexKey::GetSetNumRecords() const
{
    if (m_stored != nullptr)
        return m_storedNumRecords;
    return m_set != nullptr ? m_set->GetNumRecords() : m_numRecords;
}

void KqIndexKey::CheckPointers() const
{
    Load();
    if ((m_list == nullptr) == (m_set == nullptr))
        KqThrowException("No index pointers", kClassName);
}

void KqIndexKey::ConvertArrayToSet()
{
    KqWithCallpath("ConvertArrayToSet()", kClassName, [&] {
        CheckPointers();
        if (m_set != nullptr)
            return;
        auto set = std::make_unique<KqSet>(m_numRecords, false);
        for (int32_t record : *m_list)
            set->SelectRecord(record, true);
        delete m_list;
        m_list = nullptr;
        m_set = set.release();
    });
}

void KqIndexKey::SetRecord(int32_t recordNumber)
{
    KqWithCallpath("SetRecord", kClassName, [&] {
        CheckPointers();
        if (m_list != nullptr && GetShouldConvertToSet(static_cast<uint32_t>(m_list->size()),
                                                       static_cast<uint32_t>(m_numRecords)))
            ConvertArrayToSet();
        if (m_set != nullptr) {
            m_set->SelectRecord(recordNumber, true);
            return;
        }
        auto place = std::lower_bound(m_list->begin(), m_list->end(), recordNumber);
        if (place == m_list->end() || *place != recordNumber)
            m_list->insert(place, recordNumber);
    });
}

void KqIndexKey::SetRecords(const std::vector<int32_t> &records)
{
    const bool plainList =
        m_list != nullptr && m_list->empty() &&
        (records.empty() || !GetShouldConvertToSet(static_cast<uint32_t>(records.size()) - 1,
                                                   static_cast<uint32_t>(m_numRecords))) &&
        std::adjacent_find(records.begin(), records.end(), std::greater_equal<int32_t>()) ==
            records.end();
    if (!plainList) {
        for (int32_t r : records)
            SetRecord(r);
        return;
    }
    KqWithStdCallpath("SetRecord", kClassName, [&] {
        m_list->reserve(records.size());
        m_list->assign(records.begin(), records.end());
    });
}

void KqIndexKey::InsertRecord(int32_t recordNumber)
{
    KqWithCallpath("InsertRecord()", kClassName, [&] {
        CheckPointers();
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
        CheckPointers();
        if (m_set != nullptr) {
            m_set->DeleteFromSet(recordNumber);
        } else if (!m_list->empty()) {
            auto place = std::lower_bound(m_list->begin(), m_list->end(), recordNumber);
            if (place != m_list->end() && *place == recordNumber)
                m_list->erase(place);
            UpdateRecordNumbers(recordNumber, -1);
        }
        bool empty = Empty();
        --m_numRecords;
        return empty;
    });
}

void KqIndexKey::UpdateRecordNumbers(int32_t recordNumber, int16_t delta)
{
    if (m_list == nullptr)
        return;
    for (auto element = m_list->rbegin(); element != m_list->rend() && *element >= recordNumber;
         ++element)
        *element += delta;
}

bool KqIndexKey::Empty()
{
    return KqWithCallpath("Empty()", kClassName, [&] {
        CheckPointers();
        return m_set != nullptr ? m_set->GetCount() == 0 : m_list->empty();
    });
}

void KqIndexKey::Resize(int32_t numRecords)
{
    KqWithCallpath("Resize()", kClassName, [&] {
        CheckPointers();
        m_numRecords = numRecords;
        if (m_set != nullptr)
            m_set->Reset(numRecords, false);
        else
            m_list->clear();
    });
}

void KqIndexKey::AppendSet(KqSet &block, uint32_t total)
{
    KqWithCallpath("AppendSet()", kClassName, [&] {
        CheckPointers();
        if (total == 0)
            total = static_cast<uint32_t>(m_numRecords);
        if (m_list != nullptr && GetShouldConvertToSet(static_cast<uint32_t>(block.GetCount()) +
                                                           static_cast<uint32_t>(m_list->size()),
                                                       total))
            ConvertArrayToSet();
        if (m_set != nullptr) {
            m_set->ByteAppend(block);
        } else {
            for (int32_t member = block.GetNextInSet(0); member != 0;
                 member = block.GetNextInSet(member))
                m_list->push_back(member + m_numRecords);
        }
        m_numRecords += block.GetNumRecords();
    });
}

void KqIndexKey::Compress()
{
    if (m_set != nullptr && !m_set->GetIsCompressed())
        m_set->PrivateCompress();
}

void KqIndexKey::GetSet(KqSet &result) const
{
    KqWithCallpath("GetSet()", kClassName, [&] {
        CheckPointers();
        if (m_set != nullptr) {
            result.OrSet(*m_set);
            return;
        }
        for (int32_t record : *m_list)
            result.SelectRecord(record, true);
    });
}

void KqIndexKey::GetSet(KqSet &result, const KqSet &mask) const
{
    KqWithCallpath("GetSet()", kClassName, [&] {
        CheckPointers();
        // The set operations expand a compressed mask in place; its records
        // stay the same.
        KqSet &bits = const_cast<KqSet &>(mask);
        if (m_set != nullptr) {
            result.MaskedOrSet(*m_set, bits);
            return;
        }
        bits.PrivateExpand();
        bool resultExpanded = false;
        for (int32_t record : *m_list) {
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
    if (m_stored != nullptr)
        return m_storedCount;
    if (m_set != nullptr)
        return m_set->GetCount();
    return m_list != nullptr ? static_cast<int32_t>(m_list->size()) : 0;
}

bool KqIndexKey::operator<(const KqIndexKey &other) const
{
    return m_value->IsLessThan(*other.m_value);
}

bool KqIndexKey::operator==(const KqIndexKey &other) const
{
    return m_value->IsEqualTo(*other.m_value);
}

bool KqIndexKey::AltLess(const KqIndexKey *left, const KqIndexKey *right)
{
    return left->m_value->IsAltLessThan(*right->m_value);
}

bool KqIndexKey::AltEqual(const KqIndexKey *left, const KqIndexKey *right)
{
    return left->m_value->IsAltEqualTo(*right->m_value);
}

void KqIndexKey::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        CheckPointers();
        unsigned char slot[kShortTextSlot] = {};
        if (IsText(*m_value)) {
            if (m_value->GetLength() < kShortTextSlot) {
                m_value->GetValue(slot);
                stream.Write(slot, kShortTextSlot);
            } else {
                m_value->Write(stream);
                stream.Write(slot, kLongTextPadding);
            }
        } else {
            m_value->Write(stream);
        }
        stream.WriteBool(m_set != nullptr);
        if (m_set != nullptr)
            m_set->Write(stream);
        else
            m_list->WriteAsArray(stream);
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
        if (IsText(*m_value)) {
            if (m_value->GetLength() < kShortTextSlot) {
                char slot[kShortTextSlot + 1] = {};
                stream.Read(slot, kShortTextSlot, true);
                m_value->SetValue(slot);
            } else {
                m_value->Read(stream);
                unsigned char padding[kLongTextPadding];
                stream.Read(padding, kLongTextPadding, true);
            }
        } else {
            m_value->Read(stream);
        }
    });
}

void KqIndexKey::ReadIndexSet(KqInputStreamInterface &stream)
{
    KqWithCallpath("ReadIndexSet()", kClassName, [&] {
        m_stored = nullptr;
        bool isSet = stream.ReadBool();
        if (isSet) {
            // The set takes its size from the stream; the index checks it.
            auto set = std::make_unique<KqSet>();
            set->Read(stream);
            delete m_list;
            m_list = nullptr;
            delete m_set;
            m_set = set.release();
        } else {
            auto list = std::make_unique<KqVector<int32_t>>();
            list->Read(stream);
            delete m_set;
            m_set = nullptr;
            delete m_list;
            m_list = list.release();
        }
    });
}

void KqIndexKey::ReadStored(KqMemoryInputStream &stream, const char *name)
{
    KqWithCallpath("ReadStored()", kClassName, [&] {
        ReadValue(stream);
        if (stream.GetRemaining() == 0 || stream.Here()[0] == 0) {
            ReadIndexSet(stream);
            return;
        }
        stream.Skip(1);
        int32_t numRecords = 0;
        int32_t members = 0;
        size_t size =
            KqSet::MeasureStored(stream.Here(), stream.GetRemaining(), numRecords, members);
        m_stored = stream.Here();
        m_storedName = name;
        m_storedSize = static_cast<uint32_t>(size);
        m_storedNumRecords = numRecords;
        m_storedCount = members;
        stream.Skip(size);
        delete m_list;
        m_list = nullptr;
        delete m_set;
        m_set = nullptr;
    });
}
