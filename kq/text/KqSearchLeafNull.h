// The leaf of a blank field: "{x}=#Missing#". It works for every field type
// and is always decided record by record.
#pragma once

#include "kq/text/KqSearchLeaf.h"

class KqSearchLeafNull : public KqSearchLeaf
{
public:
    KqSearchLeafNull(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                     const KqVector<const char *> &singles, const KqVector<const char *> &ranges,
                     const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override { return kRealTest; }
    bool ExecuteRapidSearch() override { return false; }
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};
