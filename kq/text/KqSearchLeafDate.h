// The search leaves of date fields. Operands are read through the date
// filter of the statement's date format; a date is then its eight digits
// YYYYMMDD, and dates compare as eight-byte texts.
#pragma once

#include "kq/text/KqSearchLeaf.h"

#include <string>
#include <vector>

class KqDateFilter;

class KqSearchLeafDateBase : public KqSearchLeaf
{
public:
    KqSearchLeafDateBase(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                         const KqVector<uint16_t> &fields);

protected:
    // The eight digits of an operand text.
    static std::string Unfilter(const char *text, KqDateFilter &filter);
    // A record's date; "00010101" when the record leaves it unset.
    std::string ReadDate(KqRecord &record, uint16_t fieldNumber);
    bool IsValidDate(const std::string &date);
    bool RefersToOwnField() const;
    // Adds to the result the candidates whose date lies in low..high.
    void SearchIndex(const std::string &low, const std::string *high);
    // The index keys a date that is no day of the calendar (month 0 or day
    // 0, as data from elsewhere may hold) as the blank date: its order there
    // is not its digits' order, and neither is that of such an operand.
    static bool IsCalendarDate(const std::string &date);
    // Ends the index pass; the records of the blank date's key stay
    // candidates, to be tested against the operands record by record.
    void FinishIndexPass(bool referencedFieldsRemain);
    // Whether the record pass tests the own operands for a record's date.
    bool TestsOwnOperands(const std::string &date) const
    {
        return !OperandsFromIndex() || !IsCalendarDate(date);
    }

    std::vector<uint16_t> m_fields;
};

class KqSearchLeafDateEquals : public KqSearchLeafDateBase
{
public:
    KqSearchLeafDateEquals(KqRelateNode &node, uint16_t fieldNumber,
                           const KqVector<const char *> &singles,
                           const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields,
                           KqDateFilter &filter);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;

private:
    std::vector<std::string> m_singles;
    std::vector<std::string> m_ranges;
};

// Less-or-equal (Greater false) against the earliest operand, greater-or-equal
// against the latest.
template <bool Greater> class KqSearchLeafDateOrder : public KqSearchLeafDateBase
{
public:
    KqSearchLeafDateOrder(KqRelateNode &node, uint16_t fieldNumber,
                          const KqVector<const char *> &singles,
                          const KqVector<const char *> &ranges, const KqVector<uint16_t> &fields,
                          KqDateFilter &filter);
    char CheckLeafForGenerality() override;
    bool ExecuteRapidSearch() override;
    void SingleRecordVerify(KqRecord &record, int32_t recordNumber) override;
    void GetRangeValues(KqVector<std::pair<KqString, KqString>> &values) override;
    void GetSingleValues(KqVector<KqString> &values) override;

private:
    std::string m_bound;
};

using KqSearchLeafDateLTEquals = KqSearchLeafDateOrder<false>;
using KqSearchLeafDateGTEquals = KqSearchLeafDateOrder<true>;

extern template class KqSearchLeafDateOrder<false>;
extern template class KqSearchLeafDateOrder<true>;
