// The leaf of a boolean field: equals true or false, or another field of the
// record read as a boolean. Operands that hold both true and false make a
// leaf every record satisfies.
#pragma once

#include "kq/text/KqSearchLeaf.h"

#include <vector>

class KqSearchLeafBooleanEquals : public KqSearchLeaf
{
public:
    KqSearchLeafBooleanEquals(KqRelateNode &node, uint16_t fieldNumber,
                              const KqVector<const char *> &singles,
                              const KqVector<const char *> &ranges,
                              const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;

    // "1", or "yes" or "true" in any case.
    static bool IsTrueText(const char *text);

private:
    bool m_value = false;
    bool m_singleValued = false;
    std::vector<uint16_t> m_fields;
};
