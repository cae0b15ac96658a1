/*
 * Tests a boolean field for equality with one truth value or with other fields of the same record.
 * The constructor reduces the operand texts to m_value and m_singleValued, and the other methods
 * work from that pair and from m_fields. ExecuteRapidSearch answers the operand part from the
 * index when it can; SingleRecordVerify settles a record by what the index did not answer and
 * stops at the first match.
 */
#include "kq/text/KqSearchLeafBooleanEquals.h"

#include "kq/core/KqCaseFold.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecord.h"
#include "kq/index/KqIndex.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqSearchLeafBooleanEquals";
}

KqSearchLeafBooleanEquals::KqSearchLeafBooleanEquals(KqRelateNode &node, uint16_t fieldNumber,
                                                     const KqVector<const char *> &singles,
                                                     const KqVector<const char *> &ranges,
                                                     const KqVector<uint16_t> &fields)
    : KqSearchLeaf(node, fieldNumber, 0), m_fields(fields.begin(), fields.end())
{
    KqWithCallpath("Constructor", kClassName, [&] {
        if (!ranges.empty())
            KqThrowException("Range values make no sense for a BOOLEAN field.", kClassName);
        // Without operand texts both members stay false, and the leaf tests only m_fields.
        if (singles.empty())
            return;
        m_value = IsTrueText(singles[0]);
        m_singleValued = true;
        // One operand that differs from the first is enough: "yes" and "0" give m_value true and
        // m_singleValued false, the pair CheckLeafForGenerality reads as both values given.
        for (size_t i = 1; i < singles.size(); ++i)
            if (IsTrueText(singles[static_cast<int32_t>(i)]) != m_value) {
                // Both values were given.
                m_singleValued = false;
                m_value = true;
                break;
            }
    });
}

bool KqSearchLeafBooleanEquals::IsTrueText(const char *text)
{
    if (text == nullptr)
        return false;
    return std::strcmp(text, "1") == 0 || KqCompareNoCase(text, "yes") == 0 ||
           KqCompareNoCase(text, "true") == 0;
}

char KqSearchLeafBooleanEquals::CheckLeafForGenerality()
{
    return m_value && !m_singleValued ? kAlwaysTrue : kRealTest;
}

bool KqSearchLeafBooleanEquals::ExecuteRapidSearch()
{
    return KqWithCallpath("ExecuteRapidSearch()", kClassName, [&] {
        // With no operand, or with both values, there is no single key to look up, so the work is
        // left to the record pass.
        if (GetIndexCount() == 0 || !m_singleValued)
            return false;
        char key = m_value ? 1 : 0;
        GetFile()
            .GetIndex(GetFieldNumber(), false)
            ->MaskedSearch(&key, nullptr, Result(), Candidates(), false);
        FinishRapidSearch(!m_fields.empty());
        return true;
    });
}

void KqSearchLeafBooleanEquals::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kClassName, [&] {
        if (!BeginVerify(recordNumber))
            return;
        bool v = record.GetBoolean(GetFieldNumber());
        // An operand the index has answered is not tested again; the fields are still compared,
        // since the index search looks only for the operand's key.
        bool match = !OperandsFromIndex() && m_singleValued && v == m_value;
        for (size_t i = 0; !match && i < m_fields.size(); ++i)
            match = v == record.GetFieldAsBoolean(m_fields[i]);
        EndVerify(recordNumber, match);
    });
}

void KqSearchLeafBooleanEquals::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
}

void KqSearchLeafBooleanEquals::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    values.push_back(KqString(m_value ? "true" : "false"));
}
