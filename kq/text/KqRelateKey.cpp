/*
 * Turns one record of a file into its join key and finds the records of another file with the same
 * key, through the indexes of the join fields. SetupFields must come first on both sides of a hop;
 * then, for each source record, GetUniqueKey fills the source's slots, which the target's
 * SelectMatchingRecords reads. The selection carries the result, while m_a and m_b are only
 * scratch for these two calls. As a listener, the key keeps its sets sized to the file's record
 * count.
 */
#include "kq/text/KqRelateKey.h"

#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqFile.h"
#include "kq/index/KqIndex.h"
#include "kq/text/KqRelateNode.h"

#include <algorithm>

namespace {
constexpr const char *kClassName = "KqRelateKey";

// Bytes of a field's raw key value: a text with its NUL, or a native number.
size_t SlotSize(KqField &field)
{
    // Length 40 gives 41 bytes; length 10, or a negative one, gives 16, the floor that leaves room
    // for a native number.
    return std::max<size_t>(static_cast<size_t>(std::max<int16_t>(field.GetLength(), 0)) + 1, 16);
}
} // namespace

KqRelateKey::KqRelateKey(KqRelateNode &node)
{
    KqWithCallpath("Init()", kClassName, [&] {
        KqFile *file = node.GetFile();
        KqSet &set = node.GetSet();
        if (set.GetNumRecords() != file->GetNumRecords())
            KqThrowException("Invalid relate set", kClassName);
        m_selection = std::make_unique<KqSet>(set);
        m_a = std::make_unique<KqSet>(file->GetNumRecords(), false);
        m_b = std::make_unique<KqSet>(file->GetNumRecords(), false);
        Subscribe(file);
    });
}

KqRelateKey::~KqRelateKey() { Subscribe(nullptr); }

void KqRelateKey::Subscribe(KqFile *file)
{
    if (m_file != nullptr) {
        try {
            m_file->RemoveActionListener(*this);
        } catch (KqException &) {
        }
    }
    m_file = file;
    if (file != nullptr)
        file->AddActionListener(*this);
}

void KqRelateKey::SetupFields(KqRelateNode &thisNode, KqRelateNode &other)
{
    KqWithCallpath("SetupFields()", kClassName, [&] {
        if (thisNode.GetFile() != m_file)
            Subscribe(thisNode.GetFile());
        // The hop's field pairs are kept on the child node, so the parent side reads its names
        // from the other node. Both sides thus get the same count, and slot i of one matches field
        // i of the other.
        bool otherIsChild = other.GetParent() == &thisNode;
        int32_t count = otherIsChild ? other.GetNumRelateFields() : thisNode.GetNumRelateFields();
        m_fields.clear();
        m_slotOffsets.clear();
        size_t size = 0;
        for (int32_t i = 0; i < count; ++i) {
            const char *name = otherIsChild ? other.GetParentField(i) : thisNode.GetRelateField(i);
            uint16_t number = m_file->GetFieldNumber(name);
            m_fields.push_back(static_cast<int16_t>(number));
            // Fields of length 10 and 40 get slots of 16 and 41 bytes at offsets 0 and 16, 57
            // bytes in all.
            m_slotOffsets.push_back(size);
            size += SlotSize(m_file->FieldGetInfo(number));
            m_file->GetIndex(number, false)->BuildInverseIndex(KqGlobalNullProgress);
        }
        m_keys.assign(std::max<size_t>(size, 1), 0);
        m_singleIndex =
            count == 1 ? m_file->GetIndex(static_cast<uint16_t>(m_fields[0]), false) : nullptr;
    });
}

void KqRelateKey::GetUniqueKey(int32_t recordNumber)
{
    KqWithCallpath("GetUniqueKey()", kClassName, [&] {
        if (m_singleIndex != nullptr) {
            m_b->ClearAllRecords();
            m_singleIndex->GetKey(recordNumber, Slot(0), m_b.get());
        } else {
            // Starts from all records and narrows: if field 0 gives 2, 5 and 9 and field 1 gives
            // 5, 9 and 11, records 5 and 9 share the key.
            m_b->AllRecords();
            for (size_t i = 0; i < m_fields.size(); ++i) {
                m_a->ClearAllRecords();
                KqIndex *index = m_file->GetIndex(static_cast<uint16_t>(m_fields[i]), false);
                index->GetKey(recordNumber, Slot(i), m_a.get());
                m_b->AndSet(*m_a);
            }
        }
        // A single-field key with one record is that record alone, which the walk passes anyway,
        // so the removal is spared.
        if (m_singleIndex == nullptr || m_b->GetCount() != 1)
            m_selection->RemoveSet(*m_b);
    });
}

void KqRelateKey::SelectMatchingRecords(KqRelateKey &source)
{
    KqWithCallpath("SelectMatchingRecords()", kClassName, [&] {
        if (m_singleIndex != nullptr) {
            m_b->ClearAllRecords();
            m_singleIndex->Search(source.Slot(0), nullptr, *m_b, false);
        } else {
            m_b->AllRecords();
            for (size_t i = 0; i < m_fields.size(); ++i) {
                m_a->ClearAllRecords();
                KqIndex *index = m_file->GetIndex(static_cast<uint16_t>(m_fields[i]), false);
                index->Search(source.Slot(i), nullptr, *m_a, false);
                m_b->AndSet(*m_a);
            }
        }
        // Matches are added to what the selection already holds, so one call per source key
        // gathers the hop's whole result.
        m_selection->OrSet(*m_b);
    });
}

KqSet &KqRelateKey::GetSelectionSet()
{
    if (m_selection == nullptr) {
        KqException error("Selection set is null.", kClassName, 0);
        error.AddCallpath("GetSelectionSet()", kClassName);
        throw error;
    }
    return *m_selection;
}

const char *KqRelateKey::GetTableName()
{
    return KqWithCallpath("GetTableName()", kClassName, [&] { return m_file->GetTableName(); });
}

// Forgetting the file keeps the destructor from removing a listener from an object that is gone.
void KqRelateKey::FLDestroy(KqFile &) { m_file = nullptr; }

void KqRelateKey::FLOpen(KqFile &file) { FLRefresh(file); }

void KqRelateKey::FLRefresh(KqFile &file)
{
    KqWithCallpath("FLRefresh()", kClassName, [&] {
        int32_t count = file.GetNumRecords();
        m_selection->Reset(count, false);
        m_a->Reset(count, false);
        m_b->Reset(count, false);
    });
}

void KqRelateKey::FLRecordAdded(KqFile &, int32_t recordNumber, KqFileRecord &)
{
    KqWithCallpath("FLRecordAdded()", kClassName, [&] {
        // The selection keeps its choices and so takes in the new record's number; the scratch
        // sets hold nothing worth keeping, and a new size is enough.
        m_selection->AddToSet(recordNumber, false);
        m_a->Reset(m_a->GetNumRecords() + 1, false);
        m_b->Reset(m_b->GetNumRecords() + 1, false);
    });
}

void KqRelateKey::FLRecordRemoved(KqFile &, int32_t recordNumber, KqFileRecord &)
{
    KqWithCallpath("FLRecordRemoved()", kClassName, [&] {
        m_selection->DeleteFromSet(recordNumber);
        m_a->Reset(m_a->GetNumRecords() - 1, false);
        m_b->Reset(m_b->GetNumRecords() - 1, false);
    });
}

void KqRelateKey::FLRecordChanged(KqFile &, int32_t oldNumber, KqFileRecord &, int32_t newNumber,
                                  KqFileRecord &)
{
    KqWithCallpath("FLRecordChanged()", kClassName, [&] {
        m_selection->SelectRecord(oldNumber, false);
        m_selection->SelectRecord(newNumber, false);
    });
}
