// The search leaves of alpha fields: equality (with ranges), less-or-equal,
// greater-or-equal, begins-with and contains, each over a comparison policy
// (the system uses KqAlphaCompareNoCase only). A record's text is the field
// with its trailing blanks removed. On an indexed field the index answers
// the leaf's own operands in its case-insensitive order; the index's probes
// hold at most the field's length, so an operand longer than the field is
// decided as the record test decides it: it can equal and begin no text of
// the field, and as a lower bound it excludes the texts equal to its first
// field-length bytes.
#pragma once

#include "kq/core/KqVector.h"
#include "kq/text/KqAlphaCompareNoCase.h"
#include "kq/text/KqSearchLeaf.h"

#include <string>
#include <vector>

class KqIndex;

// Reading texts and searching the index, shared by the alpha leaves.
class KqSearchLeafAlphaBase : public KqSearchLeaf
{
public:
    KqSearchLeafAlphaBase(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                          const KqVector<uint16_t> &fields);

protected:
    // Field n's text, trailing blanks removed, whatever the field's length.
    std::string ReadText(KqRecord &record, uint16_t fieldNumber);
    int32_t FieldLength();
    // Adds to the result the candidates whose text lies in low..high (folded,
    // both included); high null means every text from low on.
    void SearchIndexRange(const std::string &low, const std::string *high);
    bool RefersToOwnField() const;
    bool MatchesReferencedField(const std::string &text, KqRecord &record,
                                bool (*test)(const std::string &, const std::string &));

    std::vector<uint16_t> m_fields;
};

// Single values, ranges and referenced fields, as equality, begins-with and
// contains keep them.
class KqSearchLeafAlpha : public KqSearchLeafAlphaBase
{
public:
    KqSearchLeafAlpha(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                      const KqVector<const char *> &singles, const KqVector<const char *> &ranges,
                      const KqVector<uint16_t> &fields);
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;

protected:
    std::vector<std::string> m_singles;
    // Low and high of each range in turn.
    std::vector<std::string> m_ranges;
};

template <class Compare> class KqSearchLeafAlphaEquals : public KqSearchLeafAlpha
{
public:
    KqSearchLeafAlphaEquals(KqRelateNode &node, uint16_t fieldNumber,
                            const KqVector<const char *> &singles,
                            const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
    // Compares the field's bytes where the record keeps them.
    bool DecideRecord(KqRecord &record, int32_t recordNumber) override;
    bool GetLineTest(KqRecord &record, const char *line, KqSearchLineTest &test) override;

private:
    // True when the field's stored bytes alone decide the leaf.
    bool DecidesOnBytes() const;

    // The operands folded once, for comparing bytes in place.
    std::vector<std::string> m_foldedSingles;
    std::vector<std::string> m_foldedRanges;
};

template <class Compare> class KqSearchLeafAlphaBegins : public KqSearchLeafAlpha
{
public:
    KqSearchLeafAlphaBegins(KqRelateNode &node, uint16_t fieldNumber,
                            const KqVector<const char *> &singles,
                            const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};

template <class Compare> class KqSearchLeafAlphaContains : public KqSearchLeafAlpha
{
public:
    KqSearchLeafAlphaContains(KqRelateNode &node, uint16_t fieldNumber,
                              const KqVector<const char *> &singles,
                              const KqVector<const char *> &ranges,
                              const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
};

// Less-or-equal and greater-or-equal keep one bound: the most restrictive
// single value (the smallest, the largest).
template <class Compare, bool Greater> class KqSearchLeafAlphaOrder : public KqSearchLeafAlphaBase
{
public:
    KqSearchLeafAlphaOrder(KqRelateNode &node, uint16_t fieldNumber,
                           const KqVector<const char *> &singles,
                           const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;

private:
    bool m_hasBound = false;
    std::string m_bound;
};

template <class Compare> using KqSearchLeafAlphaLTEquals = KqSearchLeafAlphaOrder<Compare, false>;
template <class Compare> using KqSearchLeafAlphaGTEquals = KqSearchLeafAlphaOrder<Compare, true>;

extern template class KqSearchLeafAlphaEquals<KqAlphaCompareNoCase>;
extern template class KqSearchLeafAlphaBegins<KqAlphaCompareNoCase>;
extern template class KqSearchLeafAlphaContains<KqAlphaCompareNoCase>;
extern template class KqSearchLeafAlphaOrder<KqAlphaCompareNoCase, false>;
extern template class KqSearchLeafAlphaOrder<KqAlphaCompareNoCase, true>;
