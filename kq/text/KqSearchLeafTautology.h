// The leaves whose outcome is known without reading a record: the leaf
// factory puts one in place of a leaf that every record satisfies (True) or
// none does (False).
#pragma once

#include "kq/text/KqSearchLeaf.h"

class KqSearchLeafTautologyTrue : public KqSearchLeaf
{
public:
    KqSearchLeafTautologyTrue(KqRelateNode &node, uint16_t fieldNumber, char operatorCode);
    char CheckLeafForGenerality() override { return kRealTest; }
    bool ExecuteRapidSearch() override;
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};

class KqSearchLeafTautologyFalse : public KqSearchLeaf
{
public:
    KqSearchLeafTautologyFalse(KqRelateNode &node, uint16_t fieldNumber, char operatorCode);
    char CheckLeafForGenerality() override { return kRealTest; }
    bool ExecuteRapidSearch() override;
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};
