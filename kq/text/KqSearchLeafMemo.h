// The search leaves of memo (BLOB) fields: begins-with and contains over the
// memo's text, never through an index. A blank memo matches no positive test.
#pragma once

#include "kq/file/KqBlob.h"
#include "kq/text/KqAlphaCompareNoCase.h"
#include "kq/text/KqSearchLeaf.h"

#include <string>
#include <vector>

class KqSearchLeafMemo : public KqSearchLeaf
{
public:
    KqSearchLeafMemo(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                     const KqVector<const char *> &singles, const KqVector<const char *> &ranges,
                     const KqVector<uint16_t> &fields);
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;
    char CheckLeafForGenerality() override { return kRealTest; }
    bool ExecuteRapidSearch() override { return false; }

protected:
    // The memo's text up to its first zero byte; false when the field is
    // blank. A record without BLOB support raises the message.
    bool ReadMemo(KqRecord &record, const char *noBlobMessage, const char *className,
                  std::string &text);

    std::vector<std::string> m_singles;

private:
    KqBlob m_memo;
};

template <class Compare> class KqSearchLeafMemoBegins : public KqSearchLeafMemo
{
public:
    KqSearchLeafMemoBegins(KqRelateNode &node, uint16_t fieldNumber,
                           const KqVector<const char *> &singles,
                           const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields);
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};

template <class Compare> class KqSearchLeafMemoContains : public KqSearchLeafMemo
{
public:
    KqSearchLeafMemoContains(KqRelateNode &node, uint16_t fieldNumber,
                             const KqVector<const char *> &singles,
                             const KqVector<const char *> &ranges,
                             const KqVector<uint16_t> &fields);
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};

extern template class KqSearchLeafMemoBegins<KqAlphaCompareNoCase>;
extern template class KqSearchLeafMemoContains<KqAlphaCompareNoCase>;
