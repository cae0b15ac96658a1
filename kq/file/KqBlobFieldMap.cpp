/*
 * Keeps two lists in step: the numbers of a layout's blob fields and the blob number each holds.
 * RebindMap must run for a layout before SetBlobIDs reads its records, since SetBlobIDs visits
 * only the fields listed then.
 */
#include "kq/file/KqBlobFieldMap.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFileRecord.h"

void KqBlobFieldMap::RebindMap(KqPointerVector<KqField> &fields)
{
    KqWithStdCallpath("RebindMap()", "KqBlobFieldMap", [&] {
        Clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            // With blob fields second and fourth in the layout, m_fieldNumbers becomes 1, 3 and
            // m_blobNumbers 0, 0.
            if (fields[static_cast<int32_t>(i)]->GetType() == 'B') {
                m_fieldNumbers.push_back(static_cast<uint16_t>(i));
                m_blobNumbers.push_back(0);
            }
        }
    });
}

void KqBlobFieldMap::SetBlobIDs(KqFileRecord &record)
{
    KqWithCallpath("SetBlobIDs()", "KqBlobFieldMap", [&] {
        for (size_t k = 0; k < m_fieldNumbers.size(); ++k)
            m_blobNumbers[static_cast<int32_t>(k)] =
                record.GetBLOBIndex(m_fieldNumbers[static_cast<int32_t>(k)]);
    });
}

void KqBlobFieldMap::Clear()
{
    m_fieldNumbers.clear();
    m_blobNumbers.clear();
}
