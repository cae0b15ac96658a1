// A record that also carries blob fields.
#pragma once

#include "kq/file/KqRecord.h"

// Splits blob access from plain field access: the two overrides pick the path by the value's type,
// and a concrete subclass must supply GetBLOB and PutBLOB for the blob path.
class KqBlob;

class KqRecordVariable : public KqRecord
{
public:
    KqRecordVariable() = default;
    KqRecordVariable(const KqRecordVariable &) = default;
    KqRecordVariable &operator=(const KqRecordVariable &) = default;
    ~KqRecordVariable() override;
    void RetrieveFieldValue(uint16_t fieldNumber, KqFieldValue &value) override;
    void PutFieldValue(uint16_t fieldNumber, KqFieldValue &value) override;
    virtual void GetBLOB(uint16_t fieldNumber, KqBlob &blob) = 0;
    virtual void PutBLOB(uint16_t fieldNumber, KqBlob &blob) = 0;
};
