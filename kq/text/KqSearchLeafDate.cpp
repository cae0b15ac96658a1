/*
 * Tests date fields for equality, ranges and one-sided comparisons, all on eight-digit texts. The
 * constructors turn the operand texts into such digits with Unfilter and check that the referenced
 * fields are dates. ExecuteRapidSearch lets the index answer the operands where their order allows
 * it, and FinishIndexPass hands the records under the blank date's key back for checking.
 * SingleRecordVerify compares the digits of one record, skips through TestsOwnOperands what the
 * index has settled, and goes on to the referenced fields while nothing has matched.
 */
#include "kq/text/KqSearchLeafDate.h"

#include "kq/core/KqDate.h"
#include "kq/core/KqException.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqConvertValue.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqDateFilter.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFilterUninterpretableStringException.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecord.h"
#include "kq/index/KqIndex.h"

#include <algorithm>

namespace {
constexpr const char *kEquals = "KqSearchLeafDateEquals";
// Also the value of an unset date, so it is both the low end of the order and the blank date.
constexpr const char *kEarliest = "00010101";
constexpr const char *kLatest = "99991231";
// The first eight of these 17 digits are kEarliest; Unfilter and ReadDate cut their results at
// that point.
constexpr const char *kEmptyTimestamp = "00010101000000000";
// The standard field flag of data that did not come from this library.
constexpr int32_t kNonNativeDataSource = 16;

// One template serves both directions, so the class name handed to KqWithCallpath and the
// exceptions is picked by its flag.
constexpr const char *OrderClass(bool greater)
{
    return greater ? "KqSearchLeafDateGTEquals" : "KqSearchLeafDateLTEquals";
}
} // namespace

KqSearchLeafDateBase::KqSearchLeafDateBase(KqRelateNode &node, uint16_t fieldNumber,
                                           char operatorCode, const KqVector<uint16_t> &fields)
    : KqSearchLeaf(node, fieldNumber, operatorCode), m_fields(fields.begin(), fields.end())
{
}

std::string KqSearchLeafDateBase::Unfilter(const char *text, KqDateFilter &filter)
{
    KqTimestamp timestamp;
    timestamp.SetString(kEmptyTimestamp);
    try {
        filter.UnfilterTimestamp(timestamp, text != nullptr ? text : "");
    } catch (KqFilterUninterpretableStringException &) {
        // A text the filter cannot interpret is reported to the caller as it is; only other
        // exceptions lead to the digits being taken as written.
        throw;
    } catch (KqException &) {
        // Digits that make no date (month 13, 30 February) are refused by
        // the timestamp; they are taken as written, so that the check of the
        // date names the operand.
        return filter.UnfilterDateDigits(text);
    }
    return std::string(timestamp.GetString(), 8);
}

std::string KqSearchLeafDateBase::ReadDate(KqRecord &record, uint16_t fieldNumber)
{
    KqDate date;
    // Preset before the read, so that a record without a date yields 00010101. IsCalendarDate
    // rejects that value, and the record pass therefore tests it against the operands.
    date.GetTimestamp().SetString(kEmptyTimestamp);
    record.GetDate(fieldNumber, date);
    return std::string(date.GetTimestamp().GetString(), 8);
}

bool KqSearchLeafDateBase::IsValidDate(const std::string &date)
{
    // A field flagged as non-native data switches on both lenient arguments of the check; for
    // other fields both are off.
    bool lenient =
        (GetFile().FieldGetInfo(GetFieldNumber()).GetFlags(false) & kNonNativeDataSource) != 0;
    return KqFileRecord::IsValidDateString(date.c_str(), lenient, lenient);
}

bool KqSearchLeafDateBase::RefersToOwnField() const
{
    return std::find(m_fields.begin(), m_fields.end(), GetFieldNumber()) != m_fields.end();
}

void KqSearchLeafDateBase::SearchIndex(const std::string &low, const std::string *high)
{
    KqIndex *index = GetFile().GetIndex(GetFieldNumber(), false);
    index->MaskedSearch(low.c_str(), high != nullptr ? high->c_str() : nullptr, Result(),
                        Candidates(), false);
}

bool KqSearchLeafDateBase::IsCalendarDate(const std::string &date)
{
    // kEarliest is ruled out by name because it is the blank date's own key. The check is strict
    // here whatever the field's flags say, unlike the one in IsValidDate.
    return date != kEarliest && KqFileRecord::IsValidDateString(date.c_str(), false, false);
}

// For "at most 20240105" the index range starts at 00010101 and so takes in a record holding
// 20240200, which is keyed as blank. By its digits that record is later than the bound, so it must
// leave the result and be compared by SingleRecordVerify.
void KqSearchLeafDateBase::FinishIndexPass(bool referencedFieldsRemain)
{
    KqSet blank(Candidates().GetNumRecords(), false);
    std::string earliest = kEarliest;
    // Collected before FinishRapidSearch, while Candidates is still the set the operand searches
    // worked on.
    GetFile()
        .GetIndex(GetFieldNumber(), false)
        ->MaskedSearch(earliest.c_str(), nullptr, blank, Candidates(), false);
    Result().RemoveSet(blank);
    FinishRapidSearch(referencedFieldsRemain);
    // Put back only after FinishRapidSearch, so that these records are candidates whatever that
    // call leaves in the set.
    Candidates().OrSet(blank);
}

// ---- Equality ---------------------------------------------------------------

KqSearchLeafDateEquals::KqSearchLeafDateEquals(KqRelateNode &node, uint16_t fieldNumber,
                                               const KqVector<const char *> &singles,
                                               const KqVector<const char *> &ranges,
                                               const KqVector<uint16_t> &fields,
                                               KqDateFilter &filter)
    : KqSearchLeafDateBase(node, fieldNumber, 0, fields)
{
    KqWithCallpath("Constructor", kEquals, [&] {
        KqWithCallpath("LoadArrays()", kEquals, [&] {
            for (const char *text : singles) {
                std::string date = Unfilter(text, filter);
                // Checked as soon as it is read, so that the message can give both the digits and
                // the text they came from.
                if (!IsValidDate(date))
                    KqThrowMalformedDataException("\"%s\", unfiltered from \"%s\", is not a valid "
                                                  "date!",
                                                  'D', date.c_str(), kEquals, date.c_str(),
                                                  text != nullptr ? text : "");
                m_singles.push_back(date);
            }
            for (const char *text : ranges)
                m_ranges.push_back(Unfilter(text, filter));
            // Ranges are stored flat as low, high, low, high; of three texts the third has no
            // partner and is dropped. The loops over m_ranges step by two and rely on this.
            if (m_ranges.size() % 2 != 0)
                m_ranges.pop_back();
        });
        KqWithCallpath("CheckFieldValues()", kEquals, [&] {
            for (uint16_t field : m_fields)
                if (GetFile().FieldGetInfo(field).GetType() != 'D')
                    KqThrowException("DATEs can only be compared with other DATEs", kEquals);
        });
    });
}

char KqSearchLeafDateEquals::CheckLeafForGenerality()
{
    // A date equals itself, so naming the own field among the operands makes the condition hold
    // whatever the other operands are.
    return RefersToOwnField() ? kAlwaysTrue : kRealTest;
}

bool KqSearchLeafDateEquals::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kEquals, [&] {
        if (GetIndexCount() == 0 || (m_singles.empty() && m_ranges.empty()))
            return false;
        // One operand that is no calendar date, such as 20240200 or the blank date, sends the
        // whole leaf to the record pass. All are checked before the first search, so nothing has
        // been added to the result when this returns false.
        for (const std::vector<std::string> *dates : {&m_singles, &m_ranges})
            for (const std::string &date : *dates)
                if (!IsCalendarDate(date))
                    return false;
        for (const std::string &date : m_singles)
            SearchIndex(date, nullptr);
        for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
            SearchIndex(m_ranges[i], &m_ranges[i + 1]);
        FinishIndexPass(!m_fields.empty());
        return true;
    });
}

void KqSearchLeafDateEquals::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kEquals, [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string d = ReadDate(record, GetFieldNumber());
        bool match = false;
        if (TestsOwnOperands(d)) {
            for (size_t i = 0; !match && i < m_singles.size(); ++i)
                match = d == m_singles[i];
            // Both ends are included. At a fixed width text order is date order, so 20240200 falls
            // between 20240131 and 20240301 although it is no calendar day.
            for (size_t i = 0; !match && i + 1 < m_ranges.size(); i += 2)
                match = m_ranges[i] <= d && d <= m_ranges[i + 1];
        }
        for (size_t i = 0; !match && i < m_fields.size(); ++i)
            match = d == ReadDate(record, m_fields[i]);
        EndVerify(recordNumber, match);
    });
}

void KqSearchLeafDateEquals::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
    for (size_t i = 0; i + 1 < m_ranges.size(); i += 2)
        values.emplace_back(KqString(m_ranges[i].c_str()), KqString(m_ranges[i + 1].c_str()));
}

void KqSearchLeafDateEquals::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    for (const std::string &date : m_singles)
        values.push_back(KqString(date.c_str()));
}

// ---- Less-or-equal and greater-or-equal -------------------------------------

template <bool Greater>
KqSearchLeafDateOrder<Greater>::KqSearchLeafDateOrder(KqRelateNode &node, uint16_t fieldNumber,
                                                      const KqVector<const char *> &singles,
                                                      const KqVector<const char *> &ranges,
                                                      const KqVector<uint16_t> &fields,
                                                      KqDateFilter &filter)
    : KqSearchLeafDateBase(node, fieldNumber, Greater ? 3 : 2, fields)
{
    KqWithCallpath("Constructor", OrderClass(Greater), [&] {
        KqWithCallpath("ReduceArraysToSingleValue()", OrderClass(Greater), [&] {
            // This leaves only the inner lambda: m_bound stays empty, and the field check below
            // still runs.
            if (singles.empty() && ranges.empty())
                return;
            // The most restrictive operand: the earliest for at most, the
            // latest for at least.
            m_bound = Greater ? kEarliest : kLatest;
            // Range ends count as plain operands here. With 20240301 and 20240115, at most keeps
            // 20240115 and at least keeps 20240301.
            for (const KqVector<const char *> *texts : {&singles, &ranges})
                for (const char *text : *texts) {
                    std::string date = Unfilter(text, filter);
                    if (Greater ? date > m_bound : date < m_bound)
                        m_bound = date;
                }
            if (!IsValidDate(m_bound))
                KqThrowMalformedDataException("\"%s\" is not a valid date!", 'D', m_bound.c_str(),
                                              OrderClass(Greater), m_bound.c_str());
        });
        KqWithCallpath("CheckFieldValues()", OrderClass(Greater), [&] {
            for (uint16_t field : m_fields) {
                KqField &info = GetFile().FieldGetInfo(field);
                if (info.GetType() != 'D')
                    KqThrowException("Only DATE fields are allowed; \"%s\" is not a date field",
                                     OrderClass(Greater), info.GetName());
            }
        });
    });
}

template <bool Greater> char KqSearchLeafDateOrder<Greater>::CheckLeafForGenerality()
{
    // The empty bound has to be caught first: an empty text sorts before kEarliest, so a
    // greater-or-equal leaf with nothing but fields would pass for always true.
    if (m_bound.empty())
        return kRealTest;
    bool everything = Greater ? m_bound <= kEarliest : m_bound >= kLatest;
    return everything ? kAlwaysTrue : kRealTest;
}

template <bool Greater> bool KqSearchLeafDateOrder<Greater>::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", OrderClass(Greater), [&] {
        if (GetIndexCount() == 0 || m_bound.empty() || !IsCalendarDate(m_bound))
            return false;
        std::string earliest = kEarliest;
        std::string latest = kLatest;
        // The open side is closed with the end of the date order, so one kind of range search
        // serves both directions. Blank dates caught by starting at 00010101 are taken out again
        // by FinishIndexPass.
        if (Greater)
            SearchIndex(m_bound, &latest);
        else
            SearchIndex(earliest, &m_bound);
        FinishIndexPass(!m_fields.empty());
        return true;
    });
}

template <bool Greater>
void KqSearchLeafDateOrder<Greater>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", OrderClass(Greater), [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string d = ReadDate(record, GetFieldNumber());
        auto holds = [](const std::string &a, const std::string &b) {
            return Greater ? a >= b : a <= b;
        };
        // Without the test for an empty bound, greater-or-equal would match every date here, as
        // any text is at least the empty one.
        bool match = TestsOwnOperands(d) && !m_bound.empty() && holds(d, m_bound);
        for (size_t i = 0; !match && i < m_fields.size(); ++i)
            match = holds(d, ReadDate(record, m_fields[i]));
        EndVerify(recordNumber, match);
    });
}

template <bool Greater>
void KqSearchLeafDateOrder<Greater>::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    // The constructor has already folded the range ends into m_bound, so there are no ranges left
    // to report.
    values.clear();
}

template <bool Greater>
void KqSearchLeafDateOrder<Greater>::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    values.push_back(KqString(m_bound.c_str()));
}

// The member definitions are in this file and the header declares both instances extern, so they
// have to be instantiated here for other files to link.
template class KqSearchLeafDateOrder<false>;
template class KqSearchLeafDateOrder<true>;
