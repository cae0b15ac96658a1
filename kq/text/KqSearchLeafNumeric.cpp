/*
 * Tests a numeric field against constants, inclusive ranges and other fields of the same record.
 * The constructor converts the operand texts to T once, and the tests then work on those arrays. A
 * leaf can be decided in three ways: through the field's index, record by record, or straight from
 * the bytes of a fixed-column line. The ways must agree on each value, which is why the line test
 * falls back to the getter's own reading of the text for anything unusual. Own operands and field
 * operands are alternatives, so one that holds is enough.
 */
#include "kq/text/KqSearchLeafNumeric.h"

#include "kq/core/KqConvertValue.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecord.h"
#include "kq/index/KqIndex.h"
#include "kq/text/TXDNumberText.h"
#include "kq/text/TXDRec.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace {
constexpr const char *kNumeric = "KqSearchLeafNumeric<NUMTYPE>";
constexpr const char *kEquals = "KqSearchLeafNumericEquals<NUMTYPE>";

constexpr const char *OrderClass(bool greater)
{
    return greater ? "KqSearchLeafNumericGTEquals<NUMTYPE>"
                   : "KqSearchLeafNumericLTEquals<NUMTYPE>";
}

// The getters of each type: the field's own, and any field converted; and
// the value a fixed-column line's field text gives, as that record's own
// getter gives it.
template <class T> struct Access;
// Own is used for the leaf's field, whose native type is T, and Any for referenced fields, which
// may have another numeric type. OfText must give what Own gives for the same characters, or the
// line test and the record test would disagree.
template <> struct Access<int32_t>
{
    static int32_t Own(KqRecord &r, uint16_t f) { return r.GetLong(f); }
    static int32_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsLong(f); }
    static int32_t OfText(const char *t)
    {
        return *t == '\0' ? KqRecord::kBlankLong : static_cast<int32_t>(txd::LeadingInteger(t));
    }
};
template <> struct Access<uint32_t>
{
    static uint32_t Own(KqRecord &r, uint16_t f) { return r.GetUnsignedLong(f); }
    static uint32_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsUnsignedLong(f); }
    static uint32_t OfText(const char *t)
    {
        // An empty text reads as 0 for the unsigned types, while the signed types and double have
        // a blank value of their own.
        return *t == '\0' ? 0 : static_cast<uint32_t>(txd::LeadingInteger(t));
    }
};
template <> struct Access<int16_t>
{
    static int16_t Own(KqRecord &r, uint16_t f) { return r.GetShort(f); }
    static int16_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsShort(f); }
    static int16_t OfText(const char *t)
    {
        return *t == '\0' ? KqRecord::kBlankShort : static_cast<int16_t>(txd::LeadingInteger(t));
    }
};
template <> struct Access<uint16_t>
{
    static uint16_t Own(KqRecord &r, uint16_t f) { return r.GetUnsignedShort(f); }
    static uint16_t Any(KqRecord &r, uint16_t f) { return r.GetFieldAsUnsignedShort(f); }
    static uint16_t OfText(const char *t)
    {
        return *t == '\0' ? 0 : static_cast<uint16_t>(txd::LeadingInteger(t));
    }
};
template <> struct Access<double>
{
    static double Own(KqRecord &r, uint16_t f) { return r.GetNumber(f); }
    static double Any(KqRecord &r, uint16_t f) { return r.GetFieldAsNumber(f); }
    static double OfText(const char *t)
    {
        return *t == '\0' ? KqRecord::kBlankNumber : txd::NumberOf(t);
    }
};

// lowest() is needed rather than min(), which for double is the smallest positive normal value and
// not the most negative one.
template <class T> constexpr T Smallest() { return std::numeric_limits<T>::lowest(); }
template <class T> constexpr T Largest() { return std::numeric_limits<T>::max(); }
// The ends used for index ranges. They differ from Smallest and Largest for double only, where
// they are the infinities; the integer types have none and give their ordinary limits.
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

// The casts turn the fixed-width types into built-in ones before they are written to the KqString.
// The last branch serves double, the one remaining type instantiated below.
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
        // Ranges arrive as a flat list of low, high, low, high, so an odd count would leave a
        // bound without its partner.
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
            // A range given backwards is turned round, so 20..10 is stored as 10..20. PassesOwn
            // and the index search both rely on low coming first; a reversed pair would match no
            // value in PassesOwn.
            for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
                if (m_ranges[i + 1] < m_ranges[i])
                    std::swap(m_ranges[i], m_ranges[i + 1]);
        });
        KqWithCallpath("CheckFieldValueTypes()", kNumeric, [&] {
            // Referenced fields are checked while the leaf is built, so a field of one of these
            // types raises here and not at the first record read.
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

// Operands are alternatives, so an ordering test needs only the weakest bound. For "at most" with
// the single 5 and the range 1..10, keepLargest gives 10, since a value that passes 5 or 1 also
// passes 10. Afterwards m_singles holds exactly that bound and m_ranges is empty, which the
// ordering leaf's other methods depend on. With field operands alone both arrays stay empty.
template <class T> void KqSearchLeafNumeric<T>::ReduceArraysToSingleValue(bool keepLargest)
{
    if (m_singles.empty() && m_ranges.empty())
        return;
    // The search starts from the opposite end of the type, so that the first operand can replace
    // it.
    T bound = keepLargest ? Smallest<T>() : Largest<T>();
    for (const std::vector<T> *values : {&m_singles, &m_ranges})
        for (T value : *values)
            bound = keepLargest ? std::max(bound, value) : std::min(bound, value);
    m_singles.assign(1, bound);
    m_ranges.clear();
}

// A null high asks for the single value low. Successive calls all pass the same Result(), which is
// how several singles and ranges build up one set.
template <class T> void KqSearchLeafNumeric<T>::SearchIndex(const T &low, const T *high)
{
    KqIndex *index = GetFile().GetIndex(GetFieldNumber(), false);
    index->MaskedSearch(&low, high, Result(), Candidates(), false);
}

template <class T>
bool KqSearchLeafNumeric<T>::GetLineTest(KqRecord &record, const char *line, KqSearchLineTest &test)
{
    // Only the plain fixed-column record reads its numbers as the test
    // does; a field too long for the getter's buffer is left to the getter,
    // which refuses it.
    if (this->OperandsFromIndex() || !m_fields.empty() || typeid(record) != typeid(TXDRec))
        return false;
    const int32_t length =
        std::max<int32_t>(GetFile().FieldGetInfo(GetFieldNumber()).GetLength(), 0);
    const char *bytes = nullptr;
    int32_t avail = 0;
    // The extra 1 is for the terminating zero in DecideBytes's buffer, so the longest field
    // accepted has kNumberBuffer - 1 characters.
    if (length + 1 > static_cast<int32_t>(txd::kNumberBuffer) ||
        !record.PeekAlpha(GetFieldNumber(), bytes, avail))
        return false;
    // DecideBytes reads these members on each call, so they must be set before the test is handed
    // out. They belong to the leaf: another GetLineTest call replaces them for a test already
    // given.
    m_lineAvail = avail;
    m_lineLength = length;
    // The operator check matters because an ordering leaf also holds one single and no range.
    // Without it "at most 5" would be decided as "equal to 5".
    m_lineOnlyOne = GetOperator() == 0 && m_singles.size() == 1 && m_ranges.empty();
    m_lineOne = m_lineOnlyOne ? m_singles.front() : T{};
    test = KqSearchLineTest();
    // The offset is a pointer difference, so the record must be positioned on this very line, with
    // bytes pointing into the same buffer.
    test.offset = static_cast<int32_t>(bytes - line);
    test.width = avail;
    test.decide = &KqSearchLeafNumeric<T>::DecideBytes;
    // The leaf travels as a void pointer and DecideBytes casts it back to this same base type, so
    // a pointer to another type must not be stored here. The test is usable only as long as the
    // leaf lives.
    test.leaf = this;
    return true;
}

template <class T> bool KqSearchLeafNumeric<T>::DecideBytes(const void *leaf, const char *bytes)
{
    const auto &self = *static_cast<const KqSearchLeafNumeric<T> *>(leaf);
    // The common text, 1 to 15 digits and then blanks, is taken straight
    // from the line; any other goes through the text the getter reads.
    long long whole = 0;
    int32_t n = 0;
    // Up to 16 digits are read so that a count of 16 shows the number is too long for the short
    // way. Sixteen digits still fit in a long long, and 15 digits are exact in a double.
    while (n < self.m_lineAvail && n < 16 && bytes[n] >= '0' && bytes[n] <= '9')
        whole = whole * 10 + (bytes[n++] - '0');
    int32_t rest = n;
    while (rest < self.m_lineAvail && bytes[rest] == ' ')
        ++rest;
    T value;
    // In a field of 5 bytes, "42" and three blanks give n = 2 and rest = 5, so 42 is taken
    // directly. "3.5" stops at the point with rest = 1, and "-7" or an all-blank field has n = 0;
    // these go through the text.
    if (n > 0 && n <= 15 && rest == self.m_lineAvail) {
        value = static_cast<T>(whole);
    } else {
        char text[txd::kNumberBuffer];
        txd::FieldText(bytes, self.m_lineAvail, self.m_lineLength, text);
        value = Access<T>::OfText(text);
    }
    // PassesOwn is virtual, so the equality or ordering rule of the actual leaf applies here; the
    // one-value equality avoids that call.
    return self.m_lineOnlyOne ? value == self.m_lineOne : self.PassesOwn(value);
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
    // A field compared with itself is equal in every record, so no other operand matters.
    return this->RefersToOwnField() ? KqSearchLeaf::kAlwaysTrue : KqSearchLeaf::kRealTest;
}

template <class T> bool KqSearchLeafNumericEquals<T>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kEquals, [&] {
        // Without an index, or with field operands alone, there is nothing to look up, and false
        // tells the caller that no index search was made.
        if (this->GetIndexCount() == 0 || (this->m_singles.empty() && this->m_ranges.empty()))
            return false;
        for (const T &value : this->m_singles)
            this->SearchIndex(value, nullptr);
        for (size_t i = 0; i + 1 < this->m_ranges.size(); i += 2)
            this->SearchIndex(this->m_ranges[i], &this->m_ranges[i + 1]);
        // The argument says whether field operands are left, which the index searches above have
        // not looked at.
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
        // When OperandsFromIndex() is true the constants are not tested again and only the
        // referenced fields can make a match. Each referenced value is converted to T before it is
        // compared.
        bool match = !this->OperandsFromIndex() && PassesOwn(v);
        for (size_t i = 0; !match && i < this->m_fields.size(); ++i)
            match = this->ReadReferenced(record, this->m_fields[i]) == v;
        this->EndVerify(recordNumber, match);
    });
}

template <class T> bool KqSearchLeafNumericEquals<T>::PassesOwn(T v) const
{
    for (size_t i = 0; i < this->m_singles.size(); ++i)
        if (v == this->m_singles[i])
            return true;
    for (size_t i = 0; i + 1 < this->m_ranges.size(); i += 2)
        if (this->m_ranges[i] <= v && v <= this->m_ranges[i + 1])
            return true;
    return false;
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
    // A bound at the end of an integer type excludes nothing: with int16_t, "at least -32768"
    // holds for every value. A field ordered against itself holds as well, because both orders
    // include equality.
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
        // The constructor has reduced the operands to one bound, so a single index range covers
        // the whole test.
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
        bool match = !this->OperandsFromIndex() && PassesOwn(v);
        for (size_t i = 0; !match && i < this->m_fields.size(); ++i)
            match = holds(v, this->ReadReferenced(record, this->m_fields[i]));
        this->EndVerify(recordNumber, match);
    });
}

template <class T, bool Greater> bool KqSearchLeafNumericOrder<T, Greater>::PassesOwn(T v) const
{
    // No bound means the leaf has field operands only, and those are tested in SingleRecordVerify.
    if (this->m_singles.empty())
        return false;
    return Greater ? v >= this->m_singles[0] : v <= this->m_singles[0];
}

// The header has a matching list of extern declarations; a new T has to be added to both lists and
// needs an Access specialization.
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
