/*
 * Tests whether a field is blank by asking the record itself, so the constructor drops all
 * operands and the field number is all the leaf needs.
 */
#include "kq/text/KqSearchLeafNull.h"

#include "kq/core/KqException.h"
#include "kq/file/KqRecord.h"

KqSearchLeafNull::KqSearchLeafNull(KqRelateNode &node, uint16_t fieldNumber, char operatorCode,
                                   const KqVector<const char *> &, const KqVector<const char *> &,
                                   const KqVector<uint16_t> &)
    : KqSearchLeaf(node, fieldNumber, operatorCode)
{
}

void KqSearchLeafNull::GetRangeValues(KqVector<std::pair<KqString, KqString>> &values)
{
    values.clear();
}

void KqSearchLeafNull::GetSingleValues(KqVector<KqString> &values)
{
    values.clear();
    values.push_back(KqString(""));
}

void KqSearchLeafNull::SingleRecordVerify(KqRecord &record, int32_t recordNumber)
{
    KqWithCallpath("SingleRecordVerify()", "KqSearchLeafNull", [&] {
        // EndVerify is called only after BeginVerify has accepted the record, and it gets the
        // blank state directly as the outcome.
        if (BeginVerify(recordNumber))
            EndVerify(recordNumber, record.GetIsBlank(GetFieldNumber()));
    });
}
