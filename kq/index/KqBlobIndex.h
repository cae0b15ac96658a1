// The value index of a blob field: every 3-character window of each
// record's blob text, upper-cased, is an alpha key of length 3 holding the
// records whose blob contains it. An equality search intersects the records
// of the search text's windows, which gives the candidates for an exact
// comparison.
#pragma once

#include "kq/index/KqIndex.h"

class KqBlobFile;

class KqBlobIndex : public KqIndex
{
public:
    static constexpr int32_t kWindow = 3;

    // Takes ownership of the blob store.
    KqBlobIndex(KqBlobFile *blobFile, int32_t numRecords);
    ~KqBlobIndex() override;

    // Only equality: a range raises.
    void Search(const void *value, const void *upper, KqSet &result, bool alternate) override;
    // The value is the record's int32 blob number; answers -1.
    int32_t SetRecord(int32_t recordNumber, const void *value) override;

private:
    KqBlobFile *m_blobFile;
};
