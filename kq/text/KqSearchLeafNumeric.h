// The search leaves of numeric fields, one template over the field's native
// type T (long 'I', unsigned long 'W', short 'S', unsigned short 'U', double
// 'N' and '$'): equality with single values, inclusive ranges and other
// fields of the record; less-or-equal and greater-or-equal against one bound,
// the largest (the smallest) of the operands. Doubles compare exactly.
#pragma once

#include "kq/text/KqSearchLeaf.h"

#include <cstdint>
#include <vector>

template <class T> class KqSearchLeafNumeric : public KqSearchLeaf
{
public:
    KqSearchLeafNumeric(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                        const KqVector<const char *> &singles, const KqVector<const char *> &ranges,
                        const KqVector<uint16_t> &fields);
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;
    // Over the lines of a fixed-column text file, when the leaf has only
    // its own operands: the field's text read in place as the record's
    // getter reads it, without copying the line into the record.
    bool GetLineTest(KqRecord &record, const char *line, KqSearchLineTest &test) override;

protected:
    // Whether a value of the field passes the leaf's own operands.
    virtual bool PassesOwn(T value) const = 0;
    T ReadOwn(KqRecord &record);
    T ReadReferenced(KqRecord &record, uint16_t fieldNumber);
    bool RefersToOwnField() const;
    // Keeps one value: the largest (keepLargest) or smallest of the values
    // and range bounds; nothing when there are none.
    void ReduceArraysToSingleValue(bool keepLargest);
    // Adds to the result the candidates whose value lies in low..high.
    void SearchIndex(const T &low, const T *high);

    std::vector<T> m_singles;
    std::vector<T> m_ranges;
    std::vector<uint16_t> m_fields;

private:
    static bool DecideBytes(const void *leaf, const char *bytes);

    // The line test's field: the bytes the line holds, and its length.
    int32_t m_lineAvail = 0;
    int32_t m_lineLength = 0;
    // An equality with one value and no range, the common leaf, compares
    // without asking the leaf.
    bool m_lineOnlyOne = false;
    T m_lineOne{};
};

template <class T> class KqSearchLeafNumericEquals : public KqSearchLeafNumeric<T>
{
public:
    KqSearchLeafNumericEquals(KqRelateNode &node, uint16_t fieldNumber,
                              const KqVector<const char *> &singles,
                              const KqVector<const char *> &ranges,
                              const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;

protected:
    bool PassesOwn(T value) const override;
};

// The ordering leaves: Greater false tests value <= bound, true value >= bound.
template <class T, bool Greater> class KqSearchLeafNumericOrder : public KqSearchLeafNumeric<T>
{
public:
    KqSearchLeafNumericOrder(KqRelateNode &node, uint16_t fieldNumber,
                             const KqVector<const char *> &singles,
                             const KqVector<const char *> &ranges,
                             const KqVector<uint16_t> &fields);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;

protected:
    bool PassesOwn(T value) const override;
};

template <class T> using KqSearchLeafNumericLTEquals = KqSearchLeafNumericOrder<T, false>;
template <class T> using KqSearchLeafNumericGTEquals = KqSearchLeafNumericOrder<T, true>;

#define KQ_NUMERIC_LEAVES(T)                                                                       \
    extern template class KqSearchLeafNumeric<T>;                                                  \
    extern template class KqSearchLeafNumericEquals<T>;                                            \
    extern template class KqSearchLeafNumericOrder<T, false>;                                      \
    extern template class KqSearchLeafNumericOrder<T, true>;
KQ_NUMERIC_LEAVES(int32_t)
KQ_NUMERIC_LEAVES(uint32_t)
KQ_NUMERIC_LEAVES(int16_t)
KQ_NUMERIC_LEAVES(uint16_t)
KQ_NUMERIC_LEAVES(double)
#undef KQ_NUMERIC_LEAVES
