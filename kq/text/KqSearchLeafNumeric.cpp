#include "kq/text/KqSearchLeafNumeric.h"

#include "kq/core/KqConvertValue.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecord.h"
#include "kq/index/KqIndex.h"

#include <algorithm>
#include <limits>

namespace {
constexpr const char *kNumeric = "KqSearchLeafNumeric<NUMTYPE>";
constexpr const char *kEquals = "KqSearchLeafNumericEquals<NUMTYPE>";

constexpr const char *OrderClass(bool greater)
{
    return greater ? "KqSearchLeafNumericGTEquals<NUMTYPE>"
                   : "KqSearchLeafNumericLTEquals<NUMTYPE>";
}

// The getters of each type: the field's own, and any field converted.
template <class T> struct Access;
template <> struct Access<int32_t>
{
    static int32_t Own(KqRecord &r, uint16_t f) { return r.GetLong(f); }
    static int32_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsLong(f); }
};
template <> struct Access<uint32_t>
{
    static uint32_t Own(KqRecord &r, uint16_t f) { return r.GetUnsignedLong(f); }
    static uint32_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsUnsignedLong(f); }
};
template <> struct Access<int16_t>
{
    static int16_t Own(KqRecord &r, uint16_t f) { return r.GetShort(f); }
    static int16_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsShort(f); }
};
template <> struct Access<uint16_t>
{
    static uint16_t Own(KqRecord &r, uint16_t f) { return r.GetUnsignedShort(f); }
    static uint16_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsUnsignedShort(f); }
};
template <> struct Access<double>
{
    static double Own(KqRecord &r, uint16_t f) { return r.GetNumber(f); }
    static double Any(KqRecord &r, uint16_t f) { return r.GetFieldAsNumber(f); }
};

template <class T> constexpr T Smallest() { return std::numeric_limits<T>::lowest(); }
template <class T> constexpr T Largest() { return std::numeric_limits<T>::max(); }
template <class T> constexpr T LowestEnd()
{
    if constexpr (std::numeric_limits<T>::has_infinity)
        return -std::numeric_limits<T>::infinity();
    return Smallest<T>();
}
template <class T> constexpr T HighestEnd()
{
    if constexpr (std::numeric_limits<T>::has_infinity)
        return std::numeric_limits<T>::infinity();
    return Largest<T>();
}

template <class T> KqString Text(T value)
{
    KqString text;
    if constexpr (std::is_same_v<T, int32_t>)
        text << static_cast<long>(value);
    else if constexpr (std::is_same_v<T, uint32_t>)
        text << static_cast<unsigned long>(value);
    else if constexpr (std::is_same_v<T, int16_t>)
        text << static_cast<int>(value);
    else if constexpr (std::is_same_v<T, uint16_t>)
        text << static_cast<unsigned short>(value);
    else
        text << value;
    return text;
}
} // namespace

template <class T>
KqSearchLeafNumeric<T>::KqSearchLeafNumeric(KqRelateNode &node, uint16_t fieldNumber,
                                            char operatorCode,
                                            const KqVector<const char *> &singles,
                                            const KqVector<const char *> &ranges,
                                            const KqVector<uint16_t> &fields)
    : KqSearchLeaf(node, fieldNumber, operatorCode)
{
    KqWithCallpath("Constructor", kNumeric, [&] {
        if (ranges.size() % 2 != 0)
            KqThrowException("Odd number of elements in range list.", kNumeric);
        KqWithCallpath("LoadArrays()", kNumeric, [&] {
            for (const char *text : singles) {
                T value{};
                KqConvertValue(value, text != nullptr ? text : "", true);
                m_singles.push_back(value);
            }
            for (const char *text : ranges) {
                T value{};
                KqConvertValue(value, text != nullptr ? text : "", true);
                m_ranges.push_back(value);
            }
            m_fields.assign(fields.begin(), fields.end());
            for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
                if (m_ranges[i + 1] < m_ranges[i])
                    std::swap(m_ranges[i], m_ranges[i + 1]);
        });
        KqWithCallpath("CheckFieldValueTypes()", kNumeric, [&] {
            for (uint16_t field : m_fields) {
                char type = GetFile().FieldGetInfo(field).GetType();
                if (type == 'B' || type == 'D' || type == 'L')
                    KqThrowException("All fields in statement must be comparable to a numeric "
                                     "field.",
                                     kEquals);
            }
        });
    });
}

template <class T> T KqSearchLeafNumeric<T>::ReadOwn(KqRecord &record)
{
    return Access<T>::Own(record, GetFieldNumber());
}

template <class T> T KqSearchLeafNumeric<T>::ReadReferenced(KqRecord &record, uint16_t fieldNumber)
{
    return Access<T>::Any(record, fieldNumber);
}

template <class T> bool KqSearchLeafNumeric<T>::RefersToOwnField() const
{
    return std::find(m_fields.begin(), m_fields.end(), GetFieldNumber()) != m_fields.end();
}

template <class T> void KqSearchLeafNumeric<T>::ReduceArraysToSingleValue(bool keepLargest)
{
    if (m_singles.empty() && m_ranges.empty())
        return;
    T bound = keepLargest ? Smallest<T>() : Largest<T>();
    for (const std::vector<T> *values : {&m_singles, &m_ranges})
        for (T value : *values)
            bound = keepLargest ? std::max(bound, value) : std::min(bound, value);
    m_singles.assign(1, bound);
    m_ranges.clear();
}

template <class T> void KqSearchLeafNumeric<T>::SearchIndex(const T &low, const T *high)
{
    KqIndex *index = GetFile().GetIndex(GetFieldNumber(), false);
    index->MaskedSearch(&low, high, Result(), Candidates(), false);
}

template <class T>
void KqSearchLeafNumeric<T>::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
    for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
        values.emplace_back(Text(m_ranges[i]), Text(m_ranges[i + 1]));
}

template <class T> void KqSearchLeafNumeric<T>::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    for (T value : m_singles)
        values.push_back(Text(value));
}

// ---- Equality ---------------------------------------------------------------

template <class T>
KqSearchLeafNumericEquals<T>::KqSearchLeafNumericEquals(KqRelateNode &node, uint16_t fieldNumber,
                                                        const KqVector<const char *> &singles,
                                                        const KqVector<const char *> &ranges,
                                                        const KqVector<uint16_t> &fields)
    : KqSearchLeafNumeric<T>(node, fieldNumber, 0, singles, ranges, fields)
{
}

template <class T> char KqSearchLeafNumericEquals<T>::CheckLeafForGenerality()
{
    return this->RefersToOwnField() ? KqSearchLeaf::kAlwaysTrue : KqSearchLeaf::kRealTest;
}

template <class T> bool KqSearchLeafNumericEquals<T>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kEquals, [&] {
        if (this->GetIndexCount() == 0 || (this->m_singles.empty() && this->m_ranges.empty()))
            return false;
        for (const T &value : this->m_singles)
            this->SearchIndex(value, nullptr);
        for (size_t i = 0; i + 1 < this->m_ranges.size(); i += 2)
            this->SearchIndex(this->m_ranges[i], &this->m_ranges[i + 1]);
        this->FinishRapidSearch(!this->m_fields.empty());
        return true;
    });
}

template <class T>
void KqSearchLeafNumericEquals<T>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kEquals, [&] {
        if (!this->BeginVerify(recordNumber))
            return;
        T v = this->ReadOwn(record);
        bool match = false;
        if (!this->OperandsFromIndex()) {
            for (size_t i = 0; !match && i < this->m_singles.size(); ++i)
                match = v == this->m_singles[i];
            for (size_t i = 0; !match && i + 1 < this->m_ranges.size(); i += 2)
                match = this->m_ranges[i] <= v && v <= this->m_ranges[i + 1];
        }
        for (size_t i = 0; !match && i < this->m_fields.size(); ++i)
            match = this->ReadReferenced(record, this->m_fields[i]) == v;
        this->EndVerify(recordNumber, match);
    });
}

// ---- Less-or-equal and greater-or-equal -------------------------------------

template <class T, bool Greater>
KqSearchLeafNumericOrder<T, Greater>::KqSearchLeafNumericOrder(
    KqRelateNode &node, uint16_t fieldNumber, const KqVector<const char *> &singles,
    const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields)
    : KqSearchLeafNumeric<T>(node, fieldNumber, Greater ? 3 : 2, singles, ranges, fields)
{
    // At most v keeps the largest operand, at least v the smallest.
    this->ReduceArraysToSingleValue(!Greater);
}

template <class T, bool Greater> char KqSearchLeafNumericOrder<T, Greater>::CheckLeafForGenerality()
{
    bool everything =
        !this->m_singles.empty() && this->m_singles[0] == (Greater ? Smallest<T>() : Largest<T>());
    return everything || this->RefersToOwnField() ? KqSearchLeaf::kAlwaysTrue
                                                  : KqSearchLeaf::kRealTest;
}

template <class T, bool Greater> bool KqSearchLeafNumericOrder<T, Greater>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", OrderClass(Greater), [&] {
        if (this->GetIndexCount() == 0 || this->m_singles.empty())
            return false;
        T bound = this->m_singles[0];
        // The record test takes an infinite value (a field reading "inf" or
        // "1e400") on its side of any bound, so the index's range reaches
        // the infinities too.
        T smallest = LowestEnd<T>();
        T largest = HighestEnd<T>();
        if (Greater)
            this->SearchIndex(bound, &largest);
        else
            this->SearchIndex(smallest, &bound);
        this->FinishRapidSearch(!this->m_fields.empty());
        return true;
    });
}

template <class T, bool Greater>
void KqSearchLeafNumericOrder<T, Greater>::SingleRecordVerify(KqRecord &record,
                                                              int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", OrderClass(Greater), [&] {
        if (!this->BeginVerify(recordNumber))
            return;
        T v = this->ReadOwn(record);
        auto holds = [](T a, T b) { return Greater ? a >= b : a <= b; };
        bool match =
            !this->OperandsFromIndex() && !this->m_singles.empty() && holds(v, this->m_singles[0]);
        for (size_t i = 0; !match && i < this->m_fields.size(); ++i)
            match = holds(v, this->ReadReferenced(record, this->m_fields[i]));
        this->EndVerify(recordNumber, match);
    });
}

#define KQ_NUMERIC_LEAVES(T)                                                                       \
    template class KqSearchLeafNumeric<T>;                                                         \
    template class KqSearchLeafNumericEquals<T>;                                                   \
    template class KqSearchLeafNumericOrder<T, false>;                                             \
    template class KqSearchLeafNumericOrder<T, true>;
KQ_NUMERIC_LEAVES(int32_t)
KQ_NUMERIC_LEAVES(uint32_t)
KQ_NUMERIC_LEAVES(int16_t)
KQ_NUMERIC_LEAVES(uint16_t)
KQ_NUMERIC_LEAVES(double)
#undef KQ_NUMERIC_LEAVES
