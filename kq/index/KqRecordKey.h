// The key of one record as a sort compares it.
#pragma once

class KqRecordKey
{
public:
    KqRecordKey() = default;
    KqRecordKey(const KqRecordKey &) = default;
    KqRecordKey &operator=(const KqRecordKey &) = default;
    virtual ~KqRecordKey();
};
