/*
 * Decides, one record at a time, whether a memo field's text begins with or contains one of a list
 * of search texts. The base class keeps those texts in m_singles and fetches the memo, and the two
 * templates supply the test and leave the comparing to their Compare parameter. Both refuse range
 * and field operands on construction. A verification runs BeginVerify, ReadMemo, the test and
 * EndVerify in that order, and stops at once when BeginVerify returns false.
 */
#include "kq/text/KqSearchLeafMemo.h"

#include "kq/core/KqException.h"
#include "kq/file/KqRecordVariable.h"

#include <cstring>

namespace {
constexpr const char *kBegins = "KqSearchLeafMemoBegins";
constexpr const char *kContains = "KqSearchLeafMemoContains";
} // namespace

KqSearchLeafMemo::KqSearchLeafMemo(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                                   const KqVector<const char *> &singles,
                                   const KqVector<const char *> &, const KqVector<uint16_t> &)
    : KqSearchLeaf(node, fieldNumber, operatorCode)
{
    // A std::string must not be built from a null pointer, so a null operand is kept as an empty
    // text and still takes its place in the list.
    for (const char *value : singles)
        m_singles.emplace_back(value != nullptr ? value : "");
}

void KqSearchLeafMemo::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
}

void KqSearchLeafMemo::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    for (const std::string &value : m_singles)
        values.push_back(KqString(value.c_str()));
}

bool KqSearchLeafMemo::ReadMemo(KqRecord &record, const char *noBlobMessage, const char *className,
                                std::string &text)
{
    // The record type is checked before the blank test, so a record that is no KqRecordVariable
    // raises the message even when its memo is blank.
    auto *variable = dynamic_cast<KqRecordVariable *>(&record);
    if (variable == nullptr)
        KqThrowException("%s", className, noBlobMessage);
    if (record.GetIsBlank(GetFieldNumber()))
        return false;
    variable->GetBLOB(GetFieldNumber(), m_memo);
    const char *bytes = reinterpret_cast<const char *>(m_memo.GetBytes());
    size_t length = m_memo.GetLength();
    // The length check keeps memchr away from the pointer of an empty BLOB. With the 5 bytes "ab",
    // zero, "cd" the zero is found at offset 2 and the text becomes "ab"; without a zero byte all
    // of the length is taken.
    const void *zero = length != 0 ? std::memchr(bytes, '\0', length) : nullptr;
    text.assign(bytes, zero != nullptr ? static_cast<const char *>(zero) - bytes : length);
    return true;
}

template <class Compare>
KqSearchLeafMemoBegins<Compare>::KqSearchLeafMemoBegins(KqRelateNode &node, uint16_t fieldNumber,
                                                        const KqVector<const char *> &singles,
                                                        const KqVector<const char *> &ranges,
                                                        const KqVector<uint16_t> &fields)
    : KqSearchLeafMemo(node, fieldNumber, 8, singles, ranges, fields)
{
    if (!ranges.empty())
        KqThrowException("Cannot use range values with BeginsWith operator", kBegins);
    if (!fields.empty())
        KqThrowException("Cannot use field values with BeginsWith operator ona MEMO field",
                         kBegins);
}

template <class Compare>
void KqSearchLeafMemoBegins<Compare>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kBegins, [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string memo;
        bool match = false;
        // A blank memo skips the loop but still reaches EndVerify, with match false. Otherwise the
        // first matching text ends the loop. The length passed is that of the search text, so a
        // text of 3 bytes is held against the start of the memo only.
        if (ReadMemo(record, "Memo seraching requires blob support", kBegins, memo))
            for (size_t i = 0; !match && i < m_singles.size(); ++i)
                match =
                    Compare::CompareN(memo.c_str(), m_singles[i].c_str(), m_singles[i].size()) == 0;
        EndVerify(recordNumber, match);
    });
}

template <class Compare>
KqSearchLeafMemoContains<Compare>::KqSearchLeafMemoContains(KqRelateNode &node,
                                                            uint16_t fieldNumber,
                                                            const KqVector<const char *> &singles,
                                                            const KqVector<const char *> &ranges,
                                                            const KqVector<uint16_t> &fields)
    : KqSearchLeafMemo(node, fieldNumber, 6, singles, ranges, fields)
{
    if (!ranges.empty())
        KqThrowException("Cannot use range values with Contains operator", kContains);
    if (!fields.empty())
        KqThrowException("Cannot use field values with Contains operator ona MEMO field",
                         kContains);
    // The search texts are folded once here and the memo once per record, because Contains is
    // given both sides folded. As a result GetSingleValues returns the folded texts for this leaf,
    // not the ones passed in.
    for (std::string &value : m_singles)
        Compare::Fold(value);
}

template <class Compare>
void KqSearchLeafMemoContains<Compare>::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", kContains, [&] {
        if (!BeginVerify(recordNumber))
            return;
        std::string memo;
        bool match = false;
        if (ReadMemo(record, "Memo searching requires blob support", kContains, memo)) {
            Compare::Fold(memo);
            for (size_t i = 0; !match && i < m_singles.size(); ++i)
                match = Compare::Contains(memo, m_singles[i]);
        }
        EndVerify(recordNumber, match);
    });
}

// The template bodies are visible only in this source and the header declares these instantiations
// extern, so a further Compare type needs its own lines here and there.
template class KqSearchLeafMemoBegins<KqAlphaCompareNoCase>;
template class KqSearchLeafMemoContains<KqAlphaCompareNoCase>;
