// One file's side of one hop of a relate: the join fields, the key of the
// record being related, and the records selected so far. Each distinct key
// of the source is looked up once: the records that share it leave the
// source selection when its key is taken.
#pragma once

#include "kq/core/KqSet.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqFileListener.h"

#include <cstdint>
#include <memory>
#include <vector>

class KqFile;
class KqIndex;
class KqRelateNode;

class KqRelateKey : public KqFileListener
{
public:
    explicit KqRelateKey(KqRelateNode &node);
    KqRelateKey(const KqRelateKey &) = delete;
    KqRelateKey &operator=(const KqRelateKey &) = delete;
    ~KqRelateKey() override;

    void FLDestroy(KqFile &file) override;
    void FLOpen(KqFile &file) override;
    void FLRefresh(KqFile &file) override;
    void FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                         int32_t newNumber, KqFileRecord &newRecord) override;

    // Takes the join fields of the hop between this node and the other.
    void SetupFields(KqRelateNode &thisNode, KqRelateNode &other);
    // Takes record n's key and removes from the selection every record that
    // shares it.
    void GetUniqueKey(int32_t recordNumber);
    // Adds to the selection the records whose key equals the source's.
    void SelectMatchingRecords(KqRelateKey &source);
    KqSet &GetSelectionSet();
    const char *GetTableName();

private:
    void Subscribe(KqFile *file);
    // The raw key value of join field i.
    unsigned char *Slot(size_t i) { return m_keys.data() + m_slotOffsets[i]; }

    KqIndex *m_singleIndex = nullptr;
    KqFile *m_file = nullptr;
    KqVector<int16_t> m_fields;
    // One slot per join field, each as wide as the field's raw value.
    std::vector<unsigned char> m_keys;
    std::vector<size_t> m_slotOffsets;
    std::unique_ptr<KqSet> m_selection;
    std::unique_ptr<KqSet> m_a;
    std::unique_ptr<KqSet> m_b;
};
