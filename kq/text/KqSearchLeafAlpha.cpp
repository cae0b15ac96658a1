/*
 * Decides which records satisfy a text condition on an alpha field, by probing an index or by
 * testing records one at a time. Each constructor copies its operands and brings them into the
 * form the searches need. ExecuteRapidSearch adds matches among Candidates() to Result() and hands
 * over to FinishRapidSearch, saying whether referenced fields exist, since the index probes cover
 * only the leaf's own operands. SingleRecordVerify works between BeginVerify and EndVerify, skips
 * the leaf's own operands once OperandsFromIndex() holds, and then tries the referenced fields.
 * Equality has a further path that compares a record's stored bytes in place, without building a
 * string.
 */
#include "kq/text/KqSearchLeafAlpha.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecord.h"
#include "kq/index/KqIndex.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {
// Class names handed to KqWithCallpath and KqThrowException along with a method name or message;
// they play no part in matching.
constexpr const char *kEquals = "KqSearchLeafAlphaEquals";
constexpr const char *kBegins = "KqSearchLeafAlphaBegins";
constexpr const char *kContains = "KqSearchLeafAlphaContains";

// One template serves both order leaves, so the reported class name has to be picked from its
// flag.
constexpr const char *OrderClass(bool greater)
{
    return greater ? "KqSearchLeafAlphaGTEquals" : "KqSearchLeafAlphaLTEquals";
}

// Gives the leaf its own copies, so the caller's character arrays need not outlive it. A null
// pointer becomes an empty text, which as an equality operand matches an all-blank field.
std::vector<std::string> Copy(const KqVector<const char *> &texts)
{
    std::vector<std::string> copies;
    copies.reserve(texts.size());
    for (const char *text : texts)
        copies.emplace_back(text != nullptr ? text : "");
    return copies;
}

// Equality's test against a referenced field. It has the plain function signature
// MatchesReferencedField takes, and it ignores case whatever Compare the leaf is built with.
bool EqualsNoCase(const std::string &x, const std::string &r)
{
    return KqCompareNoCase(x.c_str(), r.c_str()) == 0;
}

// The case-blind order of a field's text against a folded operand, as
// KqCompareNoCase gives it: a proper prefix sorts first, and a NUL ends the
// text (the operand holds none).
int FoldedOrder(std::string_view text, const std::string &folded)
{
    size_t common = std::min(text.size(), folded.size());
    for (size_t i = 0; i < common; ++i) {
        // Only the text is folded here, so the operand must arrive folded already. Both bytes are
        // compared unsigned; as signed chars, bytes from 0x80 up would sort before the letters.
        unsigned char x = KqFoldByte(static_cast<unsigned char>(text[i]));
        auto y = static_cast<unsigned char>(folded[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // All common bytes are equal here, so length decides: "12" against "123" gives -1, and "12"
    // against "12" gives 0.
    if (text.size() <= folded.size())
        return text.size() == folded.size() ? 0 : -1;
    // The text is longer, so this index is inside it. "123" against "12" gives 1, but "12", a NUL
    // and anything further gives 0, as a C string comparison would.
    return text[folded.size()] == '\0' ? 0 : 1;
}

// A field's stored bytes, trailing blanks dropped, against folded operands.
bool MatchesFolded(const char *bytes, size_t width, const std::vector<std::string> &singles,
                   const std::vector<std::string> &ranges)
{
    // Blanks are dropped from the field only, not from the operands. An all-blank field shrinks to
    // the empty text and so equals an empty operand.
    while (width > 0 && bytes[width - 1] == ' ')
        --width;
    auto text = std::string_view(bytes, width);
    for (const std::string &single : singles)
        if (FoldedOrder(text, single) == 0)
            return true;
    // Bounds lie in pairs, low at i and high at i + 1, and both ends are included. The low bound
    // must not sort above the high one or the pair matches nothing; the equality constructor sees
    // to that order.
    for (size_t i = 0; i + 1 < ranges.size(); i += 2)
        if (FoldedOrder(text, ranges[i]) >= 0 && FoldedOrder(text, ranges[i + 1]) <= 0)
            return true;
    return false;
}
} // namespace

// Tests a raw record line without a KqRecord. It relies on GetLineTest having set the offset,
// width and both operand pointers, and on the line having the same layout as the one GetLineTest
// saw.
bool KqSearchLineTest::MatchesAny(const char *line) const
{
    return MatchesFolded(line + offset, static_cast<size_t>(width), *singles, *ranges);
}

// ---- Shared reading and index searching -------------------------------------

KqSearchLeafAlphaBase::KqSearchLeafAlphaBase(KqRelateNode &node, uint16_t fieldNumber,
                                             char operatorCode, const KqVector<uint16_t> &fields)
    : KqSearchLeaf(node, fieldNumber, operatorCode), m_fields(fields.begin(), fields.end())
{
}

// A negative length is raised to 0 because callers convert the result to size_t, where -1 would
// become a huge size.
int32_t KqSearchLeafAlphaBase::FieldLength()
{
    return std::max<int32_t>(GetFile().FieldGetInfo(GetFieldNumber()).GetLength(), 0);
}

std::string KqSearchLeafAlphaBase::ReadText(KqRecord &record, uint16_t fieldNumber)
{
    int32_t length = std::max<int32_t>(record.GetFieldLength(fieldNumber), 0);
    // One byte beyond the field's length leaves room for the terminating NUL. After the read the
    // buffer is cut at its first NUL, so size() is the length of the text and not of the field.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    record.GetAlpha(fieldNumber, buffer.data(), static_cast<uint32_t>(buffer.size()), true);
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// True when the field is compared with itself. A text equals, begins with, contains and is ordered
// equal to itself, so the leaves' CheckLeafForGenerality can answer kAlwaysTrue without reading a
// record.
bool KqSearchLeafAlphaBase::RefersToOwnField() const
{
    return std::find(m_fields.begin(), m_fields.end(), GetFieldNumber()) != m_fields.end();
}

// Reads the referenced fields in turn and stops at the first that passes, so they are
// alternatives. The record's own text is the first argument of the test, the referenced text the
// second. The test is a bare function pointer, so a lambda passed here cannot capture anything.
bool KqSearchLeafAlphaBase::MatchesReferencedField(const std::string &text, KqRecord &record,
                                                   bool (*test)(const std::string &,
                                                                const std::string &))
{
    for (uint16_t field : m_fields)
        if (test(text, ReadText(record, field)))
            return true;
    return false;
}

// Callers check GetIndexCount() first, because the index pointer is used here without a test.
// Matches are added to Result(), so calling this once per operand yields the union of the
// operands.
void KqSearchLeafAlphaBase::SearchIndexRange(const std::string &low, const std::string *high)
{
    size_t length = static_cast<size_t>(FieldLength());
    KqIndex *index = GetFile().GetIndex(GetFieldNumber(), false);
    // No text of the field is longer than the field, so these bytes are the
    // highest text it can hold.
    std::string top(length, '\xFF');
    std::string lowProbe = low.substr(0, length);
    // Cutting the upper bound needs no correction. With a field of 3 bytes and a high of "abcd",
    // the probe is "abc": the text "abc" lies below "abcd" and belongs in the range, and no 3-byte
    // text lies between the two.
    std::string highProbe = high != nullptr ? high->substr(0, length) : top;
    // Collected in a separate set because the step below may remove records. Removing them from
    // Result() directly could drop records that an earlier operand had rightly added.
    KqSet found(Result().GetNumRecords(), false);
    index->MaskedSearch(lowProbe.c_str(), highProbe.c_str(), found, Candidates(), true);
    if (low.size() > length) {
        // Texts equal to the cut lower bound lie below the whole bound.
        KqSet below(found.GetNumRecords(), false);
        // With a field of 3 bytes and a low of "abcd", the probe "abc" also finds the text "abc",
        // which sorts before "abcd". Searching "abc".."abc" gathers exactly those records so they
        // can be taken out again.
        index->MaskedSearch(lowProbe.c_str(), lowProbe.c_str(), below, Candidates(), true);
        found.RemoveSet(below);
    }
    Result().OrSet(found);
}

// ---- Values, ranges and fields ----------------------------------------------

KqSearchLeafAlpha::KqSearchLeafAlpha(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                                     const KqVector<const char *> &singles,
                                     const KqVector<const char *> &ranges,
                                     const KqVector<uint16_t> &fields)
    : KqSearchLeafAlphaBase(node, fieldNumber, operatorCode, fields), m_singles(Copy(singles)),
      m_ranges(Copy(ranges))
{
    // Ranges are read as pairs, so a last bound without a partner is dropped: three bounds leave
    // one range.
    if (m_ranges.size() % 2 != 0)
        m_ranges.pop_back();
}

// Returns the bounds as the leaf holds them, so for equality a range given in reverse comes back
// low first. The caller's list is emptied beforehand.
void KqSearchLeafAlpha::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
    for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
        values.emplace_back(KqString(m_ranges[i].c_str()), KqString(m_ranges[i + 1].c_str()));
}

// Returns the held texts, which are the given ones for equality and begins-with but the folded
// ones for contains, whose constructor folds them in place.
void KqSearchLeafAlpha::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    for (const std::string &value : m_singles)
        values.push_back(KqString(value.c_str()));
}

// ---- Equality ---------------------------------------------------------------

template <class Compare>
KqSearchLeafAlphaEquals<Compare>::KqSearchLeafAlphaEquals(KqRelateNode &node, uint16_t fieldNumber,
                                                          const KqVector<const char *> &singles,
                                                          const KqVector<const char *> &ranges,
                                                          const KqVector<uint16_t> &fields)
    : KqSearchLeafAlpha(node, fieldNumber, 0, singles, ranges, fields)
{
    // A range given backwards is turned round, so "9".."1" becomes "1".."9"; otherwise no text
    // could satisfy both bounds. This must come before the folded copies are made, since they take
    // over the order.
    for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
        if (Compare::Compare(m_ranges[i].c_str(), m_ranges[i + 1].c_str()) > 0)
            std::swap(m_ranges[i], m_ranges[i + 1]);
    // The unfolded operands are kept for the index probes, for SingleRecordVerify and for
    // reporting values; the folded copies serve only the byte comparison.
    m_foldedSingles = m_singles;
    m_foldedRanges = m_ranges;
    for (std::string &value : m_foldedSingles)
        Compare::Fold(value);
    for (std::string &value : m_foldedRanges)
        Compare::Fold(value);
}

template <class Compare> char KqSearchLeafAlphaEquals<Compare>::CheckLeafForGenerality()
{
    return RefersToOwnField() ? kAlwaysTrue : kRealTest;
}

// Returns false when there is no index or the leaf has neither singles nor ranges, leaving nothing
// for an index to look up. Otherwise each operand adds its matches to Result() through
// SearchIndexRange.
template <class Compare> bool KqSearchLeafAlphaEquals<Compare>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kEquals, [&] {
        if (GetIndexCount() == 0 || (m_singles.empty() && m_ranges.empty()))
            return false;
        size_t length = static_cast<size_t>(FieldLength());
        for (const std::string &value : m_singles)
            // A value longer than the field equals none of its texts; the
            // range value..value gathers every letter-case variant.
            if (value.size() <= length)
                SearchIndexRange(value, &value);
        // Ranges are not skipped when a bound is longer than the field, unlike single values: such
        // a range can still contain texts, and SearchIndexRange corrects for the cut bounds.
        for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
            SearchIndexRange(m_ranges[i], &m_ranges[i + 1]);
        FinishRapidSearch(!m_fields.empty());
        return true;
    });
}

// Tries singles, then ranges, then referenced fields, and stops at the first match. The return
// after BeginVerify leaves only the lambda, but nothing follows it, so EndVerify is not reached
// for a record that BeginVerify declines.
template <class Compare>
void KqSearchLeafAlphaEquals<Compare>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kEquals, [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string x = ReadText(record, GetFieldNumber());
        bool match = false;
        if (!OperandsFromIndex()) {
            for (size_t i = 0; !match && i < m_singles.size(); ++i)
                match = Compare::Compare(x.c_str(), m_singles[i].c_str()) == 0;
            for (size_t i = 0; !match && i + 1 < m_ranges.size(); i += 2)
                match = Compare::Compare(m_ranges[i].c_str(), x.c_str()) <= 0 &&
                        Compare::Compare(m_ranges[i + 1].c_str(), x.c_str()) >= 0;
        }
        if (!match)
            match = MatchesReferencedField(x, record, EqualsNoCase);
        EndVerify(recordNumber, match);
    });
}

// Settles one record by its stored bytes if possible. A record that is no longer a candidate has
// its answer in Result() already; when the bytes cannot decide or PeekAlpha does not supply them,
// the base class takes over.
template <class Compare>
bool KqSearchLeafAlphaEquals<Compare>::DecideRecord(KqRecord &record, int32_t recordNumber)
{
    if (!Candidates().Holds(recordNumber))
        return Result().Holds(recordNumber);
    const char *bytes = nullptr;
    int32_t length = 0;
    if (!DecidesOnBytes() || !record.PeekAlpha(GetFieldNumber(), bytes, length))
        return KqSearchLeaf::DecideRecord(record, recordNumber);
    bool match = MatchesFolded(bytes, static_cast<size_t>(length), m_foldedSingles, m_foldedRanges);
    // Both sets change together: the answer is stored and the record stops being a candidate, so a
    // second call for it returns the stored answer without comparing again.
    Result().Put(recordNumber, match);
    Candidates().Put(recordNumber, false);
    return match;
}

// MatchesFolded knows only the case-blind order, so the policy must be that one. It also looks at
// this field and the leaf's own operands alone, which is not enough with referenced fields and not
// wanted once the index has answered those operands.
template <class Compare> bool KqSearchLeafAlphaEquals<Compare>::DecidesOnBytes() const
{
    return std::is_same_v<Compare, KqAlphaCompareNoCase> && !OperandsFromIndex() &&
           m_fields.empty();
}

// Describes the leaf as a test on a raw line, or returns false and leaves the test untouched. The
// test receives pointers into this leaf's vectors, so it may be used only while the leaf lives and
// its folded operands stay unchanged.
template <class Compare>
bool KqSearchLeafAlphaEquals<Compare>::GetLineTest(KqRecord &record, const char *line,
                                                   KqSearchLineTest &test)
{
    const char *bytes = nullptr;
    int32_t length = 0;
    if (!DecidesOnBytes() || !record.PeekAlpha(GetFieldNumber(), bytes, length))
        return false;
    // The offset is a pointer difference, so the line must be the very buffer the record's field
    // bytes lie in. Bytes starting 12 past the line's start give offset 12.
    test.offset = static_cast<int32_t>(bytes - line);
    test.width = length;
    test.singles = &m_foldedSingles;
    test.ranges = &m_foldedRanges;
    // A lone single value is also given directly, for a comparison that need not walk the lists.
    // In other cases these two members are not written, so they keep what the caller put there.
    if (m_foldedSingles.size() == 1 && m_foldedRanges.empty()) {
        test.only = m_foldedSingles.front().data();
        test.onlySize = m_foldedSingles.front().size();
    }
    return true;
}

// ---- Begins with ------------------------------------------------------------

template <class Compare>
KqSearchLeafAlphaBegins<Compare>::KqSearchLeafAlphaBegins(KqRelateNode &node, uint16_t fieldNumber,
                                                          const KqVector<const char *> &singles,
                                                          const KqVector<const char *> &ranges,
                                                          const KqVector<uint16_t> &fields)
    : KqSearchLeafAlpha(node, fieldNumber, 8, singles, ranges, fields)
{
    // Tests the argument and not m_ranges: a single unpaired bound has already been dropped from
    // m_ranges by the base constructor, yet it is still refused here.
    if (!ranges.empty())
        KqThrowException("Cannot use range values with BeginsWith operator", kBegins);
}

template <class Compare> char KqSearchLeafAlphaBegins<Compare>::CheckLeafForGenerality()
{
    return RefersToOwnField() ? kAlwaysTrue : kRealTest;
}

template <class Compare> bool KqSearchLeafAlphaBegins<Compare>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kBegins, [&] {
        if (GetIndexCount() == 0 || m_singles.empty())
            return false;
        size_t length = static_cast<size_t>(FieldLength());
        for (const std::string &value : m_singles) {
            // Such a value can begin no text of the field. The check also protects the subtraction
            // below, which is unsigned and would wrap to a huge padding length. With a field of 4
            // bytes, "ab" is padded by two bytes and "abcde" is skipped.
            if (value.size() > length)
                continue;
            // Every text that begins with the value lies between the value
            // and the value followed by the highest bytes.
            std::string high = value + std::string(length - value.size(), '\xFF');
            SearchIndexRange(value, &high);
        }
        FinishRapidSearch(!m_fields.empty());
        return true;
    });
}

// Compares only as many bytes as the operand has, so what follows in the text does not matter. For
// a referenced field the operand is that field's text, and its length after blanks are removed
// sets the count.
template <class Compare>
void KqSearchLeafAlphaBegins<Compare>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kBegins, [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string x = ReadText(record, GetFieldNumber());
        bool match = false;
        if (!OperandsFromIndex())
            for (size_t i = 0; !match && i < m_singles.size(); ++i)
                match =
                    Compare::CompareN(x.c_str(), m_singles[i].c_str(), m_singles[i].size()) == 0;
        if (!match)
            match =
                MatchesReferencedField(x, record, [](const std::string &a, const std::string &r) {
                    return Compare::CompareN(a.c_str(), r.c_str(), r.size()) == 0;
                });
        EndVerify(recordNumber, match);
    });
}

// ---- Contains ---------------------------------------------------------------

template <class Compare>
KqSearchLeafAlphaContains<Compare>::KqSearchLeafAlphaContains(KqRelateNode &node,
                                                              uint16_t fieldNumber,
                                                              const KqVector<const char *> &singles,
                                                              const KqVector<const char *> &ranges,
                                                              const KqVector<uint16_t> &fields)
    : KqSearchLeafAlpha(node, fieldNumber, 6, singles, ranges, fields)
{
    if (!ranges.empty())
        KqThrowException("Cannot use range values with Contains operator", kContains);
    // Folding once here spares doing it for every key and record. Compare::Contains is then always
    // given two folded texts, so any new caller must fold both sides too.
    for (std::string &value : m_singles)
        Compare::Fold(value);
}

template <class Compare> char KqSearchLeafAlphaContains<Compare>::CheckLeafForGenerality()
{
    return RefersToOwnField() ? kAlwaysTrue : kRealTest;
}

// A fragment may stand anywhere in a text, so no key range can bound the search. Instead the
// index's keys are walked from first to last and each key's text is tested, which costs time in
// proportion to the number of keys.
template <class Compare> bool KqSearchLeafAlphaContains<Compare>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kContains, [&] {
        if (GetIndexCount() == 0 || m_singles.empty())
            return false;
        KqIndex *index = GetFile().GetIndex(GetFieldNumber(), false);
        std::string key(static_cast<size_t>(FieldLength()) + 1, '\0');
        int32_t keys = index->GetNumKeys();
        for (int32_t k = 0; k < keys; ++k) {
            // The buffer is reused, so it is cleared to keep the end of a longer earlier key from
            // showing behind a shorter one. Its extra last byte serves as the terminator.
            std::fill(key.begin(), key.end(), '\0');
            index->GetKeyByNumber(k, key.data());
            std::string text(key.c_str());
            Compare::Fold(text);
            for (const std::string &value : m_singles)
                if (Compare::Contains(text, value)) {
                    index->MaskRecordsForKey(static_cast<uint32_t>(k), Result(), Candidates());
                    // One matching value is enough, since the key's records have all been handled
                    // by that one call.
                    break;
                }
        }
        FinishRapidSearch(!m_fields.empty());
        return true;
    });
}

template <class Compare>
void KqSearchLeafAlphaContains<Compare>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kContains, [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string x = ReadText(record, GetFieldNumber());
        // The text is folded before both tests, so the lambda below folds only the referenced text
        // and takes its first argument as already folded.
        Compare::Fold(x);
        bool match = false;
        if (!OperandsFromIndex())
            for (size_t i = 0; !match && i < m_singles.size(); ++i)
                match = Compare::Contains(x, m_singles[i]);
        if (!match)
            match =
                MatchesReferencedField(x, record, [](const std::string &a, const std::string &r) {
                    std::string folded = r;
                    Compare::Fold(folded);
                    return Compare::Contains(a, folded);
                });
        EndVerify(recordNumber, match);
    });
}

// ---- Less-or-equal and greater-or-equal -------------------------------------

template <class Compare, bool Greater>
KqSearchLeafAlphaOrder<Compare, Greater>::KqSearchLeafAlphaOrder(
    KqRelateNode &node, uint16_t fieldNumber, const KqVector<const char *> &singles,
    const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields)
    : KqSearchLeafAlphaBase(node, fieldNumber, Greater ? 3 : 2, fields)
{
    if (!ranges.empty())
        KqThrowException(Greater ? "Range values are nonsense for greater than or equals"
                                 : "Range values are nonsense for less than or equals",
                         OrderClass(Greater));
    // Reduces the singles to one bound. Given "B", "D" and "C", greater-or-equal ends with "D" and
    // less-or-equal with "B"; among values that compare equal the first is kept.
    KqWithCallpath("ExtractSingleValue()", OrderClass(Greater), [&] {
        for (const char *value : singles) {
            const char *text = value != nullptr ? value : "";
            // The first value is taken without comparison, because m_bound is still empty then and
            // would win as the smallest text for less-or-equal. m_hasBound is what tells a real
            // empty bound from none.
            int order = m_hasBound ? Compare::Compare(text, m_bound.c_str()) : 0;
            if (!m_hasBound || (Greater ? order > 0 : order < 0))
                m_bound = text;
            m_hasBound = true;
        }
    });
}

template <class Compare, bool Greater>
char KqSearchLeafAlphaOrder<Compare, Greater>::CheckLeafForGenerality()
{
    // With neither a bound nor a referenced field there is nothing a record could satisfy, so the
    // leaf is false for the whole file.
    if (!m_hasBound && m_fields.empty())
        return kAlwaysFalse;
    return RefersToOwnField() ? kAlwaysTrue : kRealTest;
}

template <class Compare, bool Greater>
bool KqSearchLeafAlphaOrder<Compare, Greater>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", OrderClass(Greater), [&] {
        if (GetIndexCount() == 0)
            return false;
        // Without a bound nothing is added to the result, but the search still finishes and
        // returns true, unlike equality, which returns false when it has no operands. Referenced
        // fields are then left to the record test.
        if (m_hasBound) {
            if (Greater) {
                SearchIndexRange(m_bound, nullptr);
            } else {
                // The empty text sorts before all others, so starting there takes in blank fields
                // as well. Greater-or-equal passes a null high instead and runs up to the highest
                // text.
                std::string empty;
                SearchIndexRange(empty, &m_bound);
            }
        }
        FinishRapidSearch(!m_fields.empty());
        return true;
    });
}

template <class Compare, bool Greater>
void KqSearchLeafAlphaOrder<Compare, Greater>::SingleRecordVerify(KqRecord &record,
                                                                  int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", OrderClass(Greater), [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string x = ReadText(record, GetFieldNumber());
        // Greater is a template parameter, not a captured variable, so this lambda still converts
        // to the function pointer MatchesReferencedField needs. The record's text stays on the
        // left in both uses.
        auto holds = [](const std::string &a, const std::string &b) {
            int order = Compare::Compare(a.c_str(), b.c_str());
            return Greater ? order >= 0 : order <= 0;
        };
        bool match = !OperandsFromIndex() && m_hasBound && holds(x, m_bound);
        if (!match)
            match = MatchesReferencedField(x, record, holds);
        EndVerify(recordNumber, match);
    });
}

template <class Compare, bool Greater>
void KqSearchLeafAlphaOrder<Compare, Greater>::GetRangeValues(
    KqVector<std::pair<KqString, KqString>> &values)
{
    // Order leaves have no ranges; clearing keeps the caller from reading values left from an
    // earlier leaf.
    values.clear();
}

template <class Compare, bool Greater>
void KqSearchLeafAlphaOrder<Compare, Greater>::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    // Reports the one bound kept, not the list of values given. An entry is added even when no
    // single value was supplied, and it is then empty.
    values.push_back(KqString(m_bound.c_str()));
}

// The member templates are defined in this source file, so other sources can link only against the
// instantiations listed here. A new comparison policy needs its own lines here and matching extern
// declarations in the header.
template class KqSearchLeafAlphaEquals<KqAlphaCompareNoCase>;
template class KqSearchLeafAlphaBegins<KqAlphaCompareNoCase>;
template class KqSearchLeafAlphaContains<KqAlphaCompareNoCase>;
template class KqSearchLeafAlphaOrder<KqAlphaCompareNoCase, false>;
template class KqSearchLeafAlphaOrder<KqAlphaCompareNoCase, true>;
